/*
 * Fetches a project's robots.txt, keeps a copy in the project's robots file, and turns the
 * Disallow lines meant for "*" or Googlebot into ban-list entries. run() asks for the address
 * unless the run is silent, fetches it with a fixed time-out and writes the copy. fillBanList()
 * then parses the body, resolves each path against the robots address and hands the entries to
 * addBanEntries(). addBanEntries() skips entries the list already holds and inserts the rest with
 * multi-row statements in one transaction. With saveOnly the run stops after the copy.
 */
#include "sources/RobotsTxtImport.h"

#include <algorithm>
#include <utility>

#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "crawler/FetchOptions.h"
#include "crawler/PageFetcher.h"
#include "foundation/BusyPointer.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"

namespace {

/// robots.txt is fetched with a fixed minute, whatever the time-out setting says.
constexpr int kFetchTimeoutSec = 60;

// Agent names are compared whole, so "Googlebot-Image" does not match.
bool agentApplies(const QString& agent)
{
    return agent == QLatin1String("*") || agent.compare(QLatin1String("googlebot"), Qt::CaseInsensitive) == 0;
}

/// Ban-list rows added by one INSERT statement (two values each, well below SQLite's limit of values).
constexpr qsizetype kRowsPerInsert = 200;

/// Lines resolved between two progress reports.
constexpr qsizetype kProgressLines = 5000;

/// The ban list's own comparison (SQLite's NOCASE): only the letters A to Z ignore their case.
QString banListKey(const QString& entry)
{
    // Example: "/Admin" and "/admin" give one key, while "/É" and "/é" give two.
    QString key = entry;
    for (QChar& c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}

/// Writes the copy whole or not at all.
bool writeCopy(const QString& path, const QString& contents)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any earlier copy as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The body is written with a trailing CRLF.
    const QByteArray bytes = Files::encodeText(contents + QStringLiteral("\r\n"));
    // Returning without commit makes QSaveFile discard the temporary file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return file.commit();
}

} // namespace

RobotsTxtImport::Line RobotsTxtImport::parseLine(const QString& line)
{
    // Example: "Disallow:\t/tmp # old" gives the key "Disallow" and the value "/tmp". A line with
    // no colon, or with an empty key, gives an empty Line, which callers skip.
    QString text = line;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    Line result{text.left(colon).trimmed(), text.mid(colon + 1).trimmed()};
    if (result.key.isEmpty())
        return {};
    return result;
}

QStringList RobotsTxtImport::disallowedPaths(const QString& body)
{
    QStringList paths;
    bool groupApplies = false;
    bool inAgentLines = false; // the previous directive was a User-agent line
    // Accepts CRLF, CR and LF line ends; it is static so the pattern is compiled once.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = body.split(lineEnd);
    for (const QString& raw : lines) {
        const Line line = parseLine(raw);
        if (line.key.isEmpty())
            continue;
        if (line.key.compare(QLatin1String("user-agent"), Qt::CaseInsensitive) == 0) {
            // Consecutive User-agent lines open one group together.
            if (!inAgentLines)
                groupApplies = false;
            groupApplies = groupApplies || agentApplies(line.value);
            inAgentLines = true;
            continue;
        }
        // Any other key, even an unknown one, ends the run of agent lines.
        inAgentLines = false;
        // An empty Disallow value bans nothing and is skipped.
        if (groupApplies && line.key.compare(QLatin1String("disallow"), Qt::CaseInsensitive) == 0
            && !line.value.isEmpty())
            paths.append(line.value);
    }
    return paths;
}

QString RobotsTxtImport::robotsAddress(const QString& mainUrl)
{
    return UrlRules::resolve(mainUrl, QStringLiteral("/robots.txt"));
}

QString RobotsTxtImport::banEntry(const QString& robotsUrl, const QString& value, int patternMatchMode)
{
    // Paths are resolved against the robots address, so the entries are absolute. In
    // regular-expression mode the entry is escaped to match literally. An empty return marks a
    // refused value.
    const QString entry = UrlRules::resolve(robotsUrl, value);
    if (SafeText::hasControlCharacters(entry))
        return {};
    return patternMatchMode == PatternMatchRegExp ? QRegularExpression::escape(entry) : entry;
}

