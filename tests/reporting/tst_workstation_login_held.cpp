// Objects of another role in the program's schema that something else holds (a cast,
// a view, a column's default or type, a domain or range over them), and the program's
// own domains another role changed: each told with statements that run whole, as
// printed, in their order, and that end the refusal.

#include "workstation_login_fixture.h"

using namespace workstation_login;

class TestWorkstationLoginHeld : public WorkstationLoginTest {
    Q_OBJECT

private slots:
    void heldObjectsEndedAsPrinted_data();
    void heldObjectsEndedAsPrinted();
};

void TestWorkstationLoginHeld::heldObjectsEndedAsPrinted_data()
{
    QTest::addColumn<QStringList>("given");   // what the superuser runs; @clerk: a workstation login and its
                                              // schema, @staff: another role, @database: the database
    QTest::addColumn<QStringList>("printed"); // the lines printed to end it, in their order; @owner: the owner
    // What the workstation login makes while it may create in the database and in public.
    const auto byClerk = [](const QStringList &made) {
        return QStringList{QStringLiteral("GRANT CREATE ON DATABASE @database TO @clerk"),
                           QStringLiteral("GRANT CREATE ON SCHEMA public TO @clerk"), QStringLiteral("SET ROLE @clerk"),
                           QStringLiteral("CREATE SCHEMA @clerk")}
            + made
            + QStringList{QStringLiteral("RESET ROLE"), QStringLiteral("REVOKE CREATE ON SCHEMA public FROM @clerk"),
                          QStringLiteral("REVOKE CREATE ON DATABASE @database FROM @clerk")};
    };
    const QString kind = QStringLiteral("CREATE TYPE public.cv_kind AS ENUM ('a', 'b')");
    const QString today = QStringLiteral("CREATE FUNCTION public.cv_today() RETURNS integer LANGUAGE sql AS 'SELECT 1'");
    const QString order = QStringLiteral("CREATE COLLATION public.cv_order FROM \"C\"");
    QTest::newRow("a cast between its type and the program's domain")
        << byClerk({kind,
                    QStringLiteral("CREATE FUNCTION public.cv_name(public.cv_kind) RETURNS public.text_ci_25 "
                                   "LANGUAGE sql AS 'SELECT $1::text::public.text_ci_25'"),
                    QStringLiteral("CREATE CAST (public.cv_kind AS public.text_ci_25) "
                                   "WITH FUNCTION public.cv_name(public.cv_kind)")})
        << QStringList{QStringLiteral("DROP CAST (public.cv_kind AS public.text_ci_25);"),
                       QStringLiteral("DROP ROUTINE public.cv_name(public.cv_kind);"),
                       QStringLiteral("DROP TYPE public.cv_kind;")};
    QTest::newRow("a view of its schema over its function")
        << byClerk({today, QStringLiteral("CREATE VIEW @clerk.cv_view AS SELECT public.cv_today() AS day")})
        << QStringList{QStringLiteral("DROP ROUTINE public.cv_today() CASCADE;  -- also drops view @clerk.cv_view")};
    QTest::newRow("a column default of its schema calling its function")
        << byClerk({today, QStringLiteral("CREATE TABLE @clerk.cv_table (day integer DEFAULT public.cv_today())")})
        << QStringList{QStringLiteral(
               "DROP ROUTINE public.cv_today() CASCADE;  -- also drops default value for @clerk.cv_table.day")};
    QTest::newRow("a column of its schema of its type")
        << byClerk({kind, QStringLiteral("CREATE TABLE @clerk.cv_table (kind public.cv_kind)")})
        << QStringList{
               QStringLiteral("DROP TYPE public.cv_kind CASCADE;  -- also drops table column @clerk.cv_table.kind")};
    QTest::newRow("a column of its schema named with a line break, of its type")
        << byClerk({kind, QStringLiteral("CREATE TABLE @clerk.cv_table (\"a\nDROP TABLE tbl_user; --\" public.cv_kind)")})
        << QStringList{QStringLiteral("DROP TYPE public.cv_kind CASCADE;  -- also drops table column "
                                      "@clerk.cv_table.U&\"a\\+00000aDROP TABLE tbl_user; --\"")};
    QTest::newRow("a domain over its function")
        << byClerk({QStringLiteral("CREATE FUNCTION public.cv_positive(integer) RETURNS boolean LANGUAGE sql "
                                   "AS 'SELECT $1 > 0'"),
                    QStringLiteral("CREATE DOMAIN public.cv_count AS integer CHECK (public.cv_positive(VALUE))")})
        << QStringList{QStringLiteral("DROP DOMAIN public.cv_count;"),
                       QStringLiteral("DROP ROUTINE public.cv_positive(integer);")};
    QTest::newRow("a range over its function")
        << byClerk({QStringLiteral("CREATE FUNCTION public.cv_gap(double precision, double precision) RETURNS "
                                   "double precision LANGUAGE sql IMMUTABLE AS 'SELECT $1 - $2'"),
                    QStringLiteral("CREATE TYPE public.cv_span AS RANGE (subtype = double precision, "
                                   "subtype_diff = public.cv_gap)")})
        << QStringList{QStringLiteral("DROP TYPE public.cv_span;"),
                       QStringLiteral("DROP ROUTINE public.cv_gap(double precision,double precision);")};
    QTest::newRow("a range over its collation")
        << byClerk({order, QStringLiteral("CREATE TYPE public.cv_words AS RANGE (subtype = text, "
                                          "collation = public.cv_order)")})
        << QStringList{QStringLiteral("DROP TYPE public.cv_words;"), QStringLiteral("DROP COLLATION public.cv_order;")};
    QTest::newRow("a domain over its collation")
        << byClerk({order, QStringLiteral("CREATE DOMAIN public.cv_word AS text COLLATE public.cv_order")})
        << QStringList{QStringLiteral("DROP DOMAIN public.cv_word;"), QStringLiteral("DROP COLLATION public.cv_order;")};

    // The program's domain of a text's width, given by a superuser to another role,
    // which changed it.
    const auto byStaff = [](const QStringList &changes) {
        return QStringList{QStringLiteral("ALTER DOMAIN public.text_ci_25 OWNER TO @staff"),
                           QStringLiteral("GRANT CREATE ON SCHEMA public TO @staff"), QStringLiteral("SET ROLE @staff")}
            + changes
            + QStringList{QStringLiteral("RESET ROLE"), QStringLiteral("REVOKE CREATE ON SCHEMA public FROM @staff")};
    };
    const QString constraint = QStringLiteral("ALTER DOMAIN public.text_ci_25 ADD CONSTRAINT cv_not_x CHECK (VALUE <> 'x')");
    const QString dropConstraint = QStringLiteral("ALTER DOMAIN public.text_ci_25 DROP CONSTRAINT cv_not_x;");
    const QString dropDefault = QStringLiteral("ALTER DOMAIN public.text_ci_25 DROP DEFAULT;");
    const QString givenBack = QStringLiteral("ALTER DOMAIN public.text_ci_25 OWNER TO @owner;");
    QTest::newRow("the program's domain with a constraint added")
        << byStaff({constraint}) << QStringList{dropConstraint, givenBack};
    QTest::newRow("the program's domain with a default")
        << byStaff({QStringLiteral("ALTER DOMAIN public.text_ci_25 SET DEFAULT 'x'")})
        << QStringList{dropDefault, givenBack};
    QTest::newRow("the program's domain with a constraint and a default")
        << byStaff({constraint, QStringLiteral("ALTER DOMAIN public.text_ci_25 SET DEFAULT 'x'")})
        << QStringList{dropConstraint, dropDefault, givenBack};
    QTest::newRow("the program's domain with a default calling the role's function")
        << byStaff({QStringLiteral("CREATE FUNCTION public.cv_mark() RETURNS text LANGUAGE sql AS 'SELECT ''x'''"),
                    QStringLiteral("ALTER DOMAIN public.text_ci_25 SET DEFAULT public.cv_mark()")})
        << QStringList{dropDefault, givenBack, QStringLiteral("DROP ROUTINE public.cv_mark();")};
    QTest::newRow("the program's domain with its width's check widened")
        << byStaff({QStringLiteral("ALTER DOMAIN public.text_ci_25 DROP CONSTRAINT text_ci_25_check"),
                    QStringLiteral("ALTER DOMAIN public.text_ci_25 ADD CONSTRAINT text_ci_25_check "
                                   "CHECK (char_length(VALUE) <= 250)")})
        << QStringList{QStringLiteral("ALTER DOMAIN public.text_ci_25 DROP CONSTRAINT text_ci_25_check;"),
                       QStringLiteral("ALTER DOMAIN public.text_ci_25 ADD CHECK (char_length(VALUE) <= 25);"),
                       givenBack};
}

