// Which running instances have a database current: every one of them, whichever started first, and only
// a running one. Other instances are processes of their own (the test helper).
#include "store/InstanceLock.h"

#include <functional>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "store/Connections.h"
#include "store/StoreTestDb.h"
#include "support/DbPeer.h"
#include "support/ReadOnlyMount.h"

namespace {

const QString kAlone = QStringLiteral("alone");
const QString kHeldElsewhere = QStringLiteral("held elsewhere");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(InstanceLock, EveryRunningInstanceCountsWhicheverStartedFirstAndOnlyWhileItRuns)
{
    StoreTestDb db;
    db.makePair();
    const QString database = db.mainPath();
    const QString link = db.file(QStringLiteral("Link.db3"));
    ASSERT_TRUE(QFile::link(database, link));
    const QString lockFile = Connections::lockFileFor(database);

    std::optional<InstanceLock> first(std::in_place, database);
    EXPECT_TRUE(first->ask().isAlone());
    // This instance counts for one that starts later, under any name of the file.
    EXPECT_EQ(DbPeer::ask(database), kHeldElsewhere);
    EXPECT_EQ(DbPeer::ask(link), kHeldElsewhere);

    {
        // One that starts later counts for this one, which started first.
        DbPeer later(DbPeer::Kind::LockOnly, link);
        ASSERT_TRUE(later.isHolding()) << later.errors().toStdString();
        const InstanceLock::Answer answer = first->ask();
        EXPECT_EQ(answer.state, InstanceLock::State::HeldElsewhere);
        EXPECT_TRUE(answer.reason.contains(lockFile)) << answer.reason.toStdString();
        // Objects of this process on the file count as this instance, whatever name they use.
        const InstanceLock second(link);
        EXPECT_EQ(second.ask().state, InstanceLock::State::HeldElsewhere);
        EXPECT_TRUE(later.close());
        EXPECT_TRUE(second.ask().isAlone());
    }
    EXPECT_TRUE(first->ask().isAlone());

    // Killed, it stops counting at once.
    DbPeer killed(DbPeer::Kind::Instance, database);
    ASSERT_TRUE(killed.isHolding()) << killed.errors().toStdString();
    EXPECT_EQ(first->ask().state, InstanceLock::State::HeldElsewhere);
    killed.kill();
    EXPECT_TRUE(first->ask().isAlone());

    // The last instance to let go takes its lock file along; one that goes before it leaves it.
    {
        DbPeer other(DbPeer::Kind::LockOnly, database);
        ASSERT_TRUE(other.isHolding()) << other.errors().toStdString();
        first.reset();
        EXPECT_TRUE(QFileInfo::exists(lockFile));
        EXPECT_EQ(DbPeer::ask(database), kHeldElsewhere);
        EXPECT_TRUE(other.close());
    }
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_EQ(DbPeer::ask(database), kAlone);
}

TEST(InstanceLock, NothingALockFileHoldsMakesARunningInstance)
{
    struct Case
    {
        const char* what;
        QByteArray content;
    };

    const Case kCases[] = {
        {"empty", {}},
        {"garbage", QByteArray("\x00\xff garbage\n\n\x01", 13)},
        {"left by a process of this machine that is gone", "999999\nquarrimondel\n\n"},
        {"brought from another machine",
         "4242\nquarrimondel\nother-host.example\nboot-id-of-another-machine\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        StoreTestDb db;
        db.makePair();
        const QString lockFile = Connections::lockFileFor(db.mainPath());
        writeFile(lockFile, c.content);

        EXPECT_TRUE(InstanceLock(db.mainPath()).ask().isAlone());
        EXPECT_EQ(DbPeer::ask(db.mainPath()), kAlone);
    }
}

TEST(InstanceLock, ALockFileThatCannotBeHadCannotTellAndNamesTheFile)
{
    struct Case
    {
        const char* what;
        /// Makes the folder or what stands at the lock file's name; false when it cannot be made here.
        std::function<bool(const QString& folder, const QString& lockFile, std::optional<ReadOnlyMount>&)>
            prepare;
        QString why;
    };

    const Case kCases[] = {
        {"a folder that cannot be written",
         [](const QString& folder, const QString&, std::optional<ReadOnlyMount>& mount) {
             mount.emplace(folder);
             return mount->isActive();
         },
         QStringLiteral("Read-only file system")},
        {"a folder at the lock file's name",
         [](const QString&, const QString& lockFile, std::optional<ReadOnlyMount>&) {
             return QDir().mkpath(lockFile);
         },
         QStringLiteral("Is a directory")},
        {"a link at the lock file's name",
         [](const QString& folder, const QString& lockFile, std::optional<ReadOnlyMount>&) {
             return QFile::link(folder + QStringLiteral("/elsewhere.lock"), lockFile);
         },
         QStringLiteral("Too many levels of symbolic links")},
    };
    QString skipped;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        StoreTestDb db;
        const QString folder = db.file(QStringLiteral("media"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString database = folder + QStringLiteral("/Shop.db3");
        StoreTestDb::make(database);
        const QString lockFile = Connections::lockFileFor(database);
        std::optional<ReadOnlyMount> mount;
        if (!c.prepare(folder, lockFile, mount)) {
            // Read-only media need root.
            if (mount)
                skipped += QStringLiteral("%1: %2; ").arg(QLatin1String(c.what), mount->problem());
            else
                ADD_FAILURE() << "cannot be prepared";
            continue;
        }

        const InstanceLock::Answer answer = InstanceLock(database).ask();

        EXPECT_EQ(answer.state, InstanceLock::State::CannotTell);
        EXPECT_TRUE(answer.reason.contains(lockFile)) << answer.reason.toStdString();
        EXPECT_TRUE(answer.reason.contains(c.why)) << answer.reason.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/elsewhere.lock")));
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}
