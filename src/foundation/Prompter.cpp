/*
 * Routes every prompt to one Prompter. That is the installed one, unless no prompter is installed
 * or the program runs automated; then a static unattended prompter answers each prompt with its
 * default and writes it to the debug log.
 */
#include "foundation/Prompter.h"

#include "foundation/AppInfo.h"
#include "foundation/Log.h"

namespace Prompt {

namespace {

// Not owned; the caller keeps it alive until install(nullptr).
Prompter* g_installed = nullptr;

QString answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Cancel:
        return QStringLiteral("Cancel");
    case Answer::Yes:
        return QStringLiteral("Yes");
    case Answer::No:
        return QStringLiteral("No");
    }
    return {};
}

QString oneLine(QString text)
{
    // Keeps each logged prompt on a single log line.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

Answer UnattendedPrompter::ask(const Request& request)
{
    Log::write(QStringLiteral("Prompt"),
               oneLine(request.title + QStringLiteral(": ") + request.text) + QStringLiteral(" -> ")
                   + answerName(request.defaultAnswer));
    return request.defaultAnswer;
}

std::optional<QString> UnattendedPrompter::input(const QString& text, const QString& title, const QString&)
{
    Log::write(QStringLiteral("Prompt"),
               oneLine(title + QStringLiteral(": ") + text) + QStringLiteral(" -> Cancel"));
    return std::nullopt;
}

Prompter& current()
{
    static UnattendedPrompter unattended;
    // The automated check comes first, so an installed prompter is ignored in that mode.
    if (AppInfo::isAutomated() || !g_installed)
        return unattended;
    return *g_installed;
}

void install(Prompter* prompter)
{
    g_installed = prompter;
}

void message(const QString& text, const QString& title, Icon icon)
{
    current().ask({text, title, icon, Buttons::Ok, Answer::Ok});
}

bool yesNo(const QString& text, const QString& title, bool defaultYes, Icon icon)
{
    // Only Yes gives true; with the unattended prompter the result is defaultYes.
    return current().ask({text, title, icon, Buttons::YesNo, defaultYes ? Answer::Yes : Answer::No})
           == Answer::Yes;
}

} // namespace Prompt
