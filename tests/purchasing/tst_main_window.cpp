#include "frm_poList.h"
#include "list_control.h"
#include "purchasing_windows.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

class TestPurchasingMainWindow : public QObject {
    Q_OBJECT

private slots:
    void toolbarAndMenuOpenTheOrderList_data() { testdb::addEngineRows(); }
    void toolbarAndMenuOpenTheOrderList();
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

    QAction *button = nullptr;
    for (QAction *a : mdi.ctToolBar1->actions())
        if (a->text() == QLatin1String("Purchase Orders"))
            button = a;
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

QTEST_MAIN(TestPurchasingMainWindow)
#include "tst_main_window.moc"
