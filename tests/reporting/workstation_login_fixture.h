#pragma once

// Workstation logins of a PostgreSQL back-end as the README prepares them: the
// server's superuser makes the owner login (which may not make roles), its database
// and the role of report queries; the owner makes the back-end with corvane-dbtool
// create-server; every further workstation login is made by the superuser and given
// what it needs with corvane-dbtool grant-login.
// What the programs of these tests share: the server's back-ends made as the README
// says, the tool run as the administrator, the starts of the program and the roads
// to the reports, and the test class they derive their own from.

#include "connection_string.h"
#include "custom_sql.h"
#include "frm_teeChart.h"
#include "frm_vsPrint.h"
#include "list_fixture.h"
#include "preview.h"
#include "recordset.h"
#include "reporting_windows.h"
#include "seed.h"
#include "server_login.h"
#include "window_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace workstation_login {

QString superuserParameters();

struct ToolRun {
    int exitCode = -1;
    QString err;
};

QString toolPath();

ToolRun runTool(const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

QString firstValue(db::Connection &c, const QString &sql);

// Runs a printed block whole, as psql runs one pasted into it, on the connection
// given (libpq's key=value form), stopping at the first error: after the session
// has become the role given (as a statement names it) where one is. psql runs in
// the folder given, where a shell it starts would leave its files.
ToolRun runPasted(const QString &connection, const QString &block, const QString &asRole, const QString &folder);

// The part of a text that the program gives to run: from the first line set in by
// two spaces to the tool's last line ("Then run corvane-dbtool …") or the end.
QString printedBlock(const QString &text);

// A name as a statement takes it.
QString quotedName(QString name);

// A database of its own on the test server (of the name given, or one of its own), and
// the logins and roles made for it, all dropped again by the superuser.
class RecipeBackEnd {
public:
    enum class Database { OwnedByTheLogin, OwnedByTheSuperuser };
    explicit RecipeBackEnd(Database database = Database::OwnedByTheLogin, const QString &name = {})
    {
        static int counter = 0;
        m_tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        m_owner = QStringLiteral("cv_owner_") + m_tag;
        m_database = name.isEmpty() ? QStringLiteral("cv_recipe_") + m_tag : name;
        m_reportRole = m_database + QStringLiteral("_report");
        m_super.open(superuserParameters());
        m_super.execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(m_owner));
        m_super.execute(QStringLiteral("CREATE DATABASE %1%2")
                            .arg(quotedName(m_database),
                                 database == Database::OwnedByTheLogin ? QStringLiteral(" OWNER ") + m_owner : QString()));
    }
    ~RecipeBackEnd()
    {
        try {
            m_super.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(m_database)));
            for (const QString &role : m_roles + QStringList{m_owner, reportRole()})
                m_super.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quotedName(role)));
        } catch (const db::Error &e) {
            qWarning("could not drop %s: %s", qPrintable(m_database), qPrintable(e.description()));
        }
    }

    // The superuser's step before create-server: the role of report queries, granted
    // to the owner unless told otherwise.
    void makeReportRole(bool granted = true)
    {
        db::Connection c;
        c.open(superuserOn(m_database));
        c.execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(reportRole()));
        if (granted)
            c.execute(QStringLiteral("GRANT %1 TO %2").arg(reportRole(), m_owner));
    }
    ToolRun createServer() const { return runTool({QStringLiteral("create-server"), connectionString(m_owner)}); }
    void addSampleData() const
    {
        db::Connection c;
        c.open(connectionString(m_owner));
        schema::addSampleData(c);
    }
    // A role made by the superuser with these attributes; dropped with the back-end.
    QString addRole(const QString &kind, const QString &attributes)
    {
        const QString name = QStringLiteral("cv_%1_%2_%3").arg(kind, m_tag).arg(m_roles.size());
        m_super.execute(QStringLiteral("CREATE ROLE %1 %2").arg(name, attributes));
        m_roles << name;
        return name;
    }
    void asSuperuser(const QString &sql) { m_super.execute(sql); }
    db::Connection &asSuperuserConnection() { return m_super; }
    ToolRun grantLogin(const QString &login) const
    {
        return runTool({QStringLiteral("grant-login"), superuserOn(m_database), login});
    }
    // The superuser's step after create-server: the server's locks reserved for the logins.
    void reserveLocks(const QStringList &logins) const
    {
        const ToolRun run = runTool(QStringList{QStringLiteral("reserve-locks"), superuserOn(m_database)} + logins);
        if (run.exitCode != 0)
            qFatal("reserve-locks failed: %s", qPrintable(run.err));
    }

    QString connectionString(const QString &login) const
    {
        return testdb::serverParameters() + QStringLiteral(" user=%1 dbname=%2").arg(login, m_database);
    }
    QString superuserOn(const QString &database) const
    {
        return superuserParameters() + QStringLiteral(" dbname=") + database;
    }
    const QString &owner() const { return m_owner; }
    const QString &database() const { return m_database; }
    // The role of report queries: "<database>_report", or the role a statement of
    // corvane-dbtool's made.
    const QString &reportRole() const { return m_reportRole; }
    void setReportRole(const QString &role) { m_reportRole = role; }
    // A role made on the way (by the statements a tool printed); dropped with the back-end.
    void dropWith(const QString &role) { m_roles << role; }

