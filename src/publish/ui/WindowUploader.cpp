/*
 * Runs one publishing upload through an upload window and turns the window's outcome into a
 * report; the log goes to the project's folder, or to the no-project folder when the project
 * cannot be loaded.
 */
#include "publish/ui/WindowUploader.h"

#include "foundation/Log.h"
#include "publish/FtpSettings.h"
#include "publish/UploadJobs.h"
#include "publish/ui/UploadCommands.h"
#include "store/ProjectRecord.h"

UploadReport WindowUploader::upload(const UploadRequest& request)
{
    ProjectRecord project;
    UploadStart start;
    if (project.load(request.projectId)) {
        start.logFolder = project.projectPath();
    } else {
        start.logFolder = UploadJobs::noProjectFolder();
    }
    start.settings = std::make_shared<const FtpSettings>(request.ftpSettings);
    start.files = request.files;
    start.waitAndQuit = true;
    start.copyLog = request.copyLog;
    const UploadStarted started = UploadCommands::startUpload(start);

    UploadReport report;
    // A window closed before the end counts as a failed upload.
    report.loggedIn = started.finished && started.outcome.loggedIn;
    // An unfinished run counts as one failure, so a window closed early never reports zero
    // failures.
    report.failures = started.finished ? started.outcome.failures : 1;
    return report;
}
