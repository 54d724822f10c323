#pragma once
#include "foundation/Prompter.h"

namespace Prompt {

/// Shows prompts as message boxes and input boxes over the window that asked, owned by a window that
/// outlives them (`WindowOwner::forBox()`). Every text is shown as plain text: addresses, server replies
/// and page titles never turn into markup or links. Esc and the close box answer Cancel, or OK on a box
/// with OK alone; a Yes/No question cannot be escaped.
class WidgetPrompter final : public Prompter
{
public:
    Answer ask(const Request& request) override;
    std::optional<QString> input(const QString& text, const QString& title, const QString& value) override;
};

} // namespace Prompt