private:
    QString m_tag;
    QString m_owner;
    QString m_database;
    QString m_reportRole;
    QStringList m_roles;
    db::Connection m_super;
};

// The statements a text sets in after the words that lead to them, one a line,
// without what a line adds after them ("  -- by …").
QStringList statementsAfter(const QString &text, const QString &lead);

// Starts the program with this connection string and logs in as guest; the boxes
// shown on the way are answered OK.
void startWith(StartUp &s, const QString &connectionString, int boxes);

// Starts the program on the back-end with this login, as startWith.
void startAs(StartUp &s, const RecipeBackEnd &backEnd, const QString &login, int boxes);

// Starts the program on the back-end with this login, which the start-up refuses,
// and answers the question whether to go on (No unless told otherwise); whether the
// program ended there.
bool startRefused(StartUp &s, const RecipeBackEnd &backEnd, const QString &login,
                  ctl::MsgAnswer answer = ctl::MsgAnswer::No);

// A start-up fixture on the server; its own test database stays unused.
#define CV_SERVER_START_UP(var)                                                                                \
    StartUp var(QStringLiteral("postgres"));                                                                   \
    if (!var.ready())                                                                                          \
        QFAIL(qPrintable(var.failReason() + var.skipReason()))

frm_vsPrint *visiblePreview();

// Each road to a report's query: a stock report and a report of its own SQL in the
// preview, Test SQL, and a stock graph; whether each ran and the box it showed
// (empty for none). A refused road shows one box; of the roads that run, Test SQL
// alone shows one.
struct Roads {
    QStringList texts;
    QList<bool> ran;
};

Roads runEveryRoad(StartUp &s, bool refused);

// The login opens the back-end with no box, saves and runs every report.
void startAndRunEveryReport(const RecipeBackEnd &backEnd, const QString &login);

// Given what it needs by grant-login run by the superuser, the login opens the
// back-end with no box, saves and runs every report.
void grantAndRunEveryReport(const RecipeBackEnd &backEnd, const QString &login);

// The statements a text of the tool or the start-up gives to run, one a line (set in
// by two spaces), in their order, without what a line adds after them ("  -- by …");
// the tool's own commands are none of them.
QStringList printedStatements(const QString &text);

// The lines of such statements whole, as printed (what a line adds after them too),
// without the two spaces that set them in.
QStringList printedLines(const QString &text);

// The test class of each program of these tests: the server named for the run, and
// the README's back-end made once for the tests that only add logins to it.
class WorkstationLoginTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

protected:
    // The README's back-end with the sample records, made once for the tests that
    // only add logins to it.
    RecipeBackEnd &shared();
    // ownersFirst: what the owner runs in the new database before create-server.
    static std::unique_ptr<RecipeBackEnd> madeAsTheReadmeSays(const QString &ownersFirst = {});
    // The README's steps after create-server, and the records the tests use: the
    // sample records, a report of its own SQL beside the stock ones, and the locks
    // reserved for the owner.
    static void finishAsTheReadmeSays(RecipeBackEnd &backEnd);

private:
    std::unique_ptr<RecipeBackEnd> m_shared;
};

}
