#pragma once
#include <QList>
#include <QString>

/// A set of files written under temporary names beside their targets and put in place together.
///
/// `add` reserves a hidden temporary file in the target's folder; the writer fills it. `commit` moves
/// every temporary file onto its target; when one move fails, the targets already moved are taken back
/// and the earlier files restored, so the folder holds either the whole new set or the old files.
/// Temporary files that were not committed are removed when the object goes.
class OutputFiles final
{
public:
    OutputFiles() = default;
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    /// Reserves the temporary file that will replace `target`; its path, or empty when the folder does
    /// not take new files (see `error`).
    QString add(const QString& target);

    /// Puts every file in place; false, with nothing changed, when that failed (see `error`).
    bool commit();

    /// The targets, in the order they were added.
    QStringList targets() const;

    QString error() const { return m_error; }

private:
    struct Entry
    {
        QString temporary;
        QString target;
    };

    void removeTemporaries();

    QList<Entry> m_entries;
    QString m_error;
};
