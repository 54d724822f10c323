#include "crawler/PageParser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include "crawler/HtmlScan.h"
#include "crawler/PageDates.h"
#include "crawler/PageFetcher.h"
#include "foundation/Clock.h"
#include "foundation/UrlRules.h"
#include "foundation/Strings.h"
#include "foundation/DateText.h"
#include "foundation/WebEscape.h"

namespace {

// 1 January 1900: the reset value of the three dates.
constexpr DateSerial kUnsetDate = 2.0;

DateSerial nowUtc()
{
    return DateText::localToUtc();
}

} // namespace

PageParser::PageParser(QObject* parent)
    : QObject(parent)
{
}

PageParser::~PageParser() = default;

int PageParser::parsePage()
{
    if (m_running)
        return -102;
    QPointer<PageParser> self(this);
    QEventLoop loop;
    connect(this, &PageParser::finished, &loop, &QEventLoop::quit);
    start();
    if (m_running)
        loop.exec();
    // The owner may have gone while the loop ran.
    return self ? m_result : -102;
}

bool PageParser::start()
{
    if (m_running)
        return false;
    if (!m_page) {
        m_page = new PageFetcher(this);
        m_page->setOptions(*this);
        connect(m_page, &PageFetcher::finished, this, &PageParser::onFetched);
    }
    m_page->TimeoutSec = TimeoutSec;
    m_page->URL = URL;
    m_page->WaitForAnswer = true;
    m_page->OptionJustCheck = OptionJustCheck;
    resetResults();
    m_running = true;
    if (!m_page->start()) {
        // Only a fetch of our own can keep the fetcher busy, and that ended with the last parse.
        m_running = false;
        m_result = -102;
        return false;
    }
    return true;
}

void PageParser::onFetched(int fetchResult)
{
    if (!m_running)
        return;
    TimeDownloadSecs = m_page->TimeDownloadSecs;
    if (fetchResult < 0) {
        LastErrorText = m_page->LastErrorText;
        m_result = fetchResult;
    } else {
        m_result = parseText(m_page->RealUrl, m_page->Headers, m_page->Contents);
    }
    m_running = false;
    emit finished(m_result);
}

int PageParser::parseText(const QString& realUrl, const QString& headers, const QString& contents)
{
    resetResults();
    if (!Custom404.isEmpty() && contents.contains(Custom404, Qt::CaseSensitive)) {
        LastErrorText = QStringLiteral("Custom 404");
        return -1404;
    }
    RealUrl = realUrl;
    QElapsedTimer clock;
    clock.start();
    parseServerHeader(headers);
    parseContents(contents);
    UrlDateChanged = PageDates::chooseChangeDate(MetaDateChanged, ServerDateChanged, nowUtc());
    TimeParseSecs = double(clock.nsecsElapsed()) / 1e9;
    return int(UrlLinks.count());
}

void PageParser::parseServerHeader(const QString& header)
{
    const QString value = HtmlScan::headerValue(header, QStringLiteral("Last-Modified"));
    if (value.isEmpty())
        return;
    const DateSerial local = DateText::parse(value);
    if (local != 0)
        ServerDateChanged = DateText::localToUtc(local);
}

void PageParser::resetResults()
{
    RealUrl.clear();
    LastErrorText.clear();
    UrlDescription.clear();
    UrlKeywords.clear();
    UrlTitle.clear();
    UrlBase.clear();
    HEADBlock.clear();
    UrlRobots.clear();
    UrlLinks = TextList();
    UrlDateChanged = kUnsetDate;
    ServerDateChanged = kUnsetDate;
    MetaDateChanged = kUnsetDate;
    PageSize = 1;
    PageHash = 0;
}

void PageParser::parseContents(const QString& text)
{
    const qsizetype headEnd = HtmlScan::headEnd(text);
    HEADBlock = UrlRules::removeHtmlComments(headEnd >= 0 ? text.left(headEnd) : text);

    UrlTitle = WebEscape::htmlDecode(Strings::tagValue(HEADBlock, QStringLiteral("title")));
    const QString content = QStringLiteral("content");
    UrlDescription = WebEscape::htmlDecode(HtmlScan::metaContent(HEADBlock, QStringLiteral("description"), content));
    UrlKeywords = WebEscape::htmlDecode(HtmlScan::metaContent(HEADBlock, QStringLiteral("keywords"), content));
    UrlRobots = WebEscape::htmlDecode(HtmlScan::metaContent(HEADBlock, QStringLiteral("Robots"), content));
    UrlBase = WebEscape::htmlDecode(HtmlScan::baseHref(HEADBlock));
    if (UrlBase.isEmpty())
        UrlBase = RealUrl;

    // Meta dates are written in the page's local time like the server's clock; every date the program
    // keeps is UTC, and the choice below compares with the server date.
    const DateSerial metaLocal = PageDates::metaDate(HEADBlock, Clock::now().date().year());
    MetaDateChanged = metaLocal == 0 ? 0 : DateText::localToUtc(metaLocal);

    PageSize = text.size();
    PageHash = m_crc.ofString(text);

    scanLinks(OptionRemoveHtmlComments ? UrlRules::removeHtmlComments(text) : text);
}

void PageParser::scanLinks(const QString& text)
{
    UrlLinks.clear();
    UrlLinks.add(URL, true);
    HtmlScan::LinkScanner scanner(text);
    HtmlScan::LinkStep step = scanner.findNextLink(0);
    while (!step.atEnd) {
        if (!step.link.isEmpty())
            UrlLinks.add(UrlRules::stripFragment(UrlRules::resolve(UrlBase, step.link)), true);
        step = scanner.findNextLink(step.next);
    }
}
