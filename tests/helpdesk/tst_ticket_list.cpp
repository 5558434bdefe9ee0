#include "dialect.h"
#include "frm_helpDeskList.h"
#include "list_control.h"
#include "list_fixture.h"
#include "pending_events.h"
#include "record_window.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using ctl::MsgAnswer;
using helpdesk::frm_helpDeskList;
using helpdesk::TicketListClock;

namespace {

const long Late = 9999871;
const long Warn = 8454143;
// The day the tests stand on, far from the sample tickets of 2004.
const QDate Today(2030, 3, 15);

TicketListClock fixedClock(int refreshInterval = 60000)
{
    TicketListClock clock;
    clock.today = [] { return Today; };
    clock.refreshInterval = refreshInterval;
    return clock;
}

// A ticket of guest's (the list opens on the technician's own tickets).
void addTicket(StartUp &s, int number, const std::optional<QDate> &due, bool resolved = false,
               const QString &tech = QStringLiteral("guest"))
{
    const db::Dialect &d = s.backEndConnection().dialect();
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventDueDate, eventTech, eventComplete) VALUES (%1, %2, '%3', %4)")
                  .arg(number)
                  .arg(due ? d.dateLiteral(*due) : QStringLiteral("NULL"), tech, d.flagLiteral(resolved)));
}

// 2001 due three days ago, 2002 yesterday, 2003 today, 2004 tomorrow, 2005 without a
// due date, 2006 resolved three days ago; the sample's 1002 (guest's, open) is due in
// 2004.
void addTickets(StartUp &s)
{
    addTicket(s, 2001, Today.addDays(-3));
    addTicket(s, 2002, Today.addDays(-1));
    addTicket(s, 2003, Today);
    addTicket(s, 2004, Today.addDays(1));
    addTicket(s, 2005, std::nullopt);
    addTicket(s, 2006, Today.addDays(-3), true);
}

QStringList colours(const frm_helpDeskList &w)
{
    QStringList coloured;
    for (int r = 0; r < w.ctList1->rowCount(); ++r) {
        const long colour = w.ctList1->rowColour(r);
        if (colour != -1)
            coloured << w.ctList1->cellText(r, 1)
                            + (colour == Late ? QStringLiteral(" late")
                                              : colour == Warn ? QStringLiteral(" warn") : QString::number(colour));
    }
    return coloured;
}

// The ticket window as far as the list's check before opening it reads it.
class TicketWindow final : public ctl::RecordWindow {
public:
    explicit TicketWindow(frm_control &session)
        : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_eventDetail"))
    {
        setObjectName(QStringLiteral("frm_helpDeskDetail"));
        dataControl().setConnectionString(session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM Event WHERE EventNo = 1002"));
        dataControl().refresh();
    }
};

}

class TestTicketList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensOnTheTechniciansOpenTickets_data();
    void opensOnTheTechniciansOpenTickets();
    void openTicketsArePaintedByDueDate_data();
    void openTicketsArePaintedByDueDate();
    void autoRefreshRefillsWhileOn_data() { testdb::addEngineRows(); }
    void autoRefreshRefillsWhileOn();
    void theSessionRemembersTheToggle_data() { testdb::addEngineRows(); }
    void theSessionRemembersTheToggle();
    void deleteRemovesEachSelectedTicket_data() { testdb::addEngineRows(); }
    void deleteRemovesEachSelectedTicket();
    void commandsOpenTheTicketAndItsPreview_data() { testdb::addEngineRows(); }
    void commandsOpenTheTicketAndItsPreview();
};

void TestTicketList::opensOnTheTechniciansOpenTickets_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("tickets");
    const QString guest = QStringLiteral(" WHERE (EventTech='guest'");
    for (const QString &engine : testdb::engines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s/%s", qPrintable(engine), name) << engine; };
        row("Unresolved") << "opt_unResolved" << guest + " AND EventComplete IN(0))"
                          << QStringList{"1002", "2001", "2002", "2003", "2004", "2005"};
        row("Resolved") << "opt_resolved" << guest + " AND EventComplete IN(1,-1))" << QStringList{"2006"};
        row("All") << "opt_all" << guest + ")"
                   << QStringList{"1002", "2001", "2002", "2003", "2004", "2005", "2006"};
    }
}

