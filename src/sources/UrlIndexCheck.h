#pragma once
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "crawler/FetchResult.h"

class DbFileConnection;
class PageFetcher;

/// A random number from 0 up to, not including, 1.
using RandomSource = std::function<double()>;

/// How one query of the URL index check ended.
enum class QueryStart
{
    NonePending,    ///< no pending query with fewer than 10 failures (or no scratch database)
    NoSearchEngine, ///< the setting `SearchEngineUrl` is empty; nothing was sent
    Started,        ///< the request is on its way; `queryFinished` follows
};

/// The URL index check: a scratch database "TEMP.db3" in the data folder with the queries made from a
/// project's URLs (`GU_Query`), the URL rows (`GU_SitemapURL`) and what the search engine listed
/// (`GU_Result`), and the runner that asks the engine one query at a time.
class UrlIndexCheck final : public QObject
{
    Q_OBJECT
public:
    /// Query kinds of `QueryTypeId`.
    static constexpr int kPageQuery = 1;
    static constexpr int kFolderQuery = 2;
    /// A query that failed this often is not asked again.
    static constexpr int kMaxFailures = 10;
    static constexpr int kLastPage = 10;

    explicit UrlIndexCheck(qint32 projectId, RandomSource random = {}, QObject* parent = nullptr);
    ~UrlIndexCheck() override;

    static QString databasePath();

    /// Opens the scratch database, creating it when missing; queries left taken by an interrupted run
    /// go back to pending.
    [[nodiscard]] bool open();

    /// Why the last `open` failed: "Error creating <path>: <number> - <description>"; empty after a
    /// successful one.
    QString openError() const { return m_openError; }

    /// Drops a request in flight (its query goes back to pending) and closes the database.
    void close();
    bool isOpen() const;

    /// Rebuilds the three tables and reads the project's letter-case flag.
    [[nodiscard]] bool prepare();
    /// Turns every included and crawled URL of the project into its page and folder query; the rows are
    /// read and written in blocks, and `betweenBlocks` (if set) runs after each committed block; when it
    /// answers false the work stops there (false is returned).
    [[nodiscard]] bool makeQueries(const std::function<bool()>& betweenBlocks = {});
    /// Adds the query or counts one more URL on the existing one; its `GU_QueryId`, 0 on failure.
    /// `mainQueryId` -1: the query is a first page and its own main query.
    qint64 addQuery(const QString& text, int type, int page, qint64 mainQueryId);
    /// Keeps the kind of query with fewer queries covering 1000 URLs or more (on a tie fewer queries in
    /// all, then page queries) and deletes the other; the kind kept.
    int chooseQueryType();
    /// Every taken query back to pending.
    void resetTakenQueries();

    /// A fresh result-page fetcher whose first query draws a random user agent.
    void newParser();
    /// Takes the next pending query (lowest page, longest text, fewest failures) and sends its request.
    QueryStart startNextQuery();

    bool isQueryRunning() const { return m_running.id != 0; }

    /// The page query text and the folder query text of a URL.
    struct QueryTexts
    {
        QString page;
        QString folder;
    };

    static QueryTexts queryTexts(const QString& url, bool caseSensitive);
    /// The host's characters after its last ".", empty when it has none.
    static QString hostSuffix(const QString& url);
    /// One of the 17 built-in agents: number r x 16 rounded half to even.
    static QString randomUserAgent(double r);
    /// "$LAST_nn.HTM", nn the query number modulo 99 in two digits.
    static QString savedPageName(qint64 queryId);
    /// The request of a query on the search engine.
    static QString requestAddress(const QString& engineUrl, const QString& queryText, int page);

signals:
    /// The query sent by `startNextQuery` is done or failed (`ok` false: back to pending).
    void queryFinished(bool ok);

private:
    struct RunningQuery
    {
        qint64 id = 0;
        qint64 mainId = 0;
        QString text;
        int page = 0;
        int type = 0;
    };

    void onFetched(const FetchResult& fetched);
    void savePage(qint64 queryId, const QString& contents);
    void dropFetcher();

    struct QueryStatements;

    qint32 m_projectId;
    RandomSource m_random;
    std::unique_ptr<DbFileConnection> m_db;
    QString m_openError;
    std::unique_ptr<QueryStatements> m_statements;
    std::unique_ptr<PageFetcher> m_fetcher;
    QString m_userAgent;
    bool m_caseSensitive = false;
    RunningQuery m_running;
};
