#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace db {

// The mode, owner and group of a file. The files that stand beside a database or take
// its place (lock file, work file, copies) take the database file's, so that the
// accounts that share it keep sharing it and no one else may read them.
struct FileAttributes {
    mode_t mode;
    uid_t owner;
    gid_t group;
};

// Of the file a path names (links followed), or of an open file.
std::optional<FileAttributes> fileAttributes(const QString &path);
std::optional<FileAttributes> fileAttributes(int descriptor);

// Gives an open file the owner and group as far as this process may set them (an
// account that may not give a file away may still give it one of its own groups),
// then the mode, which the umask has no part in. A file that could not be given the
// group keeps this account's own, and gets no group bits: the bits were meant for
// the accounts of the other group. An owner or group of -1 is left as it is. The
// owner goes first: changing it clears the set-id bits. Returns 0, or the system's
// error number when the mode could not be set.
int giveFileAttributes(int descriptor, const FileAttributes &attributes);
// The same for the file a path names; the error number too when it cannot be opened.
int giveFileAttributes(const QString &path, const FileAttributes &attributes);

// The attributes of a file this account makes from a database (a backup, a copy):
// the database's group, and of the mode it would have had otherwise (`mode`) only
// the bits the database has too. The owner is this account.
FileAttributes madeFrom(const FileAttributes &database, mode_t mode);

// Copies the file at `source` into a new file at `target`, which has `attributes`
// (as giveFileAttributes gives them) before its first byte. A file already at
// `target` is refused (EEXIST); a copy that fails leaves none. Returns 0, or the
// system's error number.
int copyToNewFile(const QString &source, const QString &target, const FileAttributes &attributes);

class Connection;

// Writes the SQLite database open on `connection`, compacted, into a new file at
// `target`. The new file has the database file's attributes (owner and group as far
// as this process may set them) before the engine writes anything into it, and the
// engine gives its journal the same: no one may read the copy who may not read the
// database. A file already at `target` is refused; a compaction that fails leaves
// none.
void compactInto(Connection &connection, const QString &target);

// From the first call on, every journal that SQLite makes beside a database has the
// database's group and mode (as giveFileAttributes gives them) before its first
// byte. SQLite itself gives it only the mode, and the group only when it runs as
// root: a journal holds pages of the database, users' passwords among them.
void makeJournalsLikeTheirDatabases();

// The side file by whose lock the program's connections to an SQLite database know of
// each other. It is named after the file itself, its links resolved: sessions that
// reach one file by different names (a symbolic link, a linked folder) share it.
QString lockFilePath(const QString &databasePath);

// Removes the lock file of an SQLite database while no connection uses it: after a
// command that opened the database only for itself, which leaves nothing beside it.
void removeUnusedLockFile(const QString &databasePath);

}
