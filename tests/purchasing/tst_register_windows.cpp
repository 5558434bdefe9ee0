#include "frm_costCenterDetail.h"
#include "frm_shipToDetail.h"
#include "frm_vendorDetail.h"
#include "list_control.h"
#include "list_fixture.h"
#include "purchasing_windows.h"
#include "recordset.h"
#include "window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

using ctl::MsgAnswer;

namespace {

QString lit(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// A data row named after the engine and the case.
QTestData &engineRow(const QString &engine, const char *name)
{
    return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)));
}

// A column of another table that holds a copy of a register key, and the rows of it
// that the fixture points at the key under test.
struct Copy {
    QString table;
    QString column;
    QString markedRows; // a WHERE condition
};

// What the tests need to know of a register and its record window.
struct Register {
    QString window;
    QString list;
    QString table;
    QString keyColumn;
    QString flagColumn;
    QString keyCaption;   // the caption of the key's label, from the field translations
    QString plainColumn;  // a column besides the key
    QString plainBox;     // its text box
    QList<Copy> copies;
};

const Register &registerNamed(const QString &name)
{
    static const QHash<QString, Register> registers{
        {QStringLiteral("vendor"),
         {"frm_vendorDetail", "frm_vendorList", "Vendor", "Vendor", "vendActive", "Vendor/Manufacturer", "vendContact",
          "txt_vendContact",
          {{"Documentation", "docPublisher", "docTag = 'DOC-0001'"},
           {"Computer", "compManufacturer", "compTag IN ('PC-0001', 'PC-0003')"},
           {"Computer", "compVendor", "compTag = 'PC-0001'"},
           {"Peripheral", "periphVendor", "periphTag = 'MN-0001'"},
           {"Peripheral", "periphManufacturer", "periphTag IN ('MN-0001', 'PR-0001')"},
           {"SftProductItem", "spiManufacturer", "spiTag = 'SW-0002'"},
           {"PO", "poVendor", "poNumber = '1000'"}}}},
        {QStringLiteral("ship-to"),
         {"frm_shipToDetail", "frm_shipToList", "tbl_shipTo", "ShipID", "ShipActive", "Ship-to Address", "ShipCompany",
          "txt_shipCompany",
          {{"PO", "poShipCompany", "poNumber IN ('1000', '1001')"}}}},
        {QStringLiteral("cost center"),
         {"frm_costCenterDetail", "frm_costCenterList", "CostCenter", "CostCenter", "costCenterActive", "Cost Center",
          "costCardNo", "txt_costCardNo",
          // The line of order 1001 names the key although its order names another.
          {{"PO", "poCostCenter", "poNumber = '1000'"},
           {"POLine", "lineItemCostCenter", "linePONumber = '1001' OR poLineNo = 2"}}}},
    };
    return registers.find(name).value();
}

// The values of the column on the rows whose value matches the key, as the back-end
// matches text (without regard to case).
QStringList copiesOf(StartUp &s, const Copy &copy, const QString &key)
{
    return firstColumn(s.backEndConnection(), QStringLiteral("SELECT %1 FROM %2 WHERE %1 = %3")
                                                  .arg(copy.column, copy.table, lit(key)));
}

// The column's values on the rows that are not marked, in order.
QStringList othersOf(StartUp &s, const Copy &copy)
{
    return firstColumn(s.backEndConnection(), QStringLiteral("SELECT %1 FROM %2 WHERE NOT (%3) ORDER BY %1")
                                                  .arg(copy.column, copy.table, copy.markedRows));
}

QVariant stored(StartUp &s, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, s.backEndConnection());
    return rs.eof() ? QVariant() : rs.field(0).value();
}

// The register list the record window reads its key from: the first column of its
// current row.
std::unique_ptr<TestListWindow> openList(StartUp &s, const Register &r)
{
    lists::ListDefinition d = TestListWindow::computers();
    d.windowName = r.list;
    d.table = r.table;
    d.defaultSort = QStringLiteral(" ORDER BY ") + r.keyColumn;
    d.filterKey.clear();
    auto list = std::make_unique<TestListWindow>(*s.session, d);
    list->ShowMe();
    return list;
}

