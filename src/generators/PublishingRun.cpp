#include "generators/PublishingRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/AutoLog.h"
#include "foundation/Files.h"
#include "foundation/KeyedList.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeFile.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "generators/HostWriteProgress.h"
#include "generators/PublishCheck.h"
#include "generators/PublishUploader.h"
#include "generators/ReportPieces.h"
#include "generators/SitemapWriter.h"
#include "generators/UrlListWriter.h"
#include "generators/WriteReport.h"
#include "store/ProjectFiles.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"

namespace {

const QString kPlace = QStringLiteral("PublishingRun");
const QString kStyleSheet = QStringLiteral("vqs.xsl");

// Interface texts.
constexpr int kTextAllFiles = 134;
constexpr int kTextXmlFiles = 160;
constexpr int kTextWritten = 161;
constexpr int kTextOpenFolder = 162;
constexpr int kTextUploadNow = 163;
constexpr int kTextPingNow = 164;
constexpr int kTextNotifyNow = 185;
constexpr int kTextOwnFile = 6375;
constexpr int kTextOtherProjectsFolder = 6376;

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

/// Copies the program's style sheet beside the sitemap files; the copy's path, or empty when it failed.
QString copyStyleSheet(const QString& targetPath)
{
    QFile source(AppPaths::resourceFile(kStyleSheet));
    const QString target = QDir(folderOf(targetPath)).filePath(kStyleSheet);
    QString error;
    if (!source.open(QIODevice::ReadOnly)
        || !SafeFile::writeAll(target, source.readAll(), std::nullopt, &error)) {
        Log::write(
            kPlace, QStringLiteral("The style sheet could not be copied to %1 %2").arg(target, error), 0);
        return {};
    }
    return target;
}

/// The project uploads what it writes by FTP.
bool uploadsByFtp(const KeyedList& ftp)
{
    return ProjectRecord::ftpFlag(ftp, ProjectRecord::kFtpOnKey);
}

/// The project's choice of plain files and gzip copies for the upload.
UploadFlags uploadFlagsOf(const KeyedList& ftp)
{
    return {ProjectRecord::ftpFlag(ftp, ProjectRecord::kFtpXmlKey),
            ProjectRecord::ftpFlag(ftp, ProjectRecord::kFtpGzKey)};
}

/// Tells the user who asked for the upload how it ended, together with the announcement's question when
/// there is one to ask; true: announce. A failed check has named its addresses already.
bool tellUpload(PublishKind kind, const UploadCheckResult& checked)
{
    if (!checked.passed) {
        if (!checked.uploaded)
            Prompt::message(checked.summary, {}, Prompt::Icon::Critical);
        return false;
    }
    // Without an endpoint there is nothing to ask: announce() only logs that.
    if (PublishCheck::endpoint(kind).isEmpty()) {
        Prompt::message(checked.summary);
        return true;
    }
    return Prompt::yesNo(checked.summary + QStringLiteral("\n\n")
                         + Translator::text(kind == PublishKind::Sitemap ? kTextPingNow : kTextNotifyNow));
}

/// Logs why nothing was written to the target and tells the user. Another project's place is named in the
/// user's words in the automation log too.
void tellRefusal(const QString& target, const ProjectFiles::WriteRefusal& refusal, bool autoLog)
{
    const QString logLine = QStringLiteral("Not written: ") + refusal.reason;
    Log::write(kPlace, logLine, 0);
    // The path and the project's name are the user's texts: filled in one pass, never searched for
    // placeholders.
    if (!refusal.owner) {
        if (autoLog)
            AutoLog::write(logLine);
        Prompt::message(
            ReportPieces::fill(Translator::text(kTextOwnFile), {target}), {}, Prompt::Icon::Critical);
        return;
    }
    // One line: the automation log is line-based.
    const QString text =
        ReportPieces::fill(Translator::text(kTextOtherProjectsFolder),
                           {SafeText::singleLine(target), SafeText::singleLine(refusal.owner->projectName)});
    if (autoLog)
        AutoLog::write(text);
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

} // namespace

PublishingRun::PublishingRun(PublishUploader& uploader)
    : m_uploader(uploader)
{
}

void PublishingRun::generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags)
{
    enqueue(Request{PublishKind::Sitemap, projectId, flags});
}

void PublishingRun::generateUrllist(qint32 projectId, const SitemapGenerateFlags& flags)
{
    enqueue(Request{PublishKind::UrlList, projectId, flags});
}

void PublishingRun::enqueue(const Request& request)
{
    m_pending.push_back(request);
    // A request that arrives during a run is taken by the loop of the run under way.
    if (m_running)
        return;
    m_running = true;
    while (!m_pending.empty()) {
        const Request next = m_pending.front();
        m_pending.pop_front();
        run(next);
    }
    m_running = false;
}