// A workstation login that once might create in the database and in public made
// there objects that others hold: its own schema's view, column default or column,
// a cast to the program's domain, a domain or range over its function or collation;
// or a superuser gave the program's domain of a text's width to another role, which
// changed it. The owner's start, a workstation's start and prepare-reports are
// refused with the same lines; run whole as psql runs a pasted block, by the
// superuser, they run as printed (what depends on an object goes first, a cast is
// named, what holds one from outside is named beside the CASCADE that drops it too;
// the program's domain is given its change back, never dropped), after which every
// step works again and every column of the program keeps its domain as the program
// made it.
void TestWorkstationLoginHeld::heldObjectsEndedAsPrinted()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, printed);
    const std::unique_ptr<RecipeBackEnd> backEnd = madeAsTheReadmeSays();
    const QString clerk = backEnd->addRole(QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    const QString staff = backEnd->addRole(QStringLiteral("staff"), QStringLiteral("NOLOGIN"));
    const ToolRun granted = backEnd->grantLogin(clerk);
    QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
    backEnd->reserveLocks({backEnd->owner(), clerk});
    for (QString &line : printed)
        line.replace(QLatin1String("@owner"), backEnd->owner()).replace(QLatin1String("@clerk"), clerk);
    db::Connection super;
    CV_CHECK(super.open(backEnd->superuserOn(backEnd->database())));
    // The program's columns with their types, and the checks and default of its domains.
    const QString columns = QStringLiteral(
        "SELECT string_agg(format('%s.%s %s', c.relname, a.attname, format_type(a.atttypid, a.atttypmod)), ', ' "
        "ORDER BY c.relname, a.attnum) FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
        "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped");
    const QString domains = QStringLiteral(
        "SELECT string_agg(format('%s %s %s %s %s', t.typname, pg_get_userbyid(t.typowner), t.typnotnull, "
        "t.typdefault, (SELECT string_agg(pg_get_constraintdef(k.oid), ' ') FROM pg_constraint k "
        "WHERE k.contypid = t.oid)), ', ' ORDER BY t.typname) FROM pg_type t "
        "WHERE t.typnamespace = 'public'::regnamespace AND t.typname LIKE 'text\\_ci\\_%'");
    const QString columnsBefore = firstValue(super, columns), domainsBefore = firstValue(super, domains);
    QVERIFY(columnsBefore.contains(QLatin1String(" text_ci_25")));
    for (const QString &sql : given)
        CV_CHECK(super.execute(QString(sql)
                                   .replace(QLatin1String("@database"), quotedName(backEnd->database()))
                                   .replace(QLatin1String("@clerk"), clerk)
                                   .replace(QLatin1String("@staff"), staff)));

    QStringList told;
    for (const QString &login : {backEnd->owner(), clerk}) {
        CV_SERVER_START_UP(s);
        QVERIFY(startRefused(s, *backEnd, login));
        QCOMPARE(s.main.loads, 0);
        const QStringList lines = printedLines(s.ctx.messages.texts().value(0));
        if (told.isEmpty())
            told = lines;
        QCOMPARE(lines, told);
    }
    const ToolRun refused = runTool({QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(printedLines(refused.err), told);
    const QTemporaryDir folder;
    const ToolRun pasted = runPasted(backEnd->superuserOn(backEnd->database()),
                                     told.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString(), folder.path());
    QVERIFY2(pasted.exitCode == 0, qPrintable(told.join(QLatin1Char('\n')) + QLatin1Char('\n') + pasted.err));
    QCOMPARE(told, printed);

    const ToolRun prepared = runTool({QStringLiteral("prepare-reports"), backEnd->connectionString(backEnd->owner())});
    QVERIFY2(prepared.exitCode == 0, qPrintable(prepared.err));
    startAndRunEveryReport(*backEnd, backEnd->owner());
    startAndRunEveryReport(*backEnd, clerk);
    QCOMPARE(firstValue(super, columns), columnsBefore);
    QCOMPARE(firstValue(super, domains), domainsBefore);
}

QTEST_MAIN(TestWorkstationLoginHeld)
#include "tst_workstation_login_held.moc"
