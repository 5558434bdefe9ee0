#include "frm_graphDetail.h"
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

using reporting::frm_graphDetail;
using reporting::frm_graphList;
using reporting::frm_teeChart;

class TestGraphMainWindow : public QObject {
    Q_OBJECT

private slots:
    void graphsFromTheMainWindow_data();
    void graphsFromTheMainWindow();
};

void TestGraphMainWindow::graphsFromTheMainWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command"); // the toolbar button, or the menu command's name
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("category"); // chosen at opening
    QTest::addColumn<QString>("graph");    // the stock graph viewed and designed
    QTest::addColumn<bool>("prompts");     // the graph asks for its filter first
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, toolbar, inventory", qPrintable(e))
            << e << "toolbar" << "inventory" << "opt_Inventory" << "Computers by Location" << false;
        QTest::addRow("%s, menu, technician", qPrintable(e))
            << e << "mnu_dataGraphs" << "technician" << "opt_helpDesk" << "Tickets by Type" << true;
    }
}

// A user opens the graph list from the toolbar's "Graphs" and from Data, Graphs, in
// the workspace, with the category of the user's right chosen; View draws the
// selected graph in the chart window, Add and Design open the graph editor on a new
// and on the selected graph, each in the workspace.
void TestGraphMainWindow::graphsFromTheMainWindow()
{
    CV_MAIN_WINDOW(m);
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
    QAction *open = command == QLatin1String("toolbar") ? toolbarButton(mdi, QStringLiteral("Graphs"))
                                                        : mdi.findChild<QAction *>(command);
    QVERIFY(open && open->isVisible() && open->isEnabled());

    open->trigger();
    auto *list = qobject_cast<frm_graphList *>(ctl::findForm(QStringLiteral("frm_graphList")));
    QVERIFY(list && list->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), list);
    QCOMPARE(list->windowTitle(), QStringLiteral("Graph List"));
    QVERIFY(list->findChild<QRadioButton *>(category)->isChecked());
    const int row = list->ctList1->findRow(graph, -1, 1, false, true);
    QVERIFY(row >= 0);

    list->ctList1->setSelectedRow(row);
    if (prompts)
        m.s.ctx.modals.expect([](QDialog &) { return 0; });
    list->cmd_view->click();
    auto *chart = qobject_cast<frm_teeChart *>(ctl::findForm(QStringLiteral("frm_teeChart")));
    QVERIFY(chart && chart->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), chart);
    QCOMPARE(chart->TChart1->headerLines(), QStringList{graph});
    QVERIFY(chart->TChart1->pointCount() > 0);
    chart->cmd_close->click();
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_teeChart")));

    list->cmd_add->click();
    auto *editor = qobject_cast<frm_graphDetail *>(ctl::findForm(QStringLiteral("frm_graphDetail")));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), editor);
    QCOMPARE(editor->cmd_close->text(), QStringLiteral("Add/Close"));
    editor->cmd_cancel->click();
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_graphDetail")));

    list->ctList1->setSelectedRow(row);
    m.s.ctx.messages.expect(ctl::MsgAnswer::Yes); // the stock graph is built in
    list->cmd_edit->click();
    editor = qobject_cast<frm_graphDetail *>(ctl::findForm(QStringLiteral("frm_graphDetail")));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(editor->txt_graphTitle->text(), graph);
    editor->cmd_close->click();
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_graphDetail")));
    QCOMPARE(m.s.ctx.messages.prompts().size(), 1);
}

QTEST_MAIN(TestGraphMainWindow)
#include "tst_graph_main_window.moc"
