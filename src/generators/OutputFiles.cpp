#include "generators/OutputFiles.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

/// Moves `from` onto `to`, replacing a file there in one step.
bool moveReplacing(const QString& from, const QString& to, QString& error)
{
    std::error_code code;
    std::filesystem::rename(nativePath(from), nativePath(to), code);
    if (code) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to),
                                             QString::fromStdString(code.message()));
        return false;
    }
    return true;
}

/// Reserves a new hidden file beside `target`, named after it.
QString reserveBeside(const QString& target, const QString& purpose, QString& error)
{
    const QFileInfo info(target);
    QTemporaryFile file(info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + purpose
                                            + QStringLiteral(".XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open()) {
        error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(info.absolutePath()), file.errorString());
        return {};
    }
    return file.fileName();
}

} // namespace

OutputFiles::~OutputFiles()
{
    removeTemporaries();
}

QString OutputFiles::add(const QString& target)
{
    const QString temporary = reserveBeside(target, QStringLiteral("new"), m_error);
    if (!temporary.isEmpty())
        m_entries.append({temporary, target});
    return temporary;
}

QStringList OutputFiles::targets() const
{
    QStringList list;
    for (const Entry& entry : m_entries)
        list.append(entry.target);
    return list;
}

bool OutputFiles::commit()
{
    struct Backup
    {
        QString target;
        QString saved;
    };

    QList<Backup> backups;
    QStringList placed;

    const auto rollBack = [&] {
        for (const QString& target : placed)
            QFile::remove(target);
        QString ignored;
        for (const Backup& backup : backups)
            moveReplacing(backup.saved, backup.target, ignored);
    };

    // Temporary files are private; a new file gets the mode of the one it replaces, or is readable by
    // all like any file the user writes (a web server may have to read it).
    for (const Entry& entry : m_entries) {
        const QFileInfo earlier(entry.target);
        QFile::setPermissions(entry.temporary,
                              earlier.isFile()
                                  ? earlier.permissions()
                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                        | QFile::ReadGroup | QFile::ReadOther);
    }

    // Set the earlier files aside first, so a failure halfway can bring all of them back.
    for (const Entry& entry : m_entries) {
        const QFileInfo info(entry.target);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!info.isFile() && !info.isSymLink()) {
            m_error = QStringLiteral("%1: not a regular file").arg(QDir::toNativeSeparators(entry.target));
            rollBack();
            return false;
        }
        const QString saved = reserveBeside(entry.target, QStringLiteral("old"), m_error);
        if (saved.isEmpty() || !moveReplacing(entry.target, saved, m_error)) {
            if (!saved.isEmpty())
                QFile::remove(saved);
            rollBack();
            return false;
        }
        backups.append({entry.target, saved});
    }

    for (const Entry& entry : m_entries) {
        if (!moveReplacing(entry.temporary, entry.target, m_error)) {
            rollBack();
            return false;
        }
        placed.append(entry.target);
    }

    for (const Backup& backup : backups)
        QFile::remove(backup.saved);
    m_entries.clear();
    return true;
}

void OutputFiles::removeTemporaries()
{
    for (const Entry& entry : m_entries)
        QFile::remove(entry.temporary);
    m_entries.clear();
}
