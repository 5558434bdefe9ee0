#include "ticket_fixture.h"

#include "data_control.h"
#include "drop_down.h"
#include "list_control.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// A window that opens tickets: a list of ticket numbers under the window's and the
// list's names, as the ticket window finds the ticket list and the ticket histories
// of the computer, peripheral and software item windows. It counts its refills.
class TicketSource final : public QWidget {
    Q_OBJECT

public:
    // Both object names have to be set, because the tests choose the source window purely by name.
    // The default numbers are the three tickets the tests expect to be stored already, so the next
    // new ticket is 1003.
    TicketSource(const QString &window, const QString &listName, const QStringList &tickets = {"1000", "1001", "1002"})
    {
        setObjectName(window);
        list = new ctl::ListControl(this);
        list->setObjectName(listName);
        list->addColumn(QStringLiteral("Ticket Number"), 100, 1);
        for (const QString &ticket : tickets)
            list->addRow(ticket);
    }
    // The rows hold the numbers as text, so the ticket is converted before the search. This must
    // run before an edit mode is opened, which takes its ticket from the selection.
    void select(int ticket) { list->setSelectedRow(list->findRow(QString::number(ticket), -1, 1, false, true)); }
    // Being invokable, it can be called by name through the meta-object system, without the caller
    // knowing this class. Tests read the count to prove that a save or a cancel refreshed the list
    // exactly once.
    Q_INVOKABLE void ListBoxSource() { ++refills; }

    ctl::ListControl *list;
    int refills = 0;
};

// Types or picks a value into a control of the ticket window, as the user would; the
// hidden link boxes are set in the row, as the link area sets them.
void enter(frm_helpDeskDetail &w, const QString &control, const QString &text)
{
    QWidget *c = w.findChild<QWidget *>(control);
    QVERIFY2(c, qPrintable(control));
    // The kind of control decides how the value goes in. A pick-only drop-down can take just an
    // entry of its list, so the text is looked up there, while an editable one accepts free text,
    // including an id in other letters.
    if (auto *combo = qobject_cast<ctl::DropDown *>(c)) {
        if (combo->isPickOnly())
            combo->setCurrentIndex(combo->findRow(text));
        else
            combo->setText(text);
    } else if (auto *check = qobject_cast<QCheckBox *>(c)) {
        // A click is used because it runs the handlers a user's click would run, which setChecked
        // does not do in full. It toggles the box, so it is made only when the state differs:
        // "False" on a ticked box gives one click, on a cleared box none.
        if (check->isChecked() != (text == QLatin1String("True")))
            check->click();
    } else if (auto *note = qobject_cast<QPlainTextEdit *>(c)) {
        note->setPlainText(text);
    } else if (auto *box = qobject_cast<QLineEdit *>(c); box && box->isEnabled()) {
        box->setText(text);
    } else {
        // Reached for a disabled line edit as well as for other kinds of control. Dropping the
        // four characters of the prefix gives the column name, so txt_eventCompTag writes the
        // field eventCompTag.
        CV_CHECK(w.ado_eventDetail->recordset().field(control.mid(4)).setValue(text));
    }
}

// The focus leaves the control for another one of the window.
void leave(QWidget *control)
{
    // The event is sent straight to the control, so the result does not depend on the test window
    // having the real keyboard focus. sendEvent returns after the handlers have run, and the
    // caller can check their effect at once.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control, &out);
}

// The guarded pointer turns null when the window is destroyed, which is how the tests see that it
// has closed. The selection comes first, since EditMode opens whatever ticket the list has
// selected.
QPointer<frm_helpDeskDetail> editTicket(StartUp &s, TicketSource &list, int ticket)
{
    list.select(ticket);
    return openTicket(s, QStringLiteral("EditMode"));
}

// Expected history text for one save: a stamp line, then one line per changed field. The moment is
// a placeholder, so the stored history has to go through withoutMoments before it is compared with
// this.
QString block(const QString &lines)
{
    return QStringLiteral("TIME STAMP: <moment> -- Modified by guest\r\n") + lines;
}

}

