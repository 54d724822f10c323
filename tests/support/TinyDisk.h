#pragma once
#include <QString>
#include <QTemporaryDir>

/// A tmpfs of a few kilobytes mounted on a fresh folder, to see what a full disk does to a writer.
/// Mounting needs privileges that a test machine may not grant: `isMounted` is false then, and the test
/// skips.
class TinyDisk
{
public:
    explicit TinyDisk(int kilobytes = 128);
    ~TinyDisk();
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool isMounted() const { return m_mounted; }

    QString path() const { return m_dir.path(); }

    QString file(const QString& name) const { return m_dir.filePath(name); }

    /// Takes every free byte with a file of that name, so that the next write fails; false when the
    /// disk did not fill up.
    bool fill(const QString& name = QStringLiteral("filler"));

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