// The sample back-end with a register row of that key, named on the marked rows of
// every copy, and a second order whose one line is marked for the cost center.
void prepare(StartUp &s, const Register &r, const QString &key)
{
    logInAsGuest(s);
    purchasing::registerWindows(*s.session);
    s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poDate, poDateStamp, poWriter, poShipCompany, poCostCenter) VALUES "
                             "('1001', '2004-01-01', '2004-01-01 09:00:00', 'guest', 'Head Office', 'IT-100')"));
    s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemCostCenter) VALUES (1, '1001', 'IT-100')"));
    s.backEnd(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, 1)").arg(r.table, r.keyColumn, r.flagColumn, lit(key)));
    for (const Copy &c : r.copies)
        s.backEnd(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(c.table, c.column, lit(key), c.markedRows));
}

lists::RegisterWindow *openWindow(StartUp &s, const Register &r, const QString &mode)
{
    s.session->openWindow(r.window, {mode});
    return qobject_cast<lists::RegisterWindow *>(ctl::findForm(r.window));
}

lists::RegisterWindow *editKey(StartUp &s, const Register &r, TestListWindow &list, const QString &key)
{
    list.ctList1->setCurrentRow(int(list.keys().indexOf(key)));
    return openWindow(s, r, QStringLiteral("EditMode"));
}

}

class TestRegisterWindows : public QObject {
    Q_OBJECT

private slots:
    // A window left open by a failed test must not serve the next test's session.
    void cleanup()
    {
        QList<QPointer<lists::RegisterWindow>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<lists::RegisterWindow *>(w))
                left << window;
        for (const QPointer<lists::RegisterWindow> &window : left)
            delete window.data();
    }
    void renameRewritesEveryCopy_data();
    void renameRewritesEveryCopy();
    void failedRenameChangesNothing_data();
    void failedRenameChangesNothing();
    void unchangedKeySavesTheRowAlone_data();
    void unchangedKeySavesTheRowAlone();
    void addAndNext_data();
    void addAndNext();
    void escapeAsksOnlyAboutChanges_data();
    void escapeAsksOnlyAboutChanges();
};

void TestRegisterWindows::renameRewritesEveryCopy_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("oldKey");
    QTest::addColumn<QString>("newKey");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("vendor") << engine << "vendor" << "Acme Supply" << "Acme Supplies";
        *row("vendor, letter case only") << engine << "vendor" << "Acme Supply" << "ACME supply";
        *row("vendor, apostrophes") << engine << "vendor" << "O'Neil Supply" << "O'Neil & O'Hara";
        *row("ship-to") << engine << "ship-to" << "Dock 4" << "Dock 5";
        *row("cost center") << engine << "cost center" << "IT-300" << "IT-301";
    }
}

// Every copy of the key follows it, exactly as typed; rows naming other keys, and the
// vendor's name on a disposal record, keep their values.
void TestRegisterWindows::renameRewritesEveryCopy()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, oldKey);
    QFETCH(QString, newKey);
    const Register &r = registerNamed(kind);
    prepare(s, r, oldKey);
    s.backEnd(QStringLiteral("INSERT INTO Disposed (DispTagNumber, DispVendor) VALUES ('PC-0009', %1)").arg(lit(oldKey)));
    QList<int> marked;
    QList<QStringList> others;
    for (const Copy &c : r.copies) {
        marked << int(copiesOf(s, c, oldKey).size());
        others << othersOf(s, c);
    }
    auto list = openList(s, r);

    lists::RegisterWindow *w = editKey(s, r, *list, oldKey);
    QVERIFY(w);
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QVERIFY(w->cmd_add->isHidden());
    QCOMPARE(w->keyBox()->text(), oldKey);
    // The row is saved on the connection of the rename's transaction.
    QVERIFY(w->dataControl().usesSharedConnection());
    w->keyBox()->setText(newKey);
    w->cmd_close->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(!ctl::isFormLoaded(r.window));
    for (int i = 0; i < r.copies.size(); ++i) {
        const Copy &c = r.copies[i];
        QVERIFY2(marked[i] > 0, qPrintable(c.column));
        QCOMPARE(copiesOf(s, c, newKey), QStringList(marked[i], newKey));
        QCOMPARE(othersOf(s, c), others[i]);
    }
    QCOMPARE(firstColumn(s.backEndConnection(),
                         QStringLiteral("SELECT %1 FROM %2 WHERE %1 = %3").arg(r.keyColumn, r.table, lit(newKey))),
             QStringList{newKey});
    QCOMPARE(stored(s, QStringLiteral("SELECT DispVendor FROM Disposed")).toString(), oldKey);
    // The list was refilled as the window closed.
    QVERIFY(list->keys().contains(newKey));
}

