#include "reading_file_system.h"

#include "file_attributes.h"

#include <sqlite3.h>

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db {

namespace {

// The size of SQLite's own file handle, kept after ours.
int underlyingHandleSize = 0;

// SQLite's default file system, which every file is read through.
sqlite3_vfs *underlying()
{
    sqlite3_vfs *files = sqlite3_vfs_find(nullptr);
    return files && files->szOsFile <= underlyingHandleSize ? files : sqlite3_vfs_find("unix");
}

// What is written to a file through this file system is kept in memory, in blocks of
// this size (SQLite's default page), over the file's own bytes; a write of a part of
// a block takes the rest of it from the file.
constexpr sqlite3_int64 BlockSize = 4096;

// A file opened through this file system: the file itself, opened only to read
// (`real`; none where there is no file of that name, as a write-ahead log not made
// yet), and what SQLite wrote to it, kept here.
struct ReadFile {
    sqlite3_file base{}; // first: SQLite's handle
    sqlite3_file *real = nullptr;
    bool database = false;
    // A write-ahead log; one not there at the opening is opened once it is there.
    bool log = false;
    int readingFlags = 0;
    const char *name = nullptr; // SQLite's, kept as long as the handle
    // Blocks written, by their first byte; the size as written or cut (-1: the
    // file's own); the file's own bytes from `ownBelow` on are cut off.
    std::map<sqlite3_int64, std::vector<char>> written;
    sqlite3_int64 size = -1;
    sqlite3_int64 ownBelow = std::numeric_limits<sqlite3_int64>::max();
    // The lock held on the file itself: none or shared.
    int realLock = SQLITE_LOCK_NONE;
    // Whether the write-ahead log's index is the "-shm" beside the database, shared
    // with the connections that use the log (mapIndex), or kept in the connection's
    // memory because no one used the log when a read began.
    bool sharedIndex = false;
    bool privateIndex = false;
    // A log's database, whose index says how the log is read.
    const ReadFile *ofDatabase = nullptr;

    void forgetWrites()
    {
        written.clear();
        size = -1;
        ownBelow = std::numeric_limits<sqlite3_int64>::max();
    }
};

// The file system's size of a file handle: ours, and SQLite's own file's after it.
constexpr int HandleSize = int((sizeof(ReadFile) + 15) / 16 * 16);

ReadFile *of(sqlite3_file *file)
{
    return reinterpret_cast<ReadFile *>(file);
}

// The database whose shared lock this thread took last, and whether its header says it
// is in the write-ahead log mode (its file format versions 2): SQLite asks whether a
// log stands beside a database right after it takes that lock.
thread_local const char *lockedDatabase = nullptr;
thread_local bool lockedInLogMode = false;

// SQLite's own change of a file's owner, which its file system, run by root, asks for
// a log, a journal or a log's index it opens (to give it the database's owner):
// none while a file is opened here (Opening), where nothing beside the database
// changes.
using ChangeOwner = int (*)(int, uid_t, gid_t);
ChangeOwner ownChangeOwner = nullptr;
thread_local bool opening = false;

int changeOwnerUnlessOpening(int descriptor, uid_t owner, gid_t group)
{
    return opening ? 0 : ownChangeOwner(descriptor, owner, group);
}

struct Opening {
    Opening() : m_was(std::exchange(opening, true)) {}
    ~Opening() { opening = m_was; }
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;

private:
    bool m_was;
};

// Opens a write-ahead log that was not there when SQLite opened it and is there now:
// another connection began to use the log since, and the index in the "-shm" beside
// the database counts frames in it.
void openLogMadeSince(ReadFile &file, sqlite3_file *handle)
{
    if (file.real || !file.log)
        return;
    sqlite3_vfs *files = underlying();
    int there = 0;
    if (files->xAccess(files, file.name, SQLITE_ACCESS_EXISTS, &there) != SQLITE_OK || !there)
        return;
    auto *real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(handle) + HandleSize);
    real->pMethods = nullptr;
    const Opening here;
    if (files->xOpen(files, file.name, real, file.readingFlags, nullptr) == SQLITE_OK)
        file.real = real;
    else if (real->pMethods)
        real->pMethods->xClose(real);
}

// The file's own bytes from `offset`, zeros beyond its end and beyond the part not cut
// off. False where it could not be read.
bool readOwn(ReadFile &file, char *into, sqlite3_int64 amount, sqlite3_int64 offset)
{
    std::memset(into, 0, size_t(amount));
    const sqlite3_int64 own = std::min(amount, std::max<sqlite3_int64>(0, file.ownBelow - offset));
    if (!file.real || own <= 0)
        return true;
    const int rc = file.real->pMethods->xRead(file.real, into, int(own), offset);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

int fileSize(sqlite3_file *handle, sqlite3_int64 *size)
{
    ReadFile &file = *of(handle);
    openLogMadeSince(file, handle);
    sqlite3_int64 own = 0;
    // Asked of the file itself in any case: the program's own questions about the
    // file a connection holds are answered by what SQLite asks the system here.
    if (file.real && file.real->pMethods->xFileSize(file.real, &own) != SQLITE_OK)
        return SQLITE_IOERR_FSTAT;
    *size = file.size >= 0 ? file.size : own;
    return SQLITE_OK;
}

// The bytes of the file as read here: its own, under what was written over them.
int readBytes(ReadFile &file, sqlite3_file *handle, char *into, int amount, sqlite3_int64 offset)
{
    openLogMadeSince(file, handle);
    if (file.written.empty() && file.size < 0 && file.real)
        return file.real->pMethods->xRead(file.real, into, amount, offset);
    sqlite3_int64 size = 0;
    if (fileSize(handle, &size) != SQLITE_OK || !readOwn(file, into, amount, offset))
        return SQLITE_IOERR_READ;
    for (auto block = file.written.upper_bound(offset - BlockSize);
         block != file.written.end() && block->first < offset + amount; ++block) {
        const sqlite3_int64 from = std::max(offset, block->first);
        const sqlite3_int64 to = std::min(offset + amount, block->first + BlockSize);
        if (from < to)
            std::memcpy(into + (from - offset), block->second.data() + (from - block->first), size_t(to - from));
    }
    if (offset + amount <= size)
        return SQLITE_OK;
    const sqlite3_int64 valid = std::max<sqlite3_int64>(0, size - offset);
    std::memset(into + valid, 0, size_t(amount - valid));
    return SQLITE_IOERR_SHORT_READ;
}

// Whether a "-shm" stands beside `database` (through `there`): whether another
// connection uses its write-ahead log.
int indexBeside(const ReadFile &database, int *there)
{
    char *index = sqlite3_mprintf("%s-shm", database.name);
    if (!index)
        return SQLITE_NOMEM;
    sqlite3_vfs *files = underlying();
    const int rc = files->xAccess(files, index, SQLITE_ACCESS_EXISTS, there);
    sqlite3_free(index);
    return rc;
}

// Reads the database or its log. Where the log's index is the connection's own, as no
// one used the log when the read began, nothing holds off another connection that
// begins to use the log: it may checkpoint it, writing its pages into the database,
// and start it over, under the read. It can only do so once its "-shm" stands beside
// the database, and that stays while this connection holds its shared lock on the
// file (the last connection to close the log removes it only once it holds the file
// alone). So a read after which there is still none gave the bytes of the state the
// read began in; once one stands, the read is refused as locked by another user
// (never a mix of two states), and the next read reads the index there.
int readFile(sqlite3_file *handle, void *buffer, int amount, sqlite3_int64 offset)
{
    ReadFile &file = *of(handle);
    const int rc = readBytes(file, handle, static_cast<char *>(buffer), amount, offset);
    const ReadFile *database = file.database ? &file : file.ofDatabase;
    if ((rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) || !database || !database->privateIndex)
        return rc;
    int logInUse = 0;
    if (const int asked = indexBeside(*database, &logInUse); asked != SQLITE_OK)
        return asked;
    return logInUse ? SQLITE_BUSY_SNAPSHOT : rc;
}

int writeFile(sqlite3_file *handle, const void *buffer, int amount, sqlite3_int64 offset)
{
    ReadFile &file = *of(handle);
    sqlite3_int64 size = 0;
    if (fileSize(handle, &size) != SQLITE_OK)
        return SQLITE_IOERR_WRITE;
    const char *from = static_cast<const char *>(buffer);
    for (sqlite3_int64 start = offset / BlockSize * BlockSize; start < offset + amount; start += BlockSize) {
        auto block = file.written.find(start);
        if (block == file.written.end()) {
            // Out of memory, the write fails as SQLite's own do: nothing is thrown
            // through SQLite's code.
            try {
                block = file.written.emplace(start, std::vector<char>(size_t(BlockSize))).first;
            } catch (const std::bad_alloc &) {
                return SQLITE_IOERR_NOMEM;
            }
            std::vector<char> &bytes = block->second;
            if (!readOwn(file, bytes.data(), BlockSize, start)) {
                file.written.erase(block);
                return SQLITE_IOERR_WRITE;
            }
            // What lies beyond the size as it stands is no byte of the file's.
            if (start + BlockSize > size)
                std::memset(bytes.data() + std::max<sqlite3_int64>(0, size - start), 0,
                            size_t(BlockSize - std::max<sqlite3_int64>(0, size - start)));
        }
        const sqlite3_int64 first = std::max(offset, start);
        const sqlite3_int64 end = std::min(offset + amount, start + BlockSize);
        std::memcpy(block->second.data() + (first - start), from + (first - offset), size_t(end - first));
    }
    file.size = std::max(size, offset + amount);
    return SQLITE_OK;
}

int truncateFile(sqlite3_file *handle, sqlite3_int64 size)
{
    ReadFile &file = *of(handle);
    file.ownBelow = std::min(file.ownBelow, size);
    file.written.erase(file.written.lower_bound((size + BlockSize - 1) / BlockSize * BlockSize), file.written.end());
    if (const auto cut = file.written.find(size / BlockSize * BlockSize); cut != file.written.end() && size % BlockSize)
        std::memset(cut->second.data() + size % BlockSize, 0, size_t(BlockSize - size % BlockSize));
    file.size = size;
    return SQLITE_OK;
}

int syncFile(sqlite3_file *, int)
{
    return SQLITE_OK;
}

// The shared lock is taken on the file itself: no one changes the file while it is
// read. Higher locks are this connection's alone, as nothing it does reaches the file.
int lockFile(sqlite3_file *handle, int)
{
    ReadFile &file = *of(handle);
    if (file.database && file.realLock == SQLITE_LOCK_NONE) {
        if (const int rc = file.real->pMethods->xLock(file.real, SQLITE_LOCK_SHARED); rc != SQLITE_OK)
            return rc;
        file.realLock = SQLITE_LOCK_SHARED;
        char header[LogModeHeaderSize] = {};
        lockedDatabase = file.name;
        lockedInLogMode = file.real->pMethods->xRead(file.real, header, sizeof header, 0) == SQLITE_OK
                          && headerSaysLogMode(header);
    }
    return SQLITE_OK;
}

// Without its lock the file may change: what was written here over it (a rollback of
// a hot journal that its next reader may have rolled back and written on since) is
// forgotten, and made again by the next reading, as SQLite finds the file then.
int unlockFile(sqlite3_file *handle, int level)
{
    ReadFile &file = *of(handle);
    if (level != SQLITE_LOCK_NONE || file.realLock == SQLITE_LOCK_NONE)
        return SQLITE_OK;
    file.realLock = SQLITE_LOCK_NONE;
    file.forgetWrites();
    return file.real->pMethods->xUnlock(file.real, SQLITE_LOCK_NONE);
}

int checkReservedLock(sqlite3_file *handle, int *reserved)
{
    ReadFile &file = *of(handle);
    *reserved = 0;
    return file.real ? file.real->pMethods->xCheckReservedLock(file.real, reserved) : SQLITE_OK;
}

// Only questions are passed on to the file: whether it was moved or removed (SQLite
// then refuses to go on with it). Hints that would change the file (its size to come)
// are not.
int controlFile(sqlite3_file *handle, int operation, void *argument)
{
    ReadFile &file = *of(handle);
    if (file.real && (operation == SQLITE_FCNTL_HAS_MOVED || operation == SQLITE_FCNTL_LAST_ERRNO))
        return file.real->pMethods->xFileControl(file.real, operation, argument);
    return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file *handle)
{
    ReadFile &file = *of(handle);
    return file.real ? file.real->pMethods->xSectorSize(file.real) : 4096;
}

int deviceCharacteristics(sqlite3_file *handle)
{
    ReadFile &file = *of(handle);
    return file.real ? file.real->pMethods->xDeviceCharacteristics(file.real) : 0;
}

// The write-ahead log's index. Where a "-shm" stands beside the database, other
// connections use the log, and may checkpoint it and start it over: the index is
// read there, as SQLite's read-only connections read it, through SQLite's own file
// system, which opens it only to read (the connection is opened with its
// "readonly_shm" parameter, openReading) and keeps its locks as the other
// connections expect. A read then holds a read mark there, so that no one writes the
// log's frames into the file, or starts the log over, under it; SQLite is told the
// index may only be read, and writes nothing to it. Where none stands, SQLite builds
// the index in the connection's memory from the log, as for an index it cannot
// trust, and builds it again at each read where the log changed meanwhile: nothing is
// made beside the database (what another connection that begins to use the log
// meanwhile does is told by readFile).
int mapIndex(sqlite3_file *handle, int region, int regionSize, int, void volatile **mapped)
{
    ReadFile &file = *of(handle);
    *mapped = nullptr;
    if (!file.sharedIndex) {
        if (!sqlite3_uri_boolean(file.name, "readonly_shm", 0))
            return SQLITE_READONLY_CANTINIT;
        int there = 0;
        if (const int rc = indexBeside(file, &there); rc != SQLITE_OK)
            return rc;
        file.privateIndex = !there;
        if (!there)
            return SQLITE_READONLY_CANTINIT;
        file.sharedIndex = true;
    }
    const Opening here;
    const int rc = file.real->pMethods->xShmMap(file.real, region, regionSize, 0, mapped);
    return rc == SQLITE_OK ? SQLITE_READONLY : rc;
}

// The index's locks: those of the "-shm" where it is read there; otherwise the
// index is the connection's own.
int lockIndex(sqlite3_file *handle, int offset, int count, int flags)
{
    ReadFile &file = *of(handle);
    return file.sharedIndex ? file.real->pMethods->xShmLock(file.real, offset, count, flags) : SQLITE_OK;
}

void indexBarrier(sqlite3_file *handle)
{
    ReadFile &file = *of(handle);
    if (file.sharedIndex)
        file.real->pMethods->xShmBarrier(file.real);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The "-shm" is let go of, never removed.
int unmapIndex(sqlite3_file *handle, int)
{
    ReadFile &file = *of(handle);
    if (!file.sharedIndex)
        return SQLITE_OK;
    file.sharedIndex = false;
    return file.real->pMethods->xShmUnmap(file.real, 0);
}

int closeFile(sqlite3_file *handle)
{
    ReadFile &file = *of(handle);
    unmapIndex(handle, 0);
    if (lockedDatabase == file.name)
        lockedDatabase = nullptr;
    int rc = SQLITE_OK;
    if (file.real) {
        if (file.realLock != SQLITE_LOCK_NONE)
            file.real->pMethods->xUnlock(file.real, SQLITE_LOCK_NONE);
        rc = file.real->pMethods->xClose(file.real);
    }
    file.~ReadFile();
    return rc;
}

const sqlite3_io_methods ReadMethods = {
    2,           closeFile,  readFile,         writeFile,   truncateFile,  syncFile,     fileSize,
    lockFile,    unlockFile, checkReservedLock, controlFile, sectorSize,   deviceCharacteristics,
    mapIndex,    lockIndex,  indexBarrier,     unmapIndex,  nullptr,       nullptr,
};

int openFile(sqlite3_vfs *, const char *name, sqlite3_file *handle, int flags, int *outFlags)
{
    handle->pMethods = nullptr;
    constexpr int Kept = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
    // Temporary files (a sort's, a statement's journal) are SQLite's own, made in the
    // temporary folder and removed as they close: nothing beside the database.
    sqlite3_vfs *files = underlying();
    if (!name || !(flags & Kept))
        return files->xOpen(files, name, handle, flags, outFlags);
    // The handle has no methods until the file itself is open: meanwhile SQLite's own
    // hooks may be handed it (as the database a journal's name leads back to), and must
    // find none to call.
    auto *file = new (handle) ReadFile;
    file->database = flags & SQLITE_OPEN_MAIN_DB;
    file->log = flags & SQLITE_OPEN_WAL;
    if (file->log) {
        const sqlite3_file *database = sqlite3_database_file_object(name);
        if (database && database->pMethods == &ReadMethods)
            file->ofDatabase = reinterpret_cast<const ReadFile *>(database);
    }
    file->name = name;
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(handle) + HandleSize);
    const int reading = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE
                                   | SQLITE_OPEN_DELETEONCLOSE))
                        | SQLITE_OPEN_READONLY;
    file->readingFlags = reading;
    int there = 1;
    if (!file->database && files->xAccess(files, name, SQLITE_ACCESS_EXISTS, &there) != SQLITE_OK)
        there = 1;
    if (there) {
        file->real->pMethods = nullptr;
        const Opening here;
        if (const int rc = files->xOpen(files, name, file->real, reading, nullptr); rc != SQLITE_OK) {
            // SQLite closes no handle it was refused.
            if (file->real->pMethods)
                file->real->pMethods->xClose(file->real);
            file->~ReadFile();
            return rc;
        }
    } else {
        // None there: a journal or log that SQLite would make, kept here alone.
        file->real = nullptr;
    }
    handle->pMethods = &ReadMethods;
    if (outFlags)
        // The log, told read-only, is never taken into the database when closing.
        *outFlags = (flags & SQLITE_OPEN_WAL) ? reading : flags;
    return SQLITE_OK;
}

