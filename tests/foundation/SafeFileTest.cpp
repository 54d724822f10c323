#include "foundation/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TinyDisk.h"

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A file's bytes as a failure message shows them: long contents by their start and size.
QByteArray shown(const QByteArray& bytes)
{
    return bytes.size() <= 64 ? bytes
                              : bytes.left(64) + "... (" + QByteArray::number(bytes.size()) + " bytes)";
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

/// Every entry of a folder, hidden ones included, sorted.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

/// Clears an injected failure however the test ends.
struct FailureGuard
{
    ~FailureGuard() { SafeFile::clearFailureForTesting(); }
};

/// More than one buffer's worth, so that the file goes out in several writes.
const QByteArray kLarge = QByteArray("0123456789abcdef").repeated(40000);

} // namespace

TEST(SafeFile, ReplacesTheTargetOnlyOnCommitAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    writeBytes(target, "earlier");
    const auto mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));

    SafeFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new "));
    ASSERT_TRUE(file.write(kLarge));
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(shown(readBytes(target)), "earlier");
    EXPECT_EQ(shown(readBytes(file.temporaryPath())), shown("new " + kLarge));
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();

    EXPECT_EQ(shown(readBytes(target)), shown("new " + kLarge));
    EXPECT_EQ(QFile::permissions(target) & (mode | QFile::ReadOther | QFile::WriteGroup), mode);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.txt")});
}

TEST(SafeFile, WritesThroughASymbolicLink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    writeBytes(real, "earlier");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(SafeFile::writeAll(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(real), "new");
}

TEST(SafeFile, AnyFailedStepKeepsTheEarlierFileAndLeavesNoTemporary)
{
    struct Case
    {
        const char* name;
        SafeFile::Step step;
        int passing;
    };

    const Case kCases[] = {
        {"first write", SafeFile::Step::Write, 0},
        {"a later write", SafeFile::Step::Write, 1},
        {"sync of the file", SafeFile::Step::Sync, 0},
        {"rename", SafeFile::Step::Rename, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("settings.ini"));
        writeBytes(target, "earlier content");
        FailureGuard guard;
        SafeFile::failForTesting(c.step, c.passing);

        // Written in pieces, so that the file goes out in several writes.
        SafeFile file(target);
        bool ok = file.open();
        for (qsizetype at = 0; ok && at < kLarge.size(); at += 65536)
            ok = file.write(QByteArrayView(kLarge).sliced(at, qMin<qsizetype>(65536, kLarge.size() - at)));
        EXPECT_FALSE(ok && file.commit());
        EXPECT_TRUE(file.errorString().contains(QStringLiteral("settings.ini")))
            << file.errorString().toStdString();
        EXPECT_EQ(shown(readBytes(target)), "earlier content");
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("settings.ini")});
    }
}

TEST(SafeFile, SyncOfTheFolderIsChecked)
{
    QTemporaryDir dir;
    FailureGuard guard;
    // The file's own sync passes; the folder's, after the rename, fails.
    SafeFile::failForTesting(SafeFile::Step::Sync, 1);
    QString error;
    EXPECT_FALSE(SafeFile::writeAll(dir.filePath(QStringLiteral("a.txt")), "new", std::nullopt, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFile, OpeningRemovesOnlyOurOwnStaleTemporaries)
{
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // Left by crashed runs: ours, and so removed.
    writeBytes(at(".sitemap.xml.new.Ab12Cd"), "half a sitemap");
    writeBytes(at(".sitemap2.xml.old.ZZ99zz"), "an earlier part set aside");
    // Not ours, or not a plain file: kept.
    writeBytes(at("sitemap.xml.new.Ab12Cd"), "not hidden");
    writeBytes(at(".sitemap.xml.new.Ab12"), "too short a suffix");
    writeBytes(at(".notes.txt"), "the user's");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".folder.new.Qq11Qq")));
    ASSERT_TRUE(QFile::link(at("sitemap.xml.new.Ab12Cd"), at(".link.xml.new.Ll22Ll")));
    // Being written by this process right now: kept.
    SafeFile busy(at("busy.xml"));
    ASSERT_TRUE(busy.open());
    const QString busyTemporary = QFileInfo(busy.temporaryPath()).fileName();

    ASSERT_TRUE(SafeFile::writeAll(at("sitemap.xml"), "new"));

    QStringList expected{QStringLiteral(".folder.new.Qq11Qq"),
                         QStringLiteral(".link.xml.new.Ll22Ll"),
                         QStringLiteral(".notes.txt"),
                         QStringLiteral(".sitemap.xml.new.Ab12"),
                         busyTemporary,
                         QStringLiteral("sitemap.xml"),
                         QStringLiteral("sitemap.xml.new.Ab12Cd")};
    expected.sort();
    EXPECT_EQ(entries(dir.path()), expected);
}

TEST(SafeFile, FullDiskKeepsTheEarlierFile)
{
    TinyDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString target = disk.file(QStringLiteral("report.txt"));
    writeBytes(target, "earlier report");
    ASSERT_TRUE(disk.fill());

    // A small file, all of it in the last write: the one a missed final flush loses.
    QString error;
    EXPECT_FALSE(SafeFile::writeAll(target, "new report", std::nullopt, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("report.txt"))) << error.toStdString();
    EXPECT_EQ(shown(readBytes(target)), "earlier report");
    EXPECT_EQ(entries(disk.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("report.txt")}));

    // Room again: the same write goes through.
    ASSERT_TRUE(QFile::remove(disk.file(QStringLiteral("filler"))));
    EXPECT_TRUE(SafeFile::writeAll(target, "new report"));
    EXPECT_EQ(readBytes(target), "new report");
}
