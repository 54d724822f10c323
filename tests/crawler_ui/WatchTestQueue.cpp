/*
 * Implements the watch test helpers. WatchTestEntry::add inserts one CrawlerQueue row through the
 * queue connection and returns its new id. WatchTestClock points the program clock at its own time
 * for as long as it lives.
 */
#include "WatchTestQueue.h"

#include <QSqlError>

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "store/Connections.h"

namespace {

// A zero date stands for "not set" and is stored as NULL, so unset dates stay out of the rate
// windows.
QVariant dateOrNull(DateSerial serial)
{
    return serial == 0 ? QVariant() : QVariant(serial);
}

} // namespace

qint32 WatchTestEntry::add() const
{
    // URL and LinkFrom are stored lower-cased, while FullURL and FullLinkFrom keep the text as
    // given.
    QSqlQuery insert = Connections::query(
        Connections::queue(),
        QStringLiteral("INSERT INTO CrawlerQueue (ProjectId, URL, FullURL, LinkFrom, FullLinkFrom, State, "
                       "Priority, ErrorCount, DateAdded, DateCrawled, DateAborted, ErrorText) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {projectId,
         url.toLower(),
         url,
         linkFrom.toLower(),
         linkFrom,
         state,
         priority,
         errorCount,
         dateOrNull(dateAdded),
         dateOrNull(dateCrawled),
         dateOrNull(dateAborted),
         errorText});
    // A failed insert shows the database's error text in the test output.
    EXPECT_TRUE(insert.isActive()) << qPrintable(insert.lastError().text());
    return insert.lastInsertId().toInt();
}

WatchTestClock::WatchTestClock(const QDateTime& now)
    : m_now(now)
{
    // The lambda captures this, so the program sees every later advance() of m_now; the clock
    // object must outlive any use of Clock.
    Clock::set([this] { return m_now; });
}

WatchTestClock::~WatchTestClock()
{
    // An empty function is set so that no captured pointer to this object remains after it is
    // destroyed.
    Clock::set({});
}
