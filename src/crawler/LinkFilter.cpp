#include "crawler/LinkFilter.h"

#include "foundation/Files.h"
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
    return storedList.contains(u',' + extension + u',', Qt::CaseInsensitive);
}

QString urlExtension(const QString& url)
{
    return Files::extension(UrlRules::split(url).File);
}

std::optional<QString> apply(const QString& link, const Rules& rules)
{
    const QString extension = urlExtension(link);
    if (!extension.isEmpty() && !listContains(rules.extensions, extension))
        return std::nullopt;
    QString url = WebEscape::htmlDecode(link);
    if (!UrlRules::isInside(url, rules.UrlMain, rules.CaseSensitive))
        return std::nullopt;
    if (!UrlRules::isAllowed(url, rules.CaseSensitive, rules.SetBanUrls))
        return std::nullopt;
    url = UrlRules::applyParamDrop(url, rules.SetParamDrop);
    return UrlRules::applyParamRemove(url, rules.SetParamRemove);
}

} // namespace LinkFilter
