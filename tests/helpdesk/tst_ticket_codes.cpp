#include "drop_down.h"
#include "frm_eventPriorityDetail.h"
#include "frm_eventTypeDetail.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"
#include "register_list.h"
#include "window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using ctl::MsgAnswer;

Q_DECLARE_METATYPE(ctl::MsgAnswer)

namespace {

// What the tests need to know of the ticket priorities or the ticket types.
struct Code {
    QString kind;
    QString list;
    QString window;
    QString table;
    QString activeColumn;
    QString eventColumn; // the ticket's copy of the name
    QString keyCaption;
    QString listCaption;
    QString taken; // a name in the sample, in other letter case
};

const Code &codeNamed(const QString &kind)
{
    static const QList<Code> codes{
        {"priority", "frm_eventPriorityList", "frm_eventPriorityDetail", "EventPriority", "EventPriorityActive",
         "EventPriority", "Priority", "Ticket Priorities", "medium"},
        {"type", "frm_eventTypeList", "frm_eventTypeDetail", "eventType", "eventTypeActive", "EventType", "Ticket Type",
         "Ticket Type List", "NETWORK"},
    };
    for (const Code &c : codes)
        if (c.kind == kind)
            return c;
    qFatal("no code %s", qPrintable(kind));
}

QString lit(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// Tickets 9001 to 9003 carry Alpha's, 9004 carries Beta and 9005 a name of the
// sample ("Low" or "Account"); both new names are active, Alpha's ranked first and
// Beta last among the priorities.
const QList<int> Tickets{9001, 9002, 9003, 9004, 9005};

void addCodesAndTickets(StartUp &s, const Code &c)
{
    const db::Dialect &d = s.backEndConnection().dialect();
    const QString rank = c.kind == QLatin1String("priority") ? QStringLiteral(", EventPriorityRank") : QString();
    const auto insert = [&](const QString &name, int position) {
        s.backEnd(QStringLiteral("INSERT INTO %1 (%1, %2%3) VALUES (%4, %5%6)")
                      .arg(c.table, c.activeColumn, rank, lit(name), d.flagLiteral(true),
                           rank.isEmpty() ? QString() : QStringLiteral(", %1").arg(position)));
    };
    insert(QStringLiteral("Alpha's"), 0);
    insert(QStringLiteral("Beta"), 9);
    const QString other = c.kind == QLatin1String("priority") ? QStringLiteral("Low") : QStringLiteral("Account");
    for (int no : Tickets) {
        const QString name = no <= 9003 ? QStringLiteral("Alpha's") : no == 9004 ? QStringLiteral("Beta") : other;
        s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, EventUserID, %1) VALUES (%2, 'mjones', %3)")
                      .arg(c.eventColumn)
                      .arg(no)
                      .arg(lit(name)));
    }
}

// "9001=Alpha's" for each ticket above, Null as "<Null>".
QStringList ticketsOf(StartUp &s, const Code &c)
{
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT EventNo || '=' || COALESCE(%1, '<Null>') FROM Event WHERE EventNo >= 9001 "
                                      "ORDER BY EventNo")
                           .arg(c.eventColumn));
}

QStringList ticketsCarrying(const QList<std::pair<int, QString>> &names)
{
    QStringList rows;
    for (const auto &[no, name] : names)
        rows << QString::number(no) + QLatin1Char('=') + name;
    return rows;
}

// The names of the table with their flag: "Beta active", "Zeta inactive".
QStringList codeRows(StartUp &s, const Code &c)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT %1, %2 FROM %1 ORDER BY %1").arg(c.table, c.activeColumn), s.backEndConnection());
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        rows << rs.field(0).value().toString() + (rs.field(1).value().toBool() ? QStringLiteral(" active")
                                                                                : QStringLiteral(" inactive"));
    return rows;
}

// Logged in as guest with the help-desk windows registered, the names and tickets
// above added, and the list open through its opener as the main window opens it.
lists::RegisterList *openList(StartUp &s, const Code &c)
{
    logInAsGuest(s);
    helpdesk::registerWindows(*s.session);
    addCodesAndTickets(s, c);
    s.session->openWindow(c.list);
    return qobject_cast<lists::RegisterList *>(ctl::findForm(c.list));
}

