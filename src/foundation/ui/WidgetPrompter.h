#pragma once
#include "foundation/Prompter.h"

namespace Prompt {

/// Shows prompts as message boxes and input boxes over the active window. Every text is shown as plain
/// text: addresses, server replies and page titles never turn into markup or links.
class WidgetPrompter final : public Prompter
{
public:
    Answer ask(const Request& request) override;
    std::optional<QString> input(const QString& text, const QString& title, const QString& value) override;
};

} // namespace Prompt
