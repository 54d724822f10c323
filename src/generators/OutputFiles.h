#pragma once
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class SafeFile;

/// A set of files written under temporary names beside their targets and put in place one by one.
///
/// `add` opens a `SafeFile` for a target; the writer fills it. `commit` finishes every file (written,
/// synced), renames each directly over its target in the order they were added, and syncs the folders:
/// at every moment each target holds a complete file, old or new. Callers add the file that names the
/// others (a sitemap index) last, so that it never names a file that is not yet in place. Temporary
/// files that were not put in place are removed when the object goes.
class OutputFiles final
{
public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    /// Opens the new file that will replace `target`; null when the folder takes no new file (see
    /// `error`). The file belongs to this object.
    SafeFile* add(const QString& target);

    /// Puts every file in place. False at the first file that could not be finished or placed (see
    /// `error`): when a target is no regular file nothing is changed; when a rename fails, the files
    /// before it are already new and the rest unchanged.
    [[nodiscard]] bool commit();

    /// The targets, in the order they were added.
    QStringList targets() const { return m_targets; }

    QString error() const { return m_error; }

private:
    std::vector<std::unique_ptr<SafeFile>> m_files;
    QStringList m_targets;
    QString m_error;
};
