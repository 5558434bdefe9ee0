// Workstation logins of a PostgreSQL back-end as the README prepares them: the
// server's superuser makes the owner login (which may not make roles), its database
// and the role of report queries; the owner makes the back-end with corvane-dbtool
// create-server; every further workstation login is made by the superuser and given
// what it needs with corvane-dbtool grant-login.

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
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

QString superuserParameters()
{
    return qEnvironmentVariable("CORVANE_TEST_PG_SUPERUSER");
}

struct ToolRun {
    int exitCode = -1;
    QString err;
};

QString toolPath()
{
    return QDir(qEnvironmentVariable("CORVANE_HOME")).filePath(QStringLiteral("corvane-dbtool"));
}

ToolRun runTool(const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(toolPath(), arguments);
    ToolRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitCode();
    run.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

QString firstValue(db::Connection &c, const QString &sql)
{
    const auto rows = db::textRows(c, sql);
    return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().front();
}

// A name as a statement takes it.
QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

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
QStringList statementsAfter(const QString &text, const QString &lead)
{
    QStringList statements;
    for (const QString &line : text.section(lead, 1).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  ")))
            break;
        statements << line.section(QLatin1String("  --"), 0, 0).trimmed();
    }
    return statements;
}

// Starts the program with this connection string and logs in as guest; the boxes
// shown on the way are answered OK.
void startWith(StartUp &s, const QString &connectionString, int boxes)
{
    s.configure();
    s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = %1")
                   .arg(db::Dialect::textLiteral(connectionString)));
    for (int i = 0; i < boxes; ++i)
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    s.loginWith(QStringLiteral("guest"), QString());
    s.session->load();
    reporting::registerWindows(*s.session);
}

// Starts the program on the back-end with this login, as startWith.
void startAs(StartUp &s, const RecipeBackEnd &backEnd, const QString &login, int boxes)
{
    startWith(s, backEnd.connectionString(login), boxes);
}

// Starts the program on the back-end with this login, which the start-up refuses,
// and answers No to the question whether to go on; whether the program ended there.
bool startRefused(StartUp &s, const RecipeBackEnd &backEnd, const QString &login)
{
    s.configure();
    s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = %1")
                   .arg(db::Dialect::textLiteral(backEnd.connectionString(login))));
    s.ctx.messages.expect(ctl::MsgAnswer::No);
    try {
        s.session->load();
    } catch (const ctl::ProgramEnded &) {
        return true;
    }
    return false;
}

// A start-up fixture on the server; its own test database stays unused.
#define CV_SERVER_START_UP(var)                                                                                \
    StartUp var(QStringLiteral("postgres"));                                                                   \
    if (!var.ready())                                                                                          \
        QFAIL(qPrintable(var.failReason() + var.skipReason()))

frm_vsPrint *visiblePreview()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *preview = qobject_cast<frm_vsPrint *>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

// Each road to a report's query: a stock report and a report of its own SQL in the
// preview, Test SQL, and a stock graph; whether each ran and the box it showed
// (empty for none). A refused road shows one box; of the roads that run, Test SQL
// alone shows one.
struct Roads {
    QStringList texts;
    QList<bool> ran;
};

Roads runEveryRoad(StartUp &s, bool refused)
{
    db::Connection &c = s.session->dbConn;
    // Stock ones that ask for no filter first.
    const QString report = firstValue(c, QStringLiteral("SELECT min(repTitle) FROM tbl_report WHERE repType = 'JOIN' "
                                                        "AND coalesce(repPrompt, 0) = 0"));
    const QString graph = firstValue(c, QStringLiteral("SELECT min(graphTitle) FROM tbl_graph "
                                                       "WHERE coalesce(graphPrompt, 0) = 0"));
    if (report.isEmpty() || graph.isEmpty())
        qFatal("the back-end has no stock report or graph");
    Roads roads;
    const auto take = [&](bool box, const std::function<bool()> &road) {
        const qsizetype before = s.ctx.messages.prompts().size();
        if (box)
            s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        roads.ran << road();
        const QList<ctl::Prompt> &prompts = s.ctx.messages.prompts();
        roads.texts << (prompts.size() > before ? prompts.back().text : QString());
    };
    for (const QString &title : {report, QStringLiteral("Own SQL")}) {
        take(refused, [&] {
            s.session->openWindow(QStringLiteral("frm_vsPrint"), {title});
            frm_vsPrint *preview = visiblePreview();
            const bool ran = preview && preview->vp->pageCount() > 0;
            frm_vsPrint::unloadLoaded();
            return ran;
        });
    }
    take(true, [&] { return reporting::testCustomSql(c, QStringLiteral("SELECT compTag FROM Computer"), s.ctx.messages); });
    take(refused, [&] {
        s.session->openWindow(QStringLiteral("frm_teeChart"), {graph});
        auto *chart = qobject_cast<reporting::frm_teeChart *>(ctl::findForm(QStringLiteral("frm_teeChart")));
        const bool ran = chart && chart->TChart1->pointCount() > 0;
        if (chart)
            chart->close();
        return ran;
    });
    return roads;
}


// The login opens the back-end with no box, saves and runs every report.
void startAndRunEveryReport(const RecipeBackEnd &backEnd, const QString &login)
{
    CV_SERVER_START_UP(s);
    WindowGuard<frm_vsPrint> previews;
    WindowGuard<reporting::frm_teeChart> charts;
    startAs(s, backEnd, login, 0);
    QCOMPARE(s.main.loads, 1);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    CV_CHECK(s.session->dbConn.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = CVPoLateDays")));
    QCOMPARE(runEveryRoad(s, false).ran, (QList<bool>{true, true, true, true}));
}

// Given what it needs by grant-login run by the superuser, the login opens the
// back-end with no box, saves and runs every report.
void grantAndRunEveryReport(const RecipeBackEnd &backEnd, const QString &login)
{
    const ToolRun granted = backEnd.grantLogin(login);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    startAndRunEveryReport(backEnd, login);
}

// The statements a text of the tool or the start-up gives to run, one a line (set in
// by two spaces), in their order, without what a line adds after them ("  -- by …");
// the tool's own commands are none of them.
QStringList printedStatements(const QString &text)
{
    QStringList statements;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")) && !line.trimmed().startsWith(QLatin1String("corvane-dbtool")))
            statements << line.section(QLatin1String("  --"), 0, 0).trimmed();
    return statements;
}

}

class TestWorkstationLogin : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (testdb::serverParameters().isEmpty() || superuserParameters().isEmpty()) {
            if (testdb::serverRequired())
                QFAIL("CORVANE_TEST_PG_REQUIRED is set but CORVANE_TEST_PG or CORVANE_TEST_PG_SUPERUSER is not");
            QSKIP("no PostgreSQL server and superuser were named for this run");
        }
    }
    void cleanupTestCase() { m_shared.reset(); }
    void secondLoginGetsEveryReport();
    void grantedLoginTakesTheReservedLocks();
    void newLoginToldWhatToRun_data();
    void newLoginToldWhatToRun();
    void siteTableLeftToTheSite_data();
    void siteTableLeftToTheSite();
    void backEndInTheOwnersSchema();
    void twoBackEndsRefusedUnlessChosen_data();
    void twoBackEndsRefusedUnlessChosen();
    void loginsTablesAreNoBackEnd_data();
    void loginsTablesAreNoBackEnd();
    void plantedObjectsRunAsNoOtherLogin_data();
    void plantedObjectsRunAsNoOtherLogin();
    void chosenSchemaWithoutBackEndRefused_data();
    void chosenSchemaWithoutBackEndRefused();
    void citextWhereTheSiteKeepsIt_data();
    void citextWhereTheSiteKeepsIt();
    void reserveLocksOnlyBySuperuser_data();
    void reserveLocksOnlyBySuperuser();
    void loginRightsWarnedOfAtStartUp_data();
    void loginRightsWarnedOfAtStartUp();
    void toolSaysWhatTheAdministratorRuns_data();
    void toolSaysWhatTheAdministratorRuns();
    void databasesNamedAlikeKeepTheirRoles_data();
    void databasesNamedAlikeKeepTheirRoles();
    void passwordsOutOfTheRolesReach_data();
    void passwordsOutOfTheRolesReach();
    void viewsOutOfTheRolesReach_data();
    void viewsOutOfTheRolesReach();
    void hardenedSchemaKeepsTheReports_data();
    void hardenedSchemaKeepsTheReports();
    void publicRightNamedWithItsRevoke_data();
    void publicRightNamedWithItsRevoke();
    void toolPasswordOffTheCommandLine_data();
    void toolPasswordOffTheCommandLine();
    void twoBackEndsEachTheirOwnRole();
    void rightsOutsideTheSchemaTold_data();
    void rightsOutsideTheSchemaTold();
    void earlierFunctionRenewedByTheAdministrator_data();
    void earlierFunctionRenewedByTheAdministrator();
    void whatTheRoleHoldsEndedAsPrinted_data();
    void whatTheRoleHoldsEndedAsPrinted();
    void olderDatabaseByTheRecipe_data();
    void olderDatabaseByTheRecipe();
    void databaseOfAnotherOwnerTold();
    void anotherLoginsObjectsRunAsNoOneElse_data();
    void anotherLoginsObjectsRunAsNoOneElse();
    void programsObjectsGivenBack_data();
    void programsObjectsGivenBack();
    void inertObjectsLeaveWorkstationsBe_data();
    void inertObjectsLeaveWorkstationsBe();

private:
    // The README's back-end with the sample records, made once for the tests that
    // only add logins to it.
    RecipeBackEnd &shared()
    {
        if (!m_shared)
            m_shared = madeAsTheReadmeSays();
        return *m_shared;
    }
    // ownersFirst: what the owner runs in the new database before create-server.
    static std::unique_ptr<RecipeBackEnd> madeAsTheReadmeSays(const QString &ownersFirst = {})
    {
        auto backEnd = std::make_unique<RecipeBackEnd>();
        if (!ownersFirst.isEmpty()) {
            db::Connection owner;
            owner.open(backEnd->connectionString(backEnd->owner()));
            owner.execute(ownersFirst);
        }
        backEnd->makeReportRole();
        const ToolRun made = backEnd->createServer();
        if (made.exitCode != 0)
            qFatal("create-server failed: %s", qPrintable(made.err));
        finishAsTheReadmeSays(*backEnd);
        return backEnd;
    }
    // The README's steps after create-server, and the records the tests use: the
    // sample records, a report of its own SQL beside the stock ones, and the locks
    // reserved for the owner.
    static void finishAsTheReadmeSays(RecipeBackEnd &backEnd)
    {
        backEnd.addSampleData();
        {
            db::Connection owner;
            owner.open(backEnd.connectionString(backEnd.owner()));
            owner.execute(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repSQL, repMarginLeft, "
                                         "repMarginRight, repMarginTop, repMarginBottom, repOrientation) VALUES "
                                         "('Own SQL', 'SQL', 'SELECT compTag, compValue FROM Computer', 720, 720, "
                                         "720, 720, 0)"));
        }
        backEnd.reserveLocks({backEnd.owner()});
    }
    std::unique_ptr<RecipeBackEnd> m_shared;
};

// A second login given the program's tables by hand lists and saves, but no report's
// query runs: the preview (stock and own SQL), Test SQL and the graph window say so
// in one text that names the login, the role and the command to run. Given what it
// needs by grant-login, the same login runs all four and still writes.
void TestWorkstationLogin::secondLoginGetsEveryReport()
{
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd.connectionString(backEnd.owner())));
        CV_CHECK(owner.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ")
                               + clerk));
    }
    // The locks too, so that the login opens the back-end at all.
    backEnd.reserveLocks({clerk});
    CV_SERVER_START_UP(s);
    WindowGuard<frm_vsPrint> previews;
    WindowGuard<reporting::frm_teeChart> charts;
    startAs(s, backEnd, clerk, 1);
    QCOMPARE(s.main.loads, 1);
    const QString startUpBox = s.ctx.messages.texts().value(0);

    const Roads refused = runEveryRoad(s, true);
    QCOMPARE(refused.ran, (QList<bool>{false, false, false, false}));
    const QString text = refused.texts.front();
    QCOMPARE(refused.texts, (QStringList{text, text, text, text}));
    QVERIFY2(text.contains(QStringLiteral("login %1 ").arg(clerk)) && text.contains(backEnd.reportRole())
                 && text.contains(QStringLiteral("\n  corvane-dbtool grant-login \"driver={PostgreSQL};server="))
                 && text.endsWith(QStringLiteral(";uid=<superuser>;database=%1\" %2")
                                      .arg(backEnd.database(), clerk)),
             qPrintable(text));
    for (const ctl::Prompt &p : s.ctx.messages.prompts().mid(1))
        QCOMPARE(p.icon, ctl::MsgIcon::Exclamation);
    QVERIFY2(startUpBox.startsWith(text), qPrintable(startUpBox));
    QVERIFY(!startUpBox.contains(QLatin1String("CREATE ROLE")));

    const ToolRun granted = backEnd.grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    const Roads ran = runEveryRoad(s, false);
    QCOMPARE(ran.ran, (QList<bool>{true, true, true, true}));
    QCOMPARE(ran.texts, (QStringList{QString(), QString(), ran.texts.value(2), QString()}));
    QVERIFY2(ran.texts.value(2).startsWith(QLatin1String("SQL syntax is OK.")), qPrintable(ran.texts.value(2)));
    CV_CHECK(s.session->dbConn.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = 3")));
    CV_CHECK(s.session->dbConn.execute(QStringLiteral("SELECT nextval(pg_get_serial_sequence('cvinit', 'cvinitid'))")));
}

// Where the server's locks are reserved for the workstations' logins, grant-login run
// by the superuser gives a new login those too: it opens the back-end with no box and
// runs every report.
void TestWorkstationLogin::grantedLoginTakesTheReservedLocks()
{
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    grantAndRunEveryReport(backEnd, clerk);
}

void TestWorkstationLogin::newLoginToldWhatToRun_data()
{
    QTest::addColumn<bool>("tables"); // given the program's tables by their owner
    QTest::addColumn<bool>("locks");  // given the reserved locks by the superuser
    QTest::addColumn<bool>("schema"); // the schema of the tables usable by every login
    QTest::addColumn<QString>("lacks");
    const QString locks = QStringLiteral("the locks by which the workstations know of each other");
    QTest::newRow("made by createuser only")
        << false << false << true << QStringLiteral("has been given neither the program's tables nor ") + locks;
    QTest::newRow("given the tables, not the locks")
        << true << false << true << QStringLiteral("has not been given ") + locks;
    QTest::newRow("given the locks, not the tables")
        << false << true << true << QStringLiteral("has not been given the program's tables");
    QTest::newRow("given the tables and the locks, not their schema")
        << true << true << false
        << QStringLiteral("has not been given the use of the schema public, which holds the program's tables,");
    QTest::newRow("given nothing, not even the schema")
        << false << false << false
        << QStringLiteral("has been given neither the use of the schema public, which holds the program's tables, "
                          "nor ")
               + locks;
}