void TestRegisterWindows::failedRenameChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QString>("refusingTable"); // empty: the new key is taken
    QTest::addColumn<MsgAnswer>("answer");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("vendor, refused at the fourth copy") << engine << "vendor" << "Acme Supplies" << "Peripheral" << MsgAnswer::No;
        *row("vendor onto another vendor") << engine << "vendor" << "northwind computers" << "" << MsgAnswer::Yes;
        *row("ship-to onto another address") << engine << "ship-to" << "Head Office" << "" << MsgAnswer::No;
        *row("cost center, refused at the lines") << engine << "cost center" << "IT-301" << "poLine" << MsgAnswer::Yes;
        *row("cost center onto another one") << engine << "cost center" << "IT-100" << "" << MsgAnswer::No;
    }
}

// A refusal anywhere in the rename (a rule of the database in the middle of the
// copies, or the row's own save onto a key in use) leaves every copy and the row as
// they were. No keeps the window with the typed key for another try, which then
// succeeds; Yes closes it.
void TestRegisterWindows::failedRenameChangesNothing()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, newKey);
    QFETCH(QString, refusingTable);
    QFETCH(MsgAnswer, answer);
    const Register &r = registerNamed(kind);
    const QString oldKey = QStringLiteral("Old Key");
    prepare(s, r, oldKey);
    if (!refusingTable.isEmpty())
        refuse(s, QStringLiteral("UPDATE"), refusingTable);
    QList<int> marked;
    QList<int> taken;
    for (const Copy &c : r.copies) {
        marked << int(copiesOf(s, c, oldKey).size());
        taken << int(copiesOf(s, c, newKey).size());
    }
    auto list = openList(s, r);
    lists::RegisterWindow *w = editKey(s, r, *list, oldKey);
    QVERIFY(w);
    w->keyBox()->setText(newKey);
    s.ctx.messages.expect(answer);
    w->cmd_close->click();

    const QList<ctl::Prompt> prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts[0].icon, ctl::MsgIcon::Exclamation);
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.+\n\nDo you wish to cancel this update and close the form\\?$"),
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(prompts[0].text)
                 .hasMatch(),
             qPrintable(prompts[0].text));
    auto unchanged = [&] {
        for (int i = 0; i < r.copies.size(); ++i) {
            if (copiesOf(s, r.copies[i], oldKey) != QStringList(marked[i], oldKey)
                || copiesOf(s, r.copies[i], newKey).size() != taken[i])
                return false;
        }
        return stored(s, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(r.table, r.keyColumn, lit(oldKey))).toInt()
               == 1;
    };
    QVERIFY(unchanged());

    if (answer == MsgAnswer::Yes) {
        QVERIFY(!ctl::isFormLoaded(r.window));
        QVERIFY(unchanged());
        return;
    }
    QCOMPARE(ctl::findForm(r.window), w);
    QCOMPARE(w->keyBox()->text(), newKey);
    if (!refusingTable.isEmpty())
        stopRefusing(s, refusingTable);
    const QString retried = refusingTable.isEmpty() ? QStringLiteral("Free Key") : newKey;
    w->keyBox()->setText(retried);
    w->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(r.window));
    for (int i = 0; i < r.copies.size(); ++i)
        QCOMPARE(copiesOf(s, r.copies[i], retried), QStringList(marked[i], retried));
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

void TestRegisterWindows::unchangedKeySavesTheRowAlone_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const QString &engine : testdb::engines())
        for (const char *kind : {"vendor", "ship-to", "cost center"})
            engineRow(engine, kind) << engine << kind;
}

// With the key as it was, no copy is touched: tables that refuse every change do not
// stand in the way, and a field emptied is stored as Null.
void TestRegisterWindows::unchangedKeySavesTheRowAlone()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    const Register &r = registerNamed(kind);
    prepare(s, r, QStringLiteral("Old Key"));
    s.backEnd(QStringLiteral("UPDATE %1 SET %2 = 'before'").arg(r.table, r.plainColumn));
    QSet<QString> tables;
    for (const Copy &c : r.copies)
        tables << c.table;
    for (const QString &table : tables)
        refuse(s, QStringLiteral("UPDATE"), table);
    auto list = openList(s, r);
    lists::RegisterWindow *w = editKey(s, r, *list, QStringLiteral("Old Key"));
    QVERIFY(w);
    w->textBox(r.plainBox)->clear();
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(!ctl::isFormLoaded(r.window));
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'Old Key'").arg(r.plainColumn, r.table, r.keyColumn);
    QVERIFY(stored(s, sql).isNull());
}

