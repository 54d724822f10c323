#pragma once
#include <QString>

class ProjectRecord;

/// The identity of a URL inside one project: the key text and its CRC-32, `UrlHash`.
/// Every writer of `URLs` and `CrawlerQueue` rows takes its hash from here, and every lookup by hash
/// compares the key as well, because two different keys can share a CRC-32.
struct UrlKey
{
    QString url;     ///< the URL as it is stored
    QString key;     ///< what identifies the URL within its project
    qint32 hash = 0; ///< `UrlHash`, the signed CRC-32 of the key
};

/// Whether letter case tells two URLs of a project apart.
enum class UrlCase
{
    Insensitive,
    Sensitive,
};

/// Whether a final "/" of a URL longer than the project's main URL is removed.
enum class TrailingSlash
{
    Keep,
    Remove,
};

namespace UrlKeys {

/// Key of a `URLs` row: the URL in lower case unless the project is case-sensitive; when the project
/// removes trailing slashes and the URL is longer than the main URL, a final "/" is dropped from the key
/// and from the URL to store (the main URL itself keeps its slash).
UrlKey storeKey(const QString& url, UrlCase letterCase, TrailingSlash slash, const QString& mainUrl);
UrlKey storeKey(const QString& url, const ProjectRecord& project);

/// Key of a `CrawlerQueue` row: the same case rule, the trailing "/" kept.
UrlKey queueKey(const QString& url, UrlCase letterCase);
UrlKey queueKey(const QString& url, const ProjectRecord& project);

/// The rules of a project's flags.
inline UrlCase urlCase(bool caseSensitive)
{
    return caseSensitive ? UrlCase::Sensitive : UrlCase::Insensitive;
}

inline TrailingSlash trailingSlash(bool removeSlash)
{
    return removeSlash ? TrailingSlash::Remove : TrailingSlash::Keep;
}

/// CRC-32 of a key text as stored in `UrlHash`.
qint32 hash(const QString& key);

} // namespace UrlKeys
