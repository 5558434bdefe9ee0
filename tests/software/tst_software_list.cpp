#include "error.h"
#include "frm_compList.h"
#include "frm_softwareList.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "software_windows.h"
#include "window_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using software::frm_softwareList;

namespace {

const QString NoSelection = QStringLiteral("No selection was made.");
const QString DeleteQuestion = QStringLiteral("Are you sure you wish to delete the selected item(s)?");

// The software list open on the logged-in session, with the software and computer
// windows registered.
frm_softwareList &openList(StartUp &s)
{
    hardware::registerWindows(*s.session);
    software::registerWindows(*s.session);
    s.session->openWindow(QStringLiteral("frm_softwareList"));
    auto *list = qobject_cast<frm_softwareList *>(ctl::findForm(QStringLiteral("frm_softwareList")));
    if (!list)
        qFatal("the software list did not open");
    return *list;
}

QStringList column1(const ctl::ListControl &list)
{
    QStringList keys;
    for (int r = 0; r < list.rowCount(); ++r)
        keys << list.cellText(r, 1);
    return keys;
}

// Exactly the rows holding these keys selected, the last one current.
void selectKeys(ctl::ListControl &list, const QStringList &keys)
{
    list.setSelectedRow(-1);
    for (const QString &key : keys) {
        const int row = column1(list).indexOf(key);
        if (row < 0)
            qFatal("%s is not in the list", qPrintable(key));
        list.setRowSelected(row, true);
    }
}

// Every allocation as item|computer, ordered.
QStringList allocations(StartUp &s)
{
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT spiTagA || '|' || compTagA FROM spiAllocated ORDER BY spiTagA, compTagA"));
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

void addItem(StartUp &s, const QString &tag)
{
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiProduct) VALUES (%1, 'Fabrikam Notes')").arg(quoted(tag)));
}

// The user moves the current row of the list there.
void moveTo(ctl::ListControl &list, int row)
{
    list.setSelectedRow(row);
    emit list.selectionMoved(row);
}

// The sample's allocations: SW-0001 on its three computers.
const QStringList SampleAllocations{"SW-0001|PC-0001", "SW-0001|PC-0002", "SW-0001|PC-0003"};

}

class TestSoftwareList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void assignThreeThenUnassignOne_data();
    void assignThreeThenUnassignOne();
    void allocationButtonsFollowTheCurrentItem_data() { testdb::addEngineRows(); }
    void allocationButtonsFollowTheCurrentItem();
    void unassignAsksAndRemovesOnlyTheSelected_data();
    void unassignAsksAndRemovesOnlyTheSelected();
    void deleteItemsTakesTheirAllocations_data();
    void deleteItemsTakesTheirAllocations();
    void deletedComputerLosesItsAllocations_data() { testdb::addEngineRows(); }
    void deletedComputerLosesItsAllocations();
    void refusedUnassignIsReported_data() { testdb::addEngineRows(); }
    void refusedUnassignIsReported();
    void allocationListSortsAndSharesWidths_data() { testdb::addEngineRows(); }
    void allocationListSortsAndSharesWidths();
};

void TestSoftwareList::assignThreeThenUnassignOne_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("item");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, plain tag", qPrintable(e)) << e << "SW-0002";
        // "::" splits a filter row; the allocation list must still hold to this item.
        QTest::addRow("%s, tag with :: and apostrophe", qPrintable(e)) << e << "O'B::X";
    }
}

// The item current in the list is allocated through the computer list's Assign to
// three computers; the lower list shows them, and removing one leaves exactly two
// allocations of the item, the sample's allocations of the other item untouched.
void TestSoftwareList::assignThreeThenUnassignOne()
{
    CV_START_UP(s);
    QFETCH(QString, item);
    logInAsGuest(s);
    if (item != QLatin1String("SW-0002"))
        addItem(s, item);
    frm_softwareList &w = openList(s);
    QCOMPARE(w.windowTitle(), QStringLiteral("Software Asset List"));
    moveTo(*w.ctList1, column1(*w.ctList1).indexOf(item));
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("0 record(s)"));
    QVERIFY(w.cmd_add->isEnabled() && w.cmd_delete->isEnabled());

    w.cmd_add->click();
    auto *picker = qobject_cast<hardware::frm_compList *>(ctl::findForm(QStringLiteral("frm_compList")));
    QVERIFY(picker && picker->isAssignMode());
    selectKeys(*picker->ctList1, {"PC-0001", "SRV-0001", "PC-0003"});
    picker->cmd_edit->click();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compList")));

    QStringList expected = SampleAllocations;
    for (const char *computer : {"PC-0001", "PC-0003", "SRV-0001"})
        expected << item + QLatin1Char('|') + QLatin1String(computer);
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(allocations(s), expected);
    QStringList shown = column1(*w.ctList2);
    shown.sort();
    QCOMPARE(shown, (QStringList{"PC-0001", "PC-0003", "SRV-0001"}));
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("3 record(s)"));

    selectKeys(*w.ctList2, {"PC-0003"});
    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_delete->click();
    expected.removeOne(item + QStringLiteral("|PC-0003"));
    QCOMPARE(allocations(s), expected);
    shown = column1(*w.ctList2);
    shown.sort();
    QCOMPARE(shown, (QStringList{"PC-0001", "SRV-0001"}));
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("2 record(s)"));
    QCOMPARE(s.ctx.messages.texts(), QStringList{DeleteQuestion});
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
}

