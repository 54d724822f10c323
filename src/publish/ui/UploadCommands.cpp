/*
 * Starts upload windows for the FTP tab's and the wizard's jobs. `placeFor` resolves a project id
 * to a folder and FTP settings. With no project, it uses the private upload folder and the current
 * settings, and the window is waited for. `writeFile` puts generated files into that folder, and
 * `uploadFrom` hands the file list to `startUpload`. `startUpload` either runs a modal window and
 * collects its outcome from `uploadFinished`, or shows a window that deletes itself on close. Each
 * command returns an empty `UploadStarted` when its project cannot be loaded or the user cancels a
 * name question.
 */
#include "publish/ui/UploadCommands.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QObject>

#include "foundation/AppInfo.h"
#include "foundation/AutoLog.h"
#include "foundation/Files.h"
#include "foundation/Gzip.h"
#include "foundation/KeyedList.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "publish/FtpSettings.h"
#include "publish/UploadJobs.h"
#include "publish/ui/SitemapFileSource.h"
#include "store/ProjectFiles.h"
#include "store/ProjectRecord.h"

namespace {

// The place name under which this file's log lines are written.
const QString kPlace = QStringLiteral("UploadCommands");

// Interface texts.
constexpr int kTextTakeAnyway = 3;
constexpr int kTextGoogleName = 660;
constexpr int kTextBadName = 661;
constexpr int kTextYahooName = 665;
constexpr int kTextYahooKey = 666;

/// Where a job's files and log go, and with which settings.
struct JobPlace
{
    // False means nothing is to be uploaded.
    bool valid = false;
    // True only for a loaded project; `uploadFrom` turns its absence into a waiting, self-closing
    // window.
    bool project = false;
    QString folder;
    std::shared_ptr<const FtpSettings> settings;
};

// An id of 0 or less gives the no-project place. An unknown project id gives an invalid place.
JobPlace placeFor(qint32 projectId)
{
    JobPlace place;
    if (projectId <= 0) {
        place.valid = true;
        place.folder = UploadJobs::noProjectFolder();
        place.settings = FtpSettings::current();
        return place;
    }
    ProjectRecord record;
    if (!record.load(projectId)) {
        // Nothing is written into the no-project state's folder.
        Log::write(kPlace, QStringLiteral("No project %1: nothing uploaded").arg(projectId), 0);
        return place;
    }
    place.valid = true;
    place.project = true;
    place.folder = record.projectPath();
    // The project's FTP settings are rebuilt from the record's serialized text on each call.
    place.settings = std::make_shared<const FtpSettings>(record.ftpSettings().serialText());
    return place;
}

// The path is always returned, including when `mayWrite` refuses it. The refusal is only logged
// and the upload of that path is still attempted.
QString writeFile(const QString& folder, const QString& name, const QString& text)
{
    const QString path = QDir(folder).filePath(name);
    if (QString reason; !ProjectFiles::mayWrite(path, &reason)) {
        Log::write(kPlace, QStringLiteral("Not written: ") + reason, 0);
        return path;
    }
    // A file that cannot be written is still uploaded: the window reports the failed transfer.
    if (!Files::writeText(path, text))
        Log::write(kPlace, QStringLiteral("%1 could not be written").arg(path), 0);
    return path;
}

UploadStarted uploadFrom(const JobPlace& place, const QStringList& files, QWidget* parent)
{
    UploadStart start;
    start.settings = place.settings;
    start.files = files;
    start.logFolder = place.folder;
    // Without a project, the window is modal and closes itself when its run ends.
    start.waitAndQuit = !place.project;
    return UploadCommands::startUpload(start, parent);
}

QString creatorComment()
{
    return UploadJobs::creatorComment(QDateTime::currentDateTime(), AppInfo::version());
}

} // namespace

