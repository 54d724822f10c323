/*
 * Checks how AppInfo builds the version text and the packed version number from major, minor and
 * revision, how it replaces the [VERSION] placeholder, and that only a lone /AUTO argument, in any
 * letter case, marks an automated run.
 */
#include "foundation/AppInfo.h"

#include <gtest/gtest.h>

TEST(Version, TextAndNumber)
{
    // The minor is padded to two digits, so minor 0 gives "00" and minor 5 gives "05".
    EXPECT_EQ(AppInfo::versionTextFor(2, 0, 17), QStringLiteral("v2.00 rev. 17"));
    EXPECT_EQ(AppInfo::versionTextFor(3, 5, 2), QStringLiteral("v3.05 rev. 2"));
    // The number is major × 1000000 + minor × 1000 + revision, so 2, 0, 17 gives 2000000 + 0 + 17
    // = 2000017.
    EXPECT_EQ(AppInfo::versionNumberFor(2, 0, 17), 2000017);
    EXPECT_EQ(AppInfo::versionNumberFor(1, 160, 0), 1160000);
    // The revision is taken modulo 999 so that it never reaches the minor's digits.
    EXPECT_EQ(AppInfo::versionNumberFor(2, 1, 1000), 2001001);
}

TEST(Version, ReplaceVersionIsCaseSensitive)
{
    AppInfo::initVersion();
    const QString text =
        AppInfo::replaceVersion(QStringLiteral("Quarrimondel/[VERSION] [version] [VERSION]"));
    EXPECT_EQ(text,
              QStringLiteral("Quarrimondel/") + AppInfo::version() + QStringLiteral(" [version] ")
                  + AppInfo::version());
    EXPECT_TRUE(AppInfo::version().startsWith(QStringLiteral("v")));
}

TEST(CommandLine, AutoIsTheWholeCommandLineInAnyCase)
{
    struct Case
    {
        QStringList args;
        bool automated;
    };

    // The first entry is the program itself, so only an argument list of exactly two entries whose
    // second is /AUTO counts; an extra argument or a longer word does not.
    const Case kCases[] = {
        {{QStringLiteral("prog"), QStringLiteral("/AUTO")}, true},
        {{QStringLiteral("prog"), QStringLiteral("/auto")}, true},
        {{QStringLiteral("prog")}, false},
        {{QStringLiteral("prog"), QStringLiteral("/AUTO"), QStringLiteral("x")}, false},
        {{QStringLiteral("prog"), QStringLiteral("/AUTOMATIC")}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(AppInfo::commandLineIsAutomated(c.args), c.automated);
    }
}