// Each test has a data function that repeats it for every engine. Tests without cases of their own
// use addEngineRows; the others declare the engine column themselves and multiply their cases by
// the engines, so a new case is run on all of them.
class TestTicketDetail : public QObject {
    Q_OBJECT

private slots:
    // Dates typed and shown as a workstation in the United States types and reads them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void newTicket_data() { testdb::addEngineRows(); }
    void newTicket();
    void noNumberNoTicket_data();
    void noNumberNoTicket();
    void modesOpenTheSelectedTicket_data();
    void modesOpenTheSelectedTicket();
    void watchedFields_data();
    void watchedFields();
    void oneBlockInTableOrder_data() { testdb::addEngineRows(); }
    void oneBlockInTableOrder();
    void refusedSaveRetried_data();
    void refusedSaveRetried();
    void saveAndStay_data() { testdb::addEngineRows(); }
    void saveAndStay();
    void resolvedDate_data();
    void resolvedDate();
    void resolutionLog_data() { testdb::addEngineRows(); }
    void resolutionLog();
    void typedValuesOffered_data() { testdb::addEngineRows(); }
    void typedValuesOffered();
    void commands_data() { testdb::addEngineRows(); }
    void commands();
    void closeBoxAsksBeforeDroppingAChange_data() { testdb::addEngineRows(); }
    void closeBoxAsksBeforeDroppingAChange();
};

// A new ticket shows its number, today, the time, the user as technician and
// tomorrow as due date at once; Add stores it with its creation line and prepares
// the next, and a cancelled ticket keeps its number used.
void TestTicketDetail::newTicket()
{
    CV_TICKET_SESSION(s);
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = openTicket(s, QStringLiteral("AddMode"));
    QVERIFY(w && w->isVisible());
    const QDate today = QDate::currentDate();
    QCOMPARE(w->txt_eventNo->text(), QStringLiteral("1003"));
    // The counter has already moved on although nothing is saved yet: the number is taken when the
    // window opens, not when the ticket is stored.
    QCOMPARE(value(s, QStringLiteral("SELECT EventNo FROM EventNo")), QStringLiteral("1003"));
    QCOMPARE(w->txt_eventDate->text(), bas_changeHistory::momentText(today.startOfDay()));
    // Just the shape is checked, such as 09:05 AM, because the minute may change between the
    // opening and this line.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d [AP]M$")).match(w->txt_eventTime->text()).hasMatch(),
             qPrintable(w->txt_eventTime->text()));
    QCOMPARE(w->cmb_eventTech->currentText(), QStringLiteral("guest"));
    QCOMPARE(w->txt_eventDueDate->text(), bas_changeHistory::momentText(today.addDays(1).startOfDay()));
    QVERIFY(!w->chk_eventComplete->isChecked());
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(!w->cmd_add->isHidden());
    QCOMPARE(w->tab_helpDeskDetail->currentIndex(), 0);
    QCOMPARE(w->lbl_eventNo->text(), QStringLiteral("Ticket Number"));

    enter(*w, QStringLiteral("cmb_eventUserID"), QStringLiteral("mjones"));
    leave(w->cmb_eventUserID);
    QCOMPARE(w->txt_userEmail->text(), QStringLiteral("mjones@example.com"));
    enter(*w, QStringLiteral("txt_eventDesc"), QStringLiteral("The scanner jams."));
    // Taken before the click, while the window still shows ticket 1003. After Add the same window
    // has been prepared for 1004, and the line could no longer be read from it.
    const QString created = creationLine(*w);
    w->cmd_add->click();
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("eventHistory")), created);
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("eventUserID")), QStringLiteral("mjones"));
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("eventTech")), QStringLiteral("guest"));
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("eventComplete")), QStringLiteral("False"));
    QCOMPARE(list.refills, 1);
    QCOMPARE(w->txt_eventNo->text(), QStringLiteral("1004"));
    QCOMPARE(w->cmb_eventUserID->currentText(), QString());
    QCOMPARE(w->txt_userEmail->text(), QString());
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));

    w->cmd_cancel->click();
    // The check keeps processing events until the pointer is null, so it also holds when the
    // window is deleted only after the click has returned.
    QTRY_VERIFY(!w);
    // Ticket 1004 leaves a gap. It has no row, yet the next opening gives 1005, so numbers are
    // unique but not gapless.
    QCOMPARE(ticketValue(s, 1004, QStringLiteral("EventNo")), QStringLiteral("<no row>"));
    QCOMPARE(list.refills, 2);
    w = openTicket(s, QStringLiteral("AddMode"));
    QVERIFY(w);
    QCOMPARE(w->txt_eventNo->text(), QStringLiteral("1005"));
    QVERIFY(s.ctx.messages.texts().isEmpty());
}

void TestTicketDetail::noNumberNoTicket_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("byAdd");
    // The two cases per engine differ in when the counter fails: while the window is being opened,
    // or while Add prepares the ticket after the one it has just stored.
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, opening", qPrintable(e)) << e << false;
        QTest::addRow("%s, Add", qPrintable(e)) << e << true;
    }
}