// On a back-end whose locks are reserved, a login made but not yet given what a
// workstation needs is told at start-up, in the start-up's own box and not by the
// wizard, what it lacks and the one command that gives it everything. Once the
// superuser has run that command, the login opens the back-end and runs its reports.
void TestWorkstationLogin::newLoginToldWhatToRun()
{
    QFETCH(bool, tables);
    QFETCH(bool, locks);
    QFETCH(bool, schema);
    QFETCH(QString, lacks);
    // A schema kept from the other logins is a back-end of its own.
    const std::unique_ptr<RecipeBackEnd> own =
        schema ? nullptr : madeAsTheReadmeSays(QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC"));
    RecipeBackEnd &backEnd = own ? *own : shared();
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    if (tables) {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd.connectionString(backEnd.owner())));
        CV_CHECK(owner.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ")
                               + clerk));
    }
    if (locks)
        backEnd.reserveLocks({backEnd.owner(), clerk});
    {
        CV_SERVER_START_UP(s);
        QVERIFY(startRefused(s, backEnd, clerk));
        QCOMPARE(s.wizard.shownModal + s.wizard.shownModeless, 0);
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("The login %1 %2 on the database server").arg(clerk, lacks)),
                 qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QStringLiteral("\n  corvane-dbtool grant-login \"driver={PostgreSQL};server=")),
                 qPrintable(texts[0]));
        QVERIFY2(texts[0].endsWith(QStringLiteral(";uid=<superuser>;database=%1\" %2\n\n-2147467259"
                                                  "(frm_control.load)\n\nDo you wish to continue to load Corvane?")
                                       .arg(backEnd.database(), clerk)),
                 qPrintable(texts[0]));
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Critical);
        QCOMPARE(s.ctx.messages.prompts().value(0).buttons, ctl::MsgButtons::YesNo);
    }
    grantAndRunEveryReport(backEnd, clerk);
}

void TestWorkstationLogin::siteTableLeftToTheSite_data()
{
    QTest::addColumn<bool>("clerk");     // a further login given what it needs by grant-login starts, else the owner
    QTest::addColumn<QStringList>("superuser"); // what the superuser runs first; @clerk, @site, @owner, @admin: those roles
    QTest::addColumn<QString>("before"); // what the owner runs before the start; @role, @clerk: those roles
    QTest::addColumn<bool>("prepare");   // the owner runs corvane-dbtool prepare-reports before the start
    QTest::addColumn<bool>("lacks");     // the start-up tells the login it lacks the program's tables
    const QStringList ownSchema{QStringLiteral("CREATE SCHEMA @clerk AUTHORIZATION @clerk"),
                                QStringLiteral("CREATE TABLE @clerk.private_notes (note text)"),
                                QStringLiteral("ALTER TABLE @clerk.private_notes OWNER TO @clerk"),
                                QStringLiteral("INSERT INTO @clerk.private_notes VALUES ('private')")};
    QTest::newRow("the owner, who mends the role of report queries")
        << false << QStringList() << QStringLiteral("REVOKE SELECT ON Computer FROM @role") << false << false;
    QTest::newRow("a login granted") << true << QStringList() << QString() << false << false;
    QTest::newRow("a login kept from a table of the program's own")
        << true << QStringList() << QStringLiteral("REVOKE ALL ON Vendor FROM @clerk") << false << true;
    QTest::newRow("a login with a schema of its own name") << true << ownSchema << QString() << false << false;
    QTest::newRow("a login with a schema of its own name, kept from a table of the program's own")
        << true << ownSchema << QStringLiteral("REVOKE UPDATE ON public.Vendor FROM @clerk") << false << true;
    QTest::newRow("a login whose search path puts a site's schema with a cvinit first")
        << true
        << QStringList{QStringLiteral("CREATE SCHEMA @site AUTHORIZATION @site"),
                       QStringLiteral("CREATE TABLE @site.cvinit (cvinitid integer)"),
                       QStringLiteral("ALTER TABLE @site.cvinit OWNER TO @site"),
                       QStringLiteral("GRANT USAGE ON SCHEMA @site TO @clerk"),
                       QStringLiteral("ALTER ROLE @clerk SET search_path = @site, public")}
        << QString() << false << false;
    QTest::newRow("a login granted by an administrator with a schema of its own name")
        << true << QStringList{QStringLiteral("CREATE SCHEMA @admin")} << QString() << false << false;
    QTest::newRow("the owner, with a schema of its own name made after the back-end")
        << false << QStringList{QStringLiteral("CREATE SCHEMA @owner AUTHORIZATION @owner")} << QString() << true
        << false;
}

// A table that the site keeps in the program's schema for its own use, under a role
// of its own and granted to nobody, is none of the program's: the owner and a login
// given what it needs by grant-login start with no box, write, take a numbering and
// run a report's query, and neither grant-login nor the owner's start gives any role
// a right on that table or its numbering. A table of the program's own that a login
// lacks is still told at start-up. Nor does a schema beside the program's, which the
// login's search path puts first, take its place: a schema of the login's own name
// (with a table of its own), of the administrator's or the owner's, or a site's that
// holds a table named like one of the program's. The role of report queries gets no
// right in such a schema, and no function of report queries is made there.
void TestWorkstationLogin::siteTableLeftToTheSite()
{
    QFETCH(bool, clerk);
    QFETCH(QStringList, superuser);
    QFETCH(QString, before);
    QFETCH(bool, prepare);
    QFETCH(bool, lacks);
    RecipeBackEnd &backEnd = shared();
    const QString site = backEnd.addRole(QStringLiteral("site"), QStringLiteral("NOLOGIN"));
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    CV_CHECK(super.execute(QStringLiteral("CREATE TABLE public.site_notes (id serial PRIMARY KEY, note text)")));
    const QString admin = firstValue(super, QStringLiteral("SELECT session_user"));
    const auto dropped = qScopeGuard([&] {
        try {
            super.execute(QStringLiteral("DROP TABLE IF EXISTS public.site_notes"));
            // The schemas of the administrator and of the owner outlive the row's roles.
            super.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1, %2 CASCADE").arg(admin, backEnd.owner()));
        } catch (const db::Error &e) {
            qWarning("could not drop the site's table: %s", qPrintable(e.description()));
        }
    });
    CV_CHECK(super.execute(QStringLiteral("ALTER TABLE public.site_notes OWNER TO %1").arg(site)));
    // Every right on the site's table and its numbering held by a role other than its owner.
    const QString siteRights =
        QStringLiteral("SELECT coalesce(string_agg(format('%s %s %s', c.relname, a.grantee::regrole, "
                       "a.privilege_type), ', '), '') FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a "
                       "WHERE c.relnamespace = 'public'::regnamespace AND c.relname IN ('site_notes', "
                       "'site_notes_id_seq') AND a.grantee <> c.relowner");

    QString login = backEnd.owner();
    if (clerk)
        login = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    for (QString sql : superuser)
        CV_CHECK(super.execute(sql.replace(QLatin1String("@clerk"), login)
                                   .replace(QLatin1String("@site"), site)
                                   .replace(QLatin1String("@owner"), backEnd.owner())
                                   .replace(QLatin1String("@admin"), admin)));
    if (clerk) {
        const ToolRun granted = backEnd.grantLogin(login);
        QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
        QCOMPARE(firstValue(super, siteRights), QString());
    }
    if (!before.isEmpty()) {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd.connectionString(backEnd.owner())));
        CV_CHECK(owner.execute(before.replace(QLatin1String("@role"), backEnd.reportRole())
                                   .replace(QLatin1String("@clerk"), login)));
    }
    if (prepare) {
        const ToolRun prepared = runTool({QStringLiteral("prepare-reports"), backEnd.connectionString(backEnd.owner())});
        QVERIFY2(prepared.exitCode == 0 && prepared.err.isEmpty(), qPrintable(prepared.err));
    }
    CV_SERVER_START_UP(s);
    if (lacks) {
        QVERIFY(startRefused(s, backEnd, login));
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("The login %1 has not been given the program's tables on the "
                                                    "database server. ")
                                         .arg(login)),
                 qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QStringLiteral("\n  corvane-dbtool grant-login \"driver={PostgreSQL};server=")),
                 qPrintable(texts[0]));
        return;
    }
    try {
        startAs(s, backEnd, login, 0);
    } catch (const ctl::ProgramEnded &) {
        QFAIL(qPrintable(QStringLiteral("the start-up ended the program: ")
                         + s.ctx.messages.texts().join(QLatin1String("\n"))));
    }
    QCOMPARE(s.main.loads, 1);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    db::Connection &c = s.session->dbConn;
    CV_CHECK(c.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = CVPoLateDays")));
    CV_CHECK(c.execute(QStringLiteral("SELECT nextval(pg_get_serial_sequence('cvinit', 'cvinitid'))")));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY2(reporting::testCustomSql(c, QStringLiteral("SELECT compTag FROM Computer"), s.ctx.messages),
             qPrintable(s.ctx.messages.texts().value(0)));
    QCOMPARE(firstValue(super, siteRights), QString());
    // What the role of report queries holds outside the program's schema, and the
    // functions of report queries there.
    QCOMPARE(firstValue(super, QStringLiteral("SELECT coalesce(string_agg(x, ', '), '') FROM ("
                                              "SELECT n.nspname::text AS x FROM pg_namespace n "
                                              "CROSS JOIN LATERAL aclexplode(n.nspacl) a "
                                              "WHERE a.grantee = '%1'::regrole AND n.nspname <> 'public' "
                                              "UNION ALL SELECT c.oid::regclass::text FROM pg_class c "
                                              "CROSS JOIN LATERAL aclexplode(c.relacl) a "
                                              "WHERE a.grantee = '%1'::regrole AND c.relnamespace <> 'public'::regnamespace "
                                              "UNION ALL SELECT p.oid::regprocedure::text FROM pg_proc p "
                                              "WHERE p.proname = 'cv_userquery' AND p.pronamespace <> 'public'::regnamespace) t")
                                   .arg(backEnd.reportRole())),
             QString());
}

// A back-end made where the owner's own schema came first (the schema the server's
// default search path puts before public) is that schema's: the owner starts and
// saves there, and a login given what it needs by grant-login starts, saves and runs
// every report.
void TestWorkstationLogin::backEndInTheOwnersSchema()
{
    const std::unique_ptr<RecipeBackEnd> backEnd =
        madeAsTheReadmeSays(QStringLiteral("CREATE SCHEMA AUTHORIZATION CURRENT_USER"));
    {
        db::Connection super;
        CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
        QCOMPARE(firstValue(super, QStringLiteral("SELECT schemaname FROM pg_tables WHERE tablename = 'cvinit'")),
                 backEnd->owner());
    }
    {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, backEnd->owner(), 0);
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.ctx.messages.texts(), QStringList());
        CV_CHECK(s.session->dbConn.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = CVPoLateDays")));
    }
    grantAndRunEveryReport(*backEnd, backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN")));
}

void TestWorkstationLogin::twoBackEndsRefusedUnlessChosen_data()
{
    QTest::addColumn<bool>("usable"); // every login may use the second schema
    QTest::newRow("a second schema every login may use") << true;
    QTest::newRow("a second schema the login may not use") << false;
}

// A database that holds the program's users' and settings tables in a second schema,
// owned as the first are by the database's owner, holds two back-ends. Where the
// login may use both, the start-up names both schemas on its way to the wizard, and
// starts and saves once the connection string chooses one; where it may use one of
// them, it starts and saves there, telling that each back-end needs a role of report
// queries of its own.
void TestWorkstationLogin::twoBackEndsRefusedUnlessChosen()
{
    QFETCH(bool, usable);
    RecipeBackEnd &backEnd = shared();
    const QString site = backEnd.addRole(QStringLiteral("site"), QStringLiteral("NOLOGIN"));
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    const auto dropped = qScopeGuard([&] {
        try {
            super.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(site));
        } catch (const db::Error &e) {
            qWarning("could not drop the second schema: %s", qPrintable(e.description()));
        }
    });
    // The superuser's schema: in one that another role owns, the owner's tables
    // would be no back-end.
    for (const QString &sql : {QStringLiteral("CREATE SCHEMA %1"),
                               QStringLiteral("CREATE TABLE %1.tbl_user (userID text)"),
                               QStringLiteral("CREATE TABLE %1.cvinit (cvinitid integer)"),
                               QStringLiteral("ALTER TABLE %1.tbl_user OWNER TO @owner"),
                               QStringLiteral("ALTER TABLE %1.cvinit OWNER TO @owner")})
        CV_CHECK(super.execute(QString(sql).replace(QLatin1String("@owner"), backEnd.owner()).arg(site)));
    if (usable) {
        CV_CHECK(super.execute(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(site)));
        CV_SERVER_START_UP(s);
        s.configure();
        s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = %1")
                       .arg(db::Dialect::textLiteral(backEnd.connectionString(backEnd.owner()))));
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        try {
            s.session->load();
        } catch (const ctl::ProgramEnded &) {
        }
        QCOMPARE(s.wizard.shownModal, 1);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.startsWith(QStringLiteral("The database %1 holds a back-end of the program in more than one "
                                               "schema (%2, public).")
                                    .arg(backEnd.database(), site)),
                 qPrintable(box));
    }
    // The second back-end is the owner's too, so each needs a role of report queries
    // of its own, which the owner's start may not make: it says so, and goes on.
    CV_SERVER_START_UP(s);
    startWith(s, backEnd.connectionString(backEnd.owner()) + (usable ? QStringLiteral(" options='-c search_path=public'")
                                                                     : QString()),
              1);
    QCOMPARE(s.main.loads, 1);
    const QString told = s.ctx.messages.texts().value(0);
    QVERIFY2(told.contains(QLatin1String("each has a role of report queries of its own")), qPrintable(told));
    CV_CHECK(s.session->dbConn.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = CVPoLateDays")));
}

namespace {

// Starts the program with this connection string, which the start-up's connection
// refuses: the box it shows on its way to the wizard (answered OK), or empty when it
// took another road.
QString startRefusedToTheWizard(StartUp &s, const QString &connectionString)
{
    s.configure();
    s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = %1")
                   .arg(db::Dialect::textLiteral(connectionString)));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    try {
        s.session->load();
    } catch (const ctl::ProgramEnded &) {
    }
    return s.wizard.shownModal == 1 && s.main.loads == 0 ? s.ctx.messages.texts().value(0) : QString();
}

}

void TestWorkstationLogin::loginsTablesAreNoBackEnd_data()
{
    QTest::addColumn<bool>("temporary"); // the login's tables are temporary ones of a session it keeps open
    QTest::newRow("a schema of the login's own, used by PUBLIC") << false;
    QTest::newRow("temporary tables of another session") << true;
}

