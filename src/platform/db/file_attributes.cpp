#include "file_attributes.h"

#include "connection.h"
#include "engine.h"
#include "error.h"
#include "read_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

FileAttributes attributesOf(const struct stat &status)
{
    return FileAttributes{mode_t(status.st_mode & 07777), status.st_uid, status.st_gid};
}

// The journal SQLite's last call to open made, and the mode it was given: SQLite sets
// a new journal's mode to its database's right after opening it, which would give
// back the group bits of a group the journal could not have.
thread_local int madeJournal = -1;
thread_local mode_t madeJournalMode = 0;

// A file the program made (a compaction's work file, a new back-end: HandedFile),
// handed to SQLite when it opens that file's name: the engine writes into the file
// made there, whatever another account of the folder puts under the name meanwhile.
// While it is handed SQLite opens no other file by name than its journal
// (openBesideHandedFile): a name it resolved through a link put there is never opened.
thread_local const char *handedPath = nullptr;
thread_local int handedDescriptor = -1;
// The journal SQLite made beside the handed file, while it is handed.
thread_local std::optional<FileIdentity> *handedJournal = nullptr;

// Whether `path` names a plain file, or nothing.
bool plainOrMissing(const char *path)
{
    struct stat status {};
    return ::stat(path, &status) != 0 || S_ISREG(status.st_mode);
}

// The length of the ending by which `path`, a name SQLite opens or removes, is one of
// the files it keeps beside a database (FilesBeside), or 0. SQLite names its rollback
// journal and write-ahead log after its database and keeps the three names together:
// sqlite3_filename_database leads from either back to the database's name. A database
// whose own name only ends as one of them does (a backup so named) is none of them,
// and is opened as a database. The log's index SQLite names elsewhere; a database's
// folder, which it opens to make a removal lasting, by a name of its own (a folder may
// end as a journal does): those are told by the name alone.
size_t journalEnding(const char *path)
{
    const std::string_view name(path);
    for (const FileBeside &beside : FilesBeside) {
        const std::string_view ending(beside.ending);
        if (name.size() <= ending.size() || !name.ends_with(ending))
            continue;
        if (ending == LogIndex.ending || !plainOrMissing(path) || sqlite3_filename_database(path) != path)
            return ending.size();
        return 0;
    }
    return 0;
}

// Where the SQL function cv_copy_held_file writes the bytes of its connection's
// database (copyOpenDatabase), and the system's error number it met; and whether it
// found the file in SQLite's write-ahead log mode, and wrote nothing.
thread_local PartialFile *heldFileCopy = nullptr;
thread_local int heldFileError = 0;
thread_local bool heldFileInLogMode = false;
// Whether a file in that mode is copied all the same: one only read, whose log holds
// no commit beyond the file (takeLogIntoHeldFile).
thread_local bool heldFileWholeInLogMode = false;

// The system's error number for a read of the file that SQLite's file system refused:
// a file only read that another connection began to write under the copy is busy.
int readError(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY ? EBUSY : EIO;
}

// cv_copy_held_file(): reads the database of the connection it runs on through the
// file that connection holds open and writes every byte into heldFileCopy; called
// only in a statement that holds the read lock (copyHeldDatabase).
void copyHeldFile(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_null(context);
    sqlite3_file *file = nullptr;
    if (!heldFileCopy
        || sqlite3_file_control(sqlite3_context_db_handle(context), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods) {
        heldFileError = EBADF;
        return;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        heldFileError = EIO;
        return;
    }
    char buffer[1 << 16];
    // In the write-ahead log mode the file lacks what stands in the log: no copy.
    if (size >= LogModeHeaderSize) {
        if (const int rc = file->pMethods->xRead(file, buffer, LogModeHeaderSize, 0); rc != SQLITE_OK) {
            heldFileError = readError(rc);
            return;
        }
        if (!heldFileWholeInLogMode && headerSaysLogMode(buffer)) {
            heldFileInLogMode = true;
            return;
        }
    }
    for (sqlite3_int64 at = 0; at < size && !heldFileError;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(sizeof buffer), size - at));
        if (const int rc = file->pMethods->xRead(file, buffer, n, at); rc != SQLITE_OK)
            heldFileError = readError(rc);
        else
            heldFileError = heldFileCopy->write(buffer, size_t(n));
        at += n;
    }
}

// Where SQLite's fstat puts what it is told of a file, while it is asked about the file
// a connection holds (askHeldFileStatus); whether it was told.
thread_local struct stat *heldFileStatus = nullptr;
thread_local bool heldFileStatusRead = false;

// SQLite's fstat, which it asks about the descriptors it holds.
int statForSqlite(int descriptor, struct stat *status)
{
    const int result = ::fstat(descriptor, status);
    if (heldFileStatus && result == 0) {
        *heldFileStatus = *status;
        heldFileStatusRead = true;
    }
    return result;
}

