#include "foundation/Crc32.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include <QIODevice>
#include <QStringEncoder>

namespace {

constexpr qint64 kChunkSize = 8192;

/// UTF-16 code units converted per step: at most three UTF-8 bytes each, so their bytes fit the buffer.
constexpr qsizetype kUnitsPerStep = kChunkSize / 3;

/// zlib's CRC-32 works on tables of several bytes at a time; it takes at most 4 GB per call.
uLong update(uLong crc, const char* data, qsizetype length)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(data);
    while (length > 0) {
        const uInt chunk = uInt(std::min<qsizetype>(length, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return crc;
}

uLong update(uLong crc, const QByteArray& bytes)
{
    return update(crc, bytes.constData(), bytes.size());
}

} // namespace

qint32 Crc32::ofBytes(const QByteArray& bytes) const
{
    return qint32(quint32(update(crc32(0L, Z_NULL, 0), bytes.constData(), bytes.size())));
}

qint32 Crc32::ofString(const QString& text) const
{
    // Converted a piece at a time into one buffer rather than into a copy of the whole text. No piece ends
    // inside a surrogate pair, and each is converted on its own, so the bytes are those of QString::toUtf8.
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[kChunkSize];
    const QStringView rest(text);
    for (qsizetype at = 0; at < rest.size();) {
        qsizetype units = std::min(kUnitsPerStep, rest.size() - at);
        if (at + units < rest.size() && rest.at(at + units - 1).isHighSurrogate()
            && rest.at(at + units).isLowSurrogate())
            --units;
        const QStringView piece = rest.mid(at, units);
        const char* end = toUtf8.appendToBuffer(buffer, piece);
        if (toUtf8.hasError()) {
            // A stray surrogate: the encoder marks it otherwise than QString::toUtf8 does.
            toUtf8.resetState();
            crc = update(crc, piece.toUtf8());
        } else {
            crc = update(crc, buffer, end - buffer);
        }
        at += units;
    }
    return qint32(quint32(crc));
}

qint32 Crc32::ofFile(QIODevice& stream) const
{
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[kChunkSize];
    while (true) {
        const qint64 delivered = stream.read(buffer, kChunkSize);
        if (delivered <= 0)
            break;
        crc = update(crc, buffer, delivered);
    }
    return qint32(quint32(crc));
}