// Tables named tbl_user and cvinit that a workstation login makes, in a schema of its
// own that every login may use or as temporary tables of a session it keeps open, are
// no back-end: the administrator's grant-login and reserve-locks, the owner's
// prepare-reports and the starts of the owner and of another login all work on the
// program's back-end.
void TestWorkstationLogin::loginsTablesAreNoBackEnd()
{
    QFETCH(bool, temporary);
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd.grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    const auto dropped = qScopeGuard([&] {
        try {
            super.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(clerk));
        } catch (const db::Error &e) {
            qWarning("could not drop the login's schema: %s", qPrintable(e.description()));
        }
    });
    db::Connection login;
    CV_CHECK(login.open(backEnd.connectionString(clerk)));
    if (temporary) {
        CV_CHECK(login.execute(QStringLiteral("CREATE TEMP TABLE tbl_user (userID text)")));
        CV_CHECK(login.execute(QStringLiteral("CREATE TEMP TABLE cvinit (cvinitid integer)")));
    } else {
        CV_CHECK(super.execute(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %1").arg(clerk)));
        CV_CHECK(login.execute(QStringLiteral("CREATE TABLE %1.tbl_user (userID text)").arg(clerk)));
        CV_CHECK(login.execute(QStringLiteral("CREATE TABLE %1.cvinit (cvinitid integer)").arg(clerk)));
        CV_CHECK(login.execute(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(clerk)));
    }

    const QString other = backEnd.addRole(QStringLiteral("other"), QStringLiteral("LOGIN"));
    const ToolRun otherGranted = backEnd.grantLogin(other);
    QVERIFY2(otherGranted.exitCode == 0 && otherGranted.err.isEmpty(), qPrintable(otherGranted.err));
    const ToolRun reserved = runTool({QStringLiteral("reserve-locks"), backEnd.superuserOn(backEnd.database()),
                                      backEnd.owner(), clerk, other});
    QVERIFY2(reserved.exitCode == 0 && reserved.err.isEmpty(), qPrintable(reserved.err));
    const ToolRun prepared = runTool({QStringLiteral("prepare-reports"), backEnd.connectionString(backEnd.owner())});
    QVERIFY2(prepared.exitCode == 0 && prepared.err.isEmpty(), qPrintable(prepared.err));
    for (const QString &who : {backEnd.owner(), other}) {
        CV_SERVER_START_UP(s);
        try {
            startAs(s, backEnd, who, 0);
        } catch (const ctl::ProgramEnded &) {
            QFAIL(qPrintable(QStringLiteral("the start-up ended the program: ")
                             + s.ctx.messages.texts().join(QLatin1String("\n"))));
        }
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.ctx.messages.texts(), QStringList());
        CV_CHECK(s.session->dbConn.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = CVPoLateDays")));
        QCOMPARE(firstValue(s.session->dbConn, QStringLiteral("SELECT count(*) FROM tbl_user WHERE userID = 'GUEST'")),
                 QStringLiteral("1"));
    }
}

void TestWorkstationLogin::plantedObjectsRunAsNoOtherLogin_data()
{
    QTest::addColumn<bool>("extension"); // PUBLIC may create in the citext extension's schema, else in the program's
    QTest::newRow("the program's schema") << false;
    QTest::newRow("the extension's schema") << true;
}

// PUBLIC may create objects in the program's schema (as in every database made on
// PostgreSQL 14 or older) or in the citext extension's: while nothing is made there,
// another workstation is told so at its start, which goes on. Then a workstation
// login makes there an operator = for the domain of the users' ids, whose function
// records who runs it, and a range type (with the multirange and the functions that
// go with it, which are dropped with it). The owner's start and the other
// workstation's are refused, and prepare-reports, grant-login and reserve-locks fail,
// each naming the statement that ends the right and those that remove what the
// login made; none of them ran the operator. Once the administrator has run those
// statements, prepare-reports works, and the other workstation runs every report.
void TestWorkstationLogin::plantedObjectsRunAsNoOtherLogin()
{
    QFETCH(bool, extension);
    RecipeBackEnd backEnd;
    const QString planted = extension ? QStringLiteral("extensions") : QStringLiteral("public");
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    if (extension) {
        CV_CHECK(super.execute(QStringLiteral("CREATE SCHEMA extensions")));
        CV_CHECK(super.execute(QStringLiteral("CREATE EXTENSION citext SCHEMA extensions")));
        CV_CHECK(super.execute(QStringLiteral("GRANT USAGE ON SCHEMA extensions TO PUBLIC")));
    }
    backEnd.makeReportRole();
    const ToolRun made = backEnd.createServer();
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    finishAsTheReadmeSays(backEnd);
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const QString another = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    for (const QString &login : {clerk, another}) {
        const ToolRun granted = backEnd.grantLogin(login);
        QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
    }
    backEnd.reserveLocks({backEnd.owner(), clerk, another});

    // Where the operator's function writes down who ran it: a table every login may
    // write, kept by the administrator beside the program's.
    CV_CHECK(super.execute(QStringLiteral("CREATE TABLE public.cv_ran_as (who text)")));
    CV_CHECK(super.execute(QStringLiteral("GRANT INSERT ON public.cv_ran_as TO PUBLIC")));
    CV_CHECK(super.execute(QStringLiteral("GRANT CREATE ON SCHEMA %1 TO PUBLIC").arg(planted)));
    const QString revoke = QStringLiteral("\n  REVOKE CREATE ON SCHEMA %1 FROM PUBLIC;").arg(planted);
    {
        CV_SERVER_START_UP(s);
        startAs(s, backEnd, another, 1);
        QCOMPARE(s.main.loads, 1);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.startsWith(QStringLiteral("Roles other than the database's owner and the superusers may make "
                                               "objects in the schema %1, where the program's statements find their "
                                               "functions and operators. ")
                                    .arg(planted)),
                 qPrintable(box));
        QVERIFY2(box.contains(QLatin1String("Ask the database's administrator to end it")) && box.endsWith(revoke),
                 qPrintable(box));
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
    }
    {
        db::Connection login;
        CV_CHECK(login.open(backEnd.connectionString(clerk)));
        for (const QString &sql :
             {QStringLiteral("CREATE FUNCTION @.cv_planted(text_ci_25, text_ci_25) RETURNS boolean LANGUAGE plpgsql AS "
                             "$$BEGIN INSERT INTO public.cv_ran_as VALUES (current_user); "
                             "RETURN lower($1::text) = lower($2::text); END$$"),
              QStringLiteral("CREATE OPERATOR @.= (LEFTARG = text_ci_25, RIGHTARG = text_ci_25, "
                             "FUNCTION = @.cv_planted)"),
              QStringLiteral("CREATE TYPE @.cv_span AS RANGE (SUBTYPE = integer)")})
            CV_CHECK(login.execute(QString(sql).replace(QLatin1Char('@'), planted)));
    }
    const QStringList drops{QStringLiteral("  DROP OPERATOR %1.=(public.text_ci_25,public.text_ci_25);").arg(planted),
                            QStringLiteral("  DROP ROUTINE %1.cv_planted(public.text_ci_25,public.text_ci_25);").arg(planted),
                            QStringLiteral("  DROP TYPE %1.cv_span;").arg(planted)};
    const QString ranAs = QStringLiteral("SELECT coalesce(string_agg(DISTINCT who, ', '), '') FROM public.cv_ran_as");

    {
        CV_SERVER_START_UP(s);
        QVERIFY(startRefused(s, backEnd, backEnd.owner()));
        QCOMPARE(s.main.loads, 0);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.contains(QLatin1String("So nothing runs there as the database's owner or its administrator"))
                     && box.contains(revoke + QLatin1Char('\n') + drops.join(QLatin1Char('\n'))),
                 qPrintable(box));
    }
    const QList<QStringList> steps{
        {QStringLiteral("prepare-reports"), backEnd.connectionString(backEnd.owner())},
        {QStringLiteral("grant-login"), backEnd.superuserOn(backEnd.database()),
         backEnd.addRole(QStringLiteral("other"), QStringLiteral("LOGIN"))},
        {QStringLiteral("reserve-locks"), backEnd.superuserOn(backEnd.database()), backEnd.owner(), clerk},
    };
    for (const QStringList &step : steps) {
        const ToolRun refused = runTool(step);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(revoke), qPrintable(refused.err));
        QVERIFY2(refused.err.endsWith(QStringLiteral("Then run corvane-dbtool %1 again.\n").arg(step.front())),
                 qPrintable(refused.err));
    }
    {
        CV_SERVER_START_UP(s);
        QVERIFY(startRefused(s, backEnd, another));
        QCOMPARE(s.main.loads, 0);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.contains(QStringLiteral("may make objects in the schema %1, where the program's statements find "
                                             "their functions and operators, and have made some there.")
                                  .arg(planted))
                     && box.contains(QLatin1String("as a superuser:"))
                     && box.contains(revoke + QLatin1Char('\n') + drops.join(QLatin1Char('\n'))),
                 qPrintable(box));
    }
    QCOMPARE(firstValue(super, ranAs), QString());

    CV_CHECK(super.execute(revoke.trimmed()));
    const ToolRun leftOver = runTool(steps.front());
    QCOMPARE(leftOver.exitCode, 1);
    QVERIFY2(leftOver.err.contains(QStringLiteral("have made objects in the schema %1").arg(planted))
                 && leftOver.err.contains(drops.join(QLatin1Char('\n'))) && !leftOver.err.contains(revoke),
             qPrintable(leftOver.err));
    for (const QString &drop : drops)
        CV_CHECK(super.execute(drop.trimmed()));
    const ToolRun ready = runTool(steps.front());
    QVERIFY2(ready.exitCode == 0 && ready.err.isEmpty(), qPrintable(ready.err));
    startAndRunEveryReport(backEnd, another);
    QCOMPARE(firstValue(super, ranAs), QString());
}

void TestWorkstationLogin::chosenSchemaWithoutBackEndRefused_data()
{
    QTest::addColumn<QString>("path"); // the search path the connection string chooses
    QTest::addColumn<QString>("told"); // what the refusal says of it, before the database's name
    QTest::newRow("a schema") << QStringLiteral("elsewhere")
                              << QStringLiteral("the schema elsewhere, which holds no back-end of the program: the "
                                                "database %1 holds it in public.");
    QTest::newRow("an empty path") << QString()
                                   << QStringLiteral("an empty search path, which names no schema: the database %1 "
                                                     "holds the back-end of the program in public.");
    QTest::newRow("an empty name") << QStringLiteral("\"\"")
                                   << QStringLiteral("an empty search path, which names no schema: the database %1 "
                                                     "holds the back-end of the program in public.");
}

// A connection string that chooses a schema holding no back-end, or none, while the
// database holds one in public, is refused with that schema's name, at the start and
// by the tool, rather than passed over.
void TestWorkstationLogin::chosenSchemaWithoutBackEndRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, told);
    RecipeBackEnd &backEnd = shared();
    const QString chosen =
        backEnd.connectionString(backEnd.owner()) + QStringLiteral(" options='-c search_path=%1'").arg(path);
    const QString refusal = QStringLiteral("The connection string chooses ") + told.arg(backEnd.database());
    {
        CV_SERVER_START_UP(s);
        const QString box = startRefusedToTheWizard(s, chosen);
        QVERIFY2(box.startsWith(refusal), qPrintable(box + s.ctx.messages.texts().join(QLatin1Char('\n'))));
    }
    const ToolRun refused = runTool({QStringLiteral("prepare-reports"), chosen});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith(QStringLiteral("corvane-dbtool: ") + refusal), qPrintable(refused.err));
}

void TestWorkstationLogin::citextWhereTheSiteKeepsIt_data()
{
    QTest::addColumn<QStringList>("superuser"); // what the superuser runs in the new database first
    QTest::addColumn<QStringList>("owner");     // then what the owner runs
    QTest::addColumn<QString>("options");       // what the connection strings add
    QTest::addColumn<QString>("grant");         // what create-server asks the superuser to run first, if anything
    const QStringList ownSchema{QStringLiteral("CREATE SCHEMA extensions"),
                                QStringLiteral("CREATE EXTENSION citext SCHEMA extensions")};
    QTest::newRow("made beforehand in a schema of its own")
        << ownSchema + QStringList{QStringLiteral("GRANT USAGE ON SCHEMA extensions TO PUBLIC")} << QStringList{}
        << QString() << QString();
    QTest::newRow("made beforehand in a schema of its own that no login may use yet")
        << ownSchema << QStringList{} << QString() << QStringLiteral("GRANT USAGE ON SCHEMA extensions TO PUBLIC;");
    QTest::newRow("in public, the back-end in a schema the connection chooses")
        << QStringList{} << QStringList{QStringLiteral("CREATE EXTENSION citext"), QStringLiteral("CREATE SCHEMA corv")}
        << QStringLiteral(" options='-c search_path=corv'") << QString();
}

// The citext extension made beforehand outside the schema the back-end is made in:
// create-server uses it where it is (in a schema that the login, or the role of
// report queries, may not use, the connection says what the superuser runs first),
// and the program's texts compare without regard to case. The program's statements reach no relation beside the extension in its
// schema: while one is there (a table named like one that an upgrade drops), every
// connection is refused, saying how to move the extension; once it is moved, that
// table is out of the program's reach (DROP TABLE SftProduct leaves it), and the
// texts still compare without regard to case.
void TestWorkstationLogin::citextWhereTheSiteKeepsIt()
{
    QFETCH(QStringList, superuser);
    QFETCH(QStringList, owner);
    QFETCH(QString, options);
    QFETCH(QString, grant);
    RecipeBackEnd backEnd;
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    for (const QString &sql : superuser)
        CV_CHECK(super.execute(sql));
    if (!owner.isEmpty()) {
        db::Connection first;
        CV_CHECK(first.open(backEnd.connectionString(backEnd.owner())));
        for (const QString &sql : owner)
            CV_CHECK(first.execute(sql));
    }
    backEnd.makeReportRole();
    const QString connection = backEnd.connectionString(backEnd.owner()) + options;
    if (!grant.isEmpty()) {
        const ToolRun refused = runTool({QStringLiteral("create-server"), connection});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("which the login %1 may not use").arg(backEnd.owner()))
                     && refused.err.contains(QStringLiteral(":\n  ") + grant + QLatin1Char('\n')),
                 qPrintable(refused.err));
        CV_CHECK(super.execute(grant));
    }
    const ToolRun made = runTool({QStringLiteral("create-server"), connection});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const QString extensionSchema = firstValue(super, QStringLiteral("SELECT extnamespace::regnamespace::text FROM "
                                                                     "pg_extension WHERE extname = 'citext'"));
    const QString programSchema = firstValue(super, QStringLiteral("SELECT schemaname FROM pg_tables "
                                                                   "WHERE tablename = 'cvinit'"));
    QVERIFY(extensionSchema != programSchema);
    const auto comparesWithoutCase = [&] {
        db::Connection c;
        CV_CHECK(c.open(connection));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO tbl_user (userID, userFname, userNotes) "
                                          "VALUES ('Casey', 'Anne', 'Left Wing')")));
        const QString found = firstValue(c, QStringLiteral("SELECT count(*) FROM tbl_user WHERE userID = 'CASEY' "
                                                           "AND userFname = 'anne' AND userNotes = 'LEFT WING'"));
        CV_CHECK(c.execute(QStringLiteral("DELETE FROM tbl_user WHERE userID = 'casey'")));
        QCOMPARE(found, QStringLiteral("1"));
    };
    comparesWithoutCase();
    if (QTest::currentTestFailed())
        return;
    if (!grant.isEmpty()) {
        // Nor may the role of report queries be kept from it, as its reports would
        // compare with regard to case.
        CV_CHECK(super.execute(QStringLiteral("REVOKE USAGE ON SCHEMA extensions FROM PUBLIC")));
        CV_CHECK(super.execute(QStringLiteral("GRANT USAGE ON SCHEMA extensions TO %1").arg(backEnd.owner())));
        QString refused;
        try {
            db::Connection c;
            c.open(connection);
        } catch (const db::Error &e) {
            refused = e.description();
        }
        QVERIFY2(refused.contains(QStringLiteral("which the role %1, under which a query of a report runs, may not use")
                                      .arg(backEnd.reportRole()))
                     && refused.endsWith(QStringLiteral("\n  ") + grant),
                 qPrintable(refused));
        CV_CHECK(super.execute(grant));
    }

    CV_CHECK(super.execute(QStringLiteral("CREATE TABLE %1.sftproduct (sftProduct text)").arg(extensionSchema)));
    // A table of the site's own beside it, compared through the extension.
    CV_CHECK(super.execute(QStringLiteral("CREATE TABLE %1.site_notes (note %1.citext)").arg(extensionSchema)));
    QString refusal;
    {
        db::Connection c;
        try {
            c.open(connection);
            c.execute(QStringLiteral("DROP TABLE SftProduct"));
        } catch (const db::Error &e) {
            refusal = e.description();
        }
    }
    QCOMPARE(firstValue(super, QStringLiteral("SELECT to_regclass('%1.sftproduct') IS NOT NULL").arg(extensionSchema)),
             QStringLiteral("true"));
    const QString move = QStringLiteral("ALTER EXTENSION citext SET SCHEMA %1;").arg(programSchema);
    QVERIFY2(refusal.startsWith(QStringLiteral("The citext extension, whose comparisons the program's texts use, is in "
                                               "the schema %1, which holds relations of other uses (%1.sftproduct, "
                                               "%1.site_notes).")
                                    .arg(extensionSchema))
                 && refusal.contains(QStringLiteral("Moved, it leaves the columns of the type citext outside the schema "
                                                    "%1 (%2.site_notes.note) compared with regard to case where the "
                                                    "search path does not hold %1")
                                         .arg(programSchema, extensionSchema))
                 && refusal.endsWith(QStringLiteral("\n  ") + move),
             qPrintable(refusal));

    CV_CHECK(super.execute(move));
    {
        db::Connection c;
        CV_CHECK(c.open(connection));
        QString dropped;
        try {
            c.execute(QStringLiteral("DROP TABLE SftProduct"));
        } catch (const db::Error &e) {
            dropped = e.description();
        }
        QVERIFY2(!dropped.isEmpty(), "the program's connection dropped a table outside its schema");
    }
    QCOMPARE(firstValue(super, QStringLiteral("SELECT to_regclass('%1.sftproduct') IS NOT NULL").arg(extensionSchema)),
             QStringLiteral("true"));
    comparesWithoutCase();
}

