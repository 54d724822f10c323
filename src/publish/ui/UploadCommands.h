#pragma once
#include <memory>

#include <QString>
#include <QStringList>

#include "publish/ui/UploadWindow.h"

class FtpSettings;
class QWidget;
class SitemapFileSource;

/// How to start an upload window.
struct UploadStart
{
    std::shared_ptr<const FtpSettings> settings;
    QStringList files;
    /// Folder of the upload's log file.
    QString logFolder;
    /// Shown modally; the window closes itself when the upload has ended.
    bool waitAndQuit = false;
    /// The log file goes into the automation logs afterwards.
    bool copyLog = false;
};

/// What came of a started upload.
struct UploadStarted
{
    /// The upload ran to its end (only known when waiting).
    bool finished = false;
    UploadOutcome outcome;
    /// The open window of an upload that was not waited for.
    UploadWindow* window = nullptr;
    QString logFile;
};

/// The FTP tab's and the wizard's upload jobs: each opens its own upload window with its own file list and
/// log file.
namespace UploadCommands {

/// Opens a new upload window for the files; with `waitAndQuit` returns when it has closed itself.
UploadStarted startUpload(const UploadStart& start, QWidget* parent = nullptr);

/// Uploads the project's own sitemap files as FtpXML and FtpGZ choose them, or, with `test`, a freshly
/// written FTP test file "$test.xml" with its gzip copy (and "testmap.xml"/".gz" when present). The window
/// stays open.
UploadStarted
uploadSitemaps(qint32 projectId, bool test, SitemapFileSource& source, QWidget* parent = nullptr);

/// Asks for a Google verification file name, writes the file and uploads it. `projectId` 0 or less: no
/// project yet; the current FTP settings are used, the file and log go to the private upload folder and
/// the window is modal.
UploadStarted uploadVerifyGoogle(qint32 projectId, QWidget* parent = nullptr);

/// The same for a Yahoo! verification file, which also asks for the key.
UploadStarted uploadVerifyYahoo(qint32 projectId, QWidget* parent = nullptr);

} // namespace UploadCommands
