/*
 * Opens the ticket list from the main window in two ways, by the toolbar button and by the Data
 * menu command, and expects the same result from both. A single loop triggers one command after
 * the other, checks the list that appears and closes it again before the next pass.
 */
#include "frm_helpDeskList.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using helpdesk::frm_helpDeskList;

class TestTicketListMainWindow : public QObject {
    Q_OBJECT

private slots:
    void toolbarAndMenuOpenTheTicketList_data() { testdb::addEngineRows(); }
    void toolbarAndMenuOpenTheTicketList();
};

// A technician's toolbar button and Data menu command open the ticket list in the main
// window's workspace, on the technician's unresolved tickets and refreshing itself;
// opened again, it is the same window.
void TestTicketListMainWindow::toolbarAndMenuOpenTheTicketList()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    frm_MDI &mdi = *m.mdi;

    QAction *button = toolbarButton(mdi, QStringLiteral("Help Desk"));
    QVERIFY(button);
    QVERIFY(mdi.mnu_dataHelpDesk->isVisible());

    frm_helpDeskList *first = nullptr;
    // Both commands run the same checks, so a difference between the button and the menu entry
    // fails on the pass of the one that differs.
    for (QAction *command : {button, mdi.mnu_dataHelpDesk}) {
        command->trigger();
        auto *list = qobject_cast<frm_helpDeskList *>(ctl::findForm(QStringLiteral("frm_helpDeskList")));
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(mdi.findChild<QMdiArea *>()->activeSubWindow()->widget(), list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Help Desk List (Filtered)"));
        QCOMPARE(shownKeys(*list), QStringList{"1001"});
        QVERIFY(list->autoRefreshOn());
        // The pointer is still null on the button's pass, so the comparison runs on the menu's
        // pass alone.
        if (first)
            QCOMPARE(list, first);
        first = list;
        // The list must be closed and unloaded here, otherwise the menu's pass would find the
        // window the button had opened.
        list->cmd_close->click();
        QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_helpDeskList")));
    }
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestTicketListMainWindow)
#include "tst_ticket_list_main_window.moc"
