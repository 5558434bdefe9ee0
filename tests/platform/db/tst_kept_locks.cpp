#include "connection_string.h"
#include "db_fixtures.h"
#include "outside_writer.h"
#include "recordset.h"
#include "swap_on_open.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cstring>

#include <sqlite3.h>
#include <unistd.h>

// A connection of the program holds SQLite's locks on the back-end file while it
// writes or reads, and another process (another workstation, the sqlite3 shell) must
// find them held, whatever else the program does meanwhile in the same process: a
// report opening and closing a connection of its own on the same back-end, as it does
// for each run.

namespace {

constexpr int Rows = 200;
constexpr int FirstRows = 10;

// What another process's write does now: SQLite's result code of
// "BEGIN IMMEDIATE; <sql>; COMMIT" there, through SQLite alone and waiting for no lock.
int writeFromAnotherProcess(const QString &path, const QString &sql)
{
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--commit-outside"), path, QStringLiteral("BEGIN IMMEDIATE; %1; COMMIT").arg(sql)});
    // As long as it takes: a hang ends at the program's time limit, with its stack.
    if (!other.waitForFinished(-1) || other.exitStatus() != QProcess::NormalExit)
        return -1;
    return other.exitCode();
}

// How many descriptors of the file at `path` the process has open.
int descriptorsOf(const QString &path)
{
    const QByteArray file = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    int open = 0;
    for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(descriptors.filePath(descriptor)).constData(), target, sizeof target);
        open += length > 0 && QByteArray(target, int(length)) == file;
    }
    return open;
}

// Table t of the test database: Rows rows, each with x = 1.
void makeRows(testdb::TestDatabase &t)
{
    t.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x INTEGER)"));
    t.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO t SELECT i, 1 FROM n")
               .arg(Rows));
}

// A list of t's rows on `connection` that has read its first rows only: its statement
// still steps, holding SQLite's shared lock.
void openList(db::Recordset &list, db::Connection &connection)
{
    list.setCacheSize(FirstRows);
    list.open(QStringLiteral("SELECT x FROM t ORDER BY id"), connection, db::adOpenForwardOnly, db::adLockReadOnly,
              db::adAsyncFetch);
}

// The sum of x over the list's rows from the current one, read to its end.
long long sumOfRows(db::Recordset &list)
{
    long long sum = 0;
    for (; !list.eof(); list.moveNext())
        sum += list.value(QStringLiteral("x")).toLongLong();
    return sum;
}

long long sumOf(db::Connection &connection)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT sum(x) AS s FROM t"), connection);
    return rs.value(QStringLiteral("s")).toLongLong();
}

}

class TestKeptLocks : public QObject {
    Q_OBJECT

private slots:
    void anotherConnectionOpenedAndClosedLeavesTheLocksHeld_data()
    {
        QTest::addColumn<bool>("writing");    // the first connection writes; otherwise a list of it still reads
        QTest::addColumn<int>("secondMode");  // the mode of the connection opened and closed meanwhile
        QTest::newRow("a write transaction, a second connection that may write") << true << int(db::adModeUnknown);
        QTest::newRow("a write transaction, a second connection that only reads") << true << int(db::adModeRead);
        QTest::newRow("a list still read, a second connection that may write") << false << int(db::adModeUnknown);
        QTest::newRow("a list still read, a second connection that only reads") << false << int(db::adModeRead);
    }

    // The first connection holds SQLite's reserved lock (a write transaction) or its
    // shared lock (a list whose statement is still stepping past its first rows); a
    // second connection is opened on the same back-end and closed. Another process's
    // write is still told the file is locked, and nothing is lost: the first
    // connection's commit lands, and its list reads the rows as they were.
    void anotherConnectionOpenedAndClosedLeavesTheLocksHeld()
    {
        QFETCH(bool, writing);
        QFETCH(int, secondMode);
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        QVERIFY2(t.ready(), qPrintable(t.failReason()));
        const QString path = db::parseConnectionString(t.connectionString()).path;
        CV_CHECK(makeRows(t));
        db::Connection &first = t.connection();

        db::Recordset list;
        if (writing) {
            CV_CHECK(first.beginTrans());
            CV_CHECK(t.exec(QStringLiteral("UPDATE t SET x = 2")));
        } else {
            CV_CHECK(openList(list, first));
        }

        CV_CHECK(t.connect(secondMode)->close());

        QCOMPARE(writeFromAnotherProcess(path, QStringLiteral("UPDATE t SET x = x + 10")), SQLITE_BUSY);
        if (writing) {
            CV_CHECK(first.commitTrans());
            QCOMPARE(sumOf(first), 2LL * Rows);
        } else {
            QCOMPARE(sumOfRows(list), 1LL * Rows);
            list.close();
        }
        // The other process now writes, once no lock is held.
        QCOMPARE(writeFromAnotherProcess(path, QStringLiteral("UPDATE t SET x = x + 10")), SQLITE_OK);
        QCOMPARE(sumOf(first), (writing ? 12LL : 11LL) * Rows);
    }

    // The second connection's look meets the file the first one holds, and by the time
    // it has its lock another file has taken the name (another workstation replaced
    // the back-end): it starts again on that file, and what it opened of the first
    // file goes without ending the first connection's lock there.
    void anotherConnectionStartingAgainOnAReplacedFileLeavesTheLocksHeld()
    {
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        QVERIFY2(t.ready(), qPrintable(t.failReason()));
        const QString path = QFileInfo(db::parseConnectionString(t.connectionString()).path).canonicalFilePath();
        const QString moved = path + QStringLiteral(".moved");
        const QString replacement = path + QStringLiteral(".new");
        CV_CHECK(makeRows(t));
        QVERIFY(QFile::copy(path, replacement));
        db::Recordset list;
        CV_CHECK(openList(list, t.connection()));
        {
            const SwapOnOpen swap(path, [&] {
                QVERIFY(QFile::rename(path, moved));
                QVERIFY(QFile::rename(replacement, path));
            });
            QVERIFY(swap.registered());
            CV_CHECK(t.connect()->close());
            QVERIFY2(swap.swapped(), "the back-end's name was not swapped");
        }

        QCOMPARE(writeFromAnotherProcess(moved, QStringLiteral("UPDATE t SET x = x + 10")), SQLITE_BUSY);
        QCOMPARE(sumOfRows(list), 1LL * Rows);
    }

    // The descriptors kept for the first connection's sake are taken again by the
    // next opening: however often a second connection opens and closes beside the
    // first, no more of them stay open than after the first time; and they go with
    // the last connection on the file.
    void descriptorsKeptAreTakenAgainAndGoWithTheLastConnection_data()
    {
        QTest::addColumn<int>("secondMode");
        QTest::newRow("a second connection that may write") << int(db::adModeUnknown);
        QTest::newRow("a second connection that only reads") << int(db::adModeRead);
    }

    void descriptorsKeptAreTakenAgainAndGoWithTheLastConnection()
    {
        QFETCH(int, secondMode);
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        QVERIFY2(t.ready(), qPrintable(t.failReason()));
        const QString path = db::parseConnectionString(t.connectionString()).path;
        CV_CHECK(t.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
        CV_CHECK(t.connect(secondMode)->close());
        const int once = descriptorsOf(path);
        for (int i = 0; i < 5; ++i)
            CV_CHECK(t.connect(secondMode)->close());
        QCOMPARE(descriptorsOf(path), once);
        t.connection().close();
        QCOMPARE(descriptorsOf(path), 0);
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--commit-outside") == 0)
        return commitOutside(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
    QCoreApplication app(argc, argv);
    TestKeptLocks test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kept_locks.moc"