// When the counter cannot give a number, the preparation stops with the error and
// the window closes: no ticket is entered without its number, and Add has stored the
// ticket before.
void TestTicketDetail::noNumberNoTicket()
{
    CV_TICKET_SESSION(s);
    QFETCH(bool, byAdd);
    // This is the largest signed 32-bit integer, so there is no following number that fits in one.
    const QString full = QStringLiteral("UPDATE EventNo SET EventNo = 2147483647");
    QPointer<frm_helpDeskDetail> w;
    if (byAdd) {
        w = openTicket(s, QStringLiteral("AddMode"));
        QVERIFY(w);
        enter(*w, QStringLiteral("cmb_eventUserID"), QStringLiteral("mjones"));
        // The counter is filled up only after the window has drawn 1003. Add can then store that
        // ticket, and the failure comes when the next number is requested. Filling it earlier
        // would test the other case.
        s.backEnd(full);
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        w->cmd_add->click();
    } else {
        s.backEnd(full);
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        w = openTicket(s, QStringLiteral("AddMode"));
    }
    // On the opening path the pointer may be null already; on the Add path the click closes the
    // window. Either way no ticket window may be left.
    QTRY_VERIFY(!w);
    QVERIFY(!ticketWindow());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    // The message must begin with an error number, possibly negative, followed by an empty line
    // and some text. The wording is left open because it can differ between engines.
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.+")).match(s.ctx.messages.texts().at(0)).hasMatch(),
             qPrintable(s.ctx.messages.texts().at(0)));
    // Three tickets exist at the start. Add brings them to four, since 1003 was stored before the
    // failure, while a failed opening leaves three.
    QCOMPARE(value(s, QStringLiteral("SELECT COUNT(*) FROM Event")), byAdd ? QStringLiteral("4") : QStringLiteral("3"));
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("eventUserID")), byAdd ? QStringLiteral("mjones") : QStringLiteral("<no row>"));
}

void TestTicketDetail::modesOpenTheSelectedTicket_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("list");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, ticket list", qPrintable(e)) << e << "EditMode" << "frm_helpDeskList" << "ctList1";
        // The lower-case and upper-case modes show that the mode is compared without regard to
        // letter case.
        QTest::addRow("%s, in lower case", qPrintable(e)) << e << "editmode" << "frm_helpDeskList" << "ctList1";
        QTest::addRow("%s, computer", qPrintable(e)) << e << "EditModeComp" << "frm_compDetail" << "lst_problemHistory";
        QTest::addRow("%s, peripheral", qPrintable(e)) << e << "EditModePeriph" << "frm_periphDetail"
                                                       << "lst_problemHistory";
        QTest::addRow("%s, software item", qPrintable(e)) << e << "EDITMODESOFT" << "frm_spiDetail" << "lst_problemHistory";
    }
}

// Each edit mode opens the ticket selected in its own window's list, for editing, with
// the requester's contact block; the open window is bound again to the next ticket.
void TestTicketDetail::modesOpenTheSelectedTicket()
{
    CV_TICKET_SESSION(s);
    QFETCH(QString, mode);
    QFETCH(QString, window);
    QFETCH(QString, list);
    TicketSource source(window, list);
    source.select(1000);
    QPointer<frm_helpDeskDetail> w = openTicket(s, mode);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->txt_eventNo->text(), QStringLiteral("1000"));
    QCOMPARE(w->txt_userFname->text(), QStringLiteral("Mark"));

    source.select(1001);
    // The same pointer must come back: a second opening reuses the window. Going from ticket 1000
    // to 1001 also proves that Mark's contact details give way to Ann's and are not left over.
    QVERIFY(openTicket(s, mode) == w);
    QCOMPARE(w->txt_eventNo->text(), QStringLiteral("1001"));
    QCOMPARE(w->cmb_eventUserID->currentText(), QStringLiteral("aobrien"));
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QVERIFY(w->cmd_add->isHidden());
    QCOMPARE(w->txt_eventDesc->toPlainText(), QStringLiteral("Office Writer asks for its licence key again."));
    const QStringList contact{w->txt_userFname->text(), w->txt_userLName->text(),  w->txt_userDept->text(),
                              w->txt_userEmail->text(), w->txt_userPhone->text()};
    QCOMPARE(contact, QStringList({"Ann", "O'Brien", "Sales", "aobrien@example.com", "555-0177"}));
    // Filling in the contact block must not count as a change to the ticket. Otherwise merely
    // viewing a ticket would leave an edit pending.
    QCOMPARE(w->ado_eventDetail->editMode(), db::adEditNone);
    QVERIFY(s.ctx.messages.texts().isEmpty());
}

