#include "chart_commander.h"
#include "drawn_categories.h"
#include "frm_listFilter.h"
#include "graph_fixture.h"
#include "pending_events.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

using ctl::MsgAnswer;
using Points = QMap<QString, double>;

class TestGraphChart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void calculationsGiveTheSeries_data();
    void calculationsGiveTheSeries();
    void chartTypeChoosesTheKind_data();
    void chartTypeChoosesTheKind();
    void groupWithoutValueKeepsItsPlace_data() { testdb::addEngineRows(); }
    void groupWithoutValueKeepsItsPlace();
    void filterGoesBeforeGroupBy_data() { testdb::addEngineRows(); }
    void filterGoesBeforeGroupBy();
    void promptShowsTheFilterFirst_data() { testdb::addEngineRows(); }
    void promptShowsTheFilterFirst();
    void incompleteDefinitionIsRefused_data();
    void incompleteDefinitionIsRefused();
    void printPreviewShowsTheChart_data() { testdb::addEngineRows(); }
    void printPreviewShowsTheChart();
    void storedQueryOnlyReads_data();
    void storedQueryOnlyReads();
    void passwordsAreNoGroups_data();
    void passwordsAreNoGroups();
};

void TestGraphChart::calculationsGiveTheSeries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("calculation");
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("secondFloorText");
    // The sample's computers are worth 899 on the first floor, 899 and 1499 on the
    // second, 4200 in the server room. A deviation of one value is Null: drawn as 0.
    const QString first = QStringLiteral("HQ 1st Floor");
    const QString second = QStringLiteral("HQ 2nd Floor");
    const QString server = QStringLiteral("Server Room");
    const auto points = [&](double a, double b, double c) { return Points{{first, a}, {second, b}, {server, c}}; };
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Count", qPrintable(e)) << e << "Count" << points(1, 2, 1) << "0" << "2";
        QTest::addRow("%s, Sum", qPrintable(e)) << e << "Sum" << points(899, 2398, 4200) << "#,##0.00" << "2,398.00";
        QTest::addRow("%s, Avg", qPrintable(e)) << e << "Avg" << points(899, 1199, 4200) << "#,##0.00" << "1,199.00";
        QTest::addRow("%s, Max", qPrintable(e)) << e << "Max" << points(899, 1499, 4200) << "#,##0.00" << "1,499.00";
        QTest::addRow("%s, Min", qPrintable(e)) << e << "Min" << points(899, 899, 4200) << "#,##0.00" << "899.00";
        QTest::addRow("%s, StDev", qPrintable(e)) << e << "StDev" << points(0, std::sqrt(180000.0), 0) << "#,###.##"
                                                  << "424.26";
        QTest::addRow("%s, Var", qPrintable(e)) << e << "Var" << points(0, 180000, 0) << "#,###.##" << "180,000";
    }
}

// Each calculation over the computers' value by location gives the series its
// values (sample statistics for StDev and Var, on both engines) and its format; the
// title, quoted in the lookup, heads the chart and the date stands in the footer.
void TestGraphChart::calculationsGiveTheSeries()
{
    CV_START_UP(s);
    QFETCH(QString, calculation);
    QFETCH(Points, points);
    QFETCH(QString, format);
    QFETCH(QString, secondFloorText);
    GraphSession g(s);
    StoredGraph graph;
    graph.title = QStringLiteral("Value by Location (O'Neil)");
    graph.calculation = calculation;
    graph.calculatedOn = QStringLiteral("Computer.compValue");
    g.store(graph);

    s.session->openWindow(QStringLiteral("frm_teeChart"), {graph.title});
    reporting::frm_teeChart *w = GraphSession::chart();
    QVERIFY(w && w->isVisible());
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    const chart::Chart &c = *w->TChart1;
    QCOMPARE(c.seriesKind(), chart::SeriesKind::Bar);
    QVERIFY(w->opt_bar->isChecked());
    const Points drawn = drawnPoints(c);
    QCOMPARE(drawn.keys(), points.keys());
    for (auto it = points.begin(); it != points.end(); ++it)
        QVERIFY2(std::abs(drawn.value(it.key()) - it.value()) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(drawn.value(it.key()), 0, 'f', 9)));
    QCOMPARE(c.valueFormat(), format);
    for (int i = 0; i < c.pointCount(); ++i)
        if (c.point(i).label == QLatin1String("HQ 2nd Floor"))
            QCOMPARE(c.valueText(i), secondFloorText);
    QCOMPARE(c.headerLines(), QStringList{graph.title});
    QCOMPARE(c.footerLines().size(), 1);
    QVERIFY(c.colorEachPoint());
    QCOMPARE(c.panelColor(), QColor(Qt::white));
    QCOMPARE(w->windowTitle(), QStringLiteral("Corvane Graph"));
    QVERIFY(!w->cmd_removeFilters->isEnabled());
}

