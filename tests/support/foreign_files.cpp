/*
 * Writes and inspects SQLite databases through SQLite's C API, so that a test has files made by
 * some other program. Functions share no connection: they meet only in the file at the given path,
 * which must already hold its tables before a writer can be cut short on it. A hot journal comes
 * from a forked child that exits in mid-transaction, while the parent judges the outcome from the
 * exit status and the journal beside the file.
 */
#include "foreign_files.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace foreign {

namespace {

bool run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool writeRows(sqlite3 *db)
{
    // SQLite's NOCASE folds ASCII letters alone, so 'Übergabe' and 'übergabe' stay two different
    // keys in this index.
    return run(db, "CREATE TABLE items (name TEXT NOT NULL, note BLOB);"
                   "CREATE INDEX items_name ON items (name COLLATE NOCASE);"
                   "INSERT INTO items (name, note) VALUES ('Übergabe', randomblob(300)), ('übergabe', randomblob(300)), "
                   "('Ende', randomblob(300));");
}

}

bool makeDatabase(const QString &path, Journal journal)
{
    sqlite3 *db = nullptr;
    // The journal mode is switched after the rows are in; WAL mode is recorded in the file and so
    // outlasts this connection.
    const bool made = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                      nullptr) == SQLITE_OK
                      && writeRows(db) && (journal != Journal::Wal || run(db, "PRAGMA journal_mode = WAL"));
    // Closed before the fork below, since an SQLite connection must not be carried into a child
    // process.
    sqlite3_close(db);
    return made && (journal != Journal::Hot || leaveHotJournal(path));
}

bool run(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    const bool ran = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                     && run(db, sql.toUtf8().constData());
    sqlite3_close(db);
    return ran;
}

namespace {

// Runs `sql` in one transaction in a process of its own with a small page cache, and
// ends that process before the commit: the pages its cache spilled are in the file,
// their old contents in the journal, and nothing rolls it back. Whether a hot journal
// was left.
bool leaveHotJournalOf(const QString &path, const char *sql)
{
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        sqlite3 *writer = nullptr;
        // Ten cached pages cannot hold the transaction, so SQLite must write changed pages into
        // the file before any commit.
        if (sqlite3_open_v2(native.constData(), &writer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && run(writer, "PRAGMA cache_size = 10") && run(writer, "BEGIN") && run(writer, sql))
            ::_exit(0);
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QFile hot(path + QStringLiteral("-journal"));
    // A missing journal fails the open; a first byte of zero means a cleared header, which SQLite
    // does not roll back.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && hot.open(QIODevice::ReadOnly) && hot.read(1) != QByteArray(1, '\0');
}

}

bool leaveHotJournal(const QString &path)
{
    // 400 rows of 2000 random bytes make 800,000 bytes, more than ten pages even at SQLite's
    // largest page size of 65,536.
    return leaveHotJournalOf(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                   "INSERT INTO items (name, note) SELECT 'row ' || i, randomblob(2000) FROM n");
}

bool leaveHotJournalOfDroppedTables(const QString &path)
{
    QStringList drops;
    const QString names = valueOf(path, QStringLiteral("SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = "
                                                       "'table' AND name GLOB 't[0-9]*'"));
    const QStringList tables = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Five tables found give drops for indexes 0, 2 and 4; with no table the list stays empty and
    // no child is started.
    for (qsizetype i = 0; i < tables.size(); i += 2)
        drops << QStringLiteral("DROP TABLE ") + tables.at(i) + QLatin1Char(';');
    return !drops.isEmpty() && leaveHotJournalOf(path, drops.join(QString()).toUtf8().constData());
}

QString valueOf(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    // The text was copied above, as finalizing frees it; the statement goes first because an
    // unfinalized one keeps sqlite3_close from closing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}