void selectKeys(lists::RegisterList &w, const QStringList &keys)
{
    w.ctList1->setCurrentRow(w.ctList1->findRow(keys.value(0), -1, 1, false));
    for (const QString &k : keys)
        w.ctList1->setRowSelected(w.ctList1->findRow(k, -1, 1, false), true);
}

// The record window opened by the list's Edit on the key.
lists::RegisterWindow *editKey(lists::RegisterList &list, const Code &c, const QString &key)
{
    selectKeys(list, {key});
    list.cmd_edit->click();
    return qobject_cast<lists::RegisterWindow *>(ctl::findForm(c.window));
}

// The columns engine, kind and the extra ones, and one row per engine and kind for
// each case: its name, then its extra columns' texts.
void addKindRows(std::initializer_list<const char *> extraColumns, const QList<QStringList> &cases)
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const char *column : extraColumns)
        QTest::addColumn<QString>(column);
    for (const QString &engine : testdb::engines())
        for (const char *kind : {"priority", "type"})
            for (const QStringList &values : cases) {
                QTestData &row = QTest::addRow("%s/%s/%s", qPrintable(engine), kind, qPrintable(values.first()))
                                 << engine << QString::fromLatin1(kind);
                for (qsizetype i = 1; i < values.size(); ++i)
                    row << values[i];
            }
}

}

class TestTicketCodes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // A window left open by a failed test must not serve the next test's session.
    void cleanup()
    {
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<lists::RegisterWindow *>(w) || qobject_cast<lists::RegisterList *>(w))
                left << w;
        for (const QPointer<QWidget> &w : left)
            delete w.data();
    }

    void listsShowActiveOrInactive_data();
    void listsShowActiveOrInactive();
    void renameRewritesEveryTicket_data();
    void renameRewritesEveryTicket();
    void failedRenameChangesNothing_data();
    void failedRenameChangesNothing();
    void deleteNullsOrDeactivates_data();
    void deleteNullsOrDeactivates();
    void refusedDeleteKeepsItsTickets_data() { addKindRows({}, {{"refused at the second name"}}); }
    void refusedDeleteKeepsItsTickets();
    void newNameStartsActiveAndIsRequired_data() { addKindRows({}, {{"add and next"}}); }
    void newNameStartsActiveAndIsRequired();
    void rankStepsAndIsANumber_data() { testdb::addEngineRows(); }
    void rankStepsAndIsANumber();
    void typeOffersTechniciansAndKeepsAddresses_data() { testdb::addEngineRows(); }
    void typeOffersTechniciansAndKeepsAddresses();
    void failedReopeningCloses_data() { addKindRows({}, {{"table gone"}}); }
    void failedReopeningCloses();
};

void TestTicketCodes::listsShowActiveOrInactive_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("active"); // in the list's order
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s/priority", qPrintable(engine))
            << engine << "priority" << QStringList{"Alpha's", "High", "Medium", "Low", "Beta"};
        QTest::addRow("%s/type", qPrintable(engine))
            << engine << "type" << QStringList{"Account", "Alpha's", "Beta", "Hardware", "Network", "Software"};
    }
}

