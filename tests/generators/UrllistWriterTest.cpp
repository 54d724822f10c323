/*
 * Tests UrlListWriter::writeFile through a fixture that feeds rows from a ListRowSource into
 * urllist.txt in a temporary folder. Each successful write leaves the text list and a gzip copy
 * with the same bytes, one CR LF terminated line per address. The tests cover the filtering of
 * unusable addresses, a list long enough to span several buffer flushes, a read failure that must
 * leave the earlier files in place, and the removal of repeated addresses.
 */
#include "generators/UrlListWriter.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class UrllistWriterTest : public testing::Test
{
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // failAfter goes to ListRowSource to make reading fail part-way, as the read-failure test does
    // with 5; the other tests keep -1.
    WriteResult write(QList<UrlRow> rows, qsizetype failAfter = -1)
    {
        ListRowSource source(std::move(rows), failAfter);
        NoWriteProgress progress;
        return UrlListWriter::writeFile(UrlListJob{path(u"urllist.txt"_s), 0}, source, progress);
    }

    QTemporaryDir m_dir;
};

TEST_F(UrllistWriterTest, OneLinePerUrlAsStored)
{
    struct Case
    {
        QStringList urls; // a null entry is a Null FullURL
        QByteArray bytes;
        qint64 skipped = 0;
    };

    // An empty list still writes one CR LF line. The third case skips five entries: the null
    // FullURL, the javascript: address, and the three addresses with a CR LF, a NUL or U+2028
    // inside.
    const Case kCases[] = {
        {{}, "\r\n"},
        {{QStringLiteral("http://www.example.com/"),
          QStringLiteral("http://www.example.com/a?x=1&y=2"),
          QString::fromUtf8("http://www.example.com/caf\xc3\xa9")},
         "http://www.example.com/\r\nhttp://www.example.com/a?x=1&y=2\r\nhttp://www.example.com/"
         "caf\xc3\xa9\r\n"},
        // What is no http/https address on one line stays out and is counted.
        {{QStringLiteral("http://www.example.com/a"),
          QString(),
          QStringLiteral("javascript:alert(1)"),
          QStringLiteral("http://www.example.com/x\r\nhttp://evil.example/"),
          QStringLiteral("http://www.example.com/\u0000y"),
          QStringLiteral("http://www.example.com/\u2028z"),
          QStringLiteral("http://www.example.com/b")},
         "http://www.example.com/a\r\nhttp://www.example.com/b\r\n",
         5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes.constData());
        QList<UrlRow> rows;
        for (const QString& url : c.urls)
            rows.append(makeRow(url));
        const WriteResult result = write(rows);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.urlsSkipped, c.skipped);
        EXPECT_EQ(result.files, QStringList({path(u"urllist.txt"_s), path(u"urllist.txt.gz"_s)}));
        EXPECT_EQ(readFile(path(u"urllist.txt"_s)), c.bytes);
        EXPECT_EQ(gunzipFile(path(u"urllist.txt.gz"_s)), c.bytes);
        // After each write, no temporary or extra file is left in the folder.
        EXPECT_EQ(folderEntries(m_dir.path()), QStringList({u"urllist.txt"_s, u"urllist.txt.gz"_s}));
    }
}

TEST_F(UrllistWriterTest, LongListKeepsEveryUrlWholeAndIsNeverSplit)
{
    // About 2.4 MB: several buffer flushes.
    const QList<UrlRow> rows = numberedRows(60000);
    ASSERT_TRUE(write(rows).ok());
    QByteArray expected;
    for (const UrlRow& row : rows)
        expected += row.FullURL.toString().toUtf8() + "\r\n";
    EXPECT_EQ(readFile(path(u"urllist.txt"_s)), expected);
    EXPECT_EQ(folderEntries(m_dir.path()), QStringList({u"urllist.txt"_s, u"urllist.txt.gz"_s}));
}

TEST_F(UrllistWriterTest, ReadFailureKeepsTheEarlierList)
{
    ASSERT_TRUE(write(numberedRows(2)).ok());
    const QByteArray before = readFile(path(u"urllist.txt"_s));
    const QByteArray beforeGz = readFile(path(u"urllist.txt.gz"_s));

    // Reading fails after five of the ten rows. Both existing files must keep their earlier bytes,
    // and no partial file may remain.
    const WriteResult result = write(numberedRows(10), 5);
    EXPECT_EQ(result.status, WriteStatus::ReadFailed);
    EXPECT_EQ(readFile(path(u"urllist.txt"_s)), before);
    EXPECT_EQ(readFile(path(u"urllist.txt.gz"_s)), beforeGz);
    EXPECT_EQ(folderEntries(m_dir.path()), QStringList({u"urllist.txt"_s, u"urllist.txt.gz"_s}));
}

TEST_F(UrllistWriterTest, EachAddressOnceAsTheFirstWasStored)
{
    // The percent-encoded form of märz.html counts as the same address as the Unicode one. That
    // form and the repeated a.html are counted as duplicates, and the first stored form is the one
    // written, as UTF-8.
    const WriteResult result = write({makeRow(u"http://www.example.com/m\u00e4rz.html"_s),
                                      makeRow(u"http://www.example.com/a.html"_s),
                                      makeRow(u"http://www.example.com/m%C3%A4rz.html"_s),
                                      makeRow(u"http://www.example.com/a.html"_s)});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.urlsWritten, 2);
    EXPECT_EQ(result.urlsDuplicate, 2);
    EXPECT_EQ(readFile(path(u"urllist.txt"_s)),
              "http://www.example.com/m\xC3\xA4rz.html\r\nhttp://www.example.com/a.html\r\n");
}

} // namespace
