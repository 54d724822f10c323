/*
 * Splits a command line into a program and its arguments and starts it detached, returning the
 * process error's number and text when it does not start.
 */
#include "ui/AutoEndCommand.h"

#include <QProcess>
#include <QStringList>

namespace AutoEndCommand {

Result<void> start(const QString& commandLine)
{
    QStringList words = QProcess::splitCommand(commandLine);
    QProcess process;
    // For an empty line no program is set, so startDetached fails and its error is returned.
    if (!words.isEmpty())
        process.setProgram(words.takeFirst());
    process.setArguments(words);
    if (process.startDetached())
        return {};
    // The code is the QProcess::ProcessError value as an integer.
    return Error{int(process.error()), process.errorString()};
}

QString failureText(const Error& error)
{
    return QStringLiteral("Error: ") + QString::number(error.code) + QStringLiteral(" - ") + error.detail;
}

} // namespace AutoEndCommand
