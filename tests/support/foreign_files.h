#pragma once

#include <QString>
#include <QStringList>

// Files that are no back-end of the program, written by SQLite itself as another
// program writes its own database: what the program must neither write nor make
// anything beside when such a file is opened as a back-end.
namespace foreign {

enum class Journal {
    Rollback, // a database at rest, in SQLite's default journal mode
    Wal,      // switched to the write-ahead log, closed (no log left beside it)
    Hot,      // its writer ended in the middle of a transaction: a hot journal beside it
};

// Writes another program's database at `path`: a table of its own with an index by
// SQLite's built-in NOCASE, some rows, user version 0. False when it could not.
bool makeDatabase(const QString &path, Journal journal = Journal::Rollback);

// Runs statements on the database at `path` with SQLite itself. False on failure.
bool run(const QString &path, const QString &sql);

// Runs a writer in a process of its own that inserts many rows into the table
// `items` (name, note) of the database at `path` in one transaction and ends
// before it commits: a hot journal is left beside the file. False when none was.
bool leaveHotJournal(const QString &path);

// Runs a writer in a process of its own that, with a small page cache, drops every
// other table named t<number> of the database at `path` in one transaction and ends
// before it commits, as an upgrade's step cut short: part of the changed schema is
// written into the file, and its old pages stand in the hot journal beside it. False
// when no hot journal was left.
bool leaveHotJournalOfDroppedTables(const QString &path);

// The first column of the first row of `sql` on the database at `path`, read with
// SQLite itself; empty where there is none or it failed.
QString valueOf(const QString &path, const QString &sql);

// The bytes of a file, links followed; empty when it cannot be read.
QByteArray bytesOf(const QString &path);

// The names in a folder, sorted (links as links).
QStringList namesIn(const QString &folder);

}
