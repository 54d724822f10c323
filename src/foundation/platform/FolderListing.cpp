/*
 * Reads a folder with opendir and readdir, classifies each name with fstatat against the open
 * folder's descriptor, and sorts the result by name bytes; canonicalPath hands the path to
 * realpath.
 */
#include "foundation/platform/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

QDateTime modifiedOf(const struct stat& info)
{
    // Whole milliseconds from seconds and nanoseconds: 2 s and 1500000 ns give 2001 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

FolderListing::Entry describe(int folderHandle, const char* name)
{
    FolderListing::Entry entry;
    entry.name = QByteArray(name);

    struct stat own
    {};

    // The name is looked at without following a link first, so a real folder becomes Folder and
    // only a link to one becomes FolderLink.
    if (::fstatat(folderHandle, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return entry;
    if (S_ISDIR(own.st_mode)) {
        entry.kind = FolderListing::EntryKind::Folder;
        entry.modifiedUtc = modifiedOf(own);
        return entry;
    }
    struct stat target = own;
    if (S_ISLNK(own.st_mode) && ::fstatat(folderHandle, name, &target, 0) != 0)
        return entry; // a link whose target is gone
    if (S_ISDIR(target.st_mode))
        entry.kind = FolderListing::EntryKind::FolderLink;
    else if (S_ISREG(target.st_mode))
        entry.kind = FolderListing::EntryKind::File;
    // A device, pipe or socket keeps kind Other but still gets its time.
    entry.modifiedUtc = modifiedOf(target);
    return entry;
}

} // namespace

bool FolderListing::list(const QByteArray& folder, QList<Entry>& entries, QString& error)
{
    entries.clear();
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The descriptor lets describe look names up inside the open folder instead of walking the
    // path again.
    const int handle = ::dirfd(dir.get());
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared before each
        // call, tells them apart.
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        if (!item) {
            if (errno != 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        entries.append(describe(handle, item->d_name));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

QByteArray FolderListing::canonicalPath(const QByteArray& path)
{
    // With a null buffer realpath allocates the result, which the deleter frees on every way out.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr),
                                                               &std::free);
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}
