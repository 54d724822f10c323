/*
 * Computes zlib's CRC-32 over byte arrays, over the bytes Files::encodeText gives for a text, or
 * over a device read in fixed chunks. All three go through one helper that splits long inputs.
 */
#include "foundation/Crc32.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include <QIODevice>

#include "foundation/Files.h"

namespace {

constexpr qint64 kChunkSize = 8192;

/// zlib's CRC-32 works on tables of several bytes at a time; it takes at most 4 GB per call.
uLong update(uLong crc, const char* data, qsizetype length)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(data);
    while (length > 0) {
        // crc32 takes its length as uInt, so longer inputs are fed in pieces of at most that size.
        const uInt chunk = uInt(std::min<qsizetype>(length, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return crc;
}

} // namespace

qint32 Crc32::ofBytes(const QByteArray& bytes) const
{
    // crc32(0, Z_NULL, 0) yields the starting value; the unsigned result is reinterpreted as
    // signed.
    return qint32(quint32(update(crc32(0L, Z_NULL, 0), bytes.constData(), bytes.size())));
}

qint32 Crc32::ofString(const QString& text) const
{
    return ofBytes(Files::encodeText(text));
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