// Nothing is removed: a journal SQLite has rolled back here stays for its database's
// next writer to roll back, and the log for its next reader.
int deleteFile(sqlite3_vfs *, const char *, int)
{
    return SQLITE_OK;
}

int accessFile(sqlite3_vfs *, const char *name, int flags, int *result)
{
    const std::string_view asked(name);
    const auto besideLocked = [&asked](std::string_view ending) {
        return lockedDatabase && asked.size() > ending.size() && asked.ends_with(ending)
               && asked.substr(0, asked.size() - ending.size()) == lockedDatabase;
    };
    // A log is read only beside a database that SQLite has just locked here and whose
    // header says it is in the log's mode. A file under the journal's name that is no
    // journal (isNoJournal) is not there for SQLite: the database is read as it stands.
    const std::string_view logEnding(WriteAheadLog.ending);
    if (flags == SQLITE_ACCESS_EXISTS
        && ((asked.size() > logEnding.size() && asked.ends_with(logEnding) && !(lockedInLogMode && besideLocked(logEnding)))
            || (besideLocked(Journal.ending) && isNoJournal(name)))) {
        *result = 0;
        return SQLITE_OK;
    }
    sqlite3_vfs *files = underlying();
    return files->xAccess(files, name, flags, result);
}

sqlite3_vfs readingVfs{};

}