void TestRegisterWindows::addAndNext_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("takenKey");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("vendor") << engine << "vendor" << "Northwind Computers";
        *row("ship-to") << engine << "ship-to" << "head office";
        *row("cost center") << engine << "cost center" << "IT-100";
    }
}

// Add saves the row and starts the next, active one in the same window; a key in use
// is refused and left for correction; an empty key is asked for under its caption.
void TestRegisterWindows::addAndNext()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, takenKey);
    const Register &r = registerNamed(kind);
    logInAsGuest(s);
    purchasing::registerWindows(*s.session);
    auto list = openList(s, r);
    lists::RegisterWindow *w = openWindow(s, r, QStringLiteral("AddMode"));
    QVERIFY(w);
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(!w->cmd_add->isHidden());
    QCOMPARE(w->label(QLatin1String("lbl_") + r.keyColumn)->text(), r.keyCaption);
    QCOMPARE(w->label(QLatin1String("lbl_") + r.keyColumn)->palette().color(QPalette::WindowText), QColor(192, 0, 0));

    const QStringList keys{QStringLiteral("New One"), QStringLiteral("New 'Two'")};
    for (const QString &key : keys) {
        QVERIFY(w->flagBox->isChecked());
        QVERIFY(w->keyBox()->text().isEmpty());
        w->keyBox()->setText(key);
        w->cmd_add->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList());
        QVERIFY(list->keys().contains(key));
        QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ").arg(r.flagColumn, r.table, r.keyColumn);
    for (const QString &key : keys) {
        QCOMPARE(stored(s, sql + lit(key)).toBool(), true);
        QVERIFY(stored(s, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(r.plainColumn, r.table, r.keyColumn, lit(key)))
                    .isNull());
    }

    w->keyBox()->setText(takenKey);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_add->click();
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.+")).match(s.ctx.messages.texts().last()).hasMatch(),
             qPrintable(s.ctx.messages.texts().last()));
    QCOMPARE(w->keyBox()->text(), takenKey);

    w->keyBox()->clear();
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts().last(), r.keyCaption + QStringLiteral(" is a required field."));
    QCOMPARE(ctl::findForm(r.window), w);

    w->keyBox()->setText(QStringLiteral("Last One"));
    w->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(r.window));
    QCOMPARE(stored(s, sql + lit(QStringLiteral("Last One"))).toBool(), true);
    QVERIFY(list->keys().contains(QStringLiteral("Last One")));
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

void TestRegisterWindows::escapeAsksOnlyAboutChanges_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("asks");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &engineRow(engine, name); };
        *row("new row, nothing typed") << engine << "AddMode" << true;
        *row("stored row, unchanged") << engine << "EditMode" << false;
    }
}

// A new row counts as a change from the start; No keeps the window, Yes discards.
void TestRegisterWindows::escapeAsksOnlyAboutChanges()
{
    CV_START_UP(s);
    QFETCH(QString, mode);
    QFETCH(bool, asks);
    const Register &r = registerNamed(QStringLiteral("vendor"));
    logInAsGuest(s);
    purchasing::registerWindows(*s.session);
    auto list = openList(s, r);
    list->ctList1->setCurrentRow(0);
    lists::RegisterWindow *w = openWindow(s, r, mode);
    QVERIFY(w);
    if (asks) {
        s.ctx.messages.expect(MsgAnswer::No);
        QTest::keyClick(w->keyBox(), Qt::Key_Escape);
        QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you want to cancel this update and close the form?"});
        QCOMPARE(ctl::findForm(r.window), w);
        s.ctx.messages.expect(MsgAnswer::Yes);
    }
    QTest::keyClick(w->keyBox(), Qt::Key_Escape);
    QVERIFY(!ctl::isFormLoaded(r.window));
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM Vendor")).toInt(), 3);
}

QTEST_MAIN(TestRegisterWindows)
#include "tst_register_windows.moc"
