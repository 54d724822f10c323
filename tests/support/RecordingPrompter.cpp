/*
 * Records each prompt in `requests` and answers it from the queues that script() and scriptInput()
 * fill. When a queue is empty it falls back to the request's default answer or to the offered
 * input value. It is the installed prompter from construction to destruction.
 */
#include "support/RecordingPrompter.h"

RecordingPrompter::RecordingPrompter()
{
    Prompt::install(this);
}

RecordingPrompter::~RecordingPrompter()
{
    Prompt::install(nullptr);
}

// `whileAsked` runs after the request is recorded, so it already sees this prompt in `requests`.
Prompt::Answer RecordingPrompter::ask(const Prompt::Request& request)
{
    requests.append(request);
    if (whileAsked)
        whileAsked(request);
    if (m_answers.empty())
        return request.defaultAnswer;
    const Prompt::Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<QString>
RecordingPrompter::input(const QString& text, const QString& title, const QString& value)
{
    // An input prompt is recorded as an OK/Cancel question, so texts() lists it beside the ask()
    // prompts.
    requests.append({text, title, Prompt::Icon::Question, Prompt::Buttons::OkCancel, Prompt::Answer::Ok});
    if (m_inputs.empty())
        return value;
    // A scripted nullopt stands for a cancelled entry; a scripted string replaces `value`.
    const bool entered = m_inputs.front().has_value();
    const QString entry = m_inputs.front().value_or(QString());
    m_inputs.pop_front();
    if (!entered)
        return std::nullopt;
    return entry;
}

void RecordingPrompter::script(std::initializer_list<Prompt::Answer> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void RecordingPrompter::scriptInput(std::optional<QString> value)
{
    m_inputs.push_back(std::move(value));
}

QStringList RecordingPrompter::texts() const
{
    QStringList result;
    for (const auto& request : requests)
        result.append(request.text);
    return result;
}
