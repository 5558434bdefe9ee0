// What the program prints for the administrator to run, run as it is printed: whole,
// as psql runs a block pasted into it, by the superuser and by each role a line
// names. A name of a role or object, whatever it holds, ends or continues no line of
// it, and the block does what its statements say and nothing else.

#include "workstation_login_fixture.h"

using namespace workstation_login;

class TestWorkstationLoginPrinted : public WorkstationLoginTest {
    Q_OBJECT

private slots:
    void hostileNamesRunAsPrinted_data();
    void hostileNamesRunAsPrinted();
    void createServerTellsEveryStatementAtOnce_data();
    void createServerTellsEveryStatementAtOnce();
    void refusedStartEndsWhenContinued();
};

namespace {

// The roles the role is a member of, by name.
QString memberships(db::Connection &super, const QString &role)
{
    return firstValue(super, QStringLiteral("SELECT coalesce(string_agg(r.rolname, ',' ORDER BY r.rolname), '') "
                                            "FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid "
                                            "WHERE m.member = (SELECT oid FROM pg_roles WHERE rolname = %1)")
                                 .arg(db::Dialect::textLiteral(role)));
}

}

void TestWorkstationLoginPrinted::hostileNamesRunAsPrinted_data()
{
    // The name of a role that another login with CREATEROLE could make: @owner, the
    // owner of the program's tables, @clerk, a workstation login, @n, a text of this
    // run's own; the 63-byte one is filled up to the server's longest name.
    QTest::addColumn<QString>("name");
    // What the role does: holds a schema of its own and gives the role of report
    // queries rights there (told by prepare-reports, each REVOKE "-- by" the role or
    // a superuser), or may make objects in the program's schema and has made a
    // function there (told with what a superuser runs).
    QTest::addColumn<bool>("rights");
    const QList<std::pair<const char *, QString>> names{
        {"a line break and SQL", QStringLiteral("n\nGRANT @owner TO @clerk; --")},
        {"a carriage return and a command of psql", QStringLiteral("n\r\n\\! touch m @n")},
        {"marks of comments and of a statement's end", QStringLiteral("n */ GRANT @owner TO @clerk; /* -- @n")},
        {"quotes, semicolons and backslashes", QStringLiteral("q\"'; \\\\ \\ @n")},
        {"a line separator, a direction mark and a hidden space",
         QStringLiteral("x\u2028GRANT @owner TO @clerk;\u202e\u200b @n")},
        {"letters of other scripts", QStringLiteral("\u00dcn\u00efc\u00f8d\u00e9 \u540d\u524d @n")},
        {"63 bytes with a tab", QStringLiteral("t\tGRANT @owner TO @clerk; --@n@fill")},
    };
    for (const auto &[what, name] : names) {
        QTest::addRow("%s, rights of the report role", what) << name << true;
        QTest::addRow("%s, objects in the program's schema", what) << name << false;
    }
}

