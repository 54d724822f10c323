/*
 * Collects temporary files opened by `add` and, in `commit`, puts them in place in three passes:
 * finish every file, check that no target is a non-file, then rename each and sync each distinct
 * folder once. `m_error` keeps the reason of the first failure.
 */
#include "generators/OutputFiles.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/SafeFile.h"
#include "store/ProjectFiles.h"

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() = default;

SafeFile* OutputFiles::add(const QString& target)
{
    // Whatever a project or template names, the program's own files are never replaced.
    if (QString reason; !ProjectFiles::mayWrite(target, &reason)) {
        // A refused target adds nothing to the set, neither a file nor a target.
        m_error = reason;
        return nullptr;
    }
    auto file = std::make_unique<SafeFile>(target, ProjectFiles::writeCheck());
    if (!file->open()) {
        m_error = file->errorString();
        return nullptr;
    }
    m_files.push_back(std::move(file));
    m_targets.append(target);
    return m_files.back().get();
}

bool OutputFiles::commit()
{
    for (const auto& file : m_files) {
        if (!file->finish()) {
            m_error = file->errorString();
            return false;
        }
    }
    // A folder or other non-file at a target would stop the renames halfway: refuse before the first.
    for (const auto& file : m_files) {
        const QFileInfo info(file->target());
        if (info.exists() && !info.isFile()) {
            m_error = QStringLiteral("%1: not a regular file").arg(QDir::toNativeSeparators(file->target()));
            return false;
        }
    }

    QStringList folders;
    for (const auto& file : m_files) {
        // A failed rename stops here: the files placed before it stay new, and those after it keep
        // their temporary names.
        if (!file->place()) {
            m_error = file->errorString();
            return false;
        }
        const QString folder = QFileInfo(file->target()).path();
        // Three files in one folder give one folder sync.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString& folder : std::as_const(folders)) {
        if (!SafeFile::syncFolder(folder, &m_error))
            return false;
    }
    return true;
}
