/*
 * Runs the database tool, psql and the program itself against PostgreSQL back-ends and reports
 * what came of each run. A back-end is prepared in a fixed order: the report role, create-server,
 * sample data, one extra report, then the reserved locks. A test then starts the program on it
 * under some login and sends queries down four roads, noting for each whether it produced anything
 * and which box appeared. Other helpers cut the SQL out of printed text so that it can be run or
 * compared. Preparation that fails ends the whole process through qFatal, while the checks of the
 * start and run helpers fail only the current test.
 */
#include "workstation_login_fixture.h"

namespace workstation_login {

QString superuserParameters()
{
    return qEnvironmentVariable("CORVANE_TEST_PG_SUPERUSER");
}

QString toolPath()
{
    return QDir(qEnvironmentVariable("CORVANE_HOME")).filePath(QStringLiteral("corvane-dbtool"));
}

ToolRun runTool(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(toolPath(), arguments);
    ToolRun run;
    // There is no time limit. False means the tool never ran, for example because it could not be
    // started, and the result then keeps exit code -1 and an empty err.
    if (!tool.waitForFinished(-1))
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

ToolRun runPasted(const QString &connection, const QString &block, const QString &asRole, const QString &folder)
{
    // The file closes when the lambda returns, so the text is on disk before psql is started.
    const auto written = [&folder](const QString &name, const QString &text) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qFatal("could not write %s", qPrintable(file.fileName()));
        return file.fileName();
    };
    QStringList arguments{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                          QStringLiteral("-d"), connection};
    // psql runs its -f files in order within one session, so the authorization set by as.sql still
    // holds for pasted.sql. The role goes in unquoted; a name that needs quotes must arrive
    // already quoted.
    if (!asRole.isEmpty())
        arguments << QStringLiteral("-f")
                  << written(QStringLiteral("as.sql"), QStringLiteral("SET SESSION AUTHORIZATION %1;\n").arg(asRole));
    arguments << QStringLiteral("-f") << written(QStringLiteral("pasted.sql"), block);
    QProcess psql;
    psql.setWorkingDirectory(folder);
    psql.start(QStringLiteral("psql"), arguments);
    ToolRun run;
    if (!psql.waitForFinished(-1))
        return run;
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    run.exitCode = psql.exitStatus() == QProcess::NormalExit ? psql.exitCode() : -1;
    run.err = QString::fromUtf8(psql.readAllStandardError());
    return run;
}

QString printedBlock(const QString &text)
{
    // The match starts at a line break, so an indented first line of the text does not count.
    // "Do:\n  A;\n  B;\nThen run corvane-dbtool x" gives "  A;\n  B;", with the indentation kept.
    const qsizetype from = text.indexOf(QLatin1String("\n  "));
    if (from < 0)
        return {};
    return text.mid(from + 1).section(QLatin1String("\nThen run corvane-dbtool "), 0, 0);
}

QString quotedName(QString name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QStringList statementsAfter(const QString &text, const QString &lead)
{
    QStringList statements;
    // The lead has to reach through its own line break. Otherwise the rest of its line comes
    // first, is not indented and ends the loop with nothing collected. A lead that is not found
    // also gives an empty list.
    for (const QString &line : text.section(lead, 1).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  ")))
            break;
        statements << line.section(QLatin1String("  --"), 0, 0).trimmed();
    }
    return statements;
}

void startWith(StartUp &s, const QString &connectionString, int boxes)
{
    // The expected boxes and the login are set before load(), which is where the start-up uses
    // them. The connection string is itself put into an SQL assignment, hence textLiteral.
    s.configure();
    s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = %1")
                   .arg(db::Dialect::textLiteral(connectionString)));
    for (int i = 0; i < boxes; ++i)
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    s.loginWith(QStringLiteral("guest"), QString());
    s.session->load();
    reporting::registerWindows(*s.session);
}

void startAs(StartUp &s, const RecipeBackEnd &backEnd, const QString &login, int boxes)
{
    startWith(s, backEnd.connectionString(login), boxes);
}

bool startRefused(StartUp &s, const RecipeBackEnd &backEnd, const QString &login, ctl::MsgAnswer answer)
{
    s.configure();
    s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = %1")
                   .arg(db::Dialect::textLiteral(backEnd.connectionString(login))));
    s.ctx.messages.expect(answer);
    // Only ProgramEnded counts as a refusal. A load() that returns gives false, and any other
    // exception passes through to the caller.
    try {
        s.session->load();
    } catch (const ctl::ProgramEnded &) {
        return true;
    }
    return false;
}

