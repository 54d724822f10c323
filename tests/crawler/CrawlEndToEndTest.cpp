/*
 * Crawls a fixture site end to end: a StaticSiteServer serves the fixture folder, and a pool of
 * three workers crawls a project with a trailing-slash rule, a check-only pdf extension and a
 * banned folder. After a scripted Yes starts the crawl, the test waits for its end and reads back
 * the URLs table, the CrawlerQueue and the project's aborted file. Titles, descriptions and
 * sources are written out in the table, while each page's size and hash are worked out from the
 * fixture file itself.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "CrawlTestWorld.h"
#include "crawler/CrawlDriver.h"
#include "foundation/Crc32.h"
#include "foundation/Files.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRecord.h"
#include "support/RecordingPrompter.h"
#include "support/StaticSiteServer.h"

namespace {

// The server root and fixtureText both read from here, so sizes and hashes compare against exactly
// the served files.
const QString kSite = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/crawler/fixtures/site");

QString fixtureText(const QString& file)
{
    QFile f(kSite + QLatin1Char('/') + file);
    // EXPECT rather than ASSERT: a file that fails to open is reported and yields an empty string,
    // so that row's checks fail too.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    return QString::fromUtf8(f.readAll());
}

} // namespace

/// A whole crawl of a fixture site served by a real web server, checked row by row.
TEST(CrawlEndToEnd, CrawlsTheFixtureSiteIntoTheUrlStore)
{
    StaticSiteServer server;
    ASSERT_TRUE(server.start(kSite)) << qPrintable(server.error());
    CrawlTestWorld world;
    RecordingPrompter prompter;
    // Exactly one Yes, which answers the start prompt checked below.
    prompter.script({Prompt::Answer::Yes});
    CrawlProject options;
    options.mainUrl = server.url(QStringLiteral("/"));
    options.removeSlash = true;
    options.checkExtensions = QStringLiteral("pdf");
    options.banned = QStringList{QStringLiteral("/private/")};
    const qint32 id = world.addProject(options);
    world.startPool(3);

    CrawlDriver::startProject(id, false);
    ASSERT_EQ(prompter.requests.size(), 1); // "start crawling?" answered Yes
    ASSERT_TRUE(CrawlDriver::isRunning());
    ASSERT_TRUE(world.waitForCrawlEnd(id));

    // Builds full URLs on the server's runtime address.
    const auto url = [&](const char* path) { return server.url(QString::fromLatin1(path)); };
    // Stored: the pages reached (the folder without its final slash), the check-only PDF. Not stored:
    // the page that forbids indexing, the links of the page that forbids following, the missing page,
    // the banned folder, the excluded extension, the other host.
    EXPECT_EQ(world.mainColumn(
                  QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ? ORDER BY FullURL"), {id}),
              (QStringList{url("/"),
                           url("/about.html"),
                           url("/docs"),
                           url("/docs/page.html"),
                           url("/hidden.html"),
                           url("/nofollow.html"),
                           url("/report.pdf")}));
    // Counts across all projects, so no stray rows landed in URLs.
    EXPECT_EQ(world.mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs")).toInt(), 7);

    struct StoredPage
    {
        const char* path;
        const char* file;
        const char* title;
        const char* description;
        const char* source;
    };

    // source is "[Main URL]" for the start page, otherwise the path of the page that linked to it.
    // The first character '[' picks which applies.
    const StoredPage kPages[] = {
        {"/", "index.html", "Fixture home", "The start page of the fixture site", "[Main URL]"},
        {"/about.html", "about.html", "About the fixture", "Who made it", "/"},
        {"/docs", "docs/index.html", "Documents", "The folder page", "/"},
        {"/docs/page.html", "docs/page.html", "A document", "", "/docs"},
        {"/hidden.html",
         "hidden.html",
         "Hidden child",
         "Found through a page that is not indexed",
         "/noindex.html"},
        {"/nofollow.html",
         "nofollow.html",
         "Links not followed",
         "Indexed, but its links stay unvisited",
         "/"},
    };
    for (const auto& p : kPages) {
        SCOPED_TRACE(p.path);
        const QString text = fixtureText(QString::fromLatin1(p.file));
        const QString source = p.source[0] == '[' ? QString::fromLatin1(p.source) : url(p.source);
        const QVariantList key = {id, url(p.path)};
        const QString where = QStringLiteral(" FROM URLs WHERE ProjectId = ? AND FullURL = ?");
        EXPECT_EQ(world.mainValue(QStringLiteral("SELECT Title") + where, key).toString(),
                  QString::fromLatin1(p.title));
        EXPECT_EQ(world.mainValue(QStringLiteral("SELECT Description") + where, key).toString(),
                  QString::fromLatin1(p.description));
        EXPECT_EQ(world.mainValue(QStringLiteral("SELECT FullSourceUrl") + where, key).toString(), source);
        // Compared with the length of the decoded fixture text, the same string the hash is taken
        // from.
        EXPECT_EQ(world.mainValue(QStringLiteral("SELECT PageSize") + where, key).toLongLong(), text.size());
        EXPECT_EQ(world.mainValue(QStringLiteral("SELECT PageHash") + where, key).toInt(),
                  Crc32().ofString(text));
        // Every fully fetched page has Crawl and Include set, unlike the check-only PDF below.
        EXPECT_NE(world.mainValue(QStringLiteral("SELECT Crawl") + where, key).toInt(), 0);
        EXPECT_NE(world.mainValue(QStringLiteral("SELECT Include") + where, key).toInt(), 0);
    }
    // Only its headers were fetched: known, but not to be crawled again.
    EXPECT_EQ(
        world.mainValue(QStringLiteral("SELECT Crawl FROM URLs WHERE FullURL = ?"), {url("/report.pdf")})
            .toInt(),
        0);

    // The queue: every entry done; the missing page aborted at its first failure.
    EXPECT_EQ(world.queueColumn(
                  QStringLiteral("SELECT FullURL || '|' || State || '|' || ErrorCount FROM CrawlerQueue "
                                 "WHERE State <> 2 ORDER BY FullURL")),
              QStringList{url("/missing.html") + QStringLiteral("|3|11")});
    // The noindex page is queued and fetched, since its link led to /hidden.html, even though it
    // is not stored.
    const QStringList queued = world.queueColumn(QStringLiteral("SELECT FullURL FROM CrawlerQueue"));
    EXPECT_TRUE(queued.contains(url("/noindex.html")));
    // These are filtered out before queueing, not only before storing.
    for (const QString& never : {url("/unreached.html"),
                                 url("/private/secret.html"),
                                 url("/archive.zip"),
                                 QStringLiteral("http://example.invalid/elsewhere.html")}) {
        SCOPED_TRACE(never.toStdString());
        EXPECT_FALSE(queued.contains(never));
    }

    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    // The project's aborted file must name the missing URL together with its 404.
    const QString aborted = Files::readAll(project.abortedFileName(true));
    EXPECT_TRUE(aborted.contains(url("/missing.html"))) << qPrintable(aborted);
    EXPECT_TRUE(aborted.contains(QStringLiteral("404"))) << qPrintable(aborted);
}
