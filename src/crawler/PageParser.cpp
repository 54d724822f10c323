/*
 * Fetches one page through a `PageFetcher` that it creates on the first `start` and keeps, then
 * turns the fetched text into a `ParsedPage`. `start` sets `m_running` and hands the request to
 * the fetcher. `onFetched` either copies the negative fetch code and error text or calls
 * `parseText`, then clears `m_running` and emits `finished`. `parsePage` wraps `start` in a local
 * event loop that `finished` quits. `parseText` needs no network: it checks the custom 404 text,
 * reads the Last-Modified date, runs `parseContents` and then chooses the change date from the
 * meta and server dates.
 */
#include "crawler/PageParser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include "crawler/HtmlScan.h"
#include "crawler/PageDates.h"
#include "crawler/PageFetcher.h"
#include "foundation/Clock.h"
#include "foundation/DateText.h"
#include "foundation/Strings.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"

namespace {

DateSerial nowUtc()
{
    return DateText::localToUtc();
}

/// Links as they are kept: resolved against the base, without their fragment.
void scanLinks(ParsedPage& page, const QString& text)
{
    page.links.clear();
    // The asked-for URL goes in first, so a successful parse reports at least 1 in `result`, which
    // is the link count.
    page.links.add(page.url, true);
    // Built from `page.base`, which `parseContents` has already set to the base tag's href or to
    // `realUrl` before it calls this scan.
    const UrlRules::LinkBase base(page.base);
    HtmlScan::LinkScanner scanner(text);
    // Each step carries the link and the position to resume from; the scan goes on from
    // `step.next` until `atEnd`, whether or not the link was empty.
    HtmlScan::LinkStep step = scanner.findNextLink(0);
    while (!step.atEnd) {
        if (!step.link.isEmpty())
            page.links.add(UrlRules::stripFragment(base.resolve(step.link)), true);
        step = scanner.findNextLink(step.next);
    }
}

} // namespace

PageParser::PageParser(QObject* parent)
    : QObject(parent)
{
}

PageParser::~PageParser() = default;

ParsedPage PageParser::parsePage(const QString& url, FetchMethod method)
{
    // A call made while a parse runs, such as one from a slot inside the loop below, gets -102 and
    // leaves `m_result` untouched.
    if (m_running) {
        ParsedPage busy;
        busy.url = url;
        busy.result = -102;
        return busy;
    }
    // Lets the code after `loop.exec()` tell whether this object was deleted while the loop ran.
    QPointer<PageParser> self(this);
    ParsedPage page;
    QEventLoop loop;
    // Connected before `start`, so the `finished` that follows is caught and its page copied into
    // the local result.
    connect(this, &PageParser::finished, &loop, [&](const ParsedPage& parsed) {
        page = parsed;
        loop.quit();
    });
    // A failed `start` has already put the url and -102 into `m_result`.
    if (!start(url, method))
        return m_result;
    if (m_running)
        loop.exec();
    // The owner may have gone while the loop ran.
    if (!self)
        page.result = -102;
    return page;
}

bool PageParser::start(const QString& url, FetchMethod method)
{
    if (m_running)
        return false;
    // The fetcher is created once and reused, so its kept connections and the proxy fixed by its
    // first fetch last as long as this parser.
    if (!m_page) {
        m_page = new PageFetcher(this);
        connect(m_page, &PageFetcher::finished, this, &PageParser::onFetched);
    }
    // Applied on every start, so a `setFetchOptions` call takes effect on the next fetch.
    m_page->setOptions(m_fetchOptions);
    m_result = ParsedPage();
    m_result.url = url;
    m_running = true;
    if (!m_page->start(FetchRequest{url, method, AnswerWait::Complete})) {
        // Only a fetch of our own can keep the fetcher busy, and that ended with the last parse.
        m_running = false;
        m_result.result = -102;
        return false;
    }
    return true;
}