// cv_held_file_status(): the status of the file the database of the connection it runs
// on holds open, asked of the system on the descriptor that connection holds (SQLite
// asks it for the file's size), never by the database's name; into *heldFileStatus,
// and heldFileStatusRead says whether it was read.
void askHeldFileStatus(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_null(context);
    struct stat *into = std::exchange(heldFileStatus, nullptr);
    heldFileStatusRead = false;
    sqlite3_file *file = nullptr;
    if (!into
        || sqlite3_file_control(sqlite3_context_db_handle(context), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods)
        return;
    heldFileStatus = into;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        heldFileStatusRead = false;
    heldFileStatus = nullptr;
}

// cv_read_held_file(offset, size): the bytes of the database of the connection it
// runs on, read through the file that connection holds open; into heldFileBytes.
thread_local QByteArray heldFileBytes;

void readHeldFile(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_result_null(context);
    heldFileBytes.clear();
    sqlite3_file *file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(sqlite3_context_db_handle(context), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        heldFileError = EBADF;
        return;
    }
    const sqlite3_int64 offset = sqlite3_value_int64(arguments[0]);
    const int wanted = int(std::clamp<sqlite3_int64>(std::min(sqlite3_value_int64(arguments[1]), size - offset), 0, 1 << 20));
    heldFileBytes.resize(wanted);
    if (wanted > 0 && file->pMethods->xRead(file, heldFileBytes.data(), wanted, offset) != SQLITE_OK) {
        heldFileBytes.clear();
        heldFileError = EIO;
    }
}

int offerHeldFile(sqlite3 *connection, char **, const sqlite3_api_routines *)
{
    sqlite3_create_function_v2(connection, "cv_held_file_status", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               askHeldFileStatus, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(connection, "cv_copy_held_file", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, copyHeldFile,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(connection, "cv_read_held_file", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, readHeldFile,
                               nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

// Opens a name as SQLite asks without ever waiting on a FIFO put under it: another
// account of a shared folder could otherwise hold the program, and the back-end it
// holds alone, for as long as it likes. A plain file only, where `plainFileOnly`,
// and then no link there is followed; otherwise links are followed (a back-end or a
// backup a user chose may be reached through one) and a FIFO is refused.
int openNeverWaiting(const char *path, int flags, int mode, bool plainFileOnly = false)
{
    const int descriptor = ::open(path, flags | O_NONBLOCK | (plainFileOnly ? O_NOFOLLOW : 0), mode);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || (plainFileOnly ? !S_ISREG(status.st_mode) : S_ISFIFO(status.st_mode))) {
        ::close(descriptor);
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// Opens a name without following a link there and without waiting on a FIFO put
// there, and keeps only a plain file: another account of the folder may have put
// anything under the name.
int openPlainFile(const char *path, int flags, int mode)
{
    return openNeverWaiting(path, flags, mode, true);
}

// SQLite's open of a name that is neither the handed file nor its journal, while a
// file is handed. Besides those SQLite makes temporary files, exclusively (which
// follows no link), opens the handed file's folder to make its name lasting, and reads
// chance from /dev/urandom. Any other name is one it resolved through a link that
// another account put under the handed file's name: refused at once, never opened
// (a FIFO there would hold the open, a private file would be read).
int openBesideHandedFile(std::string_view handed, const char *path, int flags, int mode)
{
    const std::string_view name(path);
    if ((flags & O_CREAT) && (flags & O_EXCL))
        return ::open(path, flags, mode);
    const size_t slash = handed.rfind('/');
    const bool folder = slash != std::string_view::npos && name == handed.substr(0, std::max<size_t>(slash, 1));
    if (!(flags & O_CREAT) && (folder || name == "/dev/urandom")) {
        const int descriptor = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | (folder ? O_DIRECTORY : 0), mode);
        struct stat status {};
        if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && (folder || S_ISCHR(status.st_mode)))
            return descriptor;
        if (descriptor >= 0)
            ::close(descriptor);
    }
    errno = EACCES;
    return -1;
}

// Whether `path`, the name of a rollback journal or write-ahead log that SQLite opens
// or removes (journalEnding), is none of its database's own, and is neither opened nor
// removed. Its database's name no longer names the file the connection holds: another
// file took the name (another workstation restored or compacted it, another program
// moved it), and what stands under the journal's name is that file's, amid another
// connection's transaction; SQLite would take it for its own hot journal, roll it back
// into the file it holds, and remove it. Or it is a log beside a database whose header
// says it is not in the log's mode (headerSaysLogMode): another database's, which
// SQLite would read the database through and take into it. Or it is a file under the
// journal's name that is no journal (isNoJournal), which SQLite would take for a hot
// journal and remove: refused as SQLite opens it to see whether it is hot, and again
// as it opens it to roll it back, the statement fails with nothing written. The
// database is asked through SQLite's own handle of it (sqlite3_database_file_object),
// open by then.
bool journalOfAnotherFile(const char *path)
{
    const std::string_view name(path);
    const bool log = name.ends_with(WriteAheadLog.ending);
    if ((!log && !name.ends_with(Journal.ending)) || !plainOrMissing(path))
        return false;
    sqlite3_file *database = sqlite3_database_file_object(path);
    if (!database || !database->pMethods)
        return false;
    int moved = 0;
    if (database->pMethods->xFileControl(database, SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return true;
    if (!log)
        return isNoJournal(path);
    char header[LogModeHeaderSize] = {};
    const int rc = database->pMethods->xRead(database, header, LogModeHeaderSize, 0);
    return (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) || !headerSaysLogMode(header);
}

// SQLite's removal of a file: never a journal of another file (journalOfAnotherFile).
int removeForSqlite(const char *path)
{
    if (journalEnding(path) > 0 && journalOfAnotherFile(path)) {
        errno = EACCES;
        return -1;
    }
    return ::unlink(path);
}

// SQLite's open. A journal (the rollback journal, or the write-ahead log and its
// index) is opened as a plain file only (openPlainFile); one it makes is made here for
// this account alone and given its database's attributes before SQLite writes into it.
// A journal of another file is never opened (journalOfAnotherFile): the connection's
// statement fails.
int openForSqlite(const char *path, int flags, int mode)
{
    madeJournal = -1;
    const std::string_view name(path);
    const size_t ending = journalEnding(path);
    const bool journal = ending > 0;
    if (journal && journalOfAnotherFile(path)) {
        errno = EACCES;
        return -1;
    }
    const std::string database(journal ? name.substr(0, name.size() - ending) : std::string_view());
    struct stat status {};
    bool known = false;
    if (handedPath) {
        const std::string_view handed(handedPath);
        if (name == handed)
            return ::fcntl(handedDescriptor, F_DUPFD_CLOEXEC, 3);
        if (!journal || database != handed)
            return openBesideHandedFile(handed, path, flags, mode);
        // The handed file's, never what its name may name by now.
        known = ::fstat(handedDescriptor, &status) == 0;
    } else if (journal) {
        known = ::stat(database.c_str(), &status) == 0;
    }
    if (!journal)
        return openNeverWaiting(path, flags, mode);
    if (!(flags & O_CREAT) || !known)
        return openPlainFile(path, flags, mode);
    const int descriptor = openPlainFile(path, flags | O_EXCL, 0600);
    if (descriptor < 0)
        return errno == EEXIST ? openPlainFile(path, flags, mode) : descriptor;
    FileAttributes attributes = attributesOf(status);
    attributes.mode &= 0666;
    giveFileAttributes(descriptor, attributes);
    struct stat made {};
    if (::fstat(descriptor, &made) == 0) {
        madeJournal = descriptor;
        madeJournalMode = attributesOf(made).mode;
        if (handedPath && handedJournal)
            *handedJournal = FileIdentity{made.st_dev, made.st_ino};
    }
    return descriptor;
}

// openForSqlite as SQLite calls it: where memory runs out the open is refused as the
// system refuses one (ENOMEM), never thrown through SQLite's code.
int openForSqliteInMemory(const char *path, int flags, int mode)
{
    try {
        return openForSqlite(path, flags, mode);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
}

int changeModeForSqlite(int descriptor, mode_t mode)
{
    if (descriptor == madeJournal)
        mode &= madeJournalMode;
    return ::fchmod(descriptor, mode);
}

// Closing any descriptor of a file ends every POSIX lock the process holds on that
// file, whichever descriptor took it: SQLite's locks on a database included. SQLite
// keeps each of its own descriptors of a file open until none of its connections in
// the process holds a lock on that file; the program's own descriptors of a database
// (the file checked and looked at before a connection opens it, a copy that takes a
// back-end's place) are kept here likewise: while SQLite has any descriptor of the
// file open, through which one of its connections may hold a lock, they wait, and go
// when SQLite closes its last (closeKeepingLocks). A descriptor waiting is taken again
// by the next opening of the same file for the same access (openKeepingLocks), so that
// a connection opened and closed over and over beside one that stays open (a report's
// beside the session's) leaves no more of them open than are used at once. One lock
// for all threads, as a connection may open or close on any; descriptors are closed
// under it, so that SQLite opens a file anew, and locks it, only once they are.
struct OpenFile {
    int sqliteDescriptors = 0;
    std::vector<int> waiting; // the program's, to be closed with SQLite's last
};

struct OpenFiles {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, OpenFile> files; // those SQLite has open
    std::map<int, std::pair<dev_t, ino_t>> sqliteDescriptors;
};

OpenFiles &openFiles()
{
    static OpenFiles *files = new OpenFiles; // never destroyed: SQLite may close a file at exit
    return *files;
}

// SQLite's open (openForSqlite), a plain file it opens counted as open.
int openCountedForSqlite(const char *path, int flags, int mode)
{
    const int descriptor = openForSqliteInMemory(path, flags, mode);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return descriptor;
    OpenFiles &files = openFiles();
    const std::lock_guard lock(files.mutex);
    const std::pair file{status.st_dev, status.st_ino};
    // Where memory runs out the descriptor stays uncounted rather than closed: closing
    // it would end the locks other connections hold on the file.
    try {
        files.sqliteDescriptors[descriptor] = file;
        try {
            ++files.files[file].sqliteDescriptors;
        } catch (const std::bad_alloc &) {
            files.sqliteDescriptors.erase(descriptor);
        }
    } catch (const std::bad_alloc &) {
    }
    return descriptor;
}

// SQLite's close: with its last descriptor of a file go the program's that waited for it.
int closeForSqlite(int descriptor)
{
    OpenFiles &files = openFiles();
    const std::lock_guard lock(files.mutex);
    if (const auto counted = files.sqliteDescriptors.find(descriptor); counted != files.sqliteDescriptors.end()) {
        const auto file = files.files.find(counted->second);
        files.sqliteDescriptors.erase(counted);
        if (file != files.files.end() && --file->second.sqliteDescriptors == 0) {
            for (const int waiting : file->second.waiting)
                ::close(waiting);
            files.files.erase(file);
        }
    }
    return ::close(descriptor);
}

}

void closeKeepingLocks(int descriptor)
{
    if (descriptor < 0)
        return;
    OpenFiles &files = openFiles();
    const std::lock_guard lock(files.mutex);
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        if (const auto file = files.files.find({status.st_dev, status.st_ino}); file != files.files.end()) {
            file->second.waiting.push_back(descriptor);
            return;
        }
    }
    ::close(descriptor);
}

int openKeepingLocks(const char *path, int flags, mode_t mode)
{
    struct stat named {};
    const int found = (flags & O_NOFOLLOW) ? ::lstat(path, &named) : ::stat(path, &named);
    if (found == 0 && S_ISREG(named.st_mode)) {
        OpenFiles &files = openFiles();
        const std::lock_guard lock(files.mutex);
        if (const auto file = files.files.find({named.st_dev, named.st_ino}); file != files.files.end()) {
            std::vector<int> &waiting = file->second.waiting;
            const auto same = std::find_if(waiting.begin(), waiting.end(), [flags](int descriptor) {
                return (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == (flags & O_ACCMODE);
            });
            if (same != waiting.end()) {
                const int descriptor = *same;
                waiting.erase(same);
                return descriptor;
            }
        }
    }
    return ::open(path, flags, mode);
}

bool headerSaysLogMode(const char *header)
{
    constexpr int FormatVersionsAt = 18;
    constexpr char LogModeVersion = 2;
    return header[FormatVersionsAt] == LogModeVersion || header[FormatVersionsAt + 1] == LogModeVersion;
}

bool isNoJournal(const char *path)
{
    static constexpr unsigned char Mark[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    unsigned char header[sizeof Mark] = {};
    ssize_t read = 0;
    // Never waited on, and only a plain file read. The name may be a link to a database
    // this process holds locked (its own back-end among them): the descriptor is closed
    // so that those locks stay.
    if (const int descriptor = openKeepingLocks(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); descriptor >= 0) {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
            read = ::pread(descriptor, header, sizeof header, 0);
        closeKeepingLocks(descriptor);
    }
    return read > 0 && std::memcmp(header, Mark, size_t(read)) != 0
           && std::any_of(header, header + read, [](unsigned char byte) { return byte != 0; });
}

void makeJournalsLikeTheirDatabases()
{
    static std::once_flag made;
    std::call_once(made, [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&offerHeldFile));
        sqlite3_vfs *files = sqlite3_vfs_find(nullptr);
        if (!files || files->iVersion < 3 || !files->xSetSystemCall)
            return;
        files->xSetSystemCall(files, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openCountedForSqlite));
        files->xSetSystemCall(files, "close", reinterpret_cast<sqlite3_syscall_ptr>(&closeForSqlite));
        files->xSetSystemCall(files, "fchmod", reinterpret_cast<sqlite3_syscall_ptr>(&changeModeForSqlite));
        files->xSetSystemCall(files, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(&statForSqlite));
        files->xSetSystemCall(files, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&removeForSqlite));
    });
}

std::optional<FileAttributes> fileAttributes(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return attributesOf(status);
}

std::optional<FileAttributes> fileAttributes(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return attributesOf(status);
}

std::optional<FileAttributes> fileAttributes(Connection &connection)
{
    const std::optional<HeldFile> held = heldFile(connection);
    if (!held)
        return std::nullopt;
    return held->attributes;
}

std::optional<HeldFile> heldFile(Connection &connection)
{
    makeJournalsLikeTheirDatabases();
    const QString file = fileBehind(parseConnectionString(connection.connectionString()).path);
    const QByteArray name = QFile::encodeName(file);
    struct stat before {};
    struct stat held {};
    struct stat after {};
    if (::stat(name.constData(), &before) != 0)
        return std::nullopt;
    heldFileStatus = &held;
    heldFileStatusRead = false;
    connection.execute(QStringLiteral("SELECT cv_held_file_status()"));
    heldFileStatus = nullptr;
    const auto same = [](const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; };
    if (!std::exchange(heldFileStatusRead, false) || !same(before, held) || ::stat(name.constData(), &after) != 0
        || !same(after, held))
        return std::nullopt;
    return HeldFile{file, FileIdentity{held.st_dev, held.st_ino}, attributesOf(held)};
}

QByteArray readHeldFile(Connection &connection, qint64 offset, int size)
{
    makeJournalsLikeTheirDatabases();
    heldFileError = 0;
    connection.execute(QStringLiteral("SELECT cv_read_held_file(%1, %2)").arg(offset).arg(size));
    QByteArray bytes = std::exchange(heldFileBytes, QByteArray());
    if (heldFileError)
        throw Error(err::Provider, QStringLiteral("Could not read '%1': %2")
                                       .arg(parseConnectionString(connection.connectionString()).path,
                                            QString::fromLocal8Bit(std::strerror(std::exchange(heldFileError, 0)))));
    return bytes;
}

int giveFileAttributes(int descriptor, const FileAttributes &attributes)
{
    if (::fchown(descriptor, attributes.owner, attributes.group) != 0)
        ::fchown(descriptor, uid_t(-1), attributes.group);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return errno;
    mode_t mode = attributes.mode;
    if (attributes.group != gid_t(-1) && status.st_gid != attributes.group)
        mode &= ~mode_t(S_ISGID | S_IRWXG);
    return ::fchmod(descriptor, mode) == 0 ? 0 : errno;
}

int giveFileAttributes(const QString &path, const FileAttributes &attributes)
{
    const int descriptor = openKeepingLocks(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int error = giveFileAttributes(descriptor, attributes);
    closeKeepingLocks(descriptor);
    return error;
}

namespace {

QString userName(uid_t user)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

}

QString groupName(gid_t group)
{
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group *found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(group);
}

bool inGroup(gid_t group)
{
    if (gid_t(::setfsgid(gid_t(-1))) == group)
        return true;
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    if (::getgroups(int(groups.size()), groups.data()) < 0)
        return false;
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

QString whyNotInPlaceOf(int descriptor, const FileAttributes &database)
{
    struct stat made {};
    if (::fstat(descriptor, &made) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (database.group != gid_t(-1) && made.st_gid != database.group)
        return QStringLiteral("could not be given the database's group '%1', as %2; the accounts that share the "
                              "database through that group would lose it")
            .arg(groupName(database.group), inGroup(database.group) ? QStringLiteral("the file system did not let it")
                                                                     : QStringLiteral("this account is not in that group"));
    if ((made.st_mode & 0777) != (database.mode & 0777))
        return QStringLiteral("could not be given the database's mode %1").arg(uint(database.mode & 0777), 4, 8, QLatin1Char('0'));
    // A new owner is no loss where the owner may do nothing more than the group.
    const mode_t ownerOnly = (database.mode >> 6) & ~(database.mode >> 3) & 07;
    if (database.owner != uid_t(-1) && made.st_uid != database.owner && ownerOnly)
        return QStringLiteral("could not be given the database's owner '%1', who may do more with it than its group")
            .arg(userName(database.owner));
    return {};
}

FileAttributes madeFrom(const FileAttributes &database, mode_t mode)
{
    return FileAttributes{mode_t(mode & database.mode), uid_t(-1), database.group};
}

mode_t newFileMode()
{
    // Read where the system shows it rather than set and set back: another thread may
    // make a file in between.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    bool read = false;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = mode_t(line.mid(6).trimmed().toUInt(&read, 8));
    if (!read) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

bool stillNames(const QByteArray &name, int descriptor)
{
    struct stat named {};
    struct stat open {};
    return descriptor >= 0 && ::lstat(name.constData(), &named) == 0 && ::fstat(descriptor, &open) == 0
           && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool namesFile(const QString &name, const FileIdentity &identity)
{
    struct stat named {};
    return ::lstat(QFile::encodeName(name).constData(), &named) == 0 && S_ISREG(named.st_mode)
           && FileIdentity{named.st_dev, named.st_ino} == identity;
}

QString fileBehind(const QString &path)
{
    const QFileInfo info(path);
    if (const QString file = info.canonicalFilePath(); !file.isEmpty())
        return file;
    if (const QString folder = QDir(info.absolutePath()).canonicalPath(); !folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    return path;
}

QString partialPath(const QString &target)
{
    return target + QStringLiteral(".partial");
}

// What follows a name moved aside to be replaced (replaceMovedAside), before a
// number of the run's own.
constexpr char SetAsideEnding[] = ".replaced-";

QStringList setAsideFrom(const QString &target)
{
    const QFileInfo name(target);
    // Compared as text: the name may hold the letters of a wildcard. Only the names the
    // program gives (its number in hexadecimal digits) count: another name there, which
    // anyone who may write the folder could give, is never told to a user.
    const QString start = name.fileName() + QLatin1String(SetAsideEnding);
    static const QRegularExpression number(QStringLiteral("^[0-9a-f]{1,8}$"));
    QStringList files;
    for (const QFileInfo &file :
         name.absoluteDir().entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Time))
        if (file.fileName().startsWith(start) && number.match(file.fileName().mid(start.size())).hasMatch())
            files << file.absoluteFilePath();
    return files;
}

QString foundUnder(const QString &name)
{
    struct stat status {};
    const QByteArray native = QFile::encodeName(name);
    if (::lstat(native.constData(), &status) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a link to '%1'").arg(QFile::symLinkTarget(name));
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("another file");
}

PartialFile::PartialFile(const QString &target)
    : m_target(QFile::encodeName(target)), m_partial(QFile::encodeName(partialPath(target)))
{
}

PartialFile::PartialFile(const QString &target, const QString &workName)
    : m_target(QFile::encodeName(target)), m_partial(QFile::encodeName(workName)), m_workName(true)
{
}

PartialFile::~PartialFile()
{
    if (m_descriptor < 0)
        return;
    if (!m_published && !m_kept && stillNamed())
        ::unlink(m_partial.constData());
    // Published, it may be a back-end a connection holds by now.
    closeKeepingLocks(m_descriptor);
}

QString PartialFile::name() const
{
    return QFile::decodeName(m_partial);
}

bool PartialFile::stillNamed() const
{
    return stillNames(m_partial, m_descriptor);
}

int PartialFile::open(const FileAttributes &attributes)
{
    if (m_descriptor >= 0)
        return EBUSY;
    if (!m_workName && ::unlink(m_partial.constData()) != 0 && errno != ENOENT)
        return errno;
    // O_EXCL refuses any name made there since, a link included, and follows none.
    const int made = ::open(m_partial.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0)
        return errno;
    m_descriptor = made;
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    return giveFileAttributes(m_descriptor, attributes);
}

int PartialFile::write(const char *bytes, size_t size)
{
    if (m_descriptor < 0)
        return EBADF;
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(m_descriptor, bytes + done, size - done);
        if (written >= 0)
            done += size_t(written);
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int PartialFile::copyFrom(int descriptor)
{
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(descriptor, buffer, sizeof buffer, at);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = write(buffer, size_t(n)))
            return error;
        at += n;
    }
}

namespace {

bool cannotOnThisFileSystem(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

// Whether a file is the empty one with no mode bits, which no file of the user's has,
// by which a copy of this account's took a name on a file system that can neither
// rename without replacing nor make a second name (renameOverOwnPlaceholder). One
// left there by a run killed between taking the name and the rename (a copy is never
// empty) is taken again.
bool isLeftPlaceholder(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_size == 0 && (status.st_mode & 07777) == 0 && status.st_uid == ::geteuid();
}

// Gives the file open on `descriptor`, named `from`, the name `to` where no name is,
// on a file system that can neither rename without replacing nor make a second name:
// the name is taken first with an empty file made here, and the file renamed over
// that one while both names still name what was made here. Any other file there than
// a placeholder left by a killed run refuses the name.
int renameOverOwnPlaceholder(const QByteArray &from, int descriptor, const QByteArray &to)
{
    int placeholder = ::open(to.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (placeholder < 0 && errno == EEXIST) {
        placeholder = ::open(to.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat left {};
        if (placeholder >= 0 && (::fstat(placeholder, &left) != 0 || !isLeftPlaceholder(left))) {
            ::close(placeholder);
            return EEXIST;
        }
    }
    if (placeholder < 0)
        return errno;
    struct stat status {};
    int error = 0;
    if (::fstat(placeholder, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode) || status.st_size != 0)
        error = EEXIST;
    else if (!stillNames(from, descriptor) || !stillNames(to, placeholder))
        error = ESTALE;
    else if (::rename(from.constData(), to.constData()) != 0)
        error = errno;
    if (error && stillNames(to, placeholder))
        ::unlink(to.constData());
    ::close(placeholder);
    return error;
}

// Gives the file named `from`, open on `descriptor`, the name `to` where no name is
// (EEXIST otherwise: what stands there is left as it is), its name `from` going:
// renamed without replacing; where the file system cannot, a second name made and the
// first removed; where it cannot make one either, the name taken first with a
// placeholder (renameOverOwnPlaceholder). Returns 0, or the system's error number.
int renameWhereNoName(const QByteArray &from, int descriptor, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!cannotOnThisFileSystem(errno))
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (!cannotOnThisFileSystem(errno))
        return errno;
    return renameOverOwnPlaceholder(from, descriptor, to);
}

}

bool nameTaken(const QString &target)
{
    struct stat existing {};
    return ::lstat(QFile::encodeName(target).constData(), &existing) == 0 && !isLeftPlaceholder(existing);
}

int PartialFile::publish(bool replace, const std::optional<FileIdentity> &onlyOver)
{
    if (m_descriptor < 0)
        return EBADF;
    if (::fsync(m_descriptor) != 0)
        return errno;
    // Another account of the folder may have put something else under the partial
    // name meanwhile: that is never given the target's name.
    if (!stillNamed())
        return ESTALE;
    m_replacedTarget = false;
    m_foundOtherTarget = false;
    m_setAside.clear();
    struct stat before {};
    const bool wasThere = ::lstat(m_target.constData(), &before) == 0;
    // Whether a name names the file to be replaced itself.
    const auto namesReplaced = [&onlyOver](const QByteArray &name) { return namesFile(QFile::decodeName(name), *onlyOver); };
    int result = 0;
    bool swapped = false;
    if (replace) {
        // A folder is no file to replace, as a plain rename would say.
        struct stat there {};
        if (::lstat(m_target.constData(), &there) == 0 && S_ISDIR(there.st_mode))
            return EISDIR;
        if (onlyOver && !namesReplaced(m_target)) {
            m_foundOtherTarget = true;
            return ESTALE;
        }
        // Swapped with what stands there, so that it can be put back should another
        // file have taken the partial name in the last moment.
        result = ::renameat2(AT_FDCWD, m_partial.constData(), AT_FDCWD, m_target.constData(), RENAME_EXCHANGE);
        swapped = result == 0;
        if (result != 0 && (errno == ENOENT || cannotOnThisFileSystem(errno))) {
            // Where they cannot be swapped, a file to be replaced only is moved aside
            // first and looked at there.
            if (!onlyOver)
                result = ::rename(m_partial.constData(), m_target.constData());
            else if (const int error = replaceMovedAside(*onlyOver))
                return error;
            else
                result = 0;
        }
    } else if (const int error = renameWhereNoName(m_partial, m_descriptor, m_target)) {
        return error;
    }
    if (result != 0)
        return errno;
    if (!stillNames(m_target, m_descriptor)) {
        // Something else took the partial name between the check and the rename.
        if (swapped)
            ::renameat2(AT_FDCWD, m_partial.constData(), AT_FDCWD, m_target.constData(), RENAME_EXCHANGE);
        // Where the names could not be swapped (back), it took the target's name.
        struct stat after {};
        const bool isThere = ::lstat(m_target.constData(), &after) == 0;
        m_replacedTarget = isThere != wasThere || (isThere && (after.st_dev != before.st_dev || after.st_ino != before.st_ino));
        return ESTALE;
    }
    // Another file put under the target's name after it was looked at is given back
    // its name.
    if (swapped && onlyOver && !namesReplaced(m_partial)) {
        if (::renameat2(AT_FDCWD, m_partial.constData(), AT_FDCWD, m_target.constData(), RENAME_EXCHANGE) == 0) {
            m_foundOtherTarget = true;
            return ESTALE;
        }
        // It could not be: it stays under the partial name, and the target's name
        // names the file made here.
        m_replacedTarget = true;
        return ESTALE;
    }
    // What the target's name held before, now under the partial name, goes.
    if (swapped && !stillNamed())
        ::unlink(m_partial.constData());
    m_published = true;
    // The new name is on the disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    if (const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

int PartialFile::replaceMovedAside(const FileIdentity &replaced)
{
    // The name aside is new and this run's own: taken first with an empty file, which
    // the rename replaces (a rename replaces what stands under its new name).
    QByteArray aside;
    int placeholder = -1;
    for (int attempt = 0; placeholder < 0 && attempt < 100; ++attempt) {
        aside = m_target + SetAsideEnding + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        placeholder = ::open(aside.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (placeholder < 0 && errno != EEXIST)
            return errno;
    }
    if (placeholder < 0)
        return EEXIST;
    int error = 0;
    if (!stillNames(aside, placeholder))
        error = EEXIST;
    else if (::rename(m_target.constData(), aside.constData()) != 0)
        error = errno;
    if (error && stillNames(aside, placeholder))
        ::unlink(aside.constData());
    ::close(placeholder);
    if (error == ENOENT) {
        // The target's name names nothing now.
        m_foundOtherTarget = true;
        return ESTALE;
    }
    if (error)
        return error;

    // What was moved aside: the file to be replaced, or another that took the
    // target's name after it was looked at. It is held by its descriptor from now on.
    const int moved = ::open(aside.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    const bool isReplaced = moved >= 0 && ::fstat(moved, &status) == 0 && S_ISREG(status.st_mode)
                            && FileIdentity{status.st_dev, status.st_ino} == replaced;
    // Gives it its name back, where no other file took that name meanwhile; otherwise
    // it stays aside, and is said to be there.
    const auto putBack = [&] {
        if (renameWhereNoName(aside, moved, m_target) != 0)
            m_setAside = QFile::decodeName(aside);
    };
    if (!isReplaced) {
        putBack();
        m_foundOtherTarget = true;
        error = ESTALE;
    } else if (!stillNamed()) {
        // Another file took the partial name meanwhile: nothing is replaced.
        putBack();
        error = ESTALE;
    } else if ((error = renameWhereNoName(m_partial, m_descriptor, m_target)) == EEXIST) {
        // Another file took the target's name in the moment it named nothing: that
        // file keeps it, and the file to be replaced stays aside.
        m_foundOtherTarget = true;
        m_setAside = QFile::decodeName(aside);
        error = ESTALE;
    } else if (error) {
        putBack();
    } else if (!stillNames(m_target, m_descriptor)) {
        // Another file put under the partial name in the moment before took the
        // target's name.
        m_replacedTarget = true;
        m_setAside = QFile::decodeName(aside);
        error = ESTALE;
    } else if (namesFile(QFile::decodeName(aside), replaced)) {
        // Replaced: the file that was under the target's name goes.
        ::unlink(aside.constData());
    }
    if (moved >= 0)
        ::close(moved);
    return error;
}

int copyToNewFile(const QString &source, const QString &target, const FileAttributes &attributes)
{
    if (nameTaken(target))
        return EEXIST;
    const int in = openKeepingLocks(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    PartialFile out(target);
    int error = out.open(attributes);
    if (!error)
        error = out.copyFrom(in);
    closeKeepingLocks(in);
    return error ? error : out.publish(false);
}

namespace {

QString databasePath(Connection &connection)
{
    return parseConnectionString(connection.connectionString()).path;
}

// The journal mode of the database open on `connection`, in lower case, after the
// setting `change` (" = DELETE") where one is given.
QString journalMode(Connection &connection, const QString &change = QString())
{
    const detail::Result result = connection.engine().run(QStringLiteral("PRAGMA main.journal_mode") + change);
    if (!result.data || result.data->rowCount() == 0)
        return QString();
    return result.data->value(0, 0, adType::VarWChar).toString().toLower();
}

[[noreturn]] void refuseLogModeAgain(Connection &connection)
{
    throw Error(err::ExclusiveRefused,
                QStringLiteral("'%1' was put in SQLite's write-ahead log mode again by another program while it was to be "
                               "held alone.")
                    .arg(databasePath(connection)),
                Error::Busy::Yes);
}

// Whether the write-ahead log beside the database at `path` (as SQLite names it, after
// the file itself) holds more than its header: the commits it holds, if any, may be
// beyond the file.
bool logHoldsFrames(const QString &path)
{
    constexpr off_t LogHeaderSize = 32;
    struct stat log {};
    return ::lstat(QFile::encodeName(fileBehind(path) + QLatin1String(WriteAheadLog.ending)).constData(), &log) == 0
           && (!S_ISREG(log.st_mode) || log.st_size > LogHeaderSize);
}

}

bool takeLogIntoHeldFile(Connection &connection, bool logHeldNoneBefore)
{
    if (journalMode(connection) != QLatin1String("wal"))
        return true;
    const QString path = databasePath(connection);
    // A file only read is never written: it is whole while its log holds no commit.
    if (connection.mode() == adModeRead) {
        if (!logHoldsFrames(path))
            return false;
        if (logHeldNoneBefore)
            throw Error(err::Provider,
                        QStringLiteral("'%1' is in SQLite's write-ahead log mode, and another program commits in its log "
                                       "while it is read here.")
                            .arg(path),
                        Error::Busy::Yes);
        throw Error(err::Provider, QStringLiteral("'%1' is in SQLite's write-ahead log mode, with commits in its log beside "
                                                  "it, and is only read here: the commits in its log cannot be taken into "
                                                  "the file.")
                                       .arg(path));
    }
    QString mode;
    try {
        // Checkpoints the whole log into the file and removes it and its index, which
        // SQLite does only while no other connection has the file open in that mode.
        mode = journalMode(connection, QStringLiteral(" = DELETE"));
    } catch (const Error &e) {
        if (e.isBusy())
            throw Error(err::ExclusiveRefused,
                        QStringLiteral("'%1' is in SQLite's write-ahead log mode, and another program has it open: the "
                                       "commits in its log cannot be taken into the file meanwhile (%2).")
                            .arg(path, e.description()),
                        Error::Busy::Yes);
        throw Error(e.number(), QStringLiteral("'%1' is in SQLite's write-ahead log mode, and the commits in its log could "
                                               "not be taken into the file: %2")
                                    .arg(path, e.description()));
    }
    if (mode == QLatin1String("wal"))
        throw Error(err::Provider, QStringLiteral("'%1' is in SQLite's write-ahead log mode, and the commits in its log could "
                                                  "not be taken into the file.")
                                       .arg(path));
    return true;
}

void holdAlone(Connection &connection)
{
    takeLogIntoHeldFile(connection);
    // In this locking mode SQLite keeps each lock it takes until the connection
    // closes; a write transaction takes the lock that keeps every other connection
    // out, whether it changes anything or not.
    connection.execute(QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE"));
    try {
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        connection.execute(QStringLiteral("COMMIT"));
    } catch (const Error &e) {
        if (connection.inTransaction())
            connection.engine().rollback();
        if (e.isBusy())
            throw Error(err::ExclusiveRefused,
                        QStringLiteral("Could not hold '%1' alone: another program is writing it (%2).")
                            .arg(databasePath(connection), e.description()),
                        Error::Busy::Yes);
        throw;
    }
    // Put back in the log's mode by another program before the lock was had: what it
    // commits now would stand in a log again.
    if (journalMode(connection) == QLatin1String("wal"))
        refuseLogModeAgain(connection);
}

int copyHeldDatabase(Connection &connection, PartialFile &out)
{
    struct Sink {
        Sink(PartialFile &file, bool wholeInLogMode)
        {
            heldFileCopy = &file, heldFileError = 0, heldFileInLogMode = false, heldFileWholeInLogMode = wholeInLogMode;
        }
        ~Sink() { heldFileCopy = nullptr, heldFileWholeInLogMode = false; }
    };
    // Another program may put the file back in the log's mode before the copy holds
    // the read lock; then its log is taken in again, and the copy made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A file only read is copied in the state in which its log was found to hold no
        // commit: one that another connection commits there meanwhile, and takes into
        // the file, is not written into the file under the copy. Commits found in its
        // log once the read holds its state, where it held none before, are another
        // program's, made while the file is copied: the file is busy.
        const bool onlyRead = connection.mode() == adModeRead;
        const bool logHeldNoneBefore = onlyRead && !logHoldsFrames(databasePath(connection));
        std::optional<ReadTransaction> oneState;
        if (onlyRead)
            oneState.emplace(connection);
        const bool inRollbackMode = takeLogIntoHeldFile(connection, logHeldNoneBefore);
        const Sink sink(out, !inRollbackMode);
        // The statement reads the schema, which takes SQLite's read lock on the
        // database for as long as it runs, in a transaction of its own or in the
        // caller's: no writer, inside the program or outside it, commits while the
        // bytes are copied.
        connection.execute(QStringLiteral("SELECT cv_copy_held_file() FROM (SELECT count(*) FROM main.sqlite_schema)"));
        if (!heldFileInLogMode)
            return heldFileError;
    }
    refuseLogModeAgain(connection);
}

int copyOpenDatabase(Connection &connection, const QString &target, const FileAttributes &attributes, bool replace)
{
    if (!replace && nameTaken(target))
        return EEXIST;
    PartialFile out(target);
    if (const int error = out.open(attributes))
        return error;
    if (const int error = copyHeldDatabase(connection, out))
        return error;
    return out.publish(replace);
}

void compactInto(Connection &connection, PartialFile &target)
{
    makeJournalsLikeTheirDatabases();
    // Nothing another connection commits from now on may be left out of the file that
    // takes the database's place.
    holdAlone(connection);
    const std::optional<FileAttributes> database = fileAttributes(connection);
    const QString name = target.name();
    const FileAttributes attributes = database.value_or(FileAttributes{0600, uid_t(-1), gid_t(-1)});
    if (const int error = target.open(attributes)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        if (target.descriptor() < 0)
            throw Error(err::Provider, QStringLiteral("Could not create '%1': %2").arg(name, reason));
        throw Error(err::Provider, QStringLiteral("Could not set the permissions of '%1': %2").arg(name, reason));
    }
    // The compacted file is to take the database's place: before the engine writes
    // anything, it must be able to keep the database shared.
    if (const QString why = whyNotInPlaceOf(target.descriptor(), attributes); !why.isEmpty())
        throw Error(err::Provider, QStringLiteral("'%1' %2").arg(name, why));
    // The engine writes into an empty file that is there as it would into a new one.
    // It opens the name as it stands, its folder's links resolved.
    const auto replaced = [&] {
        return Error(err::Provider, QStringLiteral("The work file '%1' was replaced by another file while it was written "
                                                   "(its name now names %2)")
                                        .arg(name, foundUnder(name)));
    };
    {
        HandedFile handed(fileBehind(name), target.descriptor());
        try {
            connection.execute(QStringLiteral("VACUUM INTO ") + Dialect::textLiteral(name));
        } catch (const Error &) {
            // The work file goes, and so does the journal the engine left beside it
            // (a disk that filled up midway leaves one), which no one rolls back.
            handed.removeJournal();
            // The engine was refused the name it resolved through what was put there.
            if (!target.stillNamed())
                throw replaced();
            throw;
        }
    }
    struct stat written {};
    if (!target.stillNamed() || ::fstat(target.descriptor(), &written) != 0 || written.st_size == 0)
        throw replaced();
}

HandedFile::HandedFile(const QString &name, int descriptor)
    : m_name(QFile::encodeName(name)), m_previousName(handedPath), m_previousDescriptor(handedDescriptor),
      m_previousJournal(handedJournal)
{
    handedPath = m_name.constData();
    handedDescriptor = descriptor;
    handedJournal = &m_journal;
}

HandedFile::~HandedFile()
{
    handedPath = m_previousName;
    handedDescriptor = m_previousDescriptor;
    handedJournal = m_previousJournal;
}

void HandedFile::removeJournal()
{
    const QString journal = QFile::decodeName(m_name) + QLatin1String(Journal.ending);
    if (m_journal && namesFile(journal, *m_journal))
        ::unlink(QFile::encodeName(journal).constData());
}

bool isHandedFile(const QString &name)
{
    return handedPath && QFile::encodeName(name) == handedPath;
}

QString lockFilePath(const QString &databasePath)
{
    return fileBehind(databasePath) + QStringLiteral(".lck");
}

}
