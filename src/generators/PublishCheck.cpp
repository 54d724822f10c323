/*
 * Uploads a publishing run's files through a PublishUploader, checks the written files over HTTP,
 * and announces the result to a configured endpoint. uploadAndCheck takes its file choice and
 * addresses from PublishSelection and hands the upload to the uploader. If every file went up, it
 * sends one HEAD request per checked file through a PageFetcher set up from the settings. announce
 * fetches one address, built from the endpoint setting and the announced file's address. Both
 * report to the program log, to the automation log when the job asks for it, and to prompts
 * outside automated runs.
 */
#include "generators/PublishCheck.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include "crawler/FetchOptions.h"
#include "crawler/PageFetcher.h"
#include "crawler/PageParser.h"
#include "foundation/AppInfo.h"
#include "foundation/AutoLog.h"
#include "foundation/DateSerial.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "generators/PublishUploader.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"

namespace {

const QString kPlace = QStringLiteral("PublishCheck");

// Interface texts.
constexpr int kTextPingFailed = 165;
constexpr int kTextPingError = 166;
constexpr int kTextPingHelp = 167;
constexpr int kTextPingDone = 168;
constexpr int kTextCheckFailed = 169;
constexpr int kTextNotifyFailed = 186;
constexpr int kTextNotifyError = 187;
constexpr int kTextNotifyHelp = 188;
constexpr int kTextNotifyDone = 189;
constexpr int kTextUploadChecked = 6520;
constexpr int kTextLogInFailed = 6521;
constexpr int kTextFilesFailed = 6522;
constexpr int kTextCheckFailedSummary = 6523;

/// A fetch result as the logs show it: the HTTP status it stands for (-1404 is 404), or the fetcher's own
/// code with its text ("-103 Timeout waiting for answer: ...").
QString shownAnswer(const FetchResult& answer)
{
    // Codes at or below -1000 carry an HTTP status as -(status + 1000): -1404 gives 1404 - 1000 =
    // 404. Any other code is the fetcher's own and keeps its error text.
    if (answer.code == 200 || answer.code <= -1000)
        return QString::number(answer.code == 200 ? 200 : -answer.code - 1000);
    return QString::number(answer.code) + QLatin1Char(' ') + answer.errorText;
}

/// Why an answer 200 does not show the uploaded file: the length the server gives is not the local size.
/// Empty when they agree or the server gives no plain length.
QString lengthProblem(const FetchResult& answer, const QString& localPath)
{
    bool number = false;
    const qint64 length = answer.header(QStringLiteral("Content-Length")).toLongLong(&number);
    // A numeric length is compared only for an unencoded body: with a Content-Encoding, the length
    // is that of the encoded bytes, not of the file on disk.
    if (!number || !answer.header(QStringLiteral("Content-Encoding")).isEmpty())
        return {};
    const qint64 localSize = QFileInfo(localPath).size();
    if (length == localSize)
        return {};
    // Example: a header of 1200 for a local file of 1500 bytes gives "the server gives 1200 of the
    // file's 1500 bytes", which then stands as the check's failure.
    return QStringLiteral("the server gives %1 of the file's %2 bytes").arg(length).arg(localSize);
}

/// The answer's Last-Modified as "<short date> HH:mm UTC" in the system's date form; empty without one.
QString lastModifiedText(const QString& headers)
{
    const std::optional<DateSerial> date = PageParser::serverDate(headers);
    if (!date)
        return {};
    const QDateTime time = fromDateSerial(*date);
    return QLocale::system().toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + time.toString(QStringLiteral("HH:mm")) + QStringLiteral(" UTC");
}

void autoLog(bool log, const QString& line)
{
    if (log)
        AutoLog::write(line);
}

} // namespace

