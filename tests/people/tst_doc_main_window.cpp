/*
 * Drives the main window from an inventory user's login to the documentation list and item
 * windows, for each data row that testdb::addEngineRows supplies. The toolbar button and the menu
 * command are triggered in turn, and each time the list is looked up by name, checked and closed.
 * The list is then opened once more and stays open while Add and Edit each bring up the item
 * window, which is cancelled both times.
 */
#include "frm_docDetail.h"
#include "frm_docList.h"
#include "list_control.h"
#include "people_windows.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using people::frm_docDetail;
using people::frm_docList;

class TestDocMainWindow : public QObject {
    Q_OBJECT

private slots:
    void toolbarAndMenuOpenTheListAndItsItems_data() { testdb::addEngineRows(); }
    void toolbarAndMenuOpenTheListAndItsItems();
};

// An inventory user's toolbar button "Documentation" and Data menu command open the
// documentation list in the main window's workspace (the same window each time); the
// list's Add opens the documentation window on a new item and Edit on the current row.
void TestDocMainWindow::toolbarAndMenuOpenTheListAndItsItems()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    people::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    frm_MDI &mdi = *m.mdi;
    QMdiArea *area = mdi.findChild<QMdiArea *>();

    QAction *button = toolbarButton(mdi, QStringLiteral("Documentation"));
    QVERIFY(button);
    QVERIFY(mdi.mnu_dataDocumentation->isVisible());
    frm_docList *first = nullptr;
    for (QAction *command : {button, mdi.mnu_dataDocumentation}) {
        command->trigger();
        auto *list = qobject_cast<frm_docList *>(ctl::findForm(QStringLiteral("frm_docList")));
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(area->activeSubWindow()->widget(), list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Documentation List"));
        QCOMPARE(list->ctList1->cellText(0, 1), QStringLiteral("DOC-0001"));
        // On the button's pass first is still null, so only the menu's pass compares; it expects
        // the very object the button opened, although that window was closed in between.
        if (first)
            QCOMPARE(list, first);
        first = list;
        list->cmd_close->click();
        // If the list stayed loaded, the lookup on the next pass could succeed without the command
        // having opened anything.
        QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docList")));
    }

    mdi.mnu_dataDocumentation->trigger();
    // The pointer from the loop serves again because the loop has shown that reopening gives the
    // same object.
    frm_docList *list = first;
    list->cmd_add->click();
    auto *item = qobject_cast<frm_docDetail *>(ctl::findForm(QStringLiteral("frm_docDetail")));
    QVERIFY(item);
    QCOMPARE(area->activeSubWindow()->widget(), item);
    QCOMPARE(item->cmd_close->text(), QStringLiteral("Add/Close"));
    item->cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));

    // Rows count from 0 and row 0 holds DOC-0001, so finding DOC-0002 in the item window shows
    // that Edit followed the current row.
    list->ctList1->setCurrentRow(1);
    list->cmd_edit->click();
    item = qobject_cast<frm_docDetail *>(ctl::findForm(QStringLiteral("frm_docDetail")));
    QVERIFY(item);
    QCOMPARE(area->activeSubWindow()->widget(), item);
    QCOMPARE(item->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(item->txt_docTag->text(), QStringLiteral("DOC-0002"));
    item->cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_docDetail")));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestDocMainWindow)
#include "tst_doc_main_window.moc"
