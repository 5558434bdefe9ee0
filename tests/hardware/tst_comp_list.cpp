/*
 * Drives the computer list through its buttons, keys and column headers and compares the rows, SQL
 * clauses, messages and stored records that result. A test logs in, opens the list, acts on it and
 * then checks, once for each data row. Opened with the argument SPI, the same window is a picker
 * whose Assign button writes to spiAllocated for the item current in the software list; a small
 * substitute window plays that list and counts the refills asked of it. Expected messages and
 * modal dialogs are announced on s.ctx before the click that raises them.
 */
#include "allocated_list_owner.h"
#include "asset_list_helpers.h"
#include "frm_compList.h"
#include "frm_listFilter.h"
#include "hardware_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using hardware::frm_compList;

namespace {

// This text and the next are compared whole with what the message box was given, so a change of
// wording in the program must be repeated here.
const QString NoSelection = QStringLiteral("No selection was made.");
const QString NoItem = QStringLiteral(
    "No software item is selected in the Software List. Select there the item to assign, then assign it again.");

// The software list as far as the computer list's picker needs it: a list of the
// software items under the software list's name, counting the refills of its list
// of allocated computers.
class SoftwareListStandIn final : public lists::ListWindow, public hardware::AllocatedListOwner {
public:
    explicit SoftwareListStandIn(frm_control &session) : lists::ListWindow(session, definition()) {}

    // Only counts the call, so a test can tell that Assign asked for one refill, or for none after
    // a refusal.
    void allocatedListBoxSource() override { ++allocatedRefills; }
    int allocatedRefills = 0;

private:
    // Static because the constructor calls it to build the base class's argument, before the
    // object itself exists.
    static lists::ListDefinition definition()
    {
        lists::ListDefinition d;
        d.windowName = QStringLiteral("frm_softwareList");
        d.caption = QStringLiteral("Software List");
        d.table = QStringLiteral("SftProductItem");
        // The tests pick items by row number and rely on this order: row 0 is SW-0001 and row 1 is
        // SW-0002.
        d.defaultSort = QStringLiteral(" ORDER BY spiTag");
        return d;
    }
};

// Reads the computers holding an item straight from the back end, so the check does not depend on
// what a window shows. The sort makes the result independent of the order of insertion. The item
// is put between the quotes as it stands, so it must contain no apostrophe.
QStringList allocatedTo(StartUp &s, const QString &item)
{
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT compTagA FROM spiAllocated WHERE spiTagA = '%1' ORDER BY compTagA").arg(item));
}

}

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the test of the
// same name. Tests that vary nothing but the engine leave their rows to addEngineRows; the others
// add their own columns after "engine".
class TestCompList : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so that text formatted through the default locale does not
    // vary with the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void optionChoosesTheComputers_data();
    void optionChoosesTheComputers();
    void firstFillSortsByTagAndHeadersSort_data() { testdb::addEngineRows(); }
    void firstFillSortsByTagAndHeadersSort();
    void stateIsKeptAcrossClosing_data() { testdb::addEngineRows(); }
    void stateIsKeptAcrossClosing();
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void pickerShowsOnlyAssignAndClose_data() { testdb::addEngineRows(); }
    void pickerShowsOnlyAssignAndClose();
    void assignAllocatesTheCurrentItem_data() { testdb::addEngineRows(); }
    void assignAllocatesTheCurrentItem();
    void assignRefusesWithoutAnItem_data();
    void assignRefusesWithoutAnItem();
    void assignReportsOtherErrorsAndStops_data() { testdb::addEngineRows(); }
    void assignReportsOtherErrorsAndStops();
};

// The option is the object name by which the test finds the radio button. A where text that is not
// empty must begin with " WHERE (", because the test cuts off exactly these eight characters to
// work out the combined clause. The tags are listed in tag order, the list's first sort.
void TestCompList::optionChoosesTheComputers_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("shown");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, all", qPrintable(e))
            << e << "opt_all" << "" << QStringList{"PC-0001", "PC-0002", "PC-0003", "SRV-0001"};
        QTest::addRow("%s, allocated", qPrintable(e))
            << e << "opt_allocated" << " WHERE (CompUserID Is Not Null)" << QStringList{"PC-0001", "PC-0002", "PC-0003"};
        QTest::addRow("%s, not allocated", qPrintable(e))
            << e << "opt_notAllocated" << " WHERE (CompUserID Is Null)" << QStringList{"SRV-0001"};
    }
}

