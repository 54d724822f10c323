/*
 * Tests the sitemap import in two layers. The parse tests feed XML bytes through a memory buffer
 * into SitemapImport::parse, collect each entry its callback delivers, and check the returned
 * counts of entries, skipped and refused locs, and any fault text. That pins the reader's rules on
 * layout, defaults, bounds and faults without a database. The run tests drive SitemapImport::run
 * against a project: the host supplies the file name, the scripted prompter answers whether to
 * import and whether to empty the project first, and the stored URL rows are then compared, some
 * after being written out by SitemapWriter and read back.
 */
#include "sources/SitemapImport.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "foundation/DateText.h"
#include "generators/SitemapWriter.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "support/PointerRecorder.h"
#include "support/SitemapSchemas.h"

namespace {

// Passed as the date for entries without lastmod; describe compares against it to print "default"
// instead of a formatted date.
constexpr DateSerial kDefaultDate = 40000.25;

// Pairs what parse returns with the entries its callback delivered, so a test can check that the
// two agree.
struct Parsed
{
    SitemapReadResult result;
    QList<SitemapEntry> entries;
};

Parsed parseText(const QByteArray& xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    // The buffer is opened read-only before parse reads from it.
    buffer.open(QIODevice::ReadOnly);
    Parsed parsed;
    // The callback appends into parsed by reference, which is why parsed exists before the call
    // and is returned afterwards.
    parsed.result = SitemapImport::parse(
        buffer, kDefaultDate, [&parsed](const SitemapEntry& entry) { parsed.entries.append(entry); });
    return parsed;
}

/// Each entry as "loc|priority|days|lastmod" ("default" for the default date), joined by ",".
QString describe(const Parsed& parsed)
{
    QStringList parts;
    for (const SitemapEntry& e : parsed.entries)
        parts << QStringLiteral("%1|%2|%3|%4")
                     .arg(e.loc)
                     .arg(e.priority)
                     .arg(e.frequencyDays)
                     .arg(e.lastModUtc == kDefaultDate ? QStringLiteral("default")
                                                       : DateText::toW3cDateTime(e.lastModUtc));
    return parts.join(QLatin1Char(','));
}

// A failed ASSERT here leaves only this helper, not the calling test; gtest fatal assertions
// return from the current function.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(SitemapImportParse, ReadsUrlEntriesOfAnyLayout)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* entries;
        int skipped;
    };

    // An entry without priority or changefreq reads as priority 0.5 and 7 days, and one without
    // lastmod gets kDefaultDate. Tags match in any letter case, commented-out entries are ignored,
    // entities are resolved, and blanks around a loc are trimmed.
    const Case cases[] = {
        {"two entries on one line",
         "<urlset><url><loc>http://a.com/1</loc></url><url><loc>http://a.com/2</loc></url></urlset>",
         "http://a.com/1|0.5|7|default,http://a.com/2|0.5|7|default",
         0},
        {"upper-case tags",
         "<URLSET><URL><LOC>http://a.com/</LOC><PRIORITY>0.3</PRIORITY><CHANGEFREQ>daily</CHANGEFREQ></URL></"
         "URLSET>",
         "http://a.com/|0.3|1|default",
         0},
        {"loc inside a comment",
         "<urlset><!-- <url><loc>http://a.com/x</loc></url> --><url><loc>http://a.com/y</loc></url></urlset>",
         "http://a.com/y|0.5|7|default",
         0},
        {"entities and blanks",
         "<urlset><url><loc>\n  http://a.com/?a=1&amp;b=&#50;\n</loc></url></urlset>",
         "http://a.com/?a=1&b=2|0.5|7|default",
         0},
        {"a child with attributes does not hide the lastmod after it",
         "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
         "xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">"
         "<url><loc>http://a.com/</loc><xhtml:link rel=\"alternate\" hreflang=\"de\" "
         "href=\"http://a.com/de\"/>"
         "<lastmod>2007-01-05T13:45:09+00:00</lastmod></url></urlset>",
         "http://a.com/|0.5|7|2007-01-05T13:45:09+00:00",
         0},
        {"a loc nested in another child is not the entry's",
         "<urlset><url><loc>http://a.com/</loc><image><loc>http://a.com/i.png</loc></image></url></urlset>",
         "http://a.com/|0.5|7|default",
         0},
        {"entries without loc or with another scheme are skipped",
         "<urlset><url><lastmod>2007-01-05</lastmod></url><url><loc>ftp://a.com/f</loc></url>"
         "<url><loc>https://a.com/s</loc></url></urlset>",
         "https://a.com/s|0.5|7|default",
         2},
        {"a sitemap index has no url entries",
         "<sitemapindex><sitemap><loc>http://a.com/sitemap2.xml</loc></sitemap></sitemapindex>",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must parse without a fault.
        const Parsed parsed = parseText(c.xml);
        EXPECT_EQ(parsed.result.fault, QString());
        EXPECT_EQ(describe(parsed), QString::fromUtf8(c.entries));
        // The entries count in the result must equal the number of entries the callback saw.
        EXPECT_EQ(parsed.result.entries, parsed.entries.size());
        // Only a loc directly inside url counts; one inside image is ignored. A url without loc,
        // or with a scheme other than http or https, adds to skipped instead, which is 2 in that
        // case.
        EXPECT_EQ(parsed.result.skipped, c.skipped);
    }
}

