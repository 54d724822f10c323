#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

/// CRC-32 (IEEE 802.3, as in zlib and PNG) of bytes, texts and streams, as a signed 32-bit number:
/// "123456789" gives -873187034 (CBF43926 hexadecimal); nothing gives 0.
class Crc32
{
public:
    /// CRC-32 of the bytes.
    qint32 ofBytes(const QByteArray& bytes) const;

    /// CRC-32 of the text's UTF-8 bytes.
    qint32 ofString(const QString& text) const;

    /// CRC-32 of everything the stream delivers from its current position, read 8,192 bytes at a time
    /// until a read gives nothing or fails.
    qint32 ofFile(QIODevice& stream) const;
};