void TestGraphChart::chartTypeChoosesTheKind_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("chartType");
    QTest::addColumn<QString>("option");
    QTest::addColumn<chart::SeriesKind>("kind");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, pyramid in lower case", qPrintable(e)) << e << "pyramid" << "opt_pyramid" << chart::SeriesKind::Pyramid;
        QTest::addRow("%s, Radar", qPrintable(e)) << e << "RADAR" << "opt_radar" << chart::SeriesKind::Radar;
        QTest::addRow("%s, Line", qPrintable(e)) << e << "Line" << "opt_line" << chart::SeriesKind::Line;
        QTest::addRow("%s, Point", qPrintable(e)) << e << "Point" << "opt_point" << chart::SeriesKind::Point;
        QTest::addRow("%s, empty", qPrintable(e)) << e << "" << "opt_pie" << chart::SeriesKind::Pie;
        QTest::addRow("%s, unknown", qPrintable(e)) << e << "Donut" << "opt_pie" << chart::SeriesKind::Pie;
    }
}

// The stored chart type chooses the option and the series, letter case aside, a pie
// otherwise; another option redraws the same points as its kind, and Reset repeats
// the query, so a change by another workstation shows.
void TestGraphChart::chartTypeChoosesTheKind()
{
    CV_START_UP(s);
    QFETCH(QString, chartType);
    QFETCH(QString, option);
    QFETCH(chart::SeriesKind, kind);
    GraphSession g(s);
    StoredGraph graph;
    graph.title = QStringLiteral("Computers by Place");
    graph.chartType = chartType;
    g.store(graph);

    s.session->openWindow(QStringLiteral("frm_teeChart"), {graph.title});
    reporting::frm_teeChart *w = GraphSession::chart();
    QVERIFY(w);
    QVERIFY(w->findChild<QRadioButton *>(option)->isChecked());
    QCOMPARE(w->TChart1->seriesKind(), kind);
    const Points counts{{"HQ 1st Floor", 1}, {"HQ 2nd Floor", 2}, {"Server Room", 1}};
    QCOMPARE(drawnPoints(*w->TChart1), counts);

    w->opt_bar->click();
    QCOMPARE(w->TChart1->seriesKind(), chart::SeriesKind::Bar);
    QCOMPARE(drawnPoints(*w->TChart1), counts);
    s.backEnd(QStringLiteral("UPDATE Computer SET compLocation = 'Server Room' WHERE compTag = 'PC-0001'"));
    w->cmd_reset->click();
    QCOMPARE(drawnPoints(*w->TChart1), (Points{{"HQ 2nd Floor", 2}, {"Server Room", 2}}));
    QCOMPARE(w->TeeCommander1->buttons(), (QList<int>{0, 1, 2, 3, 4, 5, 11, 1, 7, 8, 9, 1, 10}));
}

// Computers with no location form a group of their own, its label Null: drawn, it
// keeps a place of its own on the axis, so every other count stays on its label.
void TestGraphChart::groupWithoutValueKeepsItsPlace()
{
    CV_START_UP(s);
    GraphSession g(s);
    StoredGraph graph;
    graph.title = QStringLiteral("Computers by Place");
    g.store(graph);
    s.backEnd(QStringLiteral("UPDATE Computer SET compLocation = NULL WHERE compTag = 'PC-0001'"));

    s.session->openWindow(QStringLiteral("frm_teeChart"), {graph.title});
    reporting::frm_teeChart *w = GraphSession::chart();
    QVERIFY(w);
    const chart::Chart &c = *w->TChart1;
    QCOMPARE(drawnPoints(c), (Points{{QString(), 1}, {"HQ 2nd Floor", 2}, {"Server Room", 1}}));
    const QStringList categories = drawnCategories(c).labels;
    QCOMPARE(categories.size(), c.pointCount());
    for (int i = 0; i < c.pointCount(); ++i)
        QVERIFY2(categories.at(i).startsWith(c.point(i).label), qPrintable(categories.at(i)));
}