// The list opens filtered to the logged-in technician's unresolved tickets; each
// option refills it with its condition after the filter's; Remove Filters shows
// every technician's.
void TestTicketList::opensOnTheTechniciansOpenTickets()
{
    QFETCH(QString, option);
    QFETCH(QString, where);
    QFETCH(QStringList, tickets);
    CV_START_UP(s);
    logInAsGuest(s);
    addTickets(s);
    addTicket(s, 2007, Today, false, QStringLiteral("jsmith"));
    frm_helpDeskList w(*s.session, fixedClock());
    w.ShowMe();
    QCOMPARE(w.windowTitle(), QStringLiteral("Help Desk List (Filtered)"));
    QVERIFY(w.cmd_removeFilters->isEnabled());
    QVERIFY(w.opt_unResolved->isChecked());
    w.findChild<QRadioButton *>(option)->click();
    QCOMPARE(w.listWhere, where);
    QCOMPARE(shownKeys(w), tickets);
    QCOMPARE(w.lbl_listInfo->text(), QString::number(tickets.size()) + QStringLiteral(" record(s)"));
    QVERIFY2(w.listSelect.startsWith(QLatin1String("SELECT eventNo,"), Qt::CaseInsensitive), qPrintable(w.listSelect));
    QVERIFY(w.listSelect.endsWith(QLatin1String(" FROM Event ")));

    w.cmd_removeFilters->click();
    QCOMPARE(w.windowTitle(), QStringLiteral("Help Desk List"));
    QCOMPARE(shownKeys(w).contains(QStringLiteral("2007")), option != QLatin1String("opt_resolved"));
}

void TestTicketList::openTicketsArePaintedByDueDate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("dueShown");
    QTest::addColumn<QString>("lateDays");
    QTest::addColumn<QString>("warnDays");
    QTest::addColumn<QStringList>("coloured");
    const QStringList defaults{"1002 late", "2001 late", "2002 late", "2003 warn"};
    for (const QString &engine : testdb::engines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s/%s", qPrintable(engine), name) << engine; };
        // The site's defaults: late from yesterday back, a warning on the day itself;
        // tomorrow's and the ticket without a due date stay plain.
        row("defaults") << "opt_unResolved" << true << "1" << "0" << defaults;
        row("late days 0") << "opt_unResolved" << true << "0" << "0"
                           << QStringList{"1002 late", "2001 late", "2002 late", "2003 late"};
        row("late 3, warn 1") << "opt_unResolved" << true << "3" << "1"
                              << QStringList{"1002 late", "2001 late", "2002 warn"};
        // Resolved tickets are never painted, in the All view either.
        row("all") << "opt_all" << true << "1" << "0" << defaults;
        row("resolved") << "opt_resolved" << true << "1" << "0" << QStringList();
        row("due date not shown") << "opt_unResolved" << false << "1" << "0" << QStringList();
    }
}

// Unresolved tickets take the site's late or warn colour by their due date, measured
// against the list's day; the due date is read from the column that shows it.
void TestTicketList::openTicketsArePaintedByDueDate()
{
    QFETCH(QString, option);
    QFETCH(bool, dueShown);
    QFETCH(QString, lateDays);
    QFETCH(QString, warnDays);
    QFETCH(QStringList, coloured);
    CV_START_UP(s);
    logInAsGuest(s);
    addTickets(s);
    // The due date after the number, or not at all.
    showColumns(s, QStringLiteral("Event"),
                dueShown ? QStringList{"eventNo", "eventDueDate", "eventDesc"} : QStringList{"eventNo", "eventDesc"});
    QCOMPARE(s.session->state.txt_eventLateDays, QStringLiteral("1"));
    QCOMPARE(s.session->state.txt_eventWarnDays, QStringLiteral("0"));
    s.session->state.txt_eventLateDays = lateDays;
    s.session->state.txt_eventWarnDays = warnDays;
    frm_helpDeskList w(*s.session, fixedClock());
    w.ShowMe();
    w.findChild<QRadioButton *>(option)->click();
    QCOMPARE(colours(w), coloured);
}

