/*
 * Makes a folder the program's home for a benchmark. It sets the home environment variable before
 * Settings::read, so settings come from that folder, selects the default database there, checks
 * its version, and runs startup repair.
 */
#include "support/BenchHome.h"

#include <cstdio>

#include "foundation/Settings.h"
#include "store/Connections.h"
#include "store/SchemaUpgrade.h"
#include "store/StartupRepair.h"

bool useBenchHome(const QString& folder)
{
    qputenv("QUARRIMONDEL_HOME", folder.toUtf8());
    Settings::read();
    Settings::current().DatabaseFileNow = Connections::defaultDbFile();
    if (!SchemaUpgrade::testVersion(Connections::dbFile(true), Connections::dbFile(false))) {
        std::fprintf(stderr, "No database: build the target template_db first.\n");
        return false;
    }
    StartupRepair::run();
    return true;
}