// The list opens on the active names, priorities by rank and types by name, under its
// caption in a window of fixed size; Inactive shows the others; each refill keeps the
// row position.
void TestTicketCodes::listsShowActiveOrInactive()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QStringList, active);
    const Code &c = codeNamed(kind);
    lists::RegisterList *w = openList(s, c);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), c.listCaption);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->opt_inActive->text(), QStringLiteral("Inactive "));
    QCOMPARE(shownKeys(*w), active);
    QCOMPARE(w->ctList1->currentRow(), 0);

    s.backEnd(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %1 = 'Beta'").arg(c.table, c.activeColumn));
    w->opt_inActive->click();
    QCOMPARE(shownKeys(*w), QStringList{"Beta"});
    w->opt_active->click();
    active.removeOne(QStringLiteral("Beta"));
    QCOMPARE(shownKeys(*w), active);
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

void TestTicketCodes::renameRewritesEveryTicket_data()
{
    addKindRows({"newName"}, {{"renamed", "Critical"}, {"letter case only", "ALPHA'S"}, {"apostrophes", "Now 'Now'"}});
}

// Change/Close with a new name rewrites it, exactly as typed, on every ticket that
// carried the old one, and nowhere else; the list shows the new name.
void TestTicketCodes::renameRewritesEveryTicket()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, newName);
    const Code &c = codeNamed(kind);
    lists::RegisterList *list = openList(s, c);
    QVERIFY(list);
    const QStringList before = ticketsOf(s, c);
    lists::RegisterWindow *w = editKey(*list, c, QStringLiteral("Alpha's"));
    QVERIFY(w);
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QVERIFY(w->cmd_add->isHidden());
    QCOMPARE(w->keyBox()->text(), QStringLiteral("Alpha's"));
    w->keyBox()->setText(newName);
    w->cmd_close->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    QVERIFY(!ctl::isFormLoaded(c.window));
    QStringList after = before;
    after.replaceInStrings(QStringLiteral("=Alpha's"), QLatin1Char('=') + newName);
    QCOMPARE(ticketsOf(s, c), after);
    const QStringList rows = codeRows(s, c);
    QVERIFY2(rows.contains(newName + QStringLiteral(" active")), qPrintable(rows.join(QLatin1Char(','))));
    QVERIFY(!rows.contains(QStringLiteral("Alpha's active")));
    QVERIFY(shownKeys(*list).contains(newName));
}

void TestTicketCodes::failedRenameChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // "ticket": a rule refuses ticket 9002; "taken": the new name is in use
    QTest::addColumn<MsgAnswer>("answer");
    for (const QString &engine : testdb::engines())
        for (const char *kind : {"priority", "type"}) {
            QTest::addRow("%s/%s/refused at the second ticket", qPrintable(engine), kind)
                << engine << kind << "ticket" << MsgAnswer::No;
            QTest::addRow("%s/%s/onto a name in use", qPrintable(engine), kind) << engine << kind << "taken" << MsgAnswer::Yes;
        }
}

// A refusal in the middle of the tickets, or the row's own save onto a name in use,
// leaves every ticket and the row as they were. No keeps the window with the typed
// name, and the next try, once the rule is gone, succeeds; Yes closes it.
void TestTicketCodes::failedRenameChangesNothing()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QFETCH(MsgAnswer, answer);
    const Code &c = codeNamed(kind);
    lists::RegisterList *list = openList(s, c);
    QVERIFY(list);
    const bool ticketRefused = refusal == QLatin1String("ticket");
    if (ticketRefused)
        refuse(s, QStringLiteral("UPDATE"), QStringLiteral("Event"), QStringLiteral("OLD.EventNo = 9002"));
    const QString newName = ticketRefused ? QStringLiteral("Critical") : c.taken;
    const QStringList tickets = ticketsOf(s, c);
    const QStringList rows = codeRows(s, c);
    lists::RegisterWindow *w = editKey(*list, c, QStringLiteral("Alpha's"));
    QVERIFY(w);
    w->keyBox()->setText(newName);
    s.ctx.messages.expect(answer);
    w->cmd_close->click();

    const QList<ctl::Prompt> prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts[0].icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(prompts[0].buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(prompts[0].defaultButton, ctl::MsgDefault::Button2);
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.+\n\nDo you wish to cancel this update and close the form\\?$"),
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(prompts[0].text)
                 .hasMatch(),
             qPrintable(prompts[0].text));
    QCOMPARE(ticketsOf(s, c), tickets);
    QCOMPARE(codeRows(s, c), rows);

    if (answer == MsgAnswer::Yes) {
        QVERIFY(!ctl::isFormLoaded(c.window));
        QCOMPARE(codeRows(s, c), rows);
        return;
    }
    QCOMPARE(ctl::findForm(c.window), w);
    QCOMPARE(w->keyBox()->text(), newName);
    stopRefusing(s, QStringLiteral("Event"));
    w->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(c.window));
    QStringList renamed = tickets;
    renamed.replaceInStrings(QStringLiteral("=Alpha's"), QLatin1Char('=') + newName);
    QCOMPARE(ticketsOf(s, c), renamed);
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

