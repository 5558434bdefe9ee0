// A workstation login's road to the back-end and its reports: a login given what it
// needs by corvane-dbtool grant-login starts and runs every report, and one not yet
// given it is told what to run; the back-end is found among a site's own tables and
// schemas and a login's own; the start-up warns of a login that could reach the
// server's files or programs; the tool's refusals say what the administrator runs.

#include "workstation_login_fixture.h"

using namespace workstation_login;

class TestWorkstationLogin : public WorkstationLoginTest {
    Q_OBJECT

private slots:
    void secondLoginGetsEveryReport();
    void grantedLoginTakesTheReservedLocks();
    void grantByALoginThatMayNotGrantIsTold();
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
    void createServerRefusedAsTheStartWouldBe_data();
    void createServerRefusedAsTheStartWouldBe();
    void schemaRightGivenOnEndedAsPrinted_data();
    void schemaRightGivenOnEndedAsPrinted();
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

// grant-login run with a login that may grant nothing (another workstation's) is
// refused with what to run instead, naming the login and the tables' owner, and gives
// nothing: the server's refusal ends its transaction, and the refusal is told whole.
void TestWorkstationLogin::grantByALoginThatMayNotGrantIsTold()
{
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd.grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    const QString typist = backEnd.addRole(QStringLiteral("typist"), QStringLiteral("LOGIN"));
    const ToolRun refused =
        runTool({QStringLiteral("grant-login"), backEnd.connectionString(clerk), typist});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("The login %1 could not be given what a workstation needs: ").arg(typist))
                 && refused.err.contains(QStringLiteral("(owned by %1)").arg(backEnd.owner())),
             qPrintable(refused.err));
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    QCOMPARE(firstValue(super, QStringLiteral("SELECT has_table_privilege('%1', 'public.cvinit', 'SELECT')").arg(typist)),
             QStringLiteral("false"));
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
                       QStringLiteral("ALTER DATABASE @database OWNER TO @owner;")}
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

void TestWorkstationLogin::createServerRefusedAsTheStartWouldBe_data()
{
    QTest::addColumn<QString>("databaseOwner"); // "group": a role the login is a member of; "superuser"
    QTest::newRow("a group role the login belongs to") << "group";
    QTest::newRow("the superuser") << "superuser";
}

// A database the login may make tables in but does not own: the start takes the
// back-end for the one the database's owner made, so create-server refuses it before
// it makes anything, with the start's own statement. Run as printed, it ends it:
// create-server then makes the back-end, and the owner's start and reports work.
void TestWorkstationLogin::createServerRefusedAsTheStartWouldBe()
{
    QFETCH(QString, databaseOwner);
    RecipeBackEnd backEnd(RecipeBackEnd::Database::OwnedByTheSuperuser);
    if (databaseOwner == QLatin1String("group")) {
        const QString group = backEnd.addRole(QStringLiteral("group"), QStringLiteral("NOLOGIN"));
        CV_CHECK(backEnd.asSuperuser(QStringLiteral("GRANT %1 TO %2").arg(group, backEnd.owner())));
        CV_CHECK(backEnd.asSuperuser(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(backEnd.database(), group)));
    }
    CV_CHECK(backEnd.makeReportRole());
    const ToolRun refused = backEnd.createServer();
    QCOMPARE(refused.exitCode, 1);
    const QString ends = QStringLiteral("ALTER DATABASE %1 OWNER TO %2;").arg(backEnd.database(), backEnd.owner());
    QCOMPARE(printedStatements(refused.err), QStringList{ends});
    QVERIFY2(refused.err.endsWith(QLatin1String("Then run corvane-dbtool create-server again.\n")),
             qPrintable(refused.err));
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    QCOMPARE(firstValue(super, QStringLiteral("SELECT (SELECT count(*) FROM pg_class c JOIN pg_namespace n "
                                              "ON n.oid = c.relnamespace WHERE n.nspname NOT LIKE 'pg\\_%' "
                                              "AND n.nspname <> 'information_schema') + (SELECT count(*) "
                                              "FROM pg_proc WHERE proname = 'cv_userquery')")),
             QStringLiteral("0"));

    CV_CHECK(super.execute(ends));
    const ToolRun made = backEnd.createServer();
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    finishAsTheReadmeSays(backEnd);
    startAndRunEveryReport(backEnd, backEnd.owner());
}

void TestWorkstationLogin::schemaRightGivenOnEndedAsPrinted_data()
{
    // The superuser's statements, acting as a role where they set one; @giver and
    // @clerk: logins, @owner: the database's owner.
    QTest::addColumn<QStringList>("made");
    QTest::newRow("a login given the grant option passed it on")
        << QStringList{QStringLiteral("GRANT CREATE ON SCHEMA public TO @giver WITH GRANT OPTION"),
                       QStringLiteral("SET ROLE @giver"), QStringLiteral("GRANT CREATE ON SCHEMA public TO @clerk"),
                       QStringLiteral("RESET ROLE")};
    QTest::newRow("the database's owner passed on the right to a schema of the superuser's")
        << QStringList{QStringLiteral("ALTER SCHEMA public OWNER TO CURRENT_USER"),
                       QStringLiteral("GRANT CREATE ON SCHEMA public TO @owner WITH GRANT OPTION"),
                       QStringLiteral("SET ROLE @owner"), QStringLiteral("GRANT CREATE ON SCHEMA public TO @clerk"),
                       QStringLiteral("RESET ROLE")};
}

// Other logins may make objects in the program's schema by a right that a role
// other than the schema's owner gave: create-server is refused with the statements
// that end it, which a superuser runs as printed; create-server then makes the
// back-end, and the owner's start and reports work.
void TestWorkstationLogin::schemaRightGivenOnEndedAsPrinted()
{
    QFETCH(QStringList, made);
    RecipeBackEnd backEnd;
    const QString giver = backEnd.addRole(QStringLiteral("giver"), QStringLiteral("LOGIN"));
    const QString clerk = backEnd.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    CV_CHECK(backEnd.makeReportRole());
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    for (QString sql : made)
        CV_CHECK(super.execute(sql.replace(QLatin1String("@giver"), giver)
                                   .replace(QLatin1String("@clerk"), clerk)
                                   .replace(QLatin1String("@owner"), backEnd.owner())));
    const ToolRun refused = backEnd.createServer();
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.endsWith(QLatin1String("Then run corvane-dbtool create-server again.\n")),
             qPrintable(refused.err));
    const QStringList printed = printedStatements(refused.err);
    QVERIFY2(!printed.isEmpty(), qPrintable(refused.err));
    for (const QString &sql : printed) {
        try {
            super.execute(sql);
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 failed: %2").arg(sql, e.description())));
        }
    }
    const ToolRun madeThen = backEnd.createServer();
    QVERIFY2(madeThen.exitCode == 0, qPrintable(madeThen.err));
    finishAsTheReadmeSays(backEnd);
    startAndRunEveryReport(backEnd, backEnd.owner());
}

QTEST_MAIN(TestWorkstationLogin)
#include "tst_workstation_login.moc"
