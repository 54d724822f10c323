/*
 * Builds a scratch keyword index for the export in its own database file. The constructor opens or
 * creates the file, brings the Word and WordURL tables up to their columns and indexes, empties
 * the pairs and prepares four reusable statements, setting m_ready only when all of that
 * succeeded. indexPages drops the two pair indexes, lets addPages read the project's crawled and
 * included pages in blocks and feed each keyword to addWord, and then adds the indexes back.
 * addWord finds or inserts the word through a per-project cache of hash to WordId and adds one
 * word–page pair carrying the page's scaled priority. groupKeys then lists the group keys that
 * have pairs, groupRows returns each group's words and page ids in priority order, and m_error
 * holds the latest failure's text throughout.
 */
#include "generators/CoopKeywordIndex.h"

#include <cmath>
#include <limits>

#include <QDir>
#include <QSqlError>

#include "foundation/AppPaths.h"
#include "foundation/SchemaSync.h"
#include "foundation/SqlValues.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"

namespace {

/// Pages read and indexed in one transaction; progress is reported between blocks.
constexpr int kPagesPerBlock = 500;

// A column as SchemaSync::addFieldIfMissing takes it: a DaoType type code, a size and attribute
// flags such as dbAutoIncrField.
struct Column
{
    const char* name;
    int type;
    int size;
    int attributes;
};

// An index as SchemaSync::addIndex takes it; fields lists the indexed columns in order, separated
// by semicolons.
struct Index
{
    const char* name;
    const char* fields;
    bool unique;
    bool primary;
};

// A table whose columns and indexes prepareStructure adds where they are missing.
struct Table
{
    const char* name;
    QList<Column> columns;
    QList<Index> indexes;
};

using namespace DaoType;

// Built after the page pass: the pair key, and the pairs of a keyword by priority with their pages, from
// which the group pass reads without visiting the table.
const QList<Index> kPairIndexes = {{"WordURLKey", "WordId;URLId", true, false},
                                   {"WordURLPriorityKey", "WordId;Priority;URLId", false, false}};

// `WordLikeKey` and `WordURLKey` serve the lookups of the group pass and keep each pair once; without them
// the group pass would scan both tables once per keyword.
const QList<Table> kTables = {
    {"Word",
     {{"WordId", dbLong, 4, dbAutoIncrField},
      {"WordLikeId", dbLong, 4, 0},
      {"Priority", dbInteger, 2, 0},
      {"WordStr", dbText, 50, 0},
      {"ProjectId", dbLong, 4, 0},
      {"WordHash", dbLong, 4, 0}},
     {{"WordIdKey", "WordId", true, true},
      {"WordHashKey", "ProjectId;WordHash", true, false},
      {"WordLikeKey", "ProjectId;WordLikeId", false, false}}},
    {"WordURL",
     {{"WordURLId", dbLong, 4, dbAutoIncrField},
      {"WordId", dbLong, 4, 0},
      {"URLId", dbLong, 4, 0},
      {"Priority", dbLong, 4, 0}},
     kPairIndexes},
};

// One row of the page read: its id, its raw keyword text and its priority before scaling.
struct Page
{
    qint32 urlId = 0;
    QString keywords;
    double priority = 0;
};

QString queryError(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    // The driver's own message is preferred, with Qt's combined text used when the driver gave
    // none.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

WriteResult passResult(WriteStatus status, const QString& detail)
{
    // Success is Written with an empty detail, which is how addPages reports it.
    WriteResult result;
    result.status = status;
    result.detail = detail;
    return result;
}

} // namespace

QString CoopKeywordIndex::defaultPath()
{
    // The same file in the program's data folder serves every export, so each run finds the words
    // left by the one before.
    return QDir(AppPaths::dataDir()).filePath(QStringLiteral("$TEMP.db3"));
}

CoopKeywordIndex::CoopKeywordIndex(const QString& path)
    : m_connection(path, DbOpenMode::Create)
    , m_findWord(m_connection.db())
    , m_insertWord(m_connection.db())
    , m_insertPair(m_connection.db())
    , m_groupRows(m_connection.db())
{
    // Forward-only must be set before a query runs; rows are read once in order, so none need
    // caching.
    for (QSqlQuery* query : {&m_findWord, &m_insertWord, &m_insertPair, &m_groupRows})
        query->setForwardOnly(true);
    // After a failed open the statements stay unprepared and m_ready stays false, so later calls
    // fail instead of writing.
    if (!m_connection.isOpen()) {
        m_error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), m_connection.openError().text());
        return;
    }
    // The path is put before the reason here too, so both kinds of failure read alike.
    if (!prepareStructure()) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), m_error);
        return;
    }
    m_ready = true;
}

