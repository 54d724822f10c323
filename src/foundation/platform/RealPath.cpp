#include "foundation/platform/RealPath.h"

#include <cerrno>
#include <climits>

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
        const std::optional<FileIdentity::Entry> entry = FileIdentity::entry(here);
        if (!entry || !entry->link) {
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

QString RealPath::resolveIn(const QString& resolvedFolder,
                            const QString& name,
                            std::optional<FileIdentity::Id>* identity)
{
    if (identity)
        *identity = std::nullopt;
    // A folder that resolves to nothing is a loop of links, which no step after it leaves.
    if (resolvedFolder.isEmpty())
        return {};
    const QString path = resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder + name
                                                                   : resolvedFolder + QLatin1Char('/') + name;
    const bool oneStep = !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
                         && !name.contains(QLatin1Char('/'));
    const std::optional<FileIdentity::Entry> entry =
        oneStep ? FileIdentity::entry(path) : std::optional<FileIdentity::Entry>();
    if (!oneStep || (entry && entry->link)) {
        const QString resolved = RealPath::resolve(path);
        if (identity)
            *identity = FileIdentity::of(resolved);
        return resolved;
    }
    // No link: the entry is the file itself.
    if (identity && entry)
        *identity = entry->id;
    return path;
}
