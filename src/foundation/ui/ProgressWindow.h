#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

/// The small progress window of a long operation: a caption, an information text and a progress bar, all
/// set by the operation, which owns the window from start to end. The user cannot close it meanwhile.
class ProgressWindow final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmSmallStatus";

    explicit ProgressWindow(QWidget* owner = nullptr);

    /// The information text (plain text; it may show names and addresses taken from data).
    QLabel* lblInfo() const { return m_lblInfo; }

    QProgressBar* pbStatus() const { return m_pbStatus; }

public slots:
    /// Only the operation closes the window.
    void reject() override;

private:
    QLabel* m_lblInfo;
    QProgressBar* m_pbStatus;
};
