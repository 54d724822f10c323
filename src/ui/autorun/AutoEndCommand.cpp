/*
 * Refuses a line with control characters or no program before splitting it, then starts the
 * program directly through DetachedProcess.
 */
#include "ui/autorun/AutoEndCommand.h"

#include <QProcess>
#include <QStringList>

#include "foundation/SafeText.h"
#include "foundation/platform/DetachedProcess.h"

namespace AutoEndCommand {

Result<void> start(const QString& commandLine)
{
    // The check runs on the raw line, before splitting can hide a character inside a quoted word.
    if (SafeText::hasControlCharacters(commandLine))
        return Error{kRefused,
                     QStringLiteral("The command holds a line break or a control character; not started")};
    QStringList words = QProcess::splitCommand(commandLine);
    // A line of blanks or of empty quotes alone splits into no words.
    if (words.isEmpty())
        return Error{kRefused, QStringLiteral("The command names no program; not started")};
    const QString program = words.takeFirst();
    // The remaining words go to the program unchanged as its arguments.
    return DetachedProcess::start(program, words);
}

QString failureText(const Error& error)
{
    return QStringLiteral("Error: ") + QString::number(error.code) + QStringLiteral(" - ") + error.detail;
}

} // namespace AutoEndCommand
