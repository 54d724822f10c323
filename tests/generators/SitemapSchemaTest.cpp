/*
 * Checks that sitemaps written from a project database pass xmllint against the sitemap and
 * sitemap-index schemas. SetUp requires xmllint to be installed, sets the split limits and the
 * stylesheet switch, and adds one https project. writeAndValidate loads that project, writes its
 * sitemaps, and checks every uncompressed file it wrote: against the index schema when the name is
 * the index file name, otherwise against the sitemap schema. It returns the result, so each test
 * can check its counts afterwards.
 */
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "ProjectDbFixture.h"
#include "foundation/Settings.h"
#include "generators/SitemapWriter.h"
#include "store/ProjectRecord.h"
#include "support/SitemapSchemas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Sitemaps written from a project database and checked by xmllint against the official schemas.
class SitemapSchemaTest : public ProjectDbTest
{
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        // A fatal failure in SetUp stops the test before its body runs, so a missing tool shows up
        // as a failure rather than as a pass that checked nothing.
        if (QStandardPaths::findExecutable(u"xmllint"_s).isEmpty())
            FAIL() << "xmllint is missing (Debian package libxml2-utils)";
        Settings::current().SplitUrlCount = 100;
        Settings::current().SplitKByte = 9000;
        Settings::current().UseStyleSheet = true;
        m_site = addProject(u"https://www.example.com/"_s);
    }

    WriteResult writeAndValidate()
    {
        ProjectRecord project;
        EXPECT_TRUE(project.load(m_site));
        const QString target = output(u"sitemap.xml"_s);
        const WriteResult result = SitemapWriter::writeFiles(project, target, project.mainUrl());
        EXPECT_TRUE(result.ok()) << result.detail.toStdString();
        for (const QString& file : result.files) {
            // Compressed copies are skipped; only the plain XML files are given to the validator.
            if (file.endsWith(u".gz"_s))
                continue;
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(sitemapSchemaErrors(file,
                                          file == SitemapWriter::indexFileName(target) ? "siteindex.xsd"
                                                                                       : "sitemap.xsd"),
                      QString());
        }
        return result;
    }

    qint32 m_site = 0;
};

TEST_F(SitemapSchemaTest, SmallProjectWithEveryElement)
{
    const double jan5 = 39087.5729;
    // The arguments after the URL are passed through as the row's other columns. Several cases
    // below use values outside normal ranges, such as a priority of 2.0 or -1.0, change values of
    // 999 and -999, a NULL priority, and control characters in a title. All must still give valid
    // XML.
    addUrl(m_site, u"https://www.example.com/"_s, -1, jan5, 0, 1.0, u"Home"_s);
    addUrl(m_site, u"https://www.example.com/search?q=a&b=c"_s, -1, jan5, 1, 0.5, u"Fish & chips"_s);
    addUrl(
        m_site, QString::fromUtf8("https://www.example.com/caf\xc3\xa9/cr\xc3\xa8me.html"), -1, jan5, 7, 0.8);
    addUrl(m_site, u"https://www.example.com/it's/o'clock"_s, -1, jan5, 30, 0.25, u"It's"_s);
    addUrl(m_site, QString::fromUtf8("https://www.example.com/smile-\xf0\x9f\x98\x80"), -1, jan5, 365, 2.0);
    addUrl(m_site,
           u"https://www.example.com/list?a[]=1&b[x]=2"_s,
           -1,
           jan5,
           999,
           -1.0,
           u"Ring\x07the\x01bell"_s);
    addUrl(m_site, u"https://www.example.com/p[1].html"_s, -1, jan5, 3, 0.1);
    addUrl(m_site,
           QString::fromUtf8("https://b\xc3\xbc"
                             "cher.example/<a>\"b\""),
           -1,
           jan5,
           -999,
           QVariant());

    // Both stylesheet settings must validate, and all 8 rows must be written each time.
    for (const bool styleSheet : {true, false}) {
        SCOPED_TRACE(styleSheet);
        Settings::current().UseStyleSheet = styleSheet;
        EXPECT_EQ(writeAndValidate().urlsWritten, 8);
    }
}

TEST_F(SitemapSchemaTest, SplitProjectWithIndex)
{
    // 250 URLs with the split count at 100 make the writer split the output and write an index.
    // Each query string holds "&" and quotes that must be escaped.
    for (int n = 1; n <= 250; ++n)
        addUrl(m_site,
               u"https://www.example.com/page-%1.html?x=%1&y='%1'"_s.arg(n),
               -1,
               39087.5 + n,
               n % 1000,
               n / 250.0);
    EXPECT_EQ(writeAndValidate().files.size(), 8);
}

TEST_F(SitemapSchemaTest, BadRowsAreLeftOutOrLoseTheirBadElement)
{
    // A NULL address, an address longer than the length limit, control characters in the address,
    // a CR/LF break and a non-web scheme make up the 5 rows left out. The two rows with a bad
    // date, change value or priority, and the plain row, are the 3 written. The schema check shows
    // that their bad elements did not reach the file.
    addUrl(m_site, QVariant());
    addUrl(m_site, u"https://www.example.com/"_s + QString(2100, u'p'));
    addUrl(m_site, u"https://www.example.com/text-date"_s, -1, u"31.02.2007"_s);
    addUrl(m_site, u"https://www.example.com/far-date"_s, -1, 9.9e9, u"weekly"_s, u"high"_s);
    addUrl(m_site, u"https://www.example.com/ok"_s, -1, 39087.5, 70000, 0.5);
    addUrl(m_site, u"https://www.example.com/bell\x07tab\tend"_s);
    addUrl(m_site, u"https://www.example.com/a\r\n<injected/>"_s);
    addUrl(m_site, u"javascript:alert(1)"_s);

    const WriteResult result = writeAndValidate();
    EXPECT_EQ(result.urlsWritten, 3);
    EXPECT_EQ(result.urlsSkipped, 5);
}

} // namespace