TEST(SitemapImportParse, StopsAtAFaultKeepingTheEntriesBeforeIt)
{
    // Adds kMaxDepth elements inside the second loc, on top of urlset, url and loc, so the depth
    // passes the bound there after the first entry has already been delivered.
    const QByteArray nested = "<urlset><url><loc>http://a.com/1</loc></url><url><loc>"
                              + QByteArray("<a>").repeated(SitemapImport::kMaxDepth)
                              + "http://a.com/2</loc></url></urlset>";
    const QByteArray longLoc = "<urlset><url><loc>http://a.com/1</loc></url>\n<url><loc>http://a.com/"
                               + QByteArray(SitemapImport::kMaxPieceBytes + 1, 'x') + "</loc></url></urlset>";

    struct Case
    {
        const char* name;
        QByteArray xml;
        const char* entries;
        const char* fault;
    };

    const Case cases[] = {
        {"a raw ampersand",
         "<urlset><url><loc>http://a.com/1</loc></url>\n<url><loc>http://a.com/?a=1&b=2</loc></url>"
         "<url><loc>http://a.com/3</loc></url></urlset>",
         "http://a.com/1|0.5|7|default",
         "line 2, column "},
        {"an unterminated entry",
         "<urlset><url><loc>http://a.com/1</loc></url><url><loc>http://a.com/2</loc></urlset>",
         "http://a.com/1|0.5|7|default",
         "line 1, column "},
        {"junk after the root",
         "<urlset><url><loc>http://a.com/1</loc></url><url><loc>http://a.com/2</loc></url></urlset>junk",
         "http://a.com/1|0.5|7|default,http://a.com/2|0.5|7|default",
         "line 1, column "},
        {"a file that ends inside the root",
         "<urlset><url><loc>http://a.com/1</loc></url>",
         "http://a.com/1|0.5|7|default",
         "line 1, column "},
        {"nesting deeper than the bound", nested, "http://a.com/1|0.5|7|default", "nested deeper than"},
        {"a loc longer than the bound", longLoc, "http://a.com/1|0.5|7|default", "line 2, column "},
        {"gzip bytes", "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xb3\x29\x2d\xca", "", "line 1, column "},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<urlset><url><loc>http://a.com/&x;</loc></url></urlset>",
         "",
         "document type declarations"},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
         "<urlset><url><loc>http://a.com/&b;</loc></url></urlset>",
         "",
         "document type declarations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = parseText(c.xml);
        EXPECT_EQ(describe(parsed), QString::fromUtf8(c.entries));
        // The fault is matched by a fragment only, which leaves the column number and the rest of
        // the wording free.
        EXPECT_TRUE(parsed.result.fault.contains(QString::fromUtf8(c.fault)))
            << parsed.result.fault.toStdString();
        EXPECT_EQ(parsed.result.entries, parsed.entries.size());
    }
}

TEST(SitemapImportParse, RefusesLocsWithControlCharacters)
{
    // XML admits no NUL and no other C0 control but tab and line ends, which become blanks like U+0085
    // and U+2028; DEL passes XML and must be refused here.
    const Parsed parsed = parseText("<urlset><url><loc>http://a.com/a&#x7F;b</loc></url>"
                                    "<url><loc>http://a.com/\x7f</loc></url>"
                                    "<url><loc>http://a.com/ok</loc></url></urlset>");
    // Both the escaped and the raw DEL get their loc refused. They count in refused, not skipped,
    // and reading goes on without a fault.
    EXPECT_EQ(describe(parsed), QStringLiteral("http://a.com/ok|0.5|7|default"));
    EXPECT_EQ(parsed.result.refused, 2);
    EXPECT_EQ(parsed.result.fault, QString());
}

