/*
 * Drives the purchase order window through its own controls and then checks the stored rows, the
 * list texts, the history and the prompts that result. Apart from the arithmetic test, each test
 * starts a session, stores the orders it needs, opens the window, acts on it and closes it by
 * Close or Cancel before it reads the database. Answers to prompts are queued before the click
 * that raises them, since the click does not return until the prompt is answered. Changes by
 * another workstation are plain SQL run on the back-end while the window is open. The data slots
 * repeat nearly all of this for each database engine, and some also for several locales.
 */
#include "admin_session.h"
#include "drop_down.h"
#include "frm_configureCorvane.h"
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "frm_poList.h"
#include "frm_userSnapshot.h"
#include "frm_vsPrint.h"
#include "list_control.h"
#include "list_fixture.h"
#include "po_fixture.h"
#include "po_totals.h"
#include "preview.h"
#include "program.h"
#include "recordset.h"
#include "reporting_fixture.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <tuple>

using ctl::MsgAnswer;

namespace {

// Replaces the text with no key presses and no change of focus, so the box emits textChanged but
// neither textEdited nor editingFinished. Tests using it depend on a later Close click or
// commitPending() to take the value over; where leaving the box matters, enter() is used.
void type(QLineEdit *box, const QString &text)
{
    box->setText(text);
}

}

// Qt Test runs the slot ending in _data first, then the test once for each row it added, with
// cleanup() after each of those runs. A new test that works on the database needs a data slot
// giving the engine rows, as its neighbours have, even if it has no other columns.
class TestPoDetail : public QObject {
    Q_OBJECT

private slots:
    // A window left open by a failed test must not serve the next test's session.
    void cleanup() { deleteOrderWindows(); }
    // The one pair without an engine column: it calls the arithmetic directly and opens neither
    // session nor window.
    void totalsArithmetic_data();
    void totalsArithmetic();
    void orderTotals_data();
    void orderTotals();
    void openingModes_data();
    void openingModes();
    void newOrderDefaults_data() { testdb::addEngineRows(); }
    void newOrderDefaults();
    void newOrderTakesTheSiteRateInAnyLocale_data();
    void newOrderTakesTheSiteRateInAnyLocale();
    void receivingEveryLineClosesTheOrder_data() { testdb::addEngineRows(); }
    void receivingEveryLineClosesTheOrder();
    void cancelledOrderStoresTheClosedFlagOfItsLines_data();
    void cancelledOrderStoresTheClosedFlagOfItsLines();
    void closedFlagFollowsLinesStoredElsewhere_data();
    void closedFlagFollowsLinesStoredElsewhere();
    void deletingLines_data() { testdb::addEngineRows(); }
    void deletingLines();
    void linesFoundByTheirNumberWhereverItsColumnStands_data();
    void linesFoundByTheirNumberWhereverItsColumnStands();
    void renameMovesLines_data() { testdb::addEngineRows(); }
    void renameMovesLines();
    void retriedSaveWritesOneBlock_data() { testdb::addEngineRows(); }
    void retriedSaveWritesOneBlock();
    void writeBack_data();
    void writeBack();
    void failedWriteBackWarns_data() { testdb::addEngineRows(); }
    void failedWriteBackWarns();
    void laterSaveOfSameFieldIsRefused_data() { testdb::addEngineRows(); }
    void laterSaveOfSameFieldIsRefused();
    void savesOfOtherFieldsKeepBothBlocks_data() { testdb::addEngineRows(); }
    void savesOfOtherFieldsKeepBothBlocks();
    void picks_data();
    void picks();
    void missingNumberKeepsWindowOpen_data() { testdb::addEngineRows(); }
    void missingNumberKeepsWindowOpen();
    void previewAndUserButtonOpenTheirWindows_data() { testdb::addEngineRows(); }
    void previewAndUserButtonOpenTheirWindows();
    void oneAmountOneText_data();
    void oneAmountOneText();
};

void TestPoDetail::totalsArithmetic_data()
{
    // Expected results are whole numbers of ten-thousandths so that they compare exactly. In the
    // first row 0.1 + 0.2 + 0.3 gives 6000; only the first two lines are taxable, so the tax is
    // 0.3 at 0.1, which is 0.03 or 300, and the total is 6300.
    QTest::addColumn<QStringList>("extended");
    QTest::addColumn<QList<bool>>("taxable");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("exempt");
    QTest::addColumn<qint64>("subTotal");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("total");
    // Amounts in ten-thousandths.
    QTest::newRow("tenths that binary fractions miss") << QStringList{"0.1", "0.2", "0.3"} << QList<bool>{true, true, false}
                                                       << 0.1 << false << qint64(6000) << qint64(300) << qint64(6300);
    QTest::newRow("tax rounded half away from zero")
        << QStringList{"0.05"} << QList<bool>{true} << 0.01 << false << qint64(500) << qint64(5) << qint64(505);
    // The first line is taxable and the rate is not zero, so only the exemption can bring the tax
    // to 0; without it 100 at 0.0825 would add 82500.
    QTest::newRow("exempt") << QStringList{"100", "50"} << QList<bool>{true, false} << 0.0825 << true << qint64(1500000)
                            << qint64(0) << qint64(1500000);
    // The Null line adds nothing to either sum. What remains is 12.5, which is not taxable, so
    // even a rate of 0.5 leaves the tax at 0 and the total equal to the subtotal.
    QTest::newRow("Null extended and Null taxable")
        << QStringList{QString(), "12.5"} << QList<bool>{true, false} << 0.5 << false << qint64(125000) << qint64(0)
        << qint64(125000);
}

void TestPoDetail::totalsArithmetic()
{
    QFETCH(QStringList, extended);
    QFETCH(QList<bool>, taxable);
    QFETCH(double, rate);
    QFETCH(bool, exempt);
    std::vector<purchasing::PoLineAmount> lines;
    // A null string in the row stands for a database Null. Both the amount and the taxable flag of
    // that line are then passed as invalid variants, and the flag listed in the row at that
    // position is not used.
    for (int i = 0; i < extended.size(); ++i)
        lines.push_back({extended[i].isNull() ? QVariant() : QVariant(extended[i].toDouble()),
                         extended[i].isNull() ? QVariant() : QVariant(taxable[i]), true});
    const purchasing::PoTotals totals = purchasing::poTotals(lines, rate, exempt);
    QTEST(totals.subTotal, "subTotal");
    QTEST(totals.taxPaid, "tax");
    QTEST(totals.total, "total");
    // Holds in each row because the loop passes true as the third member of every line.
    QVERIFY(totals.closed);
}

