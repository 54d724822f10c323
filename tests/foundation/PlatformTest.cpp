/*
 * Checks platform helpers. The QUARRIMONDEL_HOME variable sets the config and data folders, with
 * Projects beneath it, and each folder made on the way is owner-only. The English language file
 * lies beside the built program, and the user name, computer name and temp folder are readable.
 * IniFile::readValue cuts a long value to one less than its buffer size.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/SystemInfo.h"
#include "support/TestHome.h"

TEST(AppPaths, HomeFolderHoldsEveryWritableFileAndNewFoldersAreOwnerOnly)
{
    TestHome home;
    const QString nested = home.file(QStringLiteral("a/b"));
    // The nested folders do not exist yet, so asking for the paths must create "a", "a/b" and
    // Projects, all three checked for their permissions.
    qputenv("QUARRIMONDEL_HOME", nested.toUtf8());
    EXPECT_EQ(AppPaths::configDir(), nested);
    EXPECT_EQ(AppPaths::dataDir(), nested);
    EXPECT_EQ(AppPaths::projectsDir(), nested + QStringLiteral("/Projects"));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                         | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    for (const QString& folder : {home.file(QStringLiteral("a")), nested, AppPaths::projectsDir()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(QFile::permissions(folder), ownerOnly);
    }
}

TEST(AppPaths, ResourcesBesideTheBuiltProgram)
{
    EXPECT_TRUE(QFileInfo::exists(AppPaths::resourceFile(QStringLiteral("StringsEN.INI"))));
}

TEST(WinApi, SystemValues)
{
    EXPECT_FALSE(SystemInfo::userName().isEmpty());
    EXPECT_FALSE(SystemInfo::computerName().isEmpty());
    EXPECT_TRUE(SystemInfo::tempPath().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QDir(SystemInfo::tempPath()).exists());
}

TEST(WinApi, IniReadsCutToTheirBuffers)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("big.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[S]\r\nK=" + QByteArray(3000, 'v') + "\r\n");
    file.close();
    // A 3000-character value with buffer 2000 gives 1999 characters, and with buffer 200 gives
    // 199.
    EXPECT_EQ(IniFile::readValue(path, QStringLiteral("S"), QStringLiteral("K"), QString(), 2000).size(),
              1999);
    EXPECT_EQ(IniFile::readValue(path, QStringLiteral("S"), QStringLiteral("K"), QString(), 200).size(), 199);
    EXPECT_EQ(IniFile::readValue(path, QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("d")),
              QStringLiteral("d"));
}
