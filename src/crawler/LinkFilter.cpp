#include "crawler/LinkFilter.h"

#include "foundation/UrlRules.h"
#include "foundation/modXFiles.h"
#include "foundation/modXStrings.h"
#include "foundation/mod_WinInet.h"

namespace LinkFilter {

QString StoredList(const QString& list)
{
    return u',' + list + u',';
}

QString CombinedList(const QString& storedCrawlList, const QString& storedCheckList)
{
    return Str_ReplaceAll(
        storedCrawlList + u',' + storedCheckList, QStringLiteral(",,"), QStringLiteral(","));
}

bool ListContains(const QString& storedList, const QString& extension)
{
    if (extension.isEmpty())
        return false;
    return storedList.contains(u',' + extension + u',', Qt::CaseInsensitive);
}

QString UrlExtension(const QString& url)
{
    return File_Extension(Url_Split(url).File);
}

std::optional<QString> Apply(const QString& link, const Rules& rules)
{
    const QString extension = UrlExtension(link);
    if (!extension.isEmpty() && !ListContains(rules.extensions, extension))
        return std::nullopt;
    QString url = Html_Decode(link);
    if (!Url_IsInside(url, rules.UrlMain, rules.CaseSensitive))
        return std::nullopt;
    if (!Url_IsAllowed(url, rules.CaseSensitive, rules.SetBanUrls))
        return std::nullopt;
    url = Url_ApplyParamDrop(url, rules.SetParamDrop);
    return Url_ApplyParamRemove(url, rules.SetParamRemove);
}

} // namespace LinkFilter
