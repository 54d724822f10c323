/*
 * Does the same fetch and parse as `PageParser`, but keeps the results in public fields of the
 * object (`RealUrl`, the `Url*` fields, the three dates, `PageSize`, `PageHash`, `UrlLinks`),
 * which `clsHtmlCrawler` reads after `finished`. `start` copies the URL, timeout and just-check
 * flag to a `clsHtmlPage` that it creates on first use, then resets the results. `onFetched`
 * stores the error text or runs `ParseText`. The link count or negative code that results becomes
 * `m_result` and the `finished` argument. `ParsePage` waits for `finished` in a local event loop.
 */
#include "crawler/clsHtmlParse.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include "crawler/HtmlScan.h"
#include "crawler/PageDates.h"
#include "crawler/clsHtmlPage.h"
#include "foundation/Clock.h"
#include "foundation/UrlRules.h"
#include "foundation/modXStrings.h"
#include "foundation/modXTimeConverter.h"
#include "foundation/mod_WinInet.h"

namespace {

// 1 January 1900: the reset value of the three dates.
constexpr DateSerial kUnsetDate = 2.0;

DateSerial nowUtc()
{
    return TimeConv_LocalToUtc();
}

} // namespace

clsHtmlParse::clsHtmlParse(QObject* parent)
    : QObject(parent)
{
}

clsHtmlParse::~clsHtmlParse() = default;

int clsHtmlParse::ParsePage()
{
    // A call made while a parse runs, such as one from inside the loop below, gets -102.
    if (m_running)
        return -102;
    QPointer<clsHtmlParse> self(this);
    QEventLoop loop;
    connect(this, &clsHtmlParse::finished, &loop, &QEventLoop::quit);
    start();
    if (m_running)
        loop.exec();
    // The owner may have gone while the loop ran.
    return self ? m_result : -102;
}

bool clsHtmlParse::start()
{
    if (m_running)
        return false;
    if (!m_page) {
        m_page = new clsHtmlPage(this);
        // Options reach the fetcher only when it is created; the per-page settings below are
        // copied on every start.
        m_page->setOptions(*this);
        connect(m_page, &clsHtmlPage::finished, this, &clsHtmlParse::onFetched);
    }
    m_page->TimeoutSec = TimeoutSec;
    m_page->URL = URL;
    m_page->WaitForAnswer = true;
    m_page->OptionJustCheck = OptionJustCheck;
    // Reset before the fetch, so a failed fetch leaves the start values plus its error text.
    ResetResults();
    m_running = true;
    if (!m_page->start()) {
        // Only a fetch of our own can keep the fetcher busy, and that ended with the last parse.
        m_running = false;
        m_result = -102;
        return false;
    }
    return true;
}

void clsHtmlParse::onFetched(int fetchResult)
{
    if (!m_running)
        return;
    // Set for both branches, since `ParseText` has no download time.
    TimeDownloadSecs = m_page->TimeDownloadSecs;
    if (fetchResult < 0) {
        // The code passes through unchanged; an HTTP 404, for example, arrives as -1404.
        LastErrorText = m_page->LastErrorText;
        m_result = fetchResult;
    } else {
        m_result = ParseText(m_page->RealUrl, m_page->Headers, m_page->Contents);
    }
    m_running = false;
    emit finished(m_result);
}

int clsHtmlParse::ParseText(const QString& realUrl, const QString& headers, const QString& contents)
{
    // Resets again so that `ParseText` also works when called directly. A Custom 404 page
    // therefore ends with an empty `RealUrl`.
    ResetResults();
    if (!Custom404.isEmpty() && contents.contains(Custom404, Qt::CaseSensitive)) {
        LastErrorText = QStringLiteral("Custom 404");
        // This is the same code an HTTP 404 gets, so only the error text tells the two apart.
        return -1404;
    }
    // Needed before `ParseContents`, which uses it as the base when no base tag is found.
    RealUrl = realUrl;
    QElapsedTimer clock;
    clock.start();
    ParseServerHeader(headers);
    ParseContents(contents);
    UrlDateChanged = PageDates::ChooseChangeDate(MetaDateChanged, ServerDateChanged, nowUtc());
    TimeParseSecs = double(clock.nsecsElapsed()) / 1e9;
    // The count includes `URL` itself, so it is at least 1 here.
    return int(UrlLinks.Count());
}

void clsHtmlParse::ParseServerHeader(const QString& p_strHeader)
{
    const QString value = HtmlScan::HeaderValue(p_strHeader, QStringLiteral("Last-Modified"));
    if (value.isEmpty())
        return;
    const DateSerial local = TimeConv_Parse(value);
    // `TimeConv_Parse` gives 0 for unreadable text; `ServerDateChanged` then keeps `kUnsetDate`.
    if (local != 0)
        ServerDateChanged = TimeConv_LocalToUtc(local);
}

void clsHtmlParse::ResetResults()
{
    RealUrl.clear();
    LastErrorText.clear();
    UrlDescription.clear();
    UrlKeywords.clear();
    UrlTitle.clear();
    UrlBase.clear();
    HEADBlock.clear();
    UrlRobots.clear();
    UrlLinks = clsXSimpleList();
    UrlDateChanged = kUnsetDate;
    ServerDateChanged = kUnsetDate;
    MetaDateChanged = kUnsetDate;
    // The reset size is 1, not 0, and failed crawls store the same value.
    PageSize = 1;
    PageHash = 0;
}

void clsHtmlParse::ParseContents(const QString& text)
{
    const qsizetype headEnd = HtmlScan::HeadEnd(text);
    // Removing comments keeps commented-out head tags from being read.
    HEADBlock = Html_RemoveComments(headEnd >= 0 ? text.left(headEnd) : text);

    UrlTitle = Html_Decode(Str_GetTagValue(HEADBlock, QStringLiteral("title")));
    const QString content = QStringLiteral("content");
    UrlDescription = Html_Decode(HtmlScan::MetaContent(HEADBlock, QStringLiteral("description"), content));
    UrlKeywords = Html_Decode(HtmlScan::MetaContent(HEADBlock, QStringLiteral("keywords"), content));
    UrlRobots = Html_Decode(HtmlScan::MetaContent(HEADBlock, QStringLiteral("Robots"), content));
    UrlBase = Html_Decode(HtmlScan::BaseHref(HEADBlock));
    if (UrlBase.isEmpty())
        UrlBase = RealUrl;

    // Meta dates are written in the page's local time like the server's clock; every date the program
    // keeps is UTC, and the choice below compares with the server date.
    const DateSerial metaLocal = PageDates::MetaDate(HEADBlock, Clock::now().date().year());
    // A missing meta date stays 0 instead of being converted.
    MetaDateChanged = metaLocal == 0 ? 0 : TimeConv_LocalToUtc(metaLocal);

    // Size and hash cover the whole text, comments included.
    PageSize = text.size();
    PageHash = m_crc.GetStringCrc32(text);

    scanLinks(OptionRemoveHtmlComments ? Html_RemoveComments(text) : text);
}

void clsHtmlParse::scanLinks(const QString& text)
{
    UrlLinks.Clear();
    // The asked-for `URL`, not `RealUrl`, heads the list.
    UrlLinks.Add(URL, true);
    HtmlScan::LinkScanner scanner(text);
    HtmlScan::LinkStep step = scanner.FindNextLink(0);
    while (!step.atEnd) {
        if (!step.link.isEmpty())
            UrlLinks.Add(Url_StripFragment(Url_Resolve(UrlBase, step.link)), true);
        step = scanner.FindNextLink(step.next);
    }
}
