#include "foundation/platform/FileIdentity.h"

#include <sys/stat.h>

#include <QFile>

std::optional<FileIdentity::Id> FileIdentity::of(const QString& path)
{
    struct stat info
    {};

    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Id{quint64(info.st_dev), quint64(info.st_ino)};
}

bool FileIdentity::same(const QString& a, const QString& b)
{
    const std::optional<Id> first = FileIdentity::of(a);
    return first && first == FileIdentity::of(b);
}
