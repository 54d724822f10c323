/*
 * Tests the exchange-file codec. Typed values are written as a kind letter, a colon and text, and
 * are read back the same way. Field lines are escaped, character references are decoded, and a
 * scanner turns file bytes into sections of records, each record a list of name and typed-text
 * pairs. parse works on bytes in memory and read works on a file path; both yield an
 * ExchangeContent that says whether it is broken and why. Most tests build a tiny document by
 * hand, parse it and pull one section back out through recordsOf.
 */
#include "store/ExchangeFile.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "foundation/DateSerial.h"
#include "store/Connections.h"

namespace {

/// Every record of a section, decoded.
QList<ExchangeRecord> recordsOf(const ExchangeContent& content, const QString& section)
{
    // The list is filled through forEachRecord, so a section that is absent or has no records
    // gives an empty list, and value(0) on that list gives a default record.
    QList<ExchangeRecord> records;
    content.forEachRecord(section, [&records](const ExchangeRecord& record) { records.append(record); });
    return records;
}

// Builds the DateSerial that date columns hold from calendar parts, so cases can state their dates
// readably.
DateSerial dateOf(int year, int month, int day, int hour, int minute, int second)
{
    return toDateSerial(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

/// Sets the default locale for the lifetime of the object.
class LocaleScope
{
public:
    // The member is default-constructed before this body runs, so it holds the default locale from
    // before the switch. The destructor can then put it back even when the test returns early.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }

    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

TEST(ExchangeFileTest, TypedValuesFollowTheColumnKind)
{
    // One row per conversion: the input, the column kind it is written for and the exact typed
    // text expected, where empty text means nothing is written.
    struct Case
    {
        QVariant value;
        ExchangeKind kind;
        const char* typed;
    };

    // Whole numbers lose any trailing .0 (100.0 gives N:100) and long fractions are cut, as
    // 0.1234567890123 becomes N:0.123456789. A yes/no -1 is written B:1. Null values of any type,
    // a null string, and text that is not a number in a Number column all give empty text.
    const Case kCases[] = {
        {0.5, ExchangeKind::Number, "N:0.5"},
        {30, ExchangeKind::Number, "N:30"},
        {100.0, ExchangeKind::Number, "N:100"},
        {0, ExchangeKind::Number, "N:0"},
        {-1404, ExchangeKind::Number, "N:-1404"},
        {qlonglong(-2147483647), ExchangeKind::Number, "N:-2147483647"},
        {0.1234567890123, ExchangeKind::Number, "N:0.123456789"},
        {-1, ExchangeKind::YesNo, "B:1"},
        {0, ExchangeKind::YesNo, "B:0"},
        {dateOf(2007, 12, 28, 14, 5, 9), ExchangeKind::Date, "D:2007-12-28T14:05:09+00:00"},
        {QStringLiteral("Shop"), ExchangeKind::Text, "S:Shop"},
        {QString(), ExchangeKind::Text, ""},
        {QVariant(QMetaType(QMetaType::QString)), ExchangeKind::Text, ""},
        {QVariant(QMetaType(QMetaType::Double)), ExchangeKind::Number, ""},
        {QStringLiteral("abc"), ExchangeKind::Number, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        // The expected text doubles as the trace label, so a failing row is named by its output.
        EXPECT_EQ(ExchangeFile::typedValue(c.value, c.kind), QString::fromUtf8(c.typed));
    }
}

TEST(ExchangeFileTest, TypedValuesReadBack)
{
    struct Case
    {
        const char* typed;
        QVariant value;
    };

    // The letter before the colon may be lower case, and text keeps its inner blanks. A comma
    // decimal or an empty number reads as invalid, while B:yes reads as false rather than invalid.
    // A date with an offset becomes the same instant, so 15:05 at +01:00 equals 14:05 at +00:00.
    // An unknown letter or an unparseable date gives an invalid value.
    const Case kCases[] = {
        {"S:two  blanks", QStringLiteral("two  blanks")},
        {"s:lower type", QStringLiteral("lower type")},
        {"N:0.5", 0.5},
        {"N:-1404", -1404.0},
        {"N:1404", 1404.0},
        {"N:1,5", QVariant()},
        {"B:1", true},
        {"B:0", false},
        {"B:yes", false},
        {"D:2007-12-28T14:05:09+00:00", dateOf(2007, 12, 28, 14, 5, 9)},
        {"D:2007-12-28T15:05:09+01:00", dateOf(2007, 12, 28, 14, 5, 9)},
        {"N:", QVariant()},
        {"X:1", QVariant()},
        {"D:not a date", QVariant()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        const QVariant value = ExchangeFile::readTypedValue(QString::fromUtf8(c.typed));
        // Validity is checked fatally first, so the comparison below never runs on a result of the
        // wrong shape.
        ASSERT_EQ(value.isValid(), c.value.isValid());
        // Doubles are compared within 1e-9 because a text-to-number conversion need not reproduce
        // the literal bit for bit; every other kind, dates included, must match exactly.
        if (c.value.typeId() == QMetaType::Double)
            EXPECT_NEAR(value.toDouble(), c.value.toDouble(), 1e-9);
        else
            EXPECT_EQ(value, c.value);
    }
}

TEST(ExchangeFileTest, NumbersIgnoreTheLocale)
{
    // A locale-aware conversion would use a comma decimal under this locale, yet both directions
    // must still use a dot.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));

    EXPECT_EQ(ExchangeFile::typedValue(1234.5, ExchangeKind::Number), QStringLiteral("N:1234.5"));
    EXPECT_EQ(ExchangeFile::readTypedValue(QStringLiteral("N:0.5")).toDouble(), 0.5);
}

TEST(ExchangeFileTest, ColumnsTakeOnlyValuesOfTheirKind)
{
    // A yes/no column stores -1 both for true and for a nonzero number such as 5.0. Text that
    // parses as a number becomes a double, a bool offered to a date column is refused as invalid,
    // and a number offered to a text column becomes its text.
    EXPECT_EQ(ExchangeFile::columnValue(true, ExchangeKind::YesNo), QVariant(-1));
    EXPECT_EQ(ExchangeFile::columnValue(5.0, ExchangeKind::YesNo), QVariant(-1));
    EXPECT_EQ(ExchangeFile::columnValue(QStringLiteral("12"), ExchangeKind::Number), QVariant(12.0));
    EXPECT_FALSE(ExchangeFile::columnValue(QStringLiteral("twelve"), ExchangeKind::Number).isValid());
    EXPECT_FALSE(ExchangeFile::columnValue(true, ExchangeKind::Date).isValid());
    EXPECT_EQ(ExchangeFile::columnValue(0.5, ExchangeKind::Text), QVariant(QStringLiteral("0.5")));
    // The kind depends on the column name as well as its declared type: DateLastCrawl and Priority
    // are both REAL but give Date and Number. A column with no declared type falls back to Text.
    EXPECT_EQ(ExchangeFile::columnKind(QStringLiteral("include"), QStringLiteral("INTEGER")),
              ExchangeKind::YesNo);
    EXPECT_EQ(ExchangeFile::columnKind(QStringLiteral("DateLastCrawl"), QStringLiteral("REAL")),
              ExchangeKind::Date);
    EXPECT_EQ(ExchangeFile::columnKind(QStringLiteral("Priority"), QStringLiteral("REAL")),
              ExchangeKind::Number);
    EXPECT_EQ(ExchangeFile::columnKind(QStringLiteral("Extra"), QString()), ExchangeKind::Text);
}

TEST(ExchangeFileTest, EscapingRoundTrips)
{
    // The text mixes a CR LF pair, accented and euro letters, markup with an existing &amp;,
    // quotes, a character outside the basic plane and the range from DEL through the C1 controls.
    const QString text = QStringLiteral(
        "Not found\r\nÜbersicht 5 € <b>&amp;</b> \"it's\" \U0001F600 \u007F\u0080\u0096\u009F");
    // fieldLine indents by six spaces, wraps the value in tags named after the field and writes
    // non-ASCII and control characters as decimal references. For example CR LF becomes
    // &#13;&#10;, and the & of &amp; is escaped again, giving &amp;amp;.
    const QString line = ExchangeFile::fieldLine(QStringLiteral("Custom404"), QStringLiteral("S:") + text);

    EXPECT_TRUE(line.startsWith(
        QStringLiteral("      <Custom404>S:Not found&#13;&#10;&#220;bersicht 5 &#8364; &lt;b&gt;&amp;amp;")));
    EXPECT_TRUE(line.endsWith(QStringLiteral(" &#127;&#128;&#150;&#159;</Custom404>")));
    // Every character is below 128, so the line is pure ASCII and its bytes are the same in UTF-8
    // and Windows-1252.
    for (const QChar c : line)
        EXPECT_LT(c.unicode(), 128);
    // The line is wrapped in the minimal root, table and record tags and parsed back; decoding
    // must restore the original text exactly.
    const ExchangeRecord record =
        recordsOf(
            ExchangeFile::parse((QStringLiteral("<QuarrimondelProject><TABLE Name=\"Projects\"><RECORD>")
                                 + line + QStringLiteral("</RECORD></TABLE></QuarrimondelProject>"))
                                    .toUtf8()),
            QStringLiteral("Projects"))
            .value(0);
    ASSERT_EQ(record.fields.size(), 1);
    EXPECT_EQ(record.fields.first().second, QStringLiteral("S:") + text);
}

TEST(ExchangeFileTest, DecodingIsOnePass)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    // Each reference is expanded only once, so &amp;lt; yields &lt; and not <. Leading zeros are
    // allowed, and two references forming a surrogate pair join into one character, like a single
    // reference above the basic plane. An empty or hex reference, &nbsp;, a bare & and a number
    // too large are all left as written.
    const Case kCases[] = {
        {"a&#13;&#10;b", "a\r\nb"},
        {"&amp;lt;", "&lt;"},
        {"&#38;#60;", "&#60;"},
        {"&apos;&quot;&gt;", "'\">"},
        {"&#0220;", "\xc3\x9c"},
        {"&#55357;&#56832;", "\xf0\x9f\x98\x80"},
        {"&#128512;", "\xf0\x9f\x98\x80"},
        {"&#;&#x41;&nbsp;&", "&#;&#x41;&nbsp;&"},
        {"&#99999999999999;", "&#99999999999999;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ExchangeFile::decode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(ExchangeFileTest, ScannerFindsRecordsAndFields)
{
    // Tag and attribute names vary in case, and the last table holds a field with no end tag.
    const QString text = QStringLiteral(
        "<quarrimondelproject>"
        "<table "
        "name=\"urls\"><RECORD><FullURL>S:a</FullURL></RECORD><RECORD><fullurl>S:b</FULLURL></RECORD></table>"
        "<TABLE Name=\"ParamDrop\"><record><ParamText>S:x</ParamText></record></TABLE>"
        "<TABLE Name=\"URLBan\"><RECORD><Url>S:c</Url><Other>S:d<Third>S:e</Third></RECORD></TABLE>"
        "</QUARRIMONDELPROJECT>");

    const ExchangeContent content = ExchangeFile::parse(text.toUtf8());

    ASSERT_FALSE(content.isBroken());
    // Section lookup ignores case, so the table named "urls" is found as "URLs", while each field
    // keeps its name as written.
    const QList<ExchangeRecord> urls = recordsOf(content, QStringLiteral("URLs"));
    EXPECT_EQ(content.recordCount(QStringLiteral("URLs")), 2);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls.at(1).fields.value(0), qMakePair(QStringLiteral("fullurl"), QStringLiteral("S:b")));
    EXPECT_TRUE(content.hasSection(QStringLiteral("ParamDrop")));
    EXPECT_TRUE(
        recordsOf(content, QStringLiteral("ParamDrop")).isEmpty()); // record tags count in upper case only
    const QList<ExchangeRecord> bans = recordsOf(content, QStringLiteral("URLBan"));
    ASSERT_EQ(bans.size(), 1);
    EXPECT_EQ(bans.first().fields.size(), 1); // the field without its end ends the record
    // A table that never appears is absent, unlike ParamDrop, which exists with no records.
    EXPECT_FALSE(content.hasSection(QStringLiteral("Projects")));
}

TEST(ExchangeFileTest, TextsAreUtf8OrElseWindows1252)
{
    struct Case
    {
        QByteArray value;
        const char* read; // UTF-8
    };

    // Field bytes that are valid UTF-8 are read as UTF-8; otherwise they are read as Windows-1252,
    // so both cases must give the same text.
    const Case kCases[] = {
        {"S:Caf\xc3\xa9 \xe2\x82\xac", "S:Caf\xc3\xa9 \xe2\x82\xac"},
        // Not valid UTF-8: an older file in the Windows code page.
        {"S:Caf\xe9 \x80", "S:Caf\xc3\xa9 \xe2\x82\xac"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.read);
        const ExchangeContent content =
            ExchangeFile::parse("<QuarrimondelProject><TABLE Name=\"Projects\"><RECORD><Custom404>" + c.value
                                + "</Custom404></RECORD></TABLE></QuarrimondelProject>");
        const QList<ExchangeRecord> records = recordsOf(content, QStringLiteral("Projects"));
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first().fields.value(0).second, QString::fromUtf8(c.read));
    }
}

TEST(ExchangeFileTest, IncompleteFilesAreBroken)
{
    // A well-formed file with CR LF breaks and indentation, which must parse cleanly before its
    // damaged variants are tried.
    const QString complete =
        QStringLiteral("<QuarrimondelProject>\r\n  <TABLE Name=\"URLS\">\r\n    <RECORD>\r\n"
                       "      <FullURL>S:http://a/</FullURL>\r\n    </RECORD>\r\n  </TABLE>\r\n"
                       "</QuarrimondelProject>\r\n");
    ASSERT_FALSE(ExchangeFile::parse(complete.toUtf8()).isBroken());
    // Each case is broken: no bytes at all, text with no tags, a root never closed, or a table or
    // record left open while the tags around it still close.
    const QString cases[] = {
        QString(),
        QStringLiteral("just text"),
        complete.left(complete.indexOf(QStringLiteral("</QuarrimondelProject>"))),
        QString(complete).remove(QStringLiteral("  </TABLE>\r\n")),
        QString(complete).remove(QStringLiteral("    </RECORD>\r\n")),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(qPrintable(text));
        EXPECT_TRUE(ExchangeFile::parse(text.toUtf8()).isBroken());
    }
}

TEST(ExchangeFileTest, AFileIsReadInPiecesWithTagsAcrossEveryPieceBoundary)
{
    // Records of growing size put every kind of tag across the reader's 64 KiB pieces somewhere.
    QByteArray text = "<?xml version=\"1.0\"?>\r\n<QuarrimondelProject>\r\n<TABLE Name=\"URLS\">\r\n";
    QStringList expected;
    // Each record also carries a Stray field whose value holds "<<". When a piece boundary cuts
    // through it, a < inside a value must still not be taken for the start of a tag.
    for (int n = 0; n < 700; ++n) {
        const QString url = QStringLiteral("http://www.example.com/") + QString(n, QLatin1Char('p'));
        expected << url;
        text += "<RECORD><FullURL>S:" + url.toUtf8() + "</FullURL><Stray>S:a<<b</Stray></RECORD>\r\n";
    }
    text += "</TABLE>\r\n</QuarrimondelProject>\r\n";
    // More than four pieces makes sure many boundaries fall inside records.
    ASSERT_GT(text.size(), 4 * 64 * 1024);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    // read goes through the file on disk, unlike parse, so it is the path that reads in pieces.
    const ExchangeContent content = ExchangeFile::read(path);

    ASSERT_FALSE(content.isBroken()) << content.problem().toStdString();
    EXPECT_EQ(content.recordCount(QStringLiteral("URLs")), 700);
    QStringList urls;
    QStringList strays;
    content.forEachRecord(QStringLiteral("URLs"), [&](const ExchangeRecord& record) {
        // mid(2) drops the "S:" prefix so the value can be compared with the plain URLs.
        urls << record.fields.value(0).second.mid(2);
        strays << record.fields.value(1).second;
    });
    EXPECT_EQ(urls, expected);
    EXPECT_EQ(strays, QStringList(700, QStringLiteral("S:a<<b")));
}

TEST(ExchangeFileTest, OverlongFieldsAndTagsKeepTheirBounds)
{
    const QByteArray longValue(ExchangeScanner::kMaxFieldBytes + 1, 'v');
    // The value is one byte over the field limit; the tag-like text starts with < and runs ten
    // bytes past the tag limit.
    const QByteArray longTag = "<" + QByteArray(ExchangeScanner::kMaxTagBytes + 10, 'n');
    const ExchangeContent content = ExchangeFile::parse("<QuarrimondelProject><TABLE Name=\"URLBan\">"
                                                        "<RECORD><Url>S:"
                                                        + longValue
                                                        + "</Url><Kept>S:k</Kept></RECORD>"
                                                          "<RECORD><Url>S:"
                                                        + longTag
                                                        + "</Url></RECORD>"
                                                          "</TABLE></QuarrimondelProject>");

    const QList<ExchangeRecord> records = recordsOf(content, QStringLiteral("URLBan"));

    // The overlong field is dropped and counted, while its record and the next field survive. The
    // overlong tag-like text is not taken as a tag, so it stays verbatim inside the Url value.
    ASSERT_EQ(records.size(), 2);
    ASSERT_EQ(records[0].fields.size(), 1);
    EXPECT_EQ(records[0].fields[0], qMakePair(QStringLiteral("Kept"), QStringLiteral("S:k")));
    EXPECT_EQ(content.droppedFields(), 1);
    ASSERT_EQ(records[1].fields.size(), 1);
    EXPECT_EQ(records[1].fields[0].second, QStringLiteral("S:") + QString::fromLatin1(longTag));
}

TEST(ExchangeFileTest, TheOpenDatabasesFilesAreNeverRead)
{
    StoreTestDb db;
    db.makePair();
    Connections::open();
    // After makePair and Connections::open, the main file and the queue's -wal file belong to open
    // databases.
    for (const QString& file : {db.mainPath(), db.queuePath() + QStringLiteral("-wal")}) {
        SCOPED_TRACE(file.toStdString());
        // read refuses such a file, and its problem is the same text that Connections::readRefusal
        // gives for that path.
        const ExchangeContent content = ExchangeFile::read(file);
        EXPECT_TRUE(content.isBroken());
        EXPECT_TRUE(content.belongsToOpenDatabase());
        EXPECT_FALSE(Connections::readRefusal(file).isEmpty());
        EXPECT_EQ(content.problem(), Connections::readRefusal(file));
    }
    // A file that cannot be read is broken for a reason of its own.
    const ExchangeContent missing = ExchangeFile::read(db.file(QStringLiteral("missing.xml")));
    EXPECT_TRUE(missing.isBroken());
    EXPECT_FALSE(missing.belongsToOpenDatabase());
}
