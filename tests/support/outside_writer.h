#pragma once

#include <QString>
#include <QStringList>

// What a program outside Corvane does to an SQLite back-end (the sqlite3 shell, a
// site's script): through SQLite alone, without the program's lock file.

// Runs `sql` on the database at `path` through a connection of its own that waits for
// no lock, and closes it. SQLite's result code (SQLITE_OK, or SQLITE_BUSY where
// another connection holds the file), with its message in `message` when given.
int commitOutside(const QString &path, const QString &sql, QString *message = nullptr);

// Switches the database at `path` to SQLite's write-ahead log mode and commits each of
// `statements` there, so that the commits stand only in the log beside the file, as a
// writer leaves them that ended before it closed (the last connection to close would
// otherwise take them into the file): the file is put back as it was before the
// commits, the log beside it as it was before the close, and no shared-memory index.
// Empty when done; otherwise what failed.
QString commitInLogOnly(const QString &path, const QStringList &statements);

// Switches the database at `path` to SQLite's write-ahead log mode and closes it: the
// file stays in that mode, with no log beside it until the next opening makes one.
// Empty when done; otherwise what failed.
QString putInLogMode(const QString &path);

// SQLite's own check of the whole database at `path` ("ok" when sound), or why it
// could not be opened.
QString integrityOf(const QString &path);

// The files SQLite's write-ahead log keeps beside the database at `path` ("-wal",
// "-shm") that are there.
QStringList logFilesBeside(const QString &path);

// A connection of SQLite's alone to the database at `path`, in a process of its own
// (its locks are another process's, as another workstation's are), open from the
// construction until the object goes. Statements are run there one at a time, in the
// order the test sends them, each to its end before run() returns.
class OutsideConnection {
public:
    explicit OutsideConnection(const QString &path);
    ~OutsideConnection();
    OutsideConnection(const OutsideConnection &) = delete;
    OutsideConnection &operator=(const OutsideConnection &) = delete;

    // Runs `sql` (statements separated by semicolons) there: SQLite's result code,
    // or -1 where the process could not be reached.
    int run(const QString &sql);

private:
    int m_commands = -1; // written here, read there
    int m_answers = -1;  // written there, read here
    int m_process = -1;
};