// Without an item both allocation buttons are off and the lower list empty; an item
// without allocations keeps them on, and removing then answers that nothing is
// selected. Moving to another item shows its allocations.
void TestSoftwareList::allocationButtonsFollowTheCurrentItem()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_softwareList &w = openList(s);
    QCOMPARE(w.lbl_spiListInfo->text(), QStringLiteral("2 record(s)"));
    QCOMPARE(column1(*w.ctList1), (QStringList{"SW-0001", "SW-0002"}));
    QCOMPARE(w.ctList1->selectedRow(), 0);
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("3 record(s)"));

    moveTo(*w.ctList1, 1);
    QCOMPARE(w.ctList2->rowCount(), 0);
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("0 record(s)"));
    QVERIFY(w.cmd_add->isEnabled() && w.cmd_delete->isEnabled());
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{NoSelection});

    moveTo(*w.ctList1, 0);
    QCOMPARE(w.ctList2->rowCount(), 3);

    s.backEnd(QStringLiteral("DELETE FROM SftProductItem"));
    w.ListBoxSource();
    QCOMPARE(w.lbl_spiListInfo->text(), QStringLiteral("0 record(s)"));
    QCOMPARE(w.ctList2->rowCount(), 0);
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("0 record(s)"));
    QVERIFY(!w.cmd_add->isEnabled() && !w.cmd_delete->isEnabled());
}

void TestSoftwareList::unassignAsksAndRemovesOnlyTheSelected_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("how"); // button, double click or Delete key
    QTest::addColumn<bool>("yes");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, button, yes", qPrintable(e)) << e << "button" << true;
        QTest::addRow("%s, button, no", qPrintable(e)) << e << "button" << false;
        QTest::addRow("%s, double click", qPrintable(e)) << e << "double click" << true;
        QTest::addRow("%s, Delete key", qPrintable(e)) << e << "key" << true;
    }
}

// Two of an item's three computers selected in the lower list: after Yes exactly
// those two allocations are gone, and the same computers' allocations of another
// item stay; No changes nothing.
void TestSoftwareList::unassignAsksAndRemovesOnlyTheSelected()
{
    CV_START_UP(s);
    QFETCH(QString, how);
    QFETCH(bool, yes);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', 'PC-0001')"));
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', 'PC-0003')"));
    frm_softwareList &w = openList(s);
    const QStringList before = allocations(s);
    selectKeys(*w.ctList2, {"PC-0003", "PC-0001"});

    s.ctx.messages.expect(yes ? MsgAnswer::Yes : MsgAnswer::No);
    if (how == QLatin1String("button")) {
        w.cmd_delete->click();
    } else if (how == QLatin1String("double click")) {
        emit w.ctList2->rowDoubleClicked(w.ctList2->selectedRow());
    } else {
        w.ctList2->setFocus();
        QTest::keyClick(w.ctList2, Qt::Key_Delete);
    }

    QCOMPARE(s.ctx.messages.texts(), QStringList{DeleteQuestion});
    if (yes) {
        QCOMPARE(allocations(s), (QStringList{"SW-0001|PC-0002", "SW-0002|PC-0001", "SW-0002|PC-0003"}));
        QCOMPARE(column1(*w.ctList2), QStringList{"PC-0002"});
    } else {
        QCOMPARE(allocations(s), before);
        QCOMPARE(w.ctList2->rowCount(), 3);
    }
}

void TestSoftwareList::deleteItemsTakesTheirAllocations_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("yes");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, yes", qPrintable(e)) << e << true;
        QTest::addRow("%s, no", qPrintable(e)) << e << false;
    }
}

