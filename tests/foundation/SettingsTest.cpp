/*
 * Checks how Settings reads, repairs and saves the program's INI file, and the recent-item lists
 * and the protected password around it. Every fixture test starts from a TestHome, a
 * default-constructed Settings::current() and six known built-in agent strings, so defaults taken
 * from builtInUserAgents are predictable. Saving goes through SafeFile, so failures are injected
 * with SafeFile::failForTesting or a full TinyDisk, and the earlier file must then stay byte for
 * byte. Reading tolerates bad values, clamps numbers and keeps lines it does not know; the proxy
 * password is stored through SecretBox and reads back only while its key file exists.
 */
#include "foundation/Settings.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/SafeFile.h"
#include "foundation/SecretBox.h"
#include "support/TestHome.h"
#include "support/TinyDisk.h"

namespace {

// Mode 0600 as Qt reports it (the "User" bits mirror the owner's for the file's owner).
const QFile::Permissions kOwnerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// contents.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole settings file with a [Settings] header followed by the given lines, which
// callers end with CR LF like the header.
void writeSettings(const QByteArray& lines)
{
    QFile file(Settings::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Settings]\r\n" + lines);
}

/// A fresh program folder, a zeroed record and six known built-in agents.
class SettingsTest : public ::testing::Test
{
protected:
    // Settings::current() is shared across tests, so it is reset before each one. Agent 4 gets a
    // /[VERSION] suffix, and the first read expects exactly that text as the default UserAgent,
    // placeholder included.
    void SetUp() override
    {
        Settings::current() = Settings();
        for (int n = 1; n <= 6; ++n)
            Settings::builtInUserAgents()[n] = QStringLiteral("Agent %1").arg(n);
        Settings::builtInUserAgents()[4] += QStringLiteral("/[VERSION]");
    }

    // As a member it is built with the fixture, before SetUp runs, and destroyed after the test
    // body.
    TestHome home;
};

} // namespace