Result<qint64> RobotsTxtImport::addBanEntries(qint32 projectId, const QStringList& entries)
{
    const QSqlDatabase db = Connections::main();
    // Holds the NOCASE keys of the stored rows, and of each entry once it is taken. This drops
    // duplicates of the table and repeats within entries alike.
    QSet<QString> held;
    held.reserve(entries.size());
    QSqlQuery stored = Connections::query(
        db, QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ?"), {projectId});
    // A failed select returns before any transaction is opened.
    if (!stored.isActive())
        return Error{0, stored.lastError().text()};
    while (stored.next())
        held.insert(banListKey(stored.value(0).toString()));
    stored.finish();

    QStringList fresh;
    for (const QString& entry : entries) {
        // Inserting a key already in the set leaves its size unchanged, so growth marks a new
        // entry, and the first spelling seen is the one kept.
        const qsizetype heldBefore = held.size();
        held.insert(banListKey(entry));
        if (held.size() > heldBefore)
            fresh.append(entry);
    }

    DbTransaction transaction(db);
    if (!transaction.isActive())
        return Error{0, transaction.error().text()};
    // Rows go in by statements of many rows each: one statement per row costs more than the row.
    const auto insertStatement = [&db](qsizetype rows) {
        QString sql = QStringLiteral("INSERT INTO [TAB]UrlBan (Url, ProjectId) VALUES (?, ?)");
        for (qsizetype i = 1; i < rows; ++i)
            sql += QLatin1String(", (?, ?)");
        return Connections::prepare(db, sql);
    };
    // One 200-row statement is prepared and reused. For example, 450 fresh entries go in as 200,
    // then 200, then a newly prepared 50-row statement.
    QSqlQuery insert = insertStatement(kRowsPerInsert);
    qint64 added = 0;
    while (added < fresh.size()) {
        const qsizetype rows = std::min<qsizetype>(kRowsPerInsert, fresh.size() - added);
        if (rows < kRowsPerInsert)
            insert = insertStatement(rows); // the last, shorter statement
        for (qsizetype i = 0; i < rows; ++i) {
            // Placeholders come in pairs: row i binds its Url at 2i and its ProjectId at 2i+1.
            insert.bindValue(int(2 * i), fresh[added + i]);
            insert.bindValue(int(2 * i + 1), projectId);
        }
        if (!insert.exec())
            return Error{0, insert.lastError().text()};
        added += rows;
    }
    if (!transaction.commit())
        return Error{0, transaction.error().text()};
    // The count covers the rows inserted only, leaving out the entries the list already held.
    return added;
}

Result<BanListFill> RobotsTxtImport::fillBanList(qint32 projectId,
                                                 const QString& robotsUrl,
                                                 const QString& body,
                                                 ImportHost& host)
{
    const QStringList paths = disallowedPaths(body);
    const int mode = Settings::current().PatternMatchMode;
    const QString caption = Translator::text(6110);
    QStringList entries;
    entries.reserve(paths.size());
    BanListFill fill;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Progress is reported only when there are more than 5000 paths, once every 5000; for
        // 12000 paths it is reported at 0, 5000 and 10000.
        if (i % kProgressLines == 0 && paths.size() > kProgressLines)
            host.progress(caption, robotsUrl, i, paths.size());
        QString entry = banEntry(robotsUrl, paths[i], mode);
        if (entry.isEmpty()) {
            ++fill.refused;
            Log::write(QStringLiteral("RobotsTxtImport"),
                       QStringLiteral("Disallow value refused, it holds control characters: ")
                           + SafeText::singleLine(paths[i]).left(200),
                       2);
            continue;
        }
        entries.append(std::move(entry));
    }
    // Called even when no progress was shown; the host closes a window only if one is open.
    host.progressDone();
    const Result<qint64> added = addBanEntries(projectId, entries);
    if (!added)
        return added.error();
    // handed counts every entry passed on, including those addBanEntries found already held.
    fill.handed = entries.size();
    return fill;
}

ImportOutcome RobotsTxtImport::run(qint32 projectId, const RobotsTxtOptions& options)
{
    // A default ImportHost, so a run without a window shows no progress.
    ImportHost noWindow;
    return run(projectId, options, noWindow);
}

ImportOutcome RobotsTxtImport::run(qint32 projectId, const RobotsTxtOptions& options, ImportHost& host)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    QString address = robotsAddress(project.mainUrl());
    if (!options.silent) {
        // The derived address is offered as the default. Cancelling or leaving it blank returns
        // Cancelled with nothing fetched.
        const auto answer = Prompt::current().input(Translator::text(136), QString(), address);
        if (!answer || answer->trimmed().isEmpty())
            return {};
        address = answer->trimmed();
    }

    // The proxy of the settings; agent, size limit and a fixed minute of the fetcher's own.
    BusyPointer busy;
    FetchOptions fetchOptions = FetchOptions::proxyFromSettings();
    fetchOptions.TimeoutSec = kFetchTimeoutSec;
    PageFetcher fetcher;
    fetcher.setOptions(fetchOptions);
    const FetchResult fetched = fetcher.getPage(FetchRequest{address});
    // Any status other than 200 fails the run, and the fetcher's error text is appended to the
    // message.
    if (fetched.code != 200) {
        busy.release();
        if (!options.silent)
            Prompt::message(Strings::replaceParams(Translator::text(126), address) + QLatin1Char(' ')
                                + fetched.errorText,
                            {},
                            Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }

    const QString copyPath = project.robotsFileName();
    // A failed copy stops only a saveOnly run; otherwise the ban list is still filled from the
    // fetched body.
    if (!writeCopy(copyPath, fetched.contents)) {
        busy.release();
        Log::write(QStringLiteral("RobotsTxtImport"), QStringLiteral("copy not written: ") + copyPath, 2);
        if (!options.silent)
            Prompt::message(
                Strings::replaceParams(Translator::text(739), copyPath), {}, Prompt::Icon::Critical);
        if (options.saveOnly)
            return {ImportStatus::Failed, 0};
    }
    // A saveOnly run reports Done with a count of 0.
    if (options.saveOnly)
        return {ImportStatus::Done, 0};

    // The address actually fetched, which the user may have edited, is the base for resolving the
    // paths.
    const Result<BanListFill> filled = fillBanList(projectId, address, fetched.contents, host);
    if (!filled) {
        Log::write(QStringLiteral("RobotsTxtImport"),
                   QStringLiteral("ban list not filled: ") + filled.error().detail,
                   2);
        if (!options.silent)
            Prompt::message(Strings::replaceParams(Translator::text(6103), filled.error().detail),
                            {},
                            Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }
    // Refused values do not fail the import; they are logged and, unless the run is silent, shown
    // as a warning.
    if (filled->refused > 0) {
        const QString text = Strings::replaceParams(Translator::text(6108), filled->refused);
        Log::write(QStringLiteral("RobotsTxtImport"), text, 2);
        if (!options.silent)
            Prompt::message(text, {}, Prompt::Icon::Warning);
    }
    return {ImportStatus::Done, filled->handed};
}
