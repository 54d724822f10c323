#include "shell/StartupSequence.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "foundation/AppInfo.h"
#include "foundation/BusyPointer.h"
#include "foundation/Log.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "shell/UpdateCheck.h"
#include "store/Connections.h"
#include "store/InstanceLock.h"
#include "store/StartupRepair.h"

namespace {

const QString kOwnAgent = QStringLiteral("Quarrimondel/[VERSION]");

/// The program's own agent as an earlier start stored it from a placeholder address: a default, never
/// the user's choice. Only an address naming a placeholder host marks it; any other text in the brackets
/// (a contact, an address without a host) is the user's own.
bool isPlaceholderAgent(const QString& agent)
{
    const QString opening = kOwnAgent + QStringLiteral(" (");
    if (!agent.startsWith(opening) || !agent.endsWith(QLatin1Char(')')))
        return false;
    const QString host = QUrl(agent.sliced(opening.size()).chopped(1).trimmed()).host();
    return !host.isEmpty() && Settings::isPlaceholderHost(host);
}

/// The recent agents without those an earlier start stored from a placeholder address: the own agent
/// takes the place of the first of them unless it is listed already; the rest keep their order.
void dropPlaceholderAgents(std::array<QString, 11>& recent)
{
    const QString& own = Settings::builtInUserAgents()[4];
    std::vector<QString> kept;
    for (auto entry = recent.begin() + 1; entry != recent.end(); ++entry) {
        const QString agent = isPlaceholderAgent(*entry) ? own : *entry;
        if (agent != own || std::find(kept.begin(), kept.end(), own) == kept.end())
            kept.push_back(agent);
    }
    kept.resize(recent.size() - 1);
    std::copy(kept.begin(), kept.end(), recent.begin() + 1);
}

/// Why an unattended run does nothing to the database, for its logs.
QString automationRefusal(const QString& database, const InstanceLock::Answer& others)
{
    if (others.state == InstanceLock::State::HeldElsewhere)
        return QStringLiteral("The database '%1' is open in another running instance of Quarrimondel; "
                              "nothing was done.")
            .arg(SafeText::singleLine(database));
    return QStringLiteral(
               "Whether another running instance of Quarrimondel has the database '%1' open cannot "
               "be told (%2); nothing was done.")
        .arg(SafeText::singleLine(database), SafeText::singleLine(others.reason));
}

} // namespace

namespace StartupSequence {

void fillBuiltInUserAgents(const QString& productAddress)
{
    auto& agents = Settings::builtInUserAgents();
    agents[1] = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    agents[2] = QStringLiteral("msnbot/1.0 (+http://search.msn.com/msnbot.htm)");
    agents[3] = QStringLiteral("GoogleBot/1.2 (+http://www.google.com/bot.html)");
    // A header line: the configured address stays on it whatever characters it holds. The shipped
    // placeholder is sent to no site.
    agents[4] = kOwnAgent;
    if (Settings::isRealProductAddress(productAddress))
        agents[4] += QStringLiteral(" (") + SafeText::singleLine(productAddress) + QStringLiteral(")");
    agents[5] =
        QStringLiteral("Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)");
    agents[6] = QStringLiteral("Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)");
}

bool run(const StartupSteps& steps)
{
    const auto log = [&steps](const QString& line) {
        if (steps.log)
            steps.log(line);
        else
            Log::write(QStringLiteral("Main_Do"), line, 1);
    };
    const auto pumpEvents = [] {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents();
    };

    // QRandomGenerator seeds itself: nothing to seed here.
    log(QStringLiteral("Start"));
    AppInfo::initVersion();
    // The product address is a setting of its own; agent 4 needs it before the settings are read.
    fillBuiltInUserAgents(Settings::readKey(
        QStringLiteral("Settings"), QStringLiteral("ProductAddress"), Settings::defaultProductAddress()));

    log(QStringLiteral("Read settings"));
    Settings::read();
    if (isPlaceholderAgent(Settings::current().UserAgent))
        Settings::current().UserAgent = Settings::builtInUserAgents()[4];
    dropPlaceholderAgents(Settings::current().UserAgentLast);

    AppInfo::setAutomated(AppInfo::commandLineIsAutomated(steps.arguments));
    log(AppInfo::isAutomated() ? QStringLiteral("Automated=true") : QStringLiteral("Automated=false"));

    // The translator is the one process-wide object; a new language reloads it in place.
    log(QStringLiteral("Reset Translator"));
    log(QStringLiteral("Set language"));
    Translator::current().setLanguageCode(Settings::current().LanguageCode);
    log(QStringLiteral("Read Translator cache"));
    Translator::current().loadCache();

    log(QStringLiteral("Load splash screen"));
    log(QStringLiteral("Show splash screen"));
    if (steps.showSplash)
        steps.showSplash();
    pumpEvents();

    log(QStringLiteral("Check app updates"));
    std::optional<BusyPointer> busy(std::in_place);
    const bool keepRunning =
        steps.updateCheck ? steps.updateCheck() : UpdateCheck::check(UpdateCheckMode::Daily);
    busy.reset();
    if (!keepRunning) {
        log(QStringLiteral("Updates found, closing down."));
        return false;
    }

    // Current in this instance from here on, so that an instance that starts meanwhile counts this one;
    // the open connections keep it so. An unattended run empties and crawls the queue: beside another
    // instance that has the database current it would take that instance's work, so it does nothing then.
    std::optional<InstanceLock> current;
    if (QFileInfo::exists(Connections::dbFile(true)))
        current.emplace(Connections::dbFile(true));
    if (current && AppInfo::isAutomated()) {
        if (const InstanceLock::Answer others = current->ask(); !others.isAlone()) {
            const QString reason = automationRefusal(Connections::dbFile(true), others);
            log(QStringLiteral("FAILED: ") + reason);
            if (steps.automationRefused)
                steps.automationRefused(reason);
            return false;
        }
    }

    log(QStringLiteral("Check Database version"));
    DbCheckHooks hooks;
    hooks.showStatus = [&steps](const QString& text) {
        if (steps.splashStatus)
            steps.splashStatus(text);
    };
    // The check never ends the process from inside: a file it cannot take makes it return false.
    hooks.endProgram = [] {};
    const bool databaseOk =
        steps.checkDatabase
            ? steps.checkDatabase(hooks)
            : SchemaUpgrade::testVersion(Connections::dbFile(true), Connections::dbFile(false), hooks);
    if (!databaseOk) {
        log(QStringLiteral("FAILED: Check Database version"));
        return false;
    }

    log(QStringLiteral("Regenerate Database"));
    if (steps.regenerate)
        steps.regenerate();
    else
        StartupRepair::run();

    log(QStringLiteral("Open databases"));
    if (steps.openDatabases)
        steps.openDatabases();
    else
        Connections::open();

    log(QStringLiteral("Unload/Close splash screen"));
    if (steps.closeSplash)
        steps.closeSplash();
    pumpEvents();

    if (!Settings::save())
        Log::write(QStringLiteral("Main_Do"), QStringLiteral("Settings could not be saved"), 1);

    log(QStringLiteral("Done."));
    return true;
}

} // namespace StartupSequence
