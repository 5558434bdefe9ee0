#pragma once

struct sqlite3;

namespace db {

// The name of an SQLite file system (VFS) through which a connection reads a database
// file, and the files SQLite keeps beside it, without changing, making or removing
// anything: every file is opened only to read, and what SQLite would write (the
// rollback of a hot journal, a checkpoint of the write-ahead log) is kept in the
// connection's memory, over the file's pages, and forgotten when the connection lets
// go of its lock. So a database is seen as SQLite would leave it after rolling back a
// hot journal, or with the commits of its write-ahead log, while the file and its
// journal stay byte for byte as they are. Above the shared lock, which is taken on the
// file for real, locks are the connection's own: it never writes, so no one else need
// wait for it. Each read sees the file in one state, as it stood at one moment: where
// other connections use the write-ahead log, its index is read in their "-shm" beside
// the database and the read holds a mark there, as SQLite's read-only connections do,
// so that no one checkpoints the log or starts it over under it (SQLite shares one
// opening of a "-shm" among a process's connections: another connection of this
// process that first reads the log while that opening, only to read, stands cannot
// write the log as long as it is open); where none do, the index is kept in the
// connection's memory, never in a "-shm" made beside the database, and built again
// at a read where the log changed since; a read during which another connection
// begins to use the log (and so might write its pages into the file under it) is
// refused as locked by another user. A "-wal" beside a file whose header is not
// in the log's mode is not read (SQLite would read the file through it, whatever
// database left it there), nor a file under the journal's name that is no journal
// (isNoJournal; SQLite would take it for a hot journal). Registered at the first call.
const char *readingFileSystem();

// Opens a connection to the database file at `path` through readingFileSystem(), as
// sqlite3_open_v2 with `flags`: with the parameter that has SQLite open a "-shm" beside
// it only to read, never make one (without it, the index is the connection's own).
int openReading(const char *path, int flags, sqlite3 **db);

}
