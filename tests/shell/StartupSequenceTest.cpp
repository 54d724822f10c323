/*
 * Tests StartupSequence::run with every outside step replaced by a recording lambda. runWith fills
 * a StartupSteps, runs it once and returns what was logged (each with the version text at that
 * moment), which steps ran in which order, where the busy pointer changed, and the result. The
 * first test checks the logged order and that a refused update, a failed database check or another
 * instance holding the database stops start-up before settings are saved. The others write keys
 * into a fresh test home before a run and check how the stored user agent and the recent agents
 * come out, and that fillBuiltInUserAgents keeps the own agent on one header line.
 */
#include "shell/StartupSequence.h"

#include <algorithm>
#include <optional>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "crawler/FetchOptions.h"
#include "foundation/AppInfo.h"
#include "foundation/BusyPointer.h"
#include "foundation/Settings.h"
#include "store/Connections.h"
#include "support/DbPeer.h"
#include "support/ProcessStateReset.h"
#include "support/TestHome.h"

namespace {

// lines and versions grow together, one entry per logged line; calls mixes the step stubs with
// busy and idle changes so their relative order can be checked.
struct Outcome
{
    bool result = false;
    QStringList lines;
    QStringList versions;
    QStringList calls;
};

Outcome runWith(bool updateOk, bool databaseOk)
{
    Outcome out;
    StartupSteps steps;
    // The automated flag from these arguments shows up in the log as "Automated=true" and in
    // AppInfo::isAutomated afterwards.
    steps.arguments = {QStringLiteral("quarrimondel"), QStringLiteral("/auto")};
    steps.log = [&out](const QString& line) {
        out.lines << line;
        out.versions << AppInfo::version();
    };
    steps.showSplash = [&out] { out.calls << QStringLiteral("splash"); };
    steps.closeSplash = [&out] { out.calls << QStringLiteral("close"); };
    steps.updateCheck = [&out, updateOk] {
        out.calls << QStringLiteral("update");
        return updateOk;
    };
    // The stub calls both hooks yet the "all pass" case still runs to the end and logs no status
    // text, so only the returned value decides whether start-up goes on.
    steps.checkDatabase = [&out, databaseOk](const DbCheckHooks& hooks) {
        out.calls << QStringLiteral("check");
        hooks.showStatus(QStringLiteral("upgrading"));
        hooks.endProgram();
        return databaseOk;
    };
    steps.regenerate = [&out] { out.calls << QStringLiteral("regen"); };
    steps.openDatabases = [&out] { out.calls << QStringLiteral("open"); };
    steps.automationRefused = [&out](const QString& reason) {
        out.calls << QStringLiteral("refused: ") + reason;
    };
    // Busy and idle go into the same calls list, showing the busy pointer surrounds only the
    // update check.
    BusyPointer::setHandler(
        [&out](bool busy) { out.calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); });
    out.result = StartupSequence::run(steps);
    // Clears the handler so it does not outlive out, which its lambda captures by reference.
    BusyPointer::setHandler({});
    return out;
}

// Every case logs these lines first, before the update check decides anything.
const QStringList kHead = {QStringLiteral("Start"),
                           QStringLiteral("Read settings"),
                           QStringLiteral("Automated=true"),
                           QStringLiteral("Reset Translator"),
                           QStringLiteral("Set language"),
                           QStringLiteral("Read Translator cache"),
                           QStringLiteral("Load splash screen"),
                           QStringLiteral("Show splash screen"),
                           QStringLiteral("Check app updates")};

} // namespace

