/*
 * Gives a file dialog the icon and type text of each plain file from its name's extension alone,
 * through the MIME database, and leaves folders and other non-files to Qt's own provider.
 */
#include "foundation/ui/NameOnlyIconProvider.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

QMimeType typeByName(const QFileInfo& info)
{
    // MatchExtension judges by the name only, so the file is never opened to look at its contents.
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // Folders, drives and the like keep Qt's icons: finding them reads no file.
    if (!info.isFile())
        return QFileIconProvider::icon(info);
    const QMimeType type = typeByName(info);
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    // Neither theme icon exists, so Qt's generic file icon is used.
    return QFileIconProvider::icon(QAbstractFileIconProvider::File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType type = typeByName(info);
    // Falls back to the MIME type's name when the type has no readable description.
    return type.comment().isEmpty() ? type.name() : type.comment();
}