void TestPoDetail::orderTotals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("clickExempt");
    QTest::addColumn<bool>("throughDialog");
    QTest::addColumn<QString>("typedRate"); // typed into the rate box before the save; null: not typed
    QTest::addColumn<double>("subTotal");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    // The taxable lines come to 100.00 and the third to 50.00, so the subtotal is 150.00
    // throughout. The rate is a plain factor: 0.0825 gives 8.25 and 158.25, while 8.25 is not read
    // as a percentage and gives 825.00 and 975.00.
    for (const QString &engine : testdb::engines()) {
        // Returns a pointer because a lambda's deduced return type would drop the reference, and
        // Qt's test row object cannot be copied. The rows below dereference it to stream their
        // values in.
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        // A null string, which the test recognizes by isNull() and then leaves the rate box alone.
        // The row that empties the rate passes a text that is not null, so the box is visited and
        // its content replaced.
        const QString untyped;
        *row("taxed") << engine << "0.0825" << false << false << untyped << 150.0 << 8.25 << 158.25;
        *row("exempt") << engine << "0.0825" << true << false << untyped << 150.0 << 0.0 << 150.0;
        *row("rate as typed is a factor") << engine << "8.25" << false << false << untyped << 150.0 << 825.0 << 975.0;
        *row("taxed, lines entered") << engine << "0.0825" << false << true << untyped << 150.0 << 8.25 << 158.25;
        *row("exempt, lines entered") << engine << "0.0825" << true << true << untyped << 150.0 << 0.0 << 150.0;
        // A rate changed before the save is the rate the stored tax and total follow.
        *row("rate typed") << engine << "0" << false << false << "0.07" << 150.0 << 7.0 << 157.0;
        *row("rate typed, lines entered") << engine << "0" << false << true << "0.0825" << 150.0 << 8.25 << 158.25;
        *row("rate emptied") << engine << "0.0825" << false << false << "" << 150.0 << 0.0 << 150.0;
        *row("rate typed on an exempt order") << engine << "0" << true << false << "0.07" << 150.0 << 0.0 << 150.0;
    }
}

// Three lines, two of them taxable: 19.99 + 80.01 taxable, 50.00 not; stored, or
// entered in the line dialog as quantities and prices whose extensions are cut to
// the cent (3 at 6.6633 is 19.9899, extended 19.99).
void TestPoDetail::orderTotals()
{
    CV_START_UP(s);
    QFETCH(QString, rate);
    QFETCH(bool, clickExempt);
    QFETCH(bool, throughDialog);
    logInAsGuest(s);
    addOrder(s, QStringLiteral("T-1"), rate);
    // Stored lines have to exist before the window opens, as they are part of what it reads; the
    // other variant opens an order without lines and fills it through the window.
    if (!throughDialog) {
        addLine(s, QStringLiteral("T-1"), 1, QStringLiteral("19.99"), true);
        addLine(s, QStringLiteral("T-1"), 2, QStringLiteral("80.01"), true);
        addLine(s, QStringLiteral("T-1"), 3, QStringLiteral("50.00"), false);
    }

    frm_poDetail &w = openOrder(s, QStringLiteral("T-1"));
    // Quantity, price and taxable flag for grid rows 0 to 2. The extensions match the stored
    // variant: 3 at 6.6633 is cut to 19.99, 1 at 80.01 stays 80.01 and 2 at 25 is 50.00, so both
    // variants share their expected totals.
    const std::tuple<const char *, const char *, bool> entered[] = {
        {"3", "6.6633", true}, {"1", "80.01", true}, {"2", "25", false}};
    // With throughDialog false the condition fails at once and no line dialog is opened.
    for (int row = 0; throughDialog && row < 3; ++row) {
        const auto &[quantity, price, taxable] = entered[row];
        editItem(s, w, row, [&](frm_poLineDetail &line) {
            // The last argument names the control that the focus goes to next, so the quantity is
            // left before the price is entered, and the price is left before the dialog closes.
            enter(line.txt_lineItemQty, QLatin1String(quantity), line.txt_lineItemPrice);
            enter(line.txt_lineItemPrice, QLatin1String(price), line.txt_lineItemNo);
            // A click toggles the box, so this counts on a new line starting out taxable. The
            // first two lines are not clicked, and the expected tax includes them.
            if (!taxable)
                line.chk_lineItemTaxable->click();
            line.cmd_close->click();
        });
    }
    // Comes after the lines and before the rate, so the recalculation has to respect the exemption
    // even when a rate is typed later: 0.07 on an exempt order still gives a total of 150.00.
    if (clickExempt)
        w.chk_poTaxExempt->click();
    QFETCH(QString, typedRate);
    if (!typedRate.isNull()) {
        // Typed and left, as a user does on the page that holds the rate.
        w.tab_poDetail->setCurrentIndex(1);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        enter(w.txt_poTaxRate, typedRate, w.cmb_poWriter);
    }
    QFETCH(double, total);
    // Checked while the window is still open, so the shown total must already follow the lines,
    // the exemption and the rate. The stored values are read after the close, which is what saves
    // them.
    QCOMPARE(w.txt_poTotal->text(), QLocale().toCurrencyString(total));
    w.cmd_close->click();
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
    QTEST(storedMoney(s, QStringLiteral("poSubTotal"), QStringLiteral("T-1")), "subTotal");
    QTEST(storedMoney(s, QStringLiteral("poTaxPaid"), QStringLiteral("T-1")), "tax");
    QCOMPARE(storedMoney(s, QStringLiteral("poTotal"), QStringLiteral("T-1")), total);
    // No answer was queued in this test, so this confirms that the message queue ends with nothing
    // outstanding.
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

void TestPoDetail::openingModes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("closeCaption");
    QTest::addColumn<QString>("number");
    // The mode word is matched without regard to case. A mode that edits keeps the Change/Close
    // caption even if the window it should take the number from is absent, and then the number is
    // empty. Adding, or an empty word, proposes 1001, one past the sample order 1000, although the
    // order O'1 is stored too.
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("list, small letters") << engine << "editmode" << "Change/Close" << "O'1";
        *row("list") << engine << "EditMode" << "Change/Close" << "O'1";
        *row("computer") << engine << "EditModeComp" << "Change/Close" << "1000";
        *row("peripheral window not open") << engine << "EDITMODEPERIPH" << "Change/Close" << "";
        *row("add") << engine << "AddMode" << "Add/Close" << "1001";
        *row("no word") << engine << "" << "Add/Close" << "1001";
    }
}

