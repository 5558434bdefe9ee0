/*
 * Drives the dialog that edits one purchase order line, and checks that the dialog, the open order
 * window and the back-end agree afterwards. A test logs in, opens an order and hands editItem a
 * row and a lambda that works the dialog. What the dialog leaves in the order (newHist, list,
 * totals) is checked while the order window is still open, and the stored rows are read back over
 * the back-end connection. Data rows are made for each engine, so the same steps run on every
 * back-end that testdb lists. Prompts get their answers from s.ctx.messages, where a test queues
 * them before the action that raises the prompt.
 */
#include "drop_down.h"
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "list_control.h"
#include "list_fixture.h"
#include "po_fixture.h"
#include "recordset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ctl::MsgAnswer;

namespace {

// The text a quantity or price box is expected to show: two decimals in the default locale, so
// 120.5 becomes "120.50" where the decimal sign is a point.
QString number(double value)
{
    return QLocale().toString(value, 'f', 2);
}

// The extended price is compared as currency text, with the symbol and separators of the default
// locale, unlike the plain quantity and price boxes.
QString money(double value)
{
    return QLocale().toCurrencyString(value);
}

// The columns of one stored line, in the order asked.
QVariantList storedLine(StartUp &s, const QString &order, int line, const QString &columns)
{
    // The row is queried afresh from the back-end, so a value that the dialog or the order window
    // merely holds in memory cannot satisfy a check. The column text goes into the statement as it
    // is; only the order number is quoted by lit.
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT %1 FROM POLine WHERE poLineNo = %2 AND linePONumber = %3").arg(columns).arg(line).arg(lit(order)),
            s.backEndConnection());
    // Without a matching row the list stays empty, so a comparison with expected values fails
    // instead of reading a field that is not there.
    QVariantList values;
    if (!rs.eof())
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << rs.field(i).value();
    return values;
}

// Keeps the order of the entries and any duplicates, so comparing the result also checks sorting
// and that each text is listed once.
QStringList entries(const QComboBox &combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// Only the end of the refusal prompt. It is compared with endsWith, which leaves the text before
// it open.
const QString SavedPrompt = QStringLiteral("\n\nDo you wish to cancel this update and close the form?");

}

// The sample order 1000 has line 1 (PB-12, received) and line 2 (V19, "View 19
// monitor", 1 at 279.00, taxable, not received), both of cost center IT-100.
class TestPoLineDetail : public QObject {
    Q_OBJECT

private slots:
    // A window left open by a failed test must not serve the next test's session.
    void cleanup() { deleteOrderWindows(); }
    // Qt Test finds a test's data by the _data suffix and runs the test once for each row, so both
    // names must change together.
    void newLineOnAnEmptyRow_data() { testdb::addEngineRows(); }
    void newLineOnAnEmptyRow();
    void storedLineChangedWithItsHistory_data() { testdb::addEngineRows(); }
    void storedLineChangedWithItsHistory();
    void extension_data();
    void extension();
    void orderAdoptsTheLinesCostCenter_data();
    void orderAdoptsTheLinesCostCenter();
    void costCenterAddedReachesTheOrder_data();
    void costCenterAddedReachesTheOrder();
    void refusedSaveKeepsTheDialog_data();
    void refusedSaveKeepsTheDialog();
    void suggestionsLookBackTheSiteDays_data();
    void suggestionsLookBackTheSiteDays();
    void requiredFields_data();
    void requiredFields();
};