// Several items deleted with one question go with all their allocations by the
// cascade, the other item and its allocations stay; No keeps everything. Both lists
// are filled again in either case.
void TestSoftwareList::deleteItemsTakesTheirAllocations()
{
    CV_START_UP(s);
    QFETCH(bool, yes);
    logInAsGuest(s);
    addItem(s, QStringLiteral("O'B::X"));
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('O''B::X', 'PC-0001')"));
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', 'PC-0002')"));
    frm_softwareList &w = openList(s);
    QCOMPARE(column1(*w.ctList1), (QStringList{"O'B::X", "SW-0001", "SW-0002"}));
    selectKeys(*w.ctList1, {"SW-0001", "O'B::X"});
    // Changed elsewhere meanwhile: the refill shows it whatever the answer.
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag) VALUES ('SW-0003')"));

    s.ctx.messages.expect(yes ? MsgAnswer::Yes : MsgAnswer::No);
    w.cmd_spiDelete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{DeleteQuestion});
    if (yes) {
        QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT spiTag FROM SftProductItem ORDER BY spiTag")),
                 (QStringList{"SW-0002", "SW-0003"}));
        QCOMPARE(allocations(s), QStringList{"SW-0002|PC-0002"});
        QCOMPARE(column1(*w.ctList1), (QStringList{"SW-0002", "SW-0003"}));
    } else {
        QCOMPARE(allocations(s).size(), 5);
        QCOMPARE(column1(*w.ctList1), (QStringList{"O'B::X", "SW-0001", "SW-0002", "SW-0003"}));
    }
    QCOMPARE(w.lbl_listInfo->text(), QString::number(w.ctList2->rowCount()) + QStringLiteral(" record(s)"));
    QCOMPARE(column1(*w.ctList2),
             firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT compTagA FROM spiAllocated WHERE spiTagA = %1 ORDER BY compTagA")
                             .arg(quoted(w.ctList1->cellText(w.ctList1->selectedRow(), 1)))));

    // Nothing selected: only the message, and the lists are filled again.
    w.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_spiDelete->click();
    QCOMPARE(s.ctx.messages.texts().last(), NoSelection);
}

// A computer deleted takes its allocations with it; the list shows the rest at its
// next fill.
void TestSoftwareList::deletedComputerLosesItsAllocations()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_softwareList &w = openList(s);
    QCOMPARE(w.ctList2->rowCount(), 3);
    s.session->dbConn.execute(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC-0002'"));
    QCOMPARE(allocations(s), (QStringList{"SW-0001|PC-0001", "SW-0001|PC-0003"}));
    w.allocatedListBoxSource();
    QStringList shown = column1(*w.ctList2);
    shown.sort();
    QCOMPARE(shown, (QStringList{"PC-0001", "PC-0003"}));
}

// A removal the back-end refuses is reported with its number and description; the
// allocation stays, and the focus goes back to the button.
void TestSoftwareList::refusedUnassignIsReported()
{
    CV_START_UP(s);
    logInAsGuest(s);
    const QString refused = QStringLiteral("refused for the test");
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION refuse_for_test() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION '%1'; END $$")
                      .arg(refused));
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_for_test BEFORE DELETE ON spiAllocated FOR EACH ROW "
                                 "EXECUTE FUNCTION refuse_for_test()"));
    } else {
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_for_test BEFORE DELETE ON spiAllocated "
                                 "BEGIN SELECT RAISE(ABORT, '%1'); END")
                      .arg(refused));
    }
    frm_softwareList &w = openList(s);
    w.show();
    selectKeys(*w.ctList2, {"PC-0001"});
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_delete->click();

    QCOMPARE(allocations(s), SampleAllocations);
    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.last().contains(QStringLiteral("\n\n")) && texts.last().contains(refused), qPrintable(texts.last()));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(QApplication::focusWidget(), w.cmd_delete);
}

// A header click in the lower list sorts it by that column of the computers, then
// the other way; a width dragged there is the computer list's width too.
void TestSoftwareList::allocationListSortsAndSharesWidths()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_softwareList &w = openList(s);
    const int tagColumn = 1;
    emit w.ctList2->headerClicked(tagColumn);
    QCOMPARE(column1(*w.ctList2), (QStringList{"PC-0001", "PC-0002", "PC-0003"}));
    emit w.ctList2->headerClicked(tagColumn);
    QCOMPARE(column1(*w.ctList2), (QStringList{"PC-0003", "PC-0002", "PC-0001"}));
    QCOMPARE(w.allocSort.toLower(), QStringLiteral(" order by comptag desc"));

    emit w.ctList2->columnResized(tagColumn, 2222);
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT lcWidth FROM tbl_listColumns WHERE lcUserID = 'guest' AND lcTable = 'Computer' "
                                        "ORDER BY lcOrder"))
                 .value(0),
             QStringLiteral("2222"));
}

QTEST_MAIN(TestSoftwareList)
#include "tst_software_list.moc"