// The list's current row, the computer window's order box, an absent window and the
// other words; an apostrophe in the number is doubled in the statement.
void TestPoDetail::openingModes()
{
    CV_START_UP(s);
    QFETCH(QString, mode);
    QFETCH(QString, number);
    logInAsGuest(s);
    addOrder(s, QStringLiteral("O'1"));

    // Starts from the definition of another list and turns it into a list of orders. The window
    // name is what matters most, as the list has to be present under the name of the order list;
    // the filter key is cleared so the definition's own filter does not apply to the PO table.
    lists::ListDefinition orders = TestListWindow::computers();
    orders.windowName = QStringLiteral("frm_poList");
    orders.table = QStringLiteral("PO");
    orders.defaultSort = QStringLiteral(" ORDER BY poNumber");
    orders.filterKey.clear();
    TestListWindow list(*s.session, orders);
    list.ShowMe();
    // The position of a key is used as the row number. If the order were not listed, indexOf()
    // would return -1 and leave no current row, and the list modes would then fail on the number.
    list.ctList1->setCurrentRow(int(list.keys().indexOf(QStringLiteral("O'1"))));
    // A bare widget that carries only the object names of the computer window and its order box.
    // It exists in each row, as the list does, so the mode word alone decides which of the two
    // numbers is used: O'1 from the list or 1000 from here.
    QWidget computer;
    computer.setObjectName(QStringLiteral("frm_compDetail"));
    auto *box = new ctl::DropDown(&computer);
    box->setObjectName(QStringLiteral("cmb_compPONumber"));
    box->setText(QStringLiteral("1000"));

    frm_poDetail &w = frm_poDetail::open(*s.session);
    w.ShowMe(mode);
    QTEST(w.cmd_close->text(), "closeCaption");
    QCOMPARE(w.txt_poNumber->text(), number);
    w.cmd_cancel->click();
    // The sample order and O'1. In the adding modes this also shows that Cancel leaves no row
    // behind for the proposed number 1001.
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM PO")).toInt(), 2);
}

void TestPoDetail::newOrderDefaults()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // Set before the window is opened, since ShowMe() in AddMode is what fills the new order from
    // the session's settings.
    s.session->state.txt_PODefaultTax = QStringLiteral("0.07");
    s.session->state.txt_POTaxExemptNo = QStringLiteral("EX-99");
    frm_poDetail &w = frm_poDetail::open(*s.session);
    w.ShowMe(QStringLiteral("AddMode"));
    QCOMPARE(w.txt_poNumber->text(), QStringLiteral("1001"));
    QCOMPARE(w.cmb_poWriter->text().toString(), QStringLiteral("guest"));
    // The dates are read from the bound record and not from the boxes, which keeps the checks free
    // of the locale's date format.
    db::Recordset &row = w.dataControl().recordset();
    QCOMPARE(row.value(QStringLiteral("poDate")).toDate(), QDate::currentDate());
    QCOMPARE(row.value(QStringLiteral("poVendShipDate")).toDate(), QDate::currentDate().addDays(1));
    QCOMPARE(w.txt_poTaxRate->text(), QLocale().toString(0.07, 'f', 4));
    QCOMPARE(w.txt_poTaxNumber->text(), QStringLiteral("EX-99"));
    QVERIFY(!w.chk_poTaxExempt->isChecked());
    // The grid has 30 positions even without a line, each showing its number. Rows count from 0
    // and the columns used here from 1, so row 29 shows 30.
    QCOMPARE(w.ctList1->rowCount(), 30);
    QCOMPARE(w.ctList1->cellText(29, 1), QStringLiteral("30"));
    QCOMPARE(w.txt_poTotal->text(), QLocale().toCurrencyString(0.0));

    // A new order is stored without a history.
    w.cmd_close->click();
    QVERIFY(stored(s, QStringLiteral("SELECT poHistory FROM PO WHERE poNumber = '1001'")).isNull());
    QCOMPARE(stored(s, QStringLiteral("SELECT poWriter FROM PO WHERE poNumber = '1001'")).toString(), QStringLiteral("guest"));
}

// The sample order 1000 has line 1 received and line 2 open.
void TestPoDetail::newOrderTakesTheSiteRateInAnyLocale_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("throughDialog");
    for (const QString &engine : testdb::engines()) {
        // The two locales write the decimal sign differently, a comma in de_DE and a point in
        // en_US, so a rate passed on as text and read in the wrong notation would show up in one
        // of them.
        for (const char *locale : {"de_DE", "en_US"}) {
            QTest::addRow("%s/%s/configuration dialog", qPrintable(engine), locale) << engine << locale << true;
            QTest::addRow("%s/%s/stored", qPrintable(engine), locale) << engine << locale << false;
        }
    }
}

// The site's default rate reaches a new order as the number it is, whether the
// configuration dialog handed it over (typed in the locale's notation) or the
// settings load read it from the back-end.
void TestPoDetail::newOrderTakesTheSiteRateInAnyLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, throughDialog);
    // Stands ahead of the start-up so that the session, its settings and its windows all begin
    // under the locale of the row.
    const LocaleScope scope{QLocale(locale)};
    CV_START_UP(s);
    logInAsGuest(s);
    if (throughDialog) {
        frm_configureCorvane &dialog = frm_configureCorvane::open(*s.session);
        dialog.ShowMe();
        // Typed in the notation of the current locale: 8,25 under de_DE and 8.25 under en_US.
        dialog.txt_PODefaultTax->setText(QLocale().toString(8.25));
        dialog.cmd_close->click();
        QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_configureCorvane")));
    } else {
        // The settings are loaded again after the update, because the session has to pick up the
        // changed rate before the new order asks for it.
        s.backEnd(QStringLiteral("UPDATE CVInit SET PODefaultTax = 8.25"));
        s.session->loadSettings();
    }
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    frm_poDetail &w = frm_poDetail::open(*s.session);
    w.ShowMe(QStringLiteral("AddMode"));
    // Compared as a number from the record, so the notation of the box plays no part. A comma lost
    // on the way would give 825, and a reading that stopped at it would give 8.
    QCOMPARE(w.dataControl().recordset().value(QStringLiteral("poTaxRate")).toDouble(), 8.25);
    w.cmd_cancel->click();
}

