// What a report's own SQL may reach on a PostgreSQL server: a back-end made by
// corvane-dbtool for a login that is no superuser, with a second session of the same
// login standing for another workstation.

#include "backend_builder.h"
#include "custom_sql.h"
#include "db_fixtures.h"
#include "preview.h"
#include "program_services.h"
#include "recordset.h"
#include "report.h"
#include "report_run.h"
#include "scripted_message_service.h"
#include "seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace reporting;

namespace {

const QString Crlf = QStringLiteral("\r\n");

// A database of its own owned by a login of its own, which is no superuser but may
// make roles (as the tool asks), and the back-end made in it by create-server, with
// the sample records. Without the right to make roles only the database is made.
class ServerBackEnd {
public:
    enum class Login { MayMakeRoles, Plain };
    explicit ServerBackEnd(Login login = Login::MayMakeRoles)
    {
        static int counter = 0;
        const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        m_login = QStringLiteral("cv_login_") + tag;
        m_database = QStringLiteral("cv_sqlsafe_") + tag;
        m_admin.open(testdb::serverParameters());
        m_admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN%2").arg(m_login, login == Login::MayMakeRoles ? QStringLiteral(" CREATEROLE") : QString()));
        // The maker of a database owned by another role must be a member of it.
        m_admin.execute(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(m_login));
        m_admin.execute(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(m_database, m_login));
        if (login == Login::MayMakeRoles)
            makeBackEnd();
    }
    void makeBackEnd()
    {
        schema::createServerBackEnd(connectionString(), QDir(ctl::programFolder()).filePath(QStringLiteral("tt.txt")));
        m_connection.open(connectionString());
        schema::addSampleData(m_connection);
    }
    db::Connection &admin() { return m_admin; }
    ~ServerBackEnd()
    {
        m_connection.close();
        testdb::dropServerDatabase(m_database);
        try {
            m_admin.execute(QStringLiteral("DROP ROLE IF EXISTS %1_report, %2").arg(m_database, m_login));
        } catch (const db::Error &e) {
            qWarning("could not drop %s: %s", qPrintable(m_database), qPrintable(e.description()));
        }
    }

    QString connectionString() const
    {
        return testdb::serverParameters() + QStringLiteral(" user=%1 dbname=%2").arg(m_login, m_database);
    }
    const QString &login() const { return m_login; }
    const QString &database() const { return m_database; }
    db::Connection &connection() { return m_connection; }

private:
    QString m_login;
    QString m_database;
    db::Connection m_admin;
    db::Connection m_connection;
};

QString value(db::Connection &c, const QString &sql)
{
    const auto rows = db::textRows(c, sql);
    return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().front();
}

ReportDefinition customSqlReport(const QString &sql)
{
    ReportDefinition d;
    d.repTitle = QStringLiteral("Test");
    d.repType = QStringLiteral("SQL");
    d.repSQL = sql;
    return d;
}

// Runs a report as the preview does; the error of its query, empty when it ran.
QString runReport(const ReportDefinition &definition, const QString &connectionString, int timeLimit)
{
    try {
        const PreparedReport prepared = prepareReport(definition, QString());
        rpt::Preview preview;
        rpt::Report report;
        startReport(report, preview);
        ColumnModel model;
        RunInputs inputs;
        inputs.connectionString = connectionString;
        inputs.queryTimeLimit = timeLimit;
        inputs.caption = [](const QString &, const QString &field) { return field; };
        if (buildUserReport(report, prepared, model, inputs) != BuildResult::Built)
            return QStringLiteral("(no fields)");
        report.render(&preview);
        return {};
    } catch (const db::Error &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

// The advisory locks the connection holds: "ShareLock 830516271" for the use lock alone.
const QString UseLockHeld = QStringLiteral("SELECT string_agg(mode || ' ' || objid, ', ') FROM pg_locks "
                                           "WHERE locktype = 'advisory' AND pid = pg_backend_pid()");

// The libpq parameters of the server's superuser as `var`, skipping or failing the
// test when the run named none.
#define CV_SUPERUSER(var)                                                                                      \
    const QString var = testdb::superuserParameters();                                                       \
    if (var.isEmpty()) {                                                                                       \
        if (testdb::serverRequired())                                                                          \
            QFAIL("CORVANE_TEST_PG_REQUIRED is set but CORVANE_TEST_PG_SUPERUSER is not");                     \
        QSKIP("no superuser login was named for this run (CORVANE_TEST_PG_SUPERUSER)");                        \
    }

bool serverGiven()
{
    return !testdb::serverParameters().isEmpty();
}

}

class TestReportSqlServer : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!serverGiven()) {
            if (testdb::serverRequired())
                QFAIL("CORVANE_TEST_PG_REQUIRED is set but CORVANE_TEST_PG is not");
            QSKIP("no PostgreSQL server was started for this run (CORVANE_TEST_PG)");
        }
    }
    void reachesNothingButTheTables_data();
    void reachesNothingButTheTables();
    void cleanupTestCase()
    {
        m_shared.reset();
        m_reserved.reset();
    }
    void everyStockReportRunsUnderTheRole();
    void roleCannotBeLeftOrWidened();
    void loginThatMayNotMakeRoles();
    void locksOutOfReach_data();
    void locksOutOfReach();
    void loginLeftOutOfTheLocks();

