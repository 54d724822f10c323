#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// The address text that may stand in a sitemap `<loc>`: a safe web URL (`SafeText::isWebUrl`) made an
/// absolute http or https address, percent-encoded where a URI cannot hold an ASCII character, between 12 and
/// 2,048 characters long (the limits of the sitemap schemas), and escaped for XML.

/// The longest address a sitemap accepts.
constexpr qsizetype kSitemapLocMaxLength = 2048;
/// The shortest address the sitemap schemas accept.
constexpr qsizetype kSitemapLocMinLength = 12;

namespace SitemapLoc {

/// The URL as a sitemap writes it: surrounding blanks removed; the ASCII characters a URI may not hold raw
/// percent-encoded ("[" as "%5B", a blank as "%20", a "%" that starts no escape as "%25", a second "#" as
/// "%23"), and so are the characters `SafeText::isHiddenInUrl` names and bytes that are no UTF-8 (each as its
/// UTF-8 bytes: U+202E as "%E2%80%AE"); escaped for XML ("&" as "&amp;", "'" as "&#39;") with every other
/// character beyond ASCII, in the host too, as its decimal reference ("é" as "&#233;"). Empty when the text
/// is no safe web URL (`SafeText::isWebUrl`: http or https with a host, no control or line-breaking
/// character), has an authority that is no host and port, or when the address is shorter or longer than
/// the limits above.
QByteArray locText(const QString& url);

/// Appends the loc text of a stored URL given as UTF-8 bytes; false, and `out` unchanged, when the URL
/// cannot be published. When the URL holds bytes beyond ASCII, `key` receives its `addressKey` (or the loc
/// text, when the key is too long); else `key` is left empty, as the loc text then is the key itself.
bool appendLocText(QByteArray& out, QByteArrayView storedUrl, QByteArray& key);

/// What tells two stored URLs apart as addresses, so that twins (a raw "ä" and its percent-encoded form, a
/// host and its ASCII form "xn--...") are written once: the loc text with every byte beyond ASCII
/// percent-encoded and the host in its ASCII form. Empty when the URL cannot be published.
QByteArray addressKey(const QString& url);

} // namespace SitemapLoc