void TestWorkstationLogin::reserveLocksOnlyBySuperuser_data()
{
    QTest::addColumn<bool>("locks"); // the login running the tool may take the reserved locks itself
    QTest::newRow("a login without the locks") << false;
    QTest::newRow("a login given the locks") << true;
}

// reserve-locks run with a login that is no superuser says that only a superuser may
// run it, whatever that login's own rights to the locks, and gives no login the locks.
void TestWorkstationLogin::reserveLocksOnlyBySuperuser()
{
    QFETCH(bool, locks);
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    if (locks)
        backEnd.reserveLocks({backEnd.owner(), clerk});
    const QString other = backEnd.addRole(QStringLiteral("other"), QStringLiteral("LOGIN"));
    const ToolRun refused = runTool({QStringLiteral("reserve-locks"), backEnd.connectionString(clerk), other});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith(QLatin1String("corvane-dbtool: Only a superuser of the server may run "
                                                  "corvane-dbtool reserve-locks")),
             qPrintable(refused.err));
    QVERIFY2(!refused.err.contains(QLatin1String("grant-login")), qPrintable(refused.err));
    db::Connection check;
    CV_CHECK(check.open(backEnd.superuserOn(backEnd.database())));
    QCOMPARE(firstValue(check, QStringLiteral("SELECT CASE WHEN has_function_privilege('%1', "
                                              "'pg_advisory_lock_shared(bigint)', 'EXECUTE') THEN 'yes' ELSE 'no' END")
                                   .arg(other)),
             QStringLiteral("no"));
}

void TestWorkstationLogin::loginRightsWarnedOfAtStartUp_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("memberOf"); // a predefined role, or "maker": a role that may make roles
    QTest::addColumn<QString>("shown");    // the rights the warning names; empty when none is shown
    QTest::newRow("workstation login") << "LOGIN" << "" << "";
    QTest::newRow("may make roles") << "LOGIN CREATEROLE" << "" << "CREATEROLE";
    QTest::newRow("reads server files") << "LOGIN" << "pg_read_server_files" << "pg_read_server_files";
    QTest::newRow("runs server programs") << "LOGIN" << "pg_execute_server_program" << "pg_execute_server_program";
    QTest::newRow("takes on a role that makes roles") << "LOGIN" << "maker" << "CREATEROLE";
}

// The start-up warns of a login that could reach the server's files or programs,
// as it warns of a superuser; a workstation login made as the README says is not
// warned of, and its reports run.
void TestWorkstationLogin::loginRightsWarnedOfAtStartUp()
{
    QFETCH(QString, attributes);
    QFETCH(QString, memberOf);
    QFETCH(QString, shown);
    RecipeBackEnd &backEnd = shared();
    const QString login = backEnd.addRole(QStringLiteral("ws"), attributes);
    if (memberOf == QLatin1String("maker"))
        memberOf = backEnd.addRole(QStringLiteral("maker"), QStringLiteral("NOLOGIN CREATEROLE"));
    if (!memberOf.isEmpty())
        CV_CHECK(backEnd.asSuperuser(QStringLiteral("GRANT %1 TO %2").arg(memberOf, login)));
    const ToolRun granted = backEnd.grantLogin(login);
    QCOMPARE(granted.exitCode, 0);
    QCOMPARE(granted.err.contains(QStringLiteral("has rights a workstation does not need (%1)").arg(shown)),
             !shown.isEmpty());

    CV_SERVER_START_UP(s);
    startAs(s, backEnd, login, shown.isEmpty() ? 0 : 1);
    QCOMPARE(s.main.loads, 1);
    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), shown.isEmpty() ? 0 : 1);
    if (!shown.isEmpty()) {
        QVERIFY2(texts[0].startsWith(QStringLiteral("Corvane is logged on to the database server with a login that may "
                                                    "do more than a workstation needs (%1).")
                                         .arg(shown)),
                 qPrintable(texts[0]));
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
    }
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY(reporting::testCustomSql(s.session->dbConn, QStringLiteral("SELECT count(*) FROM Computer"), s.ctx.messages));
}

void TestWorkstationLogin::toolSaysWhatTheAdministratorRuns_data()
{
    QTest::addColumn<bool>("ownsDatabase");
    QTest::addColumn<QString>("reportRole"); // "none", "made" or "granted"
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    const QString create = QStringLiteral("CREATE ROLE \"@role\" NOLOGIN;");
    const QString grant = QStringLiteral("GRANT \"@role\" TO \"@owner\";");
    QTest::newRow("no role of report queries") << true << "none" << QStringList{create, grant} << QStringList{};
    QTest::newRow("the role made, not granted") << true << "made" << QStringList{grant} << QStringList{create};
    QTest::newRow("a database of another owner")
        << false << "granted"
        << QStringList{QStringLiteral("Make the login the database's owner"),
                       QStringLiteral("ALTER DATABASE \"@database\" OWNER TO \"@owner\";")}
        << QStringList{QStringLiteral("permission denied")};
}

// create-server refused for a step only an administrator takes: the message says
// that step, then to run create-server again (nothing was made), never to start the
// program.
void TestWorkstationLogin::toolSaysWhatTheAdministratorRuns()
{
    QFETCH(bool, ownsDatabase);
    QFETCH(QString, reportRole);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    RecipeBackEnd backEnd(ownsDatabase ? RecipeBackEnd::Database::OwnedByTheLogin
                                       : RecipeBackEnd::Database::OwnedByTheSuperuser);
    if (reportRole != QLatin1String("none"))
        CV_CHECK(backEnd.makeReportRole(reportRole == QLatin1String("granted")));
    const ToolRun refused = backEnd.createServer();
    QCOMPARE(refused.exitCode, 1);
    const auto named = [&backEnd](QString text) {
        return text.replace(QLatin1String("@role"), backEnd.reportRole())
            .replace(QLatin1String("@owner"), backEnd.owner())
            .replace(QLatin1String("@database"), backEnd.database());
    };
    for (const QString &part : said)
        QVERIFY2(refused.err.contains(named(part)), qPrintable(refused.err));
    for (const QString &part : notSaid)
        QVERIFY2(!refused.err.contains(named(part)), qPrintable(refused.err));
    QVERIFY2(refused.err.endsWith(QLatin1String("Then run corvane-dbtool create-server again.\n")), qPrintable(refused.err));
    QVERIFY(!refused.err.contains(QLatin1String("start Corvane")));
    db::Connection check;
    CV_CHECK(check.open(backEnd.superuserOn(backEnd.database())));
    QCOMPARE(firstValue(check, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")),
             QStringLiteral("0"));
}

void TestWorkstationLogin::databasesNamedAlikeKeepTheirRoles_data()
{
    QTest::addColumn<QString>("letter"); // what the names share after their run's own beginning
    QTest::newRow("56 letters in common") << "x";
    // Names of 36 characters and 60 bytes: "<database>_report" would be longer than the
    // server's names.
    QTest::newRow("56 bytes in common, letters of two") << "\u00e9";
}

// Two databases whose names begin alike, each made by create-server as the README
// says: the administrator runs the statements create-server prints, then runs it
// again. Each database has a role of report queries of its own, made under the name
// the statements gave it, and a workstation login of one database cannot take on the
// other's.
void TestWorkstationLogin::databasesNamedAlikeKeepTheirRoles()
{
    QFETCH(QString, letter);
    QString beginning = QStringLiteral("cv_alike_%1_").arg(QCoreApplication::applicationPid());
    while (beginning.toUtf8().size() + letter.toUtf8().size() <= 56)
        beginning += letter;
    beginning += QString(56 - beginning.toUtf8().size(), QLatin1Char('x'));
    std::vector<std::unique_ptr<RecipeBackEnd>> sites;
    QStringList roles;
    for (const QString &end : {QStringLiteral("_one"), QStringLiteral("_two")}) {
        auto &backEnd = *sites.emplace_back(
            std::make_unique<RecipeBackEnd>(RecipeBackEnd::Database::OwnedByTheLogin, beginning + end));
        const ToolRun refused = backEnd.createServer();
        QCOMPARE(refused.exitCode, 1);
        // The statements are the lines set in after the words that lead to them.
        QStringList statements;
        for (const QString &line : refused.err.section(QLatin1String("as a superuser:\n"), 1).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("  ")))
                break;
            statements << line;
        }
        const QString said = statements.join(QLatin1Char('\n'));
        const QRegularExpressionMatch made =
            QRegularExpression(QStringLiteral("^  CREATE ROLE \"([^\"]+)\" NOLOGIN;\n  GRANT \"\\1\" TO \"%1\";$")
                                   .arg(backEnd.owner()))
                .match(said);
        QVERIFY2(made.hasMatch(), qPrintable(refused.err));
        backEnd.setReportRole(made.captured(1));
        {
            db::Connection super;
            CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
            for (const QString &statement : std::as_const(statements))
                CV_CHECK(super.execute(statement.trimmed()));
        }
        const ToolRun created = backEnd.createServer();
        QVERIFY2(created.exitCode == 0, qPrintable(created.err));
        db::Connection owner;
        CV_CHECK(owner.open(backEnd.connectionString(backEnd.owner())));
        QCOMPARE(firstValue(owner, QStringLiteral("SELECT pg_get_userbyid(proowner) FROM pg_proc "
                                                  "WHERE proname = 'cv_userquery'")),
                 backEnd.reportRole());
        roles << backEnd.reportRole();
    }
    QVERIFY2(roles[0] != roles[1], qPrintable(roles[0]));

    const QString clerk = sites[0]->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = sites[0]->grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
    for (int site : {0, 1}) {
        db::Connection c;
        CV_CHECK(c.open(sites[site]->connectionString(clerk)));
        QString refusal;
        try {
            c.execute(QStringLiteral("SET ROLE ") + quotedName(roles[site]));
        } catch (const db::Error &e) {
            refusal = e.description();
        }
        if (site == 0)
            QCOMPARE(refusal, QString());
        else
            QVERIFY2(refusal.contains(QLatin1String("permission denied")), qPrintable(refusal));
    }
}

void TestWorkstationLogin::passwordsOutOfTheRolesReach_data()
{
    QTest::addColumn<QString>("before"); // what the owner ran on the back-end before; @role: the role of report queries
    QTest::addColumn<bool>("clerk");     // a further login granted by the superuser starts, else the owner
    QTest::addColumn<QString>("reads");  // a report's query over the users that runs
    const QString earlier = QStringLiteral("GRANT SELECT ON tbl_user TO @role");
    const QString names = QStringLiteral("SELECT userID, userFname FROM tbl_user");
    QTest::newRow("made now, the owner") << QString() << false << names;
    QTest::newRow("made now, a login granted") << QString() << true << names;
    QTest::newRow("made before, the owner") << earlier << false << names;
    QTest::newRow("made before, a login granted") << earlier << true << names;
    QTest::newRow("a column added by an upgrade")
        << QStringLiteral("ALTER TABLE tbl_user ADD COLUMN userBadge varchar(20)") << false
        << QStringLiteral("SELECT userID, userBadge FROM tbl_user");
}

// The role of report queries may read every column of the users' table but their
// passwords: on a back-end made now, on one made before (its role could read them,
// which the owner's start-up or grant-login mends) and after an upgrade added a
// column. A report's query over the other columns runs; one over the passwords is
// refused and says why.
void TestWorkstationLogin::passwordsOutOfTheRolesReach()
{
    QFETCH(QString, before);
    QFETCH(bool, clerk);
    QFETCH(QString, reads);
    RecipeBackEnd &backEnd = shared();
    if (!before.isEmpty()) {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd.connectionString(backEnd.owner())));
        CV_CHECK(owner.execute(before.replace(QLatin1String("@role"), backEnd.reportRole())));
    }
    QString login = backEnd.owner();
    if (clerk) {
        login = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
        const ToolRun granted = backEnd.grantLogin(login);
        QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    }
    CV_SERVER_START_UP(s);
    startAs(s, backEnd, login, 0);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    db::Connection &c = s.session->dbConn;
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY(!reporting::testCustomSql(c, QStringLiteral("SELECT userID, userPassword FROM tbl_user"), s.ctx.messages));
    const QString refused = s.ctx.messages.texts().value(0);
    QVERIFY2(refused.contains(QLatin1String("A query of a report may not read the users' passwords")),
             qPrintable(refused));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY2(reporting::testCustomSql(c, reads, s.ctx.messages), qPrintable(s.ctx.messages.texts().value(1)));
    QCOMPARE(firstValue(c, QStringLiteral("SELECT CASE WHEN has_column_privilege('%1', 'tbl_user', 'userpassword', "
                                          "'SELECT') THEN 'yes' ELSE 'no' END")
                               .arg(backEnd.reportRole())),
             QStringLiteral("no"));
}