UploadCheckResult PublishCheck::uploadAndCheck(const UploadCheckJob& job, PublishUploader& uploader)
{
    const UploadChoice choice =
        PublishSelection::chooseUploads(job.kind, job.written, job.targetPath, job.flags, job.styleSheet);
    // These FTP lines go to the automation log whatever job.log says, unlike the check lines
    // below.
    for (const QString& path : choice.upload)
        AutoLog::write(QStringLiteral("FTP: ") + path);
    for (const QString& path : choice.addedForIndex)
        Log::write(kPlace, QStringLiteral("Uploading %1 too: the sitemap index names it").arg(path), 0);

    UploadRequest request;
    request.projectId = job.projectId;
    request.ftpSettings = job.ftpSettings;
    request.files = choice.upload;
    request.copyLog = job.log;
    const UploadReport report = uploader.upload(request);

    UploadCheckResult result;
    // complete() needs both a log-in and zero failures. Here uploaded and passed stay false, and
    // the summary tells a failed log-in apart from a count of failed files or folders.
    if (!report.complete()) {
        // Files that did not go up are not checked, and nothing is announced.
        const QString line =
            report.loggedIn
                ? QStringLiteral("FTP: %1 file(s) or folder(s) failed; no check").arg(report.failures)
                : QStringLiteral("FTP: log-in failed; no check");
        Log::write(kPlace, line, 0);
        result.summary = report.loggedIn
                             ? Strings::replaceParams(Translator::text(kTextFilesFailed), report.failures)
                             : Translator::text(kTextLogInFailed);
        autoLog(job.log, result.summary);
        return result;
    }
    result.uploaded = true;

    PageFetcher fetcher;
    fetcher.setOptions(FetchOptions::fromSettings());
    bool passed = true;
    QStringList errors;
    for (const QString& path : choice.check) {
        const QString address = PublishSelection::publishedAddress(path, job.mainUrl);
        FetchRequest fetch;
        fetch.url = address;
        // The status and the Content-Length and Last-Modified headers decide the check, so no body
        // is needed.
        fetch.method = FetchMethod::Head;
        // A site may move http to https or the bare name to "www."; a file on another server is no proof
        // that this one holds it.
        fetch.redirects = RedirectScope::SameSite;
        const FetchResult answer = fetcher.getPage(fetch);
        // A 200 still fails when lengthProblem finds the sizes differ; for any other answer the
        // fetcher's error text stands as the problem.
        const QString problem = answer.code == 200 ? lengthProblem(answer, path) : answer.errorText;
        if (answer.code == 200 && problem.isEmpty()) {
            const QString date = lastModifiedText(answer.headers);
            autoLog(job.log,
                    address + QStringLiteral(" = 200")
                        + (date.isEmpty() ? QString() : QStringLiteral(" / ") + date));
            continue;
        }
        // Failures end in " !" so they stand out among the "= 200" lines. This line shows the
        // converted status (404), while the error list below keeps the raw code (-1404).
        autoLog(job.log,
                address + QStringLiteral(" = ") + shownAnswer(answer)
                    + (answer.code == 200 ? QStringLiteral(", ") + problem : QString())
                    + QStringLiteral(" !"));
        passed = false;
        errors << QStringLiteral("ERROR checking '") + address + QStringLiteral("': Error code: ")
                      + QString::number(answer.code) + QStringLiteral(" - ") + problem;
    }
    // Every failing address is gathered first, so one log entry and one prompt list them all; an
    // automated run gets no prompt.
    if (!passed) {
        Log::write(kPlace, errors.join(QLatin1Char('\n')), 0);
        if (!AppInfo::isAutomated())
            Prompt::message(Translator::text(kTextCheckFailed) + QLatin1Char('\n')
                                + errors.join(QLatin1Char('\n')),
                            {},
                            Prompt::Icon::Critical);
    }
    result.passed = passed;
    // The checked list is kept even when the check fails; the caller hands it to announce as its
    // files.
    result.checked = choice.check;
    result.summary = Translator::text(passed ? kTextUploadChecked : kTextCheckFailedSummary);
    autoLog(job.log, result.summary);
    return result;
}

QString PublishCheck::endpoint(PublishKind kind)
{
    return kind == PublishKind::Sitemap ? Settings::current().SitemapPingUrl
                                        : Settings::current().UrllistNotifyUrl;
}

bool PublishCheck::announce(const AnnounceJob& job)
{
    const bool sitemap = job.kind == PublishKind::Sitemap;
    const QString base = endpoint(job.kind);
    // An unset endpoint is not shown as an error: it is only logged, and false is returned.
    if (base.isEmpty()) {
        const QString line =
            sitemap ? QStringLiteral("No sitemap ping address is set: no ping sent")
                    : QStringLiteral("No URL-list notification address is set: no notification sent");
        Log::write(kPlace, line, 0);
        autoLog(job.log, line);
        return false;
    }
    const QString file = PublishSelection::announcedFile(job.kind, job.files, job.targetPath, job.useGzip);
    // The encoded address of the chosen file is appended to the endpoint, giving the one URL that
    // is fetched.
    const QString request =
        PublishSelection::announceRequest(base, PublishSelection::publishedAddress(file, job.mainUrl));

    PageFetcher fetcher;
    fetcher.setOptions(FetchOptions::fromSettings());
    FetchRequest fetch;
    fetch.url = request;
    const FetchResult answer = fetcher.getPage(fetch);

    autoLog(job.log, QStringLiteral(" "));
    if (answer.code == 200) {
        autoLog(job.log, request + QStringLiteral(" = 200"));
        if (!job.silent)
            Prompt::message(Translator::text(sitemap ? kTextPingDone : kTextNotifyDone));
        return true;
    }
    autoLog(job.log, request + QStringLiteral(" = ") + shownAnswer(answer) + QStringLiteral(" !!"));
    // The failure text joins the request, the fetcher's error text with its raw code, and a help
    // text, using the ping or the notification variant of each.
    const QString text =
        Translator::text(sitemap ? kTextPingFailed : kTextNotifyFailed) + QLatin1Char('\n') + request
        + QLatin1Char('\n') + Translator::text(sitemap ? kTextPingError : kTextNotifyError) + QLatin1Char(' ')
        + answer.errorText + QStringLiteral(" (") + QString::number(answer.code) + QStringLiteral(")\n\n")
        + Translator::text(sitemap ? kTextPingHelp : kTextNotifyHelp);
    Log::write(kPlace, text, 0);
    // An automated run stops after logging: no prompt and no web page.
    if (AppInfo::isAutomated())
        return false;
    Prompt::message(text, {}, Prompt::Icon::Critical);
    // The sitemap help page is built from the webmaster site. The URL-list page comes from a
    // setting that may be empty, and then no page opens.
    const QString help = sitemap ? CrawlerQueue::webmasterSite() + QStringLiteral("/webmasters/sitemaps")
                                 : Settings::current().UrllistNotifyHelpUrl;
    if (!help.isEmpty())
        StoreHost::current().openWebPage(help);
    return false;
}