frm_vsPrint *visiblePreview()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *preview = qobject_cast<frm_vsPrint *>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

Roads runEveryRoad(StartUp &s, bool refused)
{
    db::Connection &c = s.session->dbConn;
    // Stock ones that ask for no filter first.
    const QString report = firstValue(c, QStringLiteral("SELECT min(repTitle) FROM tbl_report WHERE repType = 'JOIN' "
                                                        "AND coalesce(repPrompt, 0) = 0"));
    // min() settles on one title whatever the row order, and coalesce lets a NULL prompt count as
    // no prompt.
    const QString graph = firstValue(c, QStringLiteral("SELECT min(graphTitle) FROM tbl_graph "
                                                       "WHERE coalesce(graphPrompt, 0) = 0"));
    if (report.isEmpty() || graph.isEmpty())
        qFatal("the back-end has no stock report or graph");
    Roads roads;
    // The answer is queued before the road runs, because the box appears during it. Comparing the
    // number of prompts before and after tells a new box from an earlier one. Each call adds one
    // entry to both lists, so equal indexes mean the same road.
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
            // Unloaded once the page count has been read, so that visiblePreview() cannot find
            // this window again for the next title.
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

void startAndRunEveryReport(const RecipeBackEnd &backEnd, const QString &login)
{
    // The macro can return from this function through QFAIL. The guards are declared after s and
    // so are destroyed before it.
    CV_SERVER_START_UP(s);
    WindowGuard<frm_vsPrint> previews;
    WindowGuard<reporting::frm_teeChart> charts;
    startAs(s, backEnd, login, 0);
    QCOMPARE(s.main.loads, 1);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    // Sets the column to its own value: this needs the right to update but leaves the data as it
    // was.
    CV_CHECK(s.session->dbConn.execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = CVPoLateDays")));
    QCOMPARE(runEveryRoad(s, false).ran, (QList<bool>{true, true, true, true}));
}

void grantAndRunEveryReport(const RecipeBackEnd &backEnd, const QString &login)
{
    const ToolRun granted = backEnd.grantLogin(login);
    // Any error output fails the check, even with exit code 0.
    QVERIFY2(granted.exitCode == 0 && granted.err.isEmpty(), qPrintable(granted.err));
    startAndRunEveryReport(backEnd, login);
}

QStringList printedStatements(const QString &text)
{
    QStringList statements;
    for (const QString &line : printedLines(text))
        statements << line.section(QLatin1String("  --"), 0, 0).trimmed();
    return statements;
}

QStringList printedLines(const QString &text)
{
    QStringList lines;
    // Unlike statementsAfter, this goes on past lines that are not indented and so gathers every
    // block in the text.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")) && !line.trimmed().startsWith(QLatin1String("corvane-dbtool")))
            lines << line.mid(2);
    return lines;
}

void WorkstationLoginTest::init()
{
    if (testdb::serverParameters().isEmpty() || superuserParameters().isEmpty()) {
        // Without a server the tests are skipped, unless the run demands one; then they fail.
        if (testdb::serverRequired())
            QFAIL("CORVANE_TEST_PG_REQUIRED is set but CORVANE_TEST_PG or CORVANE_TEST_PG_SUPERUSER is not");
        QSKIP("no PostgreSQL server and superuser were named for this run");
    }
}

void WorkstationLoginTest::cleanupTestCase()
{
    // Destroys the shared back-end, which drops its database and roles.
    m_shared.reset();
}

RecipeBackEnd &WorkstationLoginTest::shared()
{
    // Made on first use and kept, so whatever one test changes in it is seen by later ones.
    if (!m_shared)
        m_shared = madeAsTheReadmeSays();
    return *m_shared;
}

std::unique_ptr<RecipeBackEnd> WorkstationLoginTest::madeAsTheReadmeSays(const QString &ownersFirst)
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

void WorkstationLoginTest::finishAsTheReadmeSays(RecipeBackEnd &backEnd)
{
    backEnd.addSampleData();
    {
        db::Connection owner;
        owner.open(backEnd.connectionString(backEnd.owner()));
        // runEveryRoad opens this report by its title, "Own SQL", so the two must stay the same.
        owner.execute(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repSQL, repMarginLeft, "
                                     "repMarginRight, repMarginTop, repMarginBottom, repOrientation) VALUES "
                                     "('Own SQL', 'SQL', 'SELECT compTag, compValue FROM Computer', 720, 720, "
                                     "720, 720, 0)"));
    }
    backEnd.reserveLocks({backEnd.owner()});
}

}
