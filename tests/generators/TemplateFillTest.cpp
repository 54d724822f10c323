/*
 * Checks template filling. rowFields turns one TemplateRow into placeholder fields, and
 * TemplateExport::fill replaces each bracketed placeholder in a template text with those fields.
 * Switches written inside a placeholder and template-wide TemplateOptions control how each value
 * is encoded. PicturePattern::format renders numbers and dates for a given locale. Several tests
 * first set the default locale, or a zone and a fixed clock, because number, size and date text
 * depend on them. The last test reads option comment blocks and the default-file-name block out of
 * template text, then checks the output name proposed from them.
 */
#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include "generators/PicturePattern.h"
#include "generators/TemplateExport.h"
#include "support/ZoneAndClock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Sets the default locale for one test and puts the earlier one back.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }

    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    // Default-constructed before the constructor body runs, so it holds the default locale that
    // was in force before this object changed it; the destructor puts that locale back even when
    // an expectation in the test fails.
    QLocale m_previous;
};

TemplateFields rowFields(const TemplateRow& row)
{
    TemplateFields fields;
    TemplateExport::addRowFields(row, u"http://ex.com/"_s, fields);
    return fields;
}

TEST(TemplateFillTest, PlaceholdersOfARow)
{
    // German locale: decimal comma and a point as thousands separator, which the Priority,
    // PageSize and number-pattern outputs below rely on.
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    TemplateRow row;
    row.FullURL = u"http://ex.com/a b"_s;
    row.Title = u"<b>\"Caf\u00e9\" & co</b>"_s;
    // A null Description, so each [Description] expands to nothing.
    row.Description = QVariant();
    row.Priority = 0.5;
    row.DateLastChange = 39087.5729166667; // 2007-01-05 13:45:00
    row.PageSize = 2048;
    row.Manual = -1;

    struct Case
    {
        const char* text;
        QString out;
    };

    // Placeholder names match regardless of case. Unknown names, names with no row field and
    // unterminated placeholders are copied as written. An unset value such as DateLastCrawl gives
    // empty text, whatever pattern follows it.
    const Case kCases[] = {
        {"[url]|[URL]|[Url /u]", u"http://ex.com/a b|http://ex.com/a b|http%3A%2F%2Fex%2Ecom%2Fa+b"_s},
        {"[RelURL]", u"a b"_s},
        // "/h" first: escaped, and the "/u" after it is a picture pattern, which a text ignores.
        {"[Title/h/u]", u"&lt;b&gt;&quot;Caf&#233;&quot; &amp; co&lt;/b&gt;"_s},
        // "/u" first: both switches, and URL-encoding wins.
        {"[Title/u/h]", u"%3Cb%3E%22Caf%C3%A9%22+%26+co%3C%2Fb%3E"_s},
        {"[DateLastChange :iso8601]|[DateLastChange :rfc822]|[DateLastChange :iso8601d]",
         u"2007-01-05T13:45:00+00:00|Fri, 5 Jan 2007 13:45:00 GMT|2007-01-05"_s},
        {"[DateLastChange :dd.mm.yyyy h:nn]", u"05.01.2007 13:45"_s},
        {"[DateLastCrawl :iso8601]|[DateLastCrawl]", u"|"_s},
        {"[Priority :0.0]|[Priority]|[Priority :#,##0.00]", u"0,5|0,5|0,50"_s},
        {"[PageSize]|[Manual]|[Include]|[Frequency]", u"2,0 kB|1|0|0"_s},
        // Numbers as data: a point, every stored digit, plain byte counts.
        {"[Priority :decimal]|[PageSize :decimal]|[PageSize :#,##0]", u"0.5|2048|2.048"_s},
        {"[Title", u"[Title"_s},
        {"[Description][Description]", u""_s},
        {"[MainUrl] [Unknown]", u"[MainUrl] [Unknown]"_s},
        // A placeholder runs to the first "]", across a later one.
        {"[URL [Title]] x", u"http://ex.com/a b] x"_s},
    };
    const TemplateFields fields = rowFields(row);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Empty options: only the switches written inside each placeholder apply.
        EXPECT_EQ(TemplateExport::fill(QString::fromUtf8(c.text), fields, {}), c.out);
    }
}

