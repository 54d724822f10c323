/*
 * Tests how the sitemap and URL list writers read a project's URL rows and report what happened.
 * ProjectUrlReader returns one project's included rows in blocks. The writers take a loaded
 * ProjectRecord and an output path, and return a WriteResult with a status, the files written and
 * counts. Messages to the user go through the fixture's `m_prompter`, so tests check both the
 * result and what was shown. Changes to Settings::current() made in a test apply to every writer
 * call after them.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "ProjectDbFixture.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "generators/ProjectUrlReader.h"
#include "generators/SitemapWriter.h"
#include "generators/UrlListWriter.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using SitemapProjectTest = ProjectDbTest;

/// The loc texts of a sitemap file, in file order.
QStringList locsOf(const QString& path)
{
    // Expects each url entry on one line beginning with "<url>". The loc text is the part between
    // the first "<loc>" and the next "</loc>".
    QStringList locs;
    for (const QString& line : QString::fromUtf8(readFile(path)).split(u"\r\n"_s))
        if (line.startsWith(u"<url>"_s))
            locs.append(line.section(u"<loc>"_s, 1).section(u"</loc>"_s, 0, 0));
    return locs;
}

TEST_F(SitemapProjectTest, ReadsTheProjectsIncludedUrlsInUrlIdOrder)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    // A second project whose row must never appear when the first project is read.
    const qint32 other = addProject(u"http://other.example/"_s);
    addUrl(site, u"http://www.example.com/b"_s);
    addUrl(other, u"http://other.example/x"_s);
    addUrl(site, u"http://www.example.com/excluded"_s, 0);
    // A NULL include flag leaves the row out, just as 0 does. Rows added without a flag are read.
    addUrl(site, u"http://www.example.com/null-include"_s, QVariant());
    addUrl(site, u"http://www.example.com/a"_s, 1); // any value but 0 includes
    addUrl(site, u"http://www.example.com/c"_s);
    // A NULL address and an empty address are still returned. The reader does not check addresses;
    // the writers do.
    addUrl(site, QVariant());
    addUrl(site, u""_s);

    // A block size of 1, of 2 and of more than the number of rows shows that paging across block
    // boundaries neither drops nor repeats rows.
    for (const int blockSize : {1, 2, 5000}) {
        SCOPED_TRACE(blockSize);
        ProjectUrlReader reader(site, {}, blockSize);
        QStringList urls;
        UrlRow row;
        while (reader.next(row))
            urls.append(row.FullURL.isNull() ? u"(null)"_s : row.FullURL.toString());
        // next() returns false both at the end and on an error, so the empty error tells a
        // complete read apart from one that failed.
        EXPECT_TRUE(reader.error().isEmpty());
        // Rows come back in URL id order, which is insertion order here, so "a" follows "b".
        EXPECT_EQ(urls,
                  QStringList({u"http://www.example.com/b"_s,
                               u"http://www.example.com/a"_s,
                               u"http://www.example.com/c"_s,
                               u"(null)"_s,
                               u""_s}));
    }
}

TEST_F(SitemapProjectTest, WritesWithTheProjectsSwitchesAndTheSettings)
{
    const qint32 site = addProject(u"http://www.example.com/"_s, false, true, false);
    // With the split count set to 100 below, 102 URLs cannot fit in one file.
    for (int n = 1; n <= 102; ++n)
        addUrl(site, u"http://www.example.com/p%1"_s.arg(n));
    Settings::current().SplitUrlCount = 100;
    Settings::current().SplitKByte = 9000;
    Settings::current().UseStyleSheet = false;
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));

    const WriteResult result =
        SitemapWriter::writeFiles(project, output(u"sitemap.xml"_s), project.mainUrl());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.files.size(), 6);
    // A successful write shows no message.
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    const QByteArray first = readFile(output(u"sitemap.xml"_s));
    EXPECT_FALSE(first.contains("xml-stylesheet"));
    EXPECT_FALSE(first.contains("<lastmod>"));
    EXPECT_FALSE(first.contains("<priority>"));
    // This project's switches leave out lastmod and priority but write a weekly changefreq for
    // each entry. The last URL lands in the second file.
    EXPECT_EQ(countOf(first, "<changefreq>weekly</changefreq>"), 101);
    EXPECT_EQ(locsOf(output(u"sitemap2.xml"_s)), QStringList({u"http://www.example.com/p102"_s}));
}

TEST_F(SitemapProjectTest, NothingToWriteIsReportedAndWritesNothing)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    // Only an excluded row and a row without an address, so there is nothing to publish.
    addUrl(site, u"http://www.example.com/excluded"_s, 0);
    addUrl(site, QVariant());
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));

    const WriteResult result =
        SitemapWriter::writeFiles(project, output(u"sitemap.xml"_s), project.mainUrl());
    EXPECT_EQ(result.status, WriteStatus::NothingToWrite);
    EXPECT_TRUE(result.files.isEmpty());
    EXPECT_FALSE(QFile::exists(output(u"sitemap.xml"_s)));
    ASSERT_EQ(m_prompter.requests.size(), 1);
    EXPECT_EQ(m_prompter.requests[0].text, Translator::text(197));
    // Guards against the message lookup returning nothing, which would make the equality check
    // above pass trivially.
    EXPECT_FALSE(m_prompter.requests[0].text.isEmpty());
}

TEST_F(SitemapProjectTest, AFailedReadIsShownAndKeepsTheEarlierFiles)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    addUrl(site, u"http://www.example.com/"_s);
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));
    // Files are written once first, so the test can check that a later failed read leaves them as
    // they were.
    ASSERT_TRUE(SitemapWriter::writeFiles(project, output(u"sitemap.xml"_s), project.mainUrl()).ok());
    ASSERT_TRUE(UrlListWriter::writeFile(project, output(u"urllist.txt"_s)).ok());
    const QByteArray sitemap = readFile(output(u"sitemap.xml"_s));
    const QByteArray list = readFile(output(u"urllist.txt"_s));

    // Renaming the table makes every later read fail.
    Connections::execute(u"ALTER TABLE [TAB]URLs RENAME TO URLs_gone"_s);
    EXPECT_EQ(SitemapWriter::writeFiles(project, output(u"sitemap.xml"_s), project.mainUrl()).status,
              WriteStatus::ReadFailed);
    EXPECT_EQ(UrlListWriter::writeFile(project, output(u"urllist.txt"_s)).status, WriteStatus::ReadFailed);

    // Each writer shows exactly one critical message, and its text starts with "Error: ".
    ASSERT_EQ(m_prompter.requests.size(), 2);
    for (const auto& request : m_prompter.requests) {
        EXPECT_TRUE(request.text.startsWith(u"Error: "_s)) << request.text.toStdString();
        EXPECT_EQ(request.icon, Prompt::Icon::Critical);
    }
    // The earlier files are byte for byte the same, so a failed read does not truncate or replace
    // them.
    EXPECT_EQ(readFile(output(u"sitemap.xml"_s)), sitemap);
    EXPECT_EQ(readFile(output(u"urllist.txt"_s)), list);
}

TEST_F(SitemapProjectTest, UrlListHoldsTheIncludedWebUrlsAsStored)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    addUrl(site, u"http://www.example.com/?a=1&b=2"_s);
    addUrl(site, u"http://www.example.com/hidden"_s, 0);
    // A relative address is not an http or https URL, so it is left out and counted in
    // urlsSkipped. The excluded row is not counted.
    addUrl(site, u"relative/as/stored"_s);
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));

    const WriteResult result = UrlListWriter::writeFile(project, output(u"urllist.txt"_s));
    ASSERT_TRUE(result.ok());
    // No http/https address: left out and counted.
    EXPECT_EQ(result.urlsSkipped, 1);
    // The URL list keeps the stored form: "&" is not escaped, and each line ends with CRLF.
    EXPECT_EQ(readFile(output(u"urllist.txt"_s)), "http://www.example.com/?a=1&b=2\r\n");
    // The compressed copy must unpack to exactly the plain file.
    EXPECT_EQ(gunzipFile(output(u"urllist.txt.gz"_s)), readFile(output(u"urllist.txt"_s)));
}

} // namespace
