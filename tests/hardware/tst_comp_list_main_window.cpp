/*
 * Checks the computer list inside the real main window: reached from the toolbar or the menu, and
 * used to dispose of a computer. Both tests prepare the main window, grant the inventory right,
 * register the hardware windows and only then log in. After that they trigger the main window's
 * own actions and look the list up by its form name. The disposal test follows the effect through
 * to the Disposed table.
 */
#include "frm_compList.h"
#include "frm_dispose.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using hardware::frm_compList;

namespace {

// Finds an action by its exact caption and returns the first match, or null when the toolbar has
// none.
QAction *toolbarButton(const frm_MDI &mdi, const QString &caption)
{
    for (QAction *a : mdi.ctToolBar1->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

}

class TestCompListMainWindow : public QObject {
    Q_OBJECT

private slots:
    void openedFromTheMainWindow_data();
    void openedFromTheMainWindow();
    void disposeFromTheList_data() { testdb::addEngineRows(); }
    void disposeFromTheList();
};

void TestCompListMainWindow::openedFromTheMainWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, toolbar", qPrintable(e)) << e << "toolbar";
        QTest::addRow("%s, menu", qPrintable(e)) << e << "menu";
    }
}

// A user with the inventory right opens the computer list from the toolbar's
// "Computers" and from Data, Computers, in the main window's workspace; a second
// opening brings the same window forward.
void TestCompListMainWindow::openedFromTheMainWindow()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    m.s.backEnd(QStringLiteral("UPDATE CVInit SET CVAllowDataSheet = 0"));
    hardware::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    frm_MDI &mdi = *m.mdi;
    // Both ways in are actions, so the rest of the test is the same for either. The check below
    // tests the pointer first, because a missing toolbar button comes back as null.
    QAction *open = command == QLatin1String("toolbar") ? toolbarButton(mdi, QStringLiteral("Computers"))
                                                        : mdi.mnu_dataComputers;
    QVERIFY(open && open->isVisible() && open->isEnabled());

    open->trigger();
    auto *list = qobject_cast<frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QCOMPARE(mdi.mdiArea()->activeSubWindow()->widget(), list);
    QCOMPARE(list->ctList1->rowCount(), 4);
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("4 record(s)"));
    QVERIFY(!list->isAssignMode());
    // Not an administrator, and the site keeps the datasheet to administrators.
    QVERIFY(!list->cmd_datasheetView->isEnabled());

    // The list is still open, so this must add no second subwindow to the workspace.
    open->trigger();
    QCOMPARE(mdi.mdiArea()->subWindowList().size(), 1);
    list->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compList")));
    open->trigger();
    // Opening after a close yields the same object as before, so the pointer taken at the first
    // opening remains good.
    QCOMPARE(ctl::findForm(QStringLiteral("frm_compList")), list);
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

// In the shipped program the list's Dispose opens the disposal dialog over the
// selected computer, which the user then takes out of the inventory.
void TestCompListMainWindow::disposeFromTheList()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    hardware::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    toolbarButton(*m.mdi, QStringLiteral("Computers"))->trigger();
    auto *list = qobject_cast<frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(list);
    list->ctList1->setSelectedRow(3);
    // Rows count from 0 and columns from 1, so this is the tag in the last of the four rows. It
    // makes sure of the computer before it is disposed of.
    QCOMPARE(list->ctList1->cellText(3, 1), QStringLiteral("SRV-0001"));

    // Set before the Dispose click, since the dialog runs inside it. A dialog of another type is
    // rejected.
    m.s.ctx.modals.expect([](QDialog &d) {
        auto *dialog = qobject_cast<hardware::frm_dispose *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        // A failing QCOMPARE executes a plain return, which would not compile in a handler that
        // returns int. The inner lambda returns nothing and so can hold the checks; after a
        // failure the handler still goes on to press Dispose.
        [&] {
            QCOMPARE(ctl::findForm(QStringLiteral("frm_dispose")), dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Dispose of Computer(s)"));
        }();
        dialog->cmd_dispose->click();
        return d.result();
    });
    list->cmd_dispose->click();

    QCOMPARE(m.s.ctx.modals.shown().last(), QStringLiteral("frm_dispose"));
    // The count falls from 4 to 3 without reopening the list, so the list was refilled after the
    // disposal.
    QCOMPARE(list->lbl_listInfo->text(), QStringLiteral("3 record(s)"));
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT DispTagNumber, DispUserID FROM Disposed"), m.s.backEndConnection());
    // One record must be there and, after moveNext, no second one. Joining both fields with a bar
    // lets one comparison cover the tag and the user who disposed of it.
    QVERIFY(!rs.eof());
    QCOMPARE(rs.value(QStringLiteral("DispTagNumber")).toString() + u'|' + rs.value(QStringLiteral("DispUserID")).toString(),
             QStringLiteral("SRV-0001|mjones"));
    rs.moveNext();
    QVERIFY(rs.eof());
    QVERIFY(m.s.ctx.messages.prompts().isEmpty());
}

QTEST_MAIN(TestCompListMainWindow)
#include "tst_comp_list_main_window.moc"
