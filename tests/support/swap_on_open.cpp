/*
 * Runs a test's swap once, right after SQLite has opened a given main database. The constructor
 * registers a changed copy of the default VFS as the new default, and its open hook does the real
 * open first, then checks name and moment. For OnceLocked the hook asks holdsFileLock, which
 * searches the kernel's list of locks.
 */
#include "swap_on_open.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString swapName;
std::function<void()> swapAction;
SwapMoment swapMoment = SwapMoment::FirstOpen;
sqlite3_vfs *plain = nullptr;
sqlite3_vfs swapping;

int openAndSwap(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = plain->xOpen(plain, name, file, flags, outFlags);
    // The name is compared as text, with no links resolved, so the test must give the path just as
    // SQLite receives it.
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB) && swapAction && QFile::decodeName(name) == swapName
        && (swapMoment == SwapMoment::FirstOpen || holdsFileLock(::getpid(), swapName + QStringLiteral(".lck"))))
        std::exchange(swapAction, nullptr)();
    return rc;
}

}

SwapOnOpen::SwapOnOpen(const QString &name, std::function<void()> swap, SwapMoment moment)
{
    plain = sqlite3_vfs_find(nullptr);
    // The copy keeps szOsFile, so the file object SQLite allocates has room for what the plain
    // xOpen puts there.
    swapping = *plain;
    swapping.zName = "swapping on open";
    swapping.xOpen = openAndSwap;
    swapName = name;
    swapAction = std::move(swap);
    swapMoment = moment;
    m_registered = sqlite3_vfs_register(&swapping, 1) == SQLITE_OK;
}

SwapOnOpen::~SwapOnOpen()
{
    swapAction = nullptr;
    if (m_registered) {
        sqlite3_vfs_unregister(&swapping);
        sqlite3_vfs_register(plain, 1);
    }
}

bool SwapOnOpen::swapped() const
{
    return !swapAction;
}

bool holdsFileLock(qint64 pid, const QString &file)
{
    struct stat status {};
    QFile locks(QStringLiteral("/proc/locks"));
    // A lock file that does not exist yet counts as not held.
    if (::stat(QFile::encodeName(file).constData(), &status) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    // "1: FLOCK  ADVISORY  READ 1234 08:01:5678 0 EOF": the pid, then the file's device
    // (major and minor, in hex) and inode.
    const QByteArray held = ' ' + QByteArray::number(pid) + ' '
                            + QByteArray::number(major(status.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(status.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(quint64(status.st_ino)) + ' ';
    // The spaces in `held` make whole fields match: pid 234 is not found in a line for 1234.
    for (const QByteArray &line : locks.readAll().split('\n'))
        if (line.contains(" FLOCK ") && line.contains(held))
            return true;
    return false;
}
