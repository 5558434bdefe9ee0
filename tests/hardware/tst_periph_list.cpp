#include "asset_list_helpers.h"
#include "comp_detail_stand_in.h"
#include "frm_listFilter.h"
#include "frm_periphList.h"
#include "hardware_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using hardware::frm_periphList;

namespace {

// Compared whole with the message shown, so a change of wording in the window has to be made here
// too.
const QString NoComputer = QStringLiteral(
    "There is no computer to allocate the peripherals to. Open the computer in its window and give it a tag, then "
    "allocate again.");

// Every peripheral as tag, computer and history, ordered by tag.
QStringList peripherals(StartUp &s)
{
    // A null column comes out as empty text, so a peripheral with neither computer nor history
    // reads "KB-02||". The order by tag lets callers pick rows by index.
    QStringList rows;
    for (const QStringList &r : db::textRows(s.backEndConnection(),
                                             QStringLiteral("SELECT periphTag, periphCompTag, periphHistory FROM Peripheral "
                                                            "ORDER BY periphTag")))
        rows << r.join(u'|');
    return rows;
}

// A pattern, not plain text: the time stamp may be anything on one line, while the user name must
// match. Join it to other text only inside a regular expression.
const QString Header = QStringLiteral("TIME STAMP: [^\r\n]+ -- Modified by guest\r\n");

}

// Qt Test runs a slot's _data function first and then the slot once per row it added. Columns are
// fetched by name, so a renamed column must be renamed in the test body as well.
class TestPeriphList : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests and fixes the default locale, so texts formatted with it do not
    // depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void optionChoosesThePeripherals_data();
    void optionChoosesThePeripherals();
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void allocateModeIsAPicker_data() { testdb::addEngineRows(); }
    void allocateModeIsAPicker();
    void allocateAttachesOnBothSides_data() { testdb::addEngineRows(); }
    void allocateAttachesOnBothSides();
    void allocateRefusedWithoutAComputer_data();
    void allocateRefusedWithoutAComputer();
};

void TestPeriphList::optionChoosesThePeripherals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("shown");
    // The option column holds the object name of the radio button, which the test looks up to
    // click it. The where column is the exact clause expected, leading space included, and is
    // empty when all peripherals are shown.
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, all", qPrintable(e)) << e << "opt_all" << "" << QStringList{"MN-0001", "MN-0002", "PR-0001"};
        QTest::addRow("%s, allocated", qPrintable(e))
            << e << "opt_allocated" << " WHERE (PeriphCompTag Is Not Null)" << QStringList{"MN-0001", "MN-0002"};
        QTest::addRow("%s, not allocated", qPrintable(e))
            << e << "opt_notAllocated" << " WHERE (PeriphCompTag Is Null)" << QStringList{"PR-0001"};
    }
}

// "Allocated" means attached to a computer; the option's row joins the filter
// dialog's, whose rows are the peripheral's own.
void TestPeriphList::optionChoosesThePeripherals()
{
    CV_START_UP(s);
    QFETCH(QString, option);
    QFETCH(QString, where);
    QFETCH(QStringList, shown);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    frm_periphList &w = openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("toolBar"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Peripheral List"));
    QCOMPARE(w.listSort, QStringLiteral(" ORDER BY periphTag"));
    QVERIFY(w.listSelect.endsWith(QStringLiteral(" FROM Peripheral ")));
    QVERIFY(w.opt_all->isChecked());

    // The lookup goes by object name, so a renamed button gives a null pointer here rather than a
    // failed comparison.
    w.findChild<QRadioButton *>(option)->click();
    QCOMPARE(w.listWhere, where);
    QCOMPARE(keys(w), shown);
    QCOMPARE(w.lbl_listInfo->text(), QString::number(shown.size()) + QStringLiteral(" record(s)"));

    // The dialog's third row is the computer a peripheral is attached to.
    frm_listFilter &filter = *w.filterDialog();
    QCOMPARE(filter.windowTitle(), QStringLiteral("Peripheral Filter"));
    // Rows count from zero, so index 2 is the third. The text is typed before the dialog opens,
    // and the handler below only has to press OK.
    filter.txt_val[2]->setText(QStringLiteral("PC-0003"));
    s.ctx.modals.expect([&filter](QDialog &) {
        filter.cmd_OK->click();
        return int(QDialog::Accepted);
    });
    w.cmd_addFilters->click();
    const QString condition = QStringLiteral("periphCompTag like '%PC-0003%'");
    // The dialog's condition comes first and the option's follows within the same parentheses.
    // mid(8) cuts the eight characters " WHERE (" off the option's clause, which leaves
    // "PeriphCompTag Is Not Null)" with its closing parenthesis to end the whole.
    QCOMPARE(w.listWhere, where.isEmpty() ? QStringLiteral(" WHERE (") + condition + u')'
                                          : QStringLiteral(" WHERE (") + condition + QStringLiteral(" AND ") + where.mid(8));
    // Only MN-0002 is attached to PC-0003. With "not allocated" the two conditions exclude each
    // other and the list must be empty.
    QCOMPARE(keys(w), shown.contains(QStringLiteral("MN-0002")) ? QStringList{"MN-0002"} : QStringList());
    QCOMPARE(w.windowTitle(), QStringLiteral("Peripheral List (Filtered)"));

    w.cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1007});
}