TEST(TemplateFillTest, InsertedValuesAreNeverReadAsPlaceholders)
{
    TemplateRow row;
    row.FullURL = u"http://ex.com/a[Title"_s;
    row.Title = u"<script>x</script>"_s;
    row.Description = u"Nice [Title] page, open [Title and [URL /h]"_s;
    const TemplateFields fields = rowFields(row);

    // A Description holding [Title], an unclosed [Title and [URL /h] reaches the output as it
    // stands. /h escapes only the placeholder it is written in, so the second template, which has
    // no switch, puts the raw script tag out.
    EXPECT_EQ(TemplateExport::fill(u"<p>[Description /h]</p><h1>[Title /h]</h1>"_s, fields, {}),
              u"<p>Nice [Title] page, open [Title and [URL /h]</p><h1>&lt;script&gt;x&lt;/script&gt;</h1>"_s);
    EXPECT_EQ(TemplateExport::fill(u"<a href=\"[URL]\">[Title]</a>"_s, fields, {}),
              u"<a href=\"http://ex.com/a[Title\"><script>x</script></a>"_s);
}

TEST(TemplateFillTest, TemplateOptionsApplyToEveryPlaceholder)
{
    TemplateRow row;
    row.Title = u"a&b"_s;
    const TemplateFields fields = rowFields(row);
    TemplateOptions html;
    html.htmlEncode = true;
    TemplateOptions url;
    url.urlEncode = true;

    // A /h switch affects only its own placeholder; the two [Title] placeholders around it stay
    // raw.
    EXPECT_EQ(TemplateExport::fill(u"[Title] [Title /h] [Title]"_s, fields, {}), u"a&b a&amp;b a&b"_s);
    // Set in the options, the encoding applies to every placeholder, even one with no switch.
    EXPECT_EQ(TemplateExport::fill(u"[Title]"_s, fields, html), u"a&amp;b"_s);
    EXPECT_EQ(TemplateExport::fill(u"[Title]"_s, fields, url), u"a%26b"_s);
}

TEST(TemplateFillTest, CsvAndSingleLineOptionsEncodeEveryValue)
{
    TemplateRow row;
    row.Title = u"Say \"hi\", then\r\nleave"_s;
    row.Description = u"plain"_s;
    const TemplateFields fields = rowFields(row);
    TemplateOptions csv;
    csv.csvEncode = true;
    TemplateOptions oneLine;
    oneLine.singleLine = true;

    // CSV encoding wraps this Title, which holds quotes, a comma and a CR LF, in quotes and
    // doubles the inner quotes; the plain Description stays bare.
    EXPECT_EQ(TemplateExport::fill(u"[Title],[Description]"_s, fields, csv),
              u"\"Say \"\"hi\"\", then\r\nleave\",plain"_s);
    // Single-line mode turns the CR LF pair into one space and keeps the tab written in the
    // template itself.
    EXPECT_EQ(TemplateExport::fill(u"[Title]\t[Description]"_s, fields, oneLine),
              u"Say \"hi\", then leave\tplain"_s);
}

TEST(TemplateFillTest, NowIsWrittenInUtcForTheFormatsThatClaimUtc)
{
    // Central European summer time: two hours ahead of UTC.
    const ZoneAndClock zone("CET-1CEST,M3.5.0,M10.5.0/3", QDateTime(QDate(2026, 7, 1), QTime(14, 30, 5)));
    TemplateExportJob job;
    // The fields of a default job, [Now] among them.
    const TemplateFields fields = TemplateExport::projectFields(job);

    // At 14:30:05 local summer time, iso8601 and rfc822 are shifted to 12:30:05 UTC, while a
    // picture pattern keeps the local 14:30.
    EXPECT_EQ(TemplateExport::fill(u"[Now :iso8601]|[Now :rfc822]|[Now :yyyy-mm-dd hh:nn]"_s, fields, {}),
              u"2026-07-01T12:30:05+00:00|Wed, 1 Jul 2026 12:30:05 GMT|2026-07-01 14:30"_s);
}