void TestPoLineDetail::newLineOnAnEmptyRow()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &order = openOrder(s, QStringLiteral("1000"));
    editItem(s, order, 6, [&](frm_poLineDetail &w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("Line Item Details"));
        QCOMPARE(w.cmd_close->text(), QStringLiteral("Add/Close"));
        QCOMPARE(w.frame_lineDetails->title(), QStringLiteral("Line 7"));
        QCOMPARE(w.lbl_lineItemPrice->text(), QStringLiteral("Unit Price"));
        QCOMPARE(w.chk_lineItemTaxable->text(), QStringLiteral("Taxable"));
        QCOMPARE(w.txt_lineItemNo->text(), QStringLiteral("7"));
        QCOMPARE(w.txt_lineItemQty->text(), number(1));
        QCOMPARE(w.txt_lineItemPrice->text(), number(0));
        QCOMPARE(w.cmb_lineItemCostCenter->currentText(), QStringLiteral("IT-100"));
        QVERIFY(w.chk_lineItemTaxable->isChecked());
        QVERIFY(!w.chk_lineItemReceived->isChecked());
        w.cmb_lineItemDesc->setEditText(QStringLiteral("Docking station"));
        enter(w.txt_lineItemQty, QStringLiteral("2"), w.txt_lineItemPrice);
        enter(w.txt_lineItemPrice, QStringLiteral("120.5"), w.txt_lineItemNo);
        // 2 x 120.5 = 241, shown before the save.
        QCOMPARE(w.txt_lineItemExtended->text(), money(241));
        w.cmd_close->click();
        QVERIFY(!w.isVisible());
    });
    QCOMPARE(storedLine(s, QStringLiteral("1000"), 7,
                        QStringLiteral("lineItemNo, lineItemDesc, lineItemQty, lineItemPrice, lineItemExtended, "
                                       "lineItemTaxable, lineItemReceived, lineItemCostCenter")),
             (QVariantList{QStringLiteral("7"), QStringLiteral("Docking station"), 2.0, 120.5, 241.0, true, false,
                           QStringLiteral("IT-100")}));
    // A line never stored lists every field it was given.
    QCOMPARE(order.newHist, QStringLiteral("Item Number:  --> 7\r\nDescription:  --> Docking station\r\nLine Cost Center:  --> "
                                           "IT-100\r\nQuantity:  --> %1\r\nUnit Price:  --> %2\r\n")
                                .arg(number(2), number(120.5)));
    QCOMPARE(order.ctList1->cellText(6, 1), QStringLiteral("7"));
    QCOMPARE(order.ctList1->cellText(6, 3), QStringLiteral("Docking station"));
    // The subtotal is read from the order window's own record, which has not been closed yet: 1778
    // before, 2019 with the new line.
    QCOMPARE(order.dataControl().recordset().value(QStringLiteral("poSubTotal")).toDouble(), 1778.0 + 241.0);
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

// Follows one change through both stages: closing the dialog stores the line and queues its
// history text in newHist, and closing the order puts that text into the order's stored history.
void TestPoLineDetail::storedLineChangedWithItsHistory()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poDetail &order = openOrder(s, QStringLiteral("1000"));
    editItem(s, order, 1, [&](frm_poLineDetail &w) {
        QCOMPARE(w.cmd_close->text(), QStringLiteral("Change/Close"));
        QCOMPARE(w.frame_lineDetails->title(), QStringLiteral("Line 2"));
        QCOMPARE(w.cmb_lineItemDesc->currentText(), QStringLiteral("View 19 monitor"));
        QCOMPARE(w.txt_lineItemPrice->text(), number(279));
        enter(w.txt_lineItemPrice, QStringLiteral("250"), w.txt_lineItemNo);
        w.chk_lineItemReceived->click();
        w.cmd_close->click();
    });
    // The old price appears without decimals and the new one as the box formats it. The tick box
    // entry carries the item number V19 in front. The same text is looked for again in the stored
    // history below.
    const QString lines = QStringLiteral("Unit Price: 279 --> %1\r\nV19 Received: False --> True\r\n").arg(number(250));
    QCOMPARE(order.newHist, lines);
    QCOMPARE(storedLine(s, QStringLiteral("1000"), 2, QStringLiteral("lineItemPrice, lineItemExtended, lineItemReceived")),
             (QVariantList{250.0, 250.0, true}));
    // Every line is received now.
    QVERIFY(order.dataControl().recordset().value(QStringLiteral("poClosed")).toBool());

    order.cmd_close->click();
    const QString text = history(s, QStringLiteral("1000"));
    QVERIFY2(text.contains(QStringLiteral(" -- Modified by guest\r\n") + lines), qPrintable(text));
    // The quantity is 1, so the subtotal falls by 29: 1778 - 279 + 250 = 1749.
    QCOMPARE(storedMoney(s, QStringLiteral("poSubTotal"), QStringLiteral("1000")), 1749.0);
}