void TestPeriphList::commandsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("opened");
    const QString edit = QStringLiteral("frm_periphDetail|EditMode");
    const QString dispose = QStringLiteral("frm_dispose|Peripheral");
    for (const QString &e : testdb::engines()) {
        // Starts a data row with its engine already filled in and returns it by reference, so each
        // line below only streams the command, the row to select and the opening expected.
        const auto row = [&e](const char *name) -> QTestData & { return QTest::addRow("%s, %s", qPrintable(e), name) << e; };
        // Add is tried with row -1, as it needs no current peripheral; the other commands act on
        // row 1, the second in the list.
        row("add") << "cmd_add" << -1 << "frm_periphDetail|AddMode";
        row("edit") << "cmd_edit" << 1 << edit;
        row("double click") << "double click" << 1 << edit;
        row("enter") << "enter" << 1 << edit;
        row("dispose") << "cmd_dispose" << 1 << dispose;
        row("delete key") << "delete" << 1 << dispose;
    }
}

// Add and Edit open the peripheral window by name in their mode words, Dispose and
// Delete the disposal dialog for peripherals.
void TestPeriphList::commandsOpenTheirWindows()
{
    CV_START_UP(s);
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(QString, opened);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    QStringList openings;
    for (const char *name : {"frm_periphDetail", "frm_dispose"})
        s.session->setWindowOpener(QLatin1String(name), [&openings, name](const QStringList &args) {
            openings << QLatin1String(name) + u'|' + args.join(u'|');
        });
    frm_periphList &w = openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("toolBar"));
    w.ctList1->setFocus();
    w.ctList1->setSelectedRow(row);

    // Three commands are gestures on the list and are played by hand; any other word is taken as
    // the object name of a button.
    if (command == QLatin1String("double click"))
        emit w.ctList1->rowDoubleClicked(row);
    else if (command == QLatin1String("enter"))
        QTest::keyClick(w.ctList1, Qt::Key_Return);
    else if (command == QLatin1String("delete"))
        QTest::keyClick(w.ctList1, Qt::Key_Delete);
    else
        w.findChild<QAbstractButton *>(command)->click();
    // Delivers events still posted, so an opening that is put off until the event loop runs is
    // recorded before the comparison.
    QCoreApplication::processEvents();

    // The whole list is compared, so a command that opened its window twice would fail as well.
    QCOMPARE(openings, QStringList{opened});
    QVERIFY(s.ctx.messages.prompts().isEmpty());
    QVERIFY(w.isLoaded());
}

