/*
 * Checks the automation log: how text is split into lines, that its stamps and session file names
 * keep fixed characters under any default locale, and where written lines end up. Lines written
 * before startSession go to no file. Each startProject changes which project file later writes go
 * to, while the session file collects every line from all projects.
 */
#include "ui/autorun/AutoRunLog.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "support/ProcessStateReset.h"

namespace {

// Pairs a UTF-8 input with the exact list of lines splitLines is expected to return for it.
struct SplitCase
{
    const char* text;
    QStringList lines;
};

TEST(AutoRunLogTest, EveryKindOfBreakStartsALineAndTwoBreaksCountAsOne)
{
    // Traced from the rows: "a\r\n\r\nb" gives only a and b, because two breaks in a row count as
    // one. Three breaks leave one empty line between them. A trailing break adds a final empty
    // line. Empty text still gives one empty line, never an empty list.
    const SplitCase cases[] = {
        {"a", {QStringLiteral("a")}},
        {"a\r\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\r\n\r\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\r\n\r\n\r\nb", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"a\r\n", {QStringLiteral("a"), QString()}},
        {"a\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\rb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"", {QString()}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(AutoRunLog::splitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(AutoRunLogTest, StampAndFileNameHaveFixedCharactersInEveryLocale)
{
    // Keeps the default locale so it can be put back at the end; otherwise the German default
    // would carry into later tests in the same process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime at(QDate(2026, 12, 13), QTime(14, 5, 9));
    // The stamp is day/month/year with 24-hour time and one space before the text, not the German
    // dotted date.
    EXPECT_EQ(AutoRunLog::formLine(at, QStringLiteral("x")), QStringLiteral("13/12/2026 14:05:09 x"));
    EXPECT_EQ(AutoRunLog::sessionFileName(at), QStringLiteral("Automate_2026-12-13_14-05-09.LOG"));
    QLocale::setDefault(before);
}

TEST(AutoRunLogTest, ProjectLogHoldsItsOwnRunAndTheSessionLogEverything)
{
    ProcessStateReset state;
    // The clock is pinned, so every stamp reads 14:05:09. The session file name instead takes the
    // 14:00:00 given to startSession, as the last check shows.
    Clock::set([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)); });
    QTemporaryDir dir;
    const QString projectA = dir.filePath(QStringLiteral("a.txt"));
    const QString projectB = dir.filePath(QStringLiteral("b.txt"));
    // The expected content of a.txt below lacks this line, so startProject is expected to begin
    // the project's log afresh rather than append to it.
    ASSERT_TRUE(Files::appendLine(projectA, QStringLiteral("from the run before")));

    AutoRunLog log;
    log.write(QStringLiteral("before the session: nowhere"));
    log.startSession(dir.path(), QDateTime(QDate(2026, 12, 13), QTime(14, 0, 0)));
    log.startProject(projectA);
    // One write holding a CRLF becomes two stamped lines, each ended by CRLF.
    log.write(QStringLiteral("A1\r\nA2"));
    log.startProject(projectB);
    log.write(QStringLiteral("B1"));

    EXPECT_EQ(Files::readAll(projectA),
              QStringLiteral("13/12/2026 14:05:09 A1\r\n13/12/2026 14:05:09 A2\r\n"));
    EXPECT_EQ(Files::readAll(projectB), QStringLiteral("13/12/2026 14:05:09 B1\r\n"));
    EXPECT_EQ(
        Files::readAll(log.sessionFile()),
        QStringLiteral("13/12/2026 14:05:09 A1\r\n13/12/2026 14:05:09 A2\r\n13/12/2026 14:05:09 B1\r\n"));
    EXPECT_EQ(log.sessionFile(), dir.filePath(QStringLiteral("Automate_2026-12-13_14-00-00.LOG")));
}

} // namespace
