#pragma once
#include <QFileIconProvider>

/// The type and icon of each entry of a file dialog's folder listing, from its name and the system's
/// facts about it (file or folder), never from its contents: Qt's own lookup opens every file whose name
/// does not tell its type, and closing such a descriptor of an open database drops SQLite's locks for the
/// whole process.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};