// An option button refills the list at once; its row joins the filter dialog's.
void TestCompList::optionChoosesTheComputers()
{
    CV_START_UP(s);
    QFETCH(QString, option);
    QFETCH(QString, where);
    QFETCH(QStringList, shown);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    frm_compList &w = openList<frm_compList>(s, QStringLiteral("frm_compList"), QString());
    // A user of the empty text is a user, not "no user".
    s.backEnd(QStringLiteral("UPDATE Computer SET compUserID = NULL WHERE compTag = 'SRV-0001'"));

    // The list was filled before SRV-0001 lost its user, so the rows expected here can only come
    // from a new query made by the click.
    w.findChild<QRadioButton *>(option)->click();
    QCOMPARE(w.listWhere, where);
    QCOMPARE(keys(w), shown);
    QCOMPARE(w.lbl_listInfo->text(), QString::number(shown.size()) + QStringLiteral(" record(s)"));

    // With a filter row of the dialog: both must hold.
    frm_listFilter &filter = *w.filterDialog();
    filter.txt_val[0]->setText(QStringLiteral("SRV-0001"));
    // The handler has to be in place before the button is clicked, because the modal dialog runs
    // inside that click. It presses OK itself and hands back the result of an accepted dialog.
    s.ctx.modals.expect([&filter](QDialog &) {
        filter.cmd_OK->click();
        return int(QDialog::Accepted);
    });
    w.cmd_addFilters->click();
    // The dialog's condition comes first and the option's is joined to it inside the same
    // parentheses. For opt_allocated, mid(8) leaves "CompUserID Is Not Null)", which gives " WHERE
    // (compTag='SRV-0001' AND CompUserID Is Not Null)". With opt_all there is nothing to join, so
    // the dialog's condition stands alone.
    QCOMPARE(w.listWhere, where.isEmpty() ? QStringLiteral(" WHERE (compTag='SRV-0001')")
                                          : QStringLiteral(" WHERE (compTag='SRV-0001' AND ") + where.mid(8));
    // SRV-0001 has no user, so it survives the filter under opt_all and opt_notAllocated, while
    // under opt_allocated the two conditions exclude each other and the list is empty.
    QCOMPARE(keys(w), shown.contains(QStringLiteral("SRV-0001")) ? QStringList{"SRV-0001"} : QStringList());
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List (Filtered)"));
    if (!shown.contains(QStringLiteral("SRV-0001")))
        QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("0 record(s)"));
}

void TestCompList::firstFillSortsByTagAndHeadersSort()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // This computer is first by tag and last by name, so the two sort orders cannot be mistaken
    // for each other. It is added before the window is shown, so that the first fill already
    // includes it.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('AA-0001', 'zeta')"));
    frm_compList w(*s.session);
    w.ShowMe();
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List"));
    QVERIFY(w.opt_all->isChecked());
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compTag"));
    QCOMPARE(w.listWhere, QString());
    QCOMPARE(keys(w), (QStringList{"AA-0001", "PC-0001", "PC-0002", "PC-0003", "SRV-0001"}));
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("5 record(s)"));
    QCOMPARE(w.listSelect, QStringLiteral("SELECT compTag, compName, compUserID, compModel, compManufacturer, compLocation, "
                                          "compOS FROM Computer "));
    QVERIFY(w.cmd_edit->isVisible());
    QCOMPARE(w.cmd_edit->text(), QStringLiteral("Edi&t"));
    QVERIFY(!w.isAssignMode());

    // The second column is the computer name: ascending, then descending.
    emit w.ctList1->headerClicked(2);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName"));
    QCOMPARE(keys(w), (QStringList{"PC-0001", "SRV-0001", "PC-0003", "PC-0002", "AA-0001"}));
    // A second click on the column already sorted turns the direction round instead of setting the
    // same sort again.
    emit w.ctList1->headerClicked(2);
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName DESC"));
    QCOMPARE(keys(w), (QStringList{"AA-0001", "PC-0002", "PC-0003", "SRV-0001", "PC-0001"}));
    // The closing column has no caption: back to the tag.
    emit w.ctList1->headerClicked(w.ctList1->columnCount());
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compTag"));
    QCOMPARE(keys(w).first(), QStringLiteral("AA-0001"));

    // Never smaller than its least size.
    w.resize(50, 50);
    QCOMPARE(w.size(), w.minimumSize());

    w.cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1007});
}

