/*
 * Drives UrlStore::save and UrlStore::notFoundAction against a fresh database and reads the URLs
 * table back as text. The save helper fills a PageRecord from a Page of defaults. The rows helper
 * lists chosen columns in UrlId order, so each expected string reads as the sequence of rows the
 * saves created. The tests cover which URLs share a row, hash collisions, what a repeat save
 * overwrites, date-derived frequency, URL cleaning and filtering, and the not-found actions.
 */
#include "store/UrlStore.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "StoreDataFixture.h"
#include "foundation/Clock.h"
#include "foundation/DateSerial.h"
#include "foundation/DateText.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/UrlKeys.h"

namespace {

// Defaults for one page save; each test changes only the fields it examines.
struct Page
{
    QString source = QStringLiteral("http://www.example.com/");
    QString title = QStringLiteral("Title");
    // Day serial with the fraction as the time of day, so .5 is noon.
    DateSerial changed = 39453.5;
    qint32 size = 1000;
    qint32 hash = 111;
    double priority = 0.5;
    qint16 frequency = 7;
    double download = 0.25;
    double parse = 0.125;
    bool checkedOnly = false;
};

void save(qint32 projectId, const QString& url, const Page& page = {})
{
    // Description, keywords and robots text are fixed, so no test varies them.
    PageRecord record;
    record.projectId = projectId;
    record.url = url;
    record.source = page.source;
    record.description = QStringLiteral("Description");
    record.keywords = QStringLiteral("Keywords");
    record.dateLastChange = page.changed;
    record.title = page.title;
    record.robots = QStringLiteral("index,follow");
    record.pageSize = page.size;
    record.pageHash = page.hash;
    record.priority = page.priority;
    record.frequency = page.frequency;
    record.timeDownloadSecs = page.download;
    record.timeParseSecs = page.parse;
    record.checkedOnly = page.checkedOnly;
    EXPECT_TRUE(UrlStore::save(record));
}

} // namespace

class UrlStoreTest : public StoreDataTest
{
protected:
    /// Each row's columns joined by "|", rows in `UrlId` order joined by ",".
    QString rows(const QString& columns)
    {
        // columns is pasted into the SELECT as it stands, so it may hold expressions such as
        // length(URL).
        QStringList result;
        QSqlQuery query = Connections::query(Connections::main(),
                                             QStringLiteral("SELECT ") + columns
                                                 + QStringLiteral(" FROM URLs ORDER BY UrlId"));
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            result << values.join(QLatin1Char('|'));
        }
        return result.join(QLatin1Char(','));
    }
};

TEST_F(UrlStoreTest, KeyRuleDecidesWhichUrlsShareARow)
{
    TestProject plain;
    const qint32 caseless = addProject(plain);
    TestProject slashless;
    slashless.removeSlash = true;
    const qint32 noSlash = addProject(slashless);
    TestProject exact;
    exact.caseSensitive = true;
    const qint32 caseful = addProject(exact);

    // Letter case merges; the row keeps the URL as first stored.
    save(caseless, QStringLiteral("http://www.example.com/Shop.html"));
    // Same key as the save above, so this updates that row and FullURL keeps the first spelling.
    save(caseless, QStringLiteral("http://WWW.example.com/SHOP.html"));
    // Trailing slash dropped beyond the main URL; the main URL keeps it.
    save(noSlash, QStringLiteral("http://www.example.com/dir/"));
    // The save above stored "dir" without its slash, so this save lands on the same row.
    save(noSlash, QStringLiteral("http://www.example.com/dir"));
    // Not longer than the main URL, so its slash stays and it gets a row of its own.
    save(noSlash, QStringLiteral("http://www.example.com/"));
    // A case-sensitive project keeps two rows.
    save(caseful, QStringLiteral("http://www.example.com/A"));
    save(caseful, QStringLiteral("http://www.example.com/a"));

    EXPECT_EQ(rows(QStringLiteral("ProjectId, FullURL, URL")),
              QStringLiteral("%1|http://www.example.com/Shop.html|http://www.example.com/Shop.html,"
                             "%2|http://www.example.com/dir|http://www.example.com/dir,"
                             "%2|http://www.example.com/|http://www.example.com/,"
                             "%3|http://www.example.com/A|http://www.example.com/A,"
                             "%3|http://www.example.com/a|http://www.example.com/a")
                  .arg(caseless)
                  .arg(noSlash)
                  .arg(caseful));
    // The hash comes from the folded key, not from the stored spelling with capitals.
    EXPECT_EQ(SqlValues::nzLong(
                  mainValue(QStringLiteral("SELECT UrlHash FROM URLs WHERE ProjectId = ?"), {caseless})),
              UrlKeys::hash(QStringLiteral("http://www.example.com/shop.html")));
}

