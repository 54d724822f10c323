/*
 * Frames extension lists in commas so each entry can be matched as ",ext,", and runs a found link
 * through the project's filters. apply takes the extension of the raw link and checks it with
 * listContains. It then decodes HTML only when needed and hands the URL to the UrlRules tests and
 * parameter removals in a fixed order. A failing step ends it with nothing.
 */
#include "crawler/LinkFilter.h"

#include "foundation/Strings.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"

namespace LinkFilter {

QString storedList(const QString& list)
{
    return u',' + list + u',';
}

QString combinedList(const QString& storedCrawlList, const QString& storedCheckList)
{
    return Strings::replaceAll(
        storedCrawlList + u',' + storedCheckList, QStringLiteral(",,"), QStringLiteral(","));
}

bool listContains(const QString& storedList, const QString& extension)
{
    if (extension.isEmpty())
        return false;
    // The list holds ",extension," in any case: each "," of it is tried as the first of the two.
    const qsizetype length = extension.size();
    // The bound keeps the closing comma's index inside the list. For ",htm,html," and "html": from
    // the comma at 0, index 5 is "h"; from the comma at 4, index 9 is "," and the four characters
    // at 5 read "html", so the result is true.
    for (qsizetype comma = storedList.indexOf(u','); comma >= 0 && comma + length + 1 < storedList.size();
         comma = storedList.indexOf(u',', comma + 1)) {
        if (storedList[comma + length + 1] == u','
            && QStringView(storedList).mid(comma + 1, length).compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString urlExtension(const QString& url)
{
    const QStringView file = UrlRules::fileOf(url);
    // Only the last point counts, so "page.tar.gz" gives "gz".
    const qsizetype point = file.lastIndexOf(u'.');
    return point < 0 ? QString() : file.mid(point + 1).toString();
}

namespace {

/// False when the HTML decoding leaves the link as it is: no reference and no white space in it.
bool needsHtmlDecoding(QStringView link)
{
    for (const QChar c : link) {
        if (c == u'&' || c == u' ' || c == u'\r' || c == u'\n' || c == u'\t')
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> apply(const QString& link, const Rules& rules)
{
    const QString extension = urlExtension(link);
    // The test runs on the link as found, before decoding; a link without an extension skips it.
    if (!extension.isEmpty() && !listContains(rules.extensions, extension))
        return std::nullopt;
    // Text without "&" or white space is used as it is, which spares the decoder's copy.
    QString url = needsHtmlDecoding(link) ? WebEscape::htmlDecode(link) : link;
    if (!UrlRules::isInside(url, rules.UrlMain, rules.CaseSensitive))
        return std::nullopt;
    if (!UrlRules::isAllowed(url, rules.CaseSensitive, rules.SetBanUrls))
        return std::nullopt;
    url = UrlRules::applyParamDrop(url, rules.SetParamDrop);
    return UrlRules::applyParamRemove(url, rules.SetParamRemove);
}

} // namespace LinkFilter
