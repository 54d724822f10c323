/*
 * Makes a folder read-only by binding it onto itself inside a mount namespace that only this
 * process sees. Each step runs only if the one before it worked. The first step to fail is kept as
 * "step: errno text". The destructor detaches the bind only when every step succeeded.
 */
#include "support/ReadOnlyMount.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

#include <QFileInfo>

namespace {

// Joins the step's name with the system's text for the current errno, so it must run straight
// after the failing call.
QString failure(const char* step)
{
    return QLatin1String(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ReadOnlyMount::ReadOnlyMount(const QString& folder)
    : m_folder(QFileInfo(folder).canonicalFilePath().toLocal8Bit())
{
    const char* path = m_folder.constData();
    // The mounts below are seen by this process only, and never propagate to the machine's tree.
    if (::unshare(CLONE_NEWNS) != 0)
        m_problem = failure("unshare");
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        m_problem = failure("private mounts");
    else if (::mount(path, path, nullptr, MS_BIND, nullptr) != 0)
        m_problem = failure("bind");
    else if (::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // A bind that could not be made read-only is detached at once, so a failed object leaves
        // nothing mounted.
        m_problem = failure("read-only remount");
        ::umount2(path, MNT_DETACH);
    }
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (isActive())
        ::umount2(m_folder.constData(), MNT_DETACH);
}