TEST(TemplateFillTest, PicturePatterns)
{
    // German separators again, passed in directly rather than set as the default.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QVariant date = QDateTime(QDate(2007, 1, 5), QTime(8, 4, 9));

    struct Case
    {
        QVariant value;
        const char* pattern;
        const char* out;
    };

    // Rounding follows the digits of the pattern: 1234.567 with 0.00 gives 1234,57 and with #,##0
    // gives 1.235. In dates, mm is the month and nn the minute, and single letters drop leading
    // zeros. A text value comes back unchanged, and a null value comes back empty.
    const Case kCases[] = {
        {1234.567, "0", "1235"},
        {1234.567, "0.00", "1234,57"},
        {1234.567, "#,##0", "1.235"},
        {1234.567, "#,##0.00", "1.234,57"},
        {qint64(7), "0.0", "7,0"},
        {date, "yyyy-mm-dd hh:nn:ss", "2007-01-05 08:04:09"},
        {date, "d/m/yyyy h.n.s", "5/1/2007 8.4.9"},
        // Outside the subset: the plain text form.
        {0.25, "0.000", "0,25"},
        {date, "dddd", "05.01.07 08:04"},
        {u"text"_s, "0.0", "text"},
        {QVariant(), "0.0", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(PicturePattern::format(c.value, QString::fromUtf8(c.pattern), german),
                  QString::fromUtf8(c.out));
    }
}

TEST(TemplateOptionsTest, OptionBlocksAndNames)
{
    struct Case
    {
        const char* block; // nullptr: no block
        bool on;
    };

    // Only a block whose trimmed content is exactly 1 turns an option on; other text, other digits
    // and a missing block leave it off.
    const Case kCases[] = {
        {"1", true}, {" 1 ", true}, {"1a", false}, {"yes", false}, {"2", false}, {nullptr, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.block ? c.block : "(missing)");
        QString text;
        // Each of the five option names gets its own comment-delimited block, all holding the same
        // content.
        if (c.block)
            for (const char* name :
                 {"opt-gz", "opt-html-encode", "opt-url-encode", "opt-onlyinclude", "opt-onlycrawl"})
                text += u"<!--%1-->%2<!--/%1-->"_s.arg(QLatin1String(name), QString::fromUtf8(c.block));
        const TemplateOptions options = TemplateExport::readOptions(text, u"EN"_s);
        EXPECT_EQ(options.gzResult, c.on);
        EXPECT_EQ(options.htmlEncode, c.on);
        EXPECT_EQ(options.urlEncode, c.on);
        EXPECT_EQ(options.onlyInclude, c.on);
        EXPECT_EQ(options.onlyCrawl, c.on);
    }

    struct NameCase
    {
        const char* block;
        const char* proposed;
    };

    // Only the last segment of the given name is kept, with a slash or a backslash as separator. A
    // name of .. or an empty name falls back to the template's own file name.
    const NameCase kNames[] = {{"feed.xml", "feed.xml"},
                               {"../../etc/passwd", "passwd"},
                               {"/tmp/x.txt", "x.txt"},
                               {"C:\\out\\y.csv", "y.csv"},
                               {"..", "my.tpl"},
                               {"", "my.tpl"}};
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.block);
        const TemplateOptions options = TemplateExport::readOptions(
            u"<default-file-name>%1</default-file-name>"_s.arg(QString::fromUtf8(c.block)), u"EN"_s);
        EXPECT_EQ(TemplateExport::proposedFileName(options, u"/templates/my.tpl"_s),
                  QString::fromUtf8(c.proposed));
    }
}

} // namespace
