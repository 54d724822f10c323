#pragma once
#include <optional>

#include <QString>

/// Every message box, Yes/No question and input box of the program goes through one prompter.
/// In "/AUTO" nothing is shown: the default answer is taken and the prompt is logged.
/// Tests install a recording prompter with scripted answers.
namespace Prompt {

enum class Icon
{
    None,
    Information,
    Warning,
    Critical,
    Question,
};

enum class Buttons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No,
};

struct Request
{
    QString text;
    QString title;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
};

/// Shows prompts; one implementation per way of running (windows, unattended, tests).
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual Answer ask(const Request& request) = 0;
    /// An input box: the entered text, or nothing when cancelled.
    virtual std::optional<QString> input(const QString& text, const QString& title, const QString& value) = 0;
};

/// Answers every prompt with its default without showing anything, and logs it.
class UnattendedPrompter final : public Prompter
{
public:
    Answer ask(const Request& request) override;
    std::optional<QString> input(const QString& text, const QString& title, const QString& value) override;
};

/// The prompter in use. In "/AUTO" (`AppInfo::isAutomated()`) it is always the unattended one.
Prompter& current();

/// Installs a prompter (not owned); nullptr restores the unattended one.
void install(Prompter* prompter);

/// Shorthands.
void message(const QString& text, const QString& title = {}, Icon icon = Icon::Information);
bool yesNo(const QString& text,
           const QString& title = {},
           bool defaultYes = false,
           Icon icon = Icon::Question);

} // namespace Prompt