TEST(SitemapImportParse, FrequencyWordsAndPriorities)
{
    // Words are trimmed and matched in any letter case. Hourly and always give 0 days, daily 1,
    // weekly 7, monthly 30, yearly 300 and never 999; an unknown or empty word falls back to the
    // default 7.
    const std::pair<const char*, int> words[] = {{" Weekly ", 7},
                                                 {"YEARLY", 300},
                                                 {"HOURLY", 0},
                                                 {"always", 0},
                                                 {"never", 999},
                                                 {"monthly", 30},
                                                 {"foo", 7},
                                                 {"", 7}};
    for (const auto& [word, days] : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(SitemapImport::frequencyDays(QString::fromLatin1(word)), days);
    }

    // The default locale becomes German, whose decimal separator is a comma, so the checks show
    // that "0.8" and "0,8" both read as 0.8. previous keeps the old default for the restore below.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Values are clamped into 0..1 ("5" gives 1, "-1" gives 0). Text that is not a number gives 0,
    // an empty text the default 0.5, and blanks are trimmed.
    const std::pair<const char*, double> priorities[] = {
        {"0.8", 0.8}, {"0,8", 0.8}, {"abc", 0.0}, {"5", 1.0}, {"-1", 0.0}, {"", 0.5}, {" 1.0 ", 1.0}};
    for (const auto& [text, value] : priorities) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(SitemapImport::parsePriority(QString::fromLatin1(text)), value);
    }
    // EXPECT failures do not return early, so this restore always runs and later tests see the old
    // locale.
    QLocale::setDefault(previous);
}

class SitemapImportRun : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_project = addProject(QStringLiteral("http://www.example.com/"));
    }

    qint32 m_project = 0;
};

TEST_F(SitemapImportRun, RoundTripThroughTheSitemapWriter)
{
    struct Row
    {
        const char* url;
        double date;
        int frequency;
        double priority;
        int daysBack;
    };

    // The stored frequencies 0, 1, 14, 60, 400 and 999 come back as 0, 1, 7, 30, 300 and 999 days
    // (daysBack), because the file holds a changefreq word and each word reads back as a fixed
    // number of days. Priority and date come back unchanged.
    const Row rows[] = {{"http://www.example.com/", 39087.5, 0, 1.0, 0},
                        {"http://www.example.com/a.html", 39088.25, 1, 0.8, 1},
                        {"http://www.example.com/b.html?x=1&y=2", 39089.75, 14, 0.3, 7},
                        {"http://www.example.com/c.html", 39090.0, 60, 0.0, 30},
                        {"http://www.example.com/d.html", 39091.5, 400, 0.5, 300},
                        {"http://www.example.com/e.html", 39092.5, 999, 0.5, 999}};
    for (const Row& r : rows)
        addUrl(m_project, QString::fromLatin1(r.url), -1, r.date, r.frequency, r.priority);
    ProjectRecord project;
    ASSERT_TRUE(project.load(m_project));
    const QString sitemap = output(QStringLiteral("sitemap.xml"));
    // The writer produces the file from the stored rows; the import then reads it back into the
    // same project.
    ASSERT_TRUE(SitemapWriter::writeFiles(project, sitemap, project.mainUrl()).ok());

    m_host.file = sitemap;
    // Yes to import and Yes to emptying the project first, so the rows compared below are only the
    // six read back, not mixed with the originals.
    m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::Yes});
    PointerRecorder pointer(m_prompter);
    // run takes the file name from the host, so m_host.file decides what is read.
    const ImportOutcome outcome = SitemapImport::run(m_project, m_host);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(outcome.count, 6);
    // Busy while the file is read and while it is stored; the questions and the message come without.
    EXPECT_EQ(pointer.changes,
              (QStringList{QStringLiteral("busy@1"),
                           QStringLiteral("idle@1"),
                           QStringLiteral("busy@2"),
                           QStringLiteral("idle@2")}));

    QStringList expected;
    for (const Row& r : rows)
        expected << QStringLiteral("%1|%2|%3|%4")
                        .arg(QString::fromLatin1(r.url))
                        .arg(r.priority)
                        .arg(r.daysBack)
                        .arg(r.date, 0, 'f', 6);
    QStringList stored;
    QSqlQuery query = Connections::query(
        Connections::main(),
        QStringLiteral("SELECT FullURL, Priority, Frequency, DateLastChange, SourceURL FROM [TAB]URLs "
                       "WHERE ProjectId = ? ORDER BY rowid"),
        {m_project});
    while (query.next()) {
        stored << QStringLiteral("%1|%2|%3|%4")
                      .arg(query.value(0).toString())
                      .arg(query.value(1).toDouble())
                      .arg(query.value(2).toInt())
                      .arg(query.value(3).toDouble(), 0, 'f', 6);
        // Each imported row is marked with "[SITEMAP]" as its source.
        EXPECT_EQ(query.value(4).toString(), QStringLiteral("[SITEMAP]"));
    }
    EXPECT_EQ(stored, expected);
}