TEST_F(UrlStoreTest, CollidingHashesStayTwoRows)
{
    const qint32 projectId = addProject();
    Page first;
    first.title = QStringLiteral("A");
    save(projectId, kCollidingA, first);
    Page second;
    second.title = QStringLiteral("B");
    // Same UrlHash as kCollidingA, yet a new row, so rows are matched on the key text and not on
    // the hash alone.
    save(projectId, kCollidingB, second);
    Page again;
    again.title = QStringLiteral("A2");
    // Finds A's row again and overwrites its title, leaving B's row alone.
    save(projectId, kCollidingA, again);

    EXPECT_EQ(rows(QStringLiteral("FullURL, Title, UrlHash")),
              kCollidingA + QStringLiteral("|A2|282726421,") + kCollidingB + QStringLiteral("|B|282726421"));
}

TEST_F(UrlStoreTest, NewRowAndUpdateRules)
{
    const qint32 projectId = addProject();
    // 23 characters of prefix plus 150 give a 173-character URL; the URL column keeps 125 of them
    // and FullURL keeps all of them.
    const QString url = QStringLiteral("http://www.example.com/") + QString(150, QLatin1Char('x'));
    Page page;
    // A 130-character title is stored as 124 characters.
    page.title = QString(130, QLatin1Char('t'));
    page.checkedOnly = true;
    page.priority = 0.3;
    save(projectId, url, page);
    // A new row starts with Manual 0, Include -1, TempKey NULL and CurrentDate equal to the change
    // date.
    EXPECT_EQ(
        rows(QStringLiteral("length(URL), length(FullURL), Manual, Crawl, Include, Priority, Frequency, "
                            "PageHash, PageSize, TimeDownloadSecs, TimeParseSecs, length(Title), RobotsTag, "
                            "DateLastChange, CurrentDate, FullSourceUrl, TempKey")),
        QStringLiteral("125|173|0|0|-1|0.3|7|111|1000|0.25|0.125|124|index,follow|39453.5|39453.5|"
                       "http://www.example.com/|NULL"));

    // What the user set stays; page data follow the new save, hash and size only when the hash changed,
    // timings only when given.
    Connections::execute(
        QStringLiteral("UPDATE URLs SET Include = 0, Priority = 0.9, Frequency = 30, Manual = -1"));
    // Same hash 111 as before, so the size of 5 is ignored and 1000 stays.
    Page unchangedHash;
    unchangedHash.size = 5;
    // Timings of -1 count as not given, so 0.25 and 0.125 stay.
    unchangedHash.download = -1;
    unchangedHash.parse = -1;
    // An empty title does replace the stored one, as the empty Title cell shows.
    unchangedHash.title = QString();
    unchangedHash.changed = 40000;
    // A [SITEMAP] source leaves FullSourceUrl as it was first saved.
    unchangedHash.source = QStringLiteral("[SITEMAP]");
    save(projectId, url, unchangedHash);
    EXPECT_EQ(rows(QStringLiteral(
                  "Manual, Crawl, Include, Priority, Frequency, PageHash, PageSize, TimeDownloadSecs, "
                  "TimeParseSecs, Title, DateLastChange, FullSourceUrl")),
              QStringLiteral("-1|0|0|0.9|30|111|1000|0.25|0.125||40000|http://www.example.com/"));

    Page zeroHash;
    // Zero differs from 111, so hash and size both change even though the new hash is zero.
    zeroHash.hash = 0;
    zeroHash.size = 7;
    save(projectId, url, zeroHash);
    EXPECT_EQ(rows(QStringLiteral("PageHash, PageSize")), QStringLiteral("0|7"));
}

TEST_F(UrlStoreTest, CrawlDateIsTheLocalTimeOfTheSave)
{
    const QDateTime now(QDate(2008, 1, 6), QTime(12, 0));
    // Fixes the clock so the save's crawl time is known; noon gives the .5 fraction.
    Clock::set([now] { return now; });
    save(addProject(), QStringLiteral("http://www.example.com/a"));
    EXPECT_DOUBLE_EQ(SqlValues::nzDouble(mainValue(QStringLiteral("SELECT DateLastCrawl FROM URLs"))),
                     39453.5);
}

TEST(UrlStoreFrequency, CalendarDaysFromTheChangeDate)
{
    struct Case
    {
        DateSerial changed;
        DateSerial now;
        qint16 frequency;
    };

    // Frequency counts midnights, floor(now) - floor(changed), kept between 1 and 30000. For
    // example, 39453 - 39443 = 10, though only 9.2 days passed.
    const Case kCases[] = {
        {39443.9, 39453.1, 10}, // ten midnights, though not ten whole days
        {39453.1, 39453.9, 1},  // today
        {39460.0, 39453.5, 1},  // in the future
        {0.0, 39453.5, 30000},  // more than 30000 days back
        {9453.5, 39453.5, 30000},
        {9454.0, 39453.5, 29999},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.changed);
        EXPECT_EQ(UrlStore::frequencyFromDate(c.changed, c.now), c.frequency);
    }
}

