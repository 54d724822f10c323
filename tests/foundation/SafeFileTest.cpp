#include "foundation/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

TEST(SafeFile, AKilledWritersTemporariesGoAtTheNextWriteWhileALiveWritersStay)
{
    const char* const kSteps[] = {"open", "write", "finish"};
    for (const char* step : kSteps) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
        writeBytes(at("sitemap.xml"), "earlier");
        writeBytes(at(".notes.txt"), "the user's");
        const QStringList before = entries(dir.path());

        // A sitemap with a second part, and a project export, as the program writes them.
        QProcess writer;
        writer.start(
            QStringLiteral(SAFEFILE_WRITER),
            {QString::fromLatin1(step), at("sitemap.xml"), at("sitemap2.xml"), at("site.project.xml")});
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.errorString().toStdString();
        ASSERT_EQ(writer.readAll(), "ready\n");
        ASSERT_EQ(entries(dir.path()).size(), before.size() + 3);

        // Another writer in the folder leaves the temporaries of the live one alone.
        ASSERT_TRUE(SafeFile::writeAll(at("robots.txt"), "User-agent: *"));
        EXPECT_EQ(entries(dir.path()).size(), before.size() + 4);

        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_TRUE(SafeFile::writeAll(at("sitemap.xml"), "new"));

        QStringList expected = before;
        expected << QStringLiteral("robots.txt");
        expected.sort();
        EXPECT_EQ(entries(dir.path()), expected);
        EXPECT_EQ(readBytes(at("sitemap.xml")), "new");
    }
}

TEST(SafeFile, TheCheckSeesTheFolderTheSystemWritesIntoAtOpenAndAtTheRename)
{
    // "protected" stands for the program's folder; "out" is where a project writes.
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("protected")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("out")));
    const QString protectedFolder = root + QStringLiteral("/protected");
    writeBytes(protectedFolder + QStringLiteral("/program.db3"), "the program's");
    QStringList seen;
    const SafeFile::TargetCheck check = [&](const QString& realTarget, QString& reason) {
        seen << realTarget;
        reason = QStringLiteral("a protected file");
        return !realTarget.startsWith(protectedFolder + QLatin1Char('/'));
    };

    // A link that turns ".." into the protected folder's parent, made before the write.
    ASSERT_TRUE(QFile::link(protectedFolder, root + QStringLiteral("/out/lnk")));
    SafeFile throughLink(root + QStringLiteral("/out/lnk/../protected/program.db3"), check);
    EXPECT_FALSE(throughLink.open());
    EXPECT_TRUE(throughLink.errorString().contains(QStringLiteral("a protected file")));
    EXPECT_EQ(seen, QStringList{protectedFolder + QStringLiteral("/program.db3")});

    // The folder moved into the protected one after the open: the rename is refused.
    seen.clear();
    SafeFile moved(root + QStringLiteral("/out/program.db3"), check);
    ASSERT_TRUE(moved.open());
    ASSERT_TRUE(moved.write("new"));
    ASSERT_TRUE(QDir(root).rename(QStringLiteral("out"), QStringLiteral("protected/out")));
    EXPECT_FALSE(moved.commit());
    EXPECT_EQ(seen,
              (QStringList{root + QStringLiteral("/out/program.db3"),
                           protectedFolder + QStringLiteral("/out/program.db3")}));
    EXPECT_EQ(entries(protectedFolder + QStringLiteral("/out")), QStringList{QStringLiteral("lnk")});

    // A link put in the folder's place after the open: the file still goes to the folder that was opened.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("site")));
    SafeFile swapped(root + QStringLiteral("/site/program.db3"), check);
    ASSERT_TRUE(swapped.open());
    ASSERT_TRUE(QDir(root).rename(QStringLiteral("site"), QStringLiteral("site-moved")));
    ASSERT_TRUE(QFile::link(protectedFolder, root + QStringLiteral("/site")));
    ASSERT_TRUE(swapped.write("new"));
    ASSERT_TRUE(swapped.commit()) << swapped.errorString().toStdString();
    EXPECT_EQ(readBytes(protectedFolder + QStringLiteral("/program.db3")), "the program's");
    EXPECT_EQ(readBytes(root + QStringLiteral("/site-moved/program.db3")), "new");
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
