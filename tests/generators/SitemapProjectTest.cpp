#include <QFile>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "ProjectDbFixture.h"
#include "foundation/clsXTranslator.h"
#include "foundation/mod_Settings.h"
#include "generators/ProjectUrlReader.h"
#include "generators/mod_Sitemap_Export.h"
#include "generators/mod_Yahoo_Urllist_Export.h"
#include "store/CrawlDb.h"
#include "store/clsCProject.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using SitemapProjectTest = ProjectDbTest;

/// The loc texts of a sitemap file, in file order.
QStringList locsOf(const QString& path)
{
    QStringList locs;
    for (const QString& line : QString::fromUtf8(readFile(path)).split(u"\r\n"_s))
        if (line.startsWith(u"<url>"_s))
            locs.append(line.section(u"<loc>"_s, 1).section(u"</loc>"_s, 0, 0));
    return locs;
}

TEST_F(SitemapProjectTest, ReadsTheProjectsIncludedUrlsInUrlIdOrder)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    const qint32 other = addProject(u"http://other.example/"_s);
    addUrl(site, u"http://www.example.com/b"_s);
    addUrl(other, u"http://other.example/x"_s);
    addUrl(site, u"http://www.example.com/excluded"_s, 0);
    addUrl(site, u"http://www.example.com/null-include"_s, QVariant());
    addUrl(site, u"http://www.example.com/a"_s, 1); // any value but 0 includes
    addUrl(site, u"http://www.example.com/c"_s);

    for (const int blockSize : {1, 2, 5000}) {
        SCOPED_TRACE(blockSize);
        ProjectUrlReader reader(site, {}, blockSize);
        QStringList urls;
        UrlRow row;
        while (reader.next(row))
            urls.append(row.FullURL.toString());
        EXPECT_TRUE(reader.error().isEmpty());
        EXPECT_EQ(urls,
                  QStringList({u"http://www.example.com/b"_s,
                               u"http://www.example.com/a"_s,
                               u"http://www.example.com/c"_s}));
    }
}

TEST_F(SitemapProjectTest, WritesWithTheProjectsSwitchesAndTheSettings)
{
    const qint32 site = addProject(u"http://www.example.com/"_s, false, true, false);
    for (int n = 1; n <= 102; ++n)
        addUrl(site, u"http://www.example.com/p%1"_s.arg(n));
    g_udtSettings.SplitUrlCount = 100;
    g_udtSettings.SplitKByte = 9000;
    g_udtSettings.UseStyleSheet = false;
    clsCProject project;
    ASSERT_TRUE(project.GetProject(site));

    const WriteResult result = Sitemap_WriteFiles(project, output(u"sitemap.xml"_s), project.MainUrl());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.files.size(), 6);
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    const QByteArray first = readFile(output(u"sitemap.xml"_s));
    EXPECT_FALSE(first.contains("xml-stylesheet"));
    EXPECT_FALSE(first.contains("<lastmod>"));
    EXPECT_FALSE(first.contains("<priority>"));
    EXPECT_EQ(countOf(first, "<changefreq>weekly</changefreq>"), 101);
    EXPECT_EQ(locsOf(output(u"sitemap2.xml"_s)), QStringList({u"http://www.example.com/p102"_s}));
}

TEST_F(SitemapProjectTest, NothingToWriteIsReportedAndWritesNothing)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    addUrl(site, u"http://www.example.com/excluded"_s, 0);
    addUrl(site, QVariant());
    clsCProject project;
    ASSERT_TRUE(project.GetProject(site));

    const WriteResult result = Sitemap_WriteFiles(project, output(u"sitemap.xml"_s), project.MainUrl());
    EXPECT_EQ(result.status, WriteStatus::NothingToWrite);
    EXPECT_TRUE(result.files.isEmpty());
    EXPECT_FALSE(QFile::exists(output(u"sitemap.xml"_s)));
    ASSERT_EQ(m_prompter.requests.size(), 1);
    EXPECT_EQ(m_prompter.requests[0].text, g_objTranslator.T(197));
    EXPECT_FALSE(m_prompter.requests[0].text.isEmpty());
}

TEST_F(SitemapProjectTest, AFailedReadIsShownAndKeepsTheEarlierFiles)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    addUrl(site, u"http://www.example.com/"_s);
    clsCProject project;
    ASSERT_TRUE(project.GetProject(site));
    ASSERT_TRUE(Sitemap_WriteFiles(project, output(u"sitemap.xml"_s), project.MainUrl()).ok());
    ASSERT_TRUE(Urllist_WriteFile(project, output(u"urllist.txt"_s)).ok());
    const QByteArray sitemap = readFile(output(u"sitemap.xml"_s));
    const QByteArray list = readFile(output(u"urllist.txt"_s));

    CrawlDb_Execute(u"ALTER TABLE [TAB]URLs RENAME TO URLs_gone"_s);
    EXPECT_EQ(Sitemap_WriteFiles(project, output(u"sitemap.xml"_s), project.MainUrl()).status,
              WriteStatus::ReadFailed);
    EXPECT_EQ(Urllist_WriteFile(project, output(u"urllist.txt"_s)).status, WriteStatus::ReadFailed);

    ASSERT_EQ(m_prompter.requests.size(), 2);
    for (const auto& request : m_prompter.requests) {
        EXPECT_TRUE(request.text.startsWith(u"Error: "_s)) << request.text.toStdString();
        EXPECT_EQ(request.icon, Prompt::Icon::Critical);
    }
    EXPECT_EQ(readFile(output(u"sitemap.xml"_s)), sitemap);
    EXPECT_EQ(readFile(output(u"urllist.txt"_s)), list);
}

TEST_F(SitemapProjectTest, UrlListHoldsTheIncludedUrlsAsStored)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    addUrl(site, u"http://www.example.com/?a=1&b=2"_s);
    addUrl(site, u"http://www.example.com/hidden"_s, 0);
    addUrl(site, u"relative/as/stored"_s);
    clsCProject project;
    ASSERT_TRUE(project.GetProject(site));

    const WriteResult result = Urllist_WriteFile(project, output(u"urllist.txt"_s));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(readFile(output(u"urllist.txt"_s)),
              "http://www.example.com/?a=1&b=2\r\nrelative/as/stored\r\n");
    EXPECT_EQ(gunzipFile(output(u"urllist.txt.gz"_s)), readFile(output(u"urllist.txt"_s)));
}

} // namespace