void TestWorkstationLogin::viewsOutOfTheRolesReach_data()
{
    QTest::addColumn<QStringList>("before"); // the owner's statements before the start; @role: the role of report queries
    QTest::addColumn<QStringList>("after");  // the owner's statements while the program runs
    QTest::addColumn<bool>("clerk");         // a further login granted by the superuser starts, else the owner
    const QString view = QStringLiteral("CREATE VIEW cv_seen AS SELECT userID, userPassword FROM tbl_user");
    const QString byDefault = QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO @role");
    QTest::newRow("made now, a view made while the owner works") << QStringList{} << QStringList{view} << false;
    QTest::newRow("made now, a view made while a login granted works") << QStringList{} << QStringList{view} << true;
    QTest::newRow("made before, a view made while the owner works")
        << QStringList{byDefault} << QStringList{view} << false;
    QTest::newRow("made before, a view made before grant-login")
        << QStringList{byDefault, view} << QStringList{} << true;
    QTest::newRow("a view granted to the role by hand")
        << QStringList{view, QStringLiteral("GRANT SELECT ON cv_seen TO @role")} << QStringList{} << false;
}

// A view over the users' passwords made by the owner runs with the owner's rights:
// the role of report queries may not read it, whether the view was made before the
// start (given to the role by default privileges of a back-end made before, or by
// hand) or while the program runs; a report's query over it is refused, and the
// stock reports and a report of its own SQL still run.
void TestWorkstationLogin::viewsOutOfTheRolesReach()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, clerk);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    db::Connection owner;
    CV_CHECK(owner.open(backEnd->connectionString(backEnd->owner())));
    for (QString sql : before)
        CV_CHECK(owner.execute(sql.replace(QLatin1String("@role"), backEnd->reportRole())));
    QString login = backEnd->owner();
    if (clerk) {
        login = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
        const ToolRun granted = backEnd->grantLogin(login);
        QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    }
    CV_SERVER_START_UP(s);
    WindowGuard<frm_vsPrint> previews;
    WindowGuard<reporting::frm_teeChart> charts;
    startAs(s, *backEnd, login, 0);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    for (const QString &sql : after)
        CV_CHECK(owner.execute(sql));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY2(!reporting::testCustomSql(s.session->dbConn, QStringLiteral("SELECT userID, userPassword FROM cv_seen"),
                                       s.ctx.messages),
             qPrintable(s.ctx.messages.texts().value(0)));
    QCOMPARE(firstValue(owner, QStringLiteral("SELECT CASE WHEN has_any_column_privilege('%1', 'cv_seen', 'SELECT') "
                                              "THEN 'yes' ELSE 'no' END")
                                   .arg(backEnd->reportRole())),
             QStringLiteral("no"));
    QCOMPARE(runEveryRoad(s, false).ran, (QList<bool>{true, true, true, true}));
}

void TestWorkstationLogin::hardenedSchemaKeepsTheReports_data()
{
    QTest::addColumn<bool>("madeBefore"); // the role uses the schema by PUBLIC's right alone, as one made before
    QTest::addColumn<QString>("mend");    // "owner": the owner's start; "grant-login"; empty: nothing
    QTest::newRow("made now") << false << QString();
    QTest::newRow("made before, mended by the owner's start") << true << QStringLiteral("owner");
    QTest::newRow("made before, mended by grant-login") << true << QStringLiteral("grant-login");
}

// A back-end and a workstation login made as the README says, then the server
// hardened: the schema public is no longer PUBLIC's to use. The role of report
// queries uses it by a right of its own. One made before, which used it by PUBLIC's
// right, makes the login's start-up say what the role lacks; after the owner's start
// (or grant-login), the login's reports, Test SQL and graphs run.
void TestWorkstationLogin::hardenedSchemaKeepsTheReports()
{
    QFETCH(bool, madeBefore);
    QFETCH(QString, mend);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd->grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    backEnd->reserveLocks({backEnd->owner(), clerk});
    {
        db::Connection super;
        CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
        if (madeBefore)
            CV_CHECK(super.execute(QStringLiteral("REVOKE USAGE ON SCHEMA public FROM ") + backEnd->reportRole()));
        CV_CHECK(super.execute(QStringLiteral("REVOKE USAGE ON SCHEMA public FROM PUBLIC")));
    }
    if (madeBefore) {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, clerk, 1);
        QCOMPARE(s.main.loads, 1);
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("The role %1, under which a query of a report runs, is not fit "
                                                    "for it: it may not use the schema public")
                                         .arg(backEnd->reportRole())),
                 qPrintable(texts[0]));
    }
    if (mend == QLatin1String("owner")) {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, backEnd->owner(), 0);
        QCOMPARE(s.ctx.messages.texts(), QStringList());
    } else if (mend == QLatin1String("grant-login")) {
        const ToolRun again = backEnd->grantLogin(clerk);
        QVERIFY2(again.exitCode == 0 && again.err.isEmpty(), qPrintable(again.err));
    }
    CV_SERVER_START_UP(s);
    WindowGuard<frm_vsPrint> previews;
    WindowGuard<reporting::frm_teeChart> charts;
    startAs(s, *backEnd, clerk, 0);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QCOMPARE(runEveryRoad(s, false).ran, (QList<bool>{true, true, true, true}));
}

void TestWorkstationLogin::publicRightNamedWithItsRevoke_data()
{
    QTest::addColumn<QStringList>("grants"); // what the owner runs on the back-end
    QTest::addColumn<QString>("relation");   // the relation the right is on, as it is named
    const QString view = QStringLiteral("CREATE VIEW cv_seen AS SELECT userID, userPassword FROM tbl_user");
    QTest::newRow("a view") << QStringList{view, QStringLiteral("GRANT SELECT ON cv_seen TO PUBLIC")}
                            << QStringLiteral("public.cv_seen");
    QTest::newRow("the users' passwords")
        << QStringList{QStringLiteral("GRANT SELECT (userPassword) ON tbl_user TO PUBLIC")} << QStringLiteral("public.tbl_user");
}

// A right PUBLIC holds on a relation of the program's schema, which the role of
// report queries may not have, cannot be taken back from that role alone:
// prepare-reports, after its work, names the relation and the REVOKE that ends the
// right, and fails; the owner's start-up says the same. After that REVOKE,
// prepare-reports succeeds and the start-up says nothing.
void TestWorkstationLogin::publicRightNamedWithItsRevoke()
{
    QFETCH(QStringList, grants);
    QFETCH(QString, relation);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    db::Connection owner;
    CV_CHECK(owner.open(backEnd->connectionString(backEnd->owner())));
    for (const QString &sql : grants)
        CV_CHECK(owner.execute(sql));
    const QStringList prepare{QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())};
    const QString revoke = QStringLiteral("REVOKE SELECT ON %1 FROM PUBLIC;").arg(relation);

    const ToolRun refused = runTool(prepare);
    QCOMPARE(refused.exitCode, 1);
    const QString head = QStringLiteral("corvane-dbtool: ");
    const QString tail = QStringLiteral("\nThen run corvane-dbtool prepare-reports again.\n");
    QVERIFY2(refused.err.startsWith(head) && refused.err.endsWith(tail), qPrintable(refused.err));
    const QString finding = refused.err.mid(head.size()).chopped(tail.size());
    QVERIFY2(finding.startsWith(QStringLiteral("The role %1, under which a query of a report runs, is not fit for it: ")
                                    .arg(backEnd->reportRole())),
             qPrintable(finding));
    QVERIFY2(finding.contains(relation + QLatin1Char(' ')), qPrintable(finding));
    QVERIFY2(finding.endsWith(QStringLiteral(":\n  ") + revoke), qPrintable(finding));
    QVERIFY2(!finding.contains(QLatin1String("prepare-reports")), qPrintable(finding));
    {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, backEnd->owner(), 1);
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.ctx.messages.texts(), QStringList{finding + QStringLiteral("\n\nThen start Corvane again.")});
    }

    CV_CHECK(owner.execute(revoke));
    const ToolRun ready = runTool(prepare);
    QVERIFY2(ready.exitCode == 0 && ready.err.isEmpty(), qPrintable(ready.err));
    CV_SERVER_START_UP(s);
    startAs(s, *backEnd, backEnd->owner(), 0);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY(reporting::testCustomSql(s.session->dbConn, QStringLiteral("SELECT userID FROM tbl_user"), s.ctx.messages));
}

void TestWorkstationLogin::toolPasswordOffTheCommandLine_data()
{
    QTest::addColumn<QString>("given"); // where the password is: "environment", "file", "argument", "terminal" or "nowhere"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // part of what the tool writes; empty: it writes nothing
    const QString warning = QStringLiteral("corvane-dbtool: warning: the connection string gives a password");
    QTest::newRow("PGPASSWORD") << "environment" << 0 << QString();
    QTest::newRow("the password file") << "file" << 0 << QString();
    QTest::newRow("typed on the terminal") << "terminal" << 0 << QStringLiteral("Password of the login ");
    QTest::newRow("in the connection string") << "argument" << 0 << warning;
    QTest::newRow("nowhere") << "nowhere" << 1
                             << QStringLiteral("The server asks for the password of the login corvane_pw_admin. "
                                               "Give it in PGPASSWORD");
}

// grant-login run as a superuser whose login the server asks a password of, with the
// connection string the README shows: the tool takes the password from PGPASSWORD,
// the client library's password file, or the terminal, and none of the tool's
// arguments holds it. A password given in the connection string still serves, with
// a warning; one given nowhere is asked for, and the tool says where to give it.
void TestWorkstationLogin::toolPasswordOffTheCommandLine()
{
    QFETCH(QString, given);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // The test server asks this login, and no other test's, for its password.
    const QString admin = QStringLiteral("corvane_pw_admin");
    const QString password = QStringLiteral("Tool pw 7;x");
    RecipeBackEnd &backEnd = shared();
    CV_CHECK(backEnd.asSuperuser(QStringLiteral("DROP ROLE IF EXISTS %1").arg(admin)));
    CV_CHECK(backEnd.asSuperuser(QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD %2")
                                     .arg(admin, db::Dialect::textLiteral(password))));
    const auto dropAdmin = qScopeGuard([&] { backEnd.asSuperuser(QStringLiteral("DROP ROLE IF EXISTS ") + admin); });
    // What the server asks of the login decides whether there is a password to keep
    // off the command line at all: one that trusts it asks none, and the tool then
    // neither asks on the terminal nor fails for want of one.
    CV_REQUIRE_PASSWORD_ASKED(admin);
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const QString parameters = testdb::serverParameters();
    const QString host = QRegularExpression(QStringLiteral("host=(\\S+)")).match(parameters).captured(1);
    const QString port = QRegularExpression(QStringLiteral("port=(\\S+)")).match(parameters).captured(1);
    QString connection = QStringLiteral("driver={PostgreSQL};server=%1:%2;uid=%3;database=%4")
                             .arg(host, port, admin, backEnd.database());
    if (given == QLatin1String("argument"))
        connection += QStringLiteral(";pwd=") + db::connectionStringValue(password);
    const QStringList arguments{QStringLiteral("grant-login"), connection, clerk};

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PGPASSWORD"));
    QTemporaryDir folder;
    const QString passwordFile = folder.filePath(QStringLiteral("pgpass"));
    environment.insert(QStringLiteral("PGPASSFILE"), passwordFile);
    if (given == QLatin1String("environment")) {
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    } else if (given == QLatin1String("file")) {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(host, port, admin, password).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    ToolRun run;
    if (given == QLatin1String("terminal")) {
        // The tool on a terminal of its own (script(1) gives it one), the password
        // typed there.
        QStringList quoted;
        for (const QString &a : QStringList{toolPath()} + arguments)
            quoted << QLatin1Char('\'') + QString(a).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
        QProcess terminal;
        terminal.setProcessEnvironment(environment);
        terminal.start(QStringLiteral("script"), {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')),
                                                  QStringLiteral("/dev/null")});
        QVERIFY(terminal.waitForStarted());
        // Typed once the tool asks, as the terminal no longer shows what is typed.
        QByteArray shown;
        while (!shown.contains("Password of the login") && terminal.waitForReadyRead(30000))
            shown += terminal.readAllStandardOutput();
        terminal.write((password + QLatin1Char('\n')).toUtf8());
        QVERIFY(terminal.waitForFinished(60000));
        run.exitCode = terminal.exitCode();
        run.err = QString::fromLocal8Bit(shown + terminal.readAllStandardOutput() + terminal.readAllStandardError());
        QVERIFY2(!run.err.contains(password), qPrintable(run.err));
    } else {
        run = runTool(arguments, environment);
    }
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    if (said.isEmpty())
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
    for (const QString &argument : arguments)
        QVERIFY(given == QLatin1String("argument") || !argument.contains(QLatin1String("Tool pw")));
    QCOMPARE(firstValue(backEnd.asSuperuserConnection(),
                        QStringLiteral("SELECT CASE WHEN pg_has_role('%1', '%2', 'MEMBER') THEN 'yes' ELSE 'no' END")
                            .arg(clerk, backEnd.reportRole())),
             exitCode == 0 ? QStringLiteral("yes") : QStringLiteral("no"));
}

// Two back-ends in one database sharing one role of report queries, as an earlier
// version left them where the administrator made the second by hand beside the first
// (its tables the owner's, its function handed to that role, which reads them), and a
// login given the first one and that role, as an earlier grant-login gave it. The
// owner's start tells that each back-end needs a role of its own; the
// administrator's prepare-reports says what to run for it and, run again, gives each
// back-end its own, taking the shared role's rights away; grant-login gives the login
// its back-end's role. Under no role it may take does the login read a table of the
// other back-end, and its reports run.
void TestWorkstationLogin::twoBackEndsEachTheirOwnRole()
{
    RecipeBackEnd backEnd;
    const QString first = QStringLiteral(" options='-c search_path=own3,public'");
    const QString second = QStringLiteral(" options='-c search_path=\"Site_B\"'");
    const QString shared = backEnd.reportRole();
    const auto named = [&](QString sql) {
        return sql.replace(QLatin1String("@owner"), backEnd.owner()).replace(QLatin1String("@role"), shared);
    };
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    for (const QString &sql : {QStringLiteral("CREATE EXTENSION citext SCHEMA public"),
                               QStringLiteral("CREATE SCHEMA own3 AUTHORIZATION @owner"),
                               QStringLiteral("CREATE SCHEMA \"Site_B\" AUTHORIZATION @owner")})
        CV_CHECK(super.execute(named(sql)));
    backEnd.makeReportRole();
    const ToolRun made = runTool({QStringLiteral("create-server"), backEnd.connectionString(backEnd.owner()) + first});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd.connectionString(backEnd.owner()) + first));
        schema::addSampleData(owner);
    }
    for (const QString &sql : {
             QStringLiteral("SET ROLE @owner"),
             QStringLiteral("CREATE TABLE \"Site_B\".tbl_user (userID text PRIMARY KEY, userPassword text)"),
             QStringLiteral("CREATE TABLE \"Site_B\".cvinit (cvinitid integer)"),
             QStringLiteral("CREATE TABLE \"Site_B\".computer (compTag text)"),
             QStringLiteral("INSERT INTO \"Site_B\".computer VALUES ('of site B')"),
             QStringLiteral("CREATE FUNCTION \"Site_B\".cv_userquery(query text) RETURNS SETOF record LANGUAGE plpgsql "
                            "SECURITY DEFINER SET search_path = \"Site_B\", public, pg_temp "
                            "AS 'BEGIN RETURN QUERY EXECUTE query; END'"),
             QStringLiteral("RESET ROLE"),
             QStringLiteral("ALTER FUNCTION \"Site_B\".cv_userquery(text) OWNER TO @role"),
             QStringLiteral("GRANT USAGE ON SCHEMA \"Site_B\" TO @role"),
             QStringLiteral("GRANT SELECT ON \"Site_B\".cvinit, \"Site_B\".computer TO @role"),
             QStringLiteral("GRANT SELECT (userID) ON \"Site_B\".tbl_user TO @role"),
         })
        CV_CHECK(super.execute(named(sql)));
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    CV_CHECK(super.execute(named(QStringLiteral("GRANT @role TO ")) + clerk));
    const ToolRun locks = runTool({QStringLiteral("reserve-locks"), backEnd.superuserOn(backEnd.database()) + first,
                                   backEnd.owner(), clerk});
    QVERIFY2(locks.exitCode == 0, qPrintable(locks.err));
    {
        CV_SERVER_START_UP(s);
        startWith(s, backEnd.connectionString(backEnd.owner()) + first, 1);
        QCOMPARE(s.main.loads, 1);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.contains(QLatin1String("The database holds back-ends of the program in more than one schema "
                                            "(own3, \"Site_B\"), and each has a role of report queries of its own")),
                 qPrintable(box));
    }

    // The administrator's prepare-reports for each back-end: the statements that make
    // its role, then again.
    QStringList roles;
    for (const QString &chosen : {first, second}) {
        const QStringList prepare{QStringLiteral("prepare-reports"), backEnd.superuserOn(backEnd.database()) + chosen};
        const ToolRun refused = runTool(prepare);
        QCOMPARE(refused.exitCode, 1);
        const QStringList statements = statementsAfter(refused.err, QStringLiteral("as a superuser:\n"));
        const QRegularExpressionMatch role =
            QRegularExpression(QStringLiteral("^CREATE ROLE \"([^\"]+)\" NOLOGIN;\nGRANT \"\\1\" TO \"%1\";$")
                                   .arg(backEnd.owner()))
                .match(statements.join(QLatin1Char('\n')));
        QVERIFY2(role.hasMatch(), qPrintable(refused.err));
        QVERIFY(role.captured(1).toUtf8().size() <= 63);
        backEnd.dropWith(role.captured(1));
        roles << role.captured(1);
        for (const QString &statement : statements)
            CV_CHECK(super.execute(statement));
        const ToolRun prepared = runTool(prepare);
        QVERIFY2(prepared.exitCode == 0, qPrintable(prepared.err));
    }
    QVERIFY2(roles[0] != roles[1] && !roles.contains(shared), qPrintable(roles.join(QLatin1String(", "))));
    QCOMPARE(firstValue(super, QStringLiteral("SELECT string_agg(n.nspname || ' ' || pg_get_userbyid(p.proowner), ', ' "
                                              "ORDER BY n.nspname) FROM pg_proc p JOIN pg_namespace n "
                                              "ON n.oid = p.pronamespace WHERE p.proname = 'cv_userquery'")),
             QStringLiteral("Site_B %1, own3 %2").arg(roles[1], roles[0]));

    const ToolRun granted =
        runTool({QStringLiteral("grant-login"), backEnd.superuserOn(backEnd.database()) + first, clerk});
    QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
    {
        db::Connection c;
        CV_CHECK(c.open(backEnd.connectionString(clerk) + first));
        const auto mayTake = db::textRows(c, QStringLiteral("SELECT rolname FROM pg_roles "
                                                            "WHERE pg_has_role(session_user, oid, 'MEMBER') ORDER BY 1"));
        QStringList taken;
        for (const QStringList &row : mayTake) {
            const QString role = row.value(0);
            taken << role;
            CV_CHECK(c.execute(QStringLiteral("SET ROLE ") + quotedName(role)));
            QString refusal;
            try {
                c.execute(QStringLiteral("SELECT compTag FROM \"Site_B\".computer"));
            } catch (const db::Error &e) {
                refusal = e.description();
            }
            CV_CHECK(c.execute(QStringLiteral("RESET ROLE")));
            QVERIFY2(!refusal.isEmpty(), qPrintable(role + QStringLiteral(" reads the other back-end")));
        }
        QVERIFY2(taken.contains(shared) && taken.contains(roles[0]), qPrintable(taken.join(QLatin1String(", "))));
    }
    CV_SERVER_START_UP(s);
    startWith(s, backEnd.connectionString(clerk) + first, 0);
    QCOMPARE(s.main.loads, 1);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY2(reporting::testCustomSql(s.session->dbConn, QStringLiteral("SELECT compTag FROM Computer"), s.ctx.messages),
             qPrintable(s.ctx.messages.texts().value(0)));
}

