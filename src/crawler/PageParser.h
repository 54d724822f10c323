#pragma once
#include <QObject>
#include <QString>

#include "crawler/FetchOptions.h"
#include "foundation/DateSerial.h"
#include "foundation/Crc32.h"
#include "foundation/TextList.h"

class PageFetcher;

/// The page parser: fetches one page through its own `PageFetcher` and reads the page data that the
/// crawler stores (title, description, keywords, robots directives, change date, size, CRC-32) and every
/// link the page names in an href or src attribute, resolved to an absolute URL.
///
/// `ParseText` is the same parse on a page already at hand (contents, headers, final URL), without any
/// network. `start` + `finished` is the asynchronous form of `ParsePage`.
///
/// Result of a parse: the number of entries in `UrlLinks` (at least 1: the page itself), or a negative
/// code: the fetch result code of `PageFetcher` with its `LastErrorText`, or -1404 with "Custom 404" when
/// the page holds the project's custom not-found text.
///
/// All dates are UTC, the meta date included.
class PageParser final : public QObject, public FetchOptions
{
    Q_OBJECT
public:
    explicit PageParser(QObject* parent = nullptr);
    ~PageParser() override;

    // Set by the caller. The `FetchOptions` reach the fetcher when the first parse creates it; only
    // `TimeoutSec` is passed again on every parse.
    QString URL;
    /// Kept for the caller; the parse does not read it.
    bool CaseSensitive = false;
    /// A page holding this text (exact case) is the site's not-found page.
    QString Custom404;
    /// Comments are removed before the link scan (size and hash still cover them).
    bool OptionRemoveHtmlComments = false;
    /// Fetch the headers only (HEAD).
    bool OptionJustCheck = false;

    // Results of the last parse.
    QString RealUrl;
    QString LastErrorText;
    QString UrlDescription;
    QString UrlKeywords;
    QString UrlTitle;
    QString UrlRobots;
    /// Base for resolving links: the base tag's absolute href, else `RealUrl`.
    QString UrlBase;
    /// The page text before its last "</head>", comments removed.
    QString HEADBlock;
    /// `URL` followed by every link found, in page order, duplicates kept.
    TextList UrlLinks;
    /// The change date chosen from the two below.
    DateSerial UrlDateChanged = 0;
    /// The Last-Modified header.
    DateSerial ServerDateChanged = 0;
    /// The date of the page's date meta tags; the zero date when there is none.
    DateSerial MetaDateChanged = 0;
    qint32 PageHash = 0;
    /// Length of the page text in characters.
    qint64 PageSize = 0;
    double TimeDownloadSecs = 0;
    double TimeParseSecs = 0;

    /// Fetches `URL` and parses it, waiting in a local event loop; -102 while a parse is running.
    int parsePage();
    /// Starts `ParsePage` and returns at once; `finished` follows. False while a parse is running.
    bool start();

    bool isRunning() const { return m_running; }

    /// Result of the last finished parse.
    int result() const { return m_result; }

    /// The parse of a page at hand: `realUrl` is where it came from (after redirects).
    int parseText(const QString& realUrl, const QString& headers, const QString& contents);

    /// Sets `ServerDateChanged` from the Last-Modified header of `header`; leaves it as it is when
    /// the header is missing or unreadable.
    void parseServerHeader(const QString& header);

signals:
    void finished(int result);

private:
    void resetResults();
    void parseContents(const QString& text);
    void scanLinks(const QString& text);
    void onFetched(int fetchResult);

    PageFetcher* m_page = nullptr;
    Crc32 m_crc;
    bool m_running = false;
    int m_result = 0;
};
