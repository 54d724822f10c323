/*
 * Reads a server log in fixed-size chunks, cuts it into lines, picks request paths and absolute
 * addresses out of each line, and stores or queues those that pass the project's rules.
 * `importFile` pauses crawling, loads the rules once and drives `read`. `read` splits the bytes
 * into lines and runs `lineTokens` and `acceptedUrl` on each line. Accepted URLs go to its `onUrl`
 * callback, which writes them inside a database transaction. Its `onLines` callback commits that
 * transaction every `kProgressLines` lines and at the end, before each progress report. `run`
 * picks the file and the mode, then calls `importFile`.
 */
#include "sources/ServerLogImport.h"

#include <cerrno>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include "crawler/CrawlDriver.h"
#include "foundation/BusyPointer.h"
#include "foundation/DateText.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"

namespace {

// Source tag written with every URL this import stores or queues.
const QString kSource = QStringLiteral("[LOG FILE]");

/// The one place where a URL from the log reaches the URL store.
void saveUrl(qint32 projectId, const QString& url, DateSerial nowUtc)
{
    PageRecord page;
    page.projectId = projectId;
    page.url = url;
    page.source = kSource;
    // `importFile` takes the UTC time once, so every URL of one file gets the same change date.
    page.dateLastChange = nowUtc;
    page.priority = 0.5;
    page.frequency = kFrequencyFromChangeDate;
    ImportRules::storePage(page, QStringLiteral("ServerLogImport"));
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\t')
           || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

/// The message of a log file that could not be opened or read: text 127, the system's error number where
/// it gave one, and the reason.
QString cannotReadText(const QString& path, std::optional<int> errorNumber, const QString& reason)
{
    QString text = Strings::replaceParams(Translator::text(127), path);
    if (errorNumber)
        text += QLatin1Char(' ') + QString::number(*errorNumber);
    return text + QStringLiteral(" - ") + reason;
}

/// Shows why the log file cannot be read; the failed outcome.
ImportOutcome cannotRead(const QString& path, std::optional<int> errorNumber, const QString& reason)
{
    Prompt::message(cannotReadText(path, errorNumber, reason), {}, Prompt::Icon::Critical);
    return {ImportStatus::Failed, 0};
}

/// For a file of the open database, which is never read: the failed outcome after the message that says
/// so. None for any other file.
std::optional<ImportOutcome> refusedHeldFile(const QString& path)
{
    // The file was never opened, so there is no error number to show.
    if (const QString refusal = Connections::readRefusal(path); !refusal.isEmpty())
        return cannotRead(path, std::nullopt, refusal);
    return std::nullopt;
}

/// Crawling is off while the log is read and comes back on when it was on, however the run ends.
class CrawlPause final
{
public:
    // The running state is read before pausing, so the destructor knows whether to start crawling
    // again.
    CrawlPause()
        : m_wasRunning(CrawlDriver::isRunning())
    {
        CrawlDriver::pause();
    }

    ~CrawlPause()
    {
        if (m_wasRunning)
            CrawlDriver::run();
    }

    CrawlPause(const CrawlPause&) = delete;
    CrawlPause& operator=(const CrawlPause&) = delete;

private:
    bool m_wasRunning;
};

} // namespace

QStringList ServerLogImport::lineTokens(const QString& line)
{
    static const QString kHttp = QStringLiteral("http://");
    QStringList tokens;
    const qsizetype n = line.size();
    // One pass: a cut-out candidate leaves the character before it as the neighbour of what follows.
    bool atStart = true;
    // `lastKept` is the last character outside any candidate; the separator skipped after a
    // candidate never updates it. Example: in "a/b /c", "/b" is refused after "a", the blank is
    // skipped, and "/c" is judged against "a" and refused too. In "GET /x HTTP/1.0", "/x" follows
    // a blank and is taken.
    QChar lastKept;
    qsizetype i = 0;
    while (i < n) {
        const bool candidate = line[i] == QLatin1Char('/')
                               || QStringView(line).mid(i, 7).compare(kHttp, Qt::CaseInsensitive) == 0;
        if (!candidate) {
            lastKept = line[i];
            atStart = false;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && !isSeparator(line[end]))
            ++end;
        // `atStart` stays true until a non-candidate character is kept, so a line that opens with
        // several candidates takes all of them.
        const bool taken = atStart || isSeparator(lastKept);
        const QString token = line.mid(i, end - i);
        if (taken && !token.isEmpty() && token != QLatin1String("/1.0"))
            tokens.append(token);
        // Jumping one past `end` drops the separator together with the candidate; at the line's
        // end it simply leaves the loop.
        i = end + 1;
    }
    return tokens;
}

QString ServerLogImport::acceptedUrl(const QString& token, const LogImportRules& rules)
{
    const QString& main = rules.mainUrl;
    // The extension is checked on the resolved address before entities are decoded; the ban list
    // is checked only after decoding.
    QString url = UrlRules::stripFragment(UrlRules::resolve(main, token));
    if (!ImportRules::extensionAccepted(UrlRules::split(url).File, {rules.extensionList}))
        return {};
    url = WebEscape::htmlDecode(url);
    if (!UrlRules::isAllowed(url, rules.caseSensitive, rules.banList, rules.patternMatchMode))
        return {};
    url = UrlRules::applyParamRemove(UrlRules::applyParamDrop(url, rules.dropList), rules.removeList);
    // The slash is cut only from URLs longer than the main URL, so a URL the same length as the
    // main URL, such as the main URL itself, keeps its final slash.
    if (url.endsWith(QLatin1Char('/')) && url.size() > main.size())
        url.chop(1);
    if (url.isEmpty() || !UrlRules::isInside(url, main, rules.caseSensitive))
        return {};
    return url;
}

LogReadResult ServerLogImport::read(QIODevice& input,
                                    const LogImportRules& rules,
                                    const std::function<void(const QString& url)>& onUrl,
                                    const std::function<void(const LogReadResult& soFar)>& onLines)
{
    LogReadResult result;
    QByteArray line;
    // `tooLong` marks a line whose bytes are being thrown away until its end. `afterCr` records
    // that the last line-end byte handled was a CR, and it is carried across chunk boundaries.
    bool tooLong = false;
    bool afterCr = false;
    // Ends the current line: counts it, turns its tokens into URLs unless it was too long, clears
    // the buffer and reports on every `kProgressLines`-th line. Empty lines count too.
    auto endLine = [&] {
        ++result.lines;
        if (tooLong) {
            ++result.longLines;
        } else {
            const QStringList tokens = lineTokens(Files::decodeText(line));
            for (const QString& token : tokens) {
                const QString url = acceptedUrl(token, rules);
                if (url.isEmpty())
                    continue;
                if (SafeText::hasControlCharacters(url)) {
                    ++result.refused;
                    Log::write(QStringLiteral("ServerLogImport"),
                               QStringLiteral("URL refused, it holds control characters: ")
                                   + SafeText::singleLine(url).left(200),
                               2);
                    continue;
                }
                onUrl(url);
                ++result.urls;
            }
        }
        line.clear();
        tooLong = false;
        if (result.lines % kProgressLines == 0)
            onLines(result);
    };

    // One 64 KiB buffer is reused for every read, so memory holds this buffer plus the part of one
    // line carried between reads.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = input.read(chunk.data(), chunk.size());
        // A read error stops reading but keeps the counts; the line in progress is still ended
        // below, and `onLines` is still called.
        if (got < 0) {
            result.error = input.errorString();
            break;
        }
        if (got == 0)
            break;
        result.bytes += got;
        const char* data = chunk.constData();
        qint64 start = 0;
        for (qint64 k = 0; k < got; ++k) {
            const char c = data[k];
            if (c != '\r' && c != '\n')
                continue;
            // An LF right after a CR, with nothing between them, ends no second line: "a\r\nb"
            // gives "a" and "b". A CR as a chunk's last byte leaves `start` at `got` and `afterCr`
            // set, so an LF at the next chunk's first byte (k = start = 0) still counts as the
            // pair's second half.
            const bool crLfSecondHalf = c == '\n' && afterCr && k == start;
            afterCr = c == '\r';
            if (crLfSecondHalf) {
                start = k + 1;
                continue;
            }
            if (!tooLong)
                line.append(data + start, k - start);
            endLine();
            start = k + 1;
        }
        if (start < got) {
            // Bytes after the last line end mean the chunk did not end in a CR, so an LF opening
            // the next chunk ends the carried line.
            afterCr = false;
            if (!tooLong) {
                line.append(data + start, got - start);
                // Past the limit, the carried bytes are dropped at once; the line is still counted
                // as a long line when its end arrives.
                if (line.size() > kMaxLineBytes) {
                    tooLong = true;
                    line.clear();
                }
            }
        }
        if (!tooLong && line.size() > kMaxLineBytes) {
            tooLong = true;
            line.clear();
        }
    }
    // A last line without a line end is ended here; a file that ends in CR or LF adds no empty
    // line.
    if (!line.isEmpty() || tooLong)
        endLine();
    // This final call also commits the last batch in `importFile`, even when the same counts were
    // reported a moment before.
    onLines(result);
    return result;
}

