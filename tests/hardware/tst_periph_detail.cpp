#include "comp_detail_stand_in.h"
#include "drop_down.h"
#include "frm_periphDetail.h"
#include "frm_periphList.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using hardware::frm_periphDetail;
using hardware::frm_periphList;

namespace {

const QString Header = QStringLiteral("TIME STAMP: [^\r\n]+ -- Modified by guest\r\n");

// The session logged in, the windows registered, and the peripheral list open with
// the given peripheral as its current row.
struct Opened {
    explicit Opened(StartUp &s) : s(s)
    {
        logInAsGuest(s);
        hardware::registerWindows(*s.session);
    }

    frm_periphList &list(const QString &current = QString())
    {
        s.session->openWindow(QStringLiteral("frm_periphList"), {QStringLiteral("toolBar")});
        auto &w = *qobject_cast<frm_periphList *>(ctl::findForm(QStringLiteral("frm_periphList")));
        w.ListBoxSource();
        w.ctList1->setSelectedRow(w.ctList1->findRow(current, -1, 1, false));
        return w;
    }

    frm_periphDetail &detail(const QString &mode)
    {
        s.session->openWindow(QStringLiteral("frm_periphDetail"), {mode});
        auto *w = qobject_cast<frm_periphDetail *>(ctl::findForm(QStringLiteral("frm_periphDetail")));
        if (!w)
            qFatal("the peripheral window did not open");
        return *w;
    }

    // The peripheral window on the list's row of that tag, in "EditMode".
    frm_periphDetail &edit(const QString &tag)
    {
        list(tag);
        return detail(QStringLiteral("EditMode"));
    }

    QStringList row(const QString &tag, const QString &columns)
    {
        const auto rows = db::textRows(s.backEndConnection(), QStringLiteral("SELECT ") + columns
                                                                  + QStringLiteral(" FROM Peripheral WHERE periphTag = '")
                                                                  + tag + u'\'');
        return rows.empty() ? QStringList() : rows.front();
    }

    QString history(const QString &tag) { return row(tag, QStringLiteral("periphHistory")).value(0); }

    QStringList ticketsOf(const QString &tag)
    {
        return firstColumn(s.backEndConnection(), QStringLiteral("SELECT EventNo FROM Event WHERE eventPeriphTag = '") + tag
                                                      + QStringLiteral("' ORDER BY EventNo"));
    }

    StartUp &s;
};

void type(QLineEdit *box, const QString &text)
{
    box->setText(text);
}

void pick(ctl::DropDown *combo, const QString &entry)
{
    combo->setCurrentIndex(combo->findRow(entry));
}

// The block of one save: the header and exactly these lines.
void verifyBlock(const QString &history, const QString &before, const QString &lines)
{
    const QRegularExpression block(QStringLiteral("^") + QRegularExpression::escape(before) + Header
                                   + QRegularExpression::escape(lines) + u'$');
    QVERIFY2(block.match(history).hasMatch(), qPrintable(history));
}

}

class TestPeriphDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensInItsModes_data();
    void opensInItsModes();
    void addedPeripheralsHaveNoHistory_data() { testdb::addEngineRows(); }
    void addedPeripheralsHaveNoHistory();
    void changeWritesOneBlock_data() { testdb::addEngineRows(); }
    void changeWritesOneBlock();
    void renameCarriesTheTickets_data();
    void renameCarriesTheTickets();
    void renameOntoATagInUseChangesNothing_data() { testdb::addEngineRows(); }
    void renameOntoATagInUseChangesNothing();
    void storedComputerMissingFromTheList_data() { testdb::addEngineRows(); }
    void storedComputerMissingFromTheList();
    void userOfTheComputer_data();
    void userOfTheComputer();
    void closeBoxAsksBeforeDroppingAChange_data() { testdb::addEngineRows(); }
    void closeBoxAsksBeforeDroppingAChange();
};

void TestPeriphDetail::opensInItsModes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("save");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, edit", qPrintable(e)) << e << "EditMode" << "MN-0002" << "PC-0003" << "Change/Close";
        QTest::addRow("%s, from the computer", qPrintable(e)) << e << "FromCompDetail" << "MN-0001" << "PC-0001"
                                                              << "Change/Close";
        QTest::addRow("%s, add", qPrintable(e)) << e << "AddMode" << "" << "" << "Add/Close";
        QTest::addRow("%s, edit word in other case adds", qPrintable(e)) << e << "editmode" << "" << "" << "Add/Close";
    }
}

