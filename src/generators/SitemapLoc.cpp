#include "generators/SitemapLoc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include <QStringDecoder>
#include <QUrl>
#include <QVarLengthArray>

#include "foundation/SafeText.h"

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

/// What the writer does with a byte after the authority.
enum PathByte : unsigned char
{
    kEncode = 0,  ///< written as "%XX"
    kPlain = 1,   ///< written as it is
    kXmlSpecial,  ///< "&" and "'": written as they are, escaped in XML
    kPercent,     ///< kept when it starts an escape "%XX", else encoded
    kHash,        ///< the first one starts the fragment, later ones are encoded
    kBeyondAscii, ///< part of a character beyond ASCII
};

constexpr std::array<unsigned char, 256> makePathBytes()
{
    std::array<unsigned char, 256> bytes{};
    for (std::size_t c = 0; c < bytes.size(); ++c)
        if (kCharKinds[c] != kOther)
            bytes[c] = kPlain;
    bytes['&'] = kXmlSpecial;
    bytes['\''] = kXmlSpecial;
    bytes['%'] = kPercent;
    bytes['#'] = kHash;
    for (std::size_t c = 0x80; c < bytes.size(); ++c)
        bytes[c] = kBeyondAscii;
    return bytes;
}

constexpr std::array<unsigned char, 256> kPathBytes = makePathBytes();

/// True when `text` from `pos` holds a complete "%XX".
bool isPercentEscape(QByteArrayView text, qsizetype pos)
{
    return pos + 2 < text.size() && isHexDigit(text[pos + 1]) && isHexDigit(text[pos + 2]);
}

/// Host and optional user part and port of an http URL, as URL syntax allows them.
bool isCleanAuthority(QByteArrayView authority)
{
    qsizetype at = authority.size() - 1;
    while (at >= 0 && authority[at] != '@')
        --at;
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

/// `isCleanAuthority`, remembering the last clean authority of the thread: the URLs of a site share theirs,
/// and comparing is cheaper than checking again.
bool isKnownCleanAuthority(QByteArrayView authority)
{
    thread_local std::array<char, 256> lastClean;
    thread_local std::size_t lastCleanSize = 0;
    if (lastCleanSize != 0 && std::size_t(authority.size()) == lastCleanSize
        && std::memcmp(authority.data(), lastClean.data(), lastCleanSize) == 0)
        return true;
    if (!isCleanAuthority(authority))
        return false;
    if (std::size_t(authority.size()) <= lastClean.size()) {
        std::memcpy(lastClean.data(), authority.data(), std::size_t(authority.size()));
        lastCleanSize = std::size_t(authority.size());
    }
    return true;
}

/// The two forms a stored URL is published in.
enum class Form
{
    /// What the sitemap shows: characters beyond ASCII as references, the host as stored.
    Loc,
    /// What tells addresses apart: every byte beyond ASCII percent-encoded, the host in its ASCII form.
    Key,
};

/// Writes at `out` a byte that stands as it is, escaped for XML; `extraBytes` counts the bytes written
/// beyond one per character of the address.
void putXmlSafe(char*& out, char c, qsizetype& extraBytes)
{
    const std::string_view escaped = c == '&' ? "&amp;" : c == '\'' ? "&#39;" : "";
    if (escaped.empty()) {
        *out++ = c;
        return;
    }
    out = std::copy(escaped.begin(), escaped.end(), out);
    extraBytes += qsizetype(escaped.size()) - 1;
}

/// Writes at `out` text whose bytes all stand as they are, escaped for XML.
void putXmlText(char*& out, QByteArrayView text, qsizetype& extraBytes)
{
    for (const char c : text)
        putXmlSafe(out, c, extraBytes);
}

void putPercentEncoded(char*& out, QByteArrayView bytes)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = '%';
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 15];
    }
}