// Written by the sitemap writer and imported back into the emptied project, every address comes back as
// it was stored, except for the ASCII characters a URI cannot hold raw, which come back percent-encoded.
// Of two twins only the first is written.
TEST_F(SitemapImportRun, AddressesComeBackAsStoredThroughWriterAndImport)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* back; ///< nullptr: as stored; "": written once, as its twin before it
    };

    // Three rows are twins of an earlier row: the percent-encoded spelling of märz, the
    // ASCII-encoded form of the bücher.example host, and the already-encoded list?a%5B%5D=1.
    // Besides the ASCII cases, the non-ASCII override U+202E also comes back percent-encoded, as
    // does a '%' that is not followed by two hex digits.
    const Case kCases[] = {
        {u"http://www.example.com/caf\u00e9.html", nullptr},
        {u"http://www.example.com/\u00fcber?q=gr\u00fc\u00dfe&lang=de", nullptr},
        {u"http://b\u00fccher.example/seite", nullptr},
        {u"http://www.example.com/a?x=1&y='2'", nullptr},
        {u"http://www.example.com/\u20ac/\U0001F600", nullptr},
        {u"http://www.example.com/list?a[]=1", u"http://www.example.com/list?a%5B%5D=1"},
        {u"http://www.example.com/a b.html", u"http://www.example.com/a%20b.html"},
        {u"http://www.example.com/100%zz", u"http://www.example.com/100%25zz"},
        {u"http://www.example.com/evil\u202Elmth.exe", u"http://www.example.com/evil%E2%80%AElmth.exe"},
        {u"http://www.example.com/m\u00e4rz.html", nullptr},
        {u"http://www.example.com/m%C3%A4rz.html", u""},
        {u"http://xn--bcher-kva.example/seite", u""},
        {u"http://www.example.com/list?a%5B%5D=1", u""},
    };
    QStringList expected;
    for (const Case& c : kCases) {
        const QString stored = QString::fromUtf16(c.stored);
        addUrl(m_project, stored);
        // nullptr expects the stored text back, a non-empty back expects the encoded text, and an
        // empty back expects nothing, since that twin is not written.
        if (!c.back)
            expected << stored;
        else if (*c.back)
            expected << QString::fromUtf16(c.back);
    }
    ProjectRecord project;
    ASSERT_TRUE(project.load(m_project));
    const QString sitemap = output(QStringLiteral("sitemap.xml"));
    const WriteResult written = SitemapWriter::writeFiles(project, sitemap, project.mainUrl());
    ASSERT_TRUE(written.ok()) << qPrintable(written.detail);
    // One duplicate for each of the three twins in kCases.
    EXPECT_EQ(written.urlsDuplicate, 3);
    // xmllint must be installed, because the written file is validated against sitemap.xsd before
    // it is imported.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) << "xmllint is missing";
    EXPECT_EQ(sitemapSchemaErrors(sitemap, "sitemap.xsd"), QString());

    m_host.file = sitemap;
    m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::Yes}); // import, and empty the project first
    EXPECT_EQ(SitemapImport::run(m_project, m_host).status, ImportStatus::Done);
    // After the project is emptied, it holds exactly the expected addresses, in order.
    EXPECT_EQ(urls(m_project), expected);
}