// Each mode opens its row: the peripheral list's current row, the computer window's
// current peripheral, or a new row; the save button and Add follow the mode; the
// computer list shows the row's computer, the ticket list its tickets, the lists
// close-by are refilled when the window closes.
void TestPeriphDetail::opensInItsModes()
{
    CV_START_UP(s);
    QFETCH(QString, mode);
    QFETCH(QString, tag);
    QFETCH(QString, computer);
    QFETCH(QString, save);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Event SET eventPeriphTag = 'MN-0002' WHERE EventNo IN (1000, 1002)"));
    CompDetailStandIn compWindow(QStringLiteral("PC-0001"));
    compWindow.lst_allocatedPeripherals->addRow(QStringLiteral("MN-0001"));
    compWindow.lst_allocatedPeripherals->setSelectedRow(0);
    o.list(QStringLiteral("MN-0002"));

    frm_periphDetail &w = o.detail(mode);
    QCOMPARE(w.windowTitle(), QStringLiteral("Peripheral Details"));
    QCOMPARE(w.txt_periphTag->text(), tag);
    QCOMPARE(w.cmb_periphCompTag->currentText(), computer);
    QCOMPARE(w.cmd_close->text(), save);
    const bool adding = save == QLatin1String("Add/Close");
    QCOMPARE(w.cmd_add->isVisibleTo(&w), adding);
    QCOMPARE(w.cmd_suggest->isEnabled(), adding);
    QCOMPARE(w.tab_periphDetail->currentIndex(), 0);
    QCOMPARE(w.lbl_periphTag->text(), QStringLiteral("Peripheral Tag"));
    QCOMPARE(w.lbl_periphCompTag->text(), QStringLiteral("Attached to Computer"));
    QCOMPARE(w.lst_problemHistory->rowCount(), tag == QLatin1String("MN-0002") ? 2 : 0);
    if (tag == QLatin1String("MN-0002"))
        QCOMPARE(w.lst_problemHistory->cellText(0, 1), QStringLiteral("1002")); // newest first
    // The computer list offers no computer, then every computer.
    QCOMPARE(w.cmb_periphCompTag->columnText(0, 0), QString());
    QCOMPARE(w.cmb_periphCompTag->listCount(), 5);
    if (tag == QLatin1String("MN-0001"))
        QCOMPARE(w.txt_warrantyExpires->text(), QStringLiteral("3/14/2006"));
    if (adding)
        QVERIFY(!w.chk_periphLease->isChecked());

    const int refills = compWindow.peripheralRefills;
    w.cmd_cancel->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_periphDetail")));
    QCOMPARE(compWindow.peripheralRefills, refills + 1);
    QCOMPARE(o.row(QStringLiteral("MN-0002"), QStringLiteral("periphCompTag")), QStringList{"PC-0003"});
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// Add stores a peripheral and starts the next, "Add/Close" stores the last one; none
// gets a history, and the open list shows each one stored. Their first change starts
// the history with its header.
void TestPeriphDetail::addedPeripheralsHaveNoHistory()
{
    CV_START_UP(s);
    Opened o(s);
    frm_periphList &list = o.list();
    frm_periphDetail &w = o.detail(QStringLiteral("AddMode"));
    type(w.txt_periphTag, QStringLiteral("SC-0001"));
    pick(w.cmb_periphClass, QStringLiteral("Scanner"));
    w.cmd_add->click();
    QVERIFY(list.ctList1->findRow(QStringLiteral("SC-0001"), -1, 1, false) >= 0);
    QCOMPARE(w.txt_periphTag->text(), QString());
    QVERIFY(w.cmd_suggest->isEnabled());
    w.cmd_suggest->click();
    // The tail of the greatest tag plus one, without its leading zeros.
    QCOMPARE(w.txt_periphTag->text(), QStringLiteral("SC-2"));
    w.cmd_add->click();
    // A new row needs its tag.
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Peripheral Tag is a required field."});
    QVERIFY(w.isLoaded());
    type(w.txt_periphTag, QStringLiteral("SC-0003"));
    w.cmd_close->click();
    QVERIFY(!w.isLoaded());

    for (const char *tag : {"SC-0001", "SC-2", "SC-0003"})
        QCOMPARE(o.row(QLatin1String(tag), QStringLiteral("periphHistory, periphLease")), (QStringList{"", "false"}));
    QCOMPARE(o.row(QStringLiteral("SC-0001"), QStringLiteral("periphClass")), QStringList{"Scanner"});
    QCOMPARE(list.ctList1->rowCount(), 6);

    frm_periphDetail &again = o.edit(QStringLiteral("SC-2"));
    type(again.txt_periphSN, QStringLiteral("S2"));
    again.cmd_close->click();
    verifyBlock(o.history(QStringLiteral("SC-2")), QString(), QStringLiteral("Serial Number:  --> S2\r\n"));
}

// A change writes one block after the history there was: a line for each column
// changed, in the table's order, with the old and the new value (an emptied one
// stored as Null); a save without a change writes nothing.
void TestPeriphDetail::changeWritesOneBlock()
{
    CV_START_UP(s);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Peripheral SET periphHistory = 'first' WHERE periphTag = 'PR-0001'"));

    frm_periphDetail &unchanged = o.edit(QStringLiteral("PR-0001"));
    unchanged.cmd_close->click();
    QVERIFY(!unchanged.isLoaded());
    QCOMPARE(o.history(QStringLiteral("PR-0001")), QStringLiteral("first"));

    frm_periphDetail &w = o.edit(QStringLiteral("PR-0001"));
    type(w.txt_periphSN, QString());
    pick(w.cmb_periphCompTag, QStringLiteral("PC-0002"));
    type(w.txt_periphWarrantyLength, QStringLiteral("24"));
    w.chk_periphLease->click();
    w.cmd_close->click();
    QVERIFY(!w.isLoaded());
    verifyBlock(o.history(QStringLiteral("PR-0001")), QStringLiteral("first\r\n"),
                QStringLiteral("Attached to Computer:  --> PC-0002\r\n"
                               "Serial Number: LP4001 --> \r\n"
                               "Warranty (Months): 12 --> 24\r\n"
                               "Leased: False --> True\r\n"));
    QCOMPARE(o.row(QStringLiteral("PR-0001"), QStringLiteral("periphCompTag, periphWarrantyLength")),
             (QStringList{"PC-0002", "24"}));
    const auto snIsNull = db::textRows(s.backEndConnection(),
                                       QStringLiteral("SELECT COUNT(*) FROM Peripheral WHERE periphTag = 'PR-0001' AND "
                                                      "periphSN IS NULL"));
    QCOMPARE(snIsNull.front().value(0), QStringLiteral("1"));

    // Choosing no computer detaches the peripheral.
    frm_periphDetail &detach = o.edit(QStringLiteral("PR-0001"));
    pick(detach.cmb_periphCompTag, QString());
    detach.cmd_close->click();
    QVERIFY(o.history(QStringLiteral("PR-0001")).endsWith(QStringLiteral("Attached to Computer: PC-0002 --> \r\n")));
    QCOMPARE(o.row(QStringLiteral("PR-0001"), QStringLiteral("periphCompTag")), QStringList{""});
}

void TestPeriphDetail::renameCarriesTheTickets_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("newTag");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, another tag", qPrintable(e)) << e << "PR-0100";
        QTest::addRow("%s, letter case only", qPrintable(e)) << e << "pr-0001";
        QTest::addRow("%s, apostrophe", qPrintable(e)) << e << "PR'0001";
    }
}