// Opened to allocate, the list shows the peripherals no computer has, offers Allocate,
// Close, Help and the filters, and Delete does nothing; closed, it is an ordinary list
// again.
void TestPeriphList::allocateModeIsAPicker()
{
    CV_START_UP(s);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    // QFAIL records the failure but returns only from this lambda; the test function itself goes
    // on.
    s.session->setWindowOpener(QStringLiteral("frm_dispose"), [](const QStringList &) { QFAIL("disposal opened"); });
    frm_periphList &w = openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("toolBar"));
    QCOMPARE(keys(w).size(), 3);
    // Opened for allocation while still loaded: refilled for the peripherals without a computer.
    openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("allocate"));
    QCOMPARE(w.listMode, QStringLiteral("allocate"));
    QVERIFY(w.opt_notAllocated->isChecked());
    QCOMPARE(keys(w), QStringList{"PR-0001"});
    QCOMPARE(w.cmd_edit->text(), QStringLiteral("Alloca&te"));
    for (const char *name : {"cmd_exportList", "cmd_datasheetView", "cmd_configureList", "cmd_duplicateRecord", "cmd_add",
                             "cmd_dispose"})
        QVERIFY2(!w.findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
    // isVisible is true only when the parents are shown too. This loop therefore also proves that
    // the hidden buttons above are not merely part of a window that is not shown.
    for (const char *name : {"cmd_help", "cmd_edit", "cmd_close", "cmd_addFilters"})
        QVERIFY2(w.findChild<QWidget *>(QLatin1String(name))->isVisible(), name);

    w.ctList1->setFocus();
    w.ctList1->setSelectedRow(0);
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    // Asking for the ordinary list while the picker is open does not end allocate mode; only
    // closing it below clears the mode.
    openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("toolBar"));
    QCOMPARE(w.listMode, QStringLiteral("allocate"));

    w.cmd_close->click();
    QCOMPARE(w.listMode, QString());
    // The same window object is used again after closing, so the option, the button text and the
    // hidden buttons must all have been put back.
    openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("toolBar"));
    QVERIFY(w.opt_all->isChecked());
    QCOMPARE(w.cmd_edit->text(), QStringLiteral("Edi&t"));
    QVERIFY(w.cmd_dispose->isVisible());
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// Each selected peripheral is attached to the open computer: the computer's window
// queues a line for its next save, the peripheral's history gets a block at once
// (after a history it had, without a blank line), the computer's peripheral list is
// refilled and the picker closes. A peripheral deleted meanwhile changes nothing and
// queues no line.
void TestPeriphList::allocateAttachesOnBothSides()
{
    CV_START_UP(s);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    // The doubled apostrophe stores the tag KB'01. Together with O'NEIL-1 it checks that tags are
    // quoted properly when the allocation writes them.
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (periphTag, periphHistory) VALUES ('KB''01', 'bought')"));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (periphTag) VALUES ('KB-02')"));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (periphTag) VALUES ('KB-03')"));
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('O''NEIL-1')"));
    CompDetailStandIn computer(QStringLiteral("O'NEIL-1"));
    // A line already waiting in the computer's window, to show that allocation appends to the
    // queue instead of replacing it.
    computer.newHist = QStringLiteral("Removed Peripheral Tagged MN-0009\r\n");

    frm_periphList &w = openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("allocate"));
    QCOMPARE(keys(w), (QStringList{"KB'01", "KB-02", "KB-03", "PR-0001"}));
    // Selects KB'01, KB-03 and PR-0001, and leaves KB-02 out to show that unselected peripherals
    // stay as they are.
    selectRows(*w.ctList1, {0, 2, 3});
    // Deleted after the list was filled, so the selection still holds a tag that has no stored
    // row. Three are selected but only two lines may be queued.
    s.backEnd(QStringLiteral("DELETE FROM Peripheral WHERE periphTag = 'KB-03'"));
    w.ctList1->setFocus();
    QTest::keyClick(w.ctList1, Qt::Key_Return);
    QCoreApplication::processEvents();

    QCOMPARE(computer.newHist, QStringLiteral("Removed Peripheral Tagged MN-0009\r\n"
                                              "Manually allocated peripheral tagged KB'01\r\n"
                                              "Manually allocated peripheral tagged PR-0001\r\n"));
    const QStringList rows = peripherals(s);
    // Three peripherals from the test data plus three inserted, less the deleted one. By tag,
    // index 0 is KB'01, 1 is KB-02, 2 is MN-0001, 3 is MN-0002 and 4 is PR-0001.
    QCOMPARE(rows.size(), 5);
    const QString block = Header + QStringLiteral("Peripheral Allocated to Computer Tagged O'NEIL-1\r\n");
    // The bars are escaped because a plain one means "or" in a pattern. Both ends are anchored, so
    // a second block or a separator after "bought" would not match.
    const QRegularExpression attachedAfterHistory(QStringLiteral("^KB'01\\|O'NEIL-1\\|bought") + block + u'$');
    const QRegularExpression attached(QStringLiteral("^PR-0001\\|O'NEIL-1\\|") + block + u'$');
    QVERIFY2(attachedAfterHistory.match(rows.at(0)).hasMatch(), qPrintable(rows.at(0)));
    QCOMPARE(rows.at(1), QStringLiteral("KB-02||"));
    QCOMPARE(rows.at(2), QStringLiteral("MN-0001|PC-0001|"));
    QVERIFY2(attached.match(rows.at(4)).hasMatch(), qPrintable(rows.at(4)));
    // One refill for the whole allocation, not one for each peripheral.
    QCOMPARE(computer.peripheralRefills, 1);
    QVERIFY(!w.isLoaded());
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

void TestPeriphList::allocateRefusedWithoutAComputer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("computerWindow");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, no computer window", qPrintable(e)) << e << false;
        QTest::addRow("%s, computer without a tag", qPrintable(e)) << e << true;
    }
}

// Without a computer to attach to, nothing is written on either side: the user is
// told and the picker stays open.
void TestPeriphList::allocateRefusedWithoutAComputer()
{
    CV_START_UP(s);
    QFETCH(bool, computerWindow);
    logInAsGuest(s);
    hardware::registerWindows(*s.session);
    std::unique_ptr<CompDetailStandIn> computer;
    if (computerWindow)
        computer = std::make_unique<CompDetailStandIn>();
    // Taken before the attempt, so that computer and history of every peripheral can be compared
    // afterwards.
    const QStringList before = peripherals(s);

    frm_periphList &w = openList<frm_periphList>(s, QStringLiteral("frm_periphList"), QStringLiteral("allocate"));
    selectRows(*w.ctList1, {0});
    s.ctx.messages.expect(MsgAnswer::Ok);
    // In allocate mode this is the Allocate button.
    w.cmd_edit->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList{NoComputer});
    QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(peripherals(s), before);
    if (computer) {
        QCOMPARE(computer->newHist, QString());
        QCOMPARE(computer->peripheralRefills, 0);
    }
    QVERIFY(w.isLoaded());
    QCOMPARE(w.listMode, QStringLiteral("allocate"));
}

// Supplies main with the application object the widgets need. The class is declared in a source
// file, so the moc output has to be included after it.
QTEST_MAIN(TestPeriphList)
#include "tst_periph_list.moc"
