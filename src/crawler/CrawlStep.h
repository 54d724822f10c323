#pragma once
#include <QObject>
#include <QString>

#include "crawler/FetchOptions.h"
#include "foundation/DateSerial.h"
#include "foundation/TextList.h"

class PageParser;

/// The crawl engine of one crawler worker: crawls one URL at a time through its own page parser
/// (headers only for the project's check-only extensions) and passes the page's links through the
/// project's filter chain (`LinkFilter`). What is left in `UrlLinks` is what the caller queues.
///
/// The caller sets the project's fields and lists before a crawl and reads the results afterwards; a
/// failed crawl shows only as a non-empty `UrlError`. `start` + `finished` is the asynchronous form of
/// `Crawl`.
class CrawlStep final : public QObject, public FetchOptions
{
    Q_OBJECT
public:
    explicit CrawlStep(QObject* parent = nullptr);
    ~CrawlStep() override;

    // Set by the caller per project (`TimeoutSec` and the other `FetchOptions` from the settings; those
    // other than `TimeoutSec` reach the parser only when the first crawl creates it).
    bool CaseSensitive = false;
    bool OptionRemoveHtmlComments = false;
    QString UrlMain;
    QString Custom404;
    TextList SetBanUrls;
    TextList SetParamDrop;
    TextList SetParamRemove;

    // Results of the last crawl.
    QString URL;
    /// The parser's result: the number of links found, or a negative fetch result code (-1404 also for
    /// the custom not-found page).
    int UrlResult = 0;
    /// The page's change date (UTC); the current UTC time when the crawl failed.
    DateSerial UrlDate = 0;
    QString UrlDescription;
    QString UrlTitle;
    QString UrlKeywords;
    QString UrlError;
    QString UrlRobots;
    /// The page's links that passed the filters, in page order, duplicates kept.
    TextList UrlLinks;
    /// Only the headers were fetched: the URL's extension is in the check-only list.
    bool UrlJustChecked = false;
    qint64 UrlPageSize = 0;
    qint32 UrlPageHash = 0;
    double TimeDownloadSecs = 0;
    double TimeParseSecs = 0;

    /// The extensions whose pages are fetched and parsed, stored with a comma at both ends.
    QString extensionsCrawl() const { return m_extentionsCrawl; }

    void setExtentionsCrawl(const QString& list);

    /// The extensions whose URLs are only checked with a HEAD request, stored the same way.
    QString extensionsCheck() const { return m_extentionsCheck; }

    void setExtentionsCheck(const QString& list);

    void crawlCaseSensitive(bool ist) { CaseSensitive = ist; }

    /// Crawls `url` (or `URL` again when empty), waiting in a local event loop.
    void crawl(const QString& url = QString());
    /// Starts `Crawl` and returns at once; `finished` follows. False while a crawl is running.
    bool start(const QString& url = QString());

    bool isRunning() const { return m_running; }

signals:
    void finished();

private:
    void onParsed(int result);
    void takeFailure(int result);
    void takePage();
    void filterLinks();

    PageParser* m_parser = nullptr;
    QString m_extentionsCrawl;
    QString m_extentionsCheck;
    QString m_extentionsAll;
    bool m_running = false;
};
