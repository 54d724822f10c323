#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

/// A notice that needs no answer: shows a text and closes itself after a number of seconds, counting
/// down on a bar of its own under the text. It deletes itself when it closes.
class NoticeWindow final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmShortMsg";

    /// Opens a new timed notice over the active window and returns at once; several can be open together,
    /// each below the ones already open, so that none covers another. In an unattended run nothing is shown
    /// and the result is nullptr.
    static NoticeWindow* showNotice(const QString& caption, const QString& text, int seconds);

    explicit NoticeWindow(QWidget* owner = nullptr);

    /// The caption, shown as it is.
    void setFormCaption(const QString& caption);
    /// Seconds until the window closes, counted from its creation (10 unless set).
    void setWaitSeconds(int seconds);
    /// The message, always shown as plain text.
    void setMessage(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void countdownStep();

    QLabel* m_lblInfo;
    QProgressBar* m_pbWait;
    QPushButton* m_cmdOK;
    QTimer* m_tiWait;
    int m_waitSeconds = 10;
    QDateTime m_dtShown;
    bool m_activated = false;
};
