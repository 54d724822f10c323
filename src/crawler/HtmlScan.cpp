#include "crawler/HtmlScan.h"

#include <algorithm>
#include <cstring>

namespace HtmlScan {

namespace {

const QLatin1String kLinkPatterns[4] = {
    QLatin1String("href="), QLatin1String("href ="), QLatin1String("src="), QLatin1String("src =")};

/// True when `pattern` (lower case) stands at `at`, letters compared in either case.
bool matchesAt(QStringView text, qsizetype at, QLatin1String pattern)
{
    if (at < 0 || text.size() - at < pattern.size())
        return false;
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        const char16_t expected = char16_t(pattern[k].unicode());
        const char16_t found = text[at + k].unicode();
        const bool letter = expected >= u'a' && expected <= u'z';
        if (letter ? char16_t(found | 0x20) != expected : found != expected)
            return false;
    }
    return true;
}

/// The first `c` at or after position `from`, or -1: a byte search as `lastLatin1Char`.
qsizetype nextLatin1Char(QStringView text, char c, qsizetype from)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.utf16());
    const size_t end = size_t(text.size()) * sizeof(char16_t);
    for (size_t offset = size_t(qMax<qsizetype>(from, 0)) * sizeof(char16_t); offset < end;) {
        const void* hit = memchr(bytes + offset, c, end - offset);
        if (hit == nullptr)
            return -1;
        const size_t hitOffset = size_t(static_cast<const unsigned char*>(hit) - bytes);
        const qsizetype at = qsizetype(hitOffset / sizeof(char16_t));
        if (text[at] == QLatin1Char(c))
            return at;
        offset = hitOffset + 1;
    }
    return -1;
}

/// The last `c` before position `end`, or -1: a byte search (the C library's, which is vectorised) that
/// skips hits in the other byte of a character.
qsizetype lastLatin1Char(QStringView text, char c, qsizetype end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.utf16());
    size_t length = size_t(end) * sizeof(char16_t);
    while (length > 0) {
        const void* hit = memrchr(bytes, c, length);
        if (hit == nullptr)
            return -1;
        length = size_t(static_cast<const unsigned char*>(hit) - bytes);
        const qsizetype at = qsizetype(length / sizeof(char16_t));
        if (text[at] == QLatin1Char(c))
            return at;
    }
    return -1;
}

/// Blanks only: tabs and line breaks belong to the value and are dealt with later.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString trimBlanks(const QString& text)
{
    return trimBlanks(QStringView(text)).toString();
}

/// Cuts `text` before the first `c` when that is not its first character.
void cutBefore(QString& text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    if (at >= 1)
        text.truncate(at);
}

/// Short script fragments and lone punctuation that the patterns find inside scripts.
bool isScriptDebris(const QString& link)
{
    if (link.size() < 16 && (link.endsWith(u';') || link.endsWith(u'}')))
        return true;
    if (link.startsWith(QLatin1String("a[i]")) || link.startsWith(QLatin1String("a[i+2]")))
        return true;
    return link.size() == 1 && QStringView(u"\\&?.'*:").contains(link[0]);
}

/// The value of a link attribute. `value` is the text between the pattern and the ">" of its tag with
/// leading blanks removed, at most `kMaxLinkLength` + 2 characters of it; `cut` says that the text went
/// on. An empty result means no link.
QString linkValue(QStringView value, bool cut)
{
    QString link;
    if (value.isEmpty())
        return link;
    const QChar first = value[0];
    if (first == u'"' || first == u'\'') {
        const qsizetype close = value.indexOf(first, 1);
        if (close > 0) {
            link = value.mid(1, close - 1).toString();
        } else {
            if (cut)
                return QString();
            link = trimBlanks(value).toString();
            link.remove(first);
        }
    } else {
        const qsizetype blank = value.indexOf(u' ');
        if (blank >= 0)
            link = value.left(blank).toString();
        else if (cut)
            return QString();
        else
            link = value.toString();
    }
    return trimBlanks(link);
}

} // namespace

LinkScanner::LinkScanner(QStringView text)
    : m_text(text)
{
}

bool LinkScanner::isValidFor(const Cursor& cursor, qsizetype from)
{
    // The last answer still holds for a later start that does not pass it; a start before the last
    // one (only tests do that) searches again.
    return cursor.searchedFrom >= 0 && from >= cursor.searchedFrom
           && (cursor.found < 0 || cursor.found >= from);
}

qsizetype LinkScanner::nextPattern(qsizetype from, int& pattern)
{
    if (!isValidFor(m_pattern, from)) {
        m_pattern = Cursor{from, -1, -1};
        // Every pattern ends in its only "=", a rare character in page text: the search jumps from one "="
        // to the next and looks back. The patterns differ in the two characters before it, so one "="
        // ends at most one of them, and a later "=" never ends a pattern that starts earlier.
        for (qsizetype equals = nextLatin1Char(m_text, '=', from); equals >= 0 && m_pattern.found < 0;
             equals = nextLatin1Char(m_text, '=', equals + 1)) {
            for (int k = 0; k < 4; ++k) {
                const qsizetype start = equals + 1 - kLinkPatterns[k].size();
                if (start >= from && matchesAt(m_text, start, kLinkPatterns[k])) {
                    m_pattern.found = start;
                    m_pattern.pattern = k;
                    break;
                }
            }
        }
    }
    pattern = m_pattern.pattern;
    return m_pattern.found;
}

qsizetype LinkScanner::nextTagEnd(qsizetype from)
{
    if (!isValidFor(m_tagEnd, from))
        m_tagEnd = Cursor{from, nextLatin1Char(m_text, '>', from), -1};
    return m_tagEnd.found;
}