// The log file is named first so that both branches report it. Null settings become default
// settings.
UploadStarted UploadCommands::startUpload(const UploadStart& start, QWidget* parent)
{
    UploadStarted started;
    started.logFile = UploadJobs::newLogFile(start.logFolder, QDateTime::currentDateTime());

    UploadJob job;
    job.settings = start.settings ? start.settings : std::make_shared<const FtpSettings>();
    job.localFiles = start.files;
    job.logFile = started.logFile;
    job.waitAndQuit = start.waitAndQuit;

    if (start.waitAndQuit) {
        // The window lives on the stack for the length of `exec()`, which is why the handler may
        // capture `started` by reference.
        UploadWindow window(job, parent);
        QObject::connect(
            &window, &UploadWindow::uploadFinished, &window, [&started](const UploadOutcome& outcome) {
                started.finished = true;
                started.outcome = outcome;
            });
        window.exec();
    } else {
        // Not waited for: the caller gets the open window, which deletes itself when closed.
        auto* window = new UploadWindow(job, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        started.window = window;
    }
    // When waiting, the log file by now holds the whole run.
    if (start.copyLog)
        AutoLog::write(Files::readAll(started.logFile));
    return started;
}

UploadStarted
UploadCommands::uploadSitemaps(qint32 projectId, bool test, SitemapFileSource& source, QWidget* parent)
{
    // An invalid place returns an empty result: not finished and no window.
    const JobPlace place = placeFor(projectId);
    if (!place.valid)
        return {};
    QStringList files;
    // The test file and its gzip copy are both listed even if compressing failed. The test map
    // files are added only when they exist in the folder.
    if (test) {
        const QString testFile =
            writeFile(place.folder, QStringLiteral("$test.xml"), UploadJobs::testFileText(creatorComment()));
        if (!Gzip::compressFile(testFile, testFile + QStringLiteral(".gz")))
            Log::write(kPlace, QStringLiteral("%1.gz could not be written").arg(testFile), 0);
        files << testFile << testFile + QStringLiteral(".gz");
        for (const QString& name : {QStringLiteral("testmap.xml"), QStringLiteral("testmap.xml.gz")}) {
            const QString path = QDir(place.folder).filePath(name);
            if (QFile::exists(path))
                files << path;
        }
    } else {
        // The two flags read from the settings' serial text choose whether the plain and the gzip
        // sitemap files are uploaded.
        KeyedList settings;
        settings.setSerialText(place.settings->serialText());
        files = UploadJobs::sitemapUploadFiles(source.sitemapFiles(projectId),
                                               place.folder,
                                               ProjectRecord::ftpFlag(settings, ProjectRecord::kFtpXmlKey),
                                               ProjectRecord::ftpFlag(settings, ProjectRecord::kFtpGzKey));
    }
    return uploadFrom(place, files, parent);
}

// The loop asks until it gets a name that `isGoogleName` accepts. A cancelled or blank answer ends
// the command without uploading.
UploadStarted UploadCommands::uploadVerifyGoogle(qint32 projectId, QWidget* parent)
{
    QString name;
    for (;;) {
        const std::optional<QString> answer =
            Prompt::current().input(Translator::text(kTextGoogleName), {}, {});
        if (!answer || answer->trimmed().isEmpty())
            return {};
        name = answer->trimmed();
        if (UploadJobs::isGoogleName(name))
            break;
        Prompt::message(Translator::text(kTextBadName), {}, Prompt::Icon::Critical);
    }
    // The place is resolved only after the name, so an unknown project fails after the question.
    const JobPlace place = placeFor(projectId);
    if (!place.valid)
        return {};
    const QString path = writeFile(place.folder, name, UploadJobs::googleFileText(creatorComment()));
    return uploadFrom(place, {path}, parent);
}

// Names are judged three ways: Accepted ends the loop, Refused is always asked again, and any
// other verdict asks a Yes/No question with "No" as the default.
UploadStarted UploadCommands::uploadVerifyYahoo(qint32 projectId, QWidget* parent)
{
    QString name;
    for (;;) {
        const std::optional<QString> answer =
            Prompt::current().input(Strings::replaceParams(Translator::text(kTextYahooName),
                                                           QStringLiteral("y_key_e07f3d5a91b8c6f0.html")),
                                    {},
                                    {});
        if (!answer || answer->trimmed().isEmpty())
            return {};
        name = answer->trimmed();
        const UploadJobs::NameVerdict verdict = UploadJobs::yahooNameVerdict(name);
        if (verdict == UploadJobs::NameVerdict::Accepted)
            break;
        if (verdict == UploadJobs::NameVerdict::Refused) {
            // A name with a folder part could write outside the folder: "Yes" cannot take it.
            Prompt::message(Translator::text(kTextBadName), {}, Prompt::Icon::Critical);
            continue;
        }
        Prompt::Request question;
        question.text =
            Translator::text(kTextBadName) + QStringLiteral("\n\n") + Translator::text(kTextTakeAnyway);
        question.icon = Prompt::Icon::Critical;
        question.buttons = Prompt::Buttons::YesNo;
        question.defaultAnswer = Prompt::Answer::No;
        if (Prompt::current().ask(question) == Prompt::Answer::Yes)
            break;
    }
    // A cancelled key question leaves the key empty, and the file is still written and uploaded.
    const std::optional<QString> key = Prompt::current().input(
        Strings::replaceParams(Translator::text(kTextYahooKey), QStringLiteral("f3a0e9d7b2c15e48")), {}, {});
    const JobPlace place = placeFor(projectId);
    if (!place.valid)
        return {};
    const QString path =
        writeFile(place.folder, name, UploadJobs::yahooFileText(name, key.value_or(QString())));
    return uploadFrom(place, {path}, parent);
}
