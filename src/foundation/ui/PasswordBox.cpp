#include "foundation/ui/PasswordBox.h"

#include <algorithm>

#include "foundation/Translator.h"

namespace {

/// What the box holds for a stored password: characters no keyboard types, shown as dots.
const QString kStoredMask(8, QChar(0xE000));

/// "A password is stored: type to replace it, empty the box to remove it."
constexpr int kStoredHintText = 6418;

/// The characters the user put into the stored mask: the edited text without the part that the mask
/// still has in front and behind.
QString insertedIntoMask(const QString& text)
{
    const qsizetype limit = std::min(text.size(), kStoredMask.size());
    qsizetype front = 0;
    while (front < limit && text[front] == kStoredMask[front])
        ++front;
    qsizetype back = 0;
    while (back < limit - front && text[text.size() - 1 - back] == kStoredMask[kStoredMask.size() - 1 - back])
        ++back;
    return text.mid(front, text.size() - front - back);
}

} // namespace

PasswordBox::PasswordBox(QWidget* parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::textEdited, this, &PasswordBox::edited);
}

void PasswordBox::setEntry(const PasswordEntry& entry)
{
    m_entry = entry;
    if (entry.state == PasswordEntry::State::Kept) {
        setText(kStoredMask);
        setToolTip(Translator::text(kStoredHintText));
    } else {
        setText(entry.typed);
        setToolTip(QString());
    }
}

void PasswordBox::edited(const QString& text)
{
    if (m_entry.state == PasswordEntry::State::Kept) {
        // Typing into the dots replaces the stored password; deleting from them removes it.
        const QString typed = insertedIntoMask(text);
        m_entry = PasswordEntry::typedText(typed);
        setText(typed);
        setToolTip(QString());
    } else {
        m_entry = PasswordEntry::typedText(text);
    }
    emit entryChanged();
}
