/*
 * Builds a scratch SQLite database of search queries, one for the page and one for the folder of
 * each included, crawlable project URL, then runs those queries one at a time against the search
 * engine named in the settings and stores the links each result page lists. `open` creates or
 * opens the database, `prepare` drops and recreates its three tables, `makeQueries` fills GU_Query
 * and GU_SitemapURL in committed blocks, and each `startNextQuery` takes one waiting query and
 * starts a fetch whose answer arrives in `onFetched`. Query rows move through QueryState 0
 * (waiting), 1 (taken) and 2 (done); a failed fetch puts a row back to 0 with one more in
 * SortOrder, so a row stops being chosen after `kMaxFailures` failures. `close` and
 * `resetTakenQueries` return rows left at state 1 to 0.
 */
#include "sources/UrlIndexCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include "crawler/FetchOptions.h"
#include "crawler/PageFetcher.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"
#include "sources/SearchResultPage.h"
#include "store/Connections.h"
#include "store/ProjectRows.h"

namespace {

const QString kPlace = QStringLiteral("UrlIndexCheck");

/// Project rows read and query rows written between two commits.
constexpr int kBlockSize = 1000;

// The agent texts `randomUserAgent` picks from; its index formula reaches 0 to 16, so the array
// must keep exactly 17 entries.
const std::array<const char*, 17> kUserAgents = {
    "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)",
    "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; Win 9x 4.90)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; DT; .NET CLR 1.1.4322)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; AT&T CSM7.0; .NET CLR 1.1.4322)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; (R1 1.5); .NET CLR 1.1.4322)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; iOpus-I-M; .NET CLR 1.1.4322)",
    "Mozilla/5.0 (Windows; U; Windows NT 5.0; en-US; rv:1.7.10) Gecko/20050716 Firefox/1.0.6",
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-GB; rv:1.7.8) Gecko/20050511 Firefox/1.0.4",
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; nb-NO; rv:1.7.10) Gecko/20050717 Firefox/1.0.6",
    "Mozilla/5.0 (Macintosh; U; PPC Mac OS X; en) AppleWebKit/312.1.1 (KHTML, like Gecko) Safari/312",
    "Mozilla/5.0 (Macintosh; U; PPC Mac OS X; en-us) AppleWebKit/412.6.2 (KHTML, like Gecko) Safari/412.2.2",
    "Mozilla/5.0 (Macintosh; U; PPC Mac OS X Mach-O; en-US; rv:1.7.10) Gecko/20050716 Firefox/1.0.6",
    "Mozilla/5.0 (X11; U; FreeBSD i386; en-US; rv:1.7.10) Gecko/20050810 Firefox/1.0.6",
    "Opera/7.23 (Windows 98; U)  [nl]",
    "Mozilla/4.0 (compatible; MSIE 6.0; X11; Linux i686) Opera 7.50  [en]",
};

// Run in this order by `prepare` after the old tables are dropped; the lookup index covers the
// three columns `addQuery` searches on, and NOCASE makes GQuery comparisons ignore ASCII letter
// case.
const char* const kSchema[] = {
    "CREATE TABLE GU_Query (GU_QueryId INTEGER PRIMARY KEY AUTOINCREMENT, GU_MainQueryId INTEGER, "
    "GQuery TEXT COLLATE NOCASE, GPageNum INTEGER, GQueryLen INTEGER, SortOrder INTEGER, URL_Count INTEGER, "
    "QueryTypeId INTEGER, QueryState INTEGER)",
    "CREATE INDEX GU_Query_Lookup ON GU_Query (GQuery, QueryTypeId, GPageNum)",
    "CREATE TABLE GU_Result (GU_ResultId INTEGER PRIMARY KEY AUTOINCREMENT, GU_QueryId INTEGER, "
    "GU_MainQueryId INTEGER, URLFound TEXT, FullyIndexed INTEGER)",
    "CREATE TABLE GU_SitemapURL (GU_SitemapURL INTEGER PRIMARY KEY AUTOINCREMENT, GU_Query1Id INTEGER, "
    "GU_Query2Id INTEGER, URL TEXT, URLId INTEGER, StatusId INTEGER)",
};

