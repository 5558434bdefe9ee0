#include "frm_costCenterList.h"
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "frm_poList.h"
#include "frm_shipToList.h"
#include "frm_vendorList.h"
#include "list_control.h"
#include "purchasing_windows.h"
#include "register_window.h"
#include "shell_fixture.h"
#include "tab_walk.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>

class TestPurchasingMainWindow : public QObject {
    Q_OBJECT

private slots:
    void toolbarAndMenuOpenTheOrderList_data() { testdb::addEngineRows(); }
    void toolbarAndMenuOpenTheOrderList();
    void theListOpensTheOrderAndTheOrderItsLines_data() { testdb::addEngineRows(); }
    void theListOpensTheOrderAndTheOrderItsLines();
    void tabWalksTheOrderToItsButtons_data();
    void tabWalksTheOrderToItsButtons();
    void registerWindowsOpenInTheWorkspace_data() { testdb::addEngineRows(); }
    void registerWindowsOpenInTheWorkspace();
    void miscellaneousTablesOpenTheRegisterLists_data() { testdb::addEngineRows(); }
    void miscellaneousTablesOpenTheRegisterLists();
};

// A purchaser's toolbar button and Data menu command open the order list in the main
// window's workspace, filled with the user's open orders; opened again, it is the same
// window.
void TestPurchasingMainWindow::toolbarAndMenuOpenTheOrderList()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'mjones'"));
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    frm_MDI &mdi = *m.mdi;

    QAction *button = toolbarButton(mdi, QStringLiteral("Purchase Orders"));
    QVERIFY(button);
    QVERIFY(mdi.mnu_dataPurchaseOrders->isVisible());

    frm_poList *first = nullptr;
    for (QAction *command : {button, mdi.mnu_dataPurchaseOrders}) {
        command->trigger();
        auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(mdi.findChild<QMdiArea *>()->activeSubWindow()->widget(), list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Purchase Order List (Filtered)"));
        QCOMPARE(list->ctList1->cellText(0, 1), QStringLiteral("1000"));
        if (first)
            QCOMPARE(list, first);
        first = list;
        list->cmd_close->click();
        QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_poList")));
    }
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

// From the order list in the main window: Add opens the order window on a new
// order, Edit on the selected order, and the order's Edit Item the line dialog on the
// grid's current row.
void TestPurchasingMainWindow::theListOpensTheOrderAndTheOrderItsLines()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'mjones'"));
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);

    list->cmd_add->click();
    frm_poDetail *order = frm_poDetail::loaded();
    QVERIFY(order);
    QVERIFY(order->isVisible());
    QCOMPARE(order->cmd_close->text(), QStringLiteral("Add/Close"));
    order->cmd_cancel->click();
    QVERIFY(!frm_poDetail::loaded());

    list->ctList1->setCurrentRow(0);
    list->cmd_edit->click();
    order = frm_poDetail::loaded();
    QVERIFY(order);
    QCOMPARE(order->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(order->txt_poNumber->text(), QStringLiteral("1000"));

    QString lineCaption;
    order->ctList1->setCurrentRow(0);
    m.s.ctx.modals.expect([&lineCaption](QDialog &dialog) {
        auto &line = static_cast<frm_poLineDetail &>(dialog);
        lineCaption = line.cmd_close->text();
        line.cmd_cancel->click();
        return dialog.result();
    });
    order->cmd_editLine->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(lineCaption, QStringLiteral("Change/Close"));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    order->cmd_cancel->click();
    QVERIFY(!frm_poDetail::loaded());
}

void TestPurchasingMainWindow::tabWalksTheOrderToItsButtons_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("adding");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Add", qPrintable(e)) << e << true;
        QTest::addRow("%s, Edit", qPrintable(e)) << e << false;
    }
}

// At the keyboard, Tab walks every control of the order's first page from the order
// number, the notes box included, on to the buttons, and types no tab into the notes.
void TestPurchasingMainWindow::tabWalksTheOrderToItsButtons()
{
    CV_MAIN_WINDOW(m);
    QFETCH(bool, adding);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'mjones'"));
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));
    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);
    if (adding) {
        QTest::mouseClick(list->cmd_add, Qt::LeftButton);
    } else {
        list->ctList1->setCurrentRow(0);
        QTest::mouseClick(list->cmd_edit, Qt::LeftButton);
    }
    QTRY_VERIFY(frm_poDetail::loaded());
    QPointer<frm_poDetail> order = frm_poDetail::loaded();
    QTest::qWait(50);
    QCOMPARE(QApplication::focusWidget(), order->txt_poNumber);

    const QList<QWidget *> expected = tabwalk::reachable(*order);
    const QList<QWidget *> road = tabwalk::walk(*order);
    for (QWidget *control : expected)
        QVERIFY2(road.contains(control), qPrintable(control->objectName() + QStringLiteral(" is never reached: ")
                                                    + tabwalk::names(road).join(QLatin1Char(' '))));
    QVERIFY(road.contains(order->txt_poNotes));
    QVERIFY(road.indexOf(order->txt_poNotes) < road.indexOf(order->cmd_close));
    QVERIFY(road.contains(order->cmd_cancel));
    QVERIFY(!order->txt_poNotes->toPlainText().contains(QLatin1Char('\t')));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
    order->cmd_cancel->click();
    QTRY_VERIFY(!order);
}

