// The role of report queries and its function against the workstation logins that
// may act as that role: the role's own default privileges, a function of another
// login's in the place of the role's, and rights on the role's function beyond those
// the program gives. What reaches nothing is left be; the rest is told with
// statements that, pasted whole, end it, after which the owner's start, prepare-reports
// and a workstation's reports work.

#include "workstation_login_fixture.h"

using namespace workstation_login;

class TestWorkstationLoginReportRole : public WorkstationLoginTest {
    Q_OBJECT

private slots:
    void rolesOwnDefaultsLeftBe_data();
    void rolesOwnDefaultsLeftBe();
    void anotherLoginsFunctionDropped_data();
    void anotherLoginsFunctionDropped();
    void rightsOnTheFunctionTold_data();
    void rightsOnTheFunctionTold();
};

namespace {

// The README's back-end with two workstation logins, @clerk and @typist, given what
// they need by grant-login and the reserved locks, a superuser's session on it, and
// the names a test's statements use replaced in a text: @clerk, @typist, @role (the
// role of report queries), @owner, and the further logins made.
struct Site {
    std::unique_ptr<RecipeBackEnd> backEnd;
    QString clerk;
    QString typist;
    QHash<QString, QString> logins;
    std::unique_ptr<db::Connection> super = std::make_unique<db::Connection>();

    QString named(QString text) const
    {
        for (auto it = logins.cbegin(); it != logins.cend(); ++it)
            text.replace(it.key(), it.value());
        return text.replace(QLatin1String("@clerk"), clerk)
            .replace(QLatin1String("@typist"), typist)
            .replace(QLatin1String("@role"), quotedName(backEnd->reportRole()))
            .replace(QLatin1String("@owner"), backEnd->owner());
    }
    // prepare-reports by the owner or by the superuser: whether it succeeded, saying
    // nothing but, to the superuser, that it is one; what it said otherwise.
    QString prepareReports(bool bySuperuser) const
    {
        const ToolRun run = runTool({QStringLiteral("prepare-reports"),
                                     bySuperuser ? backEnd->superuserOn(backEnd->database())
                                                 : backEnd->connectionString(backEnd->owner())});
        const QString said = QString(run.err).remove(QStringLiteral(
            "corvane-dbtool: warning: the login is a superuser of the server. Give the workstations a login without "
            "superuser rights.\n"));
        return run.exitCode == 0 && said.isEmpty() ? QString() : QStringLiteral("failed: ") + run.err;
    }
};

}

// others: further logins, given nothing.
static Site grantedSite(std::unique_ptr<RecipeBackEnd> backEnd, const QStringList &others = {})
{
    Site site{std::move(backEnd), {}, {}, {}};
    RecipeBackEnd &b = *site.backEnd;
    for (QString *login : {&site.clerk, &site.typist}) {
        *login = b.addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
        const ToolRun granted = b.grantLogin(*login);
        if (granted.exitCode != 0)
            qFatal("grant-login failed: %s", qPrintable(granted.err));
    }
    b.reserveLocks({b.owner(), site.clerk, site.typist});
    for (const QString &other : others)
        site.logins.insert(QLatin1Char('@') + other, b.addRole(other, QStringLiteral("LOGIN")));
    site.super->open(b.superuserOn(b.database()));
    return site;
}

