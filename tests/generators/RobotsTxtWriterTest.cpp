/*
 * Tests the robots.txt generator in two layers: the text builder, called directly with a main URL,
 * a version and a date, and the run entry, which asks the host for a save path, writes the file
 * and then asks the host to open it. RecordingServices stands in for the host and records what run
 * asked of it. The run fixture owns one as a member, so every test gets a fresh recorder that is
 * installed for its whole life. Tests that change the shared product address or the application
 * version save the old value first and put it back at their end, so later tests see it unchanged.
 */
#include "generators/RobotsTxtWriter.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "ReportFixture.h"
#include "foundation/AppInfo.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"

namespace {

/// Answers the save dialog with a set path and records what it was asked and which files were opened.
class RecordingServices final : public StoreHost
{
public:
    // While this object lives, calls that go to the installed host land here. The destructor
    // installs nullptr, so once the object is gone the host slot is left empty rather than
    // pointing at a destroyed object.
    RecordingServices() { StoreHost::install(this); }

    ~RecordingServices() override { StoreHost::install(nullptr); }

    // Stores both arguments so a test can check the proposed path and the filter text, then hands
    // back `answer`. An empty answer is what the cancel test uses, and run then reports
    // NothingToWrite.
    QString pickSaveFile(const QString& proposedPath, const QString& filter) override
    {
        proposed = proposedPath;
        filters = filter;
        return answer;
    }

    // Only records the path and opens nothing, so a test can check that a failed or cancelled run
    // leaves this list empty.
    void openFile(const QString& path) override { opened << path; }

    // `answer` is set by each test before it calls run. The other three fields are filled only by
    // the calls above.
    QString answer;
    QString proposed;
    QString filters;
    QStringList opened;
};

/// The rule lines of the text: the lines between "User-agent: *" and the empty line.
QStringList ruleLines(const QString& mainUrl, const QStringList& entries)
{
    // The date is left empty because the rule lines do not depend on it. The text is split on CRLF
    // because the writer ends every line that way.
    const QStringList lines =
        RobotsTxtWriter::text({mainUrl, QStringLiteral("v1.00 rev. 1"), QDateTime()}, entries)
            .split(QStringLiteral("\r\n"));
    // If the header line is missing, indexOf gives -1, so `start` becomes 0.
    const qsizetype start = lines.indexOf(QStringLiteral("User-agent: *")) + 1;
    return lines.mid(start, lines.indexOf(QString(), start) - start);
}

TEST(RobotsTxtWriterTest, BanEntriesUnderTheMainUrlBecomeRulesFromTheHostRoot)
{
    struct Case
    {
        const char* name;
        const char* mainUrl;
        QStringList entries;
        QStringList rules;
    };

    // The expected body when no entry yields a rule: a comment line and a bare Disallow, which
    // blocks nothing.
    const QStringList nothing = {QStringLiteral("# No exclusions found, disallow nothing."),
                                 QStringLiteral("Disallow:")};
    // Host and scheme are compared without case, while the path is copied as stored. Entries on
    // another host, bare patterns, regular expressions and paths without a host give no rule.
    // Duplicates are not merged. For a main URL in a folder, only entries inside that folder
    // count. Each of the five line-break and control characters (CR/LF, tab, U+0085, U+2028,
    // U+2029) drops its whole entry, so none can start a line of its own.
    const Case kCases[] = {
        {"folders and files keep their case",
         "http://www.example.com/",
         {QStringLiteral("http://www.example.com/Private/"),
          QStringLiteral("http://www.example.com/a b.html?x=1 ")},
         {QStringLiteral("Disallow: /Private/"), QStringLiteral("Disallow: /a b.html?x=1 ")}},
        {"scheme and host in capitals",
         "http://www.example.com/",
         {QStringLiteral("HTTP://WWW.EXAMPLE.COM/Shop/")},
         {QStringLiteral("Disallow: /Shop/")}},
        {"other hosts, patterns and expressions give no rule",
         "http://www.example.com/",
         {QStringLiteral("http://other.example.com/x/"),
          QStringLiteral("http://www.example.com.evil.example/"),
          QStringLiteral("*.pdf"),
          QStringLiteral("^http://www\\.example\\.com/.*\\.zip$"),
          QStringLiteral("/cgi-bin/")},
         nothing},
        {"a wildcard entry under the main URL keeps its wildcard",
         "http://www.example.com/",
         {QStringLiteral("http://www.example.com/*.pdf")},
         {QStringLiteral("Disallow: /*.pdf")}},
        {"a duplicate entry gives its rule twice",
         "http://www.example.com/",
         {QStringLiteral("http://www.example.com/x/"), QStringLiteral("http://www.example.com/x/")},
         {QStringLiteral("Disallow: /x/"), QStringLiteral("Disallow: /x/")}},
        {"the root main URL itself blocks everything",
         "http://www.example.com/",
         {QStringLiteral("http://www.example.com/")},
         {QStringLiteral("Disallow: /")}},
        {"a site in a folder: rules stay inside that folder",
         "http://www.example.com/shop/",
         {QStringLiteral("http://www.example.com/shop/"),
          QStringLiteral("http://www.example.com/shop/cart/"),
          QStringLiteral("http://www.example.com/blog/")},
         {QStringLiteral("Disallow: /shop/"), QStringLiteral("Disallow: /shop/cart/")}},
        {"entries with line breaks or control characters are skipped",
         "http://www.example.com/",
         {QStringLiteral("http://www.example.com/a\r\nDisallow: /"),
          QStringLiteral("http://www.example.com/b\t"),
          QStringLiteral("http://www.example.com/c") + QChar(0x85) + QStringLiteral("Disallow: /"),
          QStringLiteral("http://www.example.com/d") + QChar(0x2028) + QStringLiteral("Disallow: /"),
          QStringLiteral("http://www.example.com/e") + QChar(0x2029) + QStringLiteral("Disallow: /")},
         nothing},
    };
    for (const auto& c : kCases) {
        // Adds the case name to any failure message from the check below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ruleLines(QString::fromUtf8(c.mainUrl), c.entries), c.rules);
    }
}

TEST(RobotsTxtWriterTest, LineBreaksInTheMainUrlOrProductAddressStayInsideTheirCommentLine)
{
    // Settings::current() is shared by the whole process, so the address is put back at the end of
    // the test.
    const QString savedAddress = Settings::current().ProductAddress;
    const QString injected = QStringLiteral("User-agent: *\r\nDisallow: /");
    // One main URL breaks its line with CRLF and the other with U+2028. Both carry a header and a
    // rule that would block everything if they began lines of their own.
    const QString mainUrls[] = {QStringLiteral("http://www.example.com/\r\n") + injected,
                                QStringLiteral("http://www.example.com/") + QChar(0x2028) + injected};
    for (const QString& mainUrl : mainUrls) {
        // The product address carries the same text behind a U+0085 break, so both comment lines
        // are attacked in each round.
        Settings::current().ProductAddress = QStringLiteral("https://product.test/") + QChar(0x85) + injected;
        const QString text =
            RobotsTxtWriter::text({mainUrl, QStringLiteral("v1.00 rev. 1"), QDateTime()}, {});
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        const auto startingWith = [&lines](const char* start) {
            return std::count_if(lines.begin(), lines.end(), [start](const QString& line) {
                return line.startsWith(QLatin1String(start));
            });
        };
        // Exactly one User-agent line means the injected header never started a line. No
        // "Disallow: /" line is expected, because the ban list is empty and the bare "Disallow:"
        // does not match that prefix.
        EXPECT_EQ(startingWith("User-agent:"), 1) << text.toStdString();
        EXPECT_EQ(startingWith("Disallow: /"), 0) << text.toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(SafeText::hasControlCharacters(line)) << line.toStdString();
        // The first line still holds the part of the main URL before the break, followed by a
        // space rather than a line end.
        EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("# robots.txt file for http://www.example.com/ ")));
    }
    Settings::current().ProductAddress = savedAddress;
}

