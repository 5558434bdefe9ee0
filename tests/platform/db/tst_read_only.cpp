#include "db_fixtures.h"
#include "engine.h"
#include "recordset.h"

#include <QTest>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

// The error a row expects when the engine itself refuses the statement, by a number
// of its own kind; 0 when the statement runs.
constexpr long EngineError = 1;

void createComputers(TestDatabase &t)
{
    t.createTable(QStringLiteral("Computer"), {{QStringLiteral("compTag"), ColumnType::Text, 15},
                                               {QStringLiteral("compName"), ColumnType::Text, 50}});
    t.exec(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('PC1', 'one')"));
    t.exec(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('PC2', 'two')"));
    if (t.isPostgres()) {
        t.exec(QStringLiteral("CREATE SEQUENCE cv_seq"));
        // The role of user queries is given the new table, as an upgrade's are.
        t.connection().prepareUserQueries();
    }
}

long count(db::Connection &connection, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, connection);
    return rs.field(0).value().toLongLong();
}

// The connection is as it was before the query: no transaction, writes allowed and
// written, on PostgreSQL the use lock its only advisory lock and the sequence not
// drawn from; and the table still holds its two rows.
void checkLeftAsItWas(TestDatabase &t)
{
    db::Connection &c = t.connection();
    QVERIFY(!c.inTransaction());
    QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM Computer")), 2L);
    if (t.isPostgres()) {
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                         "AND pid = pg_backend_pid()")),
                 1L);
        QCOMPARE(count(*t.connect(), QStringLiteral("SELECT nextval('cv_seq')")), 1L);
    } else {
        QCOMPARE(count(c, QStringLiteral("PRAGMA query_only")), 0L);
    }
    CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC3')")));
    CV_CHECK(c.execute(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC3'")));
}

// The users' table with one stored password; on the server the role of user queries
// is prepared again once the tables are made, as a new back-end's is.
const QString StoredPassword = QStringLiteral("104101108108111");

void createUsers(TestDatabase &t)
{
    t.createTable(QStringLiteral("tbl_user"), {{QStringLiteral("userID"), ColumnType::Text, 15},
                                               {QStringLiteral("userFname"), ColumnType::Text, 50},
                                               {QStringLiteral("userPassword"), ColumnType::Text, 100}});
    t.exec(QStringLiteral("INSERT INTO tbl_user (userID, userFname, userPassword) VALUES ('admin', 'Ann', '%1')")
               .arg(StoredPassword));
    if (t.isPostgres())
        t.connection().prepareUserQueries();
}

}

class TestReadOnly : public QObject {
    Q_OBJECT

private slots:
    void queriesThatMayOnlyRead_data();
    void queriesThatMayOnlyRead();
    void engineRefusesWhatTheTextCheckMisses_data();
    void engineRefusesWhatTheTextCheckMisses();
    void refusedInsideATransaction_data() { testdb::addEngineRows(); }
    void refusedInsideATransaction();
    void passwordsOutOfReach_data();
    void passwordsOutOfReach();
    void fileStatisticsOutOfReach_data();
    void fileStatisticsOutOfReach();
};

void TestReadOnly::queriesThatMayOnlyRead_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<long>("error");
    QTest::addColumn<long>("rows");
    const long refused = db::err::CommandText;
    struct Case {
        const char *name;
        const char *sql;
        long error;
        long rows;
        const char *onlyOn;
    };
    const Case cases[] = {
        {"drop", "DROP TABLE Computer", refused, 0, nullptr},
        {"insert", "INSERT INTO Computer (compTag) VALUES ('PC9')", refused, 0, nullptr},
        {"update", "UPDATE Computer SET compName = 'x'", refused, 0, nullptr},
        {"second statement", "select 1; delete from Computer", refused, 0, nullptr},
        {"block comment before a delete", "/* x */ DELETE FROM Computer", refused, 0, nullptr},
        {"line comment before a delete", "-- x\r\nDELETE FROM Computer", refused, 0, nullptr},
        {"empty", "", refused, 0, nullptr},
        {"comments only", " /* a */ -- b", refused, 0, nullptr},
        // Texts that begin as a query and write all the same: the engine refuses them.
        {"delete inside with", "WITH d AS (DELETE FROM Computer RETURNING *) SELECT * FROM d", EngineError, 0, nullptr},
        {"with before a delete", "WITH d AS (SELECT 1) DELETE FROM Computer", EngineError, 0, nullptr},
        {"select into", "SELECT * INTO Copy FROM Computer", EngineError, 0, nullptr},
        {"writing function", "SELECT nextval('cv_seq')", EngineError, 0, "postgres"},
        // The server's advisory locks are reserved for the workstations' logins.
        {"advisory lock taken", "SELECT pg_advisory_lock(4242)", EngineError, 0, "postgres"},
        {"use lock given up", "SELECT pg_advisory_unlock_all()", EngineError, 0, "postgres"},
        {"select", "SELECT compTag FROM Computer", 0, 2, nullptr},
        {"ending in a semicolon and comments", "SELECT compTag FROM Computer; -- all\r\n/* done */ ;", 0, 2, nullptr},
        {"comments before", "/* a */ -- b\r\n  select count(*) from Computer", 0, 1, nullptr},
        {"with", "WITH c AS (SELECT compTag FROM Computer) SELECT * FROM c", 0, 2, nullptr},
        {"semicolons quoted", "SELECT 'it''s; fine', compTag AS \"a;b\" FROM Computer", 0, 2, nullptr},
        {"semicolons in dollar and escaped quotes", "SELECT $q$; DELETE$q$, E'\\'; ' FROM Computer", 0, 2, "postgres"},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            if (!c.onlyOn || engine == QLatin1String(c.onlyOn))
                QTest::addRow("%s, %s", qPrintable(engine), c.name)
                    << engine << QString::fromUtf8(c.sql) << c.error << c.rows;
}