/// The length of the UTF-8 sequence at `pos` and its code point; length 0 when the bytes there are no
/// well-formed sequence (overlong forms and surrogates included).
std::pair<qsizetype, char32_t> utf8At(QByteArrayView text, qsizetype pos)
{
    const auto byte = [&text](qsizetype at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(pos);
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0 || pos + length > text.size())
        return {0, 0};
    char32_t code = lead & (0x7F >> length);
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(pos + k) & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (byte(pos + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {0, 0};
    return {length, code};
}

/// Writes at `out` the character beyond ASCII that starts at `pos`, as the loc shows it, and returns the
/// bytes it took: its decimal reference; percent-encoded when it would hide or reorder text, when XML cannot
/// hold it, or when the byte there starts no UTF-8 sequence.
qsizetype putBeyondAscii(char*& out, QByteArrayView text, qsizetype pos, qsizetype& extraBytes)
{
    const auto [length, code] = utf8At(text, pos);
    if (length == 0) {
        putPercentEncoded(out, text.sliced(pos, 1));
        return 1;
    }
    if (SafeText::isHiddenInUrl(code) || code == 0xFFFE || code == 0xFFFF) {
        putPercentEncoded(out, text.sliced(pos, length));
        return length;
    }
    char* const start = out;
    *out++ = '&';
    *out++ = '#';
    out = std::to_chars(out, out + 8, std::uint32_t(code)).ptr;
    *out++ = ';';
    extraBytes += (out - start) - 1;
    return length;
}

/// An authority that is not clean ASCII, through QUrl, which writes a host in its ASCII form and encodes a
/// user part. Empty when it is no host with optional user part and port.
QByteArray convertedAuthority(QByteArrayView authority)
{
    QUrl parsed;
    parsed.setAuthority(QString::fromUtf8(authority), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return {};
    const QByteArray encoded = parsed.authority(QUrl::FullyEncoded).toLatin1();
    return isCleanAuthority(encoded) ? encoded : QByteArray();
}

/// Writes at `out` the path, query and fragment (after an authority beyond ASCII, when given with them), each
/// ASCII byte that a URL may not hold raw percent-encoded, and the characters beyond ASCII as `form` asks.
void putEncodedRest(char*& out, QByteArrayView rest, Form form, qsizetype& extraBytes)
{
    bool inFragment = false;
    qsizetype i = 0;
    while (i < rest.size()) {
        const qsizetype runStart = i;
        while (i < rest.size() && kPathBytes[static_cast<unsigned char>(rest[i])] == kPlain)
            ++i;
        out = std::copy(rest.begin() + runStart, rest.begin() + i, out);
        if (i == rest.size())
            break;
        const auto byte = static_cast<unsigned char>(rest[i]);
        const unsigned char kind = kPathBytes[byte];
        if (kind == kBeyondAscii && form == Form::Loc) {
            i += putBeyondAscii(out, rest, i, extraBytes);
            continue;
        }
        if (kind == kXmlSpecial || (kind == kPercent && isPercentEscape(rest, i))
            || (kind == kHash && !inFragment)) {
            inFragment = inFragment || kind == kHash;
            putXmlSafe(out, char(byte), extraBytes);
        } else {
            putPercentEncoded(out, rest.sliced(i, 1));
        }
        ++i;
    }
}

/// What the check of the stored bytes found.
enum class UrlBytes
{
    Unsafe,
    Ascii,
    BeyondAscii,
};

/// Whether the stored bytes are a safe web URL by `SafeText::isWebUrl`, and whether they are plain ASCII.
/// Plain ASCII, the usual case, is looked through for control bytes here; without them the rule reads only
/// the scheme (in any case) and the first character of the host, which are checked here as bytes. Other text
/// is decoded as a whole, without a heap allocation for the usual lengths.
UrlBytes checkedUrl(QByteArrayView url)
{
    // Eight bytes at a time: any byte with its high bit, any byte below 0x20, any 0x7F. (A byte "below n"
    // or "zero" test on a word may blame the wrong byte, never the wrong word.)
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    quint64 allBits = 0;
    quint64 control = 0;
    qsizetype i = 0;
    for (; i + 8 <= url.size(); i += 8) {
        quint64 word = 0;
        std::memcpy(&word, url.data() + i, sizeof word);
        allBits |= word;
        control |= (word - 0x20 * kOnes) & ~word & kHighs;
        const quint64 del = word ^ (0x7F * kOnes);
        control |= (del - kOnes) & ~del & kHighs;
    }
    for (; i < url.size(); ++i) {
        const auto byte = static_cast<unsigned char>(url[i]);
        allBits |= byte;
        control |= (byte < 0x20 || byte == 0x7F) ? 1 : 0;
    }
    if ((allBits & kHighs) == 0) {
        if (control != 0)
            return UrlBytes::Unsafe;
        const auto startsWith = [url](std::string_view lowerScheme) {
            if (url.size() < qsizetype(lowerScheme.size()))
                return false;
            for (std::size_t k = 0; k < lowerScheme.size(); ++k) {
                const char c = url[qsizetype(k)];
                if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != lowerScheme[k])
                    return false;
            }
            return true;
        };
        const qsizetype hostStart = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
        return hostStart > 0 && url.size() > hostStart && url[hostStart] != '/' ? UrlBytes::Ascii
                                                                                : UrlBytes::Unsafe;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QVarLengthArray<QChar, 512> text(decoder.requiredSpace(url.size()));
    const QChar* end = decoder.appendToBuffer(text.data(), url);
    return SafeText::isWebUrl(QStringView(text.data(), end)) ? UrlBytes::BeyondAscii : UrlBytes::Unsafe;
}

/// True when the bytes hold one beyond ASCII.
bool hasBeyondAscii(QByteArrayView text)
{
    return std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

/// Appends the published form of a stored URL (UTF-8); false, and `out` unchanged, when it cannot be
/// published. `bytes` tells what the check of the URL found, `Unsafe` when it is still to be checked.
bool appendPublished(QByteArray& out, QByteArrayView stored, Form form, UrlBytes* bytes = nullptr)
{
    QByteArrayView url = stored;
    while (!url.isEmpty() && url.front() == ' ')
        url = url.sliced(1);
    while (!url.isEmpty() && url.back() == ' ')
        url.chop(1);
    // A character takes four bytes at most: what is too long so is too long as an address.
    const UrlBytes checked = url.size() > 4 * kSitemapLocMaxLength ? UrlBytes::Unsafe : checkedUrl(url);
    if (bytes)
        *bytes = checked;
    if (checked == UrlBytes::Unsafe)
        return false;

    const qsizetype schemeEnd = url[4] == ':' ? 7 : 8; // "http://" or "https://", as checked
    qsizetype authorityEnd = schemeEnd;
    while (authorityEnd < url.size() && url[authorityEnd] != '/' && url[authorityEnd] != '?'
           && url[authorityEnd] != '#')
        ++authorityEnd;
    QByteArrayView authority = url.sliced(schemeEnd, authorityEnd - schemeEnd);
    QByteArray converted;
    // A host beyond ASCII stands in the loc as it is stored, once QUrl takes it for a host.
    bool authorityAsStored = false;
    if (!isKnownCleanAuthority(authority)) {
        converted = convertedAuthority(authority);
        if (converted.isEmpty())
            return false;
        authorityAsStored = form == Form::Loc && hasBeyondAscii(authority);
        if (!authorityAsStored)
            authority = converted;
    }

    // Written through a pointer into room for the longest result: a byte grows to five at most ("&amp;").
    const qsizetype start = out.size();
    const QByteArrayView rest = url.sliced(authorityEnd);
    out.resize(start + schemeEnd + 5 * (authority.size() + rest.size()));
    char* const begin = out.data() + start;
    char* end = std::copy(url.begin(), url.begin() + schemeEnd, begin);
    qsizetype extraBytes = 0;
    // An authority as stored holds no "/", "?" or "#": it is encoded together with the rest.
    if (!authorityAsStored && !(authority.contains('&') || authority.contains('\'')))
        end = std::copy(authority.begin(), authority.end(), end);
    else if (!authorityAsStored)
        putXmlText(end, authority, extraBytes);
    putEncodedRest(end, authorityAsStored ? url.sliced(schemeEnd) : rest, form, extraBytes);
    const qsizetype length = (end - begin) - extraBytes;
    if (length < kSitemapLocMinLength || length > kSitemapLocMaxLength) {
        out.truncate(start);
        return false;
    }
    out.truncate(start + (end - begin));
    return true;
}

} // namespace

QByteArray SitemapLoc::locText(const QString& url)
{
    QByteArray loc;
    appendPublished(loc, url.toUtf8(), Form::Loc);
    return loc;
}

bool SitemapLoc::appendLocText(QByteArray& out, QByteArrayView storedUrl, QByteArray& key)
{
    if (!key.isEmpty())
        key.clear();
    const qsizetype start = out.size();
    UrlBytes bytes = UrlBytes::Unsafe;
    if (!appendPublished(out, storedUrl, Form::Loc, &bytes))
        return false;
    if (bytes == UrlBytes::BeyondAscii && !appendPublished(key, storedUrl, Form::Key))
        key = out.sliced(start);
    return true;
}

QByteArray SitemapLoc::addressKey(const QString& url)
{
    QByteArray key;
    appendPublished(key, url.toUtf8(), Form::Key);
    return key;
}