// The filter's WHERE lands before GROUP BY; the criteria line follows "Display
// Criteria" without a query; Remove Filters draws everything again.
void TestGraphChart::filterGoesBeforeGroupBy()
{
    CV_START_UP(s);
    GraphSession g(s);
    s.session->openWindow(QStringLiteral("frm_teeChart"), {QStringLiteral("Computers by Location")});
    reporting::frm_teeChart *w = GraphSession::chart();
    QVERIFY(w);
    QCOMPARE(w->criteria(), QString());

    s.ctx.modals.expect([](QDialog &d) {
        auto &filter = static_cast<frm_listFilter &>(d);
        // The second default row of the computers is the assigned user.
        filter.txt_val[1]->setText(QStringLiteral("smith"));
        filter.cmd_OK->click();
        return 1;
    });
    w->cmd_addFilters->click();
    QCOMPARE(s.ctx.modals.shown().last(), QStringLiteral("frm_listFilter"));
    QCOMPARE(drawnPoints(*w->TChart1), (Points{{"HQ 2nd Floor", 1}}));
    QVERIFY(w->criteria().startsWith(QLatin1String(" WHERE (")));
    QVERIFY(w->criteria().contains(QLatin1String("compUserID")));
    QCOMPARE(w->TChart1->footerLines().size(), 2);
    QCOMPARE(w->TChart1->footerLines().at(1), w->criteria());
    QCOMPARE(w->windowTitle(), QStringLiteral("Corvane Graph (Filtered)"));
    QVERIFY(w->cmd_removeFilters->isEnabled());

    w->chk_showWhere->click();
    QCOMPARE(w->TChart1->footerLines().size(), 1);
    w->chk_showWhere->click();
    QCOMPARE(w->TChart1->footerLines().size(), 2);

    w->cmd_removeFilters->click();
    QCOMPARE(drawnPoints(*w->TChart1), (Points{{"HQ 1st Floor", 1}, {"HQ 2nd Floor", 2}, {"Server Room", 1}}));
    QCOMPARE(w->TChart1->footerLines().size(), 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("Corvane Graph"));
    QVERIFY(!w->cmd_removeFilters->isEnabled());

    // A closed chart window goes with its filter; the next graph gets a fresh one.
    w->cmd_close->click();
    testsupport::runPendingEvents();
    QVERIFY(!GraphSession::chart());
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

// A graph that asks for its filter first shows the dialog before it draws; Cancel
// still draws, with the default rows.
void TestGraphChart::promptShowsTheFilterFirst()
{
    CV_START_UP(s);
    GraphSession g(s);
    StoredGraph graph;
    graph.title = QStringLiteral("Asks First");
    graph.prompt = true;
    g.store(graph);
    int pointsWhenAsked = -1;
    s.ctx.modals.expect([&pointsWhenAsked](QDialog &d) {
        auto *chart = GraphSession::chart();
        pointsWhenAsked = chart && d.windowTitle() == QLatin1String("Graph Filter") ? chart->TChart1->pointCount() : -2;
        return 0;
    });
    s.session->openWindow(QStringLiteral("frm_teeChart"), {graph.title});
    QCOMPARE(pointsWhenAsked, 0);
    reporting::frm_teeChart *w = GraphSession::chart();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->TChart1->pointCount(), 3);
}

void TestGraphChart::incompleteDefinitionIsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("buildString"); // "-" Null
    QTest::addColumn<QString>("title");       // the title asked for
    QTest::addColumn<QString>("message");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, no query", qPrintable(e)) << e << "-" << "Half Done" << "The graph definition is incomplete.";
        QTest::addRow("%s, no such graph", qPrintable(e)) << e << "-" << "Never Stored" << "The graph definition is incomplete.";
        // The stored query fails: its error is shown and the window still opens.
        QTest::addRow("%s, a failing query", qPrintable(e))
            << e << "SELECT Computer.compLocation, Count(Computer.nothing) AS CALCULATION FROM Computer GROUP BY "
                    "Computer.compLocation"
            << "Half Done" << "";
    }
}

void TestGraphChart::incompleteDefinitionIsRefused()
{
    CV_START_UP(s);
    QFETCH(QString, buildString);
    QFETCH(QString, title);
    QFETCH(QString, message);
    GraphSession g(s);
    StoredGraph graph;
    graph.title = QStringLiteral("Half Done");
    graph.buildString = buildString;
    g.store(graph);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.session->openWindow(QStringLiteral("frm_teeChart"), {title});
    testsupport::runPendingEvents();
    const ctl::Prompt shown = s.ctx.messages.prompts().value(0);
    if (message.isEmpty()) {
        QCOMPARE(shown.icon, ctl::MsgIcon::None);
        QVERIFY(GraphSession::chart() && GraphSession::chart()->isVisible());
        QCOMPARE(GraphSession::chart()->TChart1->pointCount(), 0);
    } else {
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.icon, ctl::MsgIcon::Information);
        QVERIFY(!GraphSession::chart());
    }
}

// The toolbar's Print Preview shows the preview under its title; the page it prints
// holds the chart.
void TestGraphChart::printPreviewShowsTheChart()
{
    CV_START_UP(s);
    GraphSession g(s);
    s.session->openWindow(QStringLiteral("frm_teeChart"), {QStringLiteral("Computers by Manufacturer")});
    reporting::frm_teeChart *w = GraphSession::chart();
    QVERIFY(w);
    QString title;
    s.ctx.modals.expect([&title](QDialog &d) {
        title = d.windowTitle();
        return 0;
    });
    QAction *preview = w->TeeCommander1->commandAction(10);
    QVERIFY(preview);
    preview->trigger();
    QCOMPARE(title, QStringLiteral("Corvane Graph Preview"));

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("graph.pdf")));
    w->TeePreviewer1->printOn(printer);
    QVERIFY(QFileInfo(printer.outputFileName()).size() > 1000);
}