void TestTicketDetail::watchedFields_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // Gives ticket 1000 known old values in the two custom fields, for the cases that compare a
    // typed value with an earlier one.
    const QString oldText = QStringLiteral("UPDATE Event SET eventUserTxt1 = 'Old', eventUserNum1 = 2.5 WHERE EventNo = 1000");
    for (const QString &e : testdb::engines()) {
        // Names the row and fills its first column with the engine, so each case below starts at
        // the ticket number. It returns the row by reference to let the remaining columns be
        // streamed into it.
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", qPrintable(e), name) << e; };
        row("requester") << 1000 << "" << "cmb_eventUserID" << "aobrien" << "Requester: mjones --> aobrien\r\n"
                         << "eventUserID" << "aobrien";
        // The drop-down takes the entry of its list that the typed id names.
        row("requester in other letters") << 1000 << "" << "cmb_eventUserID" << "MJONES" << "" << "eventUserID" << "mjones";
        // The new spelling is stored although no history line is written. "Old" and "OLD" are
        // equal for the history, which ignores letter case, but the column still takes what was
        // typed.
        row("custom text in other letters") << 1000 << oldText << "txt_eventUserTxt1" << "OLD" << "" << "eventUserTxt1"
                                            << "OLD";
        row("technician") << 1001 << "" << "cmb_eventTech" << "guest" << "Technician: jsmith --> guest\r\n" << "eventTech"
                          << "guest";
        // An emptied field is stored as null, not as an empty text, and its line ends right after
        // the arrow and a space.
        row("priority emptied") << 1000 << "" << "cmb_eventPriority" << "" << "Priority: High --> \r\n" << "eventPriority"
                                << "<Null>";
        // The description puts the old text, the arrow and the new text on lines of their own,
        // unlike the short fields, which fit on one line.
        row("description") << 1000 << "" << "txt_eventDesc" << "It starts now."
                           << "Description: The computer does not start after the power cut.\r\n --> \r\nIt starts now.\r\n"
                           << "eventDesc" << "It starts now.";
        row("due date") << 1000 << "" << "txt_eventDueDate" << "6/9/2004" << "Due Date: 6/8/2004 --> 6/9/2004\r\n"
                        << "eventDueDate" << "6/9/2004";
        row("hours, the same number") << 1000 << "" << "txt_eventHours" << "1.5" << "" << "eventHours" << "1.5";
        // The old number appears as 1.5 but the new one with two decimals, as 2.00. The column
        // itself holds plain 2, so the decimals belong to the history text alone.
        row("hours") << 1000 << "" << "txt_eventHours" << "2" << "Hours: 1.5 --> 2.00\r\n" << "eventHours" << "2";
        // Numbers are compared by value: 2.50 typed over 2.5 is no change, though the texts
        // differ.
        row("custom number, the same number") << 1000 << oldText << "txt_eventUserNum1" << "2.50" << "" << "eventUserNum1"
                                              << "2.5";
        row("custom text emptied") << 1000 << oldText << "txt_eventUserTxt1" << "" << "Ticket Text 1: Old --> \r\n"
                                   << "eventUserTxt1" << "<Null>";
        // This line carries the column name where the others have a caption, and its old side is
        // empty because the ticket had no computer. The exact label is part of the expected text.
        row("computer linked") << 1002 << "" << "txt_eventCompTag" << "PC-0003" << "eventCompTag:  --> PC-0003\r\n"
                               << "eventCompTag" << "PC-0003";
        row("resolved cleared") << 1000 << "" << "chk_eventComplete" << "False" << "Resolved: True --> False\r\n"
                                << "eventComplete" << "False";
    }
}

// A save writes one line for a watched field that changed, by its rule, and none for
// one that is the same but for letter case or the way a number is shown.
void TestTicketDetail::watchedFields()
{
    CV_TICKET_SESSION(s);
    QFETCH(int, ticket);
    QFETCH(QString, setup);
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, lines);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    // The setup has to reach the back-end before the window opens, as the window compares with the
    // values it loaded.
    if (!setup.isEmpty())
        s.backEnd(setup);
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = editTicket(s, list, ticket);
    QVERIFY(w);
    enter(*w, control, typed);
    const QDateTime before = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime after = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    QCOMPARE(ticketValue(s, ticket, column), stored);
    const QString history = ticketValue(s, ticket, QStringLiteral("eventHistory"));
    // With no expected lines the history must still be null: a save that finds nothing to report
    // may not write even the stamp line.
    QCOMPARE(withoutMoments(history, before, after), lines.isEmpty() ? QStringLiteral("<Null>") : block(lines));
    QCOMPARE(list.refills, 1);
    QVERIFY(s.ctx.messages.texts().isEmpty());
}