TEST_F(UrlStoreTest, DerivedFrequencyUsesTheClockInUtc)
{
    const QDateTime now(QDate(2008, 1, 6), QTime(12, 0));
    Clock::set([now] { return now; });
    // The change dates below are whole-day offsets from the fixed clock in UTC, so the derived
    // frequencies are exact day counts.
    const DateSerial nowUtc = DateText::localToUtc();
    const qint32 projectId = addProject();

    struct Case
    {
        const char* url;
        DateSerial changed;
        qint16 frequency;
    };

    const Case kCases[] = {
        {"http://www.example.com/ten", nowUtc - 10, 10},
        {"http://www.example.com/old", nowUtc - 40000, 30000},
        {"http://www.example.com/today", nowUtc, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        Page page;
        page.changed = c.changed;
        // This value asks save to derive Frequency from the change date instead of storing the
        // given number.
        page.frequency = kFrequencyFromChangeDate;
        save(projectId, QString::fromUtf8(c.url), page);
        EXPECT_EQ(SqlValues::nzLong(mainValue(QStringLiteral("SELECT Frequency FROM URLs WHERE FullURL = ?"),
                                              {QString::fromUtf8(c.url)})),
                  c.frequency);
    }
}

TEST_F(UrlStoreTest, CleaningEscapesBeforeKeying)
{
    const bool before = Settings::current().CrawlerCleanUrl;
    Settings::current().CrawlerCleanUrl = true;
    const qint32 projectId = addProject();
    save(projectId, QStringLiteral("http://www.example.com/a b.html"));
    // Cleaning turns the space into %20 before keying, so both saves share one row, stored in
    // escaped form.
    save(projectId, QStringLiteral("http://www.example.com/a%20b.html"));
    // Restored before the EXPECT, so later tests see the old setting even if this check fails.
    Settings::current().CrawlerCleanUrl = before;
    EXPECT_EQ(rows(QStringLiteral("FullURL")), QStringLiteral("http://www.example.com/a%20b.html"));
}

TEST_F(UrlStoreTest, MissingProjectGetsNoRows)
{
    // No project 4711 exists in this fresh database.
    save(4711, QStringLiteral("http://www.example.com/a"));
    EXPECT_EQ(SqlValues::nzLong(mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs"))), 0);
}

TEST_F(UrlStoreTest, OnlyWebAddressesWithoutControlCharactersAreStored)
{
    const qint32 project = addProject();
    // Line breaks, U+2028 and U+0085 are rejected as control characters, and javascript: and file:
    // as non-web schemes; only the https address is saved.
    for (const QString& url : {QStringLiteral("http://www.example.com/a\r\nDisallow: /"),
                               QStringLiteral("http://www.example.com/b") + QChar(0x2028),
                               QStringLiteral("http://www.example.com/c") + QChar(0x85),
                               QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("file:///etc/passwd"),
                               QStringLiteral("https://www.example.com/kept")})
        save(project, url);
    EXPECT_EQ(rows(QStringLiteral("FullURL")), QStringLiteral("https://www.example.com/kept"));
}

TEST_F(UrlStoreTest, NotFoundAction)
{
    struct Case
    {
        qint16 action;
        const char* remaining;
    };

    // Action 1 deletes the matching row, 2 sets its Include and Crawl to 0, and 0 and 3 leave it
    // as it was.
    const Case kCases[] = {
        {0, "http://www.example.com/Gone|-1|-1,http://www.example.com/kept|-1|-1"},
        {1, "http://www.example.com/kept|-1|-1"},
        {2, "http://www.example.com/Gone|0|0,http://www.example.com/kept|-1|-1"},
        {3, "http://www.example.com/Gone|-1|-1,http://www.example.com/kept|-1|-1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.action);
        // URLs is emptied each round but projects accumulate, so each round works on a new
        // project.
        Connections::execute(QStringLiteral("DELETE FROM URLs"));
        const qint32 projectId = addProject();
        save(projectId, QStringLiteral("http://www.example.com/Gone"));
        save(projectId, QStringLiteral("http://www.example.com/kept"));
        // Another letter case finds the row of a case-insensitive project.
        UrlStore::notFoundAction(projectId, QStringLiteral("http://WWW.EXAMPLE.COM/gone"), c.action);
        EXPECT_EQ(rows(QStringLiteral("FullURL, Include, Crawl")), QString::fromUtf8(c.remaining));
    }
}

TEST_F(UrlStoreTest, NotFoundActionLeavesTheOtherUrlOfAHash)
{
    const qint32 projectId = addProject();
    save(projectId, kCollidingA);
    // B has the same hash as A but a different key, so action 1 deletes nothing.
    UrlStore::notFoundAction(projectId, kCollidingB, 1);
    EXPECT_EQ(rows(QStringLiteral("FullURL")), kCollidingA);
}