void TestGraphChart::storedQueryOnlyReads_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("buildString"); // %1: the process of another workstation's session
    QTest::addColumn<QString>("refusal");     // part of the error shown
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, a delete", qPrintable(e)) << e << "DELETE FROM Computer" << "-2147217900";
        if (e != QLatin1String("postgres"))
            continue;
        QTest::addRow("%s, another session ended", qPrintable(e))
            << e
            << "SELECT compLocation, count(pg_terminate_backend(%1)) AS CALCULATION FROM Computer GROUP BY compLocation"
            << "may only read the program's tables";
        QTest::addRow("%s, another session cancelled", qPrintable(e))
            << e
            << "SELECT compLocation, count(pg_cancel_backend(%1)) AS CALCULATION FROM Computer GROUP BY compLocation"
            << "may only read the program's tables";
    }
}

// A graph runs the query stored in its row, which need not be the one its editor
// built: it runs as a report's query does, so that it can only read the program's
// tables; another workstation stays connected and nothing is changed.
void TestGraphChart::storedQueryOnlyReads()
{
    CV_START_UP(s);
    QFETCH(QString, buildString);
    QFETCH(QString, refusal);
    GraphSession g(s);
    db::Connection &other = s.backEndConnection();
    const QString process =
        s.isPostgres() ? db::textRows(other, QStringLiteral("SELECT pg_backend_pid()")).front().front() : QString();
    StoredGraph graph;
    graph.title = QStringLiteral("Stored Elsewhere");
    graph.buildString = buildString.contains(QLatin1String("%1")) ? buildString.arg(process) : buildString;
    g.store(graph);
    const QString computers = db::textRows(other, QStringLiteral("SELECT count(*) FROM Computer")).front().front();
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.session->openWindow(QStringLiteral("frm_teeChart"), {graph.title});
    testsupport::runPendingEvents();
    const QString shown = s.ctx.messages.prompts().value(0).text;
    QVERIFY2(shown.contains(refusal), qPrintable(shown));
    QVERIFY(GraphSession::chart());
    QCOMPARE(GraphSession::chart()->TChart1->pointCount(), 0);
    QString after;
    CV_CHECK(after = db::textRows(other, QStringLiteral("SELECT count(*) FROM Computer")).front().front());
    QCOMPARE(after, computers);
    QVERIFY(!s.session->dbConn.inTransaction());
}

void TestGraphChart::passwordsAreNoGroups_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("groupBy");
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("refusal"); // part of the error shown; empty for none
    for (const QString &e : testdb::engines()) {
        const bool server = e == QLatin1String("postgres");
        QTest::addRow("%s, by password", qPrintable(e))
            << e << "tbl_user.userPassword" << (server ? Points{} : Points{{QString(), 4}})
            << (server ? "may not read the users' passwords" : "");
        QTest::addRow("%s, by department", qPrintable(e))
            << e << "tbl_user.userDept" << Points{{"Accounting", 1}, {"Information Technology", 2}, {"Sales", 1}}
            << "";
    }
}

// A graph over the users draws their other columns, never a stored password: the
// file reads it as Null, the server refuses the query and says why.
void TestGraphChart::passwordsAreNoGroups()
{
    CV_START_UP(s);
    QFETCH(QString, groupBy);
    QFETCH(Points, points);
    QFETCH(QString, refusal);
    GraphSession g(s);
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userPassword = '104101108108111' WHERE userID = 'jsmith'"));
    StoredGraph graph;
    graph.title = QStringLiteral("Users");
    graph.groupBy = groupBy;
    graph.calculatedOn = QStringLiteral("tbl_user.userID");
    graph.buildString = QStringLiteral("SELECT %1, Count(tbl_user.userID) AS CALCULATION FROM tbl_user GROUP BY %1")
                            .arg(groupBy);
    g.store(graph);
    if (!refusal.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);
    s.session->openWindow(QStringLiteral("frm_teeChart"), {graph.title});
    testsupport::runPendingEvents();
    const QString shown = s.ctx.messages.prompts().value(0).text;
    QVERIFY2(refusal.isEmpty() ? shown.isEmpty() : shown.contains(refusal), qPrintable(shown));
    QVERIFY(GraphSession::chart());
    QCOMPARE(drawnPoints(*GraphSession::chart()->TChart1), points);
}

QTEST_MAIN(TestGraphChart)
#include "tst_graph_chart.moc"