void TestReadOnly::queriesThatMayOnlyRead()
{
    QFETCH(QString, sql);
    QFETCH(long, error);
    QFETCH(long, rows);
    CV_OPEN_TEST_DB(t);
    createComputers(t);
    db::Recordset rs;
    if (error == 0) {
        CV_CHECK(rs.openReadOnly(sql, t.connection()));
        QCOMPARE(rs.recordCount(), rows);
        QCOMPARE(rs.lockType(), db::adLockReadOnly);
    } else if (error == EngineError) {
        QVERIFY_THROWS_EXCEPTION(db::Error, rs.openReadOnly(sql, t.connection()));
    } else {
        CV_EXPECT_ERROR(rs.openReadOnly(sql, t.connection()), error);
    }
    checkLeftAsItWas(t);
}

void TestReadOnly::engineRefusesWhatTheTextCheckMisses_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s, second query", qPrintable(engine)) << engine << QStringLiteral("SELECT 1; SELECT 2");
        QTest::addRow("%s, delete", qPrintable(engine)) << engine << QStringLiteral("DELETE FROM Computer");
    }
}

// Past the check of the text, the engine still takes one statement that only reads.
void TestReadOnly::engineRefusesWhatTheTextCheckMisses()
{
    QFETCH(QString, sql);
    CV_OPEN_TEST_DB(t);
    createComputers(t);
    QVERIFY_THROWS_EXCEPTION(db::Error, t.connection().engine().runReadOnly(sql, 30));
    checkLeftAsItWas(t);
}

// The query's own transaction would end the open one: it is refused, the open one
// goes on, and a recordset opened read-only cannot be read again in it either.
void TestReadOnly::refusedInsideATransaction()
{
    CV_OPEN_TEST_DB(t);
    createComputers(t);
    db::Connection &c = t.connection();
    db::Recordset rs;
    CV_CHECK(rs.openReadOnly(QStringLiteral("SELECT compTag FROM Computer"), c));
    CV_CHECK(c.beginTrans());
    CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC3')")));
    db::Recordset other;
    CV_EXPECT_ERROR(other.openReadOnly(QStringLiteral("SELECT compTag FROM Computer"), c), db::err::TransactionActive);
    CV_EXPECT_ERROR(rs.requery(), db::err::TransactionActive);
    QVERIFY(c.inTransaction());
    CV_CHECK(c.commitTrans());
    QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM Computer")), 3L);
    CV_CHECK(rs.requery());
    QCOMPARE(rs.recordCount(), 3L);
}

void TestReadOnly::passwordsOutOfReach_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("password"); // the query reads the passwords' column
    QTest::addColumn<long>("rows");     // the rows it returns where it runs
    struct Case {
        const char *name;
        const char *sql;
        bool password;
        long rows;
    };
    const Case cases[] = {
        {"the column", "SELECT userID, userPassword FROM tbl_user", true, 1},
        {"every column", "SELECT * FROM tbl_user", true, 1},
        {"spelled otherwise", "select USERPASSWORD from TBL_USER", true, 1},
        {"in a condition", "SELECT userID FROM tbl_user WHERE userPassword LIKE '1%'", true, 0},
        {"through a subquery", "WITH p AS (SELECT userPassword AS x FROM tbl_user) SELECT x FROM p", true, 1},
        {"other columns", "SELECT userID, userFname FROM tbl_user", false, 1},
        {"counted", "SELECT count(*) FROM tbl_user", false, 1},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s, %s", qPrintable(engine), c.name)
                << engine << QString::fromUtf8(c.sql) << c.password << c.rows;
}

