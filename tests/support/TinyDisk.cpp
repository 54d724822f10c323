/*
 * Mounts a tmpfs of the given size on a fresh temporary folder and detaches it on destruction;
 * fill writes 4 KiB blocks until the tmpfs refuses one.
 */
#include "TinyDisk.h"

#include <sys/mount.h>

#include <QFile>

TinyDisk::TinyDisk(int kilobytes)
{
    if (!m_dir.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    // Any failure of mount, such as missing privileges, leaves m_mounted false and the folder an
    // ordinary one.
    m_mounted = ::mount("tmpfs",
                        QFile::encodeName(m_dir.path()).constData(),
                        "tmpfs",
                        MS_NOSUID | MS_NODEV | MS_NOEXEC,
                        options.constData())
                == 0;
}

TinyDisk::~TinyDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool TinyDisk::fill(const QString& name)
{
    QFile filler(file(name));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // A tmpfs refuses the first block beyond its size at once.
    for (int n = 0; n < 1 << 20; ++n) {
        if (filler.write(block) != block.size())
            return true;
    }
    // 1 << 20 blocks of 4 KiB is 4 GiB written without a refusal, so the disk did not fill.
    return false;
}
