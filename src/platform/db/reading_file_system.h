#pragma once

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
// wait for it. The write-ahead log's index is kept in the connection's memory, never
// in a "-shm" file beside the database, and built from the log as the connection
// first reads it: the file is seen as it stood then, which suits a look at a file and
// a file only read, not a connection that follows other writers' commits. A "-wal"
// beside a file whose header is not in the log's mode is not read (SQLite would read
// the file through it, whatever database left it there). Registered at the first call.
const char *readingFileSystem();

}
