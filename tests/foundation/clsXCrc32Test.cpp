/*
 * Tests for clsXCrc32, checking its results against known CRC-32 values returned as signed 32-bit
 * numbers. They also check that a text is hashed through its UTF-8 bytes, and that a value read
 * from an open stream matches the value for the same bytes held in memory.
 */
#include "foundation/clsXCrc32.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

TEST(Crc32, StandardCheckValuesAsSigned32Bit)
{
    const clsXCrc32 crc;
    // The value is negative because the result is a signed 32-bit number; empty input, as bytes or
    // as text, gives 0.
    EXPECT_EQ(crc.GetByteArrayCrc32(QByteArrayLiteral("123456789")), -873187034);
    EXPECT_EQ(crc.GetByteArrayCrc32(QByteArray()), 0);
    EXPECT_EQ(crc.GetStringCrc32(QString()), 0);
    EXPECT_EQ(crc.GetStringCrc32(QStringLiteral("The quick brown fox jumps over the lazy dog")), 0x414FA339);
}

TEST(Crc32, TextsHashTheirUtf8Bytes)
{
    const clsXCrc32 crc;
    const QString text = QString::fromUtf8("http://example.com/\xC3\xBC"
                                           "ber");
    EXPECT_EQ(crc.GetStringCrc32(text), crc.GetByteArrayCrc32(text.toUtf8()));
    // "ü" is one Latin-1 byte but two UTF-8 bytes, so hashing the Latin-1 form gives a different
    // value.
    EXPECT_NE(crc.GetStringCrc32(text), crc.GetByteArrayCrc32(text.toLatin1()));
}

TEST(Crc32, StreamReadInChunksGivesTheSameValue)
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += char(i * 7);
    QBuffer stream(&data);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));

    const clsXCrc32 crc;
    EXPECT_EQ(crc.GetFileCrc32(stream), crc.GetByteArrayCrc32(data));

    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // An empty but open stream gives 0, the same as an empty byte array.
    EXPECT_EQ(crc.GetFileCrc32(empty), 0);
}
