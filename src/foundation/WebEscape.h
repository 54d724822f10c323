#pragma once
#include <QString>

/// Web encoders: URL encoding of query values, the XML/HTML escapers the writers use, and the decoder
/// that turns HTML text of crawled pages and imported files back into plain text.

namespace WebEscape {

/// The text URL-encoded byte by byte in UTF-8: letters A-Z, a-z and digits stay, a blank becomes "+",
/// every other byte "%" and two upper-case hex digits ("ü" gives "%C3%BC", "~" gives "%7E").
QString urlEncode(const QString& text);

/// The code in upper-case hexadecimal, with a "0" in front below 16.
QString hexByte(qint32 code);

/// The text escaped for XML and HTML: "&", double quote, "'", "<", ">" as "&amp;", "&quot;", "&#39;",
/// "&lt;", "&gt;"; every code point below 32 or from 160 on as "&#n;" (tab, CR and LF included).
/// Characters that XML 1.0 forbids (other controls, U+FFFE, U+FFFF, lone surrogates) are dropped, so the
/// result always parses; so are DEL and the C1 controls (U+007F to U+009F), which HTML reads as an error
/// raw and as other characters when referenced.
QString htmlEncode(const QString& text);

/// The text escaped for a file that an XML reader reads back: as `htmlEncode`, but DEL and the C1 controls
/// are kept as character references ("&#133;"), which XML reads as those very characters.
QString xmlEncode(const QString& text);

/// The text for inside an XML comment: every "--" parted by a blank ("- -"), and a blank after a closing
/// "-", so that neither the text nor its end next to "-->" ends the comment early. Escaping, if the text
/// needs it, comes first.
QString xmlCommentText(QString text);

/// Plain text from HTML text: numeric references "&#n;" of one to three digits for n from 0 to 255
/// (read as Windows-1252 bytes), the named references "&gt;", "&lt;", "&quot;", "&apos;", "&uuml;",
/// "&auml;", "&ouml;", "&Uuml;", "&Auml;", "&Ouml;", "&reg;", "&copy;", "&amp;" (exact case, decoded
/// once), line breaks and tabs as blanks, runs of blanks collapsed, trimmed; last "&nbsp;" (any case) to a
/// blank that is kept.
QString htmlDecode(const QString& text);

} // namespace WebEscape
