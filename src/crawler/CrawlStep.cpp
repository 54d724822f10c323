/*
 * Crawls one URL at a time through a PageParser created on first use. start resets the result,
 * fetches headers only for URLs with a check-only extension and full pages otherwise. onParsed
 * fills the result either as a failure or as a page whose links pass through LinkFilter, using the
 * extension lists that setRules prepares. crawl wraps start in a local event loop that finished
 * ends, and m_running keeps steps from overlapping.
 */
#include "crawler/CrawlStep.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include "crawler/LinkFilter.h"
#include "crawler/PageParser.h"
#include "foundation/DateText.h"

CrawlStep::CrawlStep(QObject* parent)
    : QObject(parent)
{
    // Empty rules still compute the extension lists, so a step used before any project is loaded
    // has consistent lists.
    setRules(CrawlRules());
}

CrawlStep::~CrawlStep() = default;

void CrawlStep::setRules(const CrawlRules& rules)
{
    m_rules = rules;
    m_extensionsCrawl = LinkFilter::storedList(rules.extensionsCrawl);
    m_extensionsCheck = LinkFilter::storedList(rules.extensionsCheck);
    // The link filter gets both lists, so links of crawled and of check-only extensions are kept.
    m_extensionsAll = LinkFilter::combinedList(m_extensionsCrawl, m_extensionsCheck);
}

CrawlResult CrawlStep::crawl(const QString& url)
{
    // A call during a running step starts nothing and returns the result as it stands.
    if (m_running)
        return m_result;
    QEventLoop loop;
    connect(this, &CrawlStep::finished, &loop, &QEventLoop::quit);
    // The loop runs only if the step started and has not already finished inside start; otherwise
    // exec would wait for a finished that never comes.
    if (start(url) && m_running)
        loop.exec();
    return m_result;
}

bool CrawlStep::start(const QString& url)
{
    if (m_running)
        return false;
    m_result = CrawlResult();
    m_result.url = url;

    if (!m_parser) {
        m_parser = new PageParser(this);
        m_parser->setFetchOptions(m_fetchOptions);
        connect(m_parser, &PageParser::finished, this, &CrawlStep::onParsed);
    }
    // Per project: a worker that moves to another project uses its values from the first page on.
    FetchOptions timeoutOnly = m_parser->fetchOptions();
    timeoutOnly.TimeoutSec = m_fetchOptions.TimeoutSec;
    m_parser->setFetchOptions(timeoutOnly);
    m_parser->setParseOptions(ParseOptions{m_rules.custom404, m_rules.removeHtmlComments});
    m_result.justChecked = LinkFilter::listContains(m_extensionsCheck, LinkFilter::urlExtension(url));

    m_running = true;
    if (!m_parser->start(url, m_result.justChecked ? FetchMethod::Head : FetchMethod::Get)) {
        // Cleared first so the step is not left running; no finished is emitted for this failure.
        m_running = false;
        ParsedPage busy;
        // With no error text, takeFailure turns this code into "Error -102".
        busy.result = -102;
        m_result.result = busy.result;
        takeFailure(busy);
        return false;
    }
    return true;
}

void CrawlStep::onParsed(const ParsedPage& page)
{
    // A parser result arriving while no step runs is ignored.
    if (!m_running)
        return;
    m_result.result = page.result;
    m_result.timeDownloadSecs = page.timeDownloadSecs;
    m_result.timeParseSecs = page.timeParseSecs;
    if (page.result < 0)
        takeFailure(page);
    else
        takePage(page);
    // Cleared before the signal so a finished handler can start the next step; start would refuse
    // otherwise.
    m_running = false;
    emit finished(m_result);
}

void CrawlStep::takeFailure(const ParsedPage& page)
{
    m_result.error = page.errorText;
    // The driver tells a failed crawl by its error text alone.
    if (m_result.error.isEmpty())
        m_result.error = QStringLiteral("Error %1").arg(page.result);
    m_result.description.clear();
    m_result.keywords.clear();
    m_result.title.clear();
    m_result.robots.clear();
    m_result.date = DateText::localToUtc();
    m_result.pageSize = 1;
    m_result.pageHash = 0;
    m_result.links = TextList();
}

void CrawlStep::takePage(const ParsedPage& page)
{
    m_result.description = page.description;
    m_result.date = page.dateChanged;
    m_result.keywords = page.keywords;
    m_result.title = page.title;
    m_result.robots = page.robots;
    m_result.pageSize = page.pageSize;
    m_result.pageHash = page.pageHash;
    filterLinks(page);
}

void CrawlStep::filterLinks(const ParsedPage& page)
{
    QElapsedTimer clock;
    clock.start();
    LinkFilter::Rules rules;
    rules.extensions = m_extensionsAll;
    rules.UrlMain = m_rules.mainUrl;
    rules.CaseSensitive = m_rules.caseSensitive;
    rules.SetBanUrls = m_rules.banUrls;
    rules.SetParamDrop = m_rules.paramDrop;
    rules.SetParamRemove = m_rules.paramRemove;
    // Links the filter rejects are dropped; kept links stay in page order.
    for (const QString& link : page.links.texts()) {
        if (const auto kept = LinkFilter::apply(link, rules))
            m_result.links.add(*kept, true);
    }
    // The filtering time is added to the parser's time, so timeParseSecs covers both.
    m_result.timeParseSecs += double(clock.nsecsElapsed()) / 1e9;
}