// The source used when the caller gives none: one 64-bit Mersenne Twister, seeded once from
// random_device and shared by every copy of the returned function, giving numbers in [0, 1).
RandomSource defaultRandom()
{
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// Removes at most one trailing slash, so "a//" becomes "a/".
QString withoutFinalSlash(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// True when the statement ran; otherwise the driver's error is logged under `what`. Callers that
// go on regardless use it only for the log line.
bool ran(QSqlQuery& query, const QString& what)
{
    if (query.isActive())
        return true;
    Log::write(kPlace, what + QStringLiteral(": ") + query.lastError().text(), 2);
    return false;
}

} // namespace

/// The statements of `addQuery`, prepared once: making queries runs them for every URL.
struct UrlIndexCheck::QueryStatements
{
    // Each prepare runs only when the one before succeeded; `ok` ends false if any failed, and
    // `addQuery` then returns 0 on every call.
    explicit QueryStatements(const QSqlDatabase& db)
        : find(db)
        , count(db)
        , insert(db)
        , own(db)
    {
        ok = find.prepare(QStringLiteral(
                 "SELECT GU_QueryId FROM GU_Query WHERE GQuery = ? AND QueryTypeId = ? AND GPageNum = ?"))
             && count.prepare(
                 QStringLiteral("UPDATE GU_Query SET URL_Count = URL_Count + 1 WHERE GU_QueryId = ?"))
             && insert.prepare(QStringLiteral(
                 "INSERT INTO GU_Query (GU_MainQueryId, GQuery, GPageNum, GQueryLen, SortOrder, URL_Count, "
                 "QueryTypeId, QueryState) VALUES (?, ?, ?, ?, 0, 1, ?, 0)"))
             && own.prepare(
                 QStringLiteral("UPDATE GU_Query SET GU_MainQueryId = GU_QueryId WHERE GU_QueryId = ?"));
    }

    QSqlQuery find;
    QSqlQuery count;
    QSqlQuery insert;
    // Makes a new first-page row its own main query, so the later pages that `onFetched` adds can
    // carry that id.
    QSqlQuery own;
    bool ok = false;
};

// An empty random source is replaced by `defaultRandom`; a given one decides the agent choices in
// `startNextQuery`.
UrlIndexCheck::UrlIndexCheck(qint32 projectId, RandomSource random, QObject* parent)
    : QObject(parent)
    , m_projectId(projectId)
    , m_random(random ? std::move(random) : defaultRandom())
{
}

// Closing puts a running query back to waiting before the connection goes.
UrlIndexCheck::~UrlIndexCheck()
{
    close();
}

QString UrlIndexCheck::databasePath()
{
    return AppPaths::dataDir() + QStringLiteral("/TEMP.db3");
}

// Does nothing when already open. On failure the message (the driver's native code when it has
// one, else the QSqlError type number) is kept in m_openError and the connection is dropped, so
// isOpen stays false.
bool UrlIndexCheck::open()
{
    if (isOpen())
        return true;
    m_openError.clear();
    m_db = std::make_unique<DbFileConnection>(databasePath(), DbOpenMode::Create);
    if (!m_db->isOpen()) {
        const QSqlError error = m_db->openError();
        const QString number =
            error.nativeErrorCode().isEmpty() ? QString::number(int(error.type())) : error.nativeErrorCode();
        m_openError = QStringLiteral("Error creating ") + databasePath() + QStringLiteral(": ") + number
                      + QStringLiteral(" - ") + error.text();
        Log::write(kPlace, m_openError, 2);
        m_db.reset();
        return false;
    }
    // A page cache of its own size, so that the query lookup stays in memory for large projects.
    QSqlQuery cache = SqlDatabase::run(m_db->db(), QStringLiteral("PRAGMA cache_size = -16384"));
    // A negative cache_size counts KiB in SQLite, here 16 MiB; failing to set it is only logged
    // and opening goes on.
    ran(cache, QStringLiteral("cache size not set"));
    m_caseSensitive = ProjectRows::caseSensitive(m_projectId);
    // Rows left taken by a run that ended without `close` go back to waiting.
    resetTakenQueries();
    return true;
}

// The fetcher is dropped first so no answer reaches `onFetched`, then the running row returns to
// state 0 while the database is still open; the prepared statements are freed before the
// connection they were made on.
void UrlIndexCheck::close()
{
    if (isQueryRunning()) {
        dropFetcher();
        if (isOpen())
            SqlDatabase::run(m_db->db(),
                             QStringLiteral("UPDATE GU_Query SET QueryState=0 WHERE GU_QueryId=?"),
                             {m_running.id});
        m_running = {};
    }
    m_statements.reset();
    m_db.reset();
}

bool UrlIndexCheck::isOpen() const
{
    return m_db && m_db->isOpen();
}

// Refused while a query runs. Every query, result and URL row of an earlier run is lost; the
// cached statements are reset first because they were prepared on the old tables. The first
// failing statement stops the work and leaves the schema part-built.
bool UrlIndexCheck::prepare()
{
    if (!isOpen() || isQueryRunning())
        return false;
    m_statements.reset();
    const QSqlDatabase db = m_db->db();
    for (const char* table : {"GU_Query", "GU_Result", "GU_SitemapURL"}) {
        QSqlQuery drop = SqlDatabase::run(db, QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
        if (!ran(drop, QStringLiteral("table not dropped")))
            return false;
    }
    for (const char* statement : kSchema) {
        QSqlQuery query = SqlDatabase::run(db, QLatin1String(statement));
        if (!ran(query, QStringLiteral("table not created")))
            return false;
    }
    m_caseSensitive = ProjectRows::caseSensitive(m_projectId);
    return true;
}

// Reads the project's included, crawlable URLs by descending priority and, for each, counts or
// adds its page and folder query and writes one GU_SitemapURL row linking both ids. A failed block
// is rolled back, but blocks committed before it stay. `betweenBlocks` runs after each commit and
// stops the run with false when it returns false; the open check after it covers a `close` made
// inside it.
bool UrlIndexCheck::makeQueries(const std::function<bool()>& betweenBlocks)
{
    if (!isOpen())
        return false;
    QSqlDatabase db = m_db->db();
    QSqlQuery urls(Connections::main());
    urls.setForwardOnly(true);
    if (!urls.prepare(Connections::stripTableMarker(
            QStringLiteral("SELECT UrlId, FullUrl FROM [TAB]URLs WHERE ProjectId = ? AND Include <> 0 AND "
                           "Crawl <> 0 ORDER BY Priority DESC, UrlId"))))
        return false;
    urls.addBindValue(m_projectId);
    if (!urls.exec()) {
        Log::write(kPlace, QStringLiteral("project URLs not read: ") + urls.lastError().text(), 2);
        return false;
    }
    QSqlQuery insertUrl(db);
    if (!insertUrl.prepare(QStringLiteral("INSERT INTO GU_SitemapURL (GU_Query1Id, GU_Query2Id, URL, URLId, "
                                          "StatusId) VALUES (?, ?, ?, ?, 0)")))
        return false;

    bool ok = true;
    // `more` is advanced by the inner loop's step, so after a block it already tells whether
    // another row follows.
    bool more = urls.next();
    while (more && ok) {
        // One block: its rows are read while the scratch database holds one open transaction.
        if (!db.transaction())
            return false;
        for (int n = 0; n < kBlockSize && more; ++n, more = urls.next()) {
            const QString url = urls.value(1).toString();
            const QueryTexts texts = queryTexts(url, m_caseSensitive);
            // Both are first-page queries with no main query (-1), so each newly added row becomes
            // its own main query.
            const qint64 pageId = addQuery(texts.page, kPageQuery, 1, -1);
            const qint64 folderId = addQuery(texts.folder, kFolderQuery, 1, -1);
            insertUrl.addBindValue(pageId);
            insertUrl.addBindValue(folderId);
            insertUrl.addBindValue(url);
            insertUrl.addBindValue(urls.value(0));
            // An id of 0 means `addQuery` failed; the block then ends and is rolled back. Example:
            // 2,500 URLs are committed as blocks of 1,000, 1,000 and 500.
            if (pageId == 0 || folderId == 0 || !insertUrl.exec()) {
                ok = false;
                break;
            }
        }
        if (!ok || !db.commit()) {
            db.rollback();
            Log::write(kPlace, QStringLiteral("queries not stored: ") + db.lastError().text(), 2);
            return false;
        }
        if (betweenBlocks && !betweenBlocks())
            return false;
        if (!isOpen())
            return false;
    }
    return ok;
}

namespace {

// Binds by position, so `values` must follow the order of the placeholders; on failure the error
// is logged and false returned.
bool exec(QSqlQuery& query, const QVariantList& values, const QString& what)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (query.exec())
        return true;
    Log::write(kPlace, what + QStringLiteral(": ") + query.lastError().text(), 2);
    return false;
}

} // namespace

// Returns the id of the row with this text, type and page: an existing row gets one more in
// URL_Count, a missing one is inserted with count 1, state 0 and SortOrder 0. A mainQueryId of -1
// marks a first page whose main id becomes its own id. 0 means failure. Example: two URLs in one
// folder give one folder row with URL_Count 2.
qint64 UrlIndexCheck::addQuery(const QString& text, int type, int page, qint64 mainQueryId)
{
    if (!isOpen())
        return 0;
    if (!m_statements)
        m_statements = std::make_unique<QueryStatements>(m_db->db());
    QueryStatements& st = *m_statements;
    if (!st.ok)
        return 0;
    if (!exec(st.find, {text, type, page}, QStringLiteral("query not looked up")))
        return 0;
    if (st.find.next()) {
        const qint64 id = st.find.value(0).toLongLong();
        // `finish` releases the result so the statement can run again for the next URL.
        st.find.finish();
        return exec(st.count, {id}, QStringLiteral("query not counted")) ? id : 0;
    }
    st.find.finish();
    if (!exec(st.insert,
              {mainQueryId, text, page, qint64(text.size()), type},
              QStringLiteral("query not added")))
        return 0;
    const qint64 id = st.insert.lastInsertId().toLongLong();
    if (mainQueryId == -1 && !exec(st.own, {id}, QStringLiteral("main query not set")))
        return 0;
    return id;
}

// Keeps one query type and deletes every row of the other. Rows with URL_Count of at least 1000
// are counted per type; on a tie, zero against zero included, all rows are counted. When page rows
// outnumber folder rows folders are kept, otherwise pages. Example: 0 and 0 large rows, then 5,000
// pages against 300 folders, keeps folders.
int UrlIndexCheck::chooseQueryType()
{
    if (!isOpen())
        return kPageQuery;
    const QSqlDatabase db = m_db->db();
    const auto count = [&db](int type, bool large) {
        QSqlQuery query =
            SqlDatabase::run(db,
                             QStringLiteral("SELECT COUNT(*) FROM GU_Query WHERE QueryTypeId = ?")
                                 + (large ? QStringLiteral(" AND URL_Count >= 1000") : QString()),
                             {type});
        return query.next() ? query.value(0).toLongLong() : 0;
    };
    qint64 pages = count(kPageQuery, true);
    qint64 folders = count(kFolderQuery, true);
    if (pages == folders) {
        pages = count(kPageQuery, false);
        folders = count(kFolderQuery, false);
    }
    const int kept = pages > folders ? kFolderQuery : kPageQuery;
    QSqlQuery drop =
        SqlDatabase::run(db, QStringLiteral("DELETE FROM GU_Query WHERE QueryTypeId = ?"), {3 - kept});
    // A failed delete is only logged; the chosen type is returned all the same.
    ran(drop, QStringLiteral("queries not deleted"));
    return kept;
}

void UrlIndexCheck::resetTakenQueries()
{
    if (!isOpen() || isQueryRunning())
        return;
    // A database made before the first prepare has no table yet: nothing to reset.
    if (!m_db->db().tables().contains(QStringLiteral("GU_Query")))
        return;
    QSqlQuery reset =
        SqlDatabase::run(m_db->db(), QStringLiteral("UPDATE GU_Query SET QueryState=0 WHERE QueryState=1"));
    ran(reset, QStringLiteral("taken queries not reset"));
}

// Ignored while a query runs; otherwise the next `startNextQuery` makes a new fetcher and, with
// the agent cleared, always draws a new one.
void UrlIndexCheck::newParser()
{
    if (isQueryRunning())
        return;
    dropFetcher();
    m_userAgent.clear();
}

// Chooses among waiting rows with fewer than `kMaxFailures` failures: lowest page number first,
// then longest text, then fewest failures, then oldest id. The row is marked taken before the
// fetch so a later call does not pick it again. NoSearchEngine when SearchEngineUrl is blank.
QueryStart UrlIndexCheck::startNextQuery()
{
    if (!isOpen() || isQueryRunning())
        return QueryStart::NonePending;
    const QString engine = Settings::current().SearchEngineUrl.trimmed();
    if (engine.isEmpty())
        return QueryStart::NoSearchEngine;
    const QSqlDatabase db = m_db->db();
    QSqlQuery next = SqlDatabase::run(
        db,
        QStringLiteral("SELECT GU_QueryId, GU_MainQueryId, GQuery, GPageNum, QueryTypeId FROM GU_Query "
                       "WHERE QueryState = 0 AND SortOrder < ? ORDER BY GPageNum, GQueryLen DESC, SortOrder, "
                       "GU_QueryId LIMIT 1"),
        {kMaxFailures});
    if (!next.next())
        return QueryStart::NonePending;
    RunningQuery query{next.value(0).toLongLong(),
                       next.value(1).toLongLong(),
                       next.value(2).toString(),
                       next.value(3).toInt(),
                       next.value(4).toInt()};
    // The read is closed before the same connection updates the row.
    next.finish();
    QSqlQuery take = SqlDatabase::run(
        db, QStringLiteral("UPDATE GU_Query SET QueryState=1 WHERE GU_QueryId=?"), {query.id});
    if (!ran(take, QStringLiteral("query not taken")))
        return QueryStart::NonePending;

    // A new parser starts with a random agent; later queries change it one time in five.
    if (m_random() > 0.8 || m_userAgent.isEmpty())
        m_userAgent = randomUserAgent(m_random());
    // The fetcher is made once and kept for later queries; its finished signal is connected to
    // `onFetched`.
    if (!m_fetcher) {
        m_fetcher = std::make_unique<PageFetcher>();
        connect(m_fetcher.get(), &PageFetcher::finished, this, &UrlIndexCheck::onFetched);
    }
    // The proxy of the settings; a fixed time-out and size limit, and the agent of this run.
    FetchOptions options = FetchOptions::proxyFromSettings();
    options.TimeoutSec = 10;
    options.MaxPageSizeKB = 1000;
    options.UserAgent = m_userAgent;
    m_fetcher->setOptions(options);
    // Set before the fetch starts so that `onFetched` finds the query however soon it runs; when
    // starting fails the row goes back to waiting without a failure counted.
    m_running = query;
    if (!m_fetcher->start(FetchRequest{requestAddress(engine, query.text, query.page)})) {
        m_running = {};
        SqlDatabase::run(
            db, QStringLiteral("UPDATE GU_Query SET QueryState=0 WHERE GU_QueryId=?"), {query.id});
        return QueryStart::NonePending;
    }
    return QueryStart::Started;
}

// m_running is cleared first; an answer with no running query, or arriving after the database
// closed, is ignored. The page is saved even for a failed fetch. A negative code returns the row
// to waiting with one more failure; otherwise the links are stored, the row marked done and a next
// page possibly queued, inside one transaction.
void UrlIndexCheck::onFetched(const FetchResult& fetched)
{
    const int result = fetched.code;
    const RunningQuery query = m_running;
    m_running = {};
    if (query.id == 0 || !isOpen())
        return;
    // The fetcher's fields are read here only.
    const QString contents = fetched.contents;
    const QString realUrl = fetched.realUrl;
    savePage(query.id, contents);

    const QSqlDatabase db = m_db->db();
    if (result < 0) {
        QSqlQuery failed = SqlDatabase::run(
            db,
            QStringLiteral("UPDATE GU_Query SET QueryState=0, SortOrder=SortOrder+1 WHERE GU_QueryId=?"),
            {query.id});
        ran(failed, QStringLiteral("failure not counted"));
        emit queryFinished(false);
        return;
    }
    const SearchResultPage::Parsed parsed = SearchResultPage::parse(contents, realUrl, query.text);
    if (parsed.refused > 0)
        Log::write(kPlace,
                   QStringLiteral("result links with control characters refused: %1").arg(parsed.refused),
                   2);
    // A copy of the handle names the same connection, so the statements run through `db` fall
    // inside this transaction.
    QSqlDatabase writer = db;
    writer.transaction();
    for (const SearchResultPage::Found& found : parsed.links) {
        QSqlQuery insert = SqlDatabase::run(
            db,
            QStringLiteral("INSERT INTO GU_Result (GU_QueryId, GU_MainQueryId, URLFound, FullyIndexed) "
                           "VALUES (?, ?, ?, ?)"),
            {query.id, query.mainId, found.url, found.hasSnippet ? 1 : 0});
        ran(insert, QStringLiteral("result not stored"));
    }
    QSqlQuery done = SqlDatabase::run(
        db, QStringLiteral("UPDATE GU_Query SET QueryState=2 WHERE GU_QueryId=?"), {query.id});
    ran(done, QStringLiteral("query not marked done"));
    // The next page keeps the text, type and main id of this row, so its results stay grouped
    // under the first page's query.
    if (parsed.hasMoreResults && query.page < kLastPage)
        addQuery(query.text, query.type, query.page + 1, query.mainId);
    if (!writer.commit())
        Log::write(kPlace, QStringLiteral("results not stored: ") + writer.lastError().text(), 2);
    emit queryFinished(true);
}

// Writes the raw result page plus a CRLF; QSaveFile replaces an existing file only on commit, so a
// failed write leaves the old file as it was. Failures are only logged.
void UrlIndexCheck::savePage(qint64 queryId, const QString& contents)
{
    const QString path = AppPaths::dataDir() + QLatin1Char('/') + savedPageName(queryId);
    QSaveFile file(path);
    const QByteArray bytes = Files::encodeText(contents + QStringLiteral("\r\n"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.commit())
        Log::write(kPlace, QStringLiteral("result page not saved: ") + path, 2);
}

// Disconnecting first means a late finished signal no longer reaches `onFetched`; deleteLater
// frees the fetcher from the event loop.
void UrlIndexCheck::dropFetcher()
{
    if (m_fetcher) {
        m_fetcher->disconnect(this);
        // A reply in flight must not come back to a fetcher that is gone.
        m_fetcher.release()->deleteLater();
    }
}

UrlIndexCheck::QueryTexts UrlIndexCheck::queryTexts(const QString& url, bool caseSensitive)
{
    // User part, port and query string take no part; the answers are matched to scheme, host and port
    // exactly when they are read.
    const UrlParts parts = UrlRules::split(url);
    // The folder is scheme, host, "/" and path; the page adds the file name. A URL with no file
    // name gives equal page and folder texts once one final slash is removed.
    QString folder = parts.Scheme + parts.Host + QLatin1Char('/') + parts.Path;
    QString page = folder + parts.File;
    if (!caseSensitive) {
        folder = folder.toLower();
        page = page.toLower();
    }
    return {withoutFinalSlash(page), withoutFinalSlash(folder)};
}

QString UrlIndexCheck::hostSuffix(const QString& url)
{
    const QString host = UrlRules::split(url).Host;
    const qsizetype dot = host.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : host.mid(dot + 1);
}

// r is clamped to [0, 1], scaled by 16 and rounded: 0.53 gives 8.48 and index 8. For an even
// spread of r, indexes 0 and 16 each get half the share of the others.
QString UrlIndexCheck::randomUserAgent(double r)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const auto index = static_cast<long>(std::nearbyint(std::clamp(r, 0.0, 1.0) * 16.0));
    return QString::fromLatin1(kUserAgents[static_cast<size_t>(index)]);
}

// The id modulo 99 with two digits keeps at most 99 files: query 5 and query 104 both write
// $LAST_05.HTM, the later one replacing the earlier.
QString UrlIndexCheck::savedPageName(qint64 queryId)
{
    return QStringLiteral("$LAST_%1.HTM").arg(queryId % 99, 2, 10, QLatin1Char('0'));
}

QString UrlIndexCheck::requestAddress(const QString& engineUrl, const QString& queryText, int page)
{
    QString text = queryText;
    text.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    text.remove(QStringLiteral("https://"), Qt::CaseInsensitive);
    return withoutFinalSlash(engineUrl)
           + QStringLiteral("/search?num=100&hs=qbJ&hl=en&lr=&safe=off&c2coff=1&filter=0&q=inurl%3A")
           + WebEscape::urlEncode(text) + QLatin1Char('+') + WebEscape::urlEncode(hostSuffix(queryText))
           + QStringLiteral("&btnG=Search&start=") + QString::number((page - 1) * 100);
}