void TestPoDetail::receivingEveryLineClosesTheOrder()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    QCOMPARE(w.dataControl().recordset().value(QStringLiteral("poClosed")).toBool(), false);

    w.ctList1->setCurrentRow(1);
    w.cmd_receiveLine->click();
    // The flag changes in the window's record at once, before anything is saved.
    QVERIFY(w.dataControl().recordset().value(QStringLiteral("poClosed")).toBool());
    // The action is noted in newHist first and reaches the stored history only with the save,
    // under a header with time and user. The change of the closed flag is not in newHist yet; it
    // appears in the block written by the close.
    QCOMPARE(w.newHist, QStringLiteral("Received Line Item 2\r\n"));
    w.cmd_close->click();
    QCOMPARE(stored(s, QStringLiteral("SELECT poClosed FROM PO WHERE poNumber = '1000'")).toBool(), true);
    const QString text = history(s, QStringLiteral("1000"));
    QVERIFY2(text.startsWith(QStringLiteral("TIME STAMP: ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" -- Modified by guest\r\nReceived Line Item 2\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Closed: False --> True\r\n")), qPrintable(text));
}

void TestPoDetail::closedFlagFollowsLinesStoredElsewhere_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    // Both ways out of the window have to end with the same stored flag, so the test is the same
    // for either button.
    for (const QString &engine : testdb::engines()) {
        engineRow(engine, "Cancel") << engine << QStringLiteral("cmd_cancel");
        engineRow(engine, "Close") << engine << QStringLiteral("cmd_close");
    }
}

// While the order window shows an order with one open line, another workstation
// receives every line, which closes the order, and then saves a new open line: the
// window leaves the stored flag saying what the stored lines say, open, whatever flag
// it read itself.
void TestPoDetail::closedFlagFollowsLinesStoredElsewhere()
{
    CV_START_UP(s);
    QFETCH(QString, button);
    logInAsGuest(s);
    addOrder(s, QStringLiteral("R-1"));
    addLine(s, QStringLiteral("R-1"), 1, QStringLiteral("10"), false);
    // Its totals and flag current, so that opening it changes nothing of its own.
    s.backEnd(QStringLiteral("UPDATE PO SET poSubTotal = 10, poTaxPaid = 0, poTotal = 10, poClosed = 0 "
                             "WHERE poNumber = 'R-1'"));
    frm_poDetail &w = openOrder(s, QStringLiteral("R-1"));
    QCOMPARE(w.txt_poNumber->text(), QStringLiteral("R-1"));
    const QString order = QStringLiteral("SELECT poClosed FROM PO WHERE poNumber = 'R-1'");
    QCOMPARE(stored(s, order).toBool(), false);

    s.backEnd(QStringLiteral("UPDATE POLine SET lineItemReceived = 1 WHERE linePONumber = 'R-1'"));
    s.backEnd(QStringLiteral("UPDATE PO SET poClosed = 1 WHERE poNumber = 'R-1'"));
    addLine(s, QStringLiteral("R-1"), 2, QStringLiteral("20"), false);

    w.findChild<QPushButton *>(button)->click();
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
    QCOMPARE(stored(s, order).toBool(), false);
    // The order's row was changed elsewhere in the meantime, yet neither button may report a
    // conflict over it.
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

void TestPoDetail::cancelledOrderStoresTheClosedFlagOfItsLines_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("newOrder"); // a new order and a line saved in the line dialog;
                                        // else order 1000 with its open line received
    QTest::addColumn<bool>("closed");   // stored after the Cancel
    for (const QString &engine : testdb::engines()) {
        engineRow(engine, "new order, line added") << engine << true << false;
        engineRow(engine, "last open line received") << engine << false << true;
    }
}

// The lines change in the back-end at once and the order's row is stored before they
// do; a Cancel then drops the recomputed totals, but the stored closed flag follows
// the stored lines, and only that flag is written: another workstation's change of
// the order meanwhile stays. Receiving from the list later closes the order.
void TestPoDetail::cancelledOrderStoresTheClosedFlagOfItsLines()
{
    CV_START_UP(s);
    QFETCH(bool, newOrder);
    logInAsGuest(s);
    frm_poDetail *w = nullptr;
    QString number;
    if (newOrder) {
        w = &frm_poDetail::open(*s.session);
        w->ShowMe(QStringLiteral("AddMode"));
        number = w->txt_poNumber->text();
        // Setting the text does not make the choice by itself: commitPending() passes it to the
        // record, and the handler called next does what closing the drop-down would do. The vendor
        // is checked later to show that the order's row was stored along with the line.
        w->cmb_poVendor->setText(QStringLiteral("Northwind Computers"));
        w->bindings().commitPending();
        w->cmb_poVendor_Close();
        editItem(s, *w, 0, [](frm_poLineDetail &line) {
            enter(line.txt_lineItemQty, QStringLiteral("1"), line.txt_lineItemPrice);
            enter(line.txt_lineItemPrice, QStringLiteral("50.00"), line.txt_lineItemNo);
            line.cmd_close->click();
        });
    } else {
        number = QStringLiteral("1000");
        w = &openOrder(s, number);
        w->ctList1->setCurrentRow(1);
        w->cmd_receiveLine->click();
    }
    const QString order = QStringLiteral(" FROM PO WHERE poNumber = ") + lit(number);
    // Runs after the row exists and before the Cancel, so a Cancel that wrote back the whole
    // record would overwrite this note.
    s.backEnd(QStringLiteral("UPDATE PO SET PONotes = 'Changed elsewhere' WHERE poNumber = ") + lit(number));
    w->cmd_cancel->click();
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
    QTEST(stored(s, QStringLiteral("SELECT poClosed") + order).toBool(), "closed");
    QCOMPARE(stored(s, QStringLiteral("SELECT PONotes") + order).toString(), QStringLiteral("Changed elsewhere"));
    // The order's row was stored before its line, so it holds the vendor but still a total of
    // 0.00, while the line itself is stored with 50.00. The recomputed total of 50.00 existed only
    // in the window and went with the Cancel.
    if (newOrder) {
        QCOMPARE(stored(s, QStringLiteral("SELECT poVendor") + order).toString(), QStringLiteral("Northwind Computers"));
        QCOMPARE(storedMoney(s, QStringLiteral("poTotal"), number), 0.0);
        QCOMPARE(stored(s, QStringLiteral("SELECT lineItemExtended FROM POLine WHERE linePONumber = ") + lit(number)).toDouble(),
                 50.0);
    }

    frm_poList list(*s.session);
    list.ShowMe();
    const int row = list.ctList1->findRow(number, -1, 1, false, true);
    // The list shows open orders only, so the order must be found exactly when its stored flag is
    // false. That is the case for the new order; order 1000 is closed by then and absent.
    QCOMPARE(row >= 0, !stored(s, QStringLiteral("SELECT poClosed") + order).toBool());
    if (row >= 0) {
        list.ctList1->setSelectedRow(row);
        s.ctx.messages.expect(MsgAnswer::Yes);
        list.cmd_receiveItems->click();
    }
    // Both rows end closed: the new order because its only line was just received from the list,
    // order 1000 because the Cancel already stored the flag.
    QCOMPARE(stored(s, QStringLiteral("SELECT poClosed") + order).toBool(), true);
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

void TestPoDetail::deletingLines()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addOrder(s, QStringLiteral("D-1"), QStringLiteral("0.1"));
    for (int line = 1; line <= 5; ++line)
        addLine(s, QStringLiteral("D-1"), line, QString::number(line * 10), true);
    frm_poDetail &w = openOrder(s, QStringLiteral("D-1"));

    // Without a current row nothing is asked.
    w.ctList1->setCurrentRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_deleteLine->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("No selection was made."));

    w.ctList1->setCurrentRow(1);
    w.ctList1->setRowSelected(3, true);
    w.ctList1->setRowSelected(6, true); // a position without a line
    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_deleteLine->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Are you sure you want to delete the select line item(s)?"));
    QCOMPARE(w.newHist, QStringLiteral("Deleted Line Item 2\r\nDeleted Line Item 4\r\n"));
    // Read while the window is still open: the lines leave the back-end with the answer Yes and do
    // not wait for the order to be saved.
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT poLineNo FROM POLine WHERE linePONumber = 'D-1' "
                                                                "ORDER BY poLineNo")),
             (QStringList{"1", "3", "5"}));
    // The freed positions show their numbers only; the totals leave the lines out.
    QCOMPARE(w.ctList1->rowCount(), 30);
    QCOMPARE(w.ctList1->rowText(1), QStringLiteral("2"));
    QCOMPARE(w.ctList1->cellText(2, 1), QStringLiteral("3"));
    QCOMPARE(w.dataControl().recordset().value(QStringLiteral("poSubTotal")).toDouble(), 90.0);
    QCOMPARE(w.dataControl().recordset().value(QStringLiteral("poTotal")).toDouble(), 99.0);
    w.cmd_cancel->click();
}