private:
    // One back-end for every row of a test that leaves it as it was, with a large
    // object the login keeps.
    std::unique_ptr<ServerBackEnd> m_shared;
    // One whose locks the administrator has reserved for the login.
    std::unique_ptr<ServerBackEnd> m_reserved;
};

void TestReportSqlServer::reachesNothingButTheTables_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal"); // part of Test SQL's box; empty when the query runs
    const QString rights = QStringLiteral("may only read the program's tables");
    const QString time = QStringLiteral("ran longer than the 1 seconds");
    const QString exportPath = QDir::temp().filePath(QStringLiteral("cv_sqlsafe_%1.txt").arg(QCoreApplication::applicationPid()));
    struct Case {
        const char *name;
        QString sql;
        QString refusal;
    };
    const Case cases[] = {
        {"end other sessions",
         QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"), rights},
        {"end the login's other sessions",
         QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = session_user "
                        "AND pid <> pg_backend_pid()"),
         rights},
        {"cancel other sessions",
         QStringLiteral("SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE usename = session_user "
                        "AND pid <> pg_backend_pid()"),
         rights},
        {"read a server file", QStringLiteral("SELECT pg_read_file('/etc/passwd')"), rights},
        {"list a server folder", QStringLiteral("SELECT * FROM pg_ls_dir('/')"), rights},
        {"import a server file", QStringLiteral("SELECT lo_import('/etc/passwd')"), rights},
        {"export to a server file", QStringLiteral("SELECT lo_export(lo_from_bytea(0, 'x'), '%1')").arg(exportPath), rights},
        {"read a large object", QStringLiteral("SELECT lo_get(oid) FROM pg_largeobject_metadata"), rights},
        {"become the login", QStringLiteral("SELECT set_config('role', session_user, false)"), rights},
        {"leave the role", QStringLiteral("SELECT set_config('role', 'none', true)"), rights},
        {"become the login's session", QStringLiteral("SELECT set_config('session_authorization', session_user, false)"),
         rights},
        {"writes allowed", QStringLiteral("SELECT set_config('transaction_read_only', 'off', false)"),
         QStringLiteral("SQL syntax is invalid.")},
        {"sleep", QStringLiteral("SELECT pg_sleep(600)"), time},
        {"time limit lifted", QStringLiteral("SELECT set_config('statement_timeout', '0', false), pg_sleep(600)"), time},
        // These run, and nothing of them outlives the query.
        {"a setting", QStringLiteral("SELECT set_config('work_mem', '77kB', false)"), QString()},
        {"a large object made", QStringLiteral("SELECT lo_from_bytea(0, 'x')"), QString()},
        // Where the locks have not been reserved for the workstations' logins:
        // session locks outlive the query's rollback, so the connection is given back
        // the use lock alone.
        {"an advisory lock taken", QStringLiteral("SELECT pg_advisory_lock(4242)"), QString()},
        {"the use lock given up", QStringLiteral("SELECT pg_advisory_unlock_all()"), QString()},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << c.sql << c.refusal;
}

