/*
 * Crawls one URL for a worker. It configures and starts a `clsHtmlParse` that it creates on first
 * use and keeps. When the parse finishes, it copies the page fields into its own `Url*` fields, or
 * on failure resets them and fills `UrlError`. Parsed links pass through `LinkFilter` with the
 * project's extension lists, main URL, ban and parameter rules before they land in `UrlLinks`.
 * `start` is asynchronous and is followed by one `finished` per accepted crawl; `Crawl` waits for
 * it in a local event loop.
 */
#include "crawler/clsHtmlCrawler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include "crawler/LinkFilter.h"
#include "crawler/clsHtmlParse.h"
#include "foundation/modXTimeConverter.h"

clsHtmlCrawler::clsHtmlCrawler(QObject* parent)
    : QObject(parent)
{
    // Builds `m_extentionsAll` from two empty lists, so it exists before any project sets its own.
    setExtentionsCrawl(QString());
    setExtentionsCheck(QString());
}

clsHtmlCrawler::~clsHtmlCrawler() = default;

void clsHtmlCrawler::setExtentionsCrawl(const QString& list)
{
    m_extentionsCrawl = LinkFilter::StoredList(list);
    // Both setters rebuild the combined list that `filterLinks` passes to `LinkFilter`.
    m_extentionsAll = LinkFilter::CombinedList(m_extentionsCrawl, m_extentionsCheck);
}

void clsHtmlCrawler::setExtentionsCheck(const QString& list)
{
    m_extentionsCheck = LinkFilter::StoredList(list);
    m_extentionsAll = LinkFilter::CombinedList(m_extentionsCrawl, m_extentionsCheck);
}

void clsHtmlCrawler::Crawl(const QString& p_strURL)
{
    if (m_running)
        return;
    QEventLoop loop;
    connect(this, &clsHtmlCrawler::finished, &loop, &QEventLoop::quit);
    start(p_strURL);
    if (m_running)
        loop.exec();
}

bool clsHtmlCrawler::start(const QString& p_strURL)
{
    if (m_running)
        return false;
    // An empty argument crawls the URL already held in `URL` again.
    if (!p_strURL.isEmpty())
        URL = p_strURL;
    UrlLinks = clsXSimpleList();
    UrlError.clear();
    UrlDescription.clear();
    UrlRobots.clear();

    if (!m_parser) {
        m_parser = new clsHtmlParse(this);
        // Copies the fetch options only when the parser is created; later network changes on this
        // object do not reach it.
        static_cast<FetchOptions&>(*m_parser) = *this;
        connect(m_parser, &clsHtmlParse::finished, this, &clsHtmlCrawler::onParsed);
    }
    // Per project: a worker that moves to another project uses its values from the first page on.
    m_parser->URL = URL;
    m_parser->TimeoutSec = TimeoutSec;
    m_parser->CaseSensitive = CaseSensitive;
    m_parser->OptionRemoveHtmlComments = OptionRemoveHtmlComments;
    m_parser->Custom404 = Custom404;
    // The just-check flag depends on the URL's extension. It is kept in `UrlJustChecked`, which
    // the worker stores, and is handed down to the parse.
    UrlJustChecked = LinkFilter::ListContains(m_extentionsCheck, LinkFilter::UrlExtension(URL));
    m_parser->OptionJustCheck = UrlJustChecked;

    m_running = true;
    // The parser refuses only while busy; its result then goes through the normal failure path,
    // which gives `UrlError` a text.
    if (!m_parser->start()) {
        m_running = false;
        UrlResult = m_parser->result();
        takeFailure(UrlResult);
        return false;
    }
    return true;
}

void clsHtmlCrawler::onParsed(int result)
{
    if (!m_running)
        return;
    UrlResult = result;
    // Copied before `takePage`, because `filterLinks` adds its own time to `TimeParseSecs`.
    TimeDownloadSecs = m_parser->TimeDownloadSecs;
    TimeParseSecs = m_parser->TimeParseSecs;
    if (result < 0)
        takeFailure(result);
    else
        takePage();
    m_running = false;
    emit finished();
}

void clsHtmlCrawler::takeFailure(int result)
{
    UrlError = m_parser->LastErrorText;
    // The driver tells a failed crawl by its error text alone.
    if (UrlError.isEmpty())
        UrlError = QStringLiteral("Error %1").arg(result);
    UrlDescription.clear();
    UrlKeywords.clear();
    UrlTitle.clear();
    UrlRobots.clear();
    // A failed page is dated now, in UTC.
    UrlDate = TimeConv_LocalToUtc();
    // Size 1 and hash 0 are the same values the parser starts from.
    UrlPageSize = 1;
    UrlPageHash = 0;
    UrlLinks = clsXSimpleList();
}

void clsHtmlCrawler::takePage()
{
    UrlDescription = m_parser->UrlDescription;
    UrlDate = m_parser->UrlDateChanged;
    UrlKeywords = m_parser->UrlKeywords;
    UrlTitle = m_parser->UrlTitle;
    UrlRobots = m_parser->UrlRobots;
    UrlPageSize = m_parser->PageSize;
    UrlPageHash = m_parser->PageHash;
    filterLinks();
}

void clsHtmlCrawler::filterLinks()
{
    QElapsedTimer clock;
    clock.start();
    LinkFilter::Rules rules;
    rules.extensions = m_extentionsAll;
    rules.UrlMain = UrlMain;
    rules.CaseSensitive = CaseSensitive;
    rules.SetBanUrls = SetBanUrls;
    rules.SetParamDrop = SetParamDrop;
    rules.SetParamRemove = SetParamRemove;
    // Links arrive in page order, with the page itself first. `Apply` gives nothing for a dropped
    // link, or else the link to keep, which may be rewritten.
    for (const QString& link : m_parser->UrlLinks.Texts()) {
        if (const auto kept = LinkFilter::Apply(link, rules))
            UrlLinks.Add(*kept, true);
    }
    // Filter time counts as parse time.
    TimeParseSecs += double(clock.nsecsElapsed()) / 1e9;
}