bool CoopKeywordIndex::prepareStructure()
{
    const QSqlDatabase database = m_connection.db();
    for (const Table& table : kTables) {
        const QString name = QLatin1String(table.name);
        SchemaSync::createTable(database, name);
        // Columns are added one at a time where missing, so a file from an earlier export gains
        // whatever it lacks and keeps its rows.
        for (const Column& column : table.columns) {
            if (!SchemaSync::addFieldIfMissing(database,
                                               name,
                                               QLatin1String(column.name),
                                               column.type,
                                               column.size,
                                               column.attributes)) {
                m_error = QStringLiteral("the column %1.%2 could not be added")
                              .arg(name, QLatin1String(column.name));
                return false;
            }
        }
    }
    // Pairs are those of one export; emptied before the unique index may be added to an older file.
    const QSqlQuery empty = SqlDatabase::run(database, QStringLiteral("DELETE FROM WordURL"));
    if (empty.lastError().isValid())
        return fail(empty);
    // Indexes come after the pairs are emptied; this includes Word's primary key and its unique
    // project-and-hash key.
    for (const Table& table : kTables) {
        for (const Index& index : table.indexes) {
            if (!SchemaSync::addIndex(database,
                                      QLatin1String(table.name),
                                      QLatin1String(index.name),
                                      QLatin1String(index.fields),
                                      index.unique,
                                      index.primary)) {
                m_error = QStringLiteral("the index %1 could not be added").arg(QLatin1String(index.name));
                return false;
            }
        }
    }
    // Every new word gets a Priority of 100 from the statement itself, and pairs already present
    // are ignored rather than failing.
    if (!m_findWord.prepare(QStringLiteral("SELECT WordId FROM Word WHERE ProjectId = ? AND WordHash = ?"))
        || !m_insertWord.prepare(QStringLiteral("INSERT INTO Word (ProjectId, WordHash, WordStr, WordLikeId, "
                                                "Priority) VALUES (?, ?, ?, ?, 100)"))
        || !m_insertPair.prepare(
            QStringLiteral("INSERT OR IGNORE INTO WordURL (WordId, URLId, Priority) VALUES (?, ?, ?)"))
        // Equal priorities keep the order the pairs were added in, that is the page order of the page pass.
        || !m_groupRows.prepare(
            QStringLiteral("SELECT w.WordStr, u.URLId FROM Word w JOIN WordURL u ON u.WordId = w.WordId "
                           "WHERE w.ProjectId = ? AND w.WordLikeId = ? "
                           "ORDER BY u.Priority DESC, w.Priority DESC, w.WordId, u.WordURLId"))) {
        // Each failed statement writes its error in turn, so the text of the last failing one is
        // kept.
        for (const QSqlQuery* query : {&m_findWord, &m_insertWord, &m_insertPair, &m_groupRows})
            if (query->lastError().isValid())
                m_error = queryError(*query);
        return false;
    }
    return true;
}

bool CoopKeywordIndex::fail(const QSqlQuery& query)
{
    m_error = queryError(query);
    return false;
}

QStringList CoopKeywordIndex::splitKeywords(const QString& text)
{
    // A single comma anywhere makes commas the only separator: "red wine, cheese" gives "red wine"
    // and "cheese", while "red wine" without a comma gives "red" and "wine".
    const QChar separator = text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(' ');
    QStringList keywords;
    for (const QString& piece : text.split(separator)) {
        // Blanks only: tabs and line breaks belong to the keyword.
        qsizetype first = 0;
        qsizetype last = piece.size();
        while (first < last && piece.at(first) == QLatin1Char(' '))
            ++first;
        while (last > first && piece.at(last - 1) == QLatin1Char(' '))
            --last;
        // Empty or blank-only pieces, such as those from two blanks in a row or a trailing comma,
        // give no keyword.
        if (last > first)
            keywords.append(piece.mid(first, last - first).toLower());
    }
    return keywords;
}

