#include "foundation/platform/RealPath.h"

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

QStringList stepsOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

/// True when `path` itself (not what it leads to) is a link.
bool isLink(const QString& path)
{
    struct stat info
    {};

    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

/// The destination of the link at `path`; empty when it cannot be read.
QString linkDestination(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (size <= 0 || size >= ssize_t(sizeof buffer))
        return {};
    return QFile::decodeName(QByteArray(buffer, qsizetype(size)));
}

} // namespace

QString RealPath::resolve(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList pending = stepsOf(absolute);
    // The steps reached so far: existing ones are real folders, never links.
    QStringList reached;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString step = pending.takeFirst();
        if (step == QStringLiteral("."))
            continue;
        if (step == QStringLiteral("..")) {
            if (!reached.isEmpty())
                reached.removeLast();
            continue;
        }
        const QString here = QLatin1Char('/') + (reached + QStringList{step}).join(QLatin1Char('/'));
        if (!isLink(here)) {
            reached << step;
            continue;
        }
        const QString destination = linkDestination(here);
        if (++links > kMaxLinks || destination.isEmpty())
            return {};
        if (QDir::isAbsolutePath(destination))
            reached.clear();
        pending = stepsOf(destination) + pending;
    }
    return QLatin1Char('/') + reached.join(QLatin1Char('/'));
}

QString RealPath::resolveIn(const QString& resolvedFolder, const QString& name)
{
    // A folder that resolves to nothing is a loop of links, which no step after it leaves.
    if (resolvedFolder.isEmpty())
        return {};
    const QString path = resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder + name
                                                                   : resolvedFolder + QLatin1Char('/') + name;
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")
        || name.contains(QLatin1Char('/')) || isLink(path))
        return RealPath::resolve(path);
    return path;
}
