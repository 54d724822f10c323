#include "foundation/Crc32.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include "foundation/Files.h"

TEST(Crc32, StandardCheckValuesAsSigned32Bit)
{
    const Crc32 crc;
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
    EXPECT_NE(crc.ofString(text), crc.ofBytes(text.toLatin1()));
}

/// Long texts are hashed a piece at a time: the value must stay that of the whole text's UTF-8 bytes,
/// wherever a piece ends (a surrogate pair or a stray surrogate on the seam, at the end).
TEST(Crc32, LongTextsHashTheirUtf8BytesWhereverAPieceEnds)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    const QByteArray utf8Page =
        "<html><head><title>\xC3\xBC\xE2\x82\xAC</title></head>" + QByteArray(9000, 'a');
    const QByteArray windows1252Page = "<html><title>\xFC\x80</title>" + QByteArray(9000, 'b') + "\x9C";
    QList<QString> texts = {
        QString(20000, QLatin1Char('x')),
        QString(5000, QChar(0x20AC)),
        Files::decodeText(utf8Page),
        Files::decodeText("\xEF\xBB\xBF" + utf8Page),
        Files::decodeText(windows1252Page),
        QString(),
        pair,
        QString(high),
        QString(5000, QLatin1Char('x')) + high,
        low + QString(5000, QLatin1Char('x')),
    };
    // Every place of the seams of the first pieces (a few thousand units each).
    for (qsizetype at = 2700; at < 2760; ++at) {
        texts.append(QString(at, QLatin1Char('y')) + pair + QString(3000, QChar(0xE9)));
        texts.append(QString(at, QLatin1Char('y')) + high + QString(3000, QLatin1Char('z')));
        texts.append(QString(at, QChar(0xE9)) + pair + pair + low + QString(6000, QLatin1Char('z')) + high);
    }
    const Crc32 crc;
    for (const QString& text : texts)
        EXPECT_EQ(crc.ofString(text), crc.ofBytes(text.toUtf8())) << text.size();
    EXPECT_EQ(Files::decodeText(windows1252Page).at(13), QChar(0xFC)); // the fixture is no UTF-8
}

TEST(Crc32, StreamReadInChunksGivesTheSameValue)
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += char(i * 7);
    QBuffer stream(&data);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));

    const Crc32 crc;
    EXPECT_EQ(crc.ofFile(stream), crc.ofBytes(data));

    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(crc.ofFile(empty), 0);
}
