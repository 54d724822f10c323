#include "store/DbSideFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "foundation/Log.h"
#include "foundation/platform/RealPath.h"
#include "store/Connections.h"
#include "store/SoleDbConnection.h"

DbSideFiles::DbSideFiles(const QString& mainPath)
    : m_mainPath(mainPath)
{
    for (const QString& database : {mainPath, Connections::queueFileFor(mainPath)}) {
        // SQLite keeps them beside the file that a link leads to; a name that leads nowhere has none.
        const QString real = RealPath::resolve(database);
        if (real.isEmpty())
            continue;
        Database entry{real, {}};
        for (const char* ending : {"-wal", "-shm", "-journal"}) {
            const QString side = real + QLatin1String(ending);
            if (!QFileInfo::exists(side))
                entry.missing << side;
        }
        m_databases << entry;
    }
}

void DbSideFiles::removeCreated() const
{
    QLockFile lock(Connections::lockFileFor(m_mainPath));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return;
    for (const Database& database : m_databases) {
        // Held while its files go: no other connection can open the database in between and take them.
        // A log that was there before stays as it was, and so does the file.
        const SoleDbConnection sole(database.file, SoleDbConnection::AtClose::LeaveLog);
        if (sole.inUse()) {
            Log::write(QStringLiteral("DbSideFiles"),
                       QStringLiteral("In use, side files kept: ") + database.file);
            continue;
        }
        for (const QString& side : database.missing) {
            if (QFileInfo::exists(side) && !QFile::remove(side))
                Log::write(QStringLiteral("DbSideFiles"), QStringLiteral("Could not remove ") + side);
        }
    }
}