// Several changes make one block, in the order of the watched fields, one empty line
// after the history there was.
void TestTicketDetail::oneBlockInTableOrder()
{
    CV_TICKET_SESSION(s);
    s.backEnd(QStringLiteral("UPDATE Event SET eventHistory = 'Earlier.' WHERE EventNo = 1001"));
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = editTicket(s, list, 1001);
    QVERIFY(w);
    // The fields are filled in from last to first. The expected block starts with the requester
    // and ends with Ticket Text 2, so a history written in typing order would fail.
    enter(*w, QStringLiteral("txt_eventUserTxt2"), QStringLiteral("Room 4"));
    enter(*w, QStringLiteral("txt_eventHours"), QStringLiteral("0.25"));
    enter(*w, QStringLiteral("cmb_eventType"), QStringLiteral("Network"));
    enter(*w, QStringLiteral("cmb_eventUserID"), QStringLiteral("mjones"));
    const QDateTime before = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime after = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    QCOMPARE(withoutMoments(ticketValue(s, 1001, QStringLiteral("eventHistory")), before, after),
             QStringLiteral("Earlier.\r\n")
                 + block(QStringLiteral("Requester: aobrien --> mjones\r\nTicket Type: Software --> Network\r\n"
                                        "Hours:  --> 0.25\r\nTicket Text 2:  --> Room 4\r\n")));
}

void TestTicketDetail::refusedSaveRetried_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("statement");
    for (const QString &e : testdb::engines()) {
        // The refused statement must match the way the ticket is saved: a changed ticket is
        // updated, a new one inserted. With the wrong one the first save would succeed and nothing
        // would be retried.
        QTest::addRow("%s, changed ticket", qPrintable(e)) << e << "EditMode" << "UPDATE";
        QTest::addRow("%s, new ticket", qPrintable(e)) << e << "AddMode" << "INSERT";
    }
}

// A save the back-end refuses, kept open to try again, takes its history back out of
// the row: the next save writes the block or the creation line once.
void TestTicketDetail::refusedSaveRetried()
{
    CV_TICKET_SESSION(s);
    QFETCH(QString, mode);
    QFETCH(QString, statement);
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    list.select(1001);
    QPointer<frm_helpDeskDetail> w = openTicket(s, mode);
    QVERIFY(w);
    // Read from the window because it depends on the mode: EditMode shows the selected 1001, while
    // AddMode ignores the selection and draws a new number.
    const int ticket = w->txt_eventNo->text().toInt();
    enter(*w, QStringLiteral("cmb_eventUserID"), QStringLiteral("mjones"));
    const QString created = creationLine(*w);
    refuse(s, statement, QStringLiteral("Event"));
    // No answers the question about cancelling the update and closing, so the window and the typed
    // requester stay for the second attempt.
    s.ctx.messages.expect(ctl::MsgAnswer::No);
    w->cmd_close->click();
    QVERIFY(w && w->isVisible());
    QVERIFY2(s.ctx.messages.texts().value(0).endsWith(
                 QStringLiteral("\n\nDo you wish to cancel this update and close the form?")),
             qPrintable(s.ctx.messages.texts().value(0)));
    // An empty history together with an edit still pending is the state the retry needs. If the
    // text stayed in the row, the next save would add it again; if the edit were dropped, there
    // would be nothing left to save.
    QCOMPARE(w->txt_eventHistory->toPlainText(), QString());
    QVERIFY(w->ado_eventDetail->editMode() != db::adEditNone);

    stopRefusing(s, QStringLiteral("Event"));
    const QDateTime before = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime after = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    const QString history = ticketValue(s, ticket, QStringLiteral("eventHistory"));
    // Equality with the whole text, not a search within it, is what shows that the creation line
    // or block was written once.
    if (mode == QLatin1String("AddMode"))
        QCOMPARE(history, created);
    else
        QCOMPARE(withoutMoments(history, before, after), block(QStringLiteral("Requester: aobrien --> mjones\r\n")));
    QCOMPARE(ticketValue(s, ticket, QStringLiteral("eventUserID")), QStringLiteral("mjones"));
}