// A role of a hostile name: prepare-reports, run by the owner, is refused with a
// block to run, which names the role (in its statements, its comments and the words
// before them) in a form that holds none of its line breaks or other control
// characters. Run whole as psql runs a pasted block, by each role a line names and by
// the superuser, it runs without an error, makes no role a member of another (the
// workstation login keeps the memberships it had), runs no command of psql's own (no
// file appears where psql ran) and ends what it names: prepare-reports then succeeds.
// Nowhere in the text does the name stand as it is where it holds such a character.
void TestWorkstationLoginPrinted::hostileNamesRunAsPrinted()
{
    QFETCH(QString, name);
    QFETCH(bool, rights);
    static int counter = 0;
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("c"), QStringLiteral("LOGIN"));
    const ToolRun granted = backEnd.grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    name.replace(QLatin1String("@owner"), backEnd.owner())
        .replace(QLatin1String("@clerk"), clerk)
        .replace(QLatin1String("@n"), QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++));
    if (name.contains(QLatin1String("@fill"))) {
        name.remove(QLatin1String("@fill"));
        name += QString(63 - name.toUtf8().size(), QLatin1Char('x'));
    }
    QVERIFY(name.toUtf8().size() <= 63);
    backEnd.dropWith(name);
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    const QString role = quotedName(name);
    CV_CHECK(super.execute(QStringLiteral("CREATE ROLE %1").arg(role)));
    const auto cleanUp = qScopeGuard([&] {
        super.execute(QStringLiteral("DROP OWNED BY %1").arg(role));
        super.execute(QStringLiteral("DROP ROLE %1").arg(role));
    });
    if (rights) {
        CV_CHECK(super.execute(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %1").arg(role)));
        CV_CHECK(super.execute(QStringLiteral("CREATE TABLE %1.t (a integer)").arg(role)));
        CV_CHECK(super.execute(QStringLiteral("ALTER TABLE %1.t OWNER TO %1").arg(role)));
    } else {
        CV_CHECK(super.execute(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role)));
    }
    const QString clerksRoles = memberships(super, clerk);
    const QStringList prepare{QStringLiteral("prepare-reports"), backEnd.connectionString(backEnd.owner())};

    // Each runner once, with what it ends made again before: every role a line names,
    // then the superuser (named by an empty text).
    QStringList runners;
    for (int run = 0; run <= runners.size(); ++run) {
        CV_CHECK(super.execute(QStringLiteral("SET ROLE %1").arg(role)));
        if (rights) {
            CV_CHECK(super.execute(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(role, backEnd.reportRole())));
            CV_CHECK(super.execute(QStringLiteral("GRANT SELECT ON %1.t TO %2").arg(role, backEnd.reportRole())));
        } else {
            CV_CHECK(super.execute(QStringLiteral("CREATE FUNCTION public.%1() RETURNS integer LANGUAGE sql "
                                                  "AS 'SELECT 1'").arg(role)));
        }
        CV_CHECK(super.execute(QStringLiteral("RESET ROLE")));
        const ToolRun refused = runTool(prepare);
        QCOMPARE(refused.exitCode, 1);
        const QString block = printedBlock(refused.err);
        QVERIFY2(!block.isEmpty(), qPrintable(refused.err));
        if (run == 0) {
            static const QRegularExpression by(QStringLiteral("  -- by (.+) or a superuser$"),
                                               QRegularExpression::MultilineOption);
            for (auto named = by.globalMatch(block); named.hasNext();)
                if (const QString runner = named.next().captured(1); !runners.contains(runner))
                    runners << runner;
        }
        const QString runner = run < runners.size() ? runners[run] : QString();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const ToolRun pasted = runPasted(backEnd.superuserOn(backEnd.database()), block, runner, folder.path());
        QVERIFY2(pasted.exitCode == 0, qPrintable(QStringLiteral("as %1:\n%2\n%3").arg(runner, block, pasted.err)));
        QCOMPARE(memberships(super, clerk), clerksRoles);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (runner.isEmpty() ? QStringList{QStringLiteral("pasted.sql")}
                                   : QStringList{QStringLiteral("as.sql"), QStringLiteral("pasted.sql")}));
        if (name.contains(QRegularExpression(QStringLiteral("[\\x{0}-\\x{1f}\\x{2028}\\x{202e}\\x{200b}]"))))
            QVERIFY2(!refused.err.contains(name), qPrintable(refused.err));
        QCOMPARE(runners.isEmpty(), !rights);
        const ToolRun ready = runTool(prepare);
        QVERIFY2(ready.exitCode == 0 && ready.err.isEmpty(), qPrintable(block + QLatin1Char('\n') + ready.err));
    }
}

void TestWorkstationLoginPrinted::createServerTellsEveryStatementAtOnce_data()
{
    QTest::addColumn<bool>("roleMade"); // the README's step of the role done before
    QTest::newRow("the role not made yet") << false;
    QTest::newRow("the role made as the README says") << true;
}

// A database that the superuser owns, which the login would make its tables in:
// create-server tells, in one refusal, every statement the superuser runs before
// the back-end can be made there (the database given to the login and, where it is
// missing, the role of report queries and the login's membership of it). Run whole,
// as printed, they end it: create-server then makes the back-end.
void TestWorkstationLoginPrinted::createServerTellsEveryStatementAtOnce()
{
    QFETCH(bool, roleMade);
    RecipeBackEnd backEnd(RecipeBackEnd::Database::OwnedByTheSuperuser);
    if (roleMade)
        backEnd.makeReportRole();
    const ToolRun refused = backEnd.createServer();
    QCOMPARE(refused.exitCode, 1);
    QStringList expected{QStringLiteral("ALTER DATABASE %1 OWNER TO %2;").arg(backEnd.database(), backEnd.owner())};
    if (!roleMade)
        expected << QStringLiteral("CREATE ROLE \"%1\" NOLOGIN;").arg(backEnd.reportRole())
                 << QStringLiteral("GRANT \"%1\" TO \"%2\";").arg(backEnd.reportRole(), backEnd.owner());
    QCOMPARE(printedStatements(refused.err), expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ToolRun pasted =
        runPasted(backEnd.superuserOn(backEnd.database()), printedBlock(refused.err), QString(), folder.path());
    QVERIFY2(pasted.exitCode == 0, qPrintable(pasted.err));
    const ToolRun made = backEnd.createServer();
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
}

// The owner's start, refused because another login may make objects in the
// program's schema, asks whether to go on; answered Yes, the program ends there, as
// the refusal says, with no further box.
void TestWorkstationLoginPrinted::refusedStartEndsWhenContinued()
{
    RecipeBackEnd &backEnd = shared();
    const QString clerk = backEnd.addRole(QStringLiteral("c"), QStringLiteral("LOGIN"));
    db::Connection super;
    CV_CHECK(super.open(backEnd.superuserOn(backEnd.database())));
    CV_CHECK(super.execute(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(clerk)));
    const auto revoked = qScopeGuard(
        [&] { super.execute(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1").arg(clerk)); });
    CV_SERVER_START_UP(s);
    QVERIFY(startRefused(s, backEnd, backEnd.owner(), ctl::MsgAnswer::Yes));
    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1;").arg(clerk))
                 && texts[0].endsWith(QLatin1String("Do you wish to continue to load Corvane?")),
             qPrintable(texts[0]));
}

QTEST_MAIN(TestWorkstationLoginPrinted)
#include "tst_workstation_login_printed.moc"