void TestWorkstationLoginReportRole::rolesOwnDefaultsLeftBe_data()
{
    // What the workstation login @clerk runs as the role of report queries (@role),
    // which grant-login let it take on.
    QTest::addColumn<QStringList>("set");
    const QString grant = QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT %1 TO @clerk");
    QTest::newRow("tables") << QStringList{grant.arg(QLatin1String("SELECT ON TABLES"))};
    QTest::newRow("functions") << QStringList{grant.arg(QLatin1String("EXECUTE ON FUNCTIONS"))};
    QTest::newRow("sequences") << QStringList{grant.arg(QLatin1String("USAGE ON SEQUENCES"))};
    QTest::newRow("types") << QStringList{grant.arg(QLatin1String("USAGE ON TYPES"))};
    QTest::newRow("schemas") << QStringList{grant.arg(QLatin1String("USAGE ON SCHEMAS"))};
    QTest::newRow("tables in the program's schema")
        << QStringList{QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO @clerk")};
    QTest::newRow("every right on tables to PUBLIC, and the grant option")
        << QStringList{QStringLiteral("ALTER DEFAULT PRIVILEGES GRANT ALL ON TABLES TO PUBLIC"),
                       grant.arg(QLatin1String("SELECT ON TABLES")) + QStringLiteral(" WITH GRANT OPTION")};
    // An earlier version took the role's own rights out of its default privileges; a
    // REVOKE of the login's right then leaves an entry that grants nothing.
    QTest::newRow("an entry that grants nothing")
        << QStringList{grant.arg(QLatin1String("SELECT ON TABLES")),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES REVOKE ALL ON TABLES FROM @role"),
                       QStringLiteral("ALTER DEFAULT PRIVILEGES REVOKE SELECT ON TABLES FROM @clerk")};
}

// A workstation login acting as the role of report queries sets the role's default
// privileges. They reach only what the role makes, and the role makes nothing (it may
// create in no schema, and its reports run read-only), while any member that may set
// them may give the same rights directly: they stop no report and are not told.
// prepare-reports, by the owner and by the superuser, succeeds and leaves them as
// PostgreSQL made them; the owner's start and the login's reports work.
void TestWorkstationLoginReportRole::rolesOwnDefaultsLeftBe()
{
    QFETCH(QStringList, set);
    const Site site = grantedSite(madeAsTheReadmeSays());
    const RecipeBackEnd &backEnd = *site.backEnd;
    db::Connection &super = *site.super;
    {
        db::Connection clerk;
        CV_CHECK(clerk.open(backEnd.connectionString(site.clerk)));
        CV_CHECK(clerk.execute(site.named(QStringLiteral("SET ROLE @role"))));
        for (const QString &sql : set)
            CV_CHECK(clerk.execute(site.named(sql)));
    }
    const QString entries = QStringLiteral("SELECT string_agg(format('%s %s %s', defaclobjtype, "
                                           "defaclnamespace::regnamespace, defaclacl), '; ' ORDER BY defaclobjtype, "
                                           "defaclnamespace) FROM pg_default_acl");
    const QString made = firstValue(super, entries);
    QVERIFY(!made.isEmpty());

    for (const bool bySuperuser : {false, true}) {
        QCOMPARE(site.prepareReports(bySuperuser), QString());
        QCOMPARE(firstValue(super, entries), made);
    }
    startAndRunEveryReport(backEnd, backEnd.owner());
    startAndRunEveryReport(backEnd, site.clerk);
    QCOMPARE(firstValue(super, entries), made);
}

void TestWorkstationLoginReportRole::anotherLoginsFunctionDropped_data()
{
    // The function the workstation login @clerk makes in the place of the role's.
    QTest::addColumn<QString>("function");
    QTest::newRow("made as the program makes it")
        << QStringLiteral("CREATE FUNCTION public.cv_userquery(query text) RETURNS SETOF record LANGUAGE plpgsql "
                          "SECURITY DEFINER SET search_path = public, pg_temp "
                          "AS 'BEGIN RETURN QUERY EXECUTE query; END'");
    QTest::newRow("running as its caller")
        << QStringLiteral("CREATE FUNCTION public.cv_userquery(query text) RETURNS SETOF record LANGUAGE sql "
                          "AS 'SELECT NULL::record WHERE false'");
}

// A workstation login that could create in the program's schema, and may act as the
// role of report queries, drops the role's function and makes its own; its right to
// create is taken back. That function is the login's, not the program's: the owner's
// start and prepare-reports are refused with the DROP that ends it and no statement
// against the login. Pasted whole by the superuser, the block runs; prepare-reports
// then makes the role's function again, and the reports work.
void TestWorkstationLoginReportRole::anotherLoginsFunctionDropped()
{
    QFETCH(QString, function);
    const Site site = grantedSite(madeAsTheReadmeSays());
    const RecipeBackEnd &backEnd = *site.backEnd;
    const QString &typist = site.typist;
    db::Connection &super = *site.super;
    CV_CHECK(super.execute(site.named(QStringLiteral("GRANT CREATE ON SCHEMA public TO @clerk"))));
    {
        db::Connection clerk;
        CV_CHECK(clerk.open(backEnd.connectionString(site.clerk)));
        CV_CHECK(clerk.execute(QStringLiteral("DROP FUNCTION public.cv_userquery(text)")));
        CV_CHECK(clerk.execute(function));
    }
    CV_CHECK(super.execute(site.named(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM @clerk"))));

    const QRegularExpression drop(QStringLiteral("^DROP (ROUTINE|FUNCTION) public\\.cv_userquery\\(text\\);$"));
    const auto toldAlone = [&](const QString &text) {
        const QStringList statements = printedStatements(text);
        QVERIFY2(!statements.filter(drop).isEmpty(), qPrintable(text));
        for (const QString &statement : statements)
            QVERIFY2(!statement.contains(site.clerk) && !statement.contains(typist), qPrintable(text));
    };
    const ToolRun refused = runTool({QStringLiteral("prepare-reports"), backEnd.connectionString(backEnd.owner())});
    QCOMPARE(refused.exitCode, 1);
    toldAlone(refused.err);
    if (QTest::currentTestFailed())
        return;
    {
        CV_SERVER_START_UP(s);
        QVERIFY(startRefused(s, backEnd, backEnd.owner()));
        toldAlone(s.ctx.messages.texts().value(0));
    }
    const QTemporaryDir folder;
    const ToolRun pasted = runPasted(backEnd.superuserOn(backEnd.database()),
                                     printedLines(refused.err).join(QLatin1Char('\n')) + QLatin1Char('\n'), QString(),
                                     folder.path());
    QVERIFY2(pasted.exitCode == 0 && pasted.err.isEmpty(), qPrintable(pasted.err));

    QCOMPARE(site.prepareReports(false), QString());
    QCOMPARE(firstValue(super, QStringLiteral("SELECT pg_get_userbyid(proowner) FROM pg_proc "
                                              "WHERE oid = 'public.cv_userquery(text)'::regprocedure")),
             backEnd.reportRole());
    startAndRunEveryReport(backEnd, backEnd.owner());
    // Its right to run the function went with the login's function.
    grantAndRunEveryReport(backEnd, typist);
}

void TestWorkstationLoginReportRole::rightsOnTheFunctionTold_data()
{
    // The superuser's statements, acting as the roles they set: @clerk, a workstation
    // login, takes on the role of report queries (@role); @eve and @mallory are logins
    // given nothing.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("gone"); // who may not run the function once it is ended
    // How it is ended: pasted whole by a superuser, or by the role each line names, or
    // by the owner's prepare-reports.
    QTest::addColumn<QString>("endedBy");
    const QString asRole = QStringLiteral("SET ROLE @role");
    const QString grant = QStringLiteral("GRANT EXECUTE ON FUNCTION public.cv_userquery(text) TO %1");
    const auto addRows = [](const char *name, const QStringList &made, const QStringList &gone, bool byPrepare) {
        for (const char *endedBy : {"a superuser", "the role named", "prepare-reports"})
            if (byPrepare || qstrcmp(endedBy, "prepare-reports") != 0)
                QTest::addRow("%s, ended by %s", name, endedBy) << made << gone << QString::fromLatin1(endedBy);
    };
    addRows("PUBLIC", {QStringLiteral("SET ROLE @clerk"), asRole, grant.arg(QLatin1String("PUBLIC"))},
            {QStringLiteral("public"), QStringLiteral("@eve")}, true);
    addRows("a login given nothing", {QStringLiteral("SET ROLE @clerk"), asRole, grant.arg(QLatin1String("@eve"))},
            {QStringLiteral("@eve")}, false);
    addRows("a login given the grant option, who gave it on",
            {QStringLiteral("SET ROLE @clerk"), asRole,
             grant.arg(QLatin1String("@eve")) + QStringLiteral(" WITH GRANT OPTION"), QStringLiteral("RESET ROLE"),
             QStringLiteral("SET ROLE @eve"), grant.arg(QLatin1String("@mallory"))},
            {QStringLiteral("@eve"), QStringLiteral("@mallory")}, true);
}

// A workstation login acting as the role of report queries lets others run the role's
// function, through which they would read what the role reads. Another workstation's
// start tells it with the REVOKE that ends it, against none of the workstations'
// logins, and runs no report; pasted whole, the block runs, or the owner's
// prepare-reports ends it as it mends the function's other changes. Then no other
// role may run it, and the starts and reports work.
void TestWorkstationLoginReportRole::rightsOnTheFunctionTold()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, gone);
    QFETCH(QString, endedBy);
    const Site site = grantedSite(madeAsTheReadmeSays(), {QStringLiteral("eve"), QStringLiteral("mallory")});
    const RecipeBackEnd &backEnd = *site.backEnd;
    const QString &typist = site.typist;
    db::Connection &super = *site.super;
    for (const QString &sql : made)
        CV_CHECK(super.execute(site.named(sql)));
    CV_CHECK(super.execute(QStringLiteral("RESET ROLE")));
    const auto mayRun = [&](const QString &role) {
        return firstValue(super, QStringLiteral("SELECT has_function_privilege(%1, 'public.cv_userquery(text)', "
                                                "'EXECUTE')")
                                     .arg(db::Dialect::textLiteral(site.named(role))));
    };
    for (const QString &role : gone)
        QCOMPARE(mayRun(role), QStringLiteral("true"));

    if (endedBy == QLatin1String("prepare-reports")) {
        QCOMPARE(site.prepareReports(false), QString());
    } else {
        QString box;
        {
            CV_SERVER_START_UP(s);
            WindowGuard<frm_vsPrint> previews;
            WindowGuard<reporting::frm_teeChart> charts;
            startAs(s, backEnd, typist, 1);
            QCOMPARE(s.main.loads, 1);
            box = s.ctx.messages.texts().value(0);
            QVERIFY2(box.contains(QStringLiteral("The role %1, under which a query of a report runs, is not fit for "
                                                 "it: other roles may run its function public.cv_userquery(text)")
                                      .arg(backEnd.reportRole())),
                     qPrintable(box));
            QCOMPARE(runEveryRoad(s, true).ran, (QList<bool>{false, false, false, false}));
        }
        const QStringList statements = printedStatements(box);
        QVERIFY2(!statements.isEmpty(), qPrintable(box));
        QStringList by;
        for (const QString &statement : statements) {
            QVERIFY2(statement.startsWith(QLatin1String("REVOKE ALL ON FUNCTION public.cv_userquery(pg_catalog.text) "
                                                        "FROM ")),
                     qPrintable(box));
            QVERIFY2(!statement.contains(site.clerk) && !statement.contains(typist), qPrintable(box));
        }
        const QString block = printedLines(box).join(QLatin1Char('\n')) + QLatin1Char('\n');
        for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString who = line.section(QLatin1String("  -- by "), 1);
            QVERIFY2(who.endsWith(QLatin1String(" or a superuser")), qPrintable(line));
            by << who.chopped(int(qstrlen(" or a superuser")));
        }
        by.removeDuplicates();
        QCOMPARE(by, QStringList{backEnd.owner()});
        const QTemporaryDir folder;
        const ToolRun pasted = runPasted(backEnd.superuserOn(backEnd.database()), block,
                                         endedBy == QLatin1String("a superuser") ? QString() : by.front(), folder.path());
        QVERIFY2(pasted.exitCode == 0 && pasted.err.isEmpty(), qPrintable(pasted.err));
    }
    for (const QString &role : gone)
        QCOMPARE(mayRun(role), QStringLiteral("false"));
    startAndRunEveryReport(backEnd, typist);
    startAndRunEveryReport(backEnd, backEnd.owner());
    QCOMPARE(site.prepareReports(true), QString());
}

QTEST_MAIN(TestWorkstationLoginReportRole)
#include "tst_workstation_login_report_role.moc"
