#pragma once
#include <QObject>
#include <QString>

#include "crawler/FetchOptions.h"
#include "foundation/DateSerial.h"
#include "foundation/TextList.h"

class PageParser;
struct ParsedPage;

/// What a crawl step needs of its project.
struct CrawlRules
{
    QString mainUrl;
    bool caseSensitive = false;
    bool removeHtmlComments = false;
    QString custom404;
    /// The extensions whose pages are fetched and parsed, as the project lists them ("htm,php").
    QString extensionsCrawl;
    /// The extensions whose URLs are only checked with a HEAD request.
    QString extensionsCheck;
    TextList banUrls;
    TextList paramDrop;
    TextList paramRemove;
};

/// The result of one crawl step.
struct CrawlResult
{
    QString url;
    /// The parser's result: the number of links found, or a negative fetch result code (-1404 also for
    /// the custom not-found page).
    int result = 0;
    /// The page's change date (UTC); the current UTC time when the crawl failed.
    DateSerial date = 0;
    QString description;
    QString title;
    QString keywords;
    /// Empty unless the crawl failed.
    QString error;
    QString robots;
    /// The page's links that passed the filters, in page order, duplicates kept.
    TextList links;
    /// Only the headers were fetched: the URL's extension is in the check-only list.
    bool justChecked = false;
    qint64 pageSize = 0;
    qint32 pageHash = 0;
    double timeDownloadSecs = 0;
    double timeParseSecs = 0;

    bool failed() const { return !error.isEmpty(); }
};

/// The crawl engine of one crawler worker: crawls one URL at a time through its own page parser
/// (headers only for the project's check-only extensions) and passes the page's links through the
/// project's filter chain (`LinkFilter`). What is left in `links` of the result is what the caller queues.
/// `start` + `finished` is the asynchronous form of `crawl`.
class CrawlStep final : public QObject
{
    Q_OBJECT
public:
    explicit CrawlStep(QObject* parent = nullptr);
    ~CrawlStep() override;

    /// The network settings; those other than `TimeoutSec` reach the parser only when the first crawl
    /// creates it.
    void setFetchOptions(const FetchOptions& options) { m_fetchOptions = options; }

    /// The project's rules, used from the next crawl on.
    void setRules(const CrawlRules& rules);

    /// The extensions whose pages are fetched and parsed, stored with a comma at both ends.
    QString extensionsCrawl() const { return m_extensionsCrawl; }

    /// The extensions whose URLs are only checked, stored the same way.
    QString extensionsCheck() const { return m_extensionsCheck; }

    /// Crawls `url`, waiting in a local event loop.
    CrawlResult crawl(const QString& url);
    /// Starts `crawl` and returns at once; `finished` follows. False while a crawl is running; a crawl
    /// that cannot start gives its (failed) result at once, with `finished` not emitted.
    [[nodiscard]] bool start(const QString& url);

    bool isRunning() const { return m_running; }

    /// The result of the last crawl.
    const CrawlResult& result() const { return m_result; }

signals:
    void finished(const CrawlResult& result);

private:
    void onParsed(const ParsedPage& page);
    void takeFailure(const ParsedPage& page);
    void takePage(const ParsedPage& page);
    void filterLinks(const ParsedPage& page);

    FetchOptions m_fetchOptions;
    CrawlRules m_rules;
    CrawlResult m_result;
    PageParser* m_parser = nullptr;
    QString m_extensionsCrawl;
    QString m_extensionsCheck;
    QString m_extensionsAll;
    bool m_running = false;
};
