/*
 * Checks the text pieces that SitemapWriter builds in static functions. Each test runs a table of
 * inputs through one function and compares the exact output, and SCOPED_TRACE names the failing
 * input. The pieces are the changefreq word from a day count, the two-decimal priority, the W3C
 * lastmod text from a day-number serial, the part and index file names derived from one target
 * path, a whole url element, the header comment and an index entry. Unreadable input is expected
 * to give an empty text or a dropped element rather than an error. The priority text is also
 * checked under a decimal-comma locale, through CommaLocale.
 */
#include <clocale>
#include <limits>
#include <optional>

#include <QLocale>

#include <gtest/gtest.h>

#include "foundation/DateText.h"
#include "generators/SitemapWriter.h"

namespace {

// The table pins each band at or next to its edges: 0 gives always, 6 is still daily, 7 to 29 give
// weekly, 30 to 299 monthly, 300 to 899 yearly, and 900 on gives never.
TEST(SitemapTextTest, ChangeFrequencyWords)
{
    struct Case
    {
        qint32 days;
        const char* word;
    };

    // The -999 case shows that a negative count falls to daily instead of matching the always of
    // 0.
    const Case kCases[] = {{0, "always"},
                           {6, "daily"},
                           {7, "weekly"},
                           {29, "weekly"},
                           {30, "monthly"},
                           {299, "monthly"},
                           {300, "yearly"},
                           {365, "yearly"},
                           {899, "yearly"},
                           {900, "never"},
                           {999, "never"},
                           {-999, "daily"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(SitemapWriter::changeFreq(c.days), QLatin1String(c.word));
    }
}

/// Switches the C and Qt locales to one with a decimal comma for the life of the object.
class CommaLocale
{
public:
    // The previous Qt default is captured in the member initializer, before setDefault replaces
    // it, so the destructor can put it back.
    CommaLocale()
        : m_previous(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // C locale names differ between systems, so the names are tried in turn and the first one
        // setlocale accepts stays; the French locale also writes a decimal comma. If none is
        // installed, only the Qt side changes.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
    }

    ~CommaLocale()
    {
        // LC_NUMERIC goes back to "C", not to whatever it was before the constructor ran.
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(m_previous);
    }

private:
    QLocale m_previous;
};

TEST(SitemapTextTest, PriorityHasTwoDecimalsAndAPointUnderEveryLocale)
{
    struct Case
    {
        QVariant value;
        const char* text;
    };

    // Out-of-range values clamp: 1.2 becomes 1.00, and -0.3 and -0.0 become 0.00 without a minus
    // sign. A null, a word and NaN all give 0.00, while the text "0.8" is read as a number. 0.125
    // gives 0.12, so this halfway value is not rounded up.
    const Case kCases[] = {{0.5, "0.50"},
                           {1.2, "1.00"},
                           {-0.3, "0.00"},
                           {-0.0, "0.00"},
                           {0.125, "0.12"},
                           {QVariant(), "0.00"},
                           {0.333, "0.33"},
                           {QStringLiteral("0.8"), "0.80"},
                           {QStringLiteral("high"), "0.00"},
                           {std::numeric_limits<double>::quiet_NaN(), "0.00"}};
    // The same table runs twice, the second time with CommaLocale alive; the optional destroys it
    // at the end of that iteration, so the changed locale ends with the loop.
    for (const bool comma : {false, true}) {
        std::optional<CommaLocale> locale;
        if (comma)
            locale.emplace();
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.value.toString().toStdString() << (comma ? " (comma)" : ""));
            EXPECT_EQ(SitemapWriter::priorityText(c.value), QLatin1String(c.text));
        }
    }
}

TEST(SitemapTextTest, LastmodOnlyForReadableDates)
{
    struct Case
    {
        QVariant value;
        const char* text;
    };

    // 39087.5729 is 5 January 2007 13:45:09 (day numbers count from 30 December 1899).
    const double jan5 = 39087.0 + (13 * 3600 + 45 * 60 + 9) / 86400.0;
    // Only the readable serial gives text. Zero, the 2.0 marker, null, a word, both huge serials
    // and infinity each give the empty text.
    const Case kCases[] = {{jan5, "2007-01-05T13:45:09+00:00"},
                           {QVariant(), ""},
                           {0.0, ""},
                           // What earlier crawls stored for a page without a change date.
                           {2.0, ""},
                           {QStringLiteral("yesterday"), ""},
                           {1.0e9, ""},
                           {-1.0e9, ""},
                           {std::numeric_limits<double>::infinity(), ""}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(SitemapWriter::lastmodText(c.value), QLatin1String(c.text));
    }
}

// Both functions get the same serials and must agree; the test sets no text of its own, so a
// change to the rounding or calendar rules of either shows up here. With days counted from 30
// December 1899, serial 60.0 is 28 February 1900 and 61.0 is 1 March 1900, on either side of the
// leap day 1900 lacks.
TEST(SitemapTextTest, LastmodMatchesTheDateWriter)
{
    // Rounding to the second at the end of a day, leap days, century years (1900 and 2100 without a leap
    // day, 2000 with one), old and far dates.
    const double kSerials[] = {1.0,
                               36585.5,
                               39087.99999,
                               39087.999994,
                               39087.0000058,
                               43890.75,
                               60.0,
                               61.0,
                               36584.0,
                               73109.0,
                               73110.0,
                               2958465.5,
                               -1.25,
                               -600000.1};
    for (const double serial : kSerials) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(SitemapWriter::lastmodText(serial), DateText::toW3cDateTime(serial));
    }
}