void TestPoDetail::linesFoundByTheirNumberWhereverItsColumnStands_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("numberOrder"); // the line number's list order; 999 hides it
    // Order 20 puts the number behind the other columns, and 999 takes it out of the list. In both
    // cases the first column shows the item number.
    for (const QString &e : testdb::engines()) {
        engineRow(e, "line number last") << e << 20;
        engineRow(e, "line number hidden") << e << 999;
    }
}

// The grid's rows stand for the line numbers whichever list column shows them, or
// none: a line is edited, received and deleted by its own number, and a free position
// shows its number in the line-number column. The item numbers of the first column
// are not numbers of lines.
void TestPoDetail::linesFoundByTheirNumberWhereverItsColumnStands()
{
    CV_START_UP(s);
    QFETCH(int, numberOrder);
    logInAsGuest(s);
    // The columns belong to the user guest, who is logged in here. The change is followed by a
    // requery because the session keeps these settings in a recordset, and both must precede the
    // opening of the window that builds its grid from them.
    s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcOrder = %1 WHERE lcUserID = 'guest' AND lcTable = 'POLine' "
                             "AND lcField = 'poLineNo'")
                  .arg(numberOrder));
    s.session->listColumnsRs.requery();
    addOrder(s, QStringLiteral("L-1"));
    for (int line : {2, 4, 5}) {
        addLine(s, QStringLiteral("L-1"), line, QString::number(line * 10), true);
        s.backEnd(QStringLiteral("UPDATE POLine SET lineItemNo = 'IT-%1' WHERE poLineNo = %1").arg(line));
    }
    frm_poDetail &w = openOrder(s, QStringLiteral("L-1"));
    QCOMPARE(w.ctList1->rowCount(), 30);
    QCOMPARE(w.ctList1->cellText(1, 1), QStringLiteral("IT-2"));
    // A free position shows its number in the line-number column. If that column is hidden the
    // number goes into the first column instead; otherwise the first column stays empty.
    QCOMPARE(w.ctList1->cellText(2, 1), numberOrder == 999 ? QStringLiteral("3") : QString());
    QCOMPARE(w.ctList1->cellText(3, 1), QStringLiteral("IT-4"));
    if (numberOrder != 999) {
        QCOMPARE(w.ctList1->columnTitle(9), QStringLiteral("Line"));
        QCOMPARE(w.ctList1->cellText(0, 9), QStringLiteral("1"));
        QCOMPARE(w.ctList1->cellText(0, 1), QString());
        QCOMPARE(w.ctList1->cellText(3, 9), QStringLiteral("4"));
    }

    editItem(s, w, 3, [&](frm_poLineDetail &d) {
        QCOMPARE(d.cmd_close->text(), QStringLiteral("Change/Close"));
        QCOMPARE(d.frame_lineDetails->title(), QStringLiteral("Line 4"));
        QCOMPARE(d.txt_lineItemNo->text(), QStringLiteral("IT-4"));
        enter(d.txt_lineItemPrice, QStringLiteral("7"), d.txt_lineItemNo);
        d.cmd_close->click();
    });
    editItem(s, w, 2, [&](frm_poLineDetail &d) {
        QCOMPARE(d.cmd_close->text(), QStringLiteral("Add/Close"));
        QCOMPARE(d.frame_lineDetails->title(), QStringLiteral("Line 3"));
        QCOMPARE(d.txt_lineItemNo->text(), QStringLiteral("3"));
        d.cmd_close->click();
    });
    // The first column now shows 3 in both variants, since it is the stored item number of a line
    // and no longer the label of a free position.
    QCOMPARE(w.ctList1->cellText(2, 1), QStringLiteral("3"));

    // Drops whatever the two dialogs have noted, so the comparison below covers only the receiving
    // and the deleting.
    w.newHist.clear();
    w.ctList1->setCurrentRow(4);
    w.cmd_receiveLine->click();
    w.ctList1->setCurrentRow(1);
    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_deleteLine->click();
    QCOMPARE(w.newHist, QStringLiteral("Received Line Item 5\r\nDeleted Line Item 2\r\n"));
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT poLineNo FROM POLine WHERE linePONumber = 'L-1' ORDER BY poLineNo")),
             (QStringList{"3", "4", "5"}));
    QCOMPARE(stored(s, QStringLiteral("SELECT lineItemPrice FROM POLine WHERE linePONumber = 'L-1' AND poLineNo = 4")).toDouble(), 7.0);
    QCOMPARE(stored(s, QStringLiteral("SELECT lineItemReceived FROM POLine WHERE linePONumber = 'L-1' AND poLineNo = 5")).toBool(), true);
    QCOMPARE(stored(s, QStringLiteral("SELECT lineItemReceived FROM POLine WHERE linePONumber = 'L-1' AND poLineNo = 4")).toBool(), false);
    QCOMPARE(w.ctList1->cellText(1, 1), numberOrder == 999 ? QStringLiteral("2") : QString());
    QCOMPARE(w.ctList1->cellText(3, 1), QStringLiteral("IT-4"));
    w.cmd_cancel->click();
}

void TestPoDetail::renameMovesLines()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    type(w.txt_poNumber, QStringLiteral("2000"));
    w.cmd_close->click();
    // The lines carry the order number themselves, so a rename has to move them too; otherwise
    // they would stay behind under 1000. Both ends are checked: two lines under the new number and
    // none under the old.
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT poLineNo FROM POLine WHERE linePONumber = '2000' ORDER BY poLineNo")),
             (QStringList{"1", "2"}));
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM POLine WHERE linePONumber = '1000'")).toInt(), 0);
    QVERIFY2(history(s, QStringLiteral("2000")).contains(QStringLiteral(": 1000 --> 2000\r\n")),
             qPrintable(history(s, QStringLiteral("2000"))));
}

