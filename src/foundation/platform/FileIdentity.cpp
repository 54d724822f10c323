#include "foundation/platform/FileIdentity.h"

#include <sys/stat.h>

#include <QFile>

bool FileIdentity::same(const QString& a, const QString& b)
{
    struct stat first
    {};

    struct stat second
    {};

    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}