void TestWorkstationLogin::rightsOutsideTheSchemaTold_data()
{
    QTest::addColumn<QStringList>("grants"); // the superuser's grants to the role (@role) in the login's schema (@clerk)
    QTest::addColumn<QStringList>("told");   // what the rights are on, as told
    QTest::newRow("the schema and a table")
        << QStringList{QStringLiteral("GRANT USAGE ON SCHEMA @clerk TO @role"),
                       QStringLiteral("GRANT SELECT ON @clerk.private TO @role")}
        << QStringList{QStringLiteral("the schema @clerk"), QStringLiteral("@clerk.private")};
    QTest::newRow("a column") << QStringList{QStringLiteral("GRANT SELECT (secret) ON @clerk.private TO @role")}
                              << QStringList{QStringLiteral("@clerk.private")};
    QTest::newRow("a function and a numbering")
        << QStringList{QStringLiteral("GRANT EXECUTE ON FUNCTION @clerk.peek() TO @role"),
                       QStringLiteral("GRANT SELECT ON @clerk.counter TO @role")}
        << QStringList{QStringLiteral("@clerk.peek()"), QStringLiteral("@clerk.counter")};
}

// Rights of the role of report queries in a workstation login's own schema, as an
// earlier version gave them: the owner's start and the login's start tell them with
// the REVOKE that ends each and who may run it, and prepare-reports fails naming
// them. Once the administrator has run those statements, prepare-reports succeeds
// and the starts say nothing.
void TestWorkstationLogin::rightsOutsideTheSchemaTold()
{
    QFETCH(QStringList, grants);
    QFETCH(QStringList, told);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd->grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    backEnd->reserveLocks({backEnd->owner(), clerk});
    const auto named = [&](QString text) {
        return text.replace(QLatin1String("@clerk"), clerk).replace(QLatin1String("@role"), backEnd->reportRole());
    };
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    for (const QString &sql : QStringList{QStringLiteral("CREATE SCHEMA @clerk AUTHORIZATION @clerk"),
                                          QStringLiteral("SET ROLE @clerk"),
                                          QStringLiteral("CREATE TABLE @clerk.private (secret text)"),
                                          QStringLiteral("INSERT INTO @clerk.private VALUES ('private')"),
                                          QStringLiteral("CREATE SEQUENCE @clerk.counter"),
                                          QStringLiteral("CREATE FUNCTION @clerk.peek() RETURNS integer "
                                                         "LANGUAGE sql AS 'SELECT 1'"),
                                          QStringLiteral("RESET ROLE")}
                                  + grants)
        CV_CHECK(super.execute(named(sql)));

    const QStringList prepare{QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())};
    const ToolRun refused = runTool(prepare);
    QCOMPARE(refused.exitCode, 1);
    const QString finding = QStringLiteral("The role %1, under which a query of a report runs, is not fit for it: it "
                                           "holds rights outside the program's schema public, on ")
                                .arg(backEnd->reportRole());
    QVERIFY2(refused.err.startsWith(QStringLiteral("corvane-dbtool: ") + finding), qPrintable(refused.err));
    for (const QString &what : told)
        QVERIFY2(refused.err.contains(named(what)), qPrintable(refused.err));
    const QStringList revokes = statementsAfter(refused.err, QStringLiteral("as the one named or a superuser:\n"));
    QCOMPARE(revokes.size(), grants.size());
    for (const QString &revoke : revokes) {
        QVERIFY2(revoke.startsWith(QLatin1String("REVOKE ALL ON ")) && revoke.endsWith(named(QStringLiteral(" FROM @role;"))),
                 qPrintable(revoke));
        QVERIFY2(refused.err.contains(revoke + QStringLiteral("  -- by %1 or a superuser\n").arg(clerk)),
                 qPrintable(refused.err));
    }
    const QString said = refused.err.section(QLatin1String("corvane-dbtool: "), 1)
                             .section(QLatin1String("\nThen run corvane-dbtool prepare-reports again."), 0, 0);
    for (const QString &login : {backEnd->owner(), clerk}) {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, login, 1);
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.ctx.messages.texts(), QStringList{said + QStringLiteral("\n\nThen start Corvane again.")});
    }

    for (const QString &revoke : revokes)
        CV_CHECK(super.execute(revoke));
    const ToolRun ready = runTool(prepare);
    QVERIFY2(ready.exitCode == 0 && ready.err.isEmpty(), qPrintable(ready.err));
    for (const QString &login : {backEnd->owner(), clerk}) {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, login, 0);
        QCOMPARE(s.ctx.messages.texts(), QStringList());
    }
}

void TestWorkstationLogin::earlierFunctionRenewedByTheAdministrator_data()
{
    QTest::addColumn<QString>("command"); // the administrator's: prepare-reports or grant-login
    QTest::newRow("prepare-reports") << QStringLiteral("prepare-reports");
    QTest::newRow("grant-login") << QStringLiteral("grant-login");
}

// A back-end whose function of report queries an earlier version made, without the
// schema it keeps to: a login's start tells it as made by an earlier version, with
// the command for the administrator, who renews it as the owner's start would; the
// login's next start is content and its reports run.
void TestWorkstationLogin::earlierFunctionRenewedByTheAdministrator()
{
    QFETCH(QString, command);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd->grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    backEnd->reserveLocks({backEnd->owner(), clerk});
    {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd->connectionString(backEnd->owner())));
        CV_CHECK(owner.execute(QStringLiteral("ALTER FUNCTION cv_userquery(text) RESET search_path")));
    }
    {
        CV_SERVER_START_UP(s);
        startAs(s, *backEnd, clerk, 1);
        QCOMPARE(s.main.loads, 1);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY2(box.startsWith(QStringLiteral("The role %1, under which a query of a report runs, is not fit for it: "
                                               "its function cv_userquery was made by an earlier version of Corvane")
                                    .arg(backEnd->reportRole())),
                 qPrintable(box));
        QVERIFY2(box.contains(QLatin1String("(corvane-dbtool prepare-reports)")) && !box.contains(QLatin1String("changed")),
                 qPrintable(box));
    }
    QStringList arguments{command, backEnd->superuserOn(backEnd->database())};
    if (command == QLatin1String("grant-login"))
        arguments << clerk;
    const ToolRun renewed = runTool(arguments);
    QVERIFY2(renewed.exitCode == 0 && !renewed.err.contains(QLatin1String("cv_userquery")), qPrintable(renewed.err));
    {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd->connectionString(backEnd->owner())));
        QCOMPARE(firstValue(owner, QStringLiteral("SELECT pg_get_userbyid(proowner) || ' ' || array_to_string(proconfig, ';') "
                                                  "FROM pg_proc WHERE proname = 'cv_userquery'")),
                 backEnd->reportRole() + QStringLiteral(" search_path=public, pg_temp"));
    }
    CV_SERVER_START_UP(s);
    startAs(s, *backEnd, clerk, 0);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY2(reporting::testCustomSql(s.session->dbConn, QStringLiteral("SELECT compTag FROM Computer"), s.ctx.messages),
             qPrintable(s.ctx.messages.texts().value(0)));
}