void TestTicketCodes::deleteNullsOrDeactivates_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<MsgAnswer>("answer");
    for (const QString &engine : testdb::engines())
        for (const char *kind : {"priority", "type"})
            for (const auto &[name, answer] : {std::pair{"Yes", MsgAnswer::Yes}, {"No", MsgAnswer::No}, {"Cancel", MsgAnswer::Cancel}})
                QTest::addRow("%s/%s/%s", qPrintable(engine), kind, name) << engine << kind << answer;
}

// With Alpha's and Beta selected: Yes leaves their tickets without a name and deletes
// them, No only deactivates them and leaves the tickets alone, Cancel writes nothing.
// Other names' tickets never change; the list is refilled after every answer.
void TestTicketCodes::deleteNullsOrDeactivates()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(MsgAnswer, answer);
    const Code &c = codeNamed(kind);
    lists::RegisterList *w = openList(s, c);
    QVERIFY(w);
    const QStringList tickets = ticketsOf(s, c);
    const QStringList rows = codeRows(s, c);
    const QStringList shown = shownKeys(*w);
    selectKeys(*w, {QStringLiteral("Alpha's"), QStringLiteral("Beta")});

    s.ctx.messages.expect(answer);
    w->cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{"Are you sure you want to Delete?\r\n\r\n"
                         "Deleting the item(s) will set this field to Null in related Records.  Deactivating the item will "
                         "remove it from the list of choices while preserving the values in the related table(s).\r\n\r\n"
                         "Select 'No' to only deactivate the selected item(s).  Select 'Yes' to delete the item(s)."});
    QCOMPARE(s.ctx.messages.prompts().first().defaultButton, ctl::MsgDefault::Button2);

    QStringList expectedTickets = tickets;
    QStringList expectedRows = rows;
    QStringList expectedShown = shown;
    if (answer != MsgAnswer::Cancel) {
        expectedShown.removeOne(QStringLiteral("Alpha's"));
        expectedShown.removeOne(QStringLiteral("Beta"));
        expectedRows.removeOne(QStringLiteral("Alpha's active"));
        expectedRows.removeOne(QStringLiteral("Beta active"));
    }
    if (answer == MsgAnswer::Yes) {
        expectedTickets.replaceInStrings(QRegularExpression(QStringLiteral("=(Alpha's|Beta)$")), QStringLiteral("=<Null>"));
    } else if (answer == MsgAnswer::No) {
        expectedRows << QStringLiteral("Alpha's inactive") << QStringLiteral("Beta inactive");
        std::sort(expectedRows.begin(), expectedRows.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    QCOMPARE(ticketsOf(s, c), expectedTickets);
    QCOMPARE(codeRows(s, c), expectedRows);
    QCOMPARE(shownKeys(*w), expectedShown);
    QCOMPARE(s.ctx.messages.texts().size(), 1);
}

// The back-end refuses to delete Beta after its ticket was cleared: Alpha's, before
// it, stays deleted with its tickets cleared; Beta and its ticket are as they were.
// The error is shown and the list is not refilled.
void TestTicketCodes::refusedDeleteKeepsItsTickets()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    const Code &c = codeNamed(kind);
    lists::RegisterList *w = openList(s, c);
    QVERIFY(w);
    refuse(s, QStringLiteral("DELETE"), c.table, QStringLiteral("OLD.%1 = 'Beta'").arg(c.table));
    const QStringList shown = shownKeys(*w);
    QStringList rows = codeRows(s, c);
    selectKeys(*w, {QStringLiteral("Alpha's"), QStringLiteral("Beta")});

    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_delete->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    const ctl::Prompt &error = s.ctx.messages.prompts().at(1);
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.*refused")).match(error.text).hasMatch(), qPrintable(error.text));
    QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);

    QCOMPARE(ticketsOf(s, c),
             ticketsCarrying({{9001, "<Null>"}, {9002, "<Null>"}, {9003, "<Null>"}, {9004, "Beta"},
                              {9005, kind == QLatin1String("priority") ? "Low" : "Account"}}));
    rows.removeOne(QStringLiteral("Alpha's active"));
    QCOMPARE(codeRows(s, c), rows);
    QCOMPARE(shownKeys(*w), shown);
}