TEST_F(SitemapImportRun, FileWithoutEntriesChangesNothingEvenAfterDeleteFirst)
{
    addUrl(m_project, QStringLiteral("http://www.example.com/kept.html"));
    const QString index = output(QStringLiteral("sitemap-index.xml"));
    // An index lists other sitemaps but has no url entry, the gzip file is not unpacked, the empty
    // file has no root, and missing.xml is never written, so all four runs fail.
    writeBytes(index,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sitemapindex "
               "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n<sitemap><loc>http://www.example.com/"
               "sitemap2.xml</loc></sitemap>\n</sitemapindex>\n");
    const QString gzip = output(QStringLiteral("sitemap.xml.gz"));
    writeBytes(gzip,
               QByteArray::fromHex("1f8b0800000000000003b3294bcc4e2dd651284b2d2acecccfb3553234d433502000"));
    const QString empty = output(QStringLiteral("empty.xml"));
    writeBytes(empty, QByteArray());

    for (const QString& file : {index, gzip, empty, output(QStringLiteral("missing.xml"))}) {
        SCOPED_TRACE(file.toStdString());
        m_host.file = file;
        // Prompts are cleared each round so that the count below covers this file only.
        m_prompter.requests.clear();
        m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::Yes});
        EXPECT_EQ(SitemapImport::run(m_project, m_host).status, ImportStatus::Failed);
        // The delete question comes only once an entry has been read, so the scripted second Yes
        // never takes effect and the kept row survives.
        EXPECT_EQ(urls(m_project), QStringList{QStringLiteral("http://www.example.com/kept.html")});
        ASSERT_EQ(m_prompter.requests.size(), 2)
            << "the question, then the message; never the delete question";
        // The failure message names the file.
        EXPECT_TRUE(m_prompter.requests.last().text.contains(file));
    }
}

TEST_F(SitemapImportRun, CancelAndNoChangeNothing)
{
    addUrl(m_project, QStringLiteral("http://www.example.com/kept.html"));
    const QString sitemap = output(QStringLiteral("s.xml"));
    writeBytes(sitemap, "<urlset><url><loc>http://www.example.com/new.html</loc></url></urlset>");

    // An empty file name from the host cancels the run; no answer is scripted for it.
    m_host.file.clear();
    EXPECT_EQ(SitemapImport::run(m_project, m_host).status, ImportStatus::Cancelled);

    m_host.file = sitemap;
    // No to the import question cancels and leaves the rows as they were.
    m_prompter.script({Prompt::Answer::No});
    EXPECT_EQ(SitemapImport::run(m_project, m_host).status, ImportStatus::Cancelled);
    EXPECT_EQ(urls(m_project), QStringList{QStringLiteral("http://www.example.com/kept.html")});

    // No to "delete first" keeps the rows and adds the new one.
    m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::No});
    EXPECT_EQ(SitemapImport::run(m_project, m_host).status, ImportStatus::Done);
    EXPECT_EQ(urls(m_project),
              (QStringList{QStringLiteral("http://www.example.com/kept.html"),
                           QStringLiteral("http://www.example.com/new.html")}));
}

TEST_F(SitemapImportRun, FileWithAFaultKeepsItsFirstEntriesAndSaysWhereItStopped)
{
    addUrl(m_project, QStringLiteral("http://www.example.com/old.html"));
    const QString sitemap = output(QStringLiteral("raw-ampersand.xml"));
    writeBytes(sitemap,
               "<urlset><url><loc>http://www.example.com/1</loc></url>\n"
               "<url><loc>http://www.example.com/?a=1&b=2</loc></url>\n"
               "<url><loc>http://www.example.com/3</loc></url></urlset>");
    m_host.file = sitemap;
    m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::Yes});

    const ImportOutcome outcome = SitemapImport::run(m_project, m_host);
    // A fault after some entries still ends Done, counting only those entries.
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(urls(m_project), QStringList{QStringLiteral("http://www.example.com/1")})
        << "the delete question was answered Yes after the first entry was read";
    // Three prompts: import, empty first, then the message giving the fault's line and column.
    ASSERT_EQ(m_prompter.requests.size(), 3);
    EXPECT_TRUE(m_prompter.requests.last().text.contains(QStringLiteral("line 2, column ")))
        << m_prompter.requests.last().text.toStdString();
}

TEST_F(SitemapImportRun, TheOpenDatabasesFilesAreNeverRead)
{
    addUrl(m_project, QStringLiteral("http://www.example.com/kept.html"));
    // Both the database file that Connections holds open and its "-wal" file beside it are offered
    // as sitemaps.
    const QString database = Connections::dbFile(true);
    for (const QString& file : {database, database + QStringLiteral("-wal")}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(Connections::holds(file));
        m_host.file = file;
        m_prompter.requests.clear();
        m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::Yes});
        // The import refuses such a file and fails, showing the refusal text Connections gives for
        // it; the rows stay as they were.
        EXPECT_EQ(SitemapImport::run(m_project, m_host).status, ImportStatus::Failed);
        EXPECT_EQ(urls(m_project), QStringList{QStringLiteral("http://www.example.com/kept.html")});
        ASSERT_EQ(m_prompter.requests.size(), 2);
        EXPECT_TRUE(m_prompter.requests.last().text.contains(Connections::readRefusal(file)))
            << m_prompter.requests.last().text.toStdString();
    }
}
