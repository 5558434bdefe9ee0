/*
 * Drives the ticket window inside the running main window and checks what reaches the screen and
 * the back end. Each test prepares its own main window, grants roles, registers the windows, logs
 * in and then reaches a ticket through another window: two go through a computer's ticket history,
 * one through the ticket list. The ticket is edited or just closed, and the tests wait until its
 * window is destroyed before they go on. The two that change a ticket then read the stored row
 * with a query of their own.
 */
#include "comp_detail_lists.h"
#include "drop_down.h"
#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_helpDeskDetail.h"
#include "frm_helpDeskList.h"
#include "hardware_windows.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "recordset.h"
#include "shell_fixture.h"
#include "ticket_links.h"
#include "window_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using helpdesk::frm_helpDeskDetail;

class TestTicketMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. The default locale is fixed so that text
    // formatted through QLocale does not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void ticketFromTheComputerWindow_data() { testdb::addEngineRows(); }
    void ticketFromTheComputerWindow();
    void ticketLinksAComputer_data() { testdb::addEngineRows(); }
    void ticketLinksAComputer();
    void selectedRowSurvivesItsTicket_data();
    void selectedRowSurvivesItsTicket();
};

namespace {

// The ticket window on ticket 1000, opened from the ticket history of computer PC-0001
// in the computer window, opened from the computer list when it is not open yet.
frm_helpDeskDetail *openTicketFromComputer(frm_MDI &mdi)
{
    // A computer window that is still open is used again, so a second call goes straight to its
    // ticket history and does not pass through the computer list.
    auto *computer = qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")));
    if (!computer) {
        mdi.mnu_dataComputers->trigger();
        auto *list = qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
        list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("PC-0001"), -1, 1, false, true));
        list->cmd_edit->click();
        computer = qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")));
        // QVERIFY cannot stand here, since it leaves the function by a plain return and this one
        // returns a pointer. The null goes to the caller, which checks it.
        if (!computer)
            return nullptr;
    }
    // Pages count from 0, so 5 is the sixth page. The ticket row is selected before the edit
    // button is clicked, because the button works on the selected ticket.
    computer->tab_compDetail->setCurrentIndex(5);
    computer->lists().lst_problemHistory->setSelectedRow(0);
    computer->lists().cmd_editTicket->click();
    return qobject_cast<frm_helpDeskDetail *>(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
}

QVariant storedLink(MainWindowStartUp &m)
{
    // Reads the column from the back end and not from a window, so an edit not yet saved does not
    // show. Call it after the ticket window has closed.
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT eventCompTag FROM Event WHERE EventNo = 1000"), m.s.backEndConnection());
    return rs.field(0).value();
}

}

// In the shipped program a technician opens a computer from the computer list, and
// from its ticket history the ticket window on the ticket selected there; a change
// saved there goes into the ticket's history under the technician's name.
void TestTicketMainWindow::ticketFromTheComputerWindow()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory"), QStringLiteral("technician")});
    hardware::registerWindows(*m.s.session);
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));
    m.mdi->mnu_dataComputers->trigger();
    auto *list = qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(list);
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("PC-0001"), -1, 1, false, true));
    list->cmd_edit->click();
    QTRY_VERIFY(ctl::findForm(QStringLiteral("frm_compDetail")));
    auto *computer = qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")));
    QVERIFY(computer);
    computer->tab_compDetail->setCurrentIndex(5);
    ctl::ListControl *tickets = computer->lists().lst_problemHistory;
    QCOMPARE(tickets->rowCount(), 1);
    tickets->setSelectedRow(0);
    computer->lists().cmd_editTicket->click();

    // A QPointer turns null when the window is destroyed. The wait below relies on that; a plain
    // pointer would be left dangling and could not be tested.
    QPointer<frm_helpDeskDetail> w =
        qobject_cast<frm_helpDeskDetail *>(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
    QVERIFY(w && w->isVisible());
    QCOMPARE(m.mdi->mdiArea()->activeSubWindow()->widget(), w.data());
    QCOMPARE(w->windowTitle(), QStringLiteral("Ticket Details"));
    QCOMPARE(w->txt_eventNo->text(), QStringLiteral("1000"));
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(w->txt_userLName->text(), QStringLiteral("Jones"));

    w->cmb_eventTech->setCurrentIndex(w->cmb_eventTech->findRow(QStringLiteral("mjones")));
    w->cmd_close->click();
    // Keeps the event loop running until the window is gone, or fails after the timeout. The query
    // comes after it so that it reads the saved ticket.
    QTRY_VERIFY(!w);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT eventTech, eventHistory FROM Event WHERE EventNo = 1000"), m.s.backEndConnection());
    QCOMPARE(rs.field(0).value().toString(), QStringLiteral("mjones"));
    const QString history = rs.field(1).value().toString();
    // The time between the two checked ends changes with every run, so only the start and the end
    // of the entry are compared.
    QVERIFY2(history.startsWith(QStringLiteral("TIME STAMP: ")), qPrintable(history));
    QVERIFY2(history.endsWith(QStringLiteral(" -- Modified by mjones\r\nTechnician: jsmith --> mjones\r\n")),
             qPrintable(history));
    // Closing the ticket must leave the computer window it was opened from in place.
    QVERIFY(computer->isVisible());
    QVERIFY(m.s.ctx.messages.texts().isEmpty());
}