// The e-mail command saves a changed ticket first, if the user wants it so, and only a
// stored ticket is mailed; the saved new ticket is edited from then on, so its next
// save writes a change block after its creation line.
void TestTicketDetail::saveAndStay()
{
    CV_TICKET_SESSION(s);
    QStringList mailed;
    // Takes the place of the e-mail window and notes which ticket was on screen when it was asked
    // for. An empty list therefore means that no mail window was opened.
    s.session->setWindowOpener(QStringLiteral("frm_email"), [&](const QStringList &) {
        QVERIFY(ticketWindow());
        mailed << ticketWindow()->txt_eventNo->text();
    });
    QPointer<frm_helpDeskDetail> w = openTicket(s, QStringLiteral("AddMode"));
    QVERIFY(w);
    enter(*w, QStringLiteral("cmb_eventUserID"), QStringLiteral("mjones"));
    const QString created = creationLine(*w);
    // Declining the save also stops the mail: the ticket has no row yet and the opener is not
    // called.
    s.ctx.messages.expect(ctl::MsgAnswer::No);
    w->cmd_sendEmail->click();
    QCOMPARE(s.ctx.messages.texts().value(0),
             QStringLiteral("The record must first be saved.\n\nWould you like to save the record now?"));
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("EventNo")), QStringLiteral("<no row>"));
    QVERIFY(mailed.isEmpty());

    s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    w->cmd_sendEmail->click();
    QCOMPARE(mailed, QStringList{QStringLiteral("1003")});
    QCOMPARE(ticketValue(s, 1003, QStringLiteral("eventHistory")), created);
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QVERIFY(w->cmd_add->isHidden());
    // Stored and unchanged: mailed at once.
    w->cmd_sendEmail->click();
    QCOMPARE(mailed.size(), 2);
    // Three clicks but two prompts, so the third click, on a stored and unchanged ticket, asked
    // nothing.
    QCOMPARE(s.ctx.messages.texts().size(), 2);

    enter(*w, QStringLiteral("cmb_eventPriority"), QStringLiteral("High"));
    const QDateTime before = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime after = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    // The ticket was new when this window opened, yet this save adds a change block and leaves the
    // creation line alone. That holds only if the window moved on to editing after the first save.
    QCOMPARE(withoutMoments(ticketValue(s, 1003, QStringLiteral("eventHistory")), before, after),
             created + QStringLiteral("\r\n") + block(QStringLiteral("Priority:  --> High\r\n")));
}

void TestTicketDetail::resolvedDate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("lines");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, ticked", qPrintable(e)) << e << 1 << "Resolved: False --> True\r\n";
        // Two clicks bring the box back to where it was when the ticket was loaded, so the save
        // has no change to report and the history stays null.
        QTest::addRow("%s, ticked and cleared", qPrintable(e)) << e << 2 << "";
    }
}

// Ticking the resolved box stamps the moment at once; clearing it takes the stamp away.
void TestTicketDetail::resolvedDate()
{
    CV_TICKET_SESSION(s);
    QFETCH(int, clicks);
    QFETCH(QString, lines);
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = editTicket(s, list, 1001);
    QVERIFY(w);
    w->tab_helpDeskDetail->setCurrentIndex(1);
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    for (int i = 0; i < clicks; ++i)
        w->chk_eventComplete->click();
    const QDateTime after = QDateTime::currentDateTime();
    // Read from the row before any save, which shows that the click itself sets the stamp.
    const QVariant stamp = w->ado_eventDetail->recordset().value(QStringLiteral("eventResolvedDate"));
    if (clicks == 1) {
        // The extra second on each side allows for a stamp that keeps whole seconds only. A click
        // at 10:00:05.700 stamped as 10:00:05 lies before the click, but still after the lower
        // bound of about 10:00:04.699.
        QVERIFY2(stamp.toDateTime() >= before.addSecs(-1) && stamp.toDateTime() <= after.addSecs(1),
                 qPrintable(stamp.toString()));
        QCOMPARE(w->txt_eventResolvedDate->text(), QDate::currentDate().toString(QStringLiteral("ddd d MMMM yyyy")));
    } else {
        QVERIFY(db::isNull(stamp));
        QCOMPARE(w->txt_eventResolvedDate->text(), QString());
    }
    w->cmd_close->click();
    const QDateTime saved = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    const QString resolvedOn = value(s, QStringLiteral("SELECT eventResolvedDate FROM Event WHERE EventNo = 1001"));
    // Both sides are truth values: the stored date must be null exactly when the box was ticked
    // and cleared again.
    QCOMPARE(resolvedOn == QLatin1String("<Null>"), clicks != 1);
    QCOMPARE(withoutMoments(ticketValue(s, 1001, QStringLiteral("eventHistory")), before, saved),
             lines.isEmpty() ? QStringLiteral("<Null>") : block(lines));
}