qint32 CoopKeywordIndex::priorityScore(double priority)
{
    // The priority is scaled to thousandths and rounded to the nearest value: 0.5 gives 500 and
    // 0.75 gives 750.
    const double score = std::nearbyint(priority * 1000.0);
    // NaN is caught first because clamp passes NaN through, and casting NaN to qint32 is
    // undefined.
    if (std::isnan(score))
        return 0;
    // Infinities and out-of-range values stop at the qint32 limits: 3e6 would become 3e9 and is
    // held at 2147483647.
    return static_cast<qint32>(std::clamp(
        score, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
}

// Returns the WordId, 0 when the project has no word with that hash yet, or nothing when the
// look-up failed.
std::optional<qint32> CoopKeywordIndex::findWord(qint32 projectId, qint32 hash)
{
    // The cache belongs to one project; switching projects empties it, so one project's hashes
    // never answer for another.
    if (projectId != m_cachedProject) {
        m_wordIds.clear();
        m_cachedProject = projectId;
    }
    const auto cached = m_wordIds.constFind(hash);
    if (cached != m_wordIds.constEnd())
        return *cached;
    m_findWord.bindValue(0, projectId);
    m_findWord.bindValue(1, hash);
    if (!m_findWord.exec()) {
        fail(m_findWord);
        return std::nullopt;
    }
    const qint32 wordId = m_findWord.next() ? SqlValues::nzLong(m_findWord.value(0)) : 0;
    m_findWord.finish();
    // Only ids that were found are cached, so a 0 is looked up again next time; addWord caches the
    // ids it inserts itself.
    if (wordId != 0)
        m_wordIds.insert(hash, wordId);
    return wordId;
}

bool CoopKeywordIndex::addWord(qint32 projectId, const QString& keyword, qint32 urlId, double priority)
{
    // Returns false only when the index is not ready or a statement fails; a keyword it skips
    // still counts as success, so the pass goes on.
    if (!m_ready)
        return false;
    // The word is lower-cased, stripped of double quotes and trimmed of all white space, unlike
    // splitKeywords, which trims only blanks.
    QString word = keyword.toLower();
    word.remove(QLatin1Char('"'));
    word = word.trimmed();
    if (word.isEmpty() || word.size() > kMaxKeywordLength)
        return true;
    const qint32 hash = m_crc.ofString(keyword);

    const std::optional<qint32> found = findWord(projectId, hash);
    if (!found)
        return false;
    qint32 wordId = *found;
    // A new word gets its hash as WordLikeId, so it forms its own group with the hash as the group
    // key.
    if (wordId == 0) {
        m_insertWord.bindValue(0, projectId);
        m_insertWord.bindValue(1, hash);
        m_insertWord.bindValue(2, word);
        m_insertWord.bindValue(3, hash);
        if (!m_insertWord.exec())
            return fail(m_insertWord);
        // The id comes from the driver's last insert id and is cached, so the page's other
        // keywords and later pages need no query for it.
        wordId = m_insertWord.lastInsertId().toInt();
        m_insertWord.finish();
        m_wordIds.insert(hash, wordId);
    }
    // A page's pairs are added together: one seen already for this page is skipped.
    if (urlId != m_pageUrlId) {
        m_pageUrlId = urlId;
        m_pageWordIds.clear();
    }
    // The pair index is dropped during the page pass, so INSERT OR IGNORE has no unique key to
    // meet then; this set is what keeps each of a page's pairs single.
    if (m_pageWordIds.contains(wordId))
        return true;
    m_pageWordIds.insert(wordId);
    m_insertPair.bindValue(0, wordId);
    m_insertPair.bindValue(1, urlId);
    // The pair stores the scaled score, which groupRows sorts on, highest first.
    m_insertPair.bindValue(2, priorityScore(priority));
    if (!m_insertPair.exec())
        return fail(m_insertPair);
    m_insertPair.finish();
    return true;
}

WriteResult CoopKeywordIndex::indexPages(qint32 projectId, const QSqlDatabase& pages, WriteProgress& progress)
{
    // Without a ready index nothing is dropped or read, and the constructor's error is passed on.
    if (!m_ready)
        return passResult(WriteStatus::WriteFailed, m_error);
    // Kept up while pairs are added, the pair index would be written all over at every commit; built once
    // afterwards, it is sorted in one go. Each page comes once, so no pair can come twice meanwhile.
    for (const Index& index : kPairIndexes) {
        const QSqlQuery drop = SqlDatabase::run(db(),
                                                QStringLiteral("DROP INDEX IF EXISTS ")
                                                    + SqlValues::quoteIdentifier(QLatin1String(index.name)));
        if (drop.lastError().isValid())
            return passResult(WriteStatus::WriteFailed, queryError(drop));
    }
    const WriteResult pass = addPages(projectId, pages, progress);
    // The indexes are added back even after a failed pass, so the file keeps its structure. An
    // index failure is reported only when the pass itself succeeded; otherwise the pass's own
    // error stands.
    for (const Index& index : kPairIndexes) {
        if (!SchemaSync::addIndex(db(),
                                  QStringLiteral("WordURL"),
                                  QLatin1String(index.name),
                                  QLatin1String(index.fields),
                                  index.unique,
                                  index.primary)
            && pass.ok())
            return passResult(
                WriteStatus::WriteFailed,
                QStringLiteral("the index %1 could not be added").arg(QLatin1String(index.name)));
    }
    return pass;
}

WriteResult CoopKeywordIndex::addPages(qint32 projectId, const QSqlDatabase& pages, WriteProgress& progress)
{
    qint64 done = 0;
    // Keyset paging: each block starts after the highest UrlId read so far, and the first begins
    // below any id.
    qint64 lastUrlId = std::numeric_limits<qint64>::min();
    for (;;) {
        QList<Page> block;
        {
            // "+ProjectId": the rows are walked along their key, not looked up through the project index.
            QSqlQuery read = Connections::query(
                pages,
                QStringLiteral(
                    "SELECT UrlId, Keywords, Priority FROM [TAB]URLs WHERE +ProjectId = ? AND Crawl <> 0 "
                    "AND Include <> 0 AND UrlId > ? ORDER BY UrlId LIMIT ?"),
                {projectId, lastUrlId, kPagesPerBlock});
            if (!read.isActive())
                return passResult(WriteStatus::ReadFailed, queryError(read));
            while (read.next()) {
                block.append({SqlValues::nzLong(read.value(0)),
                              SqlValues::nzString(read.value(1)),
                              SqlValues::nzDouble(read.value(2))});
                // Rows come ordered by UrlId, so the last one read is the highest of the block.
                lastUrlId = read.value(0).toLongLong();
            }
            if (read.lastError().isValid())
                return passResult(WriteStatus::ReadFailed, queryError(read));
        }
        if (block.isEmpty())
            break;

        // One transaction per block keeps commits to one per 500 pages instead of one per pair.
        DbTransaction transaction(m_connection.db());
        if (!transaction.isActive())
            return passResult(WriteStatus::WriteFailed, transaction.error().text());
        for (const Page& page : block) {
            for (const QString& keyword : splitKeywords(page.keywords)) {
                // Keywords shorter than kMinKeywordLength never reach addWord, which itself drops
                // empty and overlong words.
                if (keyword.size() >= kMinKeywordLength
                    && !addWord(projectId, keyword, page.urlId, page.priority))
                    return passResult(WriteStatus::WriteFailed, m_error);
            }
        }
        if (!transaction.commit())
            return passResult(WriteStatus::WriteFailed, transaction.error().text());
        done += block.size();
        // Progress counts pages, against the maximum of urlCount set by the caller.
        progress.value(done);
        // With 1,200 pages the blocks hold 500, 500 and 200, and the short third block ends the
        // loop without a further read; exactly 1,000 pages take one more read, which comes back
        // empty.
        if (block.size() < kPagesPerBlock)
            break;
    }
    return passResult(WriteStatus::Written, {});
}

std::optional<QList<qint32>> CoopKeywordIndex::groupKeys(qint32 projectId)
{
    // Returns the distinct group keys in ascending order, only for words that have at least one
    // pair in this export.
    QSqlQuery query = SqlDatabase::run(
        m_connection.db(),
        QStringLiteral("SELECT DISTINCT w.WordLikeId FROM Word w WHERE w.ProjectId = ? AND EXISTS "
                       "(SELECT 1 FROM WordURL u WHERE u.WordId = w.WordId) ORDER BY w.WordLikeId"),
        {projectId});
    if (!query.isActive()) {
        fail(query);
        return std::nullopt;
    }
    QList<qint32> keys;
    while (query.next())
        keys.append(SqlValues::nzLong(query.value(0)));
    // An error that stopped the row walk early is told apart from a complete result here.
    if (query.lastError().isValid()) {
        fail(query);
        return std::nullopt;
    }
    return keys;
}

std::optional<QList<CoopGroupRow>> CoopKeywordIndex::groupRows(qint32 projectId, qint32 groupKey)
{
    if (!m_ready)
        return std::nullopt;
    m_groupRows.bindValue(0, projectId);
    m_groupRows.bindValue(1, groupKey);
    if (!m_groupRows.exec()) {
        fail(m_groupRows);
        return std::nullopt;
    }
    QList<CoopGroupRow> rows;
    while (m_groupRows.next())
        rows.append({SqlValues::nzString(m_groupRows.value(0)), SqlValues::nzLong(m_groupRows.value(1))});
    // The error is read before finish(), so the result is released whether or not reading failed.
    const bool failed = m_groupRows.lastError().isValid();
    if (failed)
        fail(m_groupRows);
    m_groupRows.finish();
    if (failed)
        return std::nullopt;
    return rows;
}
