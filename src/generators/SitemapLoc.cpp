#include "generators/SitemapLoc.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <QUrl>

#include "foundation/WebEscape.h"

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isAlphaNumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The characters that URL syntax allows outside percent escapes, by kind.
enum CharKind : unsigned char
{
    kOther = 0,
    kUnreservedOrSubDelim = 1, ///< letters, digits, - . _ ~ ! $ & ' ( ) * + , ; =
    kPathDelimiter = 2,        ///< : @ / ?
};

constexpr std::array<unsigned char, 256> makeCharKinds()
{
    std::array<unsigned char, 256> kinds{};
    for (int c = '0'; c <= '9'; ++c)
        kinds[c] = kUnreservedOrSubDelim;
    for (int c = 'A'; c <= 'Z'; ++c)
        kinds[c] = kUnreservedOrSubDelim;
    for (int c = 'a'; c <= 'z'; ++c)
        kinds[c] = kUnreservedOrSubDelim;
    for (const char c : std::string_view("-._~!$&'()*+,;="))
        kinds[static_cast<unsigned char>(c)] = kUnreservedOrSubDelim;
    for (const char c : std::string_view(":@/?"))
        kinds[static_cast<unsigned char>(c)] = kPathDelimiter;
    return kinds;
}

constexpr std::array<unsigned char, 256> kCharKinds = makeCharKinds();

bool isUnreservedOrSubDelim(char c)
{
    return kCharKinds[static_cast<unsigned char>(c)] == kUnreservedOrSubDelim;
}

/// True when `text` from `pos` holds a complete "%XX".
bool isPercentEscape(QByteArrayView text, qsizetype pos)
{
    return pos + 2 < text.size() && isHexDigit(text[pos + 1]) && isHexDigit(text[pos + 2]);
}

/// Host and optional user part and port of an http URL, as URL syntax allows them.
bool isCleanAuthority(QByteArrayView authority)
{
    const qsizetype at = authority.lastIndexOf('@');
    QByteArrayView hostPort = authority.sliced(at + 1);
    for (qsizetype i = 0; i < at; ++i) {
        const char c = authority[i];
        if (c == '%' ? !isPercentEscape(authority, i) : !(isUnreservedOrSubDelim(c) || c == ':'))
            return false;
    }
    qsizetype hostEnd = 0;
    if (hostPort.startsWith('[')) {
        hostEnd = hostPort.indexOf(']');
        if (hostEnd < 2)
            return false;
        for (qsizetype i = 1; i < hostEnd; ++i)
            if (!(isHexDigit(hostPort[i]) || hostPort[i] == ':' || hostPort[i] == '.'))
                return false;
        ++hostEnd;
    } else {
        while (hostEnd < hostPort.size() && hostPort[hostEnd] != ':') {
            const char c = hostPort[hostEnd];
            if (c == '%' ? !isPercentEscape(hostPort, hostEnd) : !isUnreservedOrSubDelim(c))
                return false;
            ++hostEnd;
        }
        if (hostEnd == 0 || !isAlphaNumeric(hostPort[0]))
            return false;
    }
    if (hostEnd == hostPort.size())
        return true;
    if (hostPort[hostEnd] != ':')
        return false;
    for (qsizetype i = hostEnd + 1; i < hostPort.size(); ++i)
        if (hostPort[i] < '0' || hostPort[i] > '9')
            return false;
    return true;
}

/// True when the text is an absolute http or https URL that needs no further encoding.
bool isCleanHttpUrl(QByteArrayView url)
{
    qsizetype start = 0;
    if (url.size() >= 7 && QByteArrayView(url.first(7)).compare("http://", Qt::CaseInsensitive) == 0)
        start = 7;
    else if (url.size() >= 8 && QByteArrayView(url.first(8)).compare("https://", Qt::CaseInsensitive) == 0)
        start = 8;
    else
        return false;

    qsizetype authorityEnd = start;
    while (authorityEnd < url.size() && !QByteArrayView("/?#").contains(url[authorityEnd]))
        ++authorityEnd;
    if (!isCleanAuthority(url.sliced(start, authorityEnd - start)))
        return false;

    bool inFragment = false;
    for (qsizetype i = authorityEnd; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (!isPercentEscape(url, i))
                return false;
        } else if (c == '#') {
            if (inFragment)
                return false;
            inFragment = true;
        } else if (kCharKinds[static_cast<unsigned char>(c)] == kOther) {
            return false;
        }
    }
    return true;
}

bool hasAllowedLength(QByteArrayView url)
{
    return url.size() >= kSitemapLocMinLength && url.size() <= kSitemapLocMaxLength;
}

} // namespace

QByteArray SitemapLoc::publishedUrl(const QString& url)
{
    const bool padded = !url.isEmpty() && (url.front().isSpace() || url.back().isSpace());
    const QString trimmed = padded ? url.trimmed() : url;
    // Most stored URLs are plain ASCII that is already a valid address: take them as they are.
    bool ascii = true;
    for (const QChar c : trimmed)
        if (c.unicode() > 0x7e) {
            ascii = false;
            break;
        }
    if (ascii) {
        const QByteArray bytes = trimmed.toLatin1();
        if (isCleanHttpUrl(bytes))
            return hasAllowedLength(bytes) ? bytes : QByteArray();
    }

    const QUrl parsed(trimmed, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    const QByteArray encoded = parsed.toEncoded(QUrl::FullyEncoded);
    if (!isCleanHttpUrl(encoded) || !hasAllowedLength(encoded))
        return {};
    return encoded;
}

QByteArray SitemapLoc::locText(const QString& url)
{
    const QByteArray published = SitemapLoc::publishedUrl(url);
    // "&" and "'" are the only markup characters that a published URL can hold.
    if (std::none_of(published.begin(), published.end(), [](char c) { return c == '&' || c == '\''; }))
        return published;
    return WebEscape::htmlEncode(QString::fromLatin1(published)).toLatin1();
}