// A rename onto a number in use is refused; No keeps the window, and the save
// after a correction writes one block.
void TestPoDetail::retriedSaveWritesOneBlock()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // Takes the number that the rename below tries first, so that the first save must fail.
    addOrder(s, QStringLiteral("1001"));
    s.backEnd(QStringLiteral("UPDATE PO SET poHistory = 'Earlier block' WHERE poNumber = '1000'"));
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    w.ctList1->setCurrentRow(1);
    w.cmd_receiveLine->click();
    type(w.txt_poNumber, QStringLiteral("1001"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();
    QVERIFY(s.ctx.messages.texts().last().endsWith(QStringLiteral("\n\nDo you wish to cancel this update and close the form?")));
    // The refused save leaves the stored history as it was, although the window had already
    // prepared a block with the received line.
    QCOMPARE(history(s, QStringLiteral("1000")), QStringLiteral("Earlier block"));
    QVERIFY(ctl::findForm(QStringLiteral("frm_poDetail")));

    type(w.txt_poNumber, QStringLiteral("3000"));
    w.cmd_close->click();
    const QString text = history(s, QStringLiteral("3000"));
    // The new block follows the earlier one after a line break. One time stamp and one entry for
    // the received line show that the failed attempt did not leave its block to be written a
    // second time.
    QVERIFY2(text.startsWith(QStringLiteral("Earlier block\r\nTIME STAMP: ")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("TIME STAMP: ")), 1);
    QCOMPARE(text.count(QStringLiteral("Received Line Item 2\r\n")), 1);
    // The change is described from the stored number to the final one, so the refused number 1001
    // must not appear anywhere in the text.
    QVERIFY2(text.contains(QStringLiteral(": 1000 --> 3000\r\n")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("1001")), qPrintable(text));
}

void TestPoDetail::writeBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("registerSql");
    QTest::addColumn<QVariant>("registerValue");
    // A changed address field leads to a question on saving, and only Yes carries the change into
    // the register. Emptying the field stores Null there. A change of letter case alone raises no
    // question and leaves the register alone; the answer in that row is not used.
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        const QString vendorQuestion = QStringLiteral("You have changed some of the Vendor address fields for 'Northwind Computers'\n\n"
                                                      "Would you like to have this new information appear next time?");
        *row("vendor, yes") << engine << "txt_poVendContact" << "Kim Park" << MsgAnswer::Yes << vendorQuestion
                            << "SELECT vendContact FROM Vendor WHERE Vendor = 'Northwind Computers'" << QVariant("Kim Park");
        *row("vendor, no") << engine << "txt_poVendContact" << "Kim Park" << MsgAnswer::No << vendorQuestion
                           << "SELECT vendContact FROM Vendor WHERE Vendor = 'Northwind Computers'" << QVariant("Pat Lee");
        *row("ship-to emptied") << engine << "txt_poShipAttention" << "" << MsgAnswer::Yes
                                << "You have changed some of the Ship-to Address address fields for 'Head Office'\n\n"
                                   "Would you like to have this new information appear next time?"
                                << "SELECT shipAttention FROM tbl_shipTo WHERE shipID = 'Head Office'" << QVariant();
        *row("letter case only") << engine << "txt_poVendAddr1" << "12 HARBOUR ROAD" << MsgAnswer::Ok << ""
                                 << "SELECT vendAddr1 FROM Vendor WHERE Vendor = 'Northwind Computers'"
                                 << QVariant("12 Harbour Road");
    }
}

void TestPoDetail::writeBack()
{
    CV_START_UP(s);
    QFETCH(QString, boxName);
    QFETCH(QString, typed);
    QFETCH(MsgAnswer, answer);
    QFETCH(QString, question);
    QFETCH(QString, registerSql);
    QFETCH(QVariant, registerValue);
    logInAsGuest(s);
    // Gives the register a value before the order is opened. Without it, the Null expected after
    // emptying the box would prove nothing.
    s.backEnd(QStringLiteral("UPDATE tbl_shipTo SET ShipAttention = 'IT Department' WHERE ShipID = 'Head Office'"));
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    type(w.findChild<QLineEdit *>(boxName), typed);
    // An answer is queued only where a question is due. The exact list of texts below also catches
    // a question too many.
    if (!question.isEmpty())
        s.ctx.messages.expect(answer);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(stored(s, registerSql), registerValue);
}

// The register refuses the write (a rule of the site's database); the user who
// asked for it is told, and the order is stored all the same.
void TestPoDetail::failedWriteBackWarns()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // PostgreSQL attaches a trigger to a function, so the function has to be created first; SQLite
    // takes the statement inside the trigger. Both abort the update of the cost center with the
    // same text, which is then looked for in the warning.
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'cost centers are "
                                 "locked'; END $$ LANGUAGE plpgsql"));
        s.backEnd(QStringLiteral("CREATE TRIGGER locked BEFORE UPDATE ON CostCenter FOR EACH ROW EXECUTE FUNCTION refuse()"));
    } else {
        s.backEnd(QStringLiteral("CREATE TRIGGER locked BEFORE UPDATE ON CostCenter BEGIN SELECT RAISE(ABORT, 'cost centers "
                                 "are locked'); END"));
    }
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    type(w.txt_poCardType, QStringLiteral("Visa"));
    // Used in this order: Yes to the question whether to update the register, then Ok to the
    // warning that this failed.
    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    const QList<ctl::Prompt> prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.size(), 2);
    QVERIFY(prompts[0].text.startsWith(QStringLiteral("You have changed some of the Cost Center fields for 'IT-100'")));
    QCOMPARE(prompts[1].icon, ctl::MsgIcon::Exclamation);
    // The warning starts with a number, possibly negative, then a blank line, then the database's
    // own text. As the dot does not match a line break, that text must contain the trigger's
    // message in its first line.
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.*cost centers are locked")).match(prompts[1].text).hasMatch(),
             qPrintable(prompts[1].text));
    // The failure concerns the register only: the order keeps the new card type, the cost center's
    // stays Null and the window closes as after any other save.
    QCOMPARE(stored(s, QStringLiteral("SELECT poCardType FROM PO WHERE poNumber = '1000'")).toString(), QStringLiteral("Visa"));
    QVERIFY(stored(s, QStringLiteral("SELECT costCardType FROM CostCenter WHERE CostCenter = 'IT-100'")).isNull());
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
}

// Another workstation stores the same field after this window read the order.
void TestPoDetail::laterSaveOfSameFieldIsRefused()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    // Both changes go to the notes, and the other one is stored after the window read the order,
    // so the save meets a value that differs from the one it started from.
    w.txt_poNotes->setPlainText(QStringLiteral("Mine"));
    s.backEnd(QStringLiteral("UPDATE PO SET PONotes = 'Theirs' WHERE poNumber = '1000'"));
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();
    QVERIFY2(s.ctx.messages.texts().last().startsWith(QStringLiteral("-2147217864\n\n")),
             qPrintable(s.ctx.messages.texts().last()));
    QCOMPARE(stored(s, QStringLiteral("SELECT PONotes FROM PO WHERE poNumber = '1000'")).toString(), QStringLiteral("Theirs"));
    // After No the window still shows the user's text, so nothing typed is lost while the stored
    // text stays the other user's.
    QCOMPARE(w.txt_poNotes->toPlainText(), QStringLiteral("Mine"));
    QVERIFY(ctl::findForm(QStringLiteral("frm_poDetail")));
    // The conflict remains, so the second Close asks again. Yes gives up the user's change and
    // closes, and the other workstation's text stays stored.
    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_close->click();
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
    QCOMPARE(stored(s, QStringLiteral("SELECT PONotes FROM PO WHERE poNumber = '1000'")).toString(), QStringLiteral("Theirs"));
}

