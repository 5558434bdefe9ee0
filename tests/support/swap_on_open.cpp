#include "swap_on_open.h"

#include <QFile>

#include <sqlite3.h>

namespace {

QString swapName;
std::function<void()> swapAction;
sqlite3_vfs *plain = nullptr;
sqlite3_vfs swapping;

int openAndSwap(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = plain->xOpen(plain, name, file, flags, outFlags);
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB) && swapAction && QFile::decodeName(name) == swapName)
        std::exchange(swapAction, nullptr)();
    return rc;
}

}

SwapOnOpen::SwapOnOpen(const QString &name, std::function<void()> swap)
{
    plain = sqlite3_vfs_find(nullptr);
    swapping = *plain;
    swapping.zName = "swapping on open";
    swapping.xOpen = openAndSwap;
    swapName = name;
    swapAction = std::move(swap);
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
