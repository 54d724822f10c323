/*
 * Formats and appends the unattended run's log lines: splitLines breaks a text into lines,
 * formLine stamps each one, and write appends it to the project log and the session log that
 * startProject and startSession name. Nothing is written until startSession has set the session
 * file.
 */
#include "ui/autorun/AutoRunLog.h"

#include <QDir>
#include <QFile>

#include "foundation/Clock.h"
#include "foundation/Files.h"

namespace {

QString twoDigits(int value)
{
    // Zero-pads to two digits, so hour 9 gives "09"; larger values are not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QStringList AutoRunLog::splitLines(const QString& text)
{
    // Every kind of break becomes one CR first: Linux reports and FTP logs break at LF alone.
    QString rest = text;
    rest.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    rest.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList lines;
    // For "a\r\r\rb" the first pass merges the first pair into "a\r\rb" and takes "a"; the rest
    // "\rb" has no pair left, so an empty line follows, then "b".
    while (true) {
        const qsizetype breakAt = rest.indexOf(QLatin1Char('\r'));
        // A rest with no break, including the empty rest after a final break, becomes the last
        // line.
        if (breakAt < 0) {
            lines.append(rest);
            return lines;
        }
        // Each pass merges pairs of breaks in what is left, left to right, then takes the first line.
        rest.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
        const qsizetype firstBreak = rest.indexOf(QLatin1Char('\r'));
        lines.append(rest.left(firstBreak));
        rest.remove(0, firstBreak + 1);
    }
}

QString AutoRunLog::formLine(const QDateTime& localTime, const QString& text)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Built field by field, so the form never depends on the locale.
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/')
           + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ')
           + twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(':')
           + twoDigits(time.second()) + QLatin1Char(' ') + text;
}

QString AutoRunLog::sessionFileName(const QDateTime& start)
{
    const QDate date = start.date();
    const QTime time = start.time();
    return QStringLiteral("Automate_") + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
           + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day())
           + QLatin1Char('_') + twoDigits(time.hour()) + QLatin1Char('-') + twoDigits(time.minute())
           + QLatin1Char('-') + twoDigits(time.second()) + QStringLiteral(".LOG");
}

QString AutoRunLog::separator()
{
    return QString(40, QLatin1Char('-'));
}

void AutoRunLog::startSession(const QString& folder, const QDateTime& start)
{
    m_sessionFile = QDir(folder).filePath(sessionFileName(start));
    m_projectFile.clear();
}

void AutoRunLog::startProject(const QString& path)
{
    m_projectFile = path;
    // An empty path leaves no project log; write then appends to the session log only.
    if (!path.isEmpty())
        QFile::remove(path);
}

void AutoRunLog::write(const QString& text) const
{
    if (m_sessionFile.isEmpty())
        return;
    for (const QString& line : splitLines(text)) {
        // Each line takes its own clock reading, so the lines of one long text can carry different
        // seconds.
        const QString formed = formLine(Clock::now(), line);
        // A log line that cannot be written is lost; the run goes on.
        if (!m_projectFile.isEmpty())
            Files::appendLine(m_projectFile, formed);
        Files::appendLine(m_sessionFile, formed);
    }
}
