#include "foundation/Crc32.h"

#include <QIODevice>

#include "foundation/Files.h"

namespace {

constexpr quint32 kPolynomial = 0xEDB88320u; // IEEE 802.3, reflected
constexpr qint64 kChunkSize = 8192;

} // namespace

Crc32::Crc32()
{
    for (quint32 i = 0; i < 256; ++i) {
        quint32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
        m_table[i] = value;
    }
}

quint32 Crc32::update(quint32 crc, const char* data, qsizetype length) const
{
    for (qsizetype i = 0; i < length; ++i)
        crc = (crc >> 8) ^ m_table[(crc ^ quint8(data[i])) & 0xFFu];
    return crc;
}

qint32 Crc32::ofBytes(const QByteArray& Buffer) const
{
    return qint32(~update(0xFFFFFFFFu, Buffer.constData(), Buffer.size()));
}

qint32 Crc32::ofString(const QString& p_str) const
{
    return ofBytes(Files::encodeText(p_str));
}

qint32 Crc32::ofFile(QIODevice& stream) const
{
    quint32 crc = 0xFFFFFFFFu;
    char buffer[kChunkSize];
    while (true) {
        const qint64 delivered = stream.read(buffer, kChunkSize);
        if (delivered <= 0)
            break;
        crc = update(crc, buffer, delivered);
    }
    return qint32(~crc);
}
