#pragma once
#include <deque>
#include <functional>

#include <QList>
#include <QString>

#include "foundation/Prompter.h"

/// Records every prompt and answers from a script (the prompt's default when the script is empty).
/// Installs itself for its lifetime.
class RecordingPrompter final : public Prompt::Prompter
{
public:
    RecordingPrompter();
    ~RecordingPrompter() override;

    Prompt::Answer ask(const Prompt::Request& request) override;
    std::optional<QString> input(const QString& text, const QString& title, const QString& value) override;

    /// Queues the answers of the next questions, in order.
    void script(std::initializer_list<Prompt::Answer> answers);
    void scriptInput(std::optional<QString> value);

    QList<Prompt::Request> requests;
    /// Runs while a question is up, before it is answered (what happens meanwhile elsewhere).
    std::function<void(const Prompt::Request&)> whileAsked;
    QStringList texts() const;

private:
    std::deque<Prompt::Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
};
