#pragma once
#include <QLineEdit>

#include "foundation/PasswordEntry.h"

/// A password box that never holds a stored password: it shows a row of dots while one is stored, takes
/// what the user types as the replacement, and clears the stored password when the user deletes from the
/// dots or empties the box.
class PasswordBox final : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasswordBox(QWidget* parent = nullptr);

    /// Shows an entry (the dots for `Kept`); tells nothing.
    void setEntry(const PasswordEntry& entry);

    const PasswordEntry& entry() const { return m_entry; }

signals:
    /// The user changed the entry (each key, paste or cut).
    void entryChanged();

private:
    void edited(const QString& text);

    PasswordEntry m_entry;
};