// On the ticket's User Info page the links list the requester's computers: Clear Link
// and Link set the ticket's computer, stored by the ticket's save, and View opens the
// linked computer in the computer window.
void TestTicketMainWindow::ticketLinksAComputer()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory"), QStringLiteral("technician")});
    hardware::registerWindows(*m.s.session);
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("mjones"));

    QPointer<frm_helpDeskDetail> w = openTicketFromComputer(*m.mdi);
    QVERIFY(w);
    auto *links = w->fra_links->findChild<helpdesk::TicketLinks *>();
    QVERIFY(links);
    w->tab_helpDeskDetail->setCurrentIndex(2);
    QVERIFY(links->opt_computers->isChecked());
    // The linked computer has to be among the requester's before the link is cleared, as the
    // second half of the test selects it in the same list.
    const int row = links->lst_eventRemember->findRow(QStringLiteral("PC-0001"), -1, 1, false, true);
    QVERIFY(row >= 0);
    links->cmd_clearLink->click();
    w->cmd_close->click();
    QTRY_VERIFY(!w);
    QVERIFY(db::isNull(storedLink(m)));

    w = openTicketFromComputer(*m.mdi);
    QVERIFY(w);
    // The first ticket window was destroyed and took its links with it, so the pointer is fetched
    // again from the new window.
    links = w->fra_links->findChild<helpdesk::TicketLinks *>();
    w->tab_helpDeskDetail->setCurrentIndex(2);
    links->lst_eventRemember->setSelectedRow(links->lst_eventRemember->findRow(QStringLiteral("PC-0001"), -1, 1, false, true));
    links->cmd_linkTicket->click();
    // The link shows in the ticket's field at once, while the stored value is checked only after
    // the window closes.
    QCOMPARE(w->txt_eventCompTag->text(), QStringLiteral("PC-0001"));
    links->lst_eventRemember->setSelectedRow(links->lst_eventRemember->findRow(QStringLiteral("PC-0001"), -1, 1, false, true));
    links->cmd_View->click();
    auto *computer = qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")));
    QVERIFY(computer);
    QCOMPARE(computer->txt_compTag->text(), QStringLiteral("PC-0001"));
    w->cmd_close->click();
    QTRY_VERIFY(!w);
    QCOMPARE(storedLink(m).toString(), QStringLiteral("PC-0001"));
    QVERIFY2(m.s.ctx.messages.texts().isEmpty(), qPrintable(m.s.ctx.messages.texts().join(QLatin1Char('|'))));
}

void TestTicketMainWindow::selectedRowSurvivesItsTicket_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("way");
    // Every engine gets one row for each way of selecting, so two engines would give four rows.
    // Values are streamed in the order the columns were added.
    for (const QString &engine : testdb::engines())
        for (const char *way : {"click", "Tab and Space"})
            QTest::addRow("%s/%s", qPrintable(engine), way) << engine << QString::fromLatin1(way);
}

// The technician's list narrowed to one ticket, the row the list kept lying beyond
// it: the user selects that one row, Enter opens the ticket and Esc closes it; the
// refilled list still has the row selected, and Enter opens the ticket again.
void TestTicketMainWindow::selectedRowSurvivesItsTicket()
{
    QFETCH(QString, way);
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("technician")});
    helpdesk::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    m.mdi->activateWindow();
    // Key presses below go to the application's focus widget, which is null while no window of the
    // program is active.
    QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));
    m.mdi->mnu_dataHelpDesk->trigger();
    auto *list = qobject_cast<helpdesk::frm_helpDeskList *>(ctl::findForm(QStringLiteral("frm_helpDeskList")));
    QVERIFY(list);
    ctl::ListControl *rows = list->ctList1;

    // All of jsmith's tickets, the second one selected; then only the unresolved one.
    QTest::mouseClick(list->opt_all, Qt::LeftButton);
    QCOMPARE(rows->rowCount(), 2);
    // An item view receives its mouse events on the viewport, so the click goes there, at the
    // centre of the second row's cell.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(1, 0)).center());
    QCOMPARE(rows->selectedRow(), 1);
    QTest::mouseClick(list->opt_unResolved, Qt::LeftButton);
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->cellText(0, 1), QStringLiteral("1001"));
    // Row 1 was selected and one row is left, whose index is 0, so the kept row lies outside the
    // list and nothing counts as selected.
    QCOMPARE(rows->selectedRow(), -1);

    // The list gets the focus back, which puts its cursor on the row; then the user
    // selects it.
    list->opt_unResolved->setFocus(Qt::TabFocusReason);
    if (way == QLatin1String("click")) {
        // Focus is given before the click and with another reason than the mouse, so the click
        // meets a list that already has its cursor on the row.
        rows->setFocus(Qt::ActiveWindowFocusReason);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 0)).center());
    } else {
        // Tab is pressed from the option button onwards until the list has the focus. At most 40
        // presses are sent, so a broken tab order fails the test and does not loop forever.
        for (int presses = 0; QApplication::focusWidget() != rows; ++presses) {
            QVERIFY2(presses < 40, "Tab never reaches the list");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(rows, Qt::Key_Space);
    }
    QCOMPARE(rows->selectedRow(), 0);

    // The second visit selects nothing itself: its Enter opens the ticket only if the selection
    // outlived the first visit and the refill.
    for (int visit = 0; visit < 2; ++visit) {
        QTest::keyClick(rows, Qt::Key_Return);
        QTRY_VERIFY(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
        QPointer<frm_helpDeskDetail> ticket =
            qobject_cast<frm_helpDeskDetail *>(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
        QVERIFY(ticket);
        QCOMPARE(ticket->txt_eventNo->text(), QStringLiteral("1001"));
        // Esc goes to whichever widget has the focus after the ticket opened, as a user's key
        // press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!ticket);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->selectedRow(), 0);
    }
    QVERIFY2(m.s.ctx.messages.texts().isEmpty(), qPrintable(m.s.ctx.messages.texts().join(QLatin1Char('|'))));
}

// Supplies main() with a QApplication and runs the test slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTicketMainWindow)
#include "tst_ticket_main_window.moc"
