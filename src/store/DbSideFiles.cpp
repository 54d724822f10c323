#include "store/DbSideFiles.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/Log.h"
#include "foundation/platform/RealPath.h"
#include "store/Connections.h"
#include "store/InstanceLock.h"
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
    const InstanceLock lock(m_mainPath);
    if (const InstanceLock::Answer others = lock.ask(); !others.isAlone()) {
        Log::write(QStringLiteral("DbSideFiles"),
                   QStringLiteral("Side files kept (") + others.reason + QStringLiteral("): ") + m_mainPath);
        return;
    }
    for (const Database& database : m_databases) {
        // Held while its files go: no other connection can open the database in between and take them.
        // A log that was there before stays as it was, and so does the file. Whatever keeps the file from
        // being held (another connection, or a failure that cannot tell) leaves its files alone: SQLite
        // removes its own when the last connection closes.
        const SoleDbConnection sole(database.file, SoleDbConnection::AtClose::LeaveLog);
        if (!sole.isHeld()) {
            Log::write(QStringLiteral("DbSideFiles"),
                       QStringLiteral("Side files kept (") + sole.verdictText() + QStringLiteral("): ")
                           + database.file);
            continue;
        }
        // A log with anything in it holds what another connection committed since the look (one that
        // ended without moving it into the file, a crash): it stays with its shared-memory file, and SQLite
        // brings it in at the next open. Only an empty one, as the look itself may have made it, goes.
        const QString log = database.file + QStringLiteral("-wal");
        const bool logHoldsData = QFileInfo(log).size() > 0;
        if (logHoldsData)
            Log::write(QStringLiteral("DbSideFiles"), QStringLiteral("Log kept (it holds data): ") + log);
        for (const QString& side : database.missing) {
            if (logHoldsData && (side == log || side == database.file + QStringLiteral("-shm")))
                continue;
            if (QFileInfo::exists(side) && !QFile::remove(side))
                Log::write(QStringLiteral("DbSideFiles"), QStringLiteral("Could not remove ") + side);
        }
    }
}
