#pragma once
#include <QString>
#include <QStringList>

/// One upload of a publishing run: the files, in order, to the FTP account of a project.
struct UploadRequest
{
    qint32 projectId = 0;
    /// The project's FTP settings (serial text).
    QString ftpSettings;
    QStringList files;
    /// The upload's log file is copied into the automation logs afterwards.
    bool copyLog = false;
};

/// How an upload of a publishing run ended.
struct UploadReport
{
    bool loggedIn = false;
    /// Folders that could not be entered and files that did not go up.
    int failures = 0;

    bool complete() const { return loggedIn && failures == 0; }
};

/// Puts the files of a publishing run on the web server and returns when the upload has ended. The FTP
/// windows implement it; the shell hands one to the publishing run.
class PublishUploader
{
public:
    virtual ~PublishUploader() = default;
    [[nodiscard]] virtual UploadReport upload(const UploadRequest& request) = 0;
};
