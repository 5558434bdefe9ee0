// The role of report queries of a back-end made as the README says: its own to each
// database and each back-end, it reads no password, no view over them and nothing
// PUBLIC was given, and keeps the reports where the server is hardened; the tool
// takes the administrator's password off its command line.

#include "workstation_login_fixture.h"

using namespace workstation_login;

class TestWorkstationLoginRoles : public WorkstationLoginTest {
    Q_OBJECT

private slots:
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
};

void TestWorkstationLoginRoles::databasesNamedAlikeKeepTheirRoles_data()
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
void TestWorkstationLoginRoles::databasesNamedAlikeKeepTheirRoles()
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

void TestWorkstationLoginRoles::passwordsOutOfTheRolesReach_data()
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
void TestWorkstationLoginRoles::passwordsOutOfTheRolesReach()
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

void TestWorkstationLoginRoles::viewsOutOfTheRolesReach_data()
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
void TestWorkstationLoginRoles::viewsOutOfTheRolesReach()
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

void TestWorkstationLoginRoles::hardenedSchemaKeepsTheReports_data()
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
void TestWorkstationLoginRoles::hardenedSchemaKeepsTheReports()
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

void TestWorkstationLoginRoles::publicRightNamedWithItsRevoke_data()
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
void TestWorkstationLoginRoles::publicRightNamedWithItsRevoke()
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

void TestWorkstationLoginRoles::toolPasswordOffTheCommandLine_data()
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
void TestWorkstationLoginRoles::toolPasswordOffTheCommandLine()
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
        QVERIFY(terminal.waitForFinished(-1));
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
void TestWorkstationLoginRoles::twoBackEndsEachTheirOwnRole()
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

QTEST_MAIN(TestWorkstationLoginRoles)
#include "tst_workstation_login_roles.moc"
