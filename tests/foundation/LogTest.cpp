/*
 * Checks Log's line layout, its note variant and its roll-over, with the time fixed by FixedClock
 * and the log kept under a TestHome. A line is the time, two spaces, the program name and version,
 * then the code, place and message. Code 1, and a write given no code, appear as Startup. Once the
 * file is above 1,048,576 bytes, the next write moves it to a .BAK backup and starts a new file;
 * if the backup cannot be replaced, writing continues in the old log.
 */
#include "foundation/Log.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "support/TestHome.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixes Clock to one moment while it lives so expected lines can be written out; the destructor
// passes an empty function so the fixed time does not outlast the test.
struct FixedClock
{
    FixedClock()
    {
        Clock::set([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }

    ~FixedClock() { Clock::set({}); }
};

} // namespace

TEST(Log, LineLayout)
{
    TestHome home;
    FixedClock clock;
    AppInfo::setVersion(QStringLiteral("v2.00 rev. 1"));
    Log::write(QStringLiteral("Main_Do"), QStringLiteral("Open databases"), 1);
    Log::write(QStringLiteral("Place"), QStringLiteral("Other"), 7);
    EXPECT_EQ(
        readAll(Log::filePath()),
        QByteArray("2026-03-04 05:06:07  Quarrimondel.EXE v2.00 rev. 1: Startup: Main_Do / Open databases\r\n"
                   "2026-03-04 05:06:07  Quarrimondel.EXE v2.00 rev. 1: 7: Place / Other\r\n"));
}

TEST(Log, NoteKeepsAShownErrorInTheLog)
{
    TestHome home;
    FixedClock clock;
    AppInfo::setVersion(QStringLiteral("v2.00 rev. 1"));
    // note writes code 0 and joins the two texts with ": ".
    Log::note(QStringLiteral("UpdateDB"), QStringLiteral("Error 1"), QStringLiteral("table Things exists"));
    EXPECT_EQ(
        readAll(Log::filePath()),
        QByteArray("2026-03-04 05:06:07  Quarrimondel.EXE v2.00 rev. 1: 0: UpdateDB / Error 1: table Things "
                   "exists\r\n"));
}

TEST(Log, RollsOverAboveOneMebibyte)
{
    TestHome home;
    FixedClock clock;
    AppInfo::setVersion(QString());
    const QString path = Log::filePath();
    // Swaps the log path's last four characters, its extension with its dot, for ".BAK".
    const QString backup = path.left(path.size() - 4) + QStringLiteral(".BAK");

    // Exactly 1,048,576 bytes: kept.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1048576, 'x'));
    }
    QFile(backup).open(QIODevice::WriteOnly); // an older backup that must go
    // The size test comes before the write: exactly the limit is not above it, so this line is
    // appended and the empty backup is left alone.
    Log::write(QStringLiteral("P"), QStringLiteral("first"));
    EXPECT_GT(QFile(path).size(), 1048576);
    EXPECT_EQ(QFile(backup).size(), 0);

    // Now larger: rolled over.
    Log::write(QStringLiteral("P"), QStringLiteral("second"));
    // The old log gets a closing line before it becomes the backup, and the new file opens with
    // its own line.
    EXPECT_TRUE(readAll(backup).endsWith("2026-03-04 05:06:07  File rolled over.\r\n"));
    // An empty version leaves a blank before the colon.
    EXPECT_EQ(readAll(path),
              QByteArray("2026-03-04 05:06:07  Created log file.\r\n"
                         "2026-03-04 05:06:07  Quarrimondel.EXE : Startup: P / second\r\n"));
}

TEST(Log, KeepsTheLogWhenTheBackupCannotBeReplaced)
{
    TestHome home;
    FixedClock clock;
    AppInfo::setVersion(QString());
    const QString path = Log::filePath();
    const QString backup = path.left(path.size() - 4) + QStringLiteral(".BAK");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1048577, 'x'));
    }
    // A folder with content in the backup's place: it can be neither removed nor replaced.
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/keep")));

    // The failed roll-over neither loses the old content nor the new line.
    Log::write(QStringLiteral("P"), QStringLiteral("still here"));
    const QByteArray log = readAll(path);
    EXPECT_TRUE(log.startsWith(QByteArray(1048577, 'x')));
    EXPECT_TRUE(log.endsWith("Quarrimondel.EXE : Startup: P / still here\r\n"));
}