const char *readingFileSystem()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // SQLite's own file system for everything but the files: names, time, chance.
        sqlite3_vfs *own = sqlite3_vfs_find("unix");
        underlyingHandleSize = own->szOsFile;
        ownChangeOwner = reinterpret_cast<ChangeOwner>(own->xGetSystemCall(own, "fchown"));
        own->xSetSystemCall(own, "fchown", reinterpret_cast<sqlite3_syscall_ptr>(&changeOwnerUnlessOpening));
        readingVfs = *own;
        readingVfs.pNext = nullptr;
        readingVfs.szOsFile = HandleSize + underlyingHandleSize;
        readingVfs.zName = "corvane-reading";
        readingVfs.xOpen = openFile;
        readingVfs.xDelete = deleteFile;
        readingVfs.xAccess = accessFile;
        sqlite3_vfs_register(&readingVfs, 0);
    });
    return readingVfs.zName;
}

int openReading(const char *path, int flags, sqlite3 **db)
{
    // A URI names the file: "%", "?" and "#" in its name are written as "%xx".
    std::string uri = path[0] == '/' ? "file://" : "file:";
    for (const char *c = path; *c; ++c) {
        if (*c == '%' || *c == '?' || *c == '#') {
            constexpr char Digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += Digits[static_cast<unsigned char>(*c) >> 4];
            uri += Digits[*c & 0xf];
        } else {
            uri += *c;
        }
    }
    uri += "?readonly_shm=1";
    return sqlite3_open_v2(uri.c_str(), db, flags | SQLITE_OPEN_URI, readingFileSystem());
}

}