// The vendor, ship-to and cost-center windows, opened by name as their lists open
// them, are windows of the main window's workspace; Cancel takes their frame away.
void TestPurchasingMainWindow::registerWindowsOpenInTheWorkspace()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    QMdiArea *area = m.mdi->findChild<QMdiArea *>();
    const std::pair<const char *, const char *> windows[] = {{"frm_vendorDetail", "Vendor & Manufacturer Details"},
                                                             {"frm_shipToDetail", "Ship to Details"},
                                                             {"frm_costCenterDetail", "Cost Center Details"}};
    for (const auto &[name, caption] : windows) {
        QVERIFY(m.s.session->openWindow(QLatin1String(name), {QStringLiteral("AddMode")}));
        auto *window = qobject_cast<lists::RegisterWindow *>(ctl::findForm(QLatin1String(name)));
        QVERIFY2(window, name);
        QCOMPARE(area->activeSubWindow()->widget(), window);
        QCOMPARE(window->windowTitle(), QLatin1String(caption));
        QCOMPARE(window->cmd_close->text(), QStringLiteral("Add/Close"));
        window->cmd_cancel->click();
        QVERIFY(!ctl::isFormLoaded(QLatin1String(name)));
        QCOMPARE(area->subWindowList().size(), 0);
    }
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

// A purchaser's Miscellaneous Tables commands open the vendor, ship-to and cost-center
// lists in the workspace, each on its active rows; the ship-to list's frame keeps its
// size and offers neither minimize nor maximize.
void TestPurchasingMainWindow::miscellaneousTablesOpenTheRegisterLists()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    purchasing::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    frm_MDI &mdi = *m.mdi;

    struct Command {
        QAction *action;
        const char *window;
        const char *caption;
        QStringList keys;
        const char *recordWindow;
    };
    const Command commands[] = {
        {mdi.mnu_dataGenVendors, "frm_vendorList", "Vendor/Manufacturer List",
         {"Contoso Software", "Fabrikam Printers", "Northwind Computers"}, "frm_vendorDetail"},
        {mdi.mnu_dataGenShipToAddresses, "frm_shipToList", " Ship to List", {"Head Office"}, "frm_shipToDetail"},
        {mdi.mnu_dataGenCostCenters, "frm_costCenterList", "Cost Center List", {"IT-100"}, "frm_costCenterDetail"},
    };
    for (const Command &c : commands) {
        QVERIFY2(c.action->isVisible(), c.window);
        c.action->trigger();
        auto *list = qobject_cast<lists::RegisterList *>(ctl::findForm(QLatin1String(c.window)));
        QVERIFY2(list, c.window);
        QVERIFY(list->isVisible());
        QMdiSubWindow *frame = mdi.findChild<QMdiArea *>()->activeSubWindow();
        QCOMPARE(frame->widget(), list);
        QCOMPARE(list->windowTitle(), QLatin1String(c.caption));
        QStringList keys;
        for (int row = 0; row < list->ctList1->rowCount(); ++row)
            keys << list->ctList1->cellText(row, 1);
        QCOMPARE(keys, c.keys);
        const bool fixed = qobject_cast<frm_shipToList *>(list) != nullptr;
        QCOMPARE(frame->minimumSize() == frame->maximumSize(), fixed);
        QCOMPARE(bool(frame->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)), !fixed);
        list->cmd_close->click();
        QVERIFY(!ctl::isFormLoaded(QLatin1String(c.window)));
        c.action->trigger();
        QCOMPARE(ctl::findForm(QLatin1String(c.window)), list);

        // Add and Edit open the list's record window, new and on the current row.
        for (QPushButton *command : {list->cmd_add, list->cmd_edit}) {
            list->ctList1->setCurrentRow(0);
            command->click();
            auto *record = qobject_cast<lists::RegisterWindow *>(ctl::findForm(QLatin1String(c.recordWindow)));
            QVERIFY2(record, c.recordWindow);
            QCOMPARE(mdi.findChild<QMdiArea *>()->activeSubWindow()->widget(), record);
            QCOMPARE(record->cmd_close->text(),
                     command == list->cmd_add ? QStringLiteral("Add/Close") : QStringLiteral("Change/Close"));
            record->cmd_cancel->click();
            QVERIFY(!ctl::isFormLoaded(QLatin1String(c.recordWindow)));
        }
    }
    QVERIFY(qobject_cast<frm_vendorList *>(ctl::findForm(QStringLiteral("frm_vendorList"))));
    QVERIFY(qobject_cast<frm_costCenterList *>(ctl::findForm(QStringLiteral("frm_costCenterList"))));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestPurchasingMainWindow)
#include "tst_main_window.moc"
