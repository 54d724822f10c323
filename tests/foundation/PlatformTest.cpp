#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "foundation/AppPaths.h"
#include "foundation/modXUtilities.h"
#include "foundation/modXWinAPI.h"
#include "support/TestHome.h"

TEST(AppPaths, HomeFolderHoldsEveryWritableFileAndNewFoldersAreOwnerOnly)
{
    TestHome home;
    const QString nested = home.file(QStringLiteral("a/b"));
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
    EXPECT_FALSE(Win_UserName().isEmpty());
    EXPECT_FALSE(Win_ComputerName().isEmpty());
    EXPECT_TRUE(Win_TempPath().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QDir(Win_TempPath()).exists());
    EXPECT_EQ(Win_StripNul(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd")), QStringLiteral("ab"));
}

TEST(WinApi, IniReadsCutToTheirBuffers)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("big.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[S]\r\nK=" + QByteArray(3000, 'v') + "\r\n");
    file.close();
    EXPECT_EQ(Win_IniRead(path, QStringLiteral("S"), QStringLiteral("K"), QString()).size(), 1999);
    EXPECT_EQ(Ini_Read(path, QStringLiteral("S"), QStringLiteral("K"), QString()).size(), 199);
    EXPECT_EQ(Ini_Read(path, QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(Utilities, MinMax)
{
    EXPECT_EQ(Util_Max(3, 7.5), 7.5);
    EXPECT_EQ(Util_Min(3, 7.5), 3.0);
    EXPECT_EQ(Util_Max(QStringLiteral("apple"), QStringLiteral("Banana")), QStringLiteral("Banana"));
    EXPECT_EQ(Util_Min(QStringLiteral("apple"), QStringLiteral("Banana")), QStringLiteral("apple"));
    // Equal without letter case: the first one.
    EXPECT_EQ(Util_Max(QStringLiteral("abc"), QStringLiteral("ABC")), QStringLiteral("abc"));
    EXPECT_EQ(Util_Min(QStringLiteral("ABC"), QStringLiteral("abc")), QStringLiteral("ABC"));
}
