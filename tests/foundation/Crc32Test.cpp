/*
 * Checks Crc32 on bytes, on texts and on a readable stream, and that all three agree for the same
 * data. The values are compared as signed 32-bit integers, and empty input gives 0.
 */
#include "foundation/Crc32.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

TEST(Crc32, StandardCheckValuesAsSigned32Bit)
{
    const Crc32 crc;
    // The standard check value for the nine digits, read as a signed 32-bit integer, is negative.
    EXPECT_EQ(crc.ofBytes(QByteArrayLiteral("123456789")), -873187034);
    EXPECT_EQ(crc.ofBytes(QByteArray()), 0);
    EXPECT_EQ(crc.ofString(QString()), 0);
    EXPECT_EQ(crc.ofString(QStringLiteral("The quick brown fox jumps over the lazy dog")), 0x414FA339);
}

TEST(Crc32, TextsHashTheirUtf8Bytes)
{
    const Crc32 crc;
    const QString text = QString::fromUtf8("http://example.com/\xC3\xBC"
                                           "ber");
    EXPECT_EQ(crc.ofString(text), crc.ofBytes(text.toUtf8()));
    // The Latin-1 bytes of the non-ASCII character differ from its UTF-8 bytes, so the two values
    // must differ.
    EXPECT_NE(crc.ofString(text), crc.ofBytes(text.toLatin1()));
}

TEST(Crc32, StreamReadInChunksGivesTheSameValue)
{
    QByteArray data;
    // The data is 20000 bytes so that ofFile has to read it in more than one chunk.
    for (int i = 0; i < 20000; ++i)
        data += char(i * 7);
    QBuffer stream(&data);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));

    const Crc32 crc;
    EXPECT_EQ(crc.ofFile(stream), crc.ofBytes(data));

    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // An empty stream gives 0, the same value as empty bytes.
    EXPECT_EQ(crc.ofFile(empty), 0);
}
