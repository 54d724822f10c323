#pragma once
#include <QByteArray>
#include <QString>

/// The address text that may stand in a sitemap `<loc>`: an absolute http or https URL, percent-encoded
/// where the URL syntax asks for it, between 12 and 2,048 characters long (the limits of the sitemap
/// schemas), and escaped for XML.

/// The longest address a sitemap accepts.
constexpr qsizetype kSitemapLocMaxLength = 2048;
/// The shortest address the sitemap schemas accept.
constexpr qsizetype kSitemapLocMinLength = 12;

namespace SitemapLoc {

/// The URL as it is published: surrounding blanks removed, characters that a URL may not hold
/// percent-encoded (non-ASCII as UTF-8), a host in its ASCII form. Empty when the text is not an absolute
/// http or https URL with a host, or when the result is shorter or longer than the limits above.
QByteArray publishedUrl(const QString& url);

/// `publishedUrl` escaped for XML ("&" as "&amp;"...); empty when the URL cannot be published.
QByteArray locText(const QString& url);

} // namespace SitemapLoc
