#pragma once

#include "connection.h"
#include "error.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// Runs a statement of the data layer; on a database error fails the test with the
// statement, the error number and the engine's description.
#define CV_CHECK(statement)                                                                                    \
    do {                                                                                                       \
        try {                                                                                                  \
            statement;                                                                                         \
        } catch (const db::Error &cvError) {                                                                   \
            QFAIL(qPrintable(QStringLiteral("%1 failed: %2 %3").arg(QLatin1String(#statement)).arg(cvError.number()) \
                                 .arg(cvError.description())));                                                \
        }                                                                                                      \
    } while (0)

// A test of passwords needs a server that asks `login` for one: scripts/test.sh makes
// it ask; one that trusts the login is told as the reason to skip.
#define CV_REQUIRE_PASSWORD_ASKED(login)                                                                        \
    do {                                                                                                       \
        const QString cvAsked = testdb::passwordAskedOf(login);                                                \
        if (!cvAsked.isEmpty())                                                                                \
            QFAIL(qPrintable(cvAsked));                                                                        \
        if (cvAsked.isNull())                                                                                  \
            QSKIP(qPrintable(QStringLiteral("the server asks the login %1 for no password (its pg_hba.conf "   \
                                            "trusts it); scripts/test.sh sets it to scram-sha-256")            \
                                 .arg(login)));                                                                \
    } while (0)

// Expects the statement to raise the database error of the given number.
#define CV_EXPECT_ERROR(statement, expectedNumber)                                                             \
    do {                                                                                                       \
        long cvNumber = 0;                                                                                     \
        QString cvDescription;                                                                                 \
        try {                                                                                                  \
            statement;                                                                                         \
        } catch (const db::Error &cvError) {                                                                   \
            cvNumber = cvError.number();                                                                       \
            cvDescription = cvError.description();                                                             \
        }                                                                                                      \
        if (cvNumber != long(expectedNumber))                                                                  \
            QFAIL(qPrintable(QStringLiteral("%1: expected error %2, got %3 %4").arg(QLatin1String(#statement))      \
                                 .arg(long(expectedNumber)).arg(cvNumber).arg(cvDescription)));                \
    } while (0)

namespace testdb {

// The engines a database test runs on, as rows of a Qt Test data table (column
// "engine"): "sqlite" and "postgres". The PostgreSQL row is skipped when the test
// run started no server, and fails when one was started but cannot be used.
void addEngineRows();
QStringList engines();

// Makes a back-end's contents on a connection to a new database of the engine,
// after the engine's database setup (on PostgreSQL the citext extension and the
// statistics aggregates) has run.
using BackEndBuilder = std::function<void(db::Connection &)>;

// A database for one test: a SQLite file in a temporary folder, or a PostgreSQL
// database of its own that is dropped again afterwards.
//
// A back-end is a copy of a template that the test program makes once per engine and
// keeps until it ends (see copyTemplate): a PostgreSQL database cloned with CREATE
// DATABASE … TEMPLATE, or a copy of a SQLite file. An empty PostgreSQL database is a
// clone too, of one whose setup (CREATE EXTENSION citext) alone costs more than the
// clone; a sample back-end costs over a thousand statements to build.
class TestDatabase {
public:
    // A fresh, empty database of the engine of the current data row; on a PostgreSQL
    // row without a server it skips, through QSKIP in the calling test (see CV_OPEN_TEST_DB).
    explicit TestDatabase(const QString &engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Replaces the database with a copy of the program's template of that name, which
    // `build` makes the first time a test of this program asks for it on this engine
    // (one name must always stand for the same contents), and opens the fixture's
    // connection on the copy. Call it before other connections are opened on the
    // database: on PostgreSQL they are ended with it. Throws db::Error when the copy
    // cannot be made.
    void copyTemplate(const QString &templateName, const BackEndBuilder &build);

    bool ready() const { return m_ready; }
    const QString &skipReason() const { return m_skipReason; }
    const QString &failReason() const { return m_failReason; }
    bool isPostgres() const { return m_postgres; }
    const QString &connectionString() const { return m_connectionString; }
    db::Connection &connection() { return m_connection; }
    // A further connection on the same database.
    std::unique_ptr<db::Connection> connect(int mode = 0) const;
    void exec(const QString &sql);
    // Creates a table from (name, type, width) columns with the engine's dialect; the
    // first column is the primary key unless keyless is set. Constraints are added
    // as written ("CONSTRAINT x FOREIGN KEY …").
    struct ColumnSpec {
        QString name;
        db::ColumnType type;
        int width = 0;
    };
    void createTable(const QString &table, const std::vector<ColumnSpec> &columns, bool keyless = false,
                     const QStringList &constraints = {});

private:
    void create(const QString &templateName, const BackEndBuilder &build);
    void dropDatabase();

    bool m_ready = false;
    bool m_postgres = false;
    QString m_skipReason;
    QString m_failReason;
    QString m_connectionString;
    QString m_databaseName;
    std::unique_ptr<QTemporaryDir> m_dir;
    db::Connection m_connection;
};

// The libpq parameters of the test server, empty when the run started none. Its login
// may make databases and roles.
QString serverParameters();
// Those of its superuser, empty when the run named none.
QString superuserParameters();
// The same with the login that the test back-ends belong to and that the program
// connects with: CORVANE_TEST_PG_WORKSTATION, a login that may not make roles, as a
// workstation's should not, and that the login of serverParameters() may act as.
// serverParameters() when the run names none.
QString workstationParameters();
bool serverRequired();

// Whether the test server asks `login` for a password: a null text when it lets the
// login in without one, an empty one when it refuses it for want of one, else what
// went wrong otherwise. No password is given, not even one from the environment or a
// password file.
QString passwordAskedOf(const QString &login);
// Drops a database of the test server that a test made, ending the sessions left on
// it and trying again for a while when the server refuses (see the definition).
void dropServerDatabase(const QString &database);

}

// Opens the test database of the current row as `var`, skipping or failing the test as its engine requires.
#define CV_OPEN_TEST_DB(var)                                                                                   \
    QFETCH(QString, engine);                                                                                   \
    testdb::TestDatabase var(engine);                                                                          \
    if (!var.failReason().isEmpty())                                                                           \
        QFAIL(qPrintable(var.failReason()));                                                                   \
    if (!var.ready())                                                                                          \
        QSKIP(qPrintable(var.skipReason()))
