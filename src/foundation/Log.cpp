/*
 * Writes the program's debug log as one line per event, appended to a file in the data folder.
 * Before each write, a log larger than 1,048,576 bytes is renamed to a single ".BAK" copy. The
 * next append then starts a fresh file.
 */
#include "foundation/Log.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"

namespace {

constexpr qint64 kRollOverBytes = 1048576;

QString backupPath(const QString& logPath)
{
    // Cuts the last four characters (".LOG") and adds ".BAK".
    return logPath.left(logPath.size() - 4) + QStringLiteral(".BAK");
}

void rollOverWhenLarge(const QString& logPath)
{
    const QFileInfo info(logPath);
    if (!info.exists() || info.size() <= kRollOverBytes)
        return;
    // This note ends up as the last line of the backup, and "Created log file." then opens the new
    // log.
    Log::append(logPath, Log::timeStamp() + QStringLiteral("  File rolled over."));
    const QString backup = backupPath(logPath);
    // Rename rather than copy and delete: a failed copy must never lose the log.
    QFile::remove(backup);
    if (!QFile::rename(logPath, backup))
        return; // keep writing into the large log rather than lose it
    Log::append(logPath, Log::timeStamp() + QStringLiteral("  Created log file."));
}

} // namespace

QString Log::filePath()
{
    return AppPaths::dataDir() + QStringLiteral("/DEBUG_") + AppPaths::programName() + QStringLiteral(".LOG");
}

QString Log::timeStamp()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool Log::append(const QString& path, const QString& line)
{
    return Files::appendLine(path, line);
}

void Log::write(const QString& place, const QString& message, int code)
{
    const QString path = Log::filePath();
    rollOverWhenLarge(path);
    // Code 1 prints "Startup" and any other code prints its number. A line reads "<stamp>
    // <program>.EXE <version>: Startup: <place> / <message>".
    const QString codeWord = code == 1 ? QStringLiteral("Startup") : QString::number(code);
    const QString line = Log::timeStamp() + QStringLiteral("  ") + AppPaths::programName()
                         + QStringLiteral(".EXE ") + AppInfo::version() + QStringLiteral(": ") + codeWord
                         + QStringLiteral(": ") + place + QStringLiteral(" / ") + message;
    Log::append(path, line);
}

void Log::note(const QString& place, const QString& kind, const QString& message)
{
    Log::write(place, kind + QStringLiteral(": ") + message, 0);
}