// Appending a draft adds a stamped entry to the resolution and to the history, one
// empty line after what they held; the save asks about a draft left unappended.
void TestTicketDetail::resolutionLog()
{
    CV_TICKET_SESSION(s);
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = editTicket(s, list, 1000);
    QVERIFY(w);
    QVERIFY(w->txt_eventResolution->isReadOnly());
    db::Recordset &row = w->ado_eventDetail->recordset();
    // With an empty draft the command does nothing. The row is not even put into edit, so no later
    // save can follow from it.
    w->cmd_append->click();
    QCOMPARE(w->ado_eventDetail->editMode(), db::adEditNone);

    const QDateTime before = QDateTime::currentDateTime();
    // The draft is typed with a bare line feed between its lines, and the stored entry has a
    // carriage return and line feed instead.
    const QString first = QStringLiteral("Time Stamp: <moment> added by guest\r\nChecked the fuse.\r\nIt holds.");
    const QString second = QStringLiteral("Time Stamp: <moment> added by guest\r\nDone.");
    w->txt_tmpResolution->setPlainText(QStringLiteral("Checked the fuse.\nIt holds."));
    w->cmd_append->click();
    QCOMPARE(w->txt_tmpResolution->toPlainText(), QString());
    w->txt_tmpResolution->setPlainText(QStringLiteral("Done."));
    w->cmd_append->click();
    const QDateTime after = QDateTime::currentDateTime();
    const QString resolution = QStringLiteral("06/07/2004 jsmith: replaced the power supply.\r\n\r\n") + first
        + QStringLiteral("\r\n\r\n") + second;
    QCOMPARE(withoutMoments(row.value(QStringLiteral("eventResolution")).toString(), before, after), resolution);
    // The two entries differ in form. The first meets an empty history and is written just as in
    // the resolution; the second follows existing text and has "Appended to Resolution -->" before
    // the draft.
    const QString history = first + QStringLiteral("\r\n\r\nTime Stamp: <moment> added by guest\r\nAppended to "
                                                   "Resolution --> Done.");
    QCOMPARE(withoutMoments(row.value(QStringLiteral("eventHistory")).toString(), before, after), history);

    // A draft left unappended is offered at the save; Yes appends it first.
    w->txt_tmpResolution->setPlainText(QStringLiteral("Closed."));
    s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    w->cmd_close->click();
    const QDateTime saved = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    QCOMPARE(s.ctx.messages.prompts().at(0).text,
             QStringLiteral("You typed in text that has not been appended to the resolution.\n\n"
                            "Would you like save this in the ticket's resolution?"));
    QCOMPARE(s.ctx.messages.prompts().at(0).defaultButton, ctl::MsgDefault::Button1);
    const QString third = QStringLiteral("\r\n\r\nTime Stamp: <moment> added by guest\r\n");
    QCOMPARE(withoutMoments(ticketValue(s, 1000, QStringLiteral("eventResolution")), before, saved),
             resolution + third + QStringLiteral("Closed."));
    // The saved history ends with the third entry. The changed resolution adds no block of its
    // own, because the append has already recorded it.
    QCOMPARE(withoutMoments(ticketValue(s, 1000, QStringLiteral("eventHistory")), before, saved),
             history + third + QStringLiteral("Appended to Resolution --> Closed."));

    // Where the site allows it, the resolution is typed into directly.
    s.session->state.chk_CVallowEventEdit = QStringLiteral("1");
    // The setting is changed after the first window has gone and before this one opens, so the new
    // window is the one that must follow it.
    w = editTicket(s, list, 1000);
    QVERIFY(w);
    QVERIFY(!w->txt_eventResolution->isReadOnly());
}

// A type typed in full is offered and added with the 15 characters the type table
// holds; an unknown requester becomes a user of that id alone, with an empty block.
void TestTicketDetail::typedValuesOffered()
{
    CV_TICKET_SESSION(s);
    QPointer<frm_helpDeskDetail> w = openTicket(s, QStringLiteral("AddMode"));
    QVERIFY(w);
    // The typed text is shortened twice. The box keeps 20 of its 24 characters, ending in the
    // space after "Scanner", and the offer then cuts it to the 15 of "Printer and Sca", which is
    // what the prompt, the box and the table must all show.
    w->cmb_eventType->setText(QStringLiteral("Printer and Scanner Jams"));
    QCOMPARE(w->cmb_eventType->currentText(), QStringLiteral("Printer and Scanner "));
    s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    // The signal is emitted by hand, with the text as the box has already cut it, so the offer is
    // tested without real focus or key events.
    emit w->cmb_eventType->notInList(w->cmb_eventType->currentText());
    QCOMPARE(s.ctx.messages.texts().value(0),
             QStringLiteral("'Printer and Sca' is not registered Ticket Type in Corvane.  Would you like to add "
                            "Printer and Sca?"));
    QCOMPARE(w->cmb_eventType->currentText(), QStringLiteral("Printer and Sca"));
    QCOMPARE(value(s, QStringLiteral("SELECT eventTypeActive FROM eventType WHERE eventType = 'Printer and Sca'")),
             QStringLiteral("True"));

    w->cmb_eventUserID->setText(QStringLiteral("newcomer"));
    s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    emit w->cmb_eventUserID->notInList(QStringLiteral("newcomer"));
    // Leaving the box after the user has been added looks up the contact block for an id that now
    // exists but has no name. The id must remain in the box.
    leave(w->cmb_eventUserID);
    QCOMPARE(value(s, QStringLiteral("SELECT userActive FROM tbl_user WHERE userID = 'newcomer'")), QStringLiteral("True"));
    QCOMPARE(w->txt_userFname->text(), QString());
    QCOMPARE(w->cmb_eventUserID->currentText(), QStringLiteral("newcomer"));
}