void PageParser::onFetched(const FetchResult& fetched)
{
    // A `finished` arriving when no parse is running is ignored.
    if (!m_running)
        return;
    // A failed fetch is not parsed. Its code becomes the result; an HTTP 404, for example, arrives
    // as -1404.
    if (fetched.code < 0) {
        m_result = ParsedPage();
        m_result.url = fetched.url;
        m_result.errorText = fetched.errorText;
        m_result.result = fetched.code;
    } else {
        m_result = parseText(fetched.url, fetched.realUrl, fetched.headers, fetched.contents);
    }
    // Set after either branch, because `parseText` has no download time to give.
    m_result.timeDownloadSecs = fetched.timeDownloadSecs;
    m_running = false;
    emit finished(m_result);
}

ParsedPage PageParser::parseText(const QString& url,
                                 const QString& realUrl,
                                 const QString& headers,
                                 const QString& contents) const
{
    ParsedPage page;
    page.url = url;
    // Runs before anything else is read, so a matching page keeps only `url`, the error text and
    // -1404. That is the same code a real HTTP 404 gets from the fetcher.
    if (!m_parseOptions.custom404.isEmpty()
        && contents.contains(m_parseOptions.custom404, Qt::CaseSensitive)) {
        page.errorText = QStringLiteral("Custom 404");
        page.result = -1404;
        return page;
    }
    // Must be set before `parseContents`, which falls back to `realUrl` when there is no base tag.
    page.realUrl = realUrl;
    QElapsedTimer clock;
    clock.start();
    // Without a readable Last-Modified header, `serverDateChanged` keeps `kPageDateUnset`.
    if (const std::optional<DateSerial> server = PageParser::serverDate(headers))
        page.serverDateChanged = *server;
    parseContents(page, contents);
    page.dateChanged = PageDates::chooseChangeDate(page.metaDateChanged, page.serverDateChanged, nowUtc());
    page.timeParseSecs = double(clock.nsecsElapsed()) / 1e9;
    // The count includes the page's own URL.
    page.result = int(page.links.count());
    return page;
}

std::optional<DateSerial> PageParser::serverDate(const QString& header)
{
    const QString value = HtmlScan::headerValue(header, QStringLiteral("Last-Modified"));
    if (value.isEmpty())
        return std::nullopt;
    const DateSerial local = DateText::parse(value);
    // A value `DateText::parse` cannot read comes back as 0, and it is reported as no date instead
    // of being converted.
    if (local == 0)
        return std::nullopt;
    return DateText::localToUtc(local);
}

void PageParser::parseContents(ParsedPage& page, const QString& text) const
{
    // A negative position means no end of the head was found, and the whole text is then read as
    // the head.
    const qsizetype headEnd = HtmlScan::headEnd(text);
    // With comments removed, commented-out title, meta or base tags are not read.
    page.headBlock = UrlRules::removeHtmlComments(headEnd >= 0 ? text.left(headEnd) : text);
    const QString& head = page.headBlock;

    page.title = WebEscape::htmlDecode(Strings::tagValue(head, QStringLiteral("title")));
    const QString content = QStringLiteral("content");
    page.description =
        WebEscape::htmlDecode(HtmlScan::metaContent(head, QStringLiteral("description"), content));
    page.keywords = WebEscape::htmlDecode(HtmlScan::metaContent(head, QStringLiteral("keywords"), content));
    page.robots = WebEscape::htmlDecode(HtmlScan::metaContent(head, QStringLiteral("Robots"), content));
    page.base = WebEscape::htmlDecode(HtmlScan::baseHref(head));
    if (page.base.isEmpty())
        page.base = page.realUrl;

    // Meta dates are written in the page's local time like the server's clock; every date the program
    // keeps is UTC, and the choice below compares with the server date.
    const DateSerial metaLocal = PageDates::metaDate(head, Clock::now().date().year());
    // A missing meta date stays 0 instead of being shifted by the time-zone conversion.
    page.metaDateChanged = metaLocal == 0 ? 0 : DateText::localToUtc(metaLocal);

    // Size and hash cover the full text, comments included, whatever `removeHtmlComments` says.
    page.pageSize = text.size();
    page.pageHash = m_crc.ofString(text);

    // Only the link scan sees the comment-free text when the option is set.
    scanLinks(page, m_parseOptions.removeHtmlComments ? UrlRules::removeHtmlComments(text) : text);
}