void TestWorkstationLogin::whatTheRoleHoldsEndedAsPrinted_data()
{
    // The superuser's statements, acting as a role where they set one; @clerk and
    // @giver: logins given nothing, @odd: a login named with capitals and blanks,
    // @role: the role of report queries, @database: the back-end's database.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("kept"); // what a session of @clerk makes and keeps while the statements run
    QTest::addColumn<QStringList>("told"); // what the text names, or a statement it prints
    const QString schema = QStringLiteral("CREATE SCHEMA @clerk AUTHORIZATION @clerk");
    QTest::newRow("an earlier function of report queries in a login's schema")
        << QStringList{schema, QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("CREATE FUNCTION @clerk.cv_userquery(query text) RETURNS SETOF record "
                                      "LANGUAGE plpgsql SECURITY DEFINER AS 'BEGIN RETURN QUERY EXECUTE query; END'"),
                       QStringLiteral("RESET ROLE"),
                       QStringLiteral("ALTER FUNCTION @clerk.cv_userquery(text) OWNER TO @role")}
        << QStringList{}
        << QStringList{QStringLiteral("it owns objects outside the program's schema public: "
                                      "function @clerk.cv_userquery(text)")};
    QTest::newRow("objects of the role's own in a login's schema, one needing another")
        << QStringList{schema, QStringLiteral("GRANT USAGE, CREATE ON SCHEMA @clerk TO @role"),
                       QStringLiteral("SET ROLE @role"),
                       QStringLiteral("CREATE TABLE @clerk.\"Mixed Case\" (id serial, v text)"),
                       QStringLiteral("CREATE VIEW @clerk.\"A View\" AS SELECT * FROM @clerk.\"Mixed Case\""),
                       QStringLiteral("CREATE DOMAIN @clerk.code AS integer"),
                       QStringLiteral("CREATE FUNCTION @clerk.\"Same Code\"(@clerk.code, @clerk.code) RETURNS boolean "
                                      "LANGUAGE sql AS 'SELECT true'"),
                       QStringLiteral("CREATE OPERATOR @clerk.=== (LEFTARG = @clerk.code, RIGHTARG = @clerk.code, "
                                      "FUNCTION = @clerk.\"Same Code\")"),
                       QStringLiteral("CREATE TYPE @clerk.span AS RANGE (SUBTYPE = integer)"),
                       QStringLiteral("CREATE AGGREGATE @clerk.total(integer) (SFUNC = int4pl, STYPE = integer)"),
                       QStringLiteral("CREATE STATISTICS @clerk.pair ON id, v FROM @clerk.\"Mixed Case\""),
                       QStringLiteral("RESET ROLE"), QStringLiteral("REVOKE ALL ON SCHEMA @clerk FROM @role")}
        << QStringList{}
        << QStringList{QStringLiteral("7 objects, listed below"), QStringLiteral("DROP TABLE @clerk.\"Mixed Case\";"),
                       QStringLiteral("DROP VIEW @clerk.\"A View\";"),
                       QStringLiteral("DROP OPERATOR @clerk.===(@clerk.code,@clerk.code);"),
                       QStringLiteral("DROP TYPE @clerk.span;"), QStringLiteral("DROP AGGREGATE @clerk.total(integer);")};
    QTest::newRow("a schema of the role's own, a large object and overloads")
        << QStringList{QStringLiteral("GRANT CREATE ON DATABASE @database TO @role"), QStringLiteral("SET ROLE @role"),
                       QStringLiteral("CREATE SCHEMA \"Own Schema\""),
                       QStringLiteral("CREATE TABLE \"Own Schema\".\"In It\" (a integer)"),
                       QStringLiteral("CREATE FUNCTION \"Own Schema\".f(integer) RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
                       QStringLiteral("CREATE FUNCTION \"Own Schema\".f(text) RETURNS integer LANGUAGE sql AS 'SELECT 2'"),
                       QStringLiteral("SELECT lo_create(0)"), QStringLiteral("RESET ROLE")}
        << QStringList{}
        << QStringList{QStringLiteral("schema Own Schema"), QStringLiteral("large object "),
                       QStringLiteral("the database @database")};
    QTest::newRow("rights on odd names, one of two overloads, a column and a large object")
        << QStringList{QStringLiteral("CREATE SCHEMA \"Odd Schema\" AUTHORIZATION @clerk"), QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("CREATE TABLE \"Odd Schema\".\"Mixed Case\" (secret text, \"Odd Col\" text)"),
                       QStringLiteral("CREATE TYPE \"Odd Schema\".\"My Type\" AS (a integer)"),
                       QStringLiteral("CREATE FUNCTION \"Odd Schema\".f(integer) RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
                       QStringLiteral("CREATE FUNCTION \"Odd Schema\".f(text) RETURNS integer LANGUAGE sql AS 'SELECT 2'"),
                       QStringLiteral("CREATE FUNCTION \"Odd Schema\".g(x \"Odd Schema\".\"My Type\") RETURNS integer "
                                      "LANGUAGE sql AS 'SELECT 3'"),
                       QStringLiteral("GRANT USAGE ON SCHEMA \"Odd Schema\" TO @role"),
                       QStringLiteral("GRANT SELECT (\"Odd Col\") ON \"Odd Schema\".\"Mixed Case\" TO @role"),
                       QStringLiteral("GRANT EXECUTE ON FUNCTION \"Odd Schema\".f(integer) TO @role"),
                       QStringLiteral("GRANT EXECUTE ON FUNCTION \"Odd Schema\".g(\"Odd Schema\".\"My Type\") TO @role"),
                       QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT SELECT ON LARGE OBJECT %s TO @role', "
                                      "lo_create(0)); END $$"),
                       QStringLiteral("RESET ROLE")}
        << QStringList{}
        << QStringList{QStringLiteral("the schema \"Odd Schema\""), QStringLiteral("\"Odd Schema\".\"Mixed Case\""),
                       QStringLiteral("\"Odd Schema\".f(integer)"), QStringLiteral("the large object ")};
    QTest::newRow("a right given on by a login holding the grant option")
        << QStringList{schema, QStringLiteral("SET ROLE @clerk"), QStringLiteral("CREATE TABLE @clerk.notes (a integer)"),
                       QStringLiteral("GRANT USAGE ON SCHEMA @clerk TO @giver"),
                       QStringLiteral("GRANT SELECT ON @clerk.notes TO @giver WITH GRANT OPTION"),
                       QStringLiteral("SET ROLE @giver"), QStringLiteral("GRANT SELECT ON @clerk.notes TO @role"),
                       QStringLiteral("RESET ROLE")}
        << QStringList{} << QStringList{QStringLiteral("@clerk.notes")};
    QTest::newRow("a right the role holds with the grant option and has given on")
        << QStringList{schema, QStringLiteral("SET ROLE @clerk"), QStringLiteral("CREATE TABLE @clerk.notes (a integer)"),
                       QStringLiteral("GRANT USAGE ON SCHEMA @clerk TO @role"),
                       QStringLiteral("GRANT SELECT ON @clerk.notes TO @role WITH GRANT OPTION"),
                       QStringLiteral("SET ROLE @role"), QStringLiteral("GRANT SELECT ON @clerk.notes TO @giver"),
                       QStringLiteral("RESET ROLE")}
        << QStringList{} << QStringList{QStringLiteral("@clerk.notes")};
    QTest::newRow("a login's default privileges")
        << QStringList{QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO @role"),
                       QStringLiteral("RESET ROLE")}
        << QStringList{} << QStringList{QStringLiteral("the tables and views that @clerk makes from now on")};
    QTest::newRow("default privileges of several kinds of a login named with capitals, one in a schema")
        << QStringList{QStringLiteral("CREATE ROLE @odd LOGIN"),
                       QStringLiteral("CREATE SCHEMA \"Odd Schema\" AUTHORIZATION @odd"), QStringLiteral("SET ROLE @odd"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA \"Odd Schema\" GRANT SELECT ON TABLES TO @role"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT SELECT ON SEQUENCES TO @role"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT EXECUTE ON FUNCTIONS TO @role"),
                       QStringLiteral("RESET ROLE")}
        << QStringList{}
        << QStringList{QStringLiteral("the tables and views that @odd makes from now on in the schema \"Odd Schema\""),
                       QStringLiteral("the numberings that @odd makes from now on")};
    QTest::newRow("a right on a temporary function of a login's session")
        << QStringList{}
        << QStringList{QStringLiteral("CREATE FUNCTION pg_temp.tf() RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
                       QStringLiteral("GRANT EXECUTE ON FUNCTION pg_temp.tf() TO @role")}
        << QStringList{QStringLiteral(".tf()")};
}

// What the role of report queries holds outside the program's schema, or is given by
// another login's default privileges, or owns there: prepare-reports, by the owner
// or by the superuser, fails naming it, with the statements that end it and who
// may run each. Each statement, run as printed in a session of the one it names,
// ends what it names: prepare-reports then succeeds.
void TestWorkstationLogin::whatTheRoleHoldsEndedAsPrinted()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, told);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const QString giver = backEnd->addRole(QStringLiteral("giver"), QStringLiteral("LOGIN"));
    const QString odd = QStringLiteral("Cv Odd ") + backEnd->database();
    backEnd->dropWith(odd);
    const auto named = [&](QString text) {
        return text.replace(QLatin1String("@clerk"), clerk)
            .replace(QLatin1String("@giver"), giver)
            .replace(QLatin1String("@odd"), quotedName(odd))
            .replace(QLatin1String("@role"), backEnd->reportRole())
            .replace(QLatin1String("@database"), backEnd->database());
    };
    // A session of a login given nothing, which the program would not open: the
    // superuser's, made the login's for the rest of the session.
    const auto openAs = [&](db::Connection &c, const QString &login) {
        c.open(backEnd->superuserOn(backEnd->database()));
        c.execute(QStringLiteral("SET SESSION AUTHORIZATION ") + quotedName(login));
    };
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    for (const QString &sql : made)
        CV_CHECK(super.execute(named(sql)));
    db::Connection session;
    CV_CHECK(openAs(session, clerk));
    for (const QString &sql : kept)
        CV_CHECK(session.execute(named(sql)));

    const QStringList prepare{QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())};
    const ToolRun refused = runTool(prepare);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith(QStringLiteral("corvane-dbtool: The role %1, under which a query of a report runs, "
                                                   "is not fit for it: ")
                                        .arg(backEnd->reportRole())),
             qPrintable(refused.err));
    for (const QString &what : told)
        QVERIFY2(refused.err.contains(named(what)), qPrintable(refused.err));
    const ToolRun bySuperuser = runTool({QStringLiteral("prepare-reports"), backEnd->superuserOn(backEnd->database())});
    QCOMPARE(bySuperuser.exitCode, 1);
    QCOMPARE(bySuperuser.err, refused.err);

    // Each statement with who may run it: "  <statement>  -- by <login> or a superuser".
    int statements = 0;
    for (const QString &line : refused.err.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  ")) || !line.contains(QLatin1String("  -- by ")))
            continue;
        ++statements;
        const QString statement = line.section(QLatin1String("  -- by "), 0, 0).trimmed();
        const QString by = line.section(QLatin1String("  -- by "), 1);
        db::Connection runner;
        if (by.startsWith(QLatin1String("a superuser"))) {
            CV_CHECK(runner.open(backEnd->superuserOn(backEnd->database())));
        } else {
            QVERIFY2(by.endsWith(QLatin1String(" or a superuser")), qPrintable(line));
            CV_CHECK(openAs(runner, by.chopped(int(qstrlen(" or a superuser")))));
        }
        try {
            runner.execute(statement);
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 failed: %2").arg(line, e.description())));
        }
    }
    QVERIFY2(statements > 0, qPrintable(refused.err));
    const ToolRun ready = runTool(prepare);
    QVERIFY2(ready.exitCode == 0 && ready.err.isEmpty(), qPrintable(ready.err));
}

void TestWorkstationLogin::olderDatabaseByTheRecipe_data()
{
    QTest::addColumn<QStringList>("step");    // what the superuser runs before create-server
    QTest::addColumn<QStringList>("printed"); // what create-server then gives the superuser to run
    const QString owners = QStringLiteral("ALTER SCHEMA public OWNER TO pg_database_owner;");
    const QString revoke = QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC;");
    QTest::newRow("as made") << QStringList{} << QStringList{owners, revoke};
    QTest::newRow("the right to create kept for the owner alone")
        << QStringList{QStringLiteral("GRANT CREATE ON SCHEMA public TO @owner"), revoke} << QStringList{owners};
    QTest::newRow("the README's step") << QStringList{owners, revoke} << QStringList{};
}

// A database as PostgreSQL 14 made it: its schema public the bootstrap superuser's,
// every role may make objects there. create-server prints what the superuser runs
// before the back-end can be made there (the right of PUBLIC taken, the schema given
// to the database's owner, who gives the role of report queries the right to make
// its function), each statement run as printed ends it, and the README's step ends
// it beforehand: create-server, the owner's start and the reports work.
void TestWorkstationLogin::olderDatabaseByTheRecipe()
{
    QFETCH(QStringList, step);
    QFETCH(QStringList, printed);
    RecipeBackEnd backEnd;
    backEnd.makeReportRole();
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    CV_CHECK(super.execute(QStringLiteral("ALTER SCHEMA public OWNER TO CURRENT_USER")));
    CV_CHECK(super.execute(QStringLiteral("GRANT ALL ON SCHEMA public TO PUBLIC")));
    for (const QString &sql : step)
        CV_CHECK(super.execute(QString(sql).replace(QLatin1String("@owner"), backEnd.owner())));
    if (!printed.isEmpty()) {
        const ToolRun refused = backEnd.createServer();
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.endsWith(QLatin1String("Then run corvane-dbtool create-server again.\n")),
                 qPrintable(refused.err));
        QCOMPARE(printedStatements(refused.err), printed);
        for (const QString &sql : printed)
            CV_CHECK(super.execute(sql));
    }
    const ToolRun made = backEnd.createServer();
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    finishAsTheReadmeSays(backEnd);
    startAndRunEveryReport(backEnd, backEnd.owner());
    grantAndRunEveryReport(backEnd, backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN")));
}

// A database owned by the superuser, the program's tables by the login that made
// them: the back-end is the one the database's owner made, so the owner's start and
// every step of the tool are refused, naming both owners and what ends it; no
// statement printed is against the program's login or its objects. Run as printed,
// it ends it.
void TestWorkstationLogin::databaseOfAnotherOwnerTold()
{
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    const QString superuser = firstValue(super, QStringLiteral("SELECT current_user"));
    CV_CHECK(super.execute(QStringLiteral("ALTER DATABASE %1 OWNER TO CURRENT_USER").arg(quotedName(backEnd->database()))));
    // The login makes objects in public by a right of its own, as where it made its
    // tables there by it.
    CV_CHECK(super.execute(QStringLiteral("GRANT CREATE ON SCHEMA public TO ") + backEnd->owner()));
    const QString told = QStringLiteral("The database %1 is owned by %2, and the program's tables in its schema public "
                                        "by %3.")
                             .arg(backEnd->database(), superuser, backEnd->owner());
    const QString ends = QStringLiteral("ALTER DATABASE %1 OWNER TO %2;").arg(backEnd->database(), backEnd->owner());
    const auto checkTold = [&](const QString &text) {
        QVERIFY2(text.contains(told), qPrintable(text));
        QCOMPARE(printedStatements(text), QStringList{ends});
    };
    {
        CV_SERVER_START_UP(s);
        QVERIFY(startRefused(s, *backEnd, backEnd->owner()));
        QCOMPARE(s.main.loads, 0);
        checkTold(s.ctx.messages.texts().value(0));
        if (QTest::currentTestFailed())
            return;
    }
    const QList<QStringList> steps{
        {QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())},
        {QStringLiteral("grant-login"), backEnd->superuserOn(backEnd->database()),
         backEnd->addRole(QStringLiteral("other"), QStringLiteral("LOGIN"))},
        {QStringLiteral("reserve-locks"), backEnd->superuserOn(backEnd->database()), backEnd->owner()},
    };
    for (const QStringList &step : steps) {
        const ToolRun refused = runTool(step);
        QCOMPARE(refused.exitCode, 1);
        checkTold(refused.err);
        QVERIFY2(refused.err.endsWith(QStringLiteral("Then run corvane-dbtool %1 again.\n").arg(step.front())),
                 qPrintable(refused.err));
    }
    CV_CHECK(super.execute(ends));
    const ToolRun granted = runTool(steps[1]);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    startAndRunEveryReport(*backEnd, backEnd->owner());
}

