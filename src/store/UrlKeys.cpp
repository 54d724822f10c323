#include "store/UrlKeys.h"

#include "foundation/clsXCrc32.h"
#include "store/clsCProject.h"

namespace {

QString caseKey(const QString& url, bool caseSensitive)
{
    return caseSensitive ? url : url.toLower();
}

} // namespace

qint32 UrlKey_Hash(const QString& key)
{
    static const clsXCrc32 crc32;
    return crc32.GetStringCrc32(key);
}

UrlKey Urls_Key(const QString& url, bool caseSensitive, bool removeSlash, const QString& mainUrl)
{
    UrlKey result;
    result.url = url;
    if (removeSlash && url.size() > mainUrl.size() && url.endsWith(QLatin1Char('/')))
        result.url.chop(1);
    result.key = caseKey(result.url, caseSensitive);
    result.hash = UrlKey_Hash(result.key);
    return result;
}

UrlKey Urls_Key(const QString& url, const clsCProject& project)
{
    return Urls_Key(url, project.CaseSensitive(), project.RemoveSlash(), project.MainUrl());
}

UrlKey Queue_Key(const QString& url, bool caseSensitive)
{
    UrlKey result;
    result.url = url;
    result.key = caseKey(url, caseSensitive);
    result.hash = UrlKey_Hash(result.key);
    return result;
}

UrlKey Queue_Key(const QString& url, const clsCProject& project)
{
    return Queue_Key(url, project.CaseSensitive());
}