// Another workstation saved another field of the order, with its history block,
// while this one was open: both changes and both blocks stay, theirs first.
void TestPoDetail::savesOfOtherFieldsKeepBothBlocks()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    w.txt_poNotes->setPlainText(QStringLiteral("Mine"));
    // The history is changed on both sides although the notes fields differ. That must not count
    // as a conflict, because the new block is added to the history as stored at the time of the
    // save, not to the text read on opening.
    s.backEnd(QStringLiteral("UPDATE PO SET poNotesNotPrinted = 'Theirs', poHistory = 'Their block' WHERE poNumber = '1000'"));
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
    QCOMPARE(stored(s, QStringLiteral("SELECT poNotes FROM PO WHERE poNumber = '1000'")).toString(), QStringLiteral("Mine"));
    QCOMPARE(stored(s, QStringLiteral("SELECT poNotesNotPrinted FROM PO WHERE poNumber = '1000'")).toString(),
             QStringLiteral("Theirs"));
    const QString text = history(s, QStringLiteral("1000"));
    QVERIFY2(text.startsWith(QStringLiteral("Their block\r\nTIME STAMP: ")), qPrintable(text));
    // The change of the notes is the last entry of the block and the block is the last part of the
    // history, so nothing of the other workstation's follows it.
    QVERIFY2(text.endsWith(QStringLiteral(" --> Mine\r\n")), qPrintable(text));
}

void TestPoDetail::picks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    // The four texts are compared in the order of the columns listed in the test. Parts that the
    // register holds as Null come out empty, and a key that is empty or unknown clears the whole
    // group and does not keep the previous values.
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("vendor with an apostrophe and a Null line") << engine << "vendor" << "O'Neil Supply"
                                                          << QStringList{"Ann", "1 Main St", "", "Town"};
        *row("vendor emptied") << engine << "vendor" << "" << QStringList{"", "", "", ""};
        *row("vendor not registered") << engine << "vendor" << "Nobody" << QStringList{"", "", "", ""};
        *row("ship-to without company") << engine << "shipTo" << "DOCK" << QStringList{"Receiving", "2 Dock Rd", "", ""};
        *row("cost center") << engine << "costCenter" << "IT-200" << QStringList{"Visa", "4111", "12/09", "A Buyer"};
    }
}

void TestPoDetail::picks()
{
    CV_START_UP(s);
    QFETCH(QString, pick);
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    logInAsGuest(s);
    // Leaves out the second address line so that it is Null in the register, and the name has an
    // apostrophe that the lookup has to cope with. The ship-to address below likewise has only its
    // first address line.
    s.backEnd(QStringLiteral("INSERT INTO Vendor (Vendor, vendContact, vendAddr1, vendAddr3, vendActive) "
                             "VALUES ('O''Neil Supply', 'Ann', '1 Main St', 'Town', 1)"));
    s.backEnd(QStringLiteral("INSERT INTO tbl_shipTo (ShipID, ShipAttention, ShipAdd1, ShipActive) VALUES ('DOCK', 'Receiving', "
                             "'2 Dock Rd', 1)"));
    s.backEnd(QStringLiteral("INSERT INTO CostCenter (CostCenter, costCardType, costCardNo, costCardExp, costNameOnCard, "
                             "costCenterActive) VALUES ('IT-200', 'Visa', '4111', '12/09', 'A Buyer', 1)"));
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    // The user edits the group first: the pick replaces the edit.
    type(w.txt_poVendContact, QStringLiteral("Edited"));
    ctl::DropDown *combo = pick == QLatin1String("vendor") ? w.cmb_poVendor
                         : pick == QLatin1String("shipTo") ? w.cmb_poShipCompany
                                                            : w.cmb_poCostCenter;
    // Same steps as a user's choice: the key reaches the record first, and then the handler for
    // the closed drop-down fills in the fields that depend on it.
    combo->setText(key);
    w.bindings().commitPending();
    if (pick == QLatin1String("vendor"))
        w.cmb_poVendor_Close();
    else if (pick == QLatin1String("shipTo"))
        w.cmb_poShipCompany_Close();
    else
        w.cmb_poCostCenter_Close();
    const QStringList columns = pick == QLatin1String("vendor")
        ? QStringList{"poVendContact", "poVendAddr1", "poVendAddr2", "poVendAddr3"}
        : pick == QLatin1String("shipTo") ? QStringList{"poShipAttention", "poShipAdd1", "poShipAdd2", "poShipAdd3"}
                                          : QStringList{"poCardType", "poCardNo", "poCardExp", "poNameOnCard"};
    QStringList got;
    // Taken from the record, so it shows what will be saved. A Null turns into an empty text here,
    // so the comparison does not tell the two apart.
    for (const QString &column : columns)
        got << w.dataControl().recordset().value(column).toString();
    QCOMPARE(got, expected);
    // Picked values are the remembered ones: saving asks nothing about the group.
    if (pick != QLatin1String("vendor"))
        s.ctx.messages.expect(MsgAnswer::No); // the edited vendor contact
    w.cmd_close->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QVERIFY(!ctl::findForm(QStringLiteral("frm_poDetail")));
}

void TestPoDetail::missingNumberKeepsWindowOpen()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &w = openOrder(s, QStringLiteral("1000"));
    type(w.txt_poNumber, QString());
    // One notice to confirm, with no offer to close the window; it stays open and the user can
    // enter a number.
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("PO Number is a required field.")});
    QVERIFY(ctl::findForm(QStringLiteral("frm_poDetail")));
    w.cmd_cancel->click();
    // Cancel leaves the order stored under its old number, so the emptied box never reached the
    // table.
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM PO WHERE poNumber = '1000'")).toInt(), 1);
}