// Preview stores a changed ticket without a history line and opens the ticket's
// preview; the article command asks before a second article from the same ticket.
void TestTicketDetail::commands()
{
    CV_TICKET_SESSION(s);
    QList<QStringList> opened;
    // Both openers write to one list, each entry beginning with the window's name, so the order
    // across the two windows is checked as well. The name is captured by value because the loop
    // variable is gone when the opener runs.
    for (const char *name : {"frm_vsPrint", "frm_kbDetail"})
        s.session->setWindowOpener(QLatin1String(name), [&opened, name](const QStringList &args) {
            opened << (QStringList{QLatin1String(name)} + args);
        });
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = editTicket(s, list, 1000);
    QVERIFY(w);
    enter(*w, QStringLiteral("cmb_eventPriority"), QStringLiteral("Low"));
    w->cmd_preview->click();
    QCOMPARE(opened.value(0), QStringList({"frm_vsPrint", "Help Desk Ticket", "1000"}));
    QCOMPARE(ticketValue(s, 1000, QStringLiteral("eventPriority")), QStringLiteral("Low"));
    // The priority was changed and stored, but the history is still null: a save made for the
    // preview differs here from one made by closing the window.
    QCOMPARE(ticketValue(s, 1000, QStringLiteral("eventHistory")), QStringLiteral("<Null>"));

    s.ctx.messages.expect(ctl::MsgAnswer::No);
    w->cmd_kbAdd->click();
    QCOMPARE(s.ctx.messages.texts().value(0),
             QStringLiteral("There is already a Knowledge Base Article Based on Ticket Number 1000.\n\n"
                            "Do you wish to create another record based on this ticket?"));
    // The one entry is the earlier preview, so answering No opened no article.
    QCOMPARE(opened.size(), 1);
    s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    w->cmd_kbAdd->click();
    QCOMPARE(opened.value(1), QStringList({"frm_kbDetail", "BasedOnTicket"}));

    // A ticket without an article opens the article at once.
    list.select(1001);
    // The returned pointer is not needed: the window is still open and is bound to ticket 1001, so
    // w goes on referring to it.
    openTicket(s, QStringLiteral("EditMode"));
    w->cmd_kbAdd->click();
    QCOMPARE(opened.value(2), QStringList({"frm_kbDetail", "BasedOnTicket"}));
    w->cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1014});
    // Both prompts came from ticket 1000. Ticket 1001 and the help command added none.
    QCOMPARE(s.ctx.messages.texts().size(), 2);
}

// The close box drops a typed change only after asking, as Esc does; nothing is stored.
void TestTicketDetail::closeBoxAsksBeforeDroppingAChange()
{
    CV_TICKET_SESSION(s);
    TicketSource list(QStringLiteral("frm_helpDeskList"), QStringLiteral("ctList1"));
    QPointer<frm_helpDeskDetail> w = editTicket(s, list, 1001);
    QVERIFY(w);
    // The stored hours are read before the change, so the check afterwards compares with the real
    // earlier value, whatever it is, null included.
    const QString stored = ticketValue(s, 1001, QStringLiteral("eventHours"));
    closeBoxAsksAboutTheChange(s, *w, *w->txt_eventHours, QStringLiteral("7.5"));
    QCOMPARE(ticketValue(s, 1001, QStringLiteral("eventHours")), stored);
    // The history is checked separately, since a dropped change could leave the column alone and
    // still be mentioned there.
    QCOMPARE(ticketValue(s, 1001, QStringLiteral("eventHistory")).contains(QLatin1String("7.5")), false);
}

QTEST_MAIN(TestTicketDetail)
#include "tst_ticket_detail.moc"
