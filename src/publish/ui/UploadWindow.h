#pragma once
#include <memory>

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include "publish/FtpClient.h"
#include "publish/ui/TransferRate.h"

class FtpLogin;
class FtpSettings;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

/// What an upload window is to do.
struct UploadJob
{
    std::shared_ptr<const FtpSettings> settings;
    QStringList localFiles;              ///< full paths, uploaded in this order
    QHash<QString, QString> directories; ///< target folder per local path; missing: the settings' Directory
    QString logFile;                     ///< receives a copy of every log line; empty: none
    bool waitAndQuit = false;            ///< close the window when the upload has run to its end
};

/// How an upload ended.
struct UploadOutcome
{
    bool loggedIn = false;
    int failures = 0; ///< folders that could not be entered and files not uploaded
};

/// The "FTP Upload" window: logs in, puts the job's files folder by folder, logs out, and shows the
/// conversation in its log box and log file. The upload starts at the first show.
class UploadWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit UploadWindow(UploadJob job, QWidget* parent = nullptr);
    ~UploadWindow() override;

    /// One line into the log box and the log file; a trailing CR LF is not doubled.
    void addLog(const QString& text);

    /// The stall allowed during a transfer before the connection is dropped (60 s unless set).
    void setWatchdogMs(int watchdogMs);
    /// For tests: the rate's clock.
    void setRateClock(std::function<double()> seconds);

    UploadOutcome outcome() const { return m_outcome; }

signals:
    /// The run has ended (after the log-out, or after a failed log-in).
    void uploadFinished(const UploadOutcome& outcome);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Step
    {
        Idle,
        Login,
        TestDirectory,
        Put,
        Logout,
        Done,
    };

    void startUpload();
    void onLoginFinished(bool ok);
    void putNext();
    void onClientFinished(const FtpResult& result);
    void onProgress(const FtpProgress& step);
    void onError(int code, const QString& text);
    void onStateChanged(FtpClient::State state);
    void onWatchdog();
    void onKill();
    void endPuts();
    void endRun();
    void setStatus(const QString& text);
    QString directoryFor(const QString& localFile) const;

    UploadJob m_job;
    UploadOutcome m_outcome;
    FtpClient* m_client;
    FtpLogin* m_login = nullptr;
    QTimer* m_watchdog;
    TransferRate m_rate;

    QLabel* m_status;
    QLabel* m_fileInfo;
    QLabel* m_thisFileInfo;
    QProgressBar* m_files;
    QProgressBar* m_thisFile;
    QPlainTextEdit* m_log;
    QPushButton* m_abort;
    QPushButton* m_kill;
    QPushButton* m_close;

    Step m_step = Step::Idle;
    bool m_activated = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_killed = false;
    FtpClient::State m_lastState = FtpClient::State::Closed;
    QString m_lastProgressText;
    QString m_remoteDir;
    bool m_remoteDirOk = true;
    int m_index = 0;
};