// Products are rounded to the cent: 3 x 0.3333 = 0.9999 gives 1.00, and 0.5 x 0.07 = 0.035 gives
// 0.04. The row with 1.005 is the strict one: as a double it lies just below 1.005, so rounding
// the binary value directly would give 1.00 instead of 1.01.
void TestPoLineDetail::extension_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("extended");
    for (const QString &engine : testdb::engines()) {
        // A lambda without a stated return type drops the reference and would have to copy the
        // QTestData, which cannot be copied; hence the pointer, dereferenced at each use.
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("three at 2.5") << engine << "3" << "2.5" << 7.5;
        *row("quantity emptied") << engine << "" << "2.5" << 0.0;
        *row("price emptied") << engine << "3" << "" << 0.0;
        *row("to the cent") << engine << "3" << "0.3333" << 1.0;
        *row("half a cent rounds up") << engine << "1" << "1.005" << 1.01;
        *row("part of a unit") << engine << "0.5" << "0.07" << 0.04;
    }
}

void TestPoLineDetail::extension()
{
    CV_START_UP(s);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(double, extended);
    logInAsGuest(s);
    frm_poDetail &order = openOrder(s, QStringLiteral("1000"));
    editItem(s, order, 2, [&](frm_poLineDetail &w) {
        enter(w.txt_lineItemQty, quantity, w.txt_lineItemPrice);
        enter(w.txt_lineItemPrice, price, w.txt_lineItemNo);
        // An emptied box counts 0.
        if (quantity.isEmpty())
            QCOMPARE(w.txt_lineItemQty->text(), number(0));
        if (price.isEmpty())
            QCOMPARE(w.txt_lineItemPrice->text(), number(0));
        QCOMPARE(w.txt_lineItemExtended->text(), money(extended));
        w.cmd_close->click();
    });
    QCOMPARE(storedLine(s, QStringLiteral("1000"), 3, QStringLiteral("lineItemExtended")), QVariantList{extended});
}

// An order without a cost center takes the line's IT-200 and, with it, the card type Visa. Order
// 1000 already has IT-100 and must keep it, its card type staying null, although its new line is
// stored under IT-200.
void TestPoLineDetail::orderAdoptsTheLinesCostCenter_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("orderCenter");
    QTest::addColumn<QVariant>("cardType");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("order without one") << engine << "T-1" << "IT-200" << QVariant(QStringLiteral("Visa"));
        *row("order with its own") << engine << "1000" << "IT-100" << QVariant();
    }
}

void TestPoLineDetail::orderAdoptsTheLinesCostCenter()
{
    CV_START_UP(s);
    QFETCH(QString, order);
    QFETCH(QString, orderCenter);
    QFETCH(QVariant, cardType);
    logInAsGuest(s);
    // The source of the expected card type: the order can only learn "Visa" for IT-200 from this
    // row.
    s.backEnd(QStringLiteral("INSERT INTO CostCenter (CostCenter, costCardType, costCenterActive) VALUES ('IT-200', 'Visa', 1)"));
    addOrder(s, QStringLiteral("T-1"));
    frm_poDetail &w = openOrder(s, order);
    editItem(s, w, 4, [&](frm_poLineDetail &line) {
        line.cmb_lineItemDesc->setEditText(QStringLiteral("Cable"));
        line.cmb_lineItemCostCenter->setText(QStringLiteral("IT-200"));
        line.cmd_close->click();
    });
    QCOMPARE(storedLine(s, order, 5, QStringLiteral("lineItemCostCenter")), QVariantList{QStringLiteral("IT-200")});
    // A reference into the window's data, so it is used only before the order is closed below.
    db::Recordset &row = w.dataControl().recordset();
    QCOMPARE(row.value(QStringLiteral("poCostCenter")).toString(), orderCenter);
    QCOMPARE(w.cmb_poCostCenter->currentText(), orderCenter);
    QCOMPARE(row.value(QStringLiteral("poCardType")), cardType);
    // The order stores what it adopted.
    w.cmd_close->click();
    QCOMPARE(stored(s, QStringLiteral("SELECT poCostCenter FROM PO WHERE poNumber = ") + lit(order)).toString(), orderCenter);
}

void TestPoLineDetail::costCenterAddedReachesTheOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<MsgAnswer>("answer");
    for (const QString &engine : testdb::engines()) {
        engineRow(engine, "added") << engine << MsgAnswer::Yes;
        engineRow(engine, "declined") << engine << MsgAnswer::No;
    }
}

