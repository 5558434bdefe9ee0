/*
 * Runs the main window from login to a drawn chart. The data function gives two rows for each
 * database engine, one opening the graph list from the toolbar and one from the menu, and the menu
 * row also meets a filter prompt. The stock graphs, the user's right and the window registration
 * are all in place before the login, and the list is opened only after it. From then on the test
 * acts through the controls themselves and looks up each form by name.
 */
#include "frm_graphList.h"
#include "frm_teeChart.h"
#include "list_control.h"
#include "reporting_windows.h"
#include "shell_fixture.h"
#include "stock_graphs.h"
#include "window_registry.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using reporting::frm_graphList;
using reporting::frm_teeChart;

class TestGraphMainWindow : public QObject {
    Q_OBJECT

private slots:
    void viewDrawsTheGraph_data();
    void viewDrawsTheGraph();
};

void TestGraphMainWindow::viewDrawsTheGraph_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command"); // the toolbar button, or the menu command's name
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("category"); // chosen at opening
    QTest::addColumn<QString>("graph");    // the stock graph viewed
    QTest::addColumn<bool>("prompts");     // the graph asks for its filter first
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, toolbar, inventory", qPrintable(e))
            << e << "toolbar" << "inventory" << "opt_Inventory" << "Computers by Location" << false;
        QTest::addRow("%s, menu, technician", qPrintable(e))
            << e << "mnu_dataGraphs" << "technician" << "opt_helpDesk" << "Tickets by Type" << true;
    }
}

// The graph list opened from the toolbar's "Graphs" or from Data, Graphs: View draws
// the selected graph of the category of the user's right in the chart window, in the
// workspace.
void TestGraphMainWindow::viewDrawsTheGraph()
{
    CV_MAIN_WINDOW(m);
    // Declared after the main window object, so its destructor runs first, while m still exists.
    // It also runs when a failed QVERIFY or QCOMPARE returns early.
    GraphWindowsGuard closeAfter;
    QFETCH(QString, command);
    QFETCH(QString, right);
    QFETCH(QString, category);
    QFETCH(QString, graph);
    QFETCH(bool, prompts);
    m.prepare();
    addStockGraphs(m.s.backEndConnection());
    m.grant(QStringLiteral("jsmith"), {right});
    reporting::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    frm_MDI &mdi = *m.mdi;
    // The toolbar button is looked up by its text, the menu command by its object name. Either
    // lookup may yield null, so the check below tests the pointer before using it.
    QAction *open = command == QLatin1String("toolbar") ? toolbarButton(mdi, QStringLiteral("Graphs"))
                                                        : mdi.findChild<QAction *>(command);
    QVERIFY(open && open->isVisible() && open->isEnabled());

    open->trigger();
    auto *list = qobject_cast<frm_graphList *>(ctl::findForm(QStringLiteral("frm_graphList")));
    QVERIFY(list && list->findChild<QRadioButton *>(category)->isChecked());
    const int row = list->ctList1->findRow(graph, -1, 1, false, true);
    QVERIFY(row >= 0);

    list->ctList1->setSelectedRow(row);
    // click() runs the connected code before it returns, so the answer to the filter dialog has to
    // be registered beforehand. The handler answers 0, and the chart is still expected to open
    // with points.
    if (prompts)
        m.s.ctx.modals.expect([](QDialog &) { return 0; });
    list->cmd_view->click();
    auto *chart = qobject_cast<frm_teeChart *>(ctl::findForm(QStringLiteral("frm_teeChart")));
    QVERIFY(chart && chart->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), chart);
    QCOMPARE(chart->TChart1->headerLines(), QStringList{graph});
    QVERIFY(chart->TChart1->pointCount() > 0);
    chart->cmd_close->click();
    // The form may go away only once events are processed, so this check retries while running the
    // event loop instead of testing once.
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_teeChart")));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestGraphMainWindow)
#include "tst_graph_main_window.moc"