// A query typed by a user never returns a stored password. SQLite reads the column
// as Null; the server refuses a query that reads it and says why. The other columns
// are read as always, and the program itself still reads the password.
void TestReadOnly::passwordsOutOfReach()
{
    QFETCH(QString, sql);
    QFETCH(bool, password);
    QFETCH(long, rows);
    CV_OPEN_TEST_DB(t);
    createUsers(t);
    db::Connection &c = t.connection();
    db::Recordset rs;
    if (password && t.isPostgres()) {
        try {
            rs.openReadOnly(sql, c);
            QFAIL("the query ran");
        } catch (const db::Error &e) {
            QVERIFY2(e.description().contains(QLatin1String("may not read the users' passwords")),
                     qPrintable(e.description()));
        }
    } else {
        CV_CHECK(rs.openReadOnly(sql, c));
        QCOMPARE(rs.recordCount(), rows);
        for (; !rs.eof(); rs.moveNext())
            for (int i = 0; i < rs.fieldCount(); ++i)
                QVERIFY(rs.field(i).value().toString() != StoredPassword);
    }
    QVERIFY(!c.inTransaction());
    db::Recordset own;
    CV_CHECK(own.open(QStringLiteral("SELECT userPassword FROM tbl_user WHERE userID = 'admin'"), c));
    QCOMPARE(own.field(0).value().toString(), StoredPassword);
}

void TestReadOnly::fileStatisticsOutOfReach_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal"); // part of the refusal; empty when the query runs
    const QString tables = QStringLiteral("A query of a report may only read the program's tables");
    // Refused by this program where the engine offers them, by the engine where not.
    const QString either = QStringLiteral("*");
    QTest::newRow("page statistics of the users' table")
        << QStringLiteral("SELECT name, payload FROM dbstat WHERE name = 'tbl_user'") << tables;
    QTest::newRow("payload in a condition")
        << QStringLiteral("SELECT count(*) FROM dbstat WHERE name = 'tbl_user' AND payload > 0") << tables;
    QTest::newRow("page statistics counted") << QStringLiteral("SELECT count(*) FROM dbstat") << tables;
    QTest::newRow("page statistics through a subquery")
        << QStringLiteral("WITH s AS (SELECT * FROM dbstat) SELECT max(payload) FROM s") << tables;
    QTest::newRow("the file's pages counted") << QStringLiteral("SELECT * FROM pragma_page_count()") << tables;
    QTest::newRow("free pages counted") << QStringLiteral("SELECT * FROM pragma_freelist_count()") << tables;
    QTest::newRow("the connection's statements") << QStringLiteral("SELECT sql FROM sqlite_stmt") << tables;
    QTest::newRow("pages") << QStringLiteral("SELECT data FROM sqlite_dbpage") << either;
    QTest::newRow("a row's place in the file") << QStringLiteral("SELECT sqlite_offset(userID) FROM tbl_user") << either;
    // What shows no stored row still runs.
    QTest::newRow("the users' columns") << QStringLiteral("SELECT count(*) FROM pragma_table_info('tbl_user')")
                                        << QString();
    QTest::newRow("a value taken apart") << QStringLiteral("SELECT value FROM json_each('[1, 2]')") << QString();
}

// The size of a stored row gives away the length of its password. A query typed by
// a user on a file back-end learns nothing of the file's pages, of where a row lies
// in it, or of the statements the connection keeps: such a query is refused and says
// why.
void TestReadOnly::fileStatisticsOutOfReach()
{
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    TestDatabase t(QStringLiteral("sqlite"));
    QVERIFY2(t.ready(), qPrintable(t.failReason()));
    createUsers(t);
    db::Connection &c = t.connection();
    // The program's own read beside it, kept prepared on the connection.
    db::Recordset own;
    CV_CHECK(own.open(QStringLiteral("SELECT userPassword FROM tbl_user WHERE userID = 'admin'"), c));
    db::Recordset rs;
    if (refusal.isEmpty()) {
        CV_CHECK(rs.openReadOnly(sql, c));
        QVERIFY(rs.recordCount() > 0);
    } else {
        try {
            rs.openReadOnly(sql, c);
            QFAIL("the query ran");
        } catch (const db::Error &e) {
            QVERIFY2(refusal == QLatin1String("*") || e.description().startsWith(refusal), qPrintable(e.description()));
        }
    }
    // The program itself still reads what it needs.
    CV_CHECK(own.requery());
    QCOMPARE(own.field(0).value().toString(), StoredPassword);
    QVERIFY(count(c, QStringLiteral("SELECT count(*) FROM dbstat")) > 0);
}

QTEST_GUILESS_MAIN(TestReadOnly)
#include "tst_read_only.moc"
