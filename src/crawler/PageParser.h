#pragma once
#include <optional>

#include <QObject>
#include <QString>

#include "crawler/FetchOptions.h"
#include "crawler/FetchResult.h"
#include "crawler/ParsedPage.h"
#include "foundation/Crc32.h"
#include "foundation/DateSerial.h"

class PageFetcher;
struct FetchResult;

/// The page parser: fetches one page through its own `PageFetcher` and reads the page data that the
/// crawler stores (title, description, keywords, robots directives, change date, size, CRC-32) and every
/// link the page names in an href or src attribute, resolved to an absolute URL.
///
/// `parseText` is the same parse on a page already at hand (contents, headers, final URL), without any
/// network. `start` + `finished` is the asynchronous form of `parsePage`. All dates are UTC, the meta date
/// included.
class PageParser final : public QObject
{
    Q_OBJECT
public:
    explicit PageParser(QObject* parent = nullptr);
    ~PageParser() override;

    /// The network settings of the next fetches (the proxy is fixed by the first one).
    void setFetchOptions(const FetchOptions& options) { m_fetchOptions = options; }

    const FetchOptions& fetchOptions() const { return m_fetchOptions; }

    void setParseOptions(const ParseOptions& options) { m_parseOptions = options; }

    /// Fetches `url` and parses it, waiting in a local event loop; result -102 while a parse is running.
    ParsedPage parsePage(const QString& url, FetchMethod method = FetchMethod::Get);
    /// Starts `parsePage` and returns at once; `finished` follows. False while a parse is running.
    [[nodiscard]] bool start(const QString& url, FetchMethod method = FetchMethod::Get);

    bool isRunning() const { return m_running; }

    /// The parse of a page at hand: `url` was asked for, `realUrl` is where it came from (after redirects).
    ParsedPage parseText(const QString& url,
                         const QString& realUrl,
                         const QString& headers,
                         const QString& contents) const;

    /// The Last-Modified date of `header` (UTC); none when the header is missing or unreadable.
    static std::optional<DateSerial> serverDate(const QString& header);

signals:
    void finished(const ParsedPage& page);

private:
    void parseContents(ParsedPage& page, const QString& text) const;
    void onFetched(const FetchResult& fetched);

    FetchOptions m_fetchOptions;
    ParseOptions m_parseOptions;
    PageFetcher* m_page = nullptr;
    Crc32 m_crc;
    ParsedPage m_result;
    bool m_running = false;
};