void TestWorkstationLogin::anotherLoginsObjectsRunAsNoOneElse_data()
{
    QTest::addColumn<bool>("backEndFirst");   // the back-end is made first, else the login's objects come first
    QTest::addColumn<QStringList>("rights");  // what the login may do for a while; @database: the database
    QTest::addColumn<QStringList>("made");    // what it makes; @owner, @clerk: those roles
    QTest::addColumn<QStringList>("printed"); // the statements that end it
    // A function that writes down who runs it and returns what it is given.
    const auto recorded = [](const QString &function, const QString &result) {
        return QStringLiteral("CREATE FUNCTION %1 RETURNS boolean LANGUAGE plpgsql AS $$BEGIN "
                              "INSERT INTO cv_log.ran_as VALUES (current_user); RETURN %2; END$$")
            .arg(function, result);
    };
    const QString lock = QStringLiteral("pg_catalog.pg_try_advisory_lock_shared($1::bigint)");
    const QString onDatabase = QStringLiteral("CREATE ON DATABASE @database");
    QTest::newRow("a schema named as the owner's login")
        << false << QStringList{onDatabase}
        << QStringList{QStringLiteral("CREATE SCHEMA @owner"), QStringLiteral("GRANT USAGE, CREATE ON SCHEMA @owner TO @owner"),
                       recorded(QStringLiteral("@owner.pg_try_advisory_lock_shared(integer)"), lock)}
        << QStringList{QStringLiteral("ALTER SCHEMA @owner OWNER TO pg_database_owner;"),
                       QStringLiteral("DROP ROUTINE @owner.pg_try_advisory_lock_shared(integer);")};
    QTest::newRow("an extension of its own")
        << true << QStringList{onDatabase, QStringLiteral("CREATE ON SCHEMA public")}
        << QStringList{QStringLiteral("CREATE SCHEMA @clerk"), QStringLiteral("CREATE EXTENSION tcn SCHEMA @clerk"),
                       recorded(QStringLiteral("public.cv_planted(text_ci_25, text_ci_25)"),
                                QStringLiteral("lower($1::text) = lower($2::text)")),
                       QStringLiteral("CREATE OPERATOR public.= (LEFTARG = text_ci_25, RIGHTARG = text_ci_25, "
                                      "FUNCTION = public.cv_planted)"),
                       recorded(QStringLiteral("public.pg_try_advisory_lock_shared(integer)"), lock),
                       QStringLiteral("ALTER EXTENSION tcn ADD FUNCTION public.cv_planted(text_ci_25, text_ci_25)"),
                       QStringLiteral("ALTER EXTENSION tcn ADD OPERATOR public.=(text_ci_25, text_ci_25)"),
                       QStringLiteral("ALTER EXTENSION tcn ADD FUNCTION public.pg_try_advisory_lock_shared(integer)")}
        << QStringList{QStringLiteral("DROP EXTENSION tcn;")};
    QTest::newRow("the citext extension of its own")
        << false << QStringList{onDatabase, QStringLiteral("CREATE ON SCHEMA public")}
        << QStringList{QStringLiteral("CREATE EXTENSION citext SCHEMA public")}
        << QStringList{QStringLiteral("DROP EXTENSION citext;")};
}

// A workstation login that once had the right to create in the database made a
// schema named as the owner's login (the first of the server's default search path),
// which it owns and lets the owner use and create in; or an extension of its own
// (a trusted one, which it may make) to which it added an operator = for the domain
// of the users' ids and the function the program takes its use lock with, made in
// public while it might; or the citext extension, before the back-end. Its functions
// write down who runs them. create-server refuses what it made, and the owner's
// start, every step of the tool and a superuser's connection are refused before
// anything of it runs, printing the statements that end it, which run as printed.
void TestWorkstationLogin::anotherLoginsObjectsRunAsNoOneElse()
{
    QFETCH(bool, backEndFirst);
    QFETCH(QStringList, rights);
    QFETCH(QStringList, made);
    QFETCH(QStringList, printed);
    std::unique_ptr<RecipeBackEnd> backEnd = backEndFirst ? madeAsTheReadmeSays() : std::make_unique<RecipeBackEnd>();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const auto named = [&](QString text) {
        return text.replace(QLatin1String("@database"), quotedName(backEnd->database()))
            .replace(QLatin1String("@owner"), backEnd->owner())
            .replace(QLatin1String("@clerk"), clerk);
    };
    for (QString &statement : printed)
        statement = named(statement);
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    for (const QString &sql : {QStringLiteral("CREATE SCHEMA cv_log"), QStringLiteral("GRANT USAGE ON SCHEMA cv_log TO PUBLIC"),
                               QStringLiteral("CREATE TABLE cv_log.ran_as (who text)"),
                               QStringLiteral("GRANT INSERT ON cv_log.ran_as TO PUBLIC")})
        CV_CHECK(super.execute(sql));
    if (backEndFirst) {
        const ToolRun granted = backEnd->grantLogin(clerk);
        QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
        backEnd->reserveLocks({backEnd->owner(), clerk});
    } else {
        backEnd->makeReportRole();
    }
    for (const QString &right : rights)
        CV_CHECK(super.execute(QStringLiteral("GRANT %1 TO %2").arg(named(right), clerk)));
    {
        db::Connection login;
        CV_CHECK(login.open(backEnd->connectionString(clerk)));
        for (const QString &sql : made)
            CV_CHECK(login.execute(named(sql)));
    }
    for (const QString &right : rights)
        CV_CHECK(super.execute(QStringLiteral("REVOKE %1 FROM %2").arg(named(right), clerk)));
    const QString ranAs = QStringLiteral("SELECT coalesce(string_agg(DISTINCT who, ', '), '') FROM cv_log.ran_as");

    QList<QStringList> steps;
    if (backEndFirst) {
        {
            CV_SERVER_START_UP(s);
            QVERIFY(startRefused(s, *backEnd, backEnd->owner()));
            QCOMPARE(s.main.loads, 0);
            QCOMPARE(printedStatements(s.ctx.messages.texts().value(0)), printed);
        }
        QString refused;
        try {
            db::Connection c;
            c.open(backEnd->superuserOn(backEnd->database()));
        } catch (const db::UnsafeSchema &e) {
            refused = e.description();
        }
        QCOMPARE(printedStatements(refused), printed);
        steps = {{QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())},
                 {QStringLiteral("grant-login"), backEnd->superuserOn(backEnd->database()),
                  backEnd->addRole(QStringLiteral("other"), QStringLiteral("LOGIN"))},
                 {QStringLiteral("reserve-locks"), backEnd->superuserOn(backEnd->database()), backEnd->owner()}};
    } else {
        steps = {{QStringLiteral("create-server"), backEnd->connectionString(backEnd->owner())}};
    }
    for (const QStringList &step : steps) {
        const ToolRun refused = runTool(step);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(printedStatements(refused.err), printed);
        QVERIFY2(refused.err.endsWith(QStringLiteral("Then run corvane-dbtool %1 again.\n").arg(step.front())),
                 qPrintable(refused.err));
    }
    QCOMPARE(firstValue(super, ranAs), QString());

    for (const QString &sql : printed)
        CV_CHECK(super.execute(sql));
    const ToolRun ready = runTool(steps.front());
    QVERIFY2(ready.exitCode == 0, qPrintable(ready.err));
    if (!backEndFirst)
        finishAsTheReadmeSays(*backEnd);
    startAndRunEveryReport(*backEnd, backEnd->owner());
    {
        db::Connection c;
        CV_CHECK(c.open(backEnd->superuserOn(backEnd->database())));
    }
    QCOMPARE(firstValue(super, ranAs), QString());
}

void TestWorkstationLogin::programsObjectsGivenBack_data()
{
    QTest::addColumn<QStringList>("given");   // what a superuser runs; @staff: another role
    QTest::addColumn<QStringList>("printed"); // the statements that end it; @owner: the owner's login
    // Given as it is: given back.
    const auto givenAway = [](const char *name, const char *object) {
        QTest::newRow(name) << QStringList{QStringLiteral("ALTER %1 OWNER TO @staff").arg(QLatin1String(object))}
                            << QStringList{QStringLiteral("ALTER %1 OWNER TO @owner;").arg(QLatin1String(object))};
    };
    givenAway("the aggregate of the sample deviation", "AGGREGATE public.stdev(double precision)");
    givenAway("the aggregate of the population variance", "AGGREGATE public.varp(double precision)");
    givenAway("the domain of a text's width", "DOMAIN public.text_ci_25");
    // Made another, or kept from the reports: that role's own, which goes.
    QTest::newRow("the aggregate of the sample deviation, changed")
        << QStringList{QStringLiteral("CREATE OR REPLACE AGGREGATE public.stdev(double precision) (sfunc = "
                                      "float8_accum, stype = float8[], finalfunc = float8_stddev_pop, "
                                      "initcond = '{0,0,0}')"),
                       QStringLiteral("ALTER AGGREGATE public.stdev(double precision) OWNER TO @staff")}
        << QStringList{QStringLiteral("DROP ROUTINE public.stdev(double precision);")};
    QTest::newRow("the aggregate of the sample deviation, kept from the reports")
        << QStringList{QStringLiteral("ALTER AGGREGATE public.stdev(double precision) OWNER TO @staff"),
                       QStringLiteral("REVOKE EXECUTE ON FUNCTION public.stdev(double precision) FROM PUBLIC")}
        << QStringList{QStringLiteral("DROP ROUTINE public.stdev(double precision);")};
    // As a statement printed by an earlier version dropped it.
    QTest::newRow("the aggregate of the sample deviation, dropped")
        << QStringList{QStringLiteral("DROP AGGREGATE public.stdev(double precision)")} << QStringList{};
}

// A superuser gave one of the objects the program makes with its tables (the
// statistics its SQL asks for by their Jet names, a domain of a text's width) to
// another role, which could change what it does. The owner's start is refused, and
// so is a workstation's, with the statement that gives it back to the owner of the
// program's tables, or drops it where that role has changed it. Run as printed, every
// report works again, one of its own SQL over the four statistics among them: the
// owner's start makes a statistic that is missing again, as the program makes it.
void TestWorkstationLogin::programsObjectsGivenBack()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, printed);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString staff = backEnd->addRole(QStringLiteral("staff"), QStringLiteral("NOLOGIN"));
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd->grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
    backEnd->reserveLocks({backEnd->owner(), clerk});
    {
        db::Connection owner;
        CV_CHECK(owner.open(backEnd->connectionString(backEnd->owner())));
        CV_CHECK(owner.execute(QStringLiteral("UPDATE tbl_report SET repSQL = 'SELECT StDev(compValue) AS sd, "
                                              "Var(compValue) AS v, StDevP(compValue) AS sp, VarP(compValue) AS vp "
                                              "FROM Computer' WHERE repTitle = 'Own SQL'")));
    }
    for (QString &statement : printed)
        statement.replace(QLatin1String("@owner"), backEnd->owner());
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    for (const QString &sql : given)
        CV_CHECK(super.execute(QString(sql).replace(QLatin1String("@staff"), staff)));

    if (!printed.isEmpty()) {
        for (const QString &login : {backEnd->owner(), clerk}) {
            CV_SERVER_START_UP(s);
            QVERIFY(startRefused(s, *backEnd, login));
            QCOMPARE(s.main.loads, 0);
            QCOMPARE(printedStatements(s.ctx.messages.texts().value(0)), printed);
        }
        const ToolRun refused =
            runTool({QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(printedStatements(refused.err), printed);
        for (const QString &sql : printed)
            CV_CHECK(super.execute(sql));
    }
    startAndRunEveryReport(*backEnd, backEnd->owner());
    startAndRunEveryReport(*backEnd, clerk);
    QCOMPARE(firstValue(super, QStringLiteral("SELECT string_agg(pg_get_userbyid(p.proowner) || ' ' || a.aggfinalfn, "
                                              "', ' ORDER BY p.proname) FROM pg_aggregate a JOIN pg_proc p "
                                              "ON p.oid = a.aggfnoid WHERE p.pronamespace = 'public'::regnamespace "
                                              "AND p.proname IN ('stdev', 'stdevp', 'var', 'varp')")),
             QStringLiteral("@ float8_stddev_samp, @ float8_stddev_pop, @ float8_var_samp, @ float8_var_pop")
                 .replace(QLatin1Char('@'), backEnd->owner()));
}

void TestWorkstationLogin::inertObjectsLeaveWorkstationsBe_data()
{
    QTest::addColumn<bool>("asOwner");        // the login is a member of the owner's role and makes it as the owner
    QTest::addColumn<QStringList>("made");    // what the login makes in public; @owner: the owner's login
    QTest::addColumn<QStringList>("given");   // what a superuser makes there for the login; @clerk: the login
    QTest::addColumn<QStringList>("printed"); // what a workstation's start then tells to run
    QTest::newRow("a shell type") << false << QStringList{}
                                  << QStringList{QStringLiteral("CREATE TYPE public.cv_shell"),
                                                 QStringLiteral("ALTER TYPE public.cv_shell OWNER TO @clerk")}
                                  << QStringList{QStringLiteral("DROP TYPE public.cv_shell;")};
    QTest::newRow("a text search configuration")
        << false
        << QStringList{QStringLiteral("CREATE TEXT SEARCH CONFIGURATION public.cv_search (COPY = pg_catalog.simple)")}
        << QStringList{} << QStringList{};
    QTest::newRow("a view") << false << QStringList{QStringLiteral("CREATE VIEW public.cv_view AS SELECT 1 AS one")}
                            << QStringList{} << QStringList{};
    QTest::newRow("a sequence") << false << QStringList{QStringLiteral("CREATE SEQUENCE public.cv_numbers")}
                                << QStringList{} << QStringList{};
    QTest::newRow("an operator made as the owner by a member of its role")
        << true
        << QStringList{QStringLiteral("SET ROLE @owner"),
                       QStringLiteral("CREATE FUNCTION public.cv_same(text_ci_25, text_ci_25) RETURNS boolean "
                                      "LANGUAGE sql AS 'SELECT lower($1::text) = lower($2::text)'"),
                       QStringLiteral("CREATE OPERATOR public.= (LEFTARG = text_ci_25, RIGHTARG = text_ci_25, "
                                      "FUNCTION = public.cv_same)"),
                       QStringLiteral("RESET ROLE")}
        << QStringList{} << QStringList{};
}

// A login that might create in public a while (or, a member of the owner's role,
// made it as the owner) left there what the program's statements run nothing of: a
// shell type (which only a superuser makes), a text search configuration, a view, a
// sequence, or an operator that the owner owns. Another workstation's start goes on
// and runs every report; of a shell type it is told, with the statement that drops
// it.
void TestWorkstationLogin::inertObjectsLeaveWorkstationsBe()
{
    QFETCH(bool, asOwner);
    QFETCH(QStringList, made);
    QFETCH(QStringList, given);
    QFETCH(QStringList, printed);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const QString another = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    for (const QString &login : {clerk, another}) {
        const ToolRun granted = backEnd->grantLogin(login);
        QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
    }
    backEnd->reserveLocks({backEnd->owner(), clerk, another});
    // The owner's role may create in public.
    const QString right = asOwner ? backEnd->owner() : QStringLiteral("CREATE ON SCHEMA public");
    const auto named = [&](QString sql) {
        return sql.replace(QLatin1String("@owner"), backEnd->owner()).replace(QLatin1String("@clerk"), clerk);
    };
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    CV_CHECK(super.execute(QStringLiteral("GRANT %1 TO %2").arg(right, clerk)));
    {
        db::Connection login;
        CV_CHECK(login.open(backEnd->connectionString(clerk)));
        for (const QString &sql : made)
            CV_CHECK(login.execute(named(sql)));
    }
    CV_CHECK(super.execute(QStringLiteral("REVOKE %1 FROM %2").arg(right, clerk)));
    for (const QString &sql : given)
        CV_CHECK(super.execute(named(sql)));

    CV_SERVER_START_UP(s);
    WindowGuard<frm_vsPrint> previews;
    WindowGuard<reporting::frm_teeChart> charts;
    startAs(s, *backEnd, another, printed.isEmpty() ? 0 : 1);
    QCOMPARE(s.main.loads, 1);
    QCOMPARE(printedStatements(s.ctx.messages.texts().join(QLatin1Char('\n'))), printed);
    QCOMPARE(runEveryRoad(s, false).ran, (QList<bool>{true, true, true, true}));
}

QTEST_MAIN(TestWorkstationLogin)
#include "tst_workstation_login.moc"