void PublishingRun::run(const Request& request)
{
    const bool sitemap = request.kind == PublishKind::Sitemap;
    const SitemapGenerateFlags& flags = request.flags;
    StoreHost& host = StoreHost::current();

    ProjectRecord project;
    if (!project.load(request.projectId)) {
        // The no-project state has no folder of its own: nothing is written for it.
        const QString line = QStringLiteral("No project %1: nothing generated").arg(request.projectId);
        Log::write(kPlace, line, 0);
        if (flags.log)
            AutoLog::write(line);
        return;
    }

    QString target = sitemap ? project.sitemapFile() : project.urllistFile();
    if (!flags.silent) {
        QString filter = Translator::text(kTextAllFiles) + QStringLiteral(" (*.*)|*.*");
        if (sitemap)
            filter = Translator::text(kTextXmlFiles) + QStringLiteral(" (*.xml)|*.xml|") + filter;
        // A target refused below is refused before any question whether to replace it.
        target = host.pickSaveTarget(target, filter, [&request](const QString& path) {
            return !ProjectFiles::mayWriteFor(request.projectId, path);
        });
        if (target.isEmpty())
            return;
    }

    // Whatever the project or the dialog named, the program's own files and another project's are never
    // written over.
    if (ProjectFiles::WriteRefusal refusal; !ProjectFiles::mayWriteFor(request.projectId, target, &refusal)) {
        tellRefusal(target, refusal, flags.log);
        return;
    }

    HostWriteProgress progress;
    const WriteResult written = sitemap
                                    ? SitemapWriter::writeFiles(project, target, project.mainUrl(), &progress)
                                    : UrlListWriter::writeFile(project, target, &progress);
    if (!written.ok()) {
        // The writer has told the user; nothing goes up on a failed or empty write.
        Log::write(kPlace, QStringLiteral("%1: not written, no upload").arg(target), 0);
        return;
    }

    QString styleSheet;
    if (sitemap && Settings::current().UseStyleSheet)
        styleSheet = copyStyleSheet(target);

    const QString writtenText = written.files.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                                + WriteReport::countLines(written).join(QLatin1Char('\n'));
    if (!flags.silent) {
        const QString text = Translator::text(kTextWritten) + QLatin1Char('\n') + writtenText
                             + QStringLiteral("\n\n") + Translator::text(kTextOpenFolder);
        if (Prompt::yesNo(text))
            host.openFolder(folderOf(target));
    } else if (flags.useOptions && flags.openFolder) {
        host.openFolder(folderOf(target));
    }

    if (flags.log) {
        for (const QString& path : written.files) {
            const QFileInfo info(path);
            if (info.exists())
                AutoLog::write(path + QStringLiteral(" -- ") + Files::formatSize(double(info.size())));
        }
        for (const QString& line : WriteReport::countLines(written))
            AutoLog::write(line);
        AutoLog::write(QStringLiteral(" "));
    }

    const KeyedList ftp = project.ftpSettings();
    const UploadFlags uploadFlags = uploadFlagsOf(ftp);
    bool upload = false;
    QString uploadSummary;
    if (uploadsByFtp(ftp)) {
        if (flags.useOptions)
            upload = flags.upload;
        else
            upload = flags.silent || Prompt::yesNo(Translator::text(kTextUploadNow));

        if (upload) {
            UploadCheckJob job;
            job.kind = request.kind;
            job.projectId = request.projectId;
            job.mainUrl = project.mainUrl();
            job.ftpSettings = ftp.serialText();
            job.flags = uploadFlags;
            job.styleSheet = styleSheet;
            job.written = written.files;
            job.targetPath = target;
            job.log = flags.log;
            const UploadCheckResult checked = PublishCheck::uploadAndCheck(job, m_uploader);
            uploadSummary = checked.summary;
            bool announce = checked.passed;
            if (flags.useOptions)
                announce = announce && flags.ping;
            else if (!flags.silent)
                announce = tellUpload(request.kind, checked);
            if (announce) {
                AnnounceJob ping;
                ping.kind = request.kind;
                ping.mainUrl = project.mainUrl();
                ping.files = checked.checked;
                ping.targetPath = target;
                ping.silent = flags.silent;
                ping.log = flags.log;
                ping.useGzip = job.flags.gzip;
                (void)PublishCheck::announce(ping);
            }
        }
    }
    m_reports << (uploadSummary.isEmpty() ? writtenText : writtenText + QLatin1Char('\n') + uploadSummary);

    // The crawl end's call opens what it published: the sitemap's address, or the folder.
    if (sitemap && flags.silent && !flags.useOptions && !AppInfo::isAutomated()) {
        if (upload)
            host.openWebPage(PublishSelection::publishedAddress(
                PublishSelection::publishedSitemap(written.files, target, uploadFlags), project.mainUrl()));
        else
            host.openFolder(folderOf(target));
    }
}

QString PublishingRun::sitemapAddress(const ProjectRecord& project)
{
    const QString target = project.sitemapFile();
    const KeyedList ftp = project.ftpSettings();
    // Without an upload, the choice of plain files and gzip copies says nothing of what is on the site.
    if (!uploadsByFtp(ftp))
        return PublishSelection::publishedAddress(target, project.mainUrl());
    return PublishSelection::publishedAddress(
        PublishSelection::publishedSitemap(SitemapWriter::filesAt(target), target, uploadFlagsOf(ftp)),
        project.mainUrl());
}