// Add saves the new name and starts the next one, active, in the same window; an
// empty name is asked for under its caption; "editmode" in other letter case is not
// the edit mode word.
void TestTicketCodes::newNameStartsActiveAndIsRequired()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    const Code &c = codeNamed(kind);
    lists::RegisterList *list = openList(s, c);
    QVERIFY(list);
    selectKeys(*list, {QStringLiteral("Beta")});
    s.session->openWindow(c.window, {QStringLiteral("editmode")});
    auto *w = qobject_cast<lists::RegisterWindow *>(ctl::findForm(c.window));
    QVERIFY(w);
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(!w->cmd_add->isHidden());
    QCOMPARE(w->keyBox()->text(), QString());
    QLabel *keyLabel = w->label(QStringLiteral("lbl_") + c.table);
    QCOMPARE(keyLabel->text(), c.keyCaption);
    QCOMPARE(keyLabel->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    QCOMPARE(w->flagBox->text(), QStringLiteral("Active"));

    for (const QString &name : {QStringLiteral("Gamma"), QStringLiteral("Delta")}) {
        QVERIFY(w->flagBox->isChecked());
        w->keyBox()->setText(name);
        w->cmd_add->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList{});
        QVERIFY(shownKeys(*list).contains(name));
        QVERIFY(w->keyBox()->text().isEmpty());
    }
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{c.keyCaption + QStringLiteral(" is a required field.")});
    QCOMPARE(ctl::findForm(c.window), w);
    w->cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(c.window));
    const QStringList rows = codeRows(s, c);
    QVERIFY(rows.contains(QStringLiteral("Gamma active")) && rows.contains(QStringLiteral("Delta active")));
    QCOMPARE(rows.size(), codeNamed(kind).kind == QLatin1String("priority") ? 7 : 8);
}

// "+" in an empty rank gives 1 and "-" never takes it below 0; letters are refused
// as the box is left, and Cancel still closes the window without saving.
void TestTicketCodes::rankStepsAndIsANumber()
{
    CV_START_UP(s);
    const Code &c = codeNamed(QStringLiteral("priority"));
    lists::RegisterList *list = openList(s, c);
    QVERIFY(list);
    lists::RegisterWindow *found = editKey(*list, c, QStringLiteral("Beta"));
    auto *w = qobject_cast<frm_eventPriorityDetail *>(found);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Ticket Priority Details"));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    s.backEnd(QStringLiteral("UPDATE EventPriority SET EventPriorityRank = NULL WHERE EventPriority = 'Beta'"));
    w->cmd_cancel->click();
    w = qobject_cast<frm_eventPriorityDetail *>(editKey(*list, c, QStringLiteral("Beta")));
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    w->txt_eventPriorityRank->setFocus();
    QTRY_VERIFY(w->txt_eventPriorityRank->hasFocus());
    QTest::keyClick(w->txt_eventPriorityRank, Qt::Key_Plus);
    QCOMPARE(w->txt_eventPriorityRank->text(), QStringLiteral("1"));
    QTest::keyClick(w->txt_eventPriorityRank, Qt::Key_Minus);
    QTest::keyClick(w->txt_eventPriorityRank, Qt::Key_Minus);
    QCOMPARE(w->txt_eventPriorityRank->text(), QStringLiteral("0"));
    w->cmd_close->click();
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT EventPriorityRank FROM EventPriority WHERE "
                                                               "EventPriority = 'Beta'")),
             QStringList{"0"});

    w = qobject_cast<frm_eventPriorityDetail *>(editKey(*list, c, QStringLiteral("Beta")));
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->txt_eventPriorityRank->setFocus();
    QTRY_VERIFY(w->txt_eventPriorityRank->hasFocus());
    w->txt_eventPriorityRank->selectAll();
    QTest::keyClicks(w->txt_eventPriorityRank, QStringLiteral("ab"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->txt_eventPriority->setFocus();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Please insert a numeric value in this field."});
    QTRY_COMPARE(QApplication::focusWidget(), w->txt_eventPriorityRank);
    w->cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(c.window));
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT EventPriorityRank FROM EventPriority WHERE "
                                                               "EventPriority = 'Beta'")),
             QStringList{"0"});
}