ImportOutcome
ServerLogImport::importFile(qint32 projectId, const QString& path, ImportMode mode, ImportHost& host)
{
    // Constructed first, so its destructor runs after every return of this function, the early
    // ones included.
    const CrawlPause pause;
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    if (const std::optional<ImportOutcome> refused = refusedHeldFile(path))
        return *refused;
    BusyPointer busy;
    QFile file(path);
    // errno is cleared so that a value left by an earlier call is not shown as the cause of this
    // failure.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's error number where it gave one, else the file's own error code.
        const int errorNumber = errno != 0 ? errno : int(file.error());
        busy.release();
        return cannotRead(path, errorNumber, file.errorString());
    }

    LogImportRules rules;
    rules.mainUrl = project.mainUrl();
    rules.extensionList = ProjectRows::extensionList(projectId);
    rules.caseSensitive = ProjectRows::caseSensitive(projectId);
    rules.banList = ProjectRows::banUrls(projectId);
    rules.dropList = ProjectRows::paramDrop(projectId);
    rules.removeList = ProjectRows::paramRemove(projectId);
    rules.patternMatchMode = Settings::current().PatternMatchMode;

    // Add mode stores pages through the main connection, and Queue mode goes through the queue
    // connection; the transaction is opened on the chosen one.
    const QSqlDatabase db = mode == ImportMode::Add ? Connections::main() : Connections::queue();
    const DateSerial nowUtc = DateText::localToUtc();
    std::optional<DbTransaction> batch;
    bool failed = false;
    const qint64 fileSize = file.size();
    const QString caption = Translator::text(128);

    // A transaction is opened only when a URL arrives, so runs of lines without URLs open none.
    // After a failed commit, every later URL is ignored.
    const auto onUrl = [&](const QString& url) {
        if (failed)
            return;
        if (!batch)
            batch.emplace(db);
        if (mode == ImportMode::Queue) {
            if (const Result<void> queued = CrawlerQueue::add(projectId, url, kSource, true); !queued)
                Log::write(QStringLiteral("ServerLogImport"),
                           QStringLiteral("URL not queued: ") + queued.error().detail,
                           2);
        } else {
            saveUrl(projectId, url, nowUtc);
        }
    };
    const auto onLines = [&](const LogReadResult& soFar) {
        // The batch is committed before the host may run the event loop.
        if (batch && !batch->commit())
            failed = true;
        // The transaction object is dropped whether or not its commit succeeded; the next URL
        // opens a new one.
        batch.reset();
        const QString label = QDir::toNativeSeparators(path) + QLatin1Char('\n')
                              + Strings::replaceParams(Translator::text(129), soFar.lines) + QLatin1Char('\n')
                              + Strings::replaceParams(Translator::text(130),
                                                       Files::formatSize(double(soFar.bytes)),
                                                       Files::formatSize(double(fileSize)));
        host.progress(caption, label, soFar.bytes, fileSize);
    };
    const LogReadResult read = ServerLogImport::read(file, rules, onUrl, onLines);
    host.progressDone();
    busy.release();

    // A failed commit is reported before a read error; both return `read.urls`, the number of URLs
    // handed over.
    if (failed) {
        Prompt::message(Strings::replaceParams(Translator::text(6103), db.lastError().text()),
                        {},
                        Prompt::Icon::Critical);
        return {ImportStatus::Failed, read.urls};
    }
    if (!read.error.isEmpty()) {
        Prompt::message(cannotReadText(path, std::nullopt, read.error), {}, Prompt::Icon::Critical);
        return {ImportStatus::Failed, read.urls};
    }
    // The notice gains a line for skipped long lines, naming the byte limit, and a line for
    // refused URLs, which is also logged.
    QString text = Translator::text(132);
    if (read.longLines > 0)
        text += QLatin1Char('\n')
                + Strings::replaceParams(
                    Translator::text(6104), read.longLines, Files::formatSize(double(kMaxLineBytes)));
    if (read.refused > 0) {
        const QString refused = Strings::replaceParams(Translator::text(6108), read.refused);
        Log::write(QStringLiteral("ServerLogImport"), refused, 2);
        text += QLatin1Char('\n') + refused;
    }
    host.notice(Translator::text(131), text, 10);
    return {ImportStatus::Done, read.urls};
}

ImportOutcome ServerLogImport::run(qint32 projectId, ImportHost& host)
{
    const QString path =
        host.chooseFile(Translator::text(133), Translator::text(134) + QStringLiteral(" (*.*)|*.*"));
    if (path.isEmpty())
        return {};
    // Refused before the question how to import it.
    if (const std::optional<ImportOutcome> refused = refusedHeldFile(path))
        return *refused;
    const ImportMode mode = ImportRules::askMode();
    return importFile(projectId, path, mode, host);
}
