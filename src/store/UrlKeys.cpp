/*
 * Builds the key and hash of a URL within a project. A store key may drop a final slash; the case
 * rule is applied next, and the hash is the CRC-32 of the resulting key. A queue key applies only
 * the case rule. The project overloads turn a ProjectRecord's flags into these rules.
 */
#include "store/UrlKeys.h"

#include "foundation/Crc32.h"
#include "store/ProjectRecord.h"

namespace {

QString caseKey(const QString& url, UrlCase letterCase)
{
    return letterCase == UrlCase::Sensitive ? url : url.toLower();
}

} // namespace

qint32 UrlKeys::hash(const QString& key)
{
    // The Crc32 object is built once, on the first call, and then shared by all later calls.
    static const Crc32 crc32;
    return crc32.ofString(key);
}

UrlKey UrlKeys::storeKey(const QString& url, UrlCase letterCase, TrailingSlash slash, const QString& mainUrl)
{
    UrlKey result;
    result.url = url;
    // With a main URL of 11 characters, an 11-character URL keeps its slash. A 13-character URL
    // ending in "/" is stored and keyed as 12 characters. The stored URL keeps its letter case.
    if (slash == TrailingSlash::Remove && url.size() > mainUrl.size() && url.endsWith(QLatin1Char('/')))
        result.url.chop(1);
    result.key = caseKey(result.url, letterCase);
    result.hash = UrlKeys::hash(result.key);
    return result;
}

UrlKey UrlKeys::storeKey(const QString& url, const ProjectRecord& project)
{
    return UrlKeys::storeKey(url,
                             UrlKeys::urlCase(project.caseSensitive()),
                             UrlKeys::trailingSlash(project.removeSlash()),
                             project.mainUrl());
}

UrlKey UrlKeys::queueKey(const QString& url, UrlCase letterCase)
{
    UrlKey result;
    result.url = url;
    // The trailing slash is never touched here, so a queue key and a store key of the same URL can
    // differ.
    result.key = caseKey(url, letterCase);
    result.hash = UrlKeys::hash(result.key);
    return result;
}

UrlKey UrlKeys::queueKey(const QString& url, const ProjectRecord& project)
{
    return UrlKeys::queueKey(url, UrlKeys::urlCase(project.caseSensitive()));
}