TEST_F(SettingsTest, NoFileGivesDefaultsAndFirstSaveMatchesGoldenFile)
{
    // With no settings file, read fills in defaults: UserAgentLast takes the built-in agents in
    // slots 1 to 6 only, and the current database is also the first recent one.
    Settings::read();
    const Settings& s = Settings::current();
    EXPECT_TRUE(s.CrawlerOnStart);
    EXPECT_TRUE(s.UseStyleSheet);
    EXPECT_EQ(s.NumberCrawlers, 6);
    EXPECT_EQ(s.AverageWait, 4.0);
    EXPECT_EQ(s.UrlSortOrder, 1);
    EXPECT_EQ(s.UserAgent, QStringLiteral("Agent 4/[VERSION]"));
    EXPECT_EQ(s.UserAgentLast[6], QStringLiteral("Agent 6"));
    EXPECT_EQ(s.UserAgentLast[7], QString());
    EXPECT_EQ(s.DatabaseFileLast[1], s.DatabaseFileNow);

    ASSERT_TRUE(Settings::save());
    // The fixture holds @HOME@ where the data folder path goes, so the comparison works in any
    // test home. The saved file must also come out with owner-only permissions.
    QByteArray golden =
        readBytes(QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/foundation/fixtures/Settings.default.Ini"));
    golden.replace("@HOME@", AppPaths::dataDir().toUtf8());
    EXPECT_EQ(readBytes(Settings::filePath()), golden);
    EXPECT_EQ(QFile::permissions(Settings::filePath()), kOwnerOnly);
}

TEST_F(SettingsTest, FailedWriteKeepsTheEarlierFile)
{
    Settings::read();
    ASSERT_TRUE(Settings::save());
    const QByteArray earlier = readBytes(Settings::filePath());

    Settings::current().NumberCrawlers = 3;
    // The injected failure is cleared right after save, so that it cannot reach later saves or
    // tests.
    SafeFile::failForTesting(SafeFile::Step::Write, 0);
    const bool saved = Settings::save();
    SafeFile::clearFailureForTesting();
    EXPECT_FALSE(saved);
    EXPECT_EQ(readBytes(Settings::filePath()), earlier);
}

TEST_F(SettingsTest, SaveOnAFullDiskKeepsTheEarlierFile)
{
    TinyDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Points the program's home at the small disk, so read and save use a settings file there. The
    // first save must succeed and be over 1000 bytes, so that rewriting it needs real space once
    // the disk is filled.
    qputenv("QUARRIMONDEL_HOME", disk.path().toUtf8());
    Settings::read();
    ASSERT_TRUE(Settings::save());
    const QByteArray earlier = readBytes(Settings::filePath());
    ASSERT_GT(earlier.size(), 1000);
    ASSERT_TRUE(disk.fill());

    Settings::current().NumberCrawlers = 3;
    EXPECT_FALSE(Settings::save());
    EXPECT_EQ(readBytes(Settings::filePath()), earlier);
}

TEST_F(SettingsTest, BadValuesGiveTheDefaultAndNumbersAreClamped)
{
    // Each line probes one parsing rule, noted per key in the checks below. UserAgentLast-03 and
    // -08 use zero-padded slot numbers: an empty one falls back to the built-in agent where one
    // exists (slot 3) and stays empty where none does (slot 8).
    writeSettings("CrawlerOnStart=\r\n"
                  "UseStyleSheet=-1\r\n"
                  "CaseSensitive=1\r\n"
                  "ProxyOn=yes\r\n"
                  "NumberCrawlers=letters\r\n"
                  "TimeoutSec=0\r\n"
                  "CrawlerWatchRefresh=99999\r\n"
                  "MaxPageSizeKB=1000000\r\n"
                  "UrlShowCount=2.5\r\n"
                  "SplitUrlCount=3,5\r\n"
                  "AverageWait=2,5\r\n"
                  "UrlSortOrder=-1\r\n"
                  "LastProjectId=42\r\n"
                  "GoogleLang=\r\n"
                  "UserAgentLast-03=\r\n"
                  "UserAgentLast-08=\r\n"
                  "UserAgentLast-09=mine\r\n");
    Settings::read();
    const Settings& s = Settings::current();
    EXPECT_TRUE(s.CrawlerOnStart); // empty: default
    EXPECT_FALSE(s.UseStyleSheet); // a number other than 1
    EXPECT_TRUE(s.CaseSensitive);
    EXPECT_FALSE(s.ProxyOn);             // not a number: default
    EXPECT_EQ(s.NumberCrawlers, 6);      // not a number: default
    EXPECT_EQ(s.TimeoutSec, 10);         // clamped up
    EXPECT_EQ(s.CrawlerWatchRefresh, 5); // beyond 16 bits: default
    EXPECT_EQ(s.MaxPageSizeKB, 10000);   // clamped down
    EXPECT_EQ(s.UrlShowCount, 2);        // rounded, halves to even
    EXPECT_EQ(s.SplitUrlCount, 100);     // "3,5" is 3.5, rounded to 4, clamped up
    EXPECT_EQ(s.AverageWait, 2.5);
    // UrlSortOrder takes -1 as it stands, unlike the keys that are clamped.
    EXPECT_EQ(s.UrlSortOrder, -1);
    EXPECT_EQ(s.LastProjectId, 42);
    EXPECT_EQ(s.GoogleLang, QString()); // a text key present but empty stays empty
    EXPECT_EQ(s.UserAgentLast[3], QStringLiteral("Agent 3"));
    EXPECT_EQ(s.UserAgentLast[8], QString());
    EXPECT_EQ(s.UserAgentLast[9], QStringLiteral("mine"));
}

TEST_F(SettingsTest, SaveWritesPointDecimalsAndKeepsForeignLines)
{
    // A comment, an unknown key and a lower-case spelling of a known key come first, and a second
    // section follows. After the save, those three lines must still open the section, unchanged
    // and in their order.
    writeSettings("; my note\r\nunknownkey=kept\r\nnumbercrawlers=3\r\n");
    QFile file(Settings::filePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[Other]\r\nX=1\r\n");
    file.close();

    Settings::read();
    Settings::current().AverageWait = 2.5;
    Settings::current().CaseSensitive = true;
    // A comma locale must not change the file: an unattended run elsewhere reads the same text.
    const QLocale previous;
    // The save runs under a German default locale, whose decimal separator is a comma; the file
    // must still hold 2.5. The locale is restored straight away so that later code sees the
    // earlier one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const bool saved = Settings::save();
    QLocale::setDefault(previous);
    ASSERT_TRUE(saved);
    // Reading the file back with IniFile checks what is on disk, including the [Other] section the
    // save does not own.
    const IniFile ini = IniFile::load(Settings::filePath());
    EXPECT_EQ(ini.value(QStringLiteral("Settings"), QStringLiteral("AverageWait"), {}),
              QStringLiteral("2.5"));
    EXPECT_EQ(ini.value(QStringLiteral("Settings"), QStringLiteral("CaseSensitive"), {}),
              QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("Other"), QStringLiteral("X"), {}), QStringLiteral("1"));
    const QByteArray text = readBytes(Settings::filePath());
    EXPECT_TRUE(text.startsWith("[Settings]\r\n; my note\r\nunknownkey=kept\r\nnumbercrawlers=3\r\n"));
}

TEST_F(SettingsTest, ClearProxyPasswordIsSavedProtected)
{
    // A plain-text password in the file is read as it is and replaced on the next save by a
    // protected value with the QMSEC1: prefix. The key file made for it gets owner-only
    // permissions.
    writeSettings("ProxyPassword=s3cret-Pass\r\n");
    Settings::read();
    EXPECT_EQ(Settings::current().ProxyPassword, QStringLiteral("s3cret-Pass"));
    ASSERT_TRUE(Settings::save());

    const QByteArray text = readBytes(Settings::filePath());
    EXPECT_FALSE(text.contains("s3cret-Pass"));
    EXPECT_TRUE(text.contains("ProxyPassword=QMSEC1:"));
    EXPECT_EQ(QFile::permissions(SecretBox::keyFilePath()), kOwnerOnly);

    // Resetting the record first makes sure the password comes from the file and not from memory.
    Settings::current() = Settings();
    Settings::read();
    EXPECT_EQ(Settings::current().ProxyPassword, QStringLiteral("s3cret-Pass"));

    // Another user's key (or a lost one): the value reads as empty, nothing worse.
    QFile::remove(SecretBox::keyFilePath());
    Settings::read();
    EXPECT_EQ(Settings::current().ProxyPassword, QString());
}

TEST(SecretBox, DamagedValuesReadAsEmpty)
{
    // SecretBox keeps its key file under the home folder, hence a TestHome without the fixture.
    TestHome home;
    const QString sealed = SecretBox::protect(QStringLiteral("pässword"));
    ASSERT_TRUE(SecretBox::isProtected(sealed));
    EXPECT_NE(sealed, SecretBox::protect(QStringLiteral("pässword"))); // a fresh nonce every time
    EXPECT_EQ(SecretBox::unprotect(sealed), QStringLiteral("pässword"));
    // An empty secret seals to an empty string, so a blank password is saved with no prefix.
    EXPECT_EQ(SecretBox::protect(QString()), QString());

    // One changed character inside the cipher text (the last Base64 characters may be padding bits).
    QString flipped = sealed;
    // The middle character is away from the prefix and from the trailing padding, and swapping A
    // and B always gives a different Base64 digit.
    const qsizetype middle = sealed.size() / 2;
    flipped[middle] = sealed[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // A truncated value and a prefixed value that is not Base64 must read as empty too.
    const QStringList broken = {flipped, sealed.left(20), QStringLiteral("QMSEC1:not base64!")};
    for (const QString& value : broken) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(SecretBox::unprotect(value), QString());
    }
}

TEST_F(SettingsTest, RecentUserAgents)
{
    Settings::read();
    // Adding an agent that is already listed makes it current, and the list stays as it was: Agent
    // 5 is still in slot 5 and Agent 1 in slot 1.
    Settings::addUserAgent(QStringLiteral("Agent 5"));
    EXPECT_EQ(Settings::current().UserAgent, QStringLiteral("Agent 5"));
    EXPECT_EQ(Settings::current().UserAgentLast[5], QStringLiteral("Agent 5"));
    EXPECT_EQ(Settings::current().UserAgentLast[1], QStringLiteral("Agent 1"));

    for (int n = 7; n <= 10; ++n)
        Settings::current().UserAgentLast[n] = QStringLiteral("Old %1").arg(n);
    // A new agent goes to slot 1 and pushes the others down by one, so slot 10 then holds what was
    // in slot 9 and Old 10 drops off the end.
    Settings::addUserAgent(QStringLiteral("agent 5")); // letter case counts: a new agent
    EXPECT_EQ(Settings::current().UserAgentLast[1], QStringLiteral("agent 5"));
    EXPECT_EQ(Settings::current().UserAgentLast[2], QStringLiteral("Agent 1"));
    EXPECT_EQ(Settings::current().UserAgentLast[10], QStringLiteral("Old 9"));
}

TEST_F(SettingsTest, RecentDatabaseFiles)
{
    // A reference to the live array, whose slots are numbered from 1. With slots 2 and 4 empty,
    // setDatabase packs the list as it inserts: /new.db3 first, then the three existing paths in
    // their order, leaving slot 5 empty.
    auto& list = Settings::current().DatabaseFileLast;
    list[1] = QStringLiteral("/a.db3");
    list[3] = QStringLiteral("/c.db3");
    list[5] = QStringLiteral("/E.db3");
    Settings::setDatabase(QStringLiteral("/new.db3"));
    EXPECT_EQ(list[1], QStringLiteral("/new.db3"));
    EXPECT_EQ(list[2], QStringLiteral("/a.db3"));
    EXPECT_EQ(list[3], QStringLiteral("/c.db3"));
    EXPECT_EQ(list[4], QStringLiteral("/E.db3"));
    EXPECT_EQ(list[5], QString());
    EXPECT_EQ(Settings::current().DatabaseFileNow, QStringLiteral("/new.db3"));

    // /e.DB3 differs from /E.db3 only in letter case and takes its place at the front, so paths
    // are matched without regard to case here. The list stays four long.
    Settings::setDatabase(QStringLiteral("/e.DB3"));
    const QStringList expected = {QStringLiteral("/e.DB3"),
                                  QStringLiteral("/new.db3"),
                                  QStringLiteral("/a.db3"),
                                  QStringLiteral("/c.db3")};
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(list[n], n <= expected.size() ? expected[n - 1] : QString()) << n;

    // The caption puts an ampersand, the slot number and two blanks before the path; an empty slot
    // gives no caption.
    EXPECT_EQ(Settings::recentDatabaseCaption(3), QStringLiteral("&3  /a.db3"));
    EXPECT_EQ(Settings::recentDatabaseCaption(5), QString());
}
