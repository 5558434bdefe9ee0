/*
 * Drives the main window as a logged-in technician and checks two of its menu commands from end to
 * end. One table row per command gives the action, the expected list window with its caption and
 * keys, and the record window it leads to. The same steps run for both rows: trigger the action,
 * check the frame and the rows, open the record window by Add and by Edit, then close and reopen
 * the list. Rights are granted and windows registered before the login.
 */
#include "frm_eventPriorityList.h"
#include "frm_eventTypeList.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "register_window.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

class TestTicketCodesMainWindow : public QObject {
    Q_OBJECT

private slots:
    void miscellaneousTablesOpenTheTicketCodes_data() { testdb::addEngineRows(); }
    void miscellaneousTablesOpenTheTicketCodes();
};

// A technician's Miscellaneous Tables commands open the ticket priority and type
// lists in the workspace, in frames of fixed size, on their active rows; their Add and
// Edit open the record windows there, new and on the current row.
void TestTicketCodesMainWindow::miscellaneousTablesOpenTheTicketCodes()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    frm_MDI &mdi = *m.mdi;
    QMdiArea *area = mdi.findChild<QMdiArea *>();

    struct Command {
        QAction *action;
        const char *window;
        const char *caption;
        QStringList keys;
        const char *recordWindow;
        const char *recordCaption;
    };
    // The keys are the expected texts of column 1 in display order, so the order counts as well as
    // the content. The second key is also the one Edit must show: Medium for priorities, Hardware
    // for types.
    const Command commands[] = {
        {mdi.mnu_dataGenEventPriority, "frm_eventPriorityList", "Ticket Priorities", {"High", "Medium", "Low"},
         "frm_eventPriorityDetail", "Ticket Priority Details"},
        {mdi.mnu_dataGenEventType, "frm_eventTypeList", "Ticket Type List", {"Account", "Hardware", "Network", "Software"},
         "frm_eventTypeDetail", "Ticket Type Details"},
    };
    for (const Command &c : commands) {
        QVERIFY2(c.action->isVisible(), c.window);
        c.action->trigger();
        auto *list = qobject_cast<lists::RegisterList *>(ctl::findForm(QLatin1String(c.window)));
        QVERIFY2(list, c.window);
        QMdiSubWindow *frame = area->activeSubWindow();
        QCOMPARE(frame->widget(), list);
        QCOMPARE(list->windowTitle(), QLatin1String(c.caption));
        // Equal minimum and maximum sizes are what make the frame impossible to resize.
        QCOMPARE(frame->minimumSize(), frame->maximumSize());
        QVERIFY(!(frame->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
        QStringList keys;
        for (int row = 0; row < list->ctList1->rowCount(); ++row)
            keys << list->ctList1->cellText(row, 1);
        QCOMPARE(keys, c.keys);

        for (QPushButton *command : {list->cmd_add, list->cmd_edit}) {
            // The current row is set again for each command, so Add is tried with a row selected
            // too and must still show an empty key.
            list->ctList1->setCurrentRow(1);
            command->click();
            auto *record = qobject_cast<lists::RegisterWindow *>(ctl::findForm(QLatin1String(c.recordWindow)));
            QVERIFY2(record, c.recordWindow);
            QCOMPARE(area->activeSubWindow()->widget(), record);
            QCOMPARE(record->windowTitle(), QLatin1String(c.recordCaption));
            const bool adding = command == list->cmd_add;
            QCOMPARE(record->cmd_close->text(), adding ? QStringLiteral("Add/Close") : QStringLiteral("Change/Close"));
            QCOMPARE(record->keyBox()->text(), adding ? QString() : c.keys.at(1));
            record->cmd_cancel->click();
            QVERIFY(!ctl::isFormLoaded(QLatin1String(c.recordWindow)));
        }
        list->cmd_close->click();
        QVERIFY(!ctl::isFormLoaded(QLatin1String(c.window)));
        c.action->trigger();
        // The same pointer is expected after closing and reopening, so closing the list must not
        // destroy it. This second opening also leaves both lists loaded for the casts after the
        // loop.
        QCOMPARE(ctl::findForm(QLatin1String(c.window)), list);
    }
    QVERIFY(qobject_cast<frm_eventPriorityList *>(ctl::findForm(QStringLiteral("frm_eventPriorityList"))));
    QVERIFY(qobject_cast<frm_eventTypeList *>(ctl::findForm(QStringLiteral("frm_eventTypeList"))));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestTicketCodesMainWindow)
#include "tst_ticket_codes_main_window.moc"