// The technician drop-down offers each technician once, in user-id order, without a
// blank entry; a type saves without one. The e-mail box takes at most 255 characters
// as stored, a line break counting two, and Enter in it starts a new line.
void TestTicketCodes::typeOffersTechniciansAndKeepsAddresses()
{
    CV_START_UP(s);
    const Code &c = codeNamed(QStringLiteral("type"));
    lists::RegisterList *list = openList(s, c);
    QVERIFY(list);
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userTech = -1 WHERE userID = 'aobrien'"));
    list->cmd_add->click();
    auto *w = qobject_cast<frm_eventTypeDetail *>(ctl::findForm(c.window));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Ticket Type Details"));
    QStringList offered;
    for (int i = 0; i < w->cmb_eventTypeAssign->listCount(); ++i)
        offered << w->cmb_eventTypeAssign->columnText(i, 0);
    QCOMPARE(offered, (QStringList{"aobrien", "guest", "jsmith"}));
    QVERIFY(w->cmb_eventTypeAssign->isPickOnly());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lbl_note"))->text(),
             QStringLiteral("Note:  If multiple email addresses are entered, they must be separated by semicolons."));
    QCOMPARE(w->label(QStringLiteral("lbl_eventTypeEmail"))->text(), QStringLiteral("E-mail Addresses"));

    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->txt_eventType->setText(QStringLiteral("Printer"));
    w->txt_eventTypeEmail->setFocus();
    QTRY_VERIFY(w->txt_eventTypeEmail->hasFocus());
    QTest::keyClicks(w->txt_eventTypeEmail, QStringLiteral("a@example.com;"));
    QTest::keyClick(w->txt_eventTypeEmail, Qt::Key_Return);
    QVERIFY(w->txt_eventTypeEmail->hasFocus());
    QTest::keyClicks(w->txt_eventTypeEmail, QString(260, QLatin1Char('b')));
    // 14 characters, CR LF, then 239 of the b's.
    QCOMPARE(w->txt_eventTypeEmail->toPlainText(), QStringLiteral("a@example.com;\n") + QString(239, QLatin1Char('b')));
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    QVERIFY(!ctl::isFormLoaded(c.window));
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT COALESCE(eventTypeAssign, '<Null>') || '/' || eventTypeEmail FROM eventType "
                                        "WHERE eventType = 'Printer'")),
             QStringList{QStringLiteral("<Null>/a@example.com;\r\n") + QString(239, QLatin1Char('b'))});

    // A default technician picked is kept; one who has lost the right stays on offer
    // for the type that names him, so that saving keeps him.
    s.backEnd(QStringLiteral("UPDATE eventType SET eventTypeAssign = 'mjones' WHERE eventType = 'Printer'"));
    list->ctList1->setCurrentRow(list->ctList1->findRow(QStringLiteral("Printer"), -1, 1, false));
    list->cmd_edit->click();
    w = qobject_cast<frm_eventTypeDetail *>(ctl::findForm(c.window));
    QVERIFY(w);
    QCOMPARE(w->cmb_eventTypeAssign->currentText(), QStringLiteral("mjones"));
    w->txt_eventType->setText(QStringLiteral("Printers"));
    w->cmd_close->click();
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT eventTypeAssign FROM eventType WHERE eventType = 'Printers'")),
             QStringList{"mjones"});
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

// Opened again while shown, on a table it can no longer read, the window shows the
// error and closes as Cancel closes it, its layout saved, rather than staying open
// on a row it could not read.
void TestTicketCodes::failedReopeningCloses()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    const Code &c = codeNamed(kind);
    lists::RegisterList *list = openList(s, c);
    QVERIFY(list);
    list->close();
    s.session->openWindow(c.window, {QStringLiteral("AddMode")});
    QVERIFY(ctl::findForm(c.window));
    s.backEnd(QStringLiteral("ALTER TABLE %1 RENAME TO %1Gone").arg(c.table));

    s.ctx.messages.expect(MsgAnswer::Ok);
    s.session->openWindow(c.window, {QStringLiteral("AddMode")});
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.")).match(s.ctx.messages.texts().at(0)).hasMatch(),
             qPrintable(s.ctx.messages.texts().at(0)));
    QVERIFY(!ctl::isFormLoaded(c.window));
    QCOMPARE(firstColumn(s.session->localConn,
                         QStringLiteral("SELECT formName FROM tbl_formLayout WHERE formName = '%1'").arg(c.window)),
             QStringList{c.window});
}

QTEST_MAIN(TestTicketCodes)
#include "tst_ticket_codes.moc"