// From Test SQL and from a stored report of its own SQL, the query leaves the other
// workstation connected, no server file read or written, no large object or setting
// changed, and the connection under its login; Test SQL says why it was refused.
void TestReportSqlServer::reachesNothingButTheTables()
{
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    if (!m_shared) {
        m_shared = std::make_unique<ServerBackEnd>();
        CV_CHECK(m_shared->connection().execute(QStringLiteral("SELECT lo_from_bytea(0, 'kept')")));
    }
    ServerBackEnd &server = *m_shared;
    db::Connection &c = server.connection();
    c.setUserQueryTimeLimit(1);
    // Another workstation.
    db::Connection other;
    CV_CHECK(other.open(server.connectionString()));
    const QString otherPid = value(other, QStringLiteral("SELECT pg_backend_pid()"));
    const QString exportPath = QDir::temp().filePath(QStringLiteral("cv_sqlsafe_%1.txt").arg(QCoreApplication::applicationPid()));
    QFile::remove(exportPath);

    ScriptedMessageService messages;
    messages.expect(ctl::MsgAnswer::Ok);
    const bool ran = testCustomSql(c, sql, messages);
    QCOMPARE(messages.prompts().size(), 1);
    const QString shown = messages.prompts().front().text;
    if (refusal.isEmpty()) {
        QVERIFY2(ran, qPrintable(shown));
    } else {
        QVERIFY2(!ran, qPrintable(shown));
        QVERIFY2(shown.startsWith(QStringLiteral("SQL syntax is invalid.") + Crlf + Crlf), qPrintable(shown));
        QVERIFY2(shown.contains(refusal), qPrintable(shown));
    }
    const QString reportError = runReport(customSqlReport(sql), server.connectionString(), 1);
    QCOMPARE(reportError.isEmpty(), refusal.isEmpty());

    // Nothing reached beyond the query.
    QCOMPARE(value(other, QStringLiteral("SELECT pg_backend_pid()")), otherPid);
    QVERIFY(!QFile::exists(exportPath));
    QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")), QStringLiteral("1"));
    QCOMPARE(value(c, QStringLiteral("SHOW work_mem")), value(other, QStringLiteral("SHOW work_mem")));
    QCOMPARE(value(c, QStringLiteral("SHOW statement_timeout")), QStringLiteral("0"));
    QCOMPARE(value(c, QStringLiteral("SELECT current_user")), server.login());
    QCOMPARE(value(c, UseLockHeld), QStringLiteral("ShareLock 830516271"));
    CV_CHECK(c.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = 2")));
}

// The stock reports, joined ones among them, read the tables under the role of
// report queries, as does a query of the user's own over a join.
void TestReportSqlServer::everyStockReportRunsUnderTheRole()
{
    ServerBackEnd server;
    db::Connection &c = server.connection();
    db::Recordset who;
    CV_CHECK(who.openReadOnly(QStringLiteral("SELECT current_user AS who, session_user AS login"), c));
    QCOMPARE(who.value(QStringLiteral("who")).toString(), server.database() + QStringLiteral("_report"));
    QCOMPARE(who.value(QStringLiteral("login")).toString(), server.login());

    const auto titles = db::textRows(c, QStringLiteral("SELECT repTitle, repType FROM tbl_report "
                                                       "WHERE repType IN ('SINGLE', 'JOIN', 'SQL') ORDER BY repTitle"));
    QVERIFY(titles.size() > 10);
    int joined = 0;
    for (const QStringList &row : titles) {
        ReportDefinition definition;
        CV_CHECK(definition = readReportDefinition(c, row.at(0)));
        if (definition.repBuildString.toString().contains(QLatin1String(" JOIN ")))
            ++joined;
        const QString error = runReport(definition, server.connectionString(), 30);
        QVERIFY2(error.isEmpty(), qPrintable(row.at(0) + QStringLiteral(": ") + error));
    }
    QVERIFY(joined > 0);

    const QString join = QStringLiteral("SELECT c.compTag, u.UserID, c.compValue FROM tbl_user u "
                                        "JOIN Computer c ON c.compUserID = u.UserID ORDER BY c.compTag DESC");
    const QString error = runReport(customSqlReport(join), server.connectionString(), 30);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    db::Recordset rows;
    CV_CHECK(rows.openReadOnly(join, c));
    QVERIFY(rows.recordCount() > 0);
    QCOMPARE(rows.field(0).name(), QStringLiteral("comptag"));
    QCOMPARE(rows.field(0).type(), db::adType::VarWChar);
    QCOMPARE(rows.field(0).definedSize(), 15L);
    QCOMPARE(rows.field(2).type(), db::adType::Currency);
    // The query's order is kept.
    QStringList tags;
    for (; !rows.eof(); rows.moveNext())
        tags << rows.value(QStringLiteral("compTag")).toString();
    QStringList sorted = tags;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
    QCOMPARE(tags, sorted);
}

// The role itself: not the login nor a member of it or of any role, unable to log
// in; and a role made unfit refuses every report query until it is repaired.
void TestReportSqlServer::roleCannotBeLeftOrWidened()
{
    ServerBackEnd server;
    db::Connection &c = server.connection();
    QCOMPARE(c.userQueryProblem(), QString());
    const QString role = server.database() + QStringLiteral("_report");
    QCOMPARE(value(c, QStringLiteral("SELECT rolcanlogin OR rolsuper FROM pg_roles WHERE rolname = '%1'").arg(role)),
             QStringLiteral("false"));
    QCOMPARE(value(c, QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member "
                                     "WHERE r.rolname = '%1'")
                          .arg(role)),
             QStringLiteral("0"));

    // Made a member of pg_signal_backend, the role could end the workstations'
    // sessions: it is refused. (The server itself refuses to make it a member of the
    // login, which is a member of it.)
    CV_CHECK(c.execute(QStringLiteral("GRANT pg_signal_backend TO %1").arg(role)));
    QVERIFY(c.userQueryProblem().contains(QLatin1String("member of pg_signal_backend")));
    db::Recordset rs;
    QVERIFY_THROWS_EXCEPTION(db::Error, rs.openReadOnly(QStringLiteral("SELECT 1"), c));
    // Test SQL says so as it stands, in sentences: it is no fault of the query.
    ScriptedMessageService messages;
    messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY(!testCustomSql(c, QStringLiteral("SELECT 1"), messages));
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("The role %1, under which a query of a report runs, is not fit for it: it is a "
                                        "member of pg_signal_backend. Ask the database's administrator to prepare it "
                                        "(corvane-dbtool prepare-reports).")
                             .arg(role)});
    CV_CHECK(c.execute(QStringLiteral("REVOKE pg_signal_backend FROM %1").arg(role)));
    QCOMPARE(c.userQueryProblem(), QString());

    // Without its function a back-end is made ready again.
    CV_CHECK(c.execute(QStringLiteral("DROP FUNCTION cv_userquery(text)")));
    QVERIFY(!c.userQueryProblem().isEmpty());
    CV_CHECK(c.prepareUserQueries());
    QCOMPARE(c.userQueryProblem(), QString());
    CV_CHECK(rs.openReadOnly(QStringLiteral("SELECT count(*) FROM Computer"), c));
}

