#include "foundation/Log.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/AppGlobals.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/modXFiles.h"

namespace {

constexpr qint64 kRollOverBytes = 1048576;

QString backupPath(const QString& logPath)
{
    return logPath.left(logPath.size() - 4) + QStringLiteral(".BAK");
}

void rollOverWhenLarge(const QString& logPath)
{
    const QFileInfo info(logPath);
    if (!info.exists() || info.size() <= kRollOverBytes)
        return;
    Log_Append(logPath, Log_TimeStamp() + QStringLiteral("  File rolled over."));
    const QString backup = backupPath(logPath);
    // Rename rather than copy and delete: a failed copy must never lose the log.
    QFile::remove(backup);
    if (!QFile::rename(logPath, backup))
        return; // keep writing into the large log rather than lose it
    Log_Append(logPath, Log_TimeStamp() + QStringLiteral("  Created log file."));
}

} // namespace

QString Log_FilePath()
{
    return AppPaths::dataDir() + QStringLiteral("/DEBUG_") + AppPaths::programName() + QStringLiteral(".LOG");
}

QString Log_TimeStamp()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool Log_Append(const QString& path, const QString& line)
{
    return File_AppendLine(path, line);
}

void Log_Write(const QString& place, const QString& message, int code)
{
    const QString path = Log_FilePath();
    rollOverWhenLarge(path);
    const QString codeWord = code == 1 ? QStringLiteral("Startup") : QString::number(code);
    const QString line = Log_TimeStamp() + QStringLiteral("  ") + AppPaths::programName()
                         + QStringLiteral(".EXE ") + g_strVersion + QStringLiteral(": ") + codeWord
                         + QStringLiteral(": ") + place + QStringLiteral(" / ") + message;
    Log_Append(path, line);
}
