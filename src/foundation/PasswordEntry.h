#pragma once
#include <QString>

/// What a password box holds: the stored password left as it is, a typed replacement, or nothing because
/// the user emptied the box on purpose (or nothing was ever stored).
struct PasswordEntry
{
    enum class State
    {
        Kept,
        Typed,
        Cleared,
    };

    State state = State::Cleared;
    /// The replacement (only for `Typed`).
    QString typed;

    static PasswordEntry kept() { return {State::Kept, {}}; }

    static PasswordEntry cleared() { return {State::Cleared, {}}; }

    /// The text typed into the box; an empty text is a cleared box.
    static PasswordEntry typedText(const QString& text)
    {
        return text.isEmpty() ? cleared() : PasswordEntry{State::Typed, text};
    }

    bool operator==(const PasswordEntry&) const = default;
};