// Types an unknown cost center into the line. With Yes it must appear in the dialog's list, in the
// order window's list and in the table; with No in none of them.
void TestPoLineDetail::costCenterAddedReachesTheOrder()
{
    CV_START_UP(s);
    QFETCH(MsgAnswer, answer);
    logInAsGuest(s);
    frm_poDetail &order = openOrder(s, QStringLiteral("1000"));
    editItem(s, order, 1, [&](frm_poLineDetail &w) {
        // Queued first, because the prompt comes up while the Tab key below is being handled.
        s.ctx.messages.expect(answer);
        w.cmb_lineItemCostCenter->setFocus();
        // Focus arrives through the event loop, so it is waited for. Without it the Tab would not
        // leave the box, and leaving it is what brings up the question.
        QTRY_VERIFY(w.cmb_lineItemCostCenter->hasFocus());
        // The line already shows IT-100; typed characters would otherwise be mixed with that text.
        w.cmb_lineItemCostCenter->setText(QString());
        QTest::keyClicks(w.cmb_lineItemCostCenter->lineEdit(), QStringLiteral("LAB-9"));
        QTest::keyClick(w.cmb_lineItemCostCenter, Qt::Key_Tab);
        QCOMPARE(s.ctx.messages.texts().value(0),
                 QStringLiteral("'LAB-9' is not registered Line Cost Center in Corvane.  Would you like to add LAB-9?"));
        QCOMPARE(w.cmb_lineItemCostCenter->findRow(QStringLiteral("LAB-9")) >= 0, answer == MsgAnswer::Yes);
        // Cancelling drops the line's changes but not the new cost center, which the checks below
        // still expect after a Yes.
        w.cmd_cancel->click();
    });
    const bool added = answer == MsgAnswer::Yes;
    QCOMPARE(order.cmb_poCostCenter->findRow(QStringLiteral("LAB-9")) >= 0, added);
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM CostCenter WHERE CostCenter = 'LAB-9'")).toInt(), added ? 1 : 0);
    order.cmd_cancel->click();
}

void TestPoLineDetail::refusedSaveKeepsTheDialog_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("theirs");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("position taken meanwhile")
            << engine << 6 << "INSERT INTO POLine (poLineNo, linePONumber, lineItemDesc) VALUES (7, '1000', 'Theirs')"
            << "lineItemDesc" << QVariant(QStringLiteral("Theirs"));
        *row("line changed meanwhile") << engine << 1
                                       << "UPDATE POLine SET lineItemDesc = 'Theirs' WHERE poLineNo = 2 AND linePONumber = '1000'"
                                       << "lineItemDesc" << QVariant(QStringLiteral("Theirs"));
    }
}

// Another workstation stores the line first: the back-end refuses this one. No keeps
// the dialog with what was typed and queues nothing; Yes then gives up.
void TestPoLineDetail::refusedSaveKeepsTheDialog()
{
    CV_START_UP(s);
    QFETCH(int, row);
    QFETCH(QString, meanwhile);
    QFETCH(QString, column);
    QFETCH(QVariant, theirs);
    logInAsGuest(s);
    frm_poDetail &order = openOrder(s, QStringLiteral("1000"));
    editItem(s, order, row, [&](frm_poLineDetail &w) {
        w.cmb_lineItemDesc->setEditText(QStringLiteral("Mine"));
        // Ticked so that the final check on lineItemReceived can tell whether any part of this
        // refused save reached the back-end.
        w.chk_lineItemReceived->click();
        // Must run after the dialog has opened; earlier, the dialog would simply load the other
        // workstation's row and there would be no conflict.
        s.backEnd(meanwhile);
        s.ctx.messages.expect(MsgAnswer::No);
        w.cmd_close->click();
        const ctl::Prompt refused = s.ctx.messages.prompts().value(0);
        QVERIFY2(refused.text.endsWith(SavedPrompt), qPrintable(refused.text));
        QCOMPARE(refused.icon, ctl::MsgIcon::Exclamation);
        QVERIFY(w.isVisible());
        QCOMPARE(w.cmb_lineItemDesc->currentText(), QStringLiteral("Mine"));
        QVERIFY(w.chk_lineItemReceived->isChecked());

        s.ctx.messages.expect(MsgAnswer::Yes);
        w.cmd_close->click();
        QVERIFY(!w.isVisible());
    });
    // The refused edit must leave no trace in the history that the order would store on closing.
    QCOMPARE(order.newHist, QString());
    QCOMPARE(storedLine(s, QStringLiteral("1000"), row + 1, column), QVariantList{theirs});
    QCOMPARE(storedLine(s, QStringLiteral("1000"), row + 1, QStringLiteral("lineItemReceived")).value(0).toBool(), false);
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

// The order of 800 days ago lies outside 720 days and inside 1000. "Recent cable" is expected once
// although two orders carry it, and the undated order's description in neither case.
void TestPoLineDetail::suggestionsLookBackTheSiteDays_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QStringList>("descriptions");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("two years") << engine << "720" << QStringList{"Recent cable"};
        *row("three years") << engine << "1000" << QStringList{"Old monitor", "Recent cable"};
    }
}

