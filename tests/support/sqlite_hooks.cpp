/*
 * Lets a test step in at two points of SQLite's work on one database file: as a statement starts
 * and after a read. The first uses an auto-extension that puts a trace callback on new
 * connections, the second a copy of the default VFS whose open hook replaces the file's read
 * method. SQLite calls plain functions, so the constructors leave path and action in file-level
 * variables for the callbacks to find. Paths are compared in canonical form, so a link to the file
 * matches too.
 */
#include "sqlite_hooks.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

#include <unistd.h>

namespace {

QString watchedFile;
// The process that watches: a child forked meanwhile (an OutsideConnection's) runs
// its statements unwatched.
pid_t watchingProcess = 0;
std::function<void(const QString &)> watchedAction;

int traceStatement(unsigned, void *, void *statement, void *text)
{
    sqlite3 *db = sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement));
    const char *file = sqlite3_db_filename(db, "main");
    const QString sql = QString::fromUtf8(static_cast<const char *>(text));
    // A trigger's statements are told as comments: only the program's own count.
    if (watchedAction && ::getpid() == watchingProcess && file && !sql.startsWith(QLatin1String("--"))
        && QFileInfo(QString::fromUtf8(file)).canonicalFilePath() == watchedFile)
        watchedAction(sql);
    return 0;
}

int watchConnection(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    return SQLITE_OK;
}

}

BeforeStatement::BeforeStatement(const QString &path, std::function<void(const QString &sql)> action)
{
    // The file must exist by now, as a canonical path can be resolved only for an existing file.
    watchedFile = QFileInfo(path).canonicalFilePath();
    watchingProcess = ::getpid();
    watchedAction = std::move(action);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchConnection));
}

BeforeStatement::~BeforeStatement()
{
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watchConnection));
    // Connections still open keep their trace callback, and the empty action turns it into a
    // no-op.
    watchedAction = nullptr;
}

namespace {

QString readFile;
long long readOffset = 0;
std::function<void()> readAction;
sqlite3_vfs *plainFiles = nullptr;
sqlite3_vfs watchingFiles;
sqlite3_io_methods watchedMethods;
const sqlite3_io_methods *plainMethods = nullptr;

int readAndAct(sqlite3_file *file, void *into, int amount, sqlite3_int64 offset)
{
    const int rc = plainMethods->xRead(file, into, amount, offset);
    // The bytes are already in `into`, so the action cannot change this read. Emptying readAction
    // before the call keeps reads made by the action from running it again. The read's start
    // counts: with readOffset 4096, a read at 0 passes and one at 4096 fires.
    if (readAction && offset >= readOffset)
        std::exchange(readAction, nullptr)();
    return rc;
}

int openWatching(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = plainFiles->xOpen(plainFiles, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !name || !(flags & SQLITE_OPEN_MAIN_DB) || !file->pMethods
        || QFileInfo(QString::fromUtf8(name)).canonicalFilePath() != readFile)
        return rc;
    // The file keeps SQLite's own handle and methods, but for its reads.
    plainMethods = file->pMethods;
    watchedMethods = *plainMethods;
    watchedMethods.xRead = readAndAct;
    file->pMethods = &watchedMethods;
    return rc;
}

}

AfterRead::AfterRead(const QString &path, long long offset, std::function<void()> action)
{
    readFile = QFileInfo(path).canonicalFilePath();
    readOffset = offset;
    readAction = std::move(action);
    plainFiles = sqlite3_vfs_find(nullptr);
    watchingFiles = *plainFiles;
    watchingFiles.zName = "watching reads";
    watchingFiles.xOpen = openWatching;
    sqlite3_vfs_register(&watchingFiles, 1);
}

AfterRead::~AfterRead()
{
    readAction = nullptr;
    sqlite3_vfs_unregister(&watchingFiles);
    // Registering a VFS that is already registered just makes it the default again.
    sqlite3_vfs_register(plainFiles, 1);
}

bool AfterRead::ran() const
{
    return !readAction;
}
