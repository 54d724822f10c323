#pragma once
#include <memory>

#include <QHash>
#include <QString>
#include <QStringList>

#include "publish/FtpClient.h"
#include "publish/ui/FtpWindow.h"
#include "publish/ui/TransferRate.h"

class FtpSettings;
class PinStore;
class QLabel;
class QProgressBar;

/// What an upload window is to do.
struct UploadJob
{
    std::shared_ptr<const FtpSettings> settings;
    QStringList localFiles;              ///< full paths, uploaded in this order
    QHash<QString, QString> directories; ///< target folder per local path; missing: the settings' Directory
    QString logFile;                     ///< receives a copy of every log line; empty: none
    bool waitAndQuit = false;            ///< close the window when the upload has run to its end
    std::shared_ptr<PinStore> pins;      ///< keeps a server key the user trusts (none: the job only)
};

/// How an upload ended.
struct UploadOutcome
{
    bool loggedIn = false;
    int failures = 0; ///< folders that could not be entered and files not uploaded
};

/// The "FTP Upload" window: logs in, puts the job's files folder by folder, logs out, and shows the
/// conversation in its log box and log file. The upload starts at the first show.
class UploadWindow final : public FtpWindow
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmFtpUpload";

    explicit UploadWindow(UploadJob job, QWidget* parent = nullptr);
    ~UploadWindow() override;

    /// One line into the log box and the log file; a trailing CR LF is not doubled.
    void addLog(const QString& text) override;

    /// For tests: the rate's clock.
    void setRateClock(std::function<double()> seconds);

    UploadOutcome outcome() const { return m_outcome; }

signals:
    /// The run has ended (after the log-out, or after a failed log-in).
    void uploadFinished(const UploadOutcome& outcome);

protected:
    void showEvent(QShowEvent* event) override;
    void loginEnded(bool ok, const QString& lastReply) override;
    void progressed(const FtpProgress& step) override;
    void certificateDoubted(const FtpCertificateInfo& certificate) override;
    bool logsError(int code) const override;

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
    void putNext();
    void onClientFinished(const FtpResult& result);
    void endPuts();
    void endRun();
    void setStatus(const QString& text);
    QString directoryFor(const QString& localFile) const;

    UploadJob m_job;
    UploadOutcome m_outcome;
    TransferRate m_rate;

    QLabel* m_status;
    QLabel* m_fileInfo;
    QLabel* m_thisFileInfo;
    QProgressBar* m_files;
    QProgressBar* m_thisFile;

    Step m_step = Step::Idle;
    bool m_activated = false;
    bool m_closing = false;
    QString m_lastProgressText;
    QString m_remoteDir;
    bool m_remoteDirOk = true;
    int m_index = 0;
};
