// Back-ends and logins that earlier versions left: rights outside the schema, an
// earlier function of report queries, what a role held, an older database made by the
// recipe, a database of another owner and objects another login made; each told with
// what the administrator runs, and mended once it has run it.

#include "workstation_login_fixture.h"

using namespace workstation_login;

class TestWorkstationLoginEarlier : public WorkstationLoginTest {
    Q_OBJECT

private slots:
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
};

void TestWorkstationLoginEarlier::rightsOutsideTheSchemaTold_data()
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
void TestWorkstationLoginEarlier::rightsOutsideTheSchemaTold()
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

void TestWorkstationLoginEarlier::earlierFunctionRenewedByTheAdministrator_data()
{
    QTest::addColumn<QString>("command"); // the administrator's: prepare-reports or grant-login
    QTest::newRow("prepare-reports") << QStringLiteral("prepare-reports");
    QTest::newRow("grant-login") << QStringLiteral("grant-login");
}

// A back-end whose function of report queries an earlier version made, without the
// schema it keeps to: a login's start tells it as made by an earlier version, with
// the command for the administrator, who renews it as the owner's start would; the
// login's next start is content and its reports run.
void TestWorkstationLoginEarlier::earlierFunctionRenewedByTheAdministrator()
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

void TestWorkstationLoginEarlier::whatTheRoleHoldsEndedAsPrinted_data()
{
    // The superuser's statements, acting as a role where they set one; @clerk and
    // @giver: logins given nothing, @odd: a login named with capitals and blanks,
    // @role: the role of report queries, @database: the back-end's database.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("kept"); // what a session of @clerk makes and keeps while the statements run
    QTest::addColumn<QStringList>("told"); // what the text names, or a statement it prints
    // Each case twice: its statements run by the role each names, then by a superuser.
    QTest::addColumn<bool>("bySuperuser");
    const auto addRow = [](const char *name, const QStringList &made, const QStringList &kept,
                           const QStringList &told) {
        for (const bool bySuperuser : {false, true})
            QTest::addRow("%s, run by %s", name, bySuperuser ? "a superuser" : "the role named")
                << made << kept << told << bySuperuser;
    };
    const QString schema = QStringLiteral("CREATE SCHEMA @clerk AUTHORIZATION @clerk");
    addRow("an earlier function of report queries in a login's schema",
           QStringList{schema, QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("CREATE FUNCTION @clerk.cv_userquery(query text) RETURNS SETOF record "
                                      "LANGUAGE plpgsql SECURITY DEFINER AS 'BEGIN RETURN QUERY EXECUTE query; END'"),
                       QStringLiteral("RESET ROLE"),
                       QStringLiteral("ALTER FUNCTION @clerk.cv_userquery(text) OWNER TO @role")},
           QStringList{},
           QStringList{QStringLiteral("it owns objects outside the program's schema public: "
                                      "function @clerk.cv_userquery(pg_catalog.text)")});
    addRow("objects of the role's own in a login's schema, one needing another",
           QStringList{schema, QStringLiteral("GRANT USAGE, CREATE ON SCHEMA @clerk TO @role"),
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
                       QStringLiteral("RESET ROLE"), QStringLiteral("REVOKE ALL ON SCHEMA @clerk FROM @role")},
           QStringList{},
           QStringList{QStringLiteral("7 objects, listed below"), QStringLiteral("DROP TABLE @clerk.\"Mixed Case\";"),
                       QStringLiteral("DROP VIEW @clerk.\"A View\";"),
                       QStringLiteral("DROP OPERATOR @clerk.===(@clerk.code,@clerk.code);"),
                       QStringLiteral("DROP TYPE @clerk.span;"),
                       QStringLiteral("DROP AGGREGATE @clerk.total(integer);")});
    addRow("a schema of the role's own, a large object and overloads",
           QStringList{QStringLiteral("GRANT CREATE ON DATABASE @database TO @role"), QStringLiteral("SET ROLE @role"),
                       QStringLiteral("CREATE SCHEMA \"Own Schema\""),
                       QStringLiteral("CREATE TABLE \"Own Schema\".\"In It\" (a integer)"),
                       QStringLiteral("CREATE FUNCTION \"Own Schema\".f(integer) RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
                       QStringLiteral("CREATE FUNCTION \"Own Schema\".f(text) RETURNS integer LANGUAGE sql AS 'SELECT 2'"),
                       QStringLiteral("SELECT lo_create(0)"), QStringLiteral("RESET ROLE")},
           QStringList{},
           QStringList{QStringLiteral("schema \"Own Schema\""), QStringLiteral("large object "),
                       QStringLiteral("the database @database")});
    addRow("rights on odd names, one of two overloads, a column and a large object",
           QStringList{QStringLiteral("CREATE SCHEMA \"Odd Schema\" AUTHORIZATION @clerk"),
                       QStringLiteral("SET ROLE @clerk"),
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
                       QStringLiteral("RESET ROLE")},
           QStringList{},
           QStringList{QStringLiteral("the schema \"Odd Schema\""), QStringLiteral("\"Odd Schema\".\"Mixed Case\""),
                       QStringLiteral("\"Odd Schema\".f(integer)"), QStringLiteral("the large object ")});
    addRow("a right given on by a login holding the grant option",
           QStringList{schema, QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("CREATE TABLE @clerk.notes (a integer)"),
                       QStringLiteral("GRANT USAGE ON SCHEMA @clerk TO @giver"),
                       QStringLiteral("GRANT SELECT ON @clerk.notes TO @giver WITH GRANT OPTION"),
                       QStringLiteral("SET ROLE @giver"), QStringLiteral("GRANT SELECT ON @clerk.notes TO @role"),
                       QStringLiteral("RESET ROLE")},
           QStringList{}, QStringList{QStringLiteral("@clerk.notes")});
    addRow("a right the role holds with the grant option and has given on",
           QStringList{schema, QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("CREATE TABLE @clerk.notes (a integer)"),
                       QStringLiteral("GRANT USAGE ON SCHEMA @clerk TO @role"),
                       QStringLiteral("GRANT SELECT ON @clerk.notes TO @role WITH GRANT OPTION"),
                       QStringLiteral("SET ROLE @role"), QStringLiteral("GRANT SELECT ON @clerk.notes TO @giver"),
                       QStringLiteral("RESET ROLE")},
           QStringList{}, QStringList{QStringLiteral("@clerk.notes")});
    addRow("a login's default privileges",
           QStringList{QStringLiteral("SET ROLE @clerk"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO @role"),
                       QStringLiteral("RESET ROLE")},
           QStringList{}, QStringList{QStringLiteral("the tables and views that @clerk makes from now on")});
    addRow("default privileges of several kinds of a login named with capitals, one in a schema",
           QStringList{QStringLiteral("CREATE ROLE @odd LOGIN"),
                       QStringLiteral("CREATE SCHEMA \"Odd Schema\" AUTHORIZATION @odd"), QStringLiteral("SET ROLE @odd"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA \"Odd Schema\" GRANT SELECT ON TABLES TO @role"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT SELECT ON SEQUENCES TO @role"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT EXECUTE ON FUNCTIONS TO @role"),
                       QStringLiteral("RESET ROLE")},
           QStringList{},
           QStringList{QStringLiteral("the tables and views that @odd makes from now on in the schema \"Odd Schema\""),
                       QStringLiteral("the numberings that @odd makes from now on")});
    addRow("a right on a temporary function of a login's session",
           QStringList{},
           QStringList{QStringLiteral("CREATE FUNCTION pg_temp.tf() RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
                       QStringLiteral("GRANT EXECUTE ON FUNCTION pg_temp.tf() TO @role")},
           QStringList{QStringLiteral(".tf()")});
}

// What the role of report queries holds outside the program's schema, or is given by
// another login's default privileges, or owns there: prepare-reports, by the owner
// or by the superuser, fails naming it, with the statements that end it and who
// may run each. Each statement, run as printed in a session of either role it names
// (the one given, or a superuser), ends what it names: prepare-reports then succeeds.
void TestWorkstationLoginEarlier::whatTheRoleHoldsEndedAsPrinted()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, told);
    QFETCH(bool, bySuperuser);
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
    // superuser's, made the login's (named as a statement takes it) for the rest of
    // the session.
    const auto openAs = [&](db::Connection &c, const QString &login) {
        c.open(backEnd->superuserOn(backEnd->database()));
        c.execute(QStringLiteral("SET SESSION AUTHORIZATION ") + login);
    };
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    for (const QString &sql : made)
        CV_CHECK(super.execute(named(sql)));
    db::Connection session;
    CV_CHECK(openAs(session, quotedName(clerk)));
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
    const ToolRun preparedBySuperuser =
        runTool({QStringLiteral("prepare-reports"), backEnd->superuserOn(backEnd->database())});
    QCOMPARE(preparedBySuperuser.exitCode, 1);
    QCOMPARE(preparedBySuperuser.err, refused.err);

    // Each statement with who may run it: "  <statement>  -- by <login> or a superuser",
    // the login named as a statement takes it.
    int statements = 0;
    for (const QString &line : refused.err.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  ")) || !line.contains(QLatin1String("  -- by ")))
            continue;
        ++statements;
        const QString statement = line.section(QLatin1String("  -- by "), 0, 0).trimmed();
        const QString by = line.section(QLatin1String("  -- by "), 1);
        db::Connection runner;
        QVERIFY2(by.startsWith(QLatin1String("a superuser")) || by.endsWith(QLatin1String(" or a superuser")),
                 qPrintable(line));
        if (bySuperuser || by.startsWith(QLatin1String("a superuser")))
            CV_CHECK(runner.open(backEnd->superuserOn(backEnd->database())));
        else
            CV_CHECK(openAs(runner, by.chopped(int(qstrlen(" or a superuser")))));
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

void TestWorkstationLoginEarlier::olderDatabaseByTheRecipe_data()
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
void TestWorkstationLoginEarlier::olderDatabaseByTheRecipe()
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
void TestWorkstationLoginEarlier::databaseOfAnotherOwnerTold()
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
    // create-server is not the step to run again: the database holds the tables
    // already, and the statement makes them the back-end.
    const ToolRun notMade = runTool({QStringLiteral("create-server"), backEnd->connectionString(backEnd->owner())});
    QCOMPARE(notMade.exitCode, 1);
    QVERIFY2(notMade.err.contains(told), qPrintable(notMade.err));
    QVERIFY2(notMade.err.contains(QLatin1String("\n  ") + ends + QLatin1Char('\n')), qPrintable(notMade.err));
    QVERIFY2(!notMade.err.contains(QLatin1String("again")), qPrintable(notMade.err));
    CV_CHECK(super.execute(ends));
    const ToolRun granted = runTool(steps[1]);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    startAndRunEveryReport(*backEnd, backEnd->owner());
}

void TestWorkstationLoginEarlier::anotherLoginsObjectsRunAsNoOneElse_data()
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
void TestWorkstationLoginEarlier::anotherLoginsObjectsRunAsNoOneElse()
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

void TestWorkstationLoginEarlier::programsObjectsGivenBack_data()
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
void TestWorkstationLoginEarlier::programsObjectsGivenBack()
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

void TestWorkstationLoginEarlier::inertObjectsLeaveWorkstationsBe_data()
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
void TestWorkstationLoginEarlier::inertObjectsLeaveWorkstationsBe()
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

QTEST_MAIN(TestWorkstationLoginEarlier)
#include "tst_workstation_login_earlier.moc"
