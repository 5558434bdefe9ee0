/*
 * Runs SQL on a database file through SQLite's C interface, apart from whatever the program itself
 * has open. The functions that run SQL open a RawConnection, look at its rc first, and leave the
 * closing to its destructor on each return path. OutsideConnection instead forks a child that
 * keeps one connection open, and talks to it over two pipes, one for commands and one for result
 * codes. Failures come back as a code or a text.
 */
#include "outside_writer.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A connection of SQLite's alone, closed when the object goes.
struct RawConnection {
    explicit RawConnection(const QString &path)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. SQLite
        // hands back a handle even when the opening fails, unless it could not allocate one, so
        // error() can read the reason from db and the destructor still has to close it.
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawConnection() { sqlite3_close(db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }
    // The first column of the first row of `sql`; empty where none, with the error in rc.
    QString first(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        QString value;
        rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            // A row and a finished statement both become SQLITE_OK, so callers compare rc with
            // that alone; a failed step keeps its own code.
            if (rc == SQLITE_ROW) {
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        // Has to happen before the connection closes, as sqlite3_close() refuses while a statement
        // is left. After a failed prepare the pointer is null, which is a no-op here.
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3 *db = nullptr;
    int rc = SQLITE_OK;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads or writes `size` bytes whole; false where the other end is gone.
template <typename Transfer, typename Bytes>
bool transferAll(Transfer transfer, int descriptor, Bytes *bytes, size_t size)
{
    // A pipe may pass on fewer bytes than asked for: of 10 bytes with 4 done, the next round
    // starts 4 further on with 6 left. A size of 0 succeeds without a call.
    while (size > 0) {
        const ssize_t done = transfer(descriptor, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        // A read of 0 is the end of the pipe: the writing end is closed.
        if (done <= 0)
            return false;
        bytes += done;
        size -= size_t(done);
    }
    return true;
}

bool readAll(int descriptor, char *into, size_t size)
{
    return transferAll(::read, descriptor, into, size);
}

bool writeAll(int descriptor, const char *from, size_t size)
{
    return transferAll(::write, descriptor, from, size);
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QFile buffers what it is given, so a write error may show only at the flush.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

}

int commitOutside(const QString &path, const QString &sql, QString *message)
{
    RawConnection c(path);
    if (c.rc == SQLITE_OK)
        c.rc = sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (message)
        *message = c.rc == SQLITE_OK ? QString() : c.error();
    // Keeps the primary code of an extended one: SQLITE_BUSY_SNAPSHOT, 517, becomes 5,
    // SQLITE_BUSY.
    return c.rc & 0xff;
}

QString commitInLogOnly(const QString &path, const QStringList &statements)
{
    const QString log = path + QStringLiteral("-wal");
    // Both copies live outside the block below, because they are written back only after its
    // connection has closed.
    QByteArray before;
    QByteArray logged;
    {
        RawConnection c(path);
        if (c.rc != SQLITE_OK)
            return c.error();
        if (const QString mode = c.first(QStringLiteral("PRAGMA journal_mode = WAL")); mode != QLatin1String("wal"))
            return QStringLiteral("the journal mode is '%1': %2").arg(mode, c.error());
        // Nothing is in the log yet: the file holds every commit so far.
        before = readAll(path);
        for (const QString &sql : statements)
            if (sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return sql + QStringLiteral(": ") + c.error();
        // Read while c is still open, since its close may remove the log. A log that cannot be
        // read comes back empty and is reported as such.
        logged = readAll(log);
        if (logged.isEmpty())
            return QStringLiteral("nothing was written to the log");
    }
    // The close took the log into the file and removed it: both as the writer left them.
    if (!writeAll(path, before) || !writeAll(log, logged))
        return QStringLiteral("could not put the file and its log back");
    // SQLite rebuilds this index from the log at the next opening. The result is ignored, as a
    // file already absent is what is wanted.
    QFile::remove(path + QStringLiteral("-shm"));
    return {};
}

QString putInLogMode(const QString &path)
{
    RawConnection c(path);
    if (c.rc != SQLITE_OK)
        return c.error();
    if (const QString mode = c.first(QStringLiteral("PRAGMA journal_mode = WAL")); mode != QLatin1String("wal"))
        return QStringLiteral("the journal mode is '%1': %2").arg(mode, c.error());
    return {};
}

QString integrityOf(const QString &path)
{
    RawConnection c(path);
    if (c.rc != SQLITE_OK)
        return c.error();
    // The check can give a row for each problem; first() passes on just the first of them.
    const QString result = c.first(QStringLiteral("PRAGMA integrity_check"));
    return c.rc == SQLITE_OK ? result : c.error();
}

QStringList logFilesBeside(const QString &path)
{
    QStringList found;
    for (const char *ending : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(ending)))
            found << path + QLatin1String(ending);
    return found;
}

OutsideConnection::OutsideConnection(const QString &path)
{
    int commands[2] = {-1, -1};
    int answers[2] = {-1, -1};
    // Each early return leaves m_process at -1, which run() and the destructor take as having no
    // child.
    if (::pipe(commands) != 0)
        return;
    if (::pipe(answers) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    // Each side then closes the pipe ends it does not use. If the child kept its copy of the
    // writing end of the commands, its read would never see their end.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(commands[1]);
        ::close(answers[0]);
        // Each command is its length and its text; the answer is the result code. The
        // end of the commands closes the connection and ends the process.
        {
            // Opened after the fork, because an SQLite connection must not be carried into a child
            // process. The block around it ends before _exit(), which runs no destructors.
            RawConnection c(QFile::decodeName(native));
            std::uint32_t length = 0;
            while (readAll(commands[0], reinterpret_cast<char *>(&length), sizeof length)) {
                QByteArray sql(qsizetype(length), '\0');
                if (!readAll(commands[0], sql.data(), length))
                    break;
                // A failed opening does not end the child: its code answers each command instead.
                const int rc = c.rc == SQLITE_OK ? sqlite3_exec(c.db, sql.constData(), nullptr, nullptr, nullptr) : c.rc;
                if (!writeAll(answers[1], reinterpret_cast<const char *>(&rc), sizeof rc))
                    break;
            }
        }
        ::_exit(0);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    if (child < 0) {
        ::close(commands[1]);
        ::close(answers[0]);
        return;
    }
    m_commands = commands[1];
    m_answers = answers[0];
    m_process = child;
}

OutsideConnection::~OutsideConnection()
{
    if (m_process < 0)
        return;
    ::close(m_commands);
    // The commands are closed before the wait, since that ends the child's loop; waiting first
    // would block both sides for good.
    int status = 0;
    while (::waitpid(m_process, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(m_answers);
}

int OutsideConnection::run(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    // Counts UTF-8 bytes, not characters: "é" is sent as length 2.
    const std::uint32_t length = std::uint32_t(text.size());
    int rc = -1;
    // The first step that fails skips the rest. The final read blocks until the child has run the
    // text.
    if (m_process < 0 || !writeAll(m_commands, reinterpret_cast<const char *>(&length), sizeof length)
        || !writeAll(m_commands, text.constData(), length) || !readAll(m_answers, reinterpret_cast<char *>(&rc), sizeof rc))
        return -1;
    return rc;
}
