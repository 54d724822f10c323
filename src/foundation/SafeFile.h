#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class FolderHandle;

/// A file that replaces its target only when it is complete and on the disk.
///
/// The bytes go to a hidden temporary file in the target's folder (".<name>.new.XXXXXX"); every write is
/// checked, `finish` flushes, syncs and closes it, and `commit` renames it over the target and syncs the
/// folder. Until then the target keeps its earlier content; after any failure the temporary is removed
/// (at the latest when the object goes) and the earlier file stays. A target that is a symbolic link is
/// written through the link.
///
/// The folder is opened once and the temporary is made, renamed and removed in that very folder. A check
/// given to the constructor runs on the path the system really writes, the folder's real path with every
/// link resolved, right before the temporary is made and again right before the rename.
///
/// The temporary stays locked while it is written, and opening removes stale temporaries in the folder:
/// hidden regular files named like ours (".<name>.new.XXXXXX" or ".<name>.old.XXXXXX") that no process
/// holds locked, so that what killed runs left goes and what a running writer makes stays.
class SafeFile final
{
public:
    /// Decides on the real path of the file to be replaced; false with a reason refuses the write.
    using TargetCheck = std::function<bool(const QString& realTarget, QString& reason)>;

    explicit SafeFile(const QString& target, TargetCheck check = {});
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    /// Creates the temporary file; false when the folder takes no new file (see `errorString`).
    [[nodiscard]] bool open();

    /// Appends bytes; false when they could not be written. After a failure every later step fails.
    [[nodiscard]] bool write(QByteArrayView bytes);

    /// Writes what is buffered, syncs the temporary file to the disk and closes it; it is then complete
    /// under `temporaryPath`. Repeated calls do nothing more.
    [[nodiscard]] bool finish();

    /// `finish`, then `place`, then syncs the folder: the target holds the new content for good.
    [[nodiscard]] bool commit();

    /// Renames the finished temporary file over the target in one step, with the permissions set by
    /// `setPermissions`, else those of the earlier file, else readable by all and writable by the owner.
    /// The folder is not synced: a caller placing several files syncs it once (`syncFolder`).
    [[nodiscard]] bool place();

    /// Permissions that the new file gets whatever the earlier one had.
    void setPermissions(QFileDevice::Permissions permissions) { m_permissions = permissions; }

    /// The path that the new file replaces (a link's destination when the target is a link).
    QString target() const { return m_target; }

    /// Where the bytes go until `place`; empty before `open`.
    QString temporaryPath() const { return m_temporary; }

    /// What went wrong, with the target's path; empty while nothing did.
    QString errorString() const { return m_error; }

    /// Writes `bytes` to `target` in one go (open, write, commit); false when it failed, with the reason
    /// in `error` when given.
    [[nodiscard]] static bool writeAll(const QString& target,
                                       QByteArrayView bytes,
                                       std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                                       QString* error = nullptr);

    /// Forces the names in a folder (files created, renamed, removed) to the disk.
    [[nodiscard]] static bool syncFolder(const QString& folder, QString* error = nullptr);

    /// A step that a test can make fail, as a full or broken disk would.
    enum class Step
    {
        Write,
        Sync,
        Rename,
    };

    /// Test seam: the step after `passing` successful ones of its kind (counted over every SafeFile of
    /// the process from this call on) fails, and every later one of the kind too, until cleared.
    static void failForTesting(Step step, int passing);
    static void clearFailureForTesting();

private:
    [[nodiscard]] bool writeOut(QByteArrayView bytes);
    [[nodiscard]] bool checkPlace();
    [[nodiscard]] bool fail(const QString& reason);
    void discard();

    QString m_target;
    TargetCheck m_check;
    std::unique_ptr<FolderHandle> m_folder;
    /// The temporary's own handle, which holds its lock until it is renamed or removed; -1 without one.
    int m_lock = -1;
    QString m_temporaryName;
    QString m_temporary;
    QFile m_file;
    QByteArray m_buffer;
    std::optional<QFileDevice::Permissions> m_permissions;
    QString m_error;
    bool m_finished = false;
    bool m_placed = false;
};
