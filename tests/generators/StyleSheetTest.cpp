/*
 * Runs the shipped sitemap style sheet through xsltproc on written sitemap parts and their index,
 * and checks the HTML. Every loc of a file must appear as a link whose text is the same address,
 * parts must render as a table and the index as a list. The test is skipped when xsltproc is not
 * installed.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "foundation/AppPaths.h"
#include "generators/SitemapWriter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// What xsltproc makes of the file with the shipped style sheet.
QString transformed(const QString& file)
{
    // Waits up to 60 seconds. A timeout or a non-zero exit is recorded as a failure, but whatever
    // output there is still goes back to the caller.
    QProcess xsltproc;
    xsltproc.start(u"xsltproc"_s, {AppPaths::resourceFile(u"vqs.xsl"_s), file});
    EXPECT_TRUE(xsltproc.waitForFinished(60000));
    EXPECT_EQ(xsltproc.exitCode(), 0) << xsltproc.readAllStandardError().constData();
    return QString::fromUtf8(xsltproc.readAllStandardOutput());
}

QStringList locsIn(const QString& path)
{
    QStringList locs;
    // The loc text is taken as written in the file, entities included, so the HTML has to carry
    // the same escaped form in href and in the link text.
    const QRegularExpression loc(u"<loc>([^<]*)</loc>"_s);
    for (auto match = loc.globalMatch(QString::fromUtf8(readFile(path))); match.hasNext();)
        locs << match.next().captured(1);
    return locs;
}

TEST(StyleSheet, ShowsEveryAddressOfThePartsAndEveryPartOfTheIndex)
{
    if (QStandardPaths::findExecutable(u"xsltproc"_s).isEmpty())
        GTEST_SKIP() << "xsltproc is not installed (scripts/install-deps.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SitemapJob job;
    job.targetPath = dir.filePath(u"sitemap.xml"_s);
    job.mainUrl = u"http://www.example.com/"_s;
    // 250 rows split at 100 per part give three parts of 100, 100 and 50, so part 3 exists.
    job.splitUrlCount = 100;
    job.urlCount = 250;
    ListRowSource rows(numberedRows(250));
    NoWriteProgress progress;
    const WriteResult result = SitemapWriter::writeFiles(job, rows, progress);
    ASSERT_TRUE(result.ok()) << qPrintable(result.detail);

    const QString index = SitemapWriter::indexFileName(job.targetPath);
    for (const QString& file : {job.targetPath, SitemapWriter::partFileName(job.targetPath, 3), index}) {
        SCOPED_TRACE(qPrintable(file));
        const QStringList locs = locsIn(file);
        ASSERT_FALSE(locs.isEmpty());
        const QString html = transformed(file);
        EXPECT_TRUE(html.contains(u"<html"_s));
        for (const QString& loc : locs)
            EXPECT_TRUE(html.contains(u"<a href=\""_s + loc + u"\">"_s + loc + u"</a>"_s)) << qPrintable(loc);
        // A part renders as a table and the index as list items, never both.
        EXPECT_EQ(html.contains(u"<table"_s), file != index);
        EXPECT_EQ(html.contains(u"<li>"_s), file == index);
    }
}

} // namespace
