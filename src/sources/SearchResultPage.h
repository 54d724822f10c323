#pragma once
#include <QList>
#include <QString>

/// The result pages of the URL index check: the entry grammar of the search engine's markup and the
/// links kept from one page.
namespace SearchResultPage {

/// One result entry as the page gives it.
struct Entry
{
    QString link; ///< the href value, empty without "href=\"" or without a closing quote
    bool hasSnippet = false;
};

/// A result link kept for the query.
struct Found
{
    QString url;
    bool hasSnippet = false;
};

struct Parsed
{
    QList<Found> links; ///< in page order, duplicates kept
    bool hasMoreResults = false;
    /// Links inside `keepUrl` refused because they hold control characters.
    qint64 refused = 0;
};

/// The entries of the text in page order: each starts at "<p class=g>" and runs to the next one or to the
/// end; its snippet is the text between "<font size=-1>" and "<nobr>", counted when anything but tags
/// and blanks stands there.
QList<Entry> entries(const QString& text);

/// The page without its comments, read as result entries: links entity-decoded, resolved against
/// `baseUrl`, cut at "#" and kept only under `keepUrl` (same scheme, host and port; the path in any letter
/// case) and without control characters.
Parsed parse(const QString& pageText, const QString& baseUrl, const QString& keepUrl);

} // namespace SearchResultPage
