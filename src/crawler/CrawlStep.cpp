#include "crawler/CrawlStep.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include "crawler/LinkFilter.h"
#include "crawler/PageParser.h"
#include "foundation/DateText.h"

CrawlStep::CrawlStep(QObject* parent)
    : QObject(parent)
{
    setExtentionsCrawl(QString());
    setExtentionsCheck(QString());
}

CrawlStep::~CrawlStep() = default;

void CrawlStep::setExtentionsCrawl(const QString& list)
{
    m_extentionsCrawl = LinkFilter::storedList(list);
    m_extentionsAll = LinkFilter::combinedList(m_extentionsCrawl, m_extentionsCheck);
}

void CrawlStep::setExtentionsCheck(const QString& list)
{
    m_extentionsCheck = LinkFilter::storedList(list);
    m_extentionsAll = LinkFilter::combinedList(m_extentionsCrawl, m_extentionsCheck);
}

void CrawlStep::crawl(const QString& url)
{
    if (m_running)
        return;
    QEventLoop loop;
    connect(this, &CrawlStep::finished, &loop, &QEventLoop::quit);
    start(url);
    if (m_running)
        loop.exec();
}

bool CrawlStep::start(const QString& url)
{
    if (m_running)
        return false;
    if (!url.isEmpty())
        URL = url;
    UrlLinks = TextList();
    UrlError.clear();
    UrlDescription.clear();
    UrlRobots.clear();

    if (!m_parser) {
        m_parser = new PageParser(this);
        static_cast<FetchOptions&>(*m_parser) = *this;
        connect(m_parser, &PageParser::finished, this, &CrawlStep::onParsed);
    }
    // Per project: a worker that moves to another project uses its values from the first page on.
    m_parser->URL = URL;
    m_parser->TimeoutSec = TimeoutSec;
    m_parser->CaseSensitive = CaseSensitive;
    m_parser->OptionRemoveHtmlComments = OptionRemoveHtmlComments;
    m_parser->Custom404 = Custom404;
    UrlJustChecked = LinkFilter::listContains(m_extentionsCheck, LinkFilter::urlExtension(URL));
    m_parser->OptionJustCheck = UrlJustChecked;

    m_running = true;
    if (!m_parser->start()) {
        m_running = false;
        UrlResult = m_parser->result();
        takeFailure(UrlResult);
        return false;
    }
    return true;
}

void CrawlStep::onParsed(int result)
{
    if (!m_running)
        return;
    UrlResult = result;
    TimeDownloadSecs = m_parser->TimeDownloadSecs;
    TimeParseSecs = m_parser->TimeParseSecs;
    if (result < 0)
        takeFailure(result);
    else
        takePage();
    m_running = false;
    emit finished();
}

void CrawlStep::takeFailure(int result)
{
    UrlError = m_parser->LastErrorText;
    // The driver tells a failed crawl by its error text alone.
    if (UrlError.isEmpty())
        UrlError = QStringLiteral("Error %1").arg(result);
    UrlDescription.clear();
    UrlKeywords.clear();
    UrlTitle.clear();
    UrlRobots.clear();
    UrlDate = DateText::localToUtc();
    UrlPageSize = 1;
    UrlPageHash = 0;
    UrlLinks = TextList();
}

void CrawlStep::takePage()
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

void CrawlStep::filterLinks()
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
    for (const QString& link : m_parser->UrlLinks.texts()) {
        if (const auto kept = LinkFilter::apply(link, rules))
            UrlLinks.add(*kept, true);
    }
    TimeParseSecs += double(clock.nsecsElapsed()) / 1e9;
}