TEST(StartupSequenceTest, StepsLoggedInOrderAndFailuresStopBeforeOpeningOrSaving)
{
    struct Case
    {
        const char* name;
        bool updateOk;
        bool databaseOk;
        bool result;
        QStringList tail;
        QStringList calls;
        /// Another running instance has the database current.
        bool otherInstance = false;
    };

    // %1 is replaced with the test home's default database path when the expected lines and calls
    // are compared.
    const QString refusal = QStringLiteral("The database '%1' is open in another running instance of "
                                           "Quarrimondel; nothing was done.");

    // All pass; an update found stops after the update check; a refused database stops after the
    // check; and a database held by another instance is refused before the check runs.
    const Case kCases[] = {
        {"all pass",
         true,
         true,
         true,
         {QStringLiteral("Check Database version"),
          QStringLiteral("Regenerate Database"),
          QStringLiteral("Open databases"),
          QStringLiteral("Unload/Close splash screen"),
          QStringLiteral("Done.")},
         {QStringLiteral("splash"),
          QStringLiteral("busy"),
          QStringLiteral("update"),
          QStringLiteral("idle"),
          QStringLiteral("check"),
          QStringLiteral("regen"),
          QStringLiteral("open"),
          QStringLiteral("close")}},
        {"update accepted",
         false,
         true,
         false,
         {QStringLiteral("Updates found, closing down.")},
         {QStringLiteral("splash"),
          QStringLiteral("busy"),
          QStringLiteral("update"),
          QStringLiteral("idle")}},
        {"database refused",
         true,
         false,
         false,
         {QStringLiteral("Check Database version"), QStringLiteral("FAILED: Check Database version")},
         {QStringLiteral("splash"),
          QStringLiteral("busy"),
          QStringLiteral("update"),
          QStringLiteral("idle"),
          QStringLiteral("check")}},
        {"the database current in another running instance",
         true,
         true,
         false,
         {QStringLiteral("FAILED: ") + refusal},
         {QStringLiteral("splash"),
          QStringLiteral("busy"),
          QStringLiteral("update"),
          QStringLiteral("idle"),
          QStringLiteral("refused: ") + refusal},
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        ProcessStateReset reset;
        const QString database = Connections::defaultDbFile();
        std::optional<DbPeer> other;
        if (c.otherInstance) {
            // An empty file is created at the default path so the peer has a file to lock.
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            other.emplace(DbPeer::Kind::LockOnly, database);
            ASSERT_TRUE(other->isHolding()) << other->errors().toStdString();
        }
        const Outcome out = runWith(c.updateOk, c.databaseOk);
        EXPECT_EQ(out.result, c.result);
        // The expected lists are copied because replaceInStrings changes its list and the case is
        // const.
        EXPECT_EQ(out.lines, kHead + QStringList(c.tail).replaceInStrings(QStringLiteral("%1"), database));
        EXPECT_EQ(out.calls, QStringList(c.calls).replaceInStrings(QStringLiteral("%1"), database));
        EXPECT_TRUE(AppInfo::isAutomated());
        // Only a complete start-up saves the settings.
        EXPECT_EQ(QFileInfo::exists(Settings::filePath()), c.result);
        // The "Start" line is written before the version text exists; every later line carries it.
        ASSERT_FALSE(out.versions.isEmpty());
        // The "Start" line is logged before the version text is set, so its recorded version is
        // empty while the last line's is not.
        EXPECT_TRUE(out.versions.first().isEmpty());
        EXPECT_FALSE(out.versions.last().isEmpty());
    }
}

TEST(StartupSequenceTest, WithoutUserAgentKeyTheOwnAgentKeepsItsVersionToken)
{
    TestHome home;
    ProcessStateReset reset;
    // Only the product address is set and no UserAgent key exists, so start-up derives the own
    // agent with that address in brackets.
    ASSERT_TRUE(Settings::writeKey(QStringLiteral("Settings"),
                                   QStringLiteral("ProductAddress"),
                                   QStringLiteral("https://product.test/")));
    ASSERT_TRUE(runWith(true, true).result);
    EXPECT_EQ(Settings::current().UserAgent,
              QStringLiteral("Quarrimondel/[VERSION] (https://product.test/)"));
    // Slot 4 of the built-in agents holds the same own agent.
    EXPECT_EQ(Settings::builtInUserAgents()[4], Settings::current().UserAgent);
}

TEST(StartupSequenceTest, TheAgentNamesOnlyARealProductAddress)
{
    // What an earlier start would have stored as the agent when the product address was still the
    // default.
    const QString placeholderAgent =
        QStringLiteral("Quarrimondel/[VERSION] (") + Settings::defaultProductAddress() + QStringLiteral(")");

    // The default address, an .invalid host and an empty address give the bare own agent; a real
    // address is added in brackets; a stored agent built from the default address reverts to the
    // bare one; any other stored agent stays as written.
    const struct
    {
        const char* key;
        QString value;
        QString agent;
    } kCases[] = {
        {"ProductAddress", Settings::defaultProductAddress(), QStringLiteral("Quarrimondel/[VERSION]")},
        {"ProductAddress",
         QStringLiteral("https://quarrimondel.invalid/"),
         QStringLiteral("Quarrimondel/[VERSION]")},
        {"ProductAddress", QString(), QStringLiteral("Quarrimondel/[VERSION]")},
        {"ProductAddress",
         QStringLiteral("https://product.test/"),
         QStringLiteral("Quarrimondel/[VERSION] (https://product.test/)")},
        // An agent that an earlier start stored from the placeholder is the own agent again; a user's stays.
        {"UserAgent", placeholderAgent, QStringLiteral("Quarrimondel/[VERSION]")},
        {"UserAgent",
         QStringLiteral("Quarrimondel/[VERSION] (https://mine.test/)"),
         QStringLiteral("Quarrimondel/[VERSION] (https://mine.test/)")},
        {"UserAgent",
         QStringLiteral("MyBot/1.0 (https://bot.example/)"),
         QStringLiteral("MyBot/1.0 (https://bot.example/)")},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1=%2").arg(QLatin1String(c.key), c.value).toStdString());
        TestHome home;
        ProcessStateReset reset;
        ASSERT_TRUE(Settings::writeKey(QStringLiteral("Settings"), QLatin1String(c.key), c.value));
        ASSERT_TRUE(runWith(true, true).result);
        EXPECT_EQ(Settings::current().UserAgent, c.agent);
        // The fetch options carry the same agent with [VERSION] replaced by the running version.
        EXPECT_EQ(FetchOptions::fromSettings().UserAgent,
                  QString(c.agent).replace(QStringLiteral("[VERSION]"), AppInfo::version()));
    }
}

// The recent agents offer no agent that an earlier start stored from a placeholder address: the own agent
// stands in the place of the first, listed once; the others keep their order.
TEST(StartupSequenceTest, TheRecentAgentsOfferNoPlaceholderAgent)
{
    TestHome home;
    ProcessStateReset reset;
    const QString own = QStringLiteral("Quarrimondel/[VERSION]");
    const QString userBot = QStringLiteral("MyBot/1.0 (https://bot.example/)");
    const QString userOwn = QStringLiteral("Quarrimondel/[VERSION] (https://mine.test/)");
    // Position 1 is an agent built from the default address, position 3 one naming an .invalid
    // host, and positions 4 to 6 are empty.
    const QStringList stored = {
        QStringLiteral("Quarrimondel/[VERSION] (") + Settings::defaultProductAddress() + QStringLiteral(")"),
        userBot,
        QStringLiteral("Quarrimondel/[VERSION] (https://quarrimondel.invalid/)"),
        QString(), // the default of entry 4, the own agent
        QString(),
        QString(),
        userOwn,
    };
    // Keys are numbered from 1 with two digits, e.g. n = 0 writes UserAgentLast-01.
    for (int n = 0; n < stored.size(); ++n)
        ASSERT_TRUE(Settings::writeKey(QStringLiteral("Settings"),
                                       QStringLiteral("UserAgentLast-%1").arg(n + 1, 2, 10, QLatin1Char('0')),
                                       stored.at(n)));

    ASSERT_TRUE(runWith(true, true).result);

    const auto& agents = Settings::builtInUserAgents();
    // Positions 1 and 3 are dropped, position 1 taking the own agent; empty 4 would repeat it and
    // adds nothing; empty 5 and 6 take the built-in agents of those slots; userOwn moves up; the
    // list is padded with empty entries.
    const QStringList expected = {
        own, userBot, agents[5], agents[6], userOwn, QString(), QString(), QString(), QString(), QString()};
    const auto& recent = Settings::current().UserAgentLast;
    // The list is compared from index 1, ten entries in all.
    EXPECT_EQ(QStringList(recent.begin() + 1, recent.end()), expected);
}

// Only an own agent whose address names a placeholder host is a stored default; whatever else a user put
// in its brackets stays, in the recent agents and as the agent in use.
TEST(StartupSequenceTest, OnlyAnAgentNamingAPlaceholderHostIsDropped)
{
    // The first three agents name placeholder hosts, the third in upper case, and are dropped;
    // contact text, another host, empty brackets and a fixed version in place of [VERSION] all
    // count as the user's and stay.
    const struct
    {
        const char* agent;
        bool kept;
    } kCases[] = {
        {"Quarrimondel/[VERSION] (https://www.kestavonwerk.example/quarrimondel/)", false},
        {"Quarrimondel/[VERSION] (https://quarrimondel.invalid/)", false},
        {"Quarrimondel/[VERSION] (HTTP://Product.EXAMPLE/)", false},
        {"Quarrimondel/[VERSION] (contact: me@x.org)", true},
        {"Quarrimondel/[VERSION] (me@x.org)", true},
        {"Quarrimondel/[VERSION] (https://mine.test/)", true},
        {"Quarrimondel/[VERSION] ()", true},
        {"Quarrimondel/2.0 (https://www.kestavonwerk.example/)", true},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.agent);
        TestHome home;
        ProcessStateReset reset;
        const QString agent = QString::fromUtf8(c.agent);
        ASSERT_TRUE(Settings::writeKey(QStringLiteral("Settings"), QStringLiteral("UserAgent"), agent));
        ASSERT_TRUE(
            Settings::writeKey(QStringLiteral("Settings"), QStringLiteral("UserAgentLast-02"), agent));

        ASSERT_TRUE(runWith(true, true).result);

        const auto& recent = Settings::current().UserAgentLast;
        // Searches the recent agents from index 1, where the agent was stored as entry 02.
        EXPECT_EQ(std::find(recent.begin() + 1, recent.end(), agent) != recent.end(), c.kept);
        // A dropped agent is replaced by the bare own agent.
        EXPECT_EQ(Settings::current().UserAgent, c.kept ? agent : QStringLiteral("Quarrimondel/[VERSION]"));
    }
}

TEST(StartupSequenceTest, TheOwnAgentStaysOneHeaderLineWhateverTheProductAddressHolds)
{
    ProcessStateReset reset;
    StartupSequence::fillBuiltInUserAgents(QStringLiteral("https://product.test/\r\nX-Injected: 1")
                                           + QChar(0x2028) + QStringLiteral("more"));
    EXPECT_EQ(Settings::builtInUserAgents()[4],
              QStringLiteral("Quarrimondel/[VERSION] (https://product.test/ X-Injected: 1 more)"));
}
