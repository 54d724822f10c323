#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// The address text that may stand in a sitemap `<loc>`: a safe web URL (`SafeText::isWebUrl`) made an
/// absolute http or https address, percent-encoded where the URL syntax asks for it, between 12 and 2,048
/// characters long (the limits of the sitemap schemas), and escaped for XML.

/// The longest address a sitemap accepts.
constexpr qsizetype kSitemapLocMaxLength = 2048;
/// The shortest address the sitemap schemas accept.
constexpr qsizetype kSitemapLocMinLength = 12;

namespace SitemapLoc {

/// The URL as it is published: surrounding blanks removed, characters that a URL may not hold raw
/// percent-encoded ("[" as "%5B", "é" as its UTF-8 bytes "%C3%A9", a "%" that starts no escape as "%25"),
/// a host in its ASCII form. Empty when the text is no safe web URL (`SafeText::isWebUrl`: http or https
/// with a host, no control or line-breaking character), has an authority that is no host and port, or
/// when the result is shorter or longer than the limits above.
QByteArray publishedUrl(const QString& url);

/// `publishedUrl` escaped for XML ("&" as "&amp;"...); empty when the URL cannot be published.
QByteArray locText(const QString& url);

/// Appends the loc text of a stored URL given as UTF-8 bytes, in one pass over them; false, and `out`
/// unchanged, when the URL cannot be published.
bool appendLocText(QByteArray& out, QByteArrayView storedUrl);

} // namespace SitemapLoc