// The default address, an address under the reserved .invalid domain and an empty address all give
// the bare line. Only the last case adds " / " and the address.
TEST(RobotsTxtWriterTest, TheGeneratedByLineNamesOnlyARealProductAddress)
{
    const QString savedAddress = Settings::current().ProductAddress;

    const struct
    {
        QString address;
        QString line;
    } kCases[] = {
        {Settings::defaultProductAddress(),
         QStringLiteral("# Generated by Kestavon Quarrimondel v1.00 rev. 1")},
        {QStringLiteral("https://quarrimondel.invalid/"),
         QStringLiteral("# Generated by Kestavon Quarrimondel v1.00 rev. 1")},
        {QString(), QStringLiteral("# Generated by Kestavon Quarrimondel v1.00 rev. 1")},
        {QStringLiteral("https://www.quarrimondel.test/"),
         QStringLiteral(
             "# Generated by Kestavon Quarrimondel v1.00 rev. 1 / https://www.quarrimondel.test/")},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.address.toStdString());
        Settings::current().ProductAddress = c.address;
        const QString text = RobotsTxtWriter::text(
            {QStringLiteral("http://www.example.com/"), QStringLiteral("v1.00 rev. 1"), {}}, {});
        // value(1) returns an empty string when the text has fewer lines, so a short text fails
        // the comparison instead of reading out of range.
        EXPECT_EQ(text.split(QStringLiteral("\r\n")).value(1), c.line);
    }
    Settings::current().ProductAddress = savedAddress;
}

// Combines the report database fixture with a recording host for each test.
class RobotsTxtRunTest : public ReportTest
{
protected:
    RecordingServices m_services;
};

