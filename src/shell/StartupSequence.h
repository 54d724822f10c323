#pragma once
#include <functional>

#include <QString>
#include <QStringList>

#include "store/SchemaUpgrade.h"

/// The program's start-up sequence: version, built-in agents, settings, unattended flag, translator,
/// splash, update check, database check, regeneration and opening, settings saved. Each step is logged
/// under "Main_Do" as a start-up line.

/// The steps the sequence calls out to; every one has a default, tests replace them.
struct StartupSteps
{
    /// The program's arguments, program path first (QCoreApplication::arguments()).
    QStringList arguments;
    /// Writes one start-up line; default: the debug log.
    std::function<void(const QString&)> log;
    /// Loads and shows the splash window; default: nothing.
    std::function<void()> showSplash;
    /// Sets the splash window's status line; default: nothing.
    std::function<void(const QString&)> splashStatus;
    /// Closes the splash window; default: nothing.
    std::function<void()> closeSplash;
    /// The daily update check; false: an update was accepted and the program closes. Default:
    /// `UpdateCheck::check` in its daily mode.
    std::function<bool()> updateCheck;
    /// The database version check; default: `SchemaUpgrade::testVersion` on the current and template files.
    std::function<bool(const DbCheckHooks&)> checkDatabase;
    /// Default: `StartupRepair::run`.
    std::function<void()> regenerate;
    /// Default: `Connections::open`.
    std::function<void()> openDatabases;
    /// An unattended run that does nothing because the database is not its own to work on (another
    /// running instance has it current, or that cannot be told): the reason, for the run's log. Default:
    /// the start-up line only.
    std::function<void(const QString&)> automationRefused;
};

namespace StartupSequence {

/// The six built-in user agents; entry 4, the program's own, names the product's web site
/// `productAddress` when that is a real one, else only the program and its version.
void fillBuiltInUserAgents(const QString& productAddress);

/// Runs the sequence once. True: the databases are open and the settings saved. False: the program must
/// end (an update was accepted, the database may not be used, or an unattended run found it current in
/// another running instance); nothing was opened or saved. The database is current in this instance
/// (`InstanceLock`) from before the database check on, and the open connections keep it so; an unattended
/// run beside another instance that has it current, or where that cannot be told, touches nothing.
[[nodiscard]] bool run(const StartupSteps& steps);

} // namespace StartupSequence