// Closing unloads the window; opened again it fills in the sort last chosen at the
// row last chosen, and its option and buttons are back as designed.
void TestCompList::stateIsKeptAcrossClosing()
{
    CV_START_UP(s);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    frm_compList &w = openList<frm_compList>(s, QStringLiteral("frm_compList"), QString());
    // Two clicks on the name column leave the sort descending, which differs from the sort of a
    // first opening and so shows later whether it was kept.
    emit w.ctList1->headerClicked(2);
    emit w.ctList1->headerClicked(2);
    w.opt_allocated->click();
    QCOMPARE(keys(w), (QStringList{"PC-0002", "PC-0003", "PC-0001"}));
    w.ctList1->setFocus();
    // The row is reached with the Down key, from 0 to 1, so that lastListIndex is set by a user's
    // move. Row 1 is PC-0003 in the allocated list here and also in the full list after reopening.
    w.ctList1->setCurrentRow(0);
    QTest::keyClick(w.ctList1, Qt::Key_Down);
    QCOMPARE(w.lastListIndex, 1);

    QTest::keyClick(w.ctList1, Qt::Key_Escape);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compList")));
    // The window object outlives its closing, so w may still be read here; its rows are gone,
    // however. The next opening returns the same object, which is why w is used to the end of the
    // test.
    QCOMPARE(w.ctList1->rowCount(), 0);

    frm_compList &again = openList<frm_compList>(s, QStringLiteral("frm_compList"), QString());
    QCOMPARE(&again, &w);
    QVERIFY(w.opt_all->isChecked());
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY compName DESC"));
    QCOMPARE(keys(w), (QStringList{"PC-0002", "PC-0003", "SRV-0001", "PC-0001"}));
    QCOMPARE(w.ctList1->selectedRow(), 1);

    // A picker closed is an ordinary list when opened again.
    w.cmd_close->click();
    // The returned reference is not needed: it is the window w already refers to, now in picker
    // mode.
    openList<frm_compList>(s, QStringLiteral("frm_compList"), QStringLiteral("SPI"));
    QVERIFY(w.isAssignMode());
    w.cmd_close->click();
    openList<frm_compList>(s, QStringLiteral("frm_compList"), QString());
    QVERIFY(!w.isAssignMode());
    QCOMPARE(w.cmd_edit->text(), QStringLiteral("Edi&t"));
    for (const char *name : {"cmd_help", "cmd_exportList", "cmd_datasheetView", "cmd_configureList", "cmd_duplicateRecord",
                             "cmd_add", "cmd_dispose"})
        QVERIFY2(w.findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

void TestCompList::commandsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("message");
    const QString edit = QStringLiteral("frm_compDetail|EditMode");
    const QString dispose = QStringLiteral("frm_dispose|Computer");
    for (const QString &e : testdb::engines()) {
        // Starts a data row with its name and engine, and returns it by reference so that the
        // other four values can be streamed on. The return type must be spelled out, since plain
        // deduction would drop the reference and try to copy the row.
        const auto row = [&e](const char *name) -> QTestData & { return QTest::addRow("%s, %s", qPrintable(e), name) << e; };
        // Row -1 means that nothing is selected. Add works without a row, whereas Edit, Dispose
        // and Duplicate answer with the NoSelection message and open nothing.
        row("add") << "cmd_add" << -1 << "frm_compDetail|AddMode" << "";
        row("edit") << "cmd_edit" << 2 << edit << "";
        row("double click") << "double click" << 2 << edit << "";
        row("enter") << "enter" << 2 << edit << "";
        row("dispose") << "cmd_dispose" << 2 << dispose << "";
        row("delete key") << "delete" << 2 << dispose << "";
        row("edit without a row") << "cmd_edit" << -1 << "" << NoSelection;
        row("dispose without a row") << "cmd_dispose" << -1 << "" << NoSelection;
        row("duplicate without a row") << "cmd_duplicateRecord" << -1 << "" << NoSelection;
    }
}

// The list opens the computer window and the disposal dialog by name, in their mode
// words; the commands on a row need one.
void TestCompList::commandsOpenTheirWindows()
{
    CV_START_UP(s);
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    logInAsGuest(s);
    QStringList openings;
    for (const char *name : {"frm_compDetail", "frm_dispose"})
        s.session->setWindowOpener(QLatin1String(name), [&openings, name](const QStringList &args) {
            openings << QLatin1String(name) + u'|' + args.join(u'|');
        });
    frm_compList w(*s.session);
    w.ShowMe();
    w.ctList1->setFocus();
    w.ctList1->setSelectedRow(row);
    if (!message.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);

    // Three command words stand for a signal or a key press; anything else is the object name of a
    // button to click.
    if (command == QLatin1String("double click"))
        emit w.ctList1->rowDoubleClicked(row);
    else if (command == QLatin1String("enter"))
        QTest::keyClick(w.ctList1, Qt::Key_Return);
    else if (command == QLatin1String("delete"))
        QTest::keyClick(w.ctList1, Qt::Key_Delete);
    else
        w.findChild<QAbstractButton *>(command)->click();
    // Enter and a double click press Edit once their own event is over.
    QCoreApplication::processEvents();

    QCOMPARE(openings, opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(s.ctx.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(w.isLoaded());
}

void TestCompList::pickerShowsOnlyAssignAndClose()
{
    CV_START_UP(s);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    frm_compList &w = openList<frm_compList>(s, QStringLiteral("frm_compList"), QStringLiteral("SPI"));
    QVERIFY(w.isAssignMode());
    QCOMPARE(w.cmd_edit->text(), QStringLiteral("&Assign"));
    for (const char *name : {"cmd_help", "cmd_exportList", "cmd_datasheetView", "cmd_configureList", "cmd_duplicateRecord",
                             "cmd_add", "cmd_dispose"})
        QVERIFY2(!w.findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
    // The casts give the list a single element type, without which the loop over differing widget
    // pointers would not compile.
    for (QWidget *kept : {static_cast<QWidget *>(w.cmd_edit), static_cast<QWidget *>(w.cmd_close),
                          static_cast<QWidget *>(w.cmd_addFilters), static_cast<QWidget *>(w.ctList1)})
        QVERIFY(kept->isVisible());
    QCOMPARE(w.ctList1->rowCount(), 4);

    // Delete does nothing in a picker; opened again while loaded it stays a picker.
    s.session->setWindowOpener(QStringLiteral("frm_dispose"), [](const QStringList &) { QFAIL("disposal opened"); });
    w.ctList1->setFocus();
    w.ctList1->setSelectedRow(1);
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    openList<frm_compList>(s, QStringLiteral("frm_compList"), QString());
    QVERIFY(w.isAssignMode());
    QVERIFY(!w.cmd_add->isVisible());
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// Assign allocates the software list's current item to every selected computer; one
// that has it already keeps it, without a message. The software list then shows the
// allocations, and the picker closes.
void TestCompList::assignAllocatesTheCurrentItem()
{
    CV_START_UP(s);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    // The apostrophe in this tag shows whether Assign quotes tags properly when it stores them;
    // row 0 below is this computer.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compUserID) VALUES ('O''HARA-01', 'ohara')"));
    // PC-0002 has the item beforehand, so assigning it again meets an allocation that exists
    // already.
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', 'PC-0002')"));
    SoftwareListStandIn software(*s.session);
    software.ShowMe();
    QCOMPARE(keys(software), (QStringList{"SW-0001", "SW-0002"}));
    software.ctList1->setSelectedRow(1);

    frm_compList &w = openList<frm_compList>(s, QStringLiteral("frm_compList"), QStringLiteral("SPI"));
    QCOMPARE(keys(w), (QStringList{"O'HARA-01", "PC-0001", "PC-0002", "PC-0003", "SRV-0001"}));
    // The current row is the last one clicked; every selected row is assigned.
    selectRows(*w.ctList1, {0, 3, 2});
    emit w.ctList1->rowDoubleClicked(2);
    QCoreApplication::processEvents();

    QCOMPARE(allocatedTo(s, QStringLiteral("SW-0002")), (QStringList{"O'HARA-01", "PC-0002", "PC-0003"}));
    // The other item's allocations must be untouched, which shows that Assign used the current
    // item and not the first one.
    QCOMPARE(allocatedTo(s, QStringLiteral("SW-0001")), (QStringList{"PC-0001", "PC-0002", "PC-0003"}));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
    QCOMPARE(software.allocatedRefills, 1);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compList")));
    QVERIFY(software.isLoaded());
}

// Covers four ways of having no current item: the software list was never shown, it was closed
// with row 0 selected, it is open with no row selected, or it has no rows at all.
void TestCompList::assignRefusesWithoutAnItem_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("softwareList");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, software list not open", qPrintable(e)) << e << "never opened";
        QTest::addRow("%s, software list closed", qPrintable(e)) << e << "closed";
        QTest::addRow("%s, no current item", qPrintable(e)) << e << "no row";
        QTest::addRow("%s, no item listed", qPrintable(e)) << e << "empty";
    }
}

// Without a current software item nothing is allocated: the user is told, and the
// picker stays open for another try.
void TestCompList::assignRefusesWithoutAnItem()
{
    CV_START_UP(s);
    QFETCH(QString, softwareList);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    if (softwareList == QLatin1String("empty"))
        s.backEnd(QStringLiteral("DELETE FROM SftProductItem"));
    SoftwareListStandIn software(*s.session);
    if (softwareList != QLatin1String("never opened")) {
        software.ShowMe();
        software.ctList1->setSelectedRow(softwareList == QLatin1String("no row") ? -1 : 0);
        if (softwareList == QLatin1String("closed"))
            software.close();
    }
    // Read after the items may have been deleted, so that any effect of that deletion on the
    // allocations is not counted against Assign.
    const QStringList before = firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTagA FROM spiAllocated"));

    frm_compList &w = openList<frm_compList>(s, QStringLiteral("frm_compList"), QStringLiteral("SPI"));
    selectRows(*w.ctList1, {0, 3});
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_edit->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList{NoItem});
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTagA FROM spiAllocated")), before);
    QCOMPARE(software.allocatedRefills, 0);
    QVERIFY(w.isLoaded());
    QVERIFY(w.isAssignMode());
}

// A refusal other than an allocation already there (here a computer deleted on
// another workstation after the list was filled) is shown with its number and
// description and ends the run: what was stored before stays, nothing after it is
// tried, and the picker stays open.
void TestCompList::assignReportsOtherErrorsAndStops()
{
    CV_START_UP(s);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    SoftwareListStandIn software(*s.session);
    software.ShowMe();
    software.ctList1->setSelectedRow(1);

    frm_compList &w = openList<frm_compList>(s, QStringLiteral("frm_compList"), QStringLiteral("SPI"));
    // Rows 0 to 2 are PC-0001, PC-0002 and PC-0003. The second is deleted while still listed, so
    // one computer is stored before the refusal and one would follow it.
    selectRows(*w.ctList1, {0, 1, 2});
    s.backEnd(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC-0002'"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_edit->click();

    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("-2147467259\n\n")), qPrintable(texts.at(0)));
    // The number takes 11 characters and the two line breaks 2 more, so a length over 15 leaves at
    // least 3 characters of description.
    QVERIFY(texts.at(0).size() > 15);
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(allocatedTo(s, QStringLiteral("SW-0002")), QStringList{"PC-0001"});
    // The software list is refilled even though the run broke off, because PC-0001 was stored and
    // has to appear there.
    QCOMPARE(software.allocatedRefills, 1);
    QVERIFY(w.isLoaded());
}

// Supplies the main function with the application object that widgets need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCompList)
#include "tst_comp_list.moc"