// A new tag reaches the tickets of the peripheral with the row, and the history
// records it.
void TestPeriphDetail::renameCarriesTheTickets()
{
    CV_START_UP(s);
    QFETCH(QString, newTag);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Event SET eventPeriphTag = 'PR-0001' WHERE EventNo IN (1001, 1002)"));
    frm_periphDetail &w = o.edit(QStringLiteral("PR-0001"));
    QCOMPARE(w.lst_problemHistory->rowCount(), 2);
    type(w.txt_periphTag, newTag);
    w.cmd_close->click();
    QVERIFY(!w.isLoaded());

    QString quoted = newTag;
    quoted.replace(u'\'', QStringLiteral("''"));
    const auto tickets = db::textRows(s.backEndConnection(),
                                      QStringLiteral("SELECT eventPeriphTag FROM Event WHERE EventNo IN (1001, 1002)"));
    QCOMPARE(tickets.size(), size_t(2));
    for (const QStringList &t : tickets)
        QCOMPARE(t.value(0), newTag); // as now written, letter case and all
    const auto stored = db::textRows(s.backEndConnection(), QStringLiteral("SELECT periphTag, periphHistory FROM Peripheral "
                                                                           "WHERE periphTag = '")
                                                                + quoted + u'\'');
    QCOMPARE(stored.front().value(0), newTag);
    verifyBlock(stored.front().value(1), QString(), QStringLiteral("Peripheral Tag: PR-0001 --> ") + newTag + "\r\n");
}