// While auto refresh is on, every tick of the list's period refills it, keeping the
// user's row; switched off, the list stays as it is.
void TestTicketList::autoRefreshRefillsWhileOn()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addTickets(s);
    frm_helpDeskList w(*s.session, fixedClock(20));
    w.ShowMe();
    QVERIFY(w.autoRefreshOn());
    QCOMPARE(w.Timer1->interval(), 20);
    QCOMPARE(w.cmd_autoRefresh->toolTip(), QStringLiteral("Auto Refresh is On"));
    // The user moves to the third row.
    w.ctList1->setCurrentRow(2);
    emit w.ctList1->selectionMoved(2);

    addTicket(s, 2010, Today.addDays(-5));
    QTRY_COMPARE(shownKeys(w).value(6), QStringLiteral("2010"));
    QCOMPARE(w.ctList1->currentRow(), 2);
    QCOMPARE(colours(w).last(), QStringLiteral("2010 late"));

    w.cmd_autoRefresh->click();
    QVERIFY(!w.autoRefreshOn());
    QCOMPARE(w.cmd_autoRefresh->toolTip(), QStringLiteral("Auto Refresh is Off"));
    QCOMPARE(s.session->state.txt_autoRefreshState, QStringLiteral("OFF"));
    addTicket(s, 2011, Today);
    // Its timer stopped, nothing the event loop holds refills the list.
    QVERIFY(!w.Timer1->isActive());
    testsupport::runPendingEvents();
    QVERIFY(!shownKeys(w).contains(QStringLiteral("2011")));
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// The toggle's last state holds for the windows opened later in the session: a list
// switched off opens off again, also when it is opened again while open; switched
// on, it opens on, refreshing every minute. A closed list does not refresh.
void TestTicketList::theSessionRemembersTheToggle()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_helpDeskList w(*s.session);
    QVERIFY(s.session->state.txt_autoRefreshState != QLatin1String("ON"));
    w.ShowMe();
    QVERIFY(w.autoRefreshOn());
    QCOMPARE(w.Timer1->interval(), 60000);

    w.cmd_autoRefresh->click();
    w.closeWindow();
    QVERIFY(!w.autoRefreshOn());
    w.ShowMe();
    QVERIFY(!w.autoRefreshOn());
    QCOMPARE(w.cmd_autoRefresh->toolTip(), QStringLiteral("Auto Refresh is Off"));
    w.ShowMe();
    QVERIFY(!w.autoRefreshOn());

    w.cmd_autoRefresh->click();
    QCOMPARE(s.session->state.txt_autoRefreshState, QStringLiteral("ON"));
    w.closeWindow();
    QVERIFY(!w.Timer1->isActive());
    frm_helpDeskList second(*s.session);
    second.ShowMe();
    QVERIFY(second.autoRefreshOn());
    QCOMPARE(second.Timer1->interval(), 60000);
}

// Delete asks once and removes every selected ticket by a statement of its own, then
// refills the list; without a current row it says so and deletes nothing.
void TestTicketList::deleteRemovesEachSelectedTicket()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addTickets(s);
    frm_helpDeskList w(*s.session, fixedClock());
    w.ShowMe();
    const QString tickets = QStringLiteral("SELECT EventNo FROM Event ORDER BY EventNo");
    const QStringList all{"1000", "1001", "1002", "2001", "2002", "2003", "2004", "2005", "2006"};

    w.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});

    auto select = [&w](const QStringList &numbers) {
        w.ctList1->setCurrentRow(w.ctList1->findRow(numbers.first(), -1, 1, false));
        for (const QString &n : numbers)
            w.ctList1->setRowSelected(w.ctList1->findRow(n, -1, 1, false), true);
    };
    select({"2001", "2003", "2005"});
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Are you sure you wish to delete the selected item(s)?"));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
    QCOMPARE(firstColumn(s.backEndConnection(), tickets), all);

    s.ctx.messages.expect(MsgAnswer::Yes);
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    QCOMPARE(firstColumn(s.backEndConnection(), tickets),
             (QStringList{"1000", "1001", "1002", "2002", "2004", "2006"}));
    QCOMPARE(shownKeys(w), (QStringList{"1002", "2002", "2004"}));
    QCOMPARE(s.ctx.messages.texts().size(), 3);
}

// Add opens the ticket window on a new ticket and Edit on the current one, each after
// the check of the open ticket window; Print opens the ticket's preview, which says
// until it is built that it is not available.
void TestTicketList::commandsOpenTheTicketAndItsPreview()
{
    CV_START_UP(s);
    logInAsGuest(s);
    QStringList opened;
    s.session->setWindowOpener(QStringLiteral("frm_helpDeskDetail"),
                               [&opened](const QStringList &args) { opened << args.join(QLatin1Char(' ')); });
    frm_helpDeskList w(*s.session, fixedClock());
    w.ShowMe();

    w.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_edit->click();
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_printTicket->click();
    QCOMPARE(s.ctx.messages.texts(), (QStringList{"No selection was made.", "No selection was made."}));
    QCOMPARE(opened, QStringList());

    w.cmd_add->click();
    w.ctList1->setSelectedRow(0);
    w.cmd_edit->click();
    QCOMPARE(opened, (QStringList{"AddMode", "EditMode"}));

    // An edit pending in the ticket window: No keeps it and opens nothing.
    TicketWindow ticket(*s.session);
    ticket.dataControl().recordset().field(QStringLiteral("eventDesc")).setValue(QStringLiteral("pending"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_add->click();
    QCOMPARE(s.ctx.messages.texts().last(),
             QStringLiteral("You are currently editing a record in the Help Desk List.\n\n"
                            "Do you wish to cancel these changes and open the new record?"));
    QCOMPARE(opened.size(), 2);

    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_printTicket->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("This window is not available yet."));
    QStringList preview;
    s.session->setWindowOpener(QStringLiteral("frm_vsPrint"),
                               [&preview](const QStringList &args) { preview = args; });
    w.cmd_printTicket->click();
    QCOMPARE(preview, (QStringList{"Help Desk Ticket", w.ctList1->cellText(0, 1)}));
}

QTEST_MAIN(TestTicketList)
#include "tst_ticket_list.moc"
