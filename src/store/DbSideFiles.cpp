#include "store/DbSideFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "foundation/Log.h"
#include "foundation/platform/RealPath.h"
#include "store/Connections.h"

DbSideFiles::DbSideFiles(const QString& mainPath)
    : m_mainPath(mainPath)
{
    for (const QString& database : {mainPath, Connections::queueFileFor(mainPath)}) {
        // SQLite keeps them beside the file that a link leads to.
        const QString real = RealPath::resolve(database);
        for (const char* ending : {"-wal", "-shm", "-journal"}) {
            const QString side = real + QLatin1String(ending);
            if (!QFileInfo::exists(side))
                m_missing << side;
        }
    }
}

void DbSideFiles::removeCreated() const
{
    QLockFile lock(Connections::lockFileFor(m_mainPath));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return;
    for (const QString& side : m_missing) {
        if (QFileInfo::exists(side) && !QFile::remove(side))
            Log::write(QStringLiteral("DbSideFiles"), QStringLiteral("Could not remove ") + side);
    }
}
