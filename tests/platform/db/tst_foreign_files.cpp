#include "connection.h"
#include "db_fixtures.h"
#include "file_attributes.h"
#include "foreign_files.h"
#include "forward_reader.h"
#include "other_account.h"
#include "outside_writer.h"
#include "read_transaction.h"
#include "reading_file_system.h"
#include "recordset.h"
#include "sqlite_hooks.h"
#include "swap_on_open.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(SwapMoment)

namespace {

// Allocations through operator new on this thread of at least this many bytes fail,
// as where memory runs out.
constexpr std::size_t NoneFail = std::numeric_limits<std::size_t>::max();
thread_local std::size_t failingFrom = NoneFail;

}

// Every form of operator new and delete but the aligned ones, so that each allocation
// is given back by its own kind, with a sanitizer's too.
void *operator new(std::size_t size)
{
    if (size < failingFrom)
        if (void *memory = std::malloc(size ? size : 1))
            return memory;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

namespace {

QString connectionString(const QString &path)
{
    return QStringLiteral("provider=SQLite;Data Source=") + path;
}

// The refusal of opening the file back-end at `path`; empty when it opens.
QString openingRefusal(const QString &path, db::ConnectMode mode = db::adModeUnknown)
{
    try {
        db::Connection c;
        c.setMode(mode);
        c.open(connectionString(path));
    } catch (const db::Error &e) {
        return QString::number(e.number()) + QLatin1Char(' ') + e.description();
    }
    return {};
}

QString modeName(db::ConnectMode mode)
{
    return mode == db::adModeShareExclusive ? QStringLiteral("alone") : mode == db::adModeRead ? QStringLiteral("to read")
                                                                                               : QStringLiteral("shared");
}

long countRows(db::Connection &c, const QString &table)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT count(*) AS n FROM ") + table, c);
    return rs.field(0).value().toLongLong();
}

// The program's mark in a file's header, SQLite's application id ("CVBE"), as SQLite
// reads it.
const QString ProgramMark = QString::number(0x43564245);

// A back-end as an earlier version of the program wrote it, with SQLite alone: its
// settings table and forty tables t<number> (each with an index and a row), with the
// user version given and without the program's mark unless `marked`.
bool makeEarlierBackEnd(const QString &path, int userVersion, bool marked)
{
    QString sql = QStringLiteral("CREATE TABLE CVInit (CVinitID INTEGER PRIMARY KEY);");
    for (int i = 0; i < 40; ++i) {
        QString columns;
        for (int column = 0; column < 20; ++column)
            columns += QStringLiteral(", c%1 TEXT CHECK (length(c%1) <= 50)").arg(column);
        sql += QStringLiteral("CREATE TABLE t%1 (a TEXT, note BLOB%2); CREATE INDEX t%1_a ON t%1 (a);"
                              "INSERT INTO t%1 (a, note) VALUES ('row', randomblob(3000));")
                   .arg(i)
                   .arg(columns);
    }
    sql += QStringLiteral("PRAGMA user_version = %1;").arg(userVersion);
    if (marked)
        sql += QStringLiteral("PRAGMA application_id = %1;").arg(ProgramMark);
    return foreign::makeDatabase(path) && foreign::run(path, sql);
}

// The names in a folder with the bytes of each file.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : foreign::namesIn(folder))
        files.insert(name, foreign::bytesOf(folder + QLatin1Char('/') + name));
    return files;
}

// A back-end as the program makes one: a new file opened by the program, with its
// settings table and the table `items` of foreign::leaveHotJournal.
bool makeBackEnd(const QString &path)
{
    if (!QFile(path).open(QIODevice::WriteOnly))
        return false;
    try {
        db::Connection c;
        c.open(connectionString(path));
        c.execute(QStringLiteral("CREATE TABLE CVInit (CVinitID INTEGER PRIMARY KEY)"));
        c.execute(QStringLiteral("CREATE TABLE items (name TEXT NOT NULL, note BLOB)"));
        c.execute(QStringLiteral("INSERT INTO items (name) VALUES ('kept')"));
    } catch (const db::Error &e) {
        qWarning("%s", qPrintable(e.description()));
        return false;
    }
    return true;
}

// A back-end as an earlier version of the program wrote it, with SQLite alone, in the
// rollback journal's mode: its user table, with fifty users.
bool makeUserBackEnd(const QString &path)
{
    return QFile(path).open(QIODevice::WriteOnly)
           && foreign::run(path, QStringLiteral("CREATE TABLE tbl_User (userID TEXT PRIMARY KEY);"
                                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                                                "INSERT INTO tbl_User (userID) SELECT 'user' || i FROM n"));
}

// The write-ahead log of another database in `folder`, of pages of `pageSize` bytes,
// with commits of that database's own tables standing in it; its name, or empty.
QString anotherDatabasesLog(const QString &folder, int pageSize)
{
    const QString other = folder + QStringLiteral("/parts.db");
    if (!QFile(other).open(QIODevice::WriteOnly)
        || !foreign::run(other, QStringLiteral("PRAGMA page_size = %1; CREATE TABLE parts (name TEXT)").arg(pageSize))
        || !commitInLogOnly(other, {QStringLiteral("INSERT INTO parts (name) VALUES ('bolt')"),
                                    QStringLiteral("CREATE TABLE orders (n INTEGER, note BLOB)"),
                                    QStringLiteral("INSERT INTO orders VALUES (1, randomblob(20000))")})
                .isEmpty())
        return {};
    return other + QStringLiteral("-wal");
}

// A back-end as makeBackEnd makes one, in SQLite's write-ahead log mode, with a table
// `amounts` of `rows` rows whose x is 1, closed: no log beside it.
bool makeAmountsInLogMode(const QString &path, long long rows)
{
    return makeBackEnd(path)
           && foreign::run(path, QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE amounts (x INTEGER NOT NULL);"
                                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                                "INSERT INTO amounts (x) SELECT 1 FROM n")
                                     .arg(rows));
}

// The sum of x over `amounts` (makeAmountsInLogMode), read on the connection.
long long sumOfAmounts(db::Connection &c)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT sum(x) AS total FROM amounts"), c);
    return rs.field(0).value().toLongLong();
}

// Who used a file's write-ahead log when a read of it began: another process, that one
// and a connection of the reading process, or no one (no log beside the file, or one
// left with commits).
enum class LogWhenReadBegins { Used, UsedHereToo, Unused, LeftWithCommits };

// When a file is put beside a back-end: before it is opened, once the connection that
// opens it holds its lock, or while a connection has it open.
enum class BesideMoment { Before, OnceLocked, WhileOpen };

}