// Orders of 10 and 30 days ago with the same description, one of 800 days ago and
// one without a date; the sample order, of 2004, is older than both look-backs.
void TestPoLineDetail::suggestionsLookBackTheSiteDays()
{
    CV_START_UP(s);
    QFETCH(QString, days);
    logInAsGuest(s);
    // Set before the dialog opens, since its list is checked as soon as it is shown.
    s.session->state.txt_CVLineItemDropDownDays = days;
    // Date literals are written by the back-end's own dialect, so the same inserts serve each
    // engine.
    const db::Dialect &d = s.backEndConnection().dialect();
    const QDate today = QDate::currentDate();
    const std::pair<const char *, QString> orders[] = {{"R-1", d.dateLiteral(today.addDays(-10))},
                                                       {"R-2", d.dateLiteral(today.addDays(-30))},
                                                       {"O-1", d.dateLiteral(today.addDays(-800))},
                                                       {"N-1", QStringLiteral("NULL")}};
    const char *const descriptions[] = {"Recent cable", "Recent cable", "Old monitor", "Undated mouse"};
    for (int i = 0; i < 4; ++i) {
        s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poDate) VALUES ('%1', %2)")
                      .arg(QLatin1String(orders[i].first), orders[i].second));
        s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemDesc) VALUES (1, '%1', '%2')")
                      .arg(QLatin1String(orders[i].first), QLatin1String(descriptions[i])));
    }
    // A line without a description, which must not show up as a blank suggestion.
    s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber) VALUES (2, 'R-1')"));
    // An inactive cost center, which must be missing from the list: IT-100 alone is expected.
    s.backEnd(QStringLiteral("INSERT INTO CostCenter (CostCenter, costCenterActive) VALUES ('OLD-1', 0)"));
    frm_poDetail &order = openOrder(s, QStringLiteral("R-1"));
    editItem(s, order, 2, [&](frm_poLineDetail &w) {
        // QTEST compares with the "descriptions" column of the current data row, order included.
        QTEST(entries(*w.cmb_lineItemDesc), "descriptions");
        QCOMPARE(entries(*w.cmb_lineItemCostCenter), QStringList{QStringLiteral("IT-100")});
        w.cmd_cancel->click();
    });
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM POLine WHERE linePONumber = 'R-1'")).toInt(), 2);
}

// Item number, description and price are required as a group: the save is refused when all three
// are empty, while a description or a price alone is enough.
void TestPoLineDetail::requiredFields_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("itemNo");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("saved");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("all three empty") << engine << "" << "" << "" << false;
        *row("a description alone") << engine << "" << "Cable" << "" << true;
        *row("a price alone") << engine << "" << "" << "5" << true;
    }
}

void TestPoLineDetail::requiredFields()
{
    CV_START_UP(s);
    QFETCH(QString, itemNo);
    QFETCH(QString, description);
    QFETCH(QString, price);
    QFETCH(bool, saved);
    logInAsGuest(s);
    frm_poDetail &order = openOrder(s, QStringLiteral("1000"));
    editItem(s, order, 2, [&](frm_poLineDetail &w) {
        // Typed and saved by keyboard, without leaving the boxes.
        w.txt_lineItemNo->setText(itemNo);
        w.cmb_lineItemDesc->setEditText(description);
        w.txt_lineItemPrice->setText(price);
        // An answer is queued only where the refusal is expected; a save that succeeds must show
        // no message at all.
        if (!saved)
            s.ctx.messages.expect(MsgAnswer::Ok);
        w.cmd_close->click();
        QCOMPARE(s.ctx.messages.texts(), saved ? QStringList() : QStringList{QStringLiteral("A required field is missing")});
        QCOMPARE(w.isVisible(), !saved);
        if (!saved)
            w.cmd_cancel->click();
    });
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM POLine WHERE poLineNo = 3 AND linePONumber = '1000'")).toInt(),
             saved ? 1 : 0);
}

QTEST_MAIN(TestPoLineDetail)
#include "tst_po_line_detail.moc"
