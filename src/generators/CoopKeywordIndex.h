#pragma once
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "foundation/Crc32.h"
#include "foundation/SqlDatabase.h"
#include "generators/WriteProgress.h"
#include "generators/WriteResult.h"

/// One row of a Co-op result group: a keyword and one page that carries it.
struct CoopGroupRow
{
    QString word;
    qint32 urlId = 0;
};

/// The Co-op export's keyword index: a scratch SQLite file with one `Word` row per keyword and project
/// (kept from one export to the next) and one `WordURL` row per keyword and page of the current export.
/// Opening it creates what is missing of its tables, columns and indexes and empties `WordURL`.
class CoopKeywordIndex final
{
public:
    /// Keywords shorter than this are not indexed.
    static constexpr qsizetype kMinKeywordLength = 3;
    /// The longest keyword `Word` stores; longer ones are not indexed.
    static constexpr qsizetype kMaxKeywordLength = 50;

    /// "$TEMP.db3" in the program's data folder.
    static QString defaultPath();

    explicit CoopKeywordIndex(const QString& path);
    CoopKeywordIndex(const CoopKeywordIndex&) = delete;
    CoopKeywordIndex& operator=(const CoopKeywordIndex&) = delete;

    /// False when the file could not be opened or given its structure (see `error`).
    bool isOpen() const { return m_ready; }

    QString error() const { return m_error; }

    QSqlDatabase db() const { return m_connection.db(); }

    /// The keywords of a keywords text: split at commas when it has one (phrases), else at blanks;
    /// each piece trimmed and lower-cased, empty pieces left out.
    static QStringList splitKeywords(const QString& text);

    /// A page priority as the index stores it: times 1000, rounded half to even (0.0625 gives 62).
    static qint32 priorityScore(double priority);

    /// Adds one keyword (as split) of one page: its `Word` row when new, keyed by the CRC-32 of the keyword
    /// as given, and the pair with the page unless present. A keyword that is empty or longer than
    /// `kMaxKeywordLength` once cleaned (lower case, no double quotes, trimmed) is skipped.
    /// False when a statement failed (see `error`).
    [[nodiscard]] bool addWord(qint32 projectId, const QString& keyword, qint32 urlId, double priority);

    /// The page pass, run once after opening: indexes the keywords (at least `kMinKeywordLength` characters)
    /// of every crawled and included page of the project in `pages` (a project database). Reports to
    /// `progress` between blocks of pages, with no statement or transaction open. Status `ReadFailed` when
    /// the pages could not be read, `WriteFailed` when the index could not be written; `detail` says why.
    [[nodiscard]] WriteResult
    indexPages(qint32 projectId, const QSqlDatabase& pages, WriteProgress& progress);

    /// The group keys of the project's keywords that pages of this export carry, in ascending order;
    /// nothing when the index could not be read (see `error`).
    [[nodiscard]] std::optional<QList<qint32>> groupKeys(qint32 projectId);

    /// The keyword-page rows of one group, highest page priority first; nothing on failure.
    [[nodiscard]] std::optional<QList<CoopGroupRow>> groupRows(qint32 projectId, qint32 groupKey);

private:
    bool prepareStructure();
    WriteResult addPages(qint32 projectId, const QSqlDatabase& pages, WriteProgress& progress);
    bool fail(const QSqlQuery& query);
    std::optional<qint32> findWord(qint32 projectId, qint32 hash);

    DbFileConnection m_connection;
    Crc32 m_crc;
    bool m_ready = false;
    QString m_error;
    /// `WordId` by `WordHash` of the project last added to.
    QHash<qint32, qint32> m_wordIds;
    /// The `WordId`s paired with the page last added to.
    QSet<qint32> m_pageWordIds;
    qint32 m_pageUrlId = 0;
    qint32 m_cachedProject = 0;
    QSqlQuery m_findWord;
    QSqlQuery m_insertWord;
    QSqlQuery m_insertPair;
    QSqlQuery m_groupRows;
};
