/*
 * Identifies files by device and inode, taken from stat, which follows links, or from lstat, which
 * reports the link itself.
 */
#include "foundation/platform/FileIdentity.h"

#include <sys/stat.h>

#include <QFile>

namespace {

FileIdentity::Id idOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace

std::optional<FileIdentity::Id> FileIdentity::of(const QString& path)
{
    struct stat info
    {};

    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return idOf(info);
}

std::optional<FileIdentity::Entry> FileIdentity::entry(const QString& path)
{
    struct stat info
    {};

    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Entry{idOf(info), S_ISLNK(info.st_mode)};
}

bool FileIdentity::same(const QString& a, const QString& b)
{
    const std::optional<Id> first = FileIdentity::of(a);
    // A missing first path gives false even when the second is missing too, since two empty
    // results would otherwise compare equal.
    return first && first == FileIdentity::of(b);
}
