#include "ui/autorun/AutoEndCommand.h"

#include <QProcess>
#include <QStringList>

#include "foundation/SafeText.h"

namespace AutoEndCommand {

Result<void> start(const QString& commandLine)
{
    if (SafeText::hasControlCharacters(commandLine))
        return Error{kRefused,
                     QStringLiteral("The command holds a line break or a control character; not started")};
    // The text is the shell's one argument: nothing of it is put into any other command line.
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), commandLine});
    if (process.startDetached())
        return {};
    return Error{int(process.error()), process.errorString()};
}

QString failureText(const Error& error)
{
    return QStringLiteral("Error: ") + QString::number(error.code) + QStringLiteral(" - ") + error.detail;
}

} // namespace AutoEndCommand