class TestForeignFiles : public QObject {
    Q_OBJECT

private slots:
    // Another program's SQLite database chosen as the back-end, or put under the
    // back-end's name (the file itself, or a link to it from the back-end's folder,
    // as another account of the folder's group may put there): it is refused as no
    // Corvane database before anything is written to it or made beside it. Its
    // bytes, its hot journal and the names in both folders stay as they were, in
    // every mode of opening that would write.
    void anotherProgramsDatabaseIsNeitherWrittenNorJoined_data()
    {
        QTest::addColumn<int>("journal");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("mode");
        const struct {
            const char *name;
            foreign::Journal journal;
        } kinds[] = {{"at rest", foreign::Journal::Rollback},
                     {"in write-ahead log mode", foreign::Journal::Wal},
                     {"with a hot journal", foreign::Journal::Hot}};
        for (const auto &kind : kinds)
            for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive})
                QTest::addRow("%s, opened %s", kind.name, qPrintable(modeName(mode)))
                    << int(kind.journal) << false << int(mode);
        QTest::newRow("at rest, through a link in the back-end's folder") << int(foreign::Journal::Rollback) << true
                                                                          << int(db::adModeUnknown);
        QTest::newRow("with a hot journal, through a link in the back-end's folder")
            << int(foreign::Journal::Hot) << true << int(db::adModeShareExclusive);
    }
    void anotherProgramsDatabaseIsNeitherWrittenNorJoined()
    {
        QFETCH(int, journal);
        QFETCH(bool, throughLink);
        QFETCH(int, mode);
        QTemporaryDir backEndFolder, programFolder;
        const QString file = throughLink ? programFolder.filePath(QStringLiteral("inventory.db"))
                                         : backEndFolder.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(foreign::makeDatabase(file, foreign::Journal(journal)));
        const QString backEnd = backEndFolder.filePath(QStringLiteral("CorvanBE.mdb"));
        if (throughLink)
            QVERIFY(QFile::link(file, backEnd));
        const QByteArray bytes = foreign::bytesOf(file);
        const QByteArray journalBytes = foreign::bytesOf(file + QStringLiteral("-journal"));
        const QStringList backEndNames = foreign::namesIn(backEndFolder.path());
        const QStringList programNames = foreign::namesIn(programFolder.path());

        const QString refusal = openingRefusal(backEnd, db::ConnectMode(mode));
        QVERIFY2(refusal.startsWith(QString::number(db::err::Provider) + QStringLiteral(" '") + backEnd
                                    + QStringLiteral("' is not a Corvane database")),
                 qPrintable(refusal));
        QVERIFY(foreign::bytesOf(file) == bytes);
        QVERIFY(foreign::bytesOf(file + QStringLiteral("-journal")) == journalBytes);
        QCOMPARE(foreign::namesIn(backEndFolder.path()), backEndNames);
        QCOMPARE(foreign::namesIn(programFolder.path()), programNames);
    }

    // Another account of the folder puts another program's database, or a link to
    // it, under the back-end's name right after the program opened the back-end: to
    // look at it, before the lock, or once it holds the lock, as its connection opens
    // it. Swapped before the lock, the connection starts again on what the name names
    // now, and refuses it as it is. Swapped under the lock, the connection uses the
    // file it looked at, and its lock file stands beside that file. The other
    // database is neither written nor joined by anything.
    void theFileLookedAtIsTheFileOpened_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<SwapMoment>("moment");
        for (const SwapMoment moment : {SwapMoment::FirstOpen, SwapMoment::OnceLocked}) {
            const char *when = moment == SwapMoment::FirstOpen ? "as it is looked at" : "once it is locked";
            QTest::addRow("the other database moved in %s", when) << false << moment;
            QTest::addRow("a link to the other database %s", when) << true << moment;
        }
    }
    void theFileLookedAtIsTheFileOpened()
    {
        QFETCH(bool, link);
        QFETCH(SwapMoment, moment);
        QTemporaryDir backEndFolder, programFolder;
        const QString backEnd = backEndFolder.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeBackEnd(backEnd));
        const QString other = (link ? programFolder : backEndFolder).filePath(QStringLiteral("inventory.db"));
        QVERIFY(foreign::makeDatabase(other));
        // The lock file made takes the mode of the file looked at, not of the other.
        QVERIFY(QFile::remove(db::lockFilePath(backEnd)));
        QCOMPARE(::chmod(QFile::encodeName(backEnd).constData(), 0640), 0);
        QCOMPARE(::chmod(QFile::encodeName(other).constData(), 0666), 0);
        const QByteArray bytes = foreign::bytesOf(other);
        const QStringList names = foreign::namesIn(programFolder.path());

        // SQLite's file system, swapping the back-end's name for the other database or
        // the link right after the open of the back-end's file.
        const QString canonical = QFileInfo(backEnd).canonicalFilePath();
        const SwapOnOpen swap(canonical, [&] {
            const QByteArray native = QFile::encodeName(canonical);
            ::rename(native.constData(), (native + ".moved").constData());
            if (QFileInfo(other).absolutePath() == QFileInfo(canonical).absolutePath())
                ::rename(QFile::encodeName(other).constData(), native.constData());
            else
                ::symlink(QFile::encodeName(other).constData(), native.constData());
        }, moment);
        QVERIFY(swap.registered());
        db::Connection c;
        const QString refusal = [&] {
            try {
                c.open(connectionString(backEnd));
            } catch (const db::Error &e) {
                return e.description();
            }
            return QString();
        }();
        QVERIFY2(swap.swapped(), "the back-end's name was not swapped");
        if (moment == SwapMoment::FirstOpen) {
            QVERIFY2(refusal.endsWith(QStringLiteral("' is not a Corvane database: it holds none of the program's tables, "
                                                     "and was left as it is.")),
                     qPrintable(refusal));
            QVERIFY(foreign::bytesOf(link ? other : backEnd) == bytes);
        } else {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            // The back-end's rows; SQLite itself refuses to write a file whose name was
            // given to another.
            QCOMPARE(countRows(c, QStringLiteral("items")), 1L);
            if (!link) {
                // Another program amid a transaction on the file now under the name,
                // its journal beside it (its header written at once): the connection,
                // whose file that name no longer names, neither rolls it back nor
                // removes it, and its read is refused.
                sqlite3 *writer = nullptr;
                const auto close = qScopeGuard([&writer] { sqlite3_close(writer); });
                QCOMPARE(sqlite3_open_v2(QFile::encodeName(canonical).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
                         SQLITE_OK);
                QCOMPARE(sqlite3_exec(writer, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE; INSERT INTO items (name) VALUES ('pending')",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
                const QString journal = canonical + QStringLiteral("-journal");
                const QByteArray journalBytes = foreign::bytesOf(journal);
                QVERIFY(!journalBytes.isEmpty());
                QVERIFY_THROWS_EXCEPTION(db::Error, countRows(c, QStringLiteral("items")));
                QVERIFY(foreign::bytesOf(journal) == journalBytes);
                QCOMPARE(sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            c.close();
            QCOMPARE(QFileInfo(QFileInfo(backEndFolder.path()).canonicalFilePath() + QStringLiteral("/CorvanBE.mdb.lck"))
                         .permissions(),
                     QFileInfo(backEnd + QStringLiteral(".moved")).permissions());
            QVERIFY(foreign::bytesOf(link ? other : backEnd) == bytes);
        }
        QCOMPARE(foreign::namesIn(programFolder.path()), names);
    }

    // A back-end whose writer ended in the middle of a save, leaving its journal hot,
    // is still known as a back-end: opened, the save is rolled back and its rows are
    // those before it. Known by its settings table (a file of an older version of the
    // program), or as a file the program has opened before.
    void aBackEndLeftInTheMiddleOfASaveIsOpened_data()
    {
        QTest::addColumn<bool>("openedBefore");
        QTest::newRow("known by its tables") << false;
        QTest::newRow("opened by the program before") << true;
    }
    void aBackEndLeftInTheMiddleOfASaveIsOpened()
    {
        QFETCH(bool, openedBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        if (openedBefore) {
            QVERIFY(makeBackEnd(path));
            CV_CHECK(db::Connection().open(connectionString(path))); // no longer new
        } else {
            // Written as an older version of the program wrote it, not through this one.
            QVERIFY(foreign::makeDatabase(path));
            QVERIFY(foreign::run(path, QStringLiteral("CREATE TABLE CVInit (CVinitID INTEGER PRIMARY KEY)")));
        }
        const long before = [&] {
            db::Connection c;
            c.setMode(db::adModeRead);
            c.open(connectionString(path));
            return countRows(c, QStringLiteral("items"));
        }();
        QVERIFY(foreign::leaveHotJournal(path));
        db::Connection c;
        CV_CHECK(c.open(connectionString(path)));
        QCOMPARE(countRows(c, QStringLiteral("items")), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    // Memory running out while a connection only reading rolls back a hot journal in
    // its memory (for the pages it keeps, or for anything): the statement fails, told
    // out of memory, or where the journal could not be opened for it, that it could
    // not be opened; nothing is thrown through SQLite, and the next statement reads
    // the file as the rollback leaves it.
    void runningOutOfMemoryWhileReadingIsTold_data()
    {
        QTest::addColumn<qsizetype>("smallestFailing");
        QTest::addColumn<QList<int>>("told");
        QTest::newRow("for a page") << qsizetype(4096) << QList<int>{SQLITE_NOMEM};
        QTest::newRow("for anything") << qsizetype(0) << QList<int>{SQLITE_NOMEM, SQLITE_CANTOPEN};
    }
    void runningOutOfMemoryWhileReadingIsTold()
    {
        QFETCH(qsizetype, smallestFailing);
        QFETCH(QList<int>, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeBackEnd(path));
        QVERIFY(foreign::leaveHotJournal(path));
        sqlite3 *reading = nullptr;
        const auto close = qScopeGuard([&reading] { sqlite3_close(reading); });
        QCOMPARE(db::openReading(QFile::encodeName(path).constData(), SQLITE_OPEN_READWRITE, &reading), SQLITE_OK);
        long long rows = -1;
        const auto count = [&] {
            return sqlite3_exec(
                reading, "SELECT count(*) FROM items",
                [](void *into, int, char **values, char **) {
                    *static_cast<long long *>(into) = std::atoll(values[0]);
                    return 0;
                },
                &rows, nullptr);
        };
        int rc = SQLITE_OK;
        try {
            failingFrom = std::size_t(smallestFailing);
            rc = count();
            failingFrom = NoneFail;
        } catch (const std::bad_alloc &) {
            failingFrom = NoneFail;
            QFAIL("out of memory was thrown through SQLite");
        }
        QVERIFY2(told.contains(rc), qPrintable(QString::number(rc)));
        QCOMPARE(count(), SQLITE_OK);
        QCOMPARE(rows, 1LL);
    }

    // A back-end whose writer ended in the middle of a schema change (an upgrade's step
    // dropping tables with a small page cache, cut short by a crash or a power cut):
    // part of the new schema is in the file, the old pages in its hot journal. It is
    // known as a back-end as SQLite's rollback leaves it, opened, rolled back whole,
    // and carries the program's mark: marked by the program, opened by an earlier
    // version (its user version 1, no mark), or known by its tables alone.
    void aBackEndLeftInTheMiddleOfASchemaChangeIsOpened_data()
    {
        QTest::addColumn<int>("userVersion");
        QTest::addColumn<bool>("marked");
        QTest::newRow("known by its tables") << 0 << false;
        QTest::newRow("opened by an earlier version") << 1 << false;
        QTest::newRow("marked by the program") << 1 << true;
    }
    void aBackEndLeftInTheMiddleOfASchemaChangeIsOpened()
    {
        QFETCH(int, userVersion);
        QFETCH(bool, marked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeEarlierBackEnd(path, userVersion, marked));
        const QString schema = QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY name)");
        const QString tables = foreign::valueOf(path, schema);
        QVERIFY(tables.contains(QLatin1String("t39_a")));
        QVERIFY(foreign::leaveHotJournalOfDroppedTables(path));
        {
            db::Connection c;
            CV_CHECK(c.open(connectionString(path)));
            db::Recordset check;
            check.open(QStringLiteral("PRAGMA integrity_check"), c);
            QCOMPARE(check.field(0).value().toString(), QStringLiteral("ok"));
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        QCOMPARE(foreign::valueOf(path, schema), tables);
        QCOMPARE(foreign::valueOf(path, QStringLiteral("PRAGMA application_id")), ProgramMark);
    }

    // A back-end of an earlier version that opened it before (its user version
    // already 1) and did not mark it, as a back-end made by the program is marked:
    // the program's mark is given at its next opening that may write it. A file only
    // read is left as it is.
    void aBackEndOfAnEarlierVersionIsMarked_data()
    {
        QTest::addColumn<int>("mode");
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead})
            QTest::addRow("opened %s", qPrintable(modeName(mode))) << int(mode);
    }
    void aBackEndOfAnEarlierVersionIsMarked()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeEarlierBackEnd(path, 1, false));
        const QByteArray bytes = foreign::bytesOf(path);
        QCOMPARE(openingRefusal(path, db::ConnectMode(mode)), QString());
        if (mode == db::adModeRead) {
            QVERIFY(foreign::bytesOf(path) == bytes);
        } else {
            QCOMPARE(foreign::valueOf(path, QStringLiteral("PRAGMA application_id")), ProgramMark);
            QCOMPARE(foreign::valueOf(path, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
        }
    }

    // A write-ahead log or a journal that another database left (or junk) beside a file
    // that is not in the log's mode: another program's database, a text file, a file of
    // one byte. The file is read as it stands, never through that log or journal:
    // refused where it is to be written, and the file, the log or journal beside it and
    // the names in the folder stay as they were, in every mode of opening.
    void aStrayLogOrJournalIsNeitherTakenInNorRemoved_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("mode");
        for (const char *file : {"another program's database", "a text file", "a file of one byte"})
            for (const char *ending : {"-wal", "-journal"})
                for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead})
                    QTest::addRow("%s with a stray %s, opened %s", file, ending, qPrintable(modeName(mode)))
                        << QString::fromLatin1(file) << QString::fromLatin1(ending) << int(mode);
    }
    void aStrayLogOrJournalIsNeitherTakenInNorRemoved()
    {
        QFETCH(QString, file);
        QFETCH(QString, ending);
        QFETCH(int, mode);
        QTemporaryDir dir, elsewhere;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        if (file.startsWith(QLatin1String("another"))) {
            QVERIFY(foreign::makeDatabase(path));
        } else {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write(file.endsWith(QLatin1String("one byte")) ? QByteArray("x")
                                                                : QByteArray("Inventory notes\n").repeated(400));
        }
        if (ending == QLatin1String("-wal")) {
            // The log of a back-end, with a commit in it.
            const QString other = elsewhere.filePath(QStringLiteral("other.mdb"));
            QVERIFY(makeBackEnd(other));
            QCOMPARE(commitInLogOnly(other, {QStringLiteral("INSERT INTO items (name) VALUES ('logged')")}), QString());
            QVERIFY(QFile::copy(other + QStringLiteral("-wal"), path + ending));
        } else {
            QFile junk(path + ending);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray("junk").repeated(300));
        }
        const QMap<QString, QByteArray> before = filesIn(dir.path());

        const QString refusal = openingRefusal(path, db::ConnectMode(mode));
        if (mode != db::adModeRead && file.startsWith(QLatin1String("another")))
            QVERIFY2(refusal.startsWith(QString::number(db::err::Provider) + QStringLiteral(" '") + path
                                        + QStringLiteral("' is not a Corvane database")),
                     qPrintable(refusal));
        else if (mode != db::adModeRead)
            QVERIFY2(!refusal.isEmpty(), "opened");
        QVERIFY2(filesIn(dir.path()) == before, qPrintable(foreign::namesIn(dir.path()).join(QLatin1Char(' '))));
    }

    // A back-end in the rollback journal's mode with a write-ahead log beside it: the log
    // is not its own (another database's, copied or left there, of the back-end's page
    // size or another), and SQLite would take that log's pages into the back-end.
    // Opened to write, it is refused with the log's name and what to do, before
    // anything is made beside it (its lock file, the log's index): the back-end, the
    // log and the names in the folder stay as they were. So too where the log is put
    // there only once the connection has looked at the file and holds its lock (which
    // leaves that lock file). With the log moved away, the back-end opens with its
    // users. A log beside a back-end whose header says it is in the log's mode is its
    // own, and its commits are read.
    void aLogThatIsNotTheBackEndsOwnIsRefused_data()
    {
        QTest::addColumn<int>("logPageSize"); // 0: the back-end's own log
        QTest::addColumn<bool>("onceLocked");
        QTest::addColumn<int>("mode");
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive}) {
            QTest::addRow("its own log, opened %s", qPrintable(modeName(mode))) << 0 << false << int(mode);
            for (const int pageSize : {4096, 1024})
                for (const bool onceLocked : {false, true})
                    QTest::addRow("another database's log of %d-byte pages, there %s, opened %s", pageSize,
                                  onceLocked ? "once the file is locked" : "before", qPrintable(modeName(mode)))
                        << pageSize << onceLocked << int(mode);
        }
    }
    void aLogThatIsNotTheBackEndsOwnIsRefused()
    {
        QFETCH(int, logPageSize);
        QFETCH(bool, onceLocked);
        QFETCH(int, mode);
        QTemporaryDir dir, elsewhere;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeUserBackEnd(path));
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QString log = canonical + QStringLiteral("-wal");
        const auto users = [&] {
            db::Connection c;
            c.setMode(db::ConnectMode(mode));
            c.open(connectionString(path));
            return countRows(c, QStringLiteral("tbl_User"));
        };
        if (logPageSize == 0) {
            QCOMPARE(commitInLogOnly(path, {QStringLiteral("INSERT INTO tbl_User (userID) VALUES ('logged')")}), QString());
            CV_CHECK(QCOMPARE(users(), 51L));
            return;
        }
        const QString otherLog = anotherDatabasesLog(elsewhere.path(), logPageSize);
        QVERIFY(!otherLog.isEmpty());
        if (!onceLocked)
            QVERIFY(QFile::copy(otherLog, log));
        QMap<QString, QByteArray> before = filesIn(dir.path());

        // SQLite's file system, putting the log beside the back-end as the connection
        // opens the file it looked at and locked.
        std::optional<SwapOnOpen> putLog;
        if (onceLocked) {
            putLog.emplace(canonical, [&] { QFile::copy(otherLog, log); }, SwapMoment::OnceLocked);
            QVERIFY(putLog->registered());
        }
        const QString refusal = openingRefusal(path, db::ConnectMode(mode));
        if (putLog) {
            QVERIFY2(putLog->swapped(), "the log was not put beside the back-end");
            putLog.reset();
            before.insert(QFileInfo(log).fileName(), foreign::bytesOf(otherLog));
            before.insert(QFileInfo(db::lockFilePath(path)).fileName(), QByteArray());
        }
        QVERIFY2(refusal.startsWith(QString::number(db::err::Provider) + QStringLiteral(" '") + log + QLatin1Char('\''))
                     && refusal.contains(QLatin1String("Move it away")),
                 qPrintable(refusal));
        QVERIFY2(filesIn(dir.path()) == before, qPrintable(foreign::namesIn(dir.path()).join(QLatin1Char(' '))));

        QVERIFY(QFile::rename(log, elsewhere.filePath(QStringLiteral("moved-wal"))));
        CV_CHECK(QCOMPARE(users(), 50L));
    }

    // A back-end this process has open, linked under the journal's name of another
    // back-end: the look at whether that is a journal reads the file and closes it again,
    // which must leave the locks SQLite holds on it here (closing any descriptor of a
    // file ends every lock of the process there). A read of the first back-end held
    // open keeps another program's save from committing beside it, also once the
    // second back-end has been opened or refused.
    void aBackEndLinkedUnderAJournalsNameKeepsItsLocks_data()
    {
        QTest::addColumn<int>("mode");
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead})
            QTest::addRow("the other opened %s", qPrintable(modeName(mode))) << int(mode);
    }
    void aBackEndLinkedUnderAJournalsNameKeepsItsLocks()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString held = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        const QString other = dir.filePath(QStringLiteral("Other.mdb"));
        QVERIFY(makeBackEnd(held));
        QVERIFY(makeBackEnd(other));
        OutsideConnection writer(held);
        db::Connection reader;
        reader.setMode(db::adModeRead);
        CV_CHECK(reader.open(connectionString(held)));
        const db::ReadTransaction oneState(reader);
        CV_CHECK(QCOMPARE(countRows(reader, QStringLiteral("items")), 1L));
        const QString save = QStringLiteral("INSERT INTO items (name) VALUES ('outside')");
        QCOMPARE(writer.run(save), SQLITE_BUSY);

        QCOMPARE(::link(QFile::encodeName(held).constData(),
                        QFile::encodeName(QFileInfo(other).canonicalFilePath() + QStringLiteral("-journal")).constData()),
                 0);
        {
            db::Connection c;
            c.setMode(db::ConnectMode(mode));
            try {
                c.open(connectionString(other));
                countRows(c, QStringLiteral("items"));
                c.execute(QStringLiteral("INSERT INTO items (name) VALUES ('saved')"));
            } catch (const db::Error &) {
                // Refused or not: what counts is the first back-end's lock.
            }
        }
        QCOMPARE(writer.run(save), SQLITE_BUSY);
        CV_CHECK(QCOMPARE(countRows(reader, QStringLiteral("items")), 1L));
    }

    // A file under the name of the back-end's rollback journal that is no journal:
    // another back-end kept under that name, a text file. SQLite would take it for the
    // journal of a save left unfinished and remove it. Opened to write, the back-end is
    // refused with the file's name and what to do, there before the opening, put there
    // once the connection holds its lock, or put there while a workstation has the
    // back-end open (its next statement is refused); so too another database's
    // write-ahead log put beside the open back-end. The back-end, the file and the names
    // in the folder stay as they were, and with the file moved away the save is done.
    // Opened only to read, the back-end is read as it stands, without the file. What
    // SQLite itself leaves under the journal's name (an empty file, a journal whose
    // header is zeroed: a save cut short before its journal was written, or another
    // journal mode) is no hot journal, is left by the opening and by reads, and a save
    // uses it as SQLite uses its own.
    void aFileUnderTheJournalsNameThatIsNoJournalIsLeft_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("moment");
        QTest::addColumn<int>("mode");
        const std::pair<BesideMoment, const char *> moments[] = {{BesideMoment::Before, "there before the opening"},
                                                                {BesideMoment::OnceLocked, "put there once it is locked"},
                                                                {BesideMoment::WhileOpen, "put there while it is open"}};
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead}) {
            for (const char *kind : {"another back-end", "a text file", "an empty file", "a zeroed journal header"})
                for (const auto &[moment, when] : moments)
                    if (mode != db::adModeRead || moment != BesideMoment::OnceLocked)
                        QTest::addRow("%s, %s, opened %s", kind, when, qPrintable(modeName(mode)))
                            << QString::fromLatin1(kind) << int(moment) << int(mode);
            if (mode != db::adModeRead)
                QTest::addRow("another database's log, put there while it is open, opened %s", qPrintable(modeName(mode)))
                    << QStringLiteral("another database's log") << int(BesideMoment::WhileOpen) << int(mode);
        }
    }
    void aFileUnderTheJournalsNameThatIsNoJournalIsLeft()
    {
        QFETCH(QString, kind);
        QFETCH(int, moment);
        QFETCH(int, mode);
        const auto when = BesideMoment(moment);
        QTemporaryDir dir, elsewhere;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeBackEnd(path));
        const bool log = kind == QLatin1String("another database's log");
        const QString beside = QFileInfo(path).canonicalFilePath() + (log ? QStringLiteral("-wal") : QStringLiteral("-journal"));
        QByteArray bytes;
        if (kind == QLatin1String("another back-end")) {
            const QString other = elsewhere.filePath(QStringLiteral("kept.mdb"));
            QVERIFY(makeBackEnd(other));
            bytes = foreign::bytesOf(other);
        } else if (kind == QLatin1String("a text file")) {
            bytes = QByteArray("Inventory notes\n").repeated(100);
        } else if (kind == QLatin1String("a zeroed journal header")) {
            bytes = QByteArray(512, '\0');
        } else if (log) {
            bytes = foreign::bytesOf(anotherDatabasesLog(elsewhere.path(), 4096));
        }
        // Whether SQLite itself may leave such a file under the journal's name.
        const bool sqlitesOwn = kind == QLatin1String("an empty file") || kind == QLatin1String("a zeroed journal header");
        const bool reading = mode == db::adModeRead;
        const auto put = [&] {
            QFile file(beside);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        if (when == BesideMoment::Before)
            QVERIFY(put());
        std::optional<SwapOnOpen> putOnceLocked;
        if (when == BesideMoment::OnceLocked) {
            putOnceLocked.emplace(QFileInfo(path).canonicalFilePath(), [&] { put(); }, SwapMoment::OnceLocked);
            QVERIFY(putOnceLocked->registered());
        }
        const QString told = QLatin1Char('\'') + beside + QLatin1Char('\'');
        const auto refusedAsNamed = [&](const QString &refusal) {
            return refusal.startsWith(told) && refusal.contains(QLatin1String("Move it away"));
        };
        const QByteArray backEndBytes = foreign::bytesOf(path);
        db::Connection c;
        c.setMode(db::ConnectMode(mode));
        QString refusal;
        try {
            c.open(connectionString(path));
        } catch (const db::Error &e) {
            refusal = e.description();
        }
        if (putOnceLocked) {
            QVERIFY2(putOnceLocked->swapped(), "nothing was put beside the back-end");
            putOnceLocked.reset();
        }
        QMap<QString, QByteArray> before = filesIn(dir.path());
        if (when == BesideMoment::WhileOpen) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY(put());
            before = filesIn(dir.path());
            try {
                if (!reading)
                    c.execute(QStringLiteral("INSERT INTO items (name) VALUES ('saved')"));
                QCOMPARE(countRows(c, QStringLiteral("items")), sqlitesOwn && !reading ? 2L : 1L);
            } catch (const db::Error &e) {
                refusal = e.description();
            }
        }
        QVERIFY2(before.contains(QFileInfo(beside).fileName()), "removed");
        QCOMPARE(before.value(QFileInfo(beside).fileName()), bytes);
        if (sqlitesOwn || reading) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            if (when != BesideMoment::WhileOpen)
                CV_CHECK(QCOMPARE(countRows(c, QStringLiteral("items")), 1L));
            // Neither the opening nor a read takes it for a journal to roll back.
            if (reading || when != BesideMoment::WhileOpen)
                QVERIFY2(filesIn(dir.path()) == before, qPrintable(foreign::namesIn(dir.path()).join(QLatin1Char(' '))));
            if (reading)
                return;
        } else {
            QVERIFY2(refusedAsNamed(refusal), qPrintable(refusal));
            QVERIFY2(filesIn(dir.path()) == before, qPrintable(foreign::namesIn(dir.path()).join(QLatin1Char(' '))));
            QVERIFY(foreign::bytesOf(path) == backEndBytes);
            QVERIFY(QFile::rename(beside, elsewhere.filePath(QStringLiteral("moved"))));
            QCOMPARE(foreign::bytesOf(elsewhere.filePath(QStringLiteral("moved"))), bytes);
            if (when != BesideMoment::WhileOpen) {
                c.setMode(db::ConnectMode(mode));
                CV_CHECK(c.open(connectionString(path)));
            }
        }
        if (!sqlitesOwn || when != BesideMoment::WhileOpen)
            CV_CHECK(c.execute(QStringLiteral("INSERT INTO items (name) VALUES ('saved')")));
        CV_CHECK(QCOMPARE(countRows(c, QStringLiteral("items")), 2L));
    }

    // A read only of a back-end in SQLite's write-ahead log mode in the moment another
    // process must rebuild the log's index (its writer ended while it wrote the index's
    // header), which a connection only reading may not do: refused as busy, as the
    // other refusals of that moment are; once that process has rebuilt it, the read
    // gives the rows as they stand.
    void aReadWhileTheLogsIndexIsRebuiltIsBusy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeAmountsInLogMode(path, 100));
        OutsideConnection writer(path);
        QCOMPARE(writer.run(QStringLiteral("UPDATE amounts SET x = x + 1")), SQLITE_OK);
        QCOMPARE(writer.run(QStringLiteral("SELECT count(*) FROM amounts")), SQLITE_OK);
        db::Connection c;
        c.setMode(db::adModeRead);
        CV_CHECK(c.open(connectionString(path)));
        const auto sum = [&] { return sumOfAmounts(c); };
        CV_CHECK(QCOMPARE(sum(), 200LL));
        // The two copies of the index's header, as a writer ended while writing them
        // leaves them: no longer alike.
        QFile index(path + QStringLiteral("-shm"));
        QVERIFY(index.open(QIODevice::ReadWrite));
        QVERIFY(index.write(QByteArray(48, '\x5a')) == 48);
        index.close();
        std::optional<db::Error> refused;
        try {
            sum();
        } catch (const db::Error &e) {
            refused = e;
        }
        QVERIFY2(refused, "read");
        QVERIFY2(refused->isBusy(), qPrintable(QString::number(refused->number()) + QLatin1Char(' ') + refused->description()));
        // The other process's next statement rebuilds the index.
        QCOMPARE(writer.run(QStringLiteral("SELECT count(*) FROM amounts")), SQLITE_OK);
        CV_CHECK(QCOMPARE(sum(), 200LL));
    }

    // A back-end, or an empty file, whose name ends as SQLite's journal's or log's does (a
    // backup so named, a back-end renamed): a database of its own, opened to read and to
    // write, and written with a journal of its own beside it as any back-end is.
    void aFileNamedLikeAJournalOrLogOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        for (const char *name : {"x.mdb-journal", "x.mdb-wal", "x-journal"})
            for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead})
                QTest::addRow("%s, opened %s", name, qPrintable(modeName(mode))) << QString::fromLatin1(name) << int(mode);
    }
    void aFileNamedLikeAJournalOrLogOpens()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The one named without an extension is left empty, as a file a user made.
        const bool empty = !name.contains(QLatin1Char('.'));
        QVERIFY(empty ? QFile(path).open(QIODevice::WriteOnly) : makeUserBackEnd(path));
        db::Connection c;
        c.setMode(db::ConnectMode(mode));
        CV_CHECK(c.open(connectionString(path)));
        if (mode == db::adModeRead) {
            if (!empty)
                QCOMPARE(countRows(c, QStringLiteral("tbl_User")), 50L);
            return;
        }
        if (empty)
            CV_CHECK(c.execute(QStringLiteral("CREATE TABLE tbl_User (userID TEXT PRIMARY KEY)")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO tbl_User (userID) VALUES ('added')")));
        QCOMPARE(countRows(c, QStringLiteral("tbl_User")), empty ? 1L : 51L);
    }

    // A back-end in SQLite's write-ahead log mode opened only to read (a backup to be
    // restored, a back-end copied to a server) is read with the commits of its log,
    // and nothing is made, written or removed beside it, whether this account may
    // write its folder or not.
    void aFileOnlyReadInTheLogsModeMakesNothingBesideIt_data()
    {
        QTest::addColumn<bool>("commitInLog");
        QTest::addColumn<bool>("folderWritable");
        for (const bool commitInLog : {false, true})
            for (const bool folderWritable : {true, false})
                QTest::addRow("%s, in a folder this account %s", commitInLog ? "a commit in its log" : "no log",
                              folderWritable ? "may write" : "may not write")
                    << commitInLog << folderWritable;
    }
    void aFileOnlyReadInTheLogsModeMakesNothingBesideIt()
    {
        QFETCH(bool, commitInLog);
        QFETCH(bool, folderWritable);
        if (!folderWritable && ::geteuid() != 0)
            QSKIP("an account that may not write a folder is played by root taking another account's part");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeBackEnd(path));
        if (commitInLog)
            QCOMPARE(commitInLogOnly(path, {QStringLiteral("INSERT INTO items (name) VALUES ('logged')")}), QString());
        else
            QCOMPARE(putInLogMode(path), QString());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        for (const QString &name : foreign::namesIn(dir.path()))
            QCOMPARE(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0644), 0);
        const QMap<QString, QByteArray> before = filesIn(dir.path());
        std::optional<OtherAccount> account;
        if (!folderWritable) {
            account.emplace(65534, 65534, std::vector<gid_t>{});
            QVERIFY(account->ready());
        }
        {
            db::Connection c;
            c.setMode(db::adModeRead);
            CV_CHECK(c.open(connectionString(path)));
            QCOMPARE(countRows(c, QStringLiteral("items")), commitInLog ? 2L : 1L);
        }
        account.reset();
        QVERIFY2(filesIn(dir.path()) == before, qPrintable(foreign::namesIn(dir.path()).join(QLatin1Char(' '))));
    }

    // A file in SQLite's write-ahead log mode only read, while another process keeps
    // its log open and, in the middle of a read, commits, checkpoints the log, starts
    // it over and commits again: the read gives the rows as they stood when it began,
    // all of them, never a mix of two states; the next read gives them as they stand.
    // The same where a connection of this process uses the log too. The log and its
    // index keep the owner they had (another account's, where root reads). Where no
    // one used the log when the read began (no index beside the file to hold a mark
    // in; no log, or one left with commits), the other process begins to use it only
    // after the read's first rows: the rest of the read is refused as locked by
    // another user, never given as a mix.
    void aFileOnlyReadIsReadInOneState_data()
    {
        QTest::addColumn<QString>("checkpoint");
        QTest::addColumn<int>("logWhenReadBegins");
        const std::pair<LogWhenReadBegins, const char *> logs[] = {
            {LogWhenReadBegins::Used, ""},
            {LogWhenReadBegins::UsedHereToo, ", the log used in this process too"},
            {LogWhenReadBegins::Unused, ", the log unused when the read begins"},
            {LogWhenReadBegins::LeftWithCommits, ", a log left with commits unused when the read begins"},
        };
        for (const char *checkpoint : {"TRUNCATE", "RESTART"})
            for (const auto &[log, name] : logs)
                QTest::addRow("a checkpoint %s%s", checkpoint, name) << QString::fromLatin1(checkpoint) << int(log);
    }
    void aFileOnlyReadIsReadInOneState()
    {
        QFETCH(QString, checkpoint);
        QFETCH(int, logWhenReadBegins);
        const auto log = LogWhenReadBegins(logWhenReadBegins);
        const bool usedWhenReadBegins = log == LogWhenReadBegins::Used || log == LogWhenReadBegins::UsedHereToo;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        constexpr long long Rows = 20000;
        QVERIFY(makeAmountsInLogMode(path, Rows));
        // The sum of the amounts when the read begins: each commit adds one to each.
        long long sumAtStart = Rows;
        if (log == LogWhenReadBegins::LeftWithCommits) {
            QCOMPARE(commitInLogOnly(path, {QStringLiteral("UPDATE amounts SET x = x + 1")}), QString());
            sumAtStart += Rows;
        }
        std::optional<OutsideConnection> writer;
        if (usedWhenReadBegins) {
            writer.emplace(path);
            QCOMPARE(writer->run(QStringLiteral("SELECT count(*) FROM amounts")), SQLITE_OK);
            QVERIFY(QFile::exists(path + QStringLiteral("-shm")));
        } else {
            QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
        }
        const uid_t someone = 65534;
        if (::geteuid() == 0)
            for (const QString &made : logFilesBeside(path))
                QCOMPARE(::chown(QFile::encodeName(made).constData(), someone, someone), 0);
        const auto owners = [&] {
            QList<uid_t> found;
            for (const QString &made : logFilesBeside(path)) {
                struct stat status {};
                found << (::stat(QFile::encodeName(made).constData(), &status) == 0 ? status.st_uid : uid_t(-1));
            }
            return found;
        };
        sqlite3 *here = nullptr;
        const auto closeHere = qScopeGuard([&here] { sqlite3_close(here); });
        if (log == LogWhenReadBegins::UsedHereToo) {
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &here, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(here, "SELECT count(*) FROM amounts", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const QList<uid_t> ownersBefore = owners();

        db::Connection c;
        c.setMode(db::adModeRead);
        CV_CHECK(c.open(connectionString(path)));
        long long count = 0, sum = 0;
        const auto add = [&](const db::Stretch &stretch) {
            for (int row = 0; row < stretch.rowCount(); ++row) {
                ++count;
                sum += db::RowReader(stretch, row).value(0).toLongLong();
            }
        };
        std::optional<db::Error> refused;
        {
            db::ForwardReader reader;
            CV_CHECK(reader.open(QStringLiteral("SELECT x FROM amounts"), c, 1000));
            CV_CHECK(add(reader.read(1000)));
            if (!writer)
                writer.emplace(path);
            QCOMPARE(writer->run(QStringLiteral("UPDATE amounts SET x = x + 1; PRAGMA wal_checkpoint(%1);"
                                                "UPDATE amounts SET x = x + 1")
                                     .arg(checkpoint)),
                     SQLITE_OK);
            try {
                for (db::Stretch stretch = reader.read(1000); !stretch.isEmpty(); stretch = reader.read(1000))
                    add(stretch);
            } catch (const db::Error &e) {
                refused = e;
            }
        }
        if (usedWhenReadBegins) {
            QVERIFY2(!refused, qPrintable(refused ? refused->description() : QString()));
            QCOMPARE(count, Rows);
            QCOMPARE(sum, sumAtStart);
        } else {
            QVERIFY2(refused, qPrintable(QStringLiteral("read %1 rows, their sum %2").arg(count).arg(sum)));
            QVERIFY2(refused->isBusy(), qPrintable(QString::number(refused->number()) + QLatin1Char(' ')
                                                   + refused->description()));
        }
        db::Recordset now;
        CV_CHECK(now.open(QStringLiteral("SELECT count(*) AS n, sum(x) AS total FROM amounts"), c));
        QCOMPARE(now.field(0).value().toLongLong(), Rows);
        QCOMPARE(now.field(1).value().toLongLong(), sumAtStart + 2 * Rows);
        if (usedWhenReadBegins)
            QCOMPARE(owners(), ownersBefore);
    }

    // A file in the write-ahead log's mode that no one used when a connection only
    // reading it opened (no log beside it, no index): once another process has begun
    // to use the log and committed there, the next read gives the rows as they stand.
    void aFileOnlyReadSeesALogBegunSince()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeAmountsInLogMode(path, 100));
        QCOMPARE(logFilesBeside(path), QStringList());
        OutsideConnection writer(path);
        db::Connection c;
        c.setMode(db::adModeRead);
        CV_CHECK(c.open(connectionString(path)));
        const auto sum = [&] { return sumOfAmounts(c); };
        long long before = 0, after = 0;
        CV_CHECK(before = sum());
        QCOMPARE(before, 100LL);
        QCOMPARE(writer.run(QStringLiteral("UPDATE amounts SET x = x + 1")), SQLITE_OK);
        QCOMPARE(logFilesBeside(path).size(), 2);
        CV_CHECK(after = sum());
        QCOMPARE(after, 200LL);
    }

    // A copy of a file only read (a backup chosen for a restore) is of one state of it.
    // The copy begins while the file's write-ahead log holds no commit; another
    // process commits there (a row in a table at the file's start and one in a table
    // far into it) before every statement of the copy, or only before the one that
    // reads the bytes, and takes its log into the file once the copy has read its
    // start. The copy holds both rows or neither, or is refused as busy; never one of
    // them.
    void aCopyOfAFileOnlyReadIsOfOneState_data()
    {
        QTest::addColumn<bool>("logUsedWhenCopyBegins");
        QTest::addColumn<QString>("commitBefore"); // the statements' start; empty: every one
        for (const bool used : {true, false})
            for (const char *before : {"", "SELECT cv_copy_held_file()"})
                QTest::addRow("the log %s when the copy begins, commits before %s", used ? "in use" : "unused",
                              *before ? "the bytes are read" : "every statement")
                    << used << QString::fromLatin1(before);
    }
    void aCopyOfAFileOnlyReadIsOfOneState()
    {
        QFETCH(bool, logUsedWhenCopyBegins);
        QFETCH(QString, commitBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
        QVERIFY(makeBackEnd(path));
        QVERIFY(foreign::run(path, QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE early (x INTEGER); "
                                                  "CREATE TABLE filler (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                                  "ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO filler (x) SELECT "
                                                  "zeroblob(1000) FROM n; CREATE TABLE late (x INTEGER)")));
        // The copy reads 64 KiB at a time: the first table stands in its first read,
        // the second beyond its second.
        constexpr long long CopyRead = 65536;
        {
            db::Connection c;
            c.setMode(db::adModeRead);
            CV_CHECK(c.open(connectionString(path)));
            db::Recordset pages;
            CV_CHECK(pages.open(QStringLiteral("SELECT (SELECT rootpage FROM sqlite_schema WHERE name = 'early') AS early, "
                                               "(SELECT rootpage FROM sqlite_schema WHERE name = 'late') AS late, "
                                               "(SELECT page_size FROM pragma_page_size) AS size"),
                                c));
            const long long size = pages.field(2).value().toLongLong();
            QVERIFY(pages.field(0).value().toLongLong() * size <= CopyRead);
            QVERIFY((pages.field(1).value().toLongLong() - 1) * size >= 2 * CopyRead);
        }
        QCOMPARE(logFilesBeside(path), QStringList());
        OutsideConnection writer(path);
        if (logUsedWhenCopyBegins)
            QCOMPARE(writer.run(QStringLiteral("SELECT count(*) FROM early")), SQLITE_OK);
        int error = -1;
        bool checkpointed = false;
        {
            // The writer reads after its commit, which marks the log as read up to it:
            // a read that begins then may read it, and the checkpoint take it in as far.
            int commits = 0;
            bool copying = false;
            const BeforeStatement commit(path, [&](const QString &sql) {
                if (!copying || !sql.startsWith(commitBefore))
                    return;
                ++commits;
                QCOMPARE(writer.run(QStringLiteral("BEGIN; INSERT INTO early VALUES (1); INSERT INTO late VALUES (1); "
                                                   "COMMIT; SELECT count(*) FROM late")),
                         SQLITE_OK);
            });
            const AfterRead checkpoint(path, CopyRead, [&] { writer.run(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")); });
            db::Connection c;
            c.setMode(db::adModeRead);
            CV_CHECK(c.open(connectionString(path)));
            copying = true;
            try {
                error = db::copyOpenDatabase(c, copy, {0600, uid_t(-1), gid_t(-1)}, false);
            } catch (const db::Error &e) {
                QVERIFY2(e.isBusy(), qPrintable(QString::number(e.number()) + QLatin1Char(' ') + e.description()));
                error = EBUSY;
            }
            checkpointed = checkpoint.ran();
            QVERIFY(commits > 0);
        }
        if (error != 0) {
            QCOMPARE(error, EBUSY);
            QVERIFY(!QFile::exists(copy));
            return;
        }
        QVERIFY(checkpointed);
        QCOMPARE(integrityOf(copy), QStringLiteral("ok"));
        db::Connection copied;
        copied.setMode(db::adModeRead);
        CV_CHECK(copied.open(connectionString(copy)));
        db::Recordset rows;
        CV_CHECK(rows.open(QStringLiteral("SELECT (SELECT count(*) FROM early) AS early, (SELECT count(*) FROM late) AS late"),
                           copied));
        QCOMPARE(rows.field(0).value().toLongLong(), rows.field(1).value().toLongLong());
    }

    // Something that is no file under the journal's name (a FIFO, which the program
    // never waits on, or a folder) is named in the refusal: the back-end itself is
    // sound, and it is the journal that has to go.
    void aJournalThatIsNoFileIsNamed_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<int>("mode");
        for (const bool fifo : {true, false})
            for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead})
                QTest::addRow("%s, opened %s", fifo ? "a FIFO" : "a folder", qPrintable(modeName(mode))) << fifo << int(mode);
    }
    void aJournalThatIsNoFileIsNamed()
    {
        QFETCH(bool, fifo);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
        QVERIFY(makeBackEnd(path));
        const QString journal = QFileInfo(path).canonicalFilePath() + QStringLiteral("-journal");
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0660), 0);
        else
            QVERIFY(QDir().mkdir(journal));
        const QString refusal = openingRefusal(path, db::ConnectMode(mode));
        QVERIFY2(refusal.contains(QLatin1Char('\'') + journal + QLatin1Char('\'')), qPrintable(refusal));
        QVERIFY2(!refusal.contains(QLatin1String("is not a database")), qPrintable(refusal));
        // Gone, the back-end opens.
        QVERIFY(fifo ? QFile::remove(journal) : QDir().rmdir(journal));
        QCOMPARE(openingRefusal(path, db::ConnectMode(mode)), QString());
    }

    // An account that may not enter the back-end's folder is told so, with the
    // folder's name, not that the file it cannot see is missing; a file that is
    // missing from a folder the account may enter is still told as not found.
    void aFolderThatCannotBeEnteredIsTold()
    {
        if (::geteuid() != 0)
            QSKIP("taking another account's part needs root");
        const uid_t other = 65534;
        const gid_t othersGroup = 4303;
        QTemporaryDir dir; // 0700, root's
        const QString folder = dir.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/CorvanBE.mdb");
        QVERIFY(makeBackEnd(path));
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        // In a process of its own that is the other account whole: its real user too,
        // by which the system answers some questions of a file's existence.
        const auto refusedAs = [&](const QString &file, db::ConnectMode mode, const QString &expected, const QString &not_) {
            return actAsAnotherAccount(other, othersGroup, {}, [&] {
                const QString refusal = openingRefusal(file, mode);
                if (refusal.contains(expected) && !refusal.contains(not_))
                    return true;
                qWarning("opened %s: %s", qPrintable(modeName(mode)), qPrintable(refusal));
                return false;
            });
        };
        for (const db::ConnectMode mode : {db::adModeUnknown, db::adModeShareExclusive, db::adModeRead})
            QVERIFY(refusedAs(path, mode, QLatin1Char('\'') + canonicalFolder + QLatin1String("' cannot be entered"),
                              QStringLiteral("Could not find")));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QVERIFY(refusedAs(folder + QStringLiteral("/missing.mdb"), db::adModeUnknown, QStringLiteral("Could not find file"),
                          QStringLiteral("cannot be entered")));
    }
};

QTEST_GUILESS_MAIN(TestForeignFiles)
#include "tst_foreign_files.moc"