LinkStep LinkScanner::findNextLink(qsizetype from)
{
    LinkStep step;
    from = qMax<qsizetype>(from, 0);
    int pattern = -1;
    const qsizetype match = nextPattern(from, pattern);
    if (match < 0)
        return step;
    const qsizetype tagEnd = nextTagEnd(match);
    if (tagEnd < 0)
        return step;
    step.atEnd = false;

    qsizetype start = match + kLinkPatterns[pattern].size();
    while (start < tagEnd && m_text[start] == u' ')
        ++start;
    const qsizetype limit = qMin(tagEnd, start + kMaxLinkLength + 2);
    QString link = linkValue(m_text.mid(start, limit - start), limit < tagEnd);
    if (link.isEmpty()) {
        step.next = match + 2;
        return step;
    }
    cutBefore(link, u'\r');
    cutBefore(link, u'\n');
    cutBefore(link, u'"');
    link = stripLineBreaks(link);
    if (!isScriptDebris(link) && link.size() <= kMaxLinkLength)
        step.link = link;
    step.next = match + 1;
    return step;
}

qsizetype headEnd(QStringView text)
{
    const QLatin1String tag("</head>");
    for (qsizetype at = lastLatin1Char(text, '<', text.size()); at >= 0; at = lastLatin1Char(text, '<', at)) {
        if (matchesAt(text, at, tag))
            return at;
    }
    return -1;
}

QString stripLineBreaks(const QString& text)
{
    if (std::none_of(
            text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\t'; }))
        return text;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\r' && c != u'\n' && c != u'\t')
            result.append(c);
    }
    return result;
}

QString headerValue(const QString& headers, const QString& name)
{
    const QString key = name + u':';
    const qsizetype at = headers.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype begin = at + key.size();
    qsizetype end = begin;
    // A header value never spans a line, whichever line ending the server used.
    while (end < headers.size() && headers[end] != u'\r' && headers[end] != u'\n')
        ++end;
    return headers.mid(begin, end - begin).trimmed();
}

namespace {

/// The text of the tag that holds name="`name`": between the last "<" before it and the first ">" after.
QString metaTagText(const QString& head, const QString& name)
{
    const QString key = QLatin1String("name=\"") + name + u'"';
    const qsizetype at = head.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype open = head.lastIndexOf(u'<', at);
    const qsizetype close = head.indexOf(u'>', at);
    if (open < 0 || close < 0 || open >= close)
        return QString();
    return head.mid(open + 1, close - open - 1);
}

QString attributeValue(const QString& tag, const QString& attribute)
{
    const QString key = attribute + u'=';
    const qsizetype at = tag.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype quote = tag.indexOf(u'"', at);
    if (quote < 0)
        return tag.mid(at + key.size());
    const qsizetype second = tag.indexOf(u'"', quote + 1);
    if (second < 0)
        return tag.mid(quote);
    return tag.mid(quote + 1, second - quote - 1);
}

QString schemeOf(const QString& tag)
{
    const QLatin1String key("scheme=");
    const qsizetype at = tag.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype quote = tag.indexOf(u'"', at);
    if (quote >= 0 && quote <= 1) {
        const qsizetype second = tag.indexOf(u'"', quote + 1);
        return second < 0 ? tag.mid(quote + 1) : tag.mid(quote + 1, second - quote - 1);
    }
    const qsizetype after = at + key.size();
    const qsizetype paren = tag.indexOf(u')', at);
    if (paren >= 0)
        return tag.mid(after, paren - after);
    return tag.mid(after + 1);
}

} // namespace

QString metaContent(const QString& head, const QString& name, const QString& attribute)
{
    const QString tag = metaTagText(head, name);
    return tag.isEmpty() ? QString() : attributeValue(tag, attribute);
}

MetaValue metaContentScheme(const QString& head, const QString& name, const QString& attribute)
{
    MetaValue value;
    const QString tag = metaTagText(head, name);
    if (tag.isEmpty())
        return value;
    value.content = attributeValue(tag, attribute);
    value.scheme = schemeOf(tag);
    // Dublin Core also writes the scheme in front of the value: content="(scheme=W3CDTF) 2007-12-28".
    if (value.content.startsWith(QLatin1String("(scheme="), Qt::CaseInsensitive)) {
        const qsizetype paren = value.content.indexOf(u')');
        if (paren >= 0)
            value.content = value.content.mid(paren + 1);
    }
    return value;
}

QString baseHref(const QString& head)
{
    const qsizetype open = head.indexOf(QLatin1String("<base"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return QString();
    const qsizetype close = head.indexOf(u'>', open);
    if (close < 0)
        return QString();
    const QString tag = head.mid(open + 1, close - open - 1);
    QLatin1String key("href=");
    qsizetype at = tag.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0) {
        key = QLatin1String("href =");
        at = tag.indexOf(key, 0, Qt::CaseInsensitive);
    }
    if (at < 0)
        return QString();
    const QString value = trimBlanks(tag.mid(at + key.size()));
    QString href;
    if (value.startsWith(u'"') || value.startsWith(u'\'')) {
        const qsizetype closing = value.indexOf(value[0], 1);
        href = closing < 0 ? QString() : value.mid(1, closing - 1);
    } else {
        const qsizetype blank = value.indexOf(u' ');
        href = blank < 0 ? value : value.left(blank);
    }
    if (href.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || href.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return href;
    return QString();
}

} // namespace HtmlScan
