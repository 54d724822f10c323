/*
 * Splits a search result page into entries, each starting at a "<p class=g>" marker, and reads
 * each entry's href value and whether its snippet holds text. It then turns the links into
 * absolute addresses that are kept only under one URL. `entries` cuts the text and hands each
 * piece to `readEntry`. `parse` removes HTML comments first, so a commented-out entry or next-page
 * marker is never seen. It then filters the entries' links and reports whether the page points to
 * a further page.
 */
#include "sources/SearchResultPage.h"

#include "foundation/SafeText.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"
#include "sources/UrlScope.h"

namespace {

const QLatin1String kEntryMarker("<p class=g>");
const QLatin1String kHref("href=\"");
const QLatin1String kSnippetStart("<font size=-1>");
const QLatin1String kSnippetEnd("<nobr>");
const QLatin1String kNextPageMarker("src=/nav_next.gif");

SearchResultPage::Entry readEntry(const QString& entry)
{
    SearchResultPage::Entry result;
    const qsizetype href = entry.indexOf(kHref);
    if (href >= 0) {
        const qsizetype valueStart = href + kHref.size();
        // The closing quote is looked for from the value's second character on.
        const qsizetype close = entry.indexOf(QLatin1Char('"'), valueStart + 1);
        if (close >= 0)
            result.link = entry.mid(valueStart, close - valueStart);
    }
    const qsizetype snippet = entry.indexOf(kSnippetStart);
    if (snippet >= 0) {
        const qsizetype textStart = snippet + kSnippetStart.size();
        const qsizetype end = entry.indexOf(kSnippetEnd, textStart);
        if (end >= 0) {
            QString text = UrlRules::stripHtmlTags(entry.mid(textStart, end - textStart));
            text.remove(QLatin1Char(' '));
            // Only spaces are removed once the tags are stripped, so a snippet made only of tags
            // and spaces counts as empty, while one holding a tab or a line break counts as
            // present.
            result.hasSnippet = !text.isEmpty();
        }
    }
    return result;
}

} // namespace

QList<SearchResultPage::Entry> SearchResultPage::entries(const QString& text)
{
    QList<Entry> result;
    // Text before the first marker belongs to no entry and is never read.
    qsizetype start = text.indexOf(kEntryMarker);
    while (start >= 0) {
        const qsizetype bodyStart = start + kEntryMarker.size();
        const qsizetype next = text.indexOf(kEntryMarker, start + 1);
        const qsizetype bodyEnd = next >= 0 ? next : text.size();
        result.append(readEntry(text.mid(bodyStart, qMax<qsizetype>(0, bodyEnd - bodyStart))));
        start = next;
    }
    return result;
}

SearchResultPage::Parsed
SearchResultPage::parse(const QString& pageText, const QString& baseUrl, const QString& keepUrl)
{
    const QString text = UrlRules::removeHtmlComments(pageText);
    Parsed parsed;
    for (const Entry& entry : entries(text)) {
        if (entry.link.isEmpty())
            continue;
        // "&amp;" in the markup is "&" in the address.
        const QString url =
            UrlRules::stripFragment(UrlRules::resolve(baseUrl, WebEscape::htmlDecode(entry.link)));
        // The scope test comes before the control-character test, so `refused` counts only links
        // that would otherwise have been kept.
        if (!UrlScope::isUnder(url, keepUrl, false))
            continue;
        if (SafeText::hasControlCharacters(url)) {
            ++parsed.refused;
            continue;
        }
        parsed.links.append({url, entry.hasSnippet});
    }
    parsed.hasMoreResults = text.contains(kNextPageMarker);
    return parsed;
}