TEST(SitemapTextTest, PartAndIndexNames)
{
    struct Case
    {
        const char* target;
        int part;
        const char* name;
    };

    // Part 1 keeps the target name. Any other number goes before the last extension only, so
    // my.map.xml becomes my.map3.xml. A dot in a folder name is not taken for an extension: a name
    // without one gets the number or -index at its end.
    const Case kCases[] = {{"/sites/a/sitemap.xml", 1, "/sites/a/sitemap.xml"},
                           {"/sites/a/sitemap.xml", 2, "/sites/a/sitemap2.xml"},
                           {"/sites/a/sitemap.xml", 12, "/sites/a/sitemap12.xml"},
                           {"/sites/a/sitemap.xml", 0, "/sites/a/sitemap-index.xml"},
                           {"/sites/a/my.map.xml", 3, "/sites/a/my.map3.xml"},
                           {"/sites/a.b/sitemap", 2, "/sites/a.b/sitemap2"},
                           {"/sites/a.b/sitemap", 0, "/sites/a.b/sitemap-index"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.part);
        const QString target = QString::fromUtf8(c.target);
        // Part 0 in the table stands for the index file, which has a function of its own.
        const QString name =
            c.part == 0 ? SitemapWriter::indexFileName(target) : SitemapWriter::partFileName(target, c.part);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }
}

TEST(SitemapTextTest, UrlLineCarriesTheElementsAskedFor)
{
    UrlRow row;
    row.FullURL = QStringLiteral("http://www.example.com/a&b");
    row.DateLastChange = 39087.5;
    row.Frequency = 7;
    row.Priority = 0.5;
    // The three flags select lastmod, changefreq and priority in that order. The ampersand in the
    // URL is escaped, serial 39087.5 is noon on 5 January 2007, 7 days gives weekly, and the line
    // ends in CR LF.
    EXPECT_EQ(SitemapWriter::urlLine(row, {true, true, true}),
              "<url><loc>http://www.example.com/a&amp;b</loc><lastmod>2007-01-05T12:00:00+00:00</lastmod>"
              "<changefreq>weekly</changefreq><priority>0.50</priority></url>\r\n");
    EXPECT_EQ(SitemapWriter::urlLine(row, {false, false, false}),
              "<url><loc>http://www.example.com/a&amp;b</loc></url>\r\n");

    // A value that cannot be read loses its element, not the URL.
    row.DateLastChange = QStringLiteral("soon");
    // With 70000 days the changefreq element is left out here, although changeFreq alone gives
    // never for 999; the word "soon" loses lastmod. The loc element is still written.
    row.Frequency = 70000;
    EXPECT_EQ(SitemapWriter::urlLine(row, {true, true, false}),
              "<url><loc>http://www.example.com/a&amp;b</loc></url>\r\n");

    // A null URL gives an empty result instead of a url element with an empty loc.
    row.FullURL = QVariant();
    EXPECT_TRUE(SitemapWriter::urlLine(row, {true, true, true}).isEmpty());
}

TEST(SitemapTextTest, CommentNeverHoldsADoubleHyphen)
{
    // The version text has a double hyphen inside and three hyphens at its end. XML allows neither
    // in a comment: no "--" inside, and no "-" just before the closing "-->".
    const QByteArray header = SitemapWriter::header(false, QStringLiteral("v2.00 rev. 1 -- test---"));
    // The + 4 skips the opening "<!--" itself, so its hyphens are not counted as part of the body.
    const qsizetype start = header.indexOf("<!--") + 4;
    const qsizetype end = header.indexOf("-->", start);
    ASSERT_GT(end, start);
    const QByteArray body = header.mid(start, end - start);
    EXPECT_FALSE(body.contains("--")) << body.constData();
    EXPECT_FALSE(body.endsWith('-'));
}

TEST(SitemapTextTest, IndexLineResolvesTheEncodedFileNameAgainstTheMainUrl)
{
    // toDateSerial turns 1 March 2024 08:30 into a day-number serial, the form indexLine takes for
    // its lastmod.
    const DateSerial utc = toDateSerial(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 0)));
    // Only the file name is used: its space becomes %20 and it is resolved against the main URL,
    // so the /out folder never appears in loc.
    EXPECT_EQ(SitemapWriter::indexLine(
                  QStringLiteral("/out/site map2.xml.gz"), QStringLiteral("http://www.example.com/"), utc),
              "<sitemap><loc>http://www.example.com/site%20map2.xml.gz</loc>"
              "<lastmod>2024-03-01T08:30:00+00:00</lastmod></sitemap>\r\n");
    // A main URL such as x-no-project-x cannot serve as a base, so the result is an empty line,
    // not a loc of the bare file name.
    EXPECT_TRUE(SitemapWriter::indexLine(
                    QStringLiteral("/out/sitemap2.xml.gz"), QStringLiteral("x-no-project-x"), utc)
                    .isEmpty());
}

} // namespace