// In the program, with every window registered as it registers them: the order
// opened from the order list previews its document in the report preview of the
// workspace, and its user button shows the card of the order's writer.
void TestPoDetail::previewAndUserButtonOpenTheirWindows()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    // The report and its layout have to be in place before the preview is asked for, or there
    // would be nothing to fill the page with.
    addStockReports(m.s.backEndConnection());
    QVERIFY(installStockLayouts(m.s.session->ctx.programFolder));
    // The right to purchase is granted before the login, and the update has no condition, so
    // whichever order is opened names this user as its writer.
    m.grant(QStringLiteral("mjones"), {QStringLiteral("purchaser")});
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'mjones'"));
    // The menu, the list and the order window open one another through these registrations, so
    // they must be made before the first menu action.
    app::registerWindows(*m.s.session, *m.mdi);
    m.login(QStringLiteral("mjones"));

    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("1000"), -1, 1, false, true));
    list->cmd_edit->click();
    frm_poDetail *order = frm_poDetail::loaded();
    QVERIFY(order && order->isVisible());
    QCOMPARE(order->txt_poNumber->text(), QStringLiteral("1000"));

    order->cmd_preview->click();
    // The preview must be the active window of the workspace, not merely exist. The cast gives
    // null for a window of another kind, and the check below then fails without touching it.
    QMdiSubWindow *active = m.mdi->mdiArea()->activeSubWindow();
    auto *preview = active ? qobject_cast<frm_vsPrint *>(active->widget()) : nullptr;
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview"));
    QCOMPARE(preview->vp->documentName, QStringLiteral("Purchase Order"));
    QVERIFY(preview->vp->pageCount() >= 1);
    QStringList printed;
    // Pages are counted from 1. The texts looked for are a caption, the order number and the item
    // number and description of a line, so both the order and its lines have to be on the page.
    for (const rpt::Placed &item : preview->vp->page(1)->items)
        printed << item.text();
    for (const char *text : {"PO Number", "1000", "PB-12", "ProBook 12 notebook"})
        QVERIFY2(printed.contains(QLatin1String(text)), qPrintable(QLatin1String(text) + QStringLiteral(" not in ")
                                                                   + printed.join(u'|')));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());

    QStringList card;
    // Has to be set up before the click, because the card is modal and the click returns only once
    // it is closed. The handler copies the texts while the dialog exists; for a dialog of another
    // kind it returns Rejected and the empty list fails the comparison.
    m.s.ctx.modals.expect([&card](QDialog &dialog) {
        auto *snapshot = qobject_cast<people::frm_userSnapshot *>(&dialog);
        if (!snapshot)
            return int(QDialog::Rejected);
        card << snapshot->windowTitle() << snapshot->txt_userFName->text() << snapshot->txt_userLName->text()
             << snapshot->txt_userDept->text();
        snapshot->cmd_close->click();
        return dialog.result();
    });
    order->cmd_userInfo->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(card, (QStringList{"Snapshot of User ID: mjones", "Mark", "Jones", "Accounting"}));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
    order->cmd_cancel->click();
}

void TestPoDetail::oneAmountOneText_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("locale");
    // Kept as text so that it enters the SQL with exactly these digits. As a binary fraction 1.005
    // is slightly below the half cent, about 1.00499999999999989, and rounding that would give
    // 1.00 where 1.01 is expected; the negative amounts mirror this.
    QTest::addColumn<QString>("amount"); // as the back-end keeps it
    QTest::addColumn<double>("shown");   // rounded to the cent, halves away from zero
    const std::pair<const char *, double> amounts[] = {
        {"3698.455", 3698.46}, {"241.955", 241.96}, {"1.005", 1.01}, {"0.005", 0.01},
        {"-3698.455", -3698.46}, {"-1.005", -1.01}, {"-0.005", -0.01}};
    for (const QString &engine : testdb::engines()) {
        for (const char *locale : {"en_US", "de_DE"}) {
            for (const auto &[amount, shown] : amounts)
                QTest::addRow("%s/%s/%s", qPrintable(engine), locale, amount) << engine << locale << amount << shown;
        }
    }
}

// One order of one line whose amount ends in half a cent, its subtotal and total the
// same amount: the order list, the order window with its line grid, the line window
// and the printed order all show it as one text.
void TestPoDetail::oneAmountOneText()
{
    QFETCH(QString, locale);
    QFETCH(QString, amount);
    QFETCH(double, shown);
    const LocaleScope scope{QLocale(locale)};
    CV_MAIN_WINDOW(m);
    m.prepare();
    addStockReports(m.s.backEndConnection());
    QVERIFY(installStockLayouts(m.s.session->ctx.programFolder));
    addOrder(m.s, QStringLiteral("A-1"));
    addLine(m.s, QStringLiteral("A-1"), 1, amount, false);
    // The amount fills both subtotal and total, with no tax, so these stored values agree with the
    // single line, and the list can show the total before the order has ever been opened.
    m.s.backEnd(QStringLiteral("UPDATE PO SET poSubTotal = %1, poTaxPaid = 0, poTotal = %1, poClosed = 0 WHERE poNumber = 'A-1'").arg(amount));
    app::registerWindows(*m.s.session, *m.mdi);
    m.login(QStringLiteral("guest"));
    // Makes sure that the start-up and the login have left the locale of the row in force, as the
    // expected text is built from it.
    QCOMPARE(QLocale().name(), locale);
    // Built from the value already rounded to the cent, so it does not depend on how the currency
    // formatting treats half a cent.
    const QString text = QLocale().toCurrencyString(shown);

    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);
    // Finds a column by its title, as the position depends on the user's list settings. If the
    // title is missing it returns a text saying so, which makes the comparison fail with a
    // readable reason.
    const auto cell = [](const ctl::ListControl &grid, int row, const char *title) {
        for (int column = 0; column < grid.columnCount(); ++column)
            if (grid.columnTitle(column) == QLatin1String(title))
                return grid.cellText(row, column);
        return QStringLiteral("no column ") + QLatin1String(title);
    };
    const int row = list->ctList1->findRow(QStringLiteral("A-1"), -1, 1, false, true);
    QVERIFY(row >= 0);
    // Read before the order is opened, so it shows the list's own formatting of the stored total,
    // unaffected by anything the order window recalculates.
    QCOMPARE(cell(*list->ctList1, row, "Total"), text);

    list->ctList1->setSelectedRow(row);
    list->cmd_edit->click();
    frm_poDetail *order = frm_poDetail::loaded();
    QVERIFY(order && order->isVisible());
    QCOMPARE(order->txt_poSubTotal->text(), text);
    QCOMPARE(order->txt_poTotal->text(), text);
    QCOMPARE(cell(*order->ctList1, 0, "Extended Price"), text);

    QString extension;
    // The text is copied out while the line window is open, and the window is cancelled so that
    // looking at the line changes nothing in it.
    editItem(m.s, *order, 0, [&extension](frm_poLineDetail &line) {
        extension = line.txt_lineItemExtended->text();
        line.cmd_cancel->click();
    });
    QCOMPARE(extension, text);

    order->cmd_preview->click();
    QMdiSubWindow *active = m.mdi->mdiArea()->activeSubWindow();
    auto *preview = active ? qobject_cast<frm_vsPrint *>(active->widget()) : nullptr;
    QVERIFY(preview && preview->vp->pageCount() >= 1);
    QStringList printed;
    for (const rpt::Placed &item : preview->vp->page(1)->items)
        printed << item.text();
    // The line's unit price and extended price, the subtotal and the total.
    QVERIFY2(printed.count(text) == 4, qPrintable(text + QStringLiteral(" in ") + printed.join(u'|')));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
    order->cmd_cancel->click();
}

// Starts the tests with a QApplication, which the windows need. The generated meta-object code is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPoDetail)
#include "tst_po_detail.moc"
