#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

/// A notice that needs no answer: shows a text and closes itself after a number of seconds, counting
/// down in its caption. It deletes itself when it closes.
class NoticeWindow final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmShortMsg";

    /// Opens a new timed notice over the active window and returns at once; several can be open together.
    /// In an unattended run nothing is shown and the result is nullptr.
    static NoticeWindow* showNotice(const QString& caption, const QString& text, int seconds);

    explicit NoticeWindow(QWidget* owner = nullptr);

    /// The caption; the seconds left are shown behind it.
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
    QPushButton* m_cmdOK;
    QTimer* m_tiWait;
    QString m_formCaption;
    int m_waitSeconds = 10;
    QDateTime m_dtShown;
    bool m_activated = false;
};