// The tag of another peripheral is refused by the store: the tickets keep the old
// tag, nothing is stored, and No leaves the window open; another tag then saves with
// one block that lists the edit once.
void TestPeriphDetail::renameOntoATagInUseChangesNothing()
{
    CV_START_UP(s);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Event SET eventPeriphTag = 'PR-0001' WHERE EventNo = 1002"));
    frm_periphDetail &w = o.edit(QStringLiteral("PR-0001"));
    type(w.txt_periphTag, QStringLiteral("MN-0001"));
    type(w.txt_periphIPAddr, QStringLiteral("10.0.0.9"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();

    const ctl::Prompt &box = s.ctx.messages.prompts().at(0);
    QVERIFY2(box.text.endsWith(QStringLiteral("\n\nDo you wish to cancel this update and close the form?")),
             qPrintable(box.text));
    QCOMPARE(box.buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(box.defaultButton, ctl::MsgDefault::Button2);
    QVERIFY(w.isLoaded());
    QCOMPARE(o.ticketsOf(QStringLiteral("PR-0001")), QStringList{"1002"});
    QCOMPARE(o.row(QStringLiteral("PR-0001"), QStringLiteral("periphIPAddr, periphHistory")), (QStringList{"", ""}));
    QCOMPARE(o.row(QStringLiteral("MN-0001"), QStringLiteral("periphCompTag, periphSN")), (QStringList{"PC-0001", "V17-118"}));

    type(w.txt_periphTag, QStringLiteral("PR-0200"));
    w.cmd_close->click();
    QVERIFY(!w.isLoaded());
    QCOMPARE(o.ticketsOf(QStringLiteral("PR-0200")), QStringList{"1002"});
    verifyBlock(o.history(QStringLiteral("PR-0200")), QString(),
                QStringLiteral("Peripheral Tag: PR-0001 --> PR-0200\r\n"
                               "IP Address:  --> 10.0.0.9\r\n"));
    QVERIFY(o.row(QStringLiteral("PR-0001"), QStringLiteral("periphTag")).isEmpty());
}

// A stored computer that is no longer among the computers is still shown and kept:
// a save of another change neither detaches the peripheral nor logs the computer.
void TestPeriphDetail::storedComputerMissingFromTheList()
{
    CV_START_UP(s);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Peripheral SET periphCompTag = 'GONE-01' WHERE periphTag = 'MN-0001'"));
    frm_periphDetail &w = o.edit(QStringLiteral("MN-0001"));
    QCOMPARE(w.cmb_periphCompTag->currentText(), QStringLiteral("GONE-01"));
    w.cmb_periphCompTag->setFocus();
    type(w.txt_periphIPAddr, QStringLiteral("10.0.0.7"));
    w.txt_periphIPAddr->setFocus();
    w.cmd_close->click();
    QCOMPARE(o.row(QStringLiteral("MN-0001"), QStringLiteral("periphCompTag")), QStringList{"GONE-01"});
    verifyBlock(o.history(QStringLiteral("MN-0001")), QString(), QStringLiteral("IP Address:  --> 10.0.0.7\r\n"));

    // The user of a computer that does not exist cannot be shown.
    frm_periphDetail &again = o.edit(QStringLiteral("MN-0001"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    again.cmd_userInfo->click();
    QVERIFY(s.ctx.messages.texts().last().startsWith(QStringLiteral("Discrepancy error!")));
    again.cmd_cancel->click();
}

void TestPeriphDetail::userOfTheComputer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("card");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, computer with a user", qPrintable(e)) << e << "MN-0001" << "" << "mjones";
        QTest::addRow("%s, computer without a user", qPrintable(e))
            << e << "MN-0002" << "The selected computer does not have an associated UserID." << "";
        QTest::addRow("%s, no computer", qPrintable(e)) << e << "PR-0001" << "No Attached to Computer was selected!" << "";
    }
}

// The contact card shows the user of the peripheral's computer.
void TestPeriphDetail::userOfTheComputer()
{
    CV_START_UP(s);
    QFETCH(QString, tag);
    QFETCH(QString, message);
    QFETCH(QString, card);
    Opened o(s);
    s.backEnd(QStringLiteral("UPDATE Computer SET compUserID = 'mjones' WHERE compTag = 'PC-0001'"));
    s.backEnd(QStringLiteral("UPDATE Computer SET compUserID = NULL WHERE compTag = 'PC-0003'"));
    QStringList cards;
    s.session->setWindowOpener(QStringLiteral("frm_userSnapshot"), [&cards](const QStringList &args) { cards << args; });
    frm_periphDetail &w = o.edit(tag);
    if (!message.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_userInfo->click();
    QCOMPARE(s.ctx.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(cards, card.isEmpty() ? QStringList() : QStringList{card});
}

// The close box drops a typed change only after asking, as Esc does; nothing is stored
// and the window, kept for the run, is unloaded.
void TestPeriphDetail::closeBoxAsksBeforeDroppingAChange()
{
    CV_START_UP(s);
    Opened o(s);
    frm_periphDetail &w = o.edit(QStringLiteral("PR-0001"));
    closeBoxAsksAboutTheChange(s, w, *w.txt_periphIPAddr, QStringLiteral("10.0.0.9"));
    QVERIFY(!w.isLoaded());
    QCOMPARE(o.row(QStringLiteral("PR-0001"), QStringLiteral("periphIPAddr, periphHistory")), (QStringList{"", ""}));
}

QTEST_MAIN(TestPeriphDetail)
#include "tst_periph_detail.moc"