TEST_F(RobotsTxtRunTest, AnEmptyBanListGivesTheNoExclusionFileWhichIsThenOpened)
{
    const QString previousVersion = AppInfo::version();
    // Set so the expected file can show this version on its second line. The old value is restored
    // at the end of the test.
    AppInfo::setVersion(QStringLiteral("v2.00 rev. 7"));
    const qint32 id = addSite(QStringLiteral("http://www.example.com/"));
    m_services.answer = output(QStringLiteral("robots.txt"));

    const WriteResult result = RobotsTxtWriter::run(id);

    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    // The dialog is offered a file named robots_new.txt in the project's folder, not the path that
    // was finally chosen.
    EXPECT_EQ(m_services.proposed, project.projectPath() + QStringLiteral("/robots_new.txt"));
    EXPECT_EQ(m_services.filters, QStringLiteral("Files (*.*)|*.*"));
    // The date line comes from the fixture's fixed "now" under the UK locale: day/month/year, then
    // two spaces and the time. The file ends with an end-of-file comment and a blank line, all
    // with CRLF endings.
    EXPECT_EQ(readFile(m_services.answer),
              QByteArray("# robots.txt file for http://www.example.com/\r\n"
                         "# Generated by Kestavon Quarrimondel v2.00 rev. 7\r\n"
                         "# 14/12/2026  10:30\r\n"
                         "\r\n"
                         "User-agent: *\r\n"
                         "# No exclusions found, disallow nothing.\r\n"
                         "Disallow:\r\n"
                         "\r\n"
                         "# end of file\r\n"
                         "\r\n"));
    // A successful write asks the host to open exactly the chosen file, once.
    EXPECT_EQ(m_services.opened, QStringList{m_services.answer});
    AppInfo::setVersion(previousVersion);
}

TEST_F(RobotsTxtRunTest, TheDateLineFollowsTheLocale)
{
    // The date line is built with the default locale, so changing it here changes the format of
    // that line.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList lines =
        RobotsTxtWriter::text(
            {QStringLiteral("http://x.example/"), QString(), QDateTime(QDate(2026, 3, 5), QTime(7, 4))}, {})
            .split(QStringLiteral("\r\n"));
    // The date comes from the QDateTime passed in, not from the fixture's clock. The German short
    // format pads day and month to two digits and gives a two-digit year.
    EXPECT_EQ(lines.value(2), QStringLiteral("# 05.03.26  07:04"));
}

TEST_F(RobotsTxtRunTest, BanListRulesAreWrittenInListOrder)
{
    const qint32 id = addSite(QStringLiteral("http://www.example.com/"));
    // "*.zip" gives no rule, so the file must hold /z/ then /a/. This shows the rules keep list
    // order and are not sorted.
    for (const char* url : {"http://www.example.com/z/", "*.zip", "http://www.example.com/a/"})
        insert(QStringLiteral("UrlBan"),
               {{QStringLiteral("ProjectId"), id}, {QStringLiteral("Url"), QString::fromUtf8(url)}});
    m_services.answer = output(QStringLiteral("robots.txt"));
    ASSERT_TRUE(RobotsTxtWriter::run(id).ok());
    EXPECT_TRUE(readFile(m_services.answer)
                    .contains("User-agent: *\r\nDisallow: /z/\r\nDisallow: /a/\r\n\r\n# end of file"));
}

TEST_F(RobotsTxtRunTest, CancellingOrAFailedWriteOpensNothing)
{
    const qint32 id = addSite(QStringLiteral("http://www.example.com/"));
    // An empty answer acts as a cancelled dialog.
    m_services.answer.clear();
    EXPECT_EQ(RobotsTxtWriter::run(id).status, WriteStatus::NothingToWrite);

    // A folder stands where the file should go.
    m_services.answer = output(QStringLiteral("taken"));
    // A folder at the target path makes opening the file for writing fail, so run reports
    // WriteFailed with a non-empty detail.
    ASSERT_TRUE(QDir().mkpath(m_services.answer));
    const WriteResult result = RobotsTxtWriter::run(id);
    EXPECT_EQ(result.status, WriteStatus::WriteFailed);
    EXPECT_FALSE(result.detail.isEmpty());
    // Neither the cancelled run nor the failed one asked the host to open anything.
    EXPECT_TRUE(m_services.opened.isEmpty());

    // The program's own files are never written, even when chosen in the dialog.
    m_services.answer = Connections::dbFile(true);
    // A snapshot of the database bytes, so the test can show afterwards that the refused run did
    // not touch the file.
    const QByteArray database = readFile(m_services.answer);
    const WriteResult refused = RobotsTxtWriter::run(id);
    EXPECT_EQ(refused.status, WriteStatus::WriteFailed);
    // The detail is translated message 6375 with the chosen path filled in.
    EXPECT_EQ(refused.detail, Strings::replaceParams(Translator::text(6375), m_services.answer));
    EXPECT_EQ(readFile(m_services.answer), database);
    EXPECT_TRUE(m_services.opened.isEmpty());
}

} // namespace
