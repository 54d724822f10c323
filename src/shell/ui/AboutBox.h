#pragma once
#include <functional>

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

/// The about box: title and logo, the version line with the program file's date, the warning text and the
/// rights line, and a button that starts a system information program. Not modal; it changes nothing.
class AboutBox final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmAbout";

    /// Starts a program without a shell; false when it could not be started.
    using ProgramStarter = std::function<bool(const QString& program)>;

    /// programDate: the date the version and rights lines show (the program file's).
    explicit AboutBox(const QDate& programDate, QWidget* owner = nullptr);

    /// Shows a new about box for the running program, not modal.
    static AboutBox* showAbout(QWidget* owner = nullptr);

    /// The date of the program file's last change; 30 December 1899 when it cannot be read.
    static QDate programFileDate();

    /// "dd/MM/yyyy" with the locale's date separator in place of "/".
    static QString dateText(const QDate& date);

    /// Replaces how the system information program is started (tests).
    void setProgramStarter(ProgramStarter starter);

    /// Starts the first system information program found; none, or one that fails to start, gives a message.
    void startSysInfo();

private:
    QLabel* m_image1;
    QLabel* m_lblTitle;
    QLabel* m_lblVersion;
    QLabel* m_lblCopy;
    QLabel* m_lblDisclaimer;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdSysInfo;
    ProgramStarter m_starter;
};