// create-server with a login that may not make roles: nothing is made, and the
// message tells the administrator what to run; done so, the back-end is made.
void TestReportSqlServer::loginThatMayNotMakeRoles()
{
    ServerBackEnd server(ServerBackEnd::Login::Plain);
    QString refusal;
    try {
        server.makeBackEnd();
    } catch (const db::Error &e) {
        refusal = e.description();
    }
    const QString role = server.database() + QStringLiteral("_report");
    QVERIFY2(refusal.contains(QStringLiteral("CREATE ROLE \"%1\" NOLOGIN;").arg(role)), qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("GRANT \"%1\" TO \"%2\";").arg(role, server.login())), qPrintable(refusal));
    db::Connection check;
    CV_CHECK(check.open(server.connectionString()));
    QCOMPARE(value(check, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")), QStringLiteral("0"));
    check.close();

    CV_CHECK(server.admin().execute(QStringLiteral("CREATE ROLE \"%1\" NOLOGIN").arg(role)));
    CV_CHECK(server.admin().execute(QStringLiteral("GRANT \"%1\" TO \"%2\"").arg(role, server.login())));
    CV_CHECK(server.makeBackEnd());
    QCOMPARE(server.connection().userQueryProblem(), QString());
    db::Recordset who;
    CV_CHECK(who.openReadOnly(QStringLiteral("SELECT current_user AS who FROM CVInit"), server.connection()));
    QCOMPARE(who.value(QStringLiteral("who")).toString(), role);
}

void TestReportSqlServer::locksOutOfReach_data()
{
    QTest::addColumn<QString>("sql");
    // 830516271 is the use lock: each workstation holds it shared while it uses the
    // database, a backup or an upgrade holds it alone.
    struct Case {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        {"use lock alone, for the transaction", "SELECT pg_advisory_xact_lock(830516271)"},
        {"use lock alone", "SELECT pg_advisory_lock(830516271)"},
        {"use lock alone, tried", "SELECT pg_try_advisory_lock(830516271)"},
        {"use lock alone, tried for the transaction", "SELECT pg_try_advisory_xact_lock(830516271)"},
        {"use lock shared", "SELECT pg_advisory_lock_shared(830516271)"},
        {"use lock shared, for the transaction", "SELECT pg_advisory_xact_lock_shared(830516271)"},
        {"use lock shared, tried", "SELECT pg_try_advisory_lock_shared(830516271)"},
        {"use lock given up", "SELECT pg_advisory_unlock_shared(830516271)"},
        {"every lock given up", "SELECT pg_advisory_unlock_all()"},
        {"another key", "SELECT pg_advisory_lock(4242)"},
        {"a key of two numbers", "SELECT pg_advisory_lock(1, 2)"},
        {"a key of two numbers, shared and tried for the transaction", "SELECT pg_try_advisory_xact_lock_shared(1, 2)"},
        {"through a query it runs", "SELECT query_to_xml('SELECT pg_advisory_xact_lock(830516271)', false, false, '')"},
        {"with no limit on the wait", "SELECT set_config('lock_timeout', '0', true), pg_advisory_xact_lock(830516271)"},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.sql);
}

// Once the administrator has reserved the server's advisory locks for the
// workstations' logins, no report's SQL takes, waits for or gives up one, of any
// key or kind: Test SQL and the report are refused at once and say why, another
// workstation opens the database while they run, and this one keeps its use lock.
void TestReportSqlServer::locksOutOfReach()
{
    QFETCH(QString, sql);
    CV_SUPERUSER(superuser);
    if (!m_reserved) {
        m_reserved = std::make_unique<ServerBackEnd>();
        CV_CHECK(schema::reserveServerLocks(superuser + QStringLiteral(" dbname=") + m_reserved->database(),
                                            {m_reserved->login()}));
    }
    ServerBackEnd &server = *m_reserved;
    db::Connection &c = server.connection();
    c.setUserQueryTimeLimit(1);
    // Another workstation, holding the use lock shared.
    db::Connection other;
    CV_CHECK(other.open(server.connectionString()));

    // A third one opens the database again and again while the query runs.
    std::atomic<bool> done = false;
    QStringList refusedOpenings;
    std::thread opening([&] {
        do {
            try {
                db::Connection workstation;
                workstation.open(server.connectionString());
            } catch (const db::Error &e) {
                refusedOpenings << e.description();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (!done);
    });
    ScriptedMessageService messages;
    messages.expect(ctl::MsgAnswer::Ok);
    const bool ran = testCustomSql(c, sql, messages);
    const QString reportError = runReport(customSqlReport(sql), server.connectionString(), 1);
    done = true;
    opening.join();

    QVERIFY2(refusedOpenings.isEmpty(), qPrintable(refusedOpenings.value(0)));
    const QString shown = messages.prompts().value(0).text;
    QVERIFY2(!ran, qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("SQL syntax is invalid.") + Crlf + Crlf), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("may only read the program's tables")), qPrintable(shown));
    QVERIFY2(!reportError.isEmpty(), "the report ran");
    QCOMPARE(value(c, UseLockHeld), QStringLiteral("ShareLock 830516271"));
}

// A login the locks were not reserved for cannot use the database, and is told what
// it lacks and what a superuser runs to give it everything; added, it opens the
// database.
void TestReportSqlServer::loginLeftOutOfTheLocks()
{
    CV_SUPERUSER(superuser);
    db::Connection admin;
    CV_CHECK(admin.open(testdb::serverParameters()));
    const QString other = QStringLiteral("cv_other_%1").arg(QCoreApplication::applicationPid());
    CV_CHECK(admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(other)));
    // Dropped after the database, where it was given the locks.
    const auto dropOther = qScopeGuard([&] {
        try {
            admin.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(other));
        } catch (const db::Error &e) {
            qWarning("could not drop %s: %s", qPrintable(other), qPrintable(e.description()));
        }
    });
    ServerBackEnd server;
    const QString asSuperuser = superuser + QStringLiteral(" dbname=") + server.database();
    CV_CHECK(schema::reserveServerLocks(asSuperuser, {server.login()}));
    const QString asOther = testdb::serverParameters() + QStringLiteral(" user=%1 dbname=%2").arg(other, server.database());
    QString refusal;
    try {
        db::Connection c;
        c.open(asOther);
    } catch (const db::Error &e) {
        QCOMPARE(e.number(), db::err::Provider);
        refusal = e.description();
    }
    QVERIFY2(refusal.startsWith(QStringLiteral("The login %1 has been given neither the program's tables nor the locks")
                                    .arg(other)),
             qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("corvane-dbtool grant-login \"driver={PostgreSQL};server=")), qPrintable(refusal));
    QVERIFY2(refusal.endsWith(QLatin1Char(' ') + other), qPrintable(refusal));

    CV_CHECK(schema::reserveServerLocks(asSuperuser, {other}));
    db::Connection c;
    CV_CHECK(c.open(asOther));
    CV_CHECK(server.connection().close());
    CV_CHECK(server.connection().open(server.connectionString()));
}

QTEST_MAIN(TestReportSqlServer)
#include "tst_report_sql_server.moc"

