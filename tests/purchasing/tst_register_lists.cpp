#include "frm_costCenterList.h"
#include "frm_listFilter.h"
#include "frm_shipToList.h"
#include "frm_vendorList.h"
#include "list_control.h"
#include "list_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

using ctl::MsgAnswer;

Q_DECLARE_METATYPE(ctl::MsgAnswer)

namespace {

// A column of another table that holds a copy of a register's key; its rows are
// found by their own key column.
struct Copy {
    const char *table;
    const char *tagColumn;
    const char *column;
};

struct Register {
    const char *window;
    const char *table;
    const char *keyColumn;
    const char *activeColumn;
    const char *caption;      // as the window shows it once open
    const char *recordWindow; // opened by Add and Edit
    std::vector<Copy> copies; // in the order the delete clears them
};

const std::vector<Register> &registers()
{
    static const std::vector<Register> all{
        {"frm_vendorList", "Vendor", "Vendor", "vendActive", "Vendor/Manufacturer List", "frm_vendorDetail",
         {{"Computer", "compTag", "compVendor"},
          {"Computer", "compTag", "compManufacturer"},
          {"Peripheral", "PeriphTag", "periphVendor"},
          {"Peripheral", "PeriphTag", "periphManufacturer"},
          {"SftProductItem", "spiTag", "spiManufacturer"},
          {"PO", "poNumber", "poVendor"},
          {"Documentation", "docTag", "docPublisher"}}},
        {"frm_shipToList", "tbl_shipTo", "ShipID", "ShipActive", " Ship to List", "frm_shipToDetail",
         {{"PO", "poNumber", "poShipCompany"}}},
        {"frm_costCenterList", "CostCenter", "CostCenter", "costCenterActive", "Cost Center List", "frm_costCenterDetail",
         {{"POLine", "linePONumber", "lineItemCostCenter"}, {"PO", "poNumber", "poCostCenter"}}},
    };
    return all;
}

const Register &registerNamed(const QString &window)
{
    for (const Register &r : registers())
        if (window == QLatin1String(r.window))
            return r;
    qFatal("no register list %s", qPrintable(window));
}


// Rows a test adds to the sample: the active keys Acme's, Beta, Gamma and Other, the
// inactive Zeta and Unset, whose flag is Null. Records T-1, T-2 and T-3 hold the
// first, second and third key in every copy column of the register; in record T-M
// the copy columns take turns holding Acme's and Other. A disposal record names
// Acme's. Purchase order T-1 carries copied vendor, ship-to and card data.
const QStringList Keys{QStringLiteral("Acme's"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
const QStringList ActiveKeys{QStringLiteral("Acme's"), QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Other")};

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

void addRegisterRows(StartUp &s, const Register &r)
{
    const db::Dialect &d = s.backEndConnection().dialect();
    s.backEnd(QStringLiteral("DELETE FROM %1").arg(QLatin1String(r.table)));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Acme's"), d.flagLiteral(true)}, {QStringLiteral("Beta"), d.flagLiteral(true)},
        {QStringLiteral("Gamma"), d.flagLiteral(true)},  {QStringLiteral("Other"), d.flagLiteral(true)},
        {QStringLiteral("Zeta"), d.flagLiteral(false)},  {QStringLiteral("Unset"), QStringLiteral("NULL")},
    };
    for (const auto &[key, flag] : rows)
        s.backEnd(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                      .arg(QLatin1String(r.table), QLatin1String(r.keyColumn), QLatin1String(r.activeColumn), quoted(key), flag));

    const QStringList tags{QStringLiteral("T-1"), QStringLiteral("T-2"), QStringLiteral("T-3"), QStringLiteral("T-M")};
    for (int i = 0; i < tags.size(); ++i) {
        const QString &tag = tags.at(i);
        const std::pair<const char *, const char *> records[] = {
            {"Computer", "compTag"}, {"Peripheral", "PeriphTag"}, {"SftProductItem", "spiTag"},
            {"PO", "poNumber"},      {"Documentation", "docTag"},
        };
        for (const auto &[table, keyColumn] : records)
            s.backEnd(QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')").arg(QLatin1String(table), QLatin1String(keyColumn), tag));
        s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemDesc) VALUES (1, '%1', 'Item')").arg(tag));
        for (std::size_t c = 0; c < r.copies.size(); ++c) {
            const Copy &copy = r.copies[c];
            const QString key = i < Keys.size() ? Keys.at(i) : c % 2 == 0 ? Keys.at(0) : QStringLiteral("Other");
            s.backEnd(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = '%5'")
                          .arg(QLatin1String(copy.table), QLatin1String(copy.column), quoted(key), QLatin1String(copy.tagColumn), tag));
        }
    }
    s.backEnd(QStringLiteral("UPDATE PO SET poVendContact = 'Pat Lee', poShipAdd1 = '1 Example Plaza', poCardNo = '4111' "
                             "WHERE poNumber = 'T-1'"));
    s.backEnd(QStringLiteral("INSERT INTO Disposed (DispTagNumber, DispVendor) VALUES ('D-1', 'Acme''s')"));
}

// Logged in as guest, with the register's rows above, the register's list open.
std::unique_ptr<lists::RegisterList> openList(StartUp &s, const Register &r)
{
    logInAsGuest(s);
    addRegisterRows(s, r);
    std::unique_ptr<lists::RegisterList> w;
    const QString window = QLatin1String(r.window);
    if (window == QLatin1String("frm_vendorList"))
        w = std::make_unique<frm_vendorList>(*s.session);
    else if (window == QLatin1String("frm_shipToList"))
        w = std::make_unique<frm_shipToList>(*s.session);
    else
        w = std::make_unique<frm_costCenterList>(*s.session);
    w->ShowMe();
    return w;
}

// The register's copy columns of one record, "column=value", Null as "<Null>".
QStringList copiesOf(StartUp &s, const Register &r, const QString &tag)
{
    QStringList values;
    for (const Copy &copy : r.copies) {
        const QStringList v = firstColumn(s.backEndConnection(), QStringLiteral("SELECT COALESCE(%1, '<Null>') FROM %2 WHERE %3 = '%4'")
                                                                     .arg(QLatin1String(copy.column), QLatin1String(copy.table),
                                                                          QLatin1String(copy.tagColumn), tag));
        values << QLatin1String(copy.column) + QLatin1Char('=') + v.value(0);
    }
    return values;
}

// What copiesOf gives when every copy column holds that value.
QStringList everyCopy(const Register &r, const QString &value)
{
    QStringList values;
    for (const Copy &copy : r.copies)
        values << QLatin1String(copy.column) + QLatin1Char('=') + value;
    return values;
}

// The register's rows with their flag: "Beta active", "Zeta inactive", "Unset <Null>".
QStringList registerRows(StartUp &s, const Register &r)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(QLatin1String(r.keyColumn), QLatin1String(r.activeColumn),
                                                                    QLatin1String(r.table)),
            s.backEndConnection());
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant flag = rs.field(1).value();
        rows << rs.field(0).value().toString() + QLatin1Char(' ')
                    + (db::isNull(flag) ? QStringLiteral("<Null>") : flag.toBool() ? QStringLiteral("active") : QStringLiteral("inactive"));
    }
    return rows;
}

QStringList sorted(QStringList keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The first key becomes the current row, the others are selected with it.
void selectKeys(lists::RegisterList &w, const QStringList &keys)
{
    w.ctList1->setCurrentRow(w.ctList1->findRow(keys.value(0), -1, 1, false));
    for (const QString &k : keys)
        w.ctList1->setRowSelected(w.ctList1->findRow(k, -1, 1, false), true);
}

void addRegisterRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("window");
    for (const QString &engine : testdb::engines())
        for (const Register &r : registers())
            QTest::addRow("%s/%s", qPrintable(engine), r.window) << engine << QString::fromLatin1(r.window);
}

const QString DeleteQuestion = QStringLiteral(
    "Are you sure you want to Delete?\r\n\r\n"
    "Deleting the item(s) will set this field to Null in related Records.  Deactivating the item will remove it from "
    "the list of choices while preserving the values in the related table(s).\r\n\r\n"
    "Select 'No' to only deactivate the selected item(s).  Select 'Yes' to delete the item(s).");

}

class TestRegisterLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void optionsShowActiveOrInactive_data() { addRegisterRows_data(); }
    void optionsShowActiveOrInactive();
    void filterRowsJoinTheOption_data();
    void filterRowsJoinTheOption();
    void shipToListShowsOnlyItsOptionsListAndButtons_data() { testdb::addEngineRows(); }
    void shipToListShowsOnlyItsOptionsListAndButtons();
    void answersDeleteDeactivateOrKeep_data();
    void answersDeleteDeactivateOrKeep();
    void deleteNeedsASelection_data() { addRegisterRows_data(); }
    void deleteNeedsASelection();
    void refusedRowStaysWhole_data() { addRegisterRows_data(); }
    void refusedRowStaysWhole();
    void addAndEditOpenTheRecordWindow_data() { addRegisterRows_data(); }
    void addAndEditOpenTheRecordWindow();
};

// Each list opens on its active rows under its caption; Inactive shows the inactive
// ones; a row whose flag is Null shows under neither. The vendor and cost-center lists
// sort by their key, the ship-to list not at all.
void TestRegisterLists::optionsShowActiveOrInactive()
{
    QFETCH(QString, window);
    CV_START_UP(s);
    const Register &r = registerNamed(window);
    auto w = openList(s, r);
    QCOMPARE(w->windowTitle(), QLatin1String(r.caption));
    QVERIFY(w->opt_active->isChecked());
    QCOMPARE(sorted(shownKeys(*w)), ActiveKeys);
    const bool sortedByKey = window != QLatin1String("frm_shipToList");
    QCOMPARE(w->listSql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive), sortedByKey);
    if (sortedByKey)
        QCOMPARE(shownKeys(*w), ActiveKeys);

    w->opt_inActive->click();
    QCOMPARE(shownKeys(*w), QStringList{"Zeta"});
    QVERIFY(w->listWhere.endsWith(QLatin1String(" IN(0))")));
    w->opt_active->click();
    QCOMPARE(sorted(shownKeys(*w)), ActiveKeys);
    QVERIFY(w->listWhere.endsWith(QLatin1String(" IN(1,-1))")));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

void TestRegisterLists::filterRowsJoinTheOption_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field"); // the filter dialog's entry for the key
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s/vendors", qPrintable(engine)) << engine << "frm_vendorList" << "Vendor.Vendor/Manufacturer";
        QTest::addRow("%s/cost centers", qPrintable(engine)) << engine << "frm_costCenterList" << "costCenter.Cost Center";
    }
}

// A filter on the key narrows whichever option is chosen, and its caption says so;
// Remove Filters gives back the option's rows.
void TestRegisterLists::filterRowsJoinTheOption()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    CV_START_UP(s);
    const Register &r = registerNamed(window);
    auto w = openList(s, r);
    QVERIFY(!w->cmd_removeFilters->isEnabled());

    s.ctx.modals.expect([&](QDialog &d) {
        auto &f = static_cast<frm_listFilter &>(d);
        const int at = f.cmb_field[0]->findText(field, Qt::MatchFixedString);
        if (at < 0)
            return int(QDialog::Rejected);
        f.cmb_field[0]->setCurrentIndex(at);
        f.cmb_op[0]->setCurrentIndex(f.cmb_op[0]->findText(QStringLiteral("*")));
        f.txt_val[0]->setText(QStringLiteral("e"));
        f.cmd_OK->click();
        return d.result();
    });
    w->cmd_addFilters->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(w->windowTitle(), QLatin1String(r.caption) + QStringLiteral(" (Filtered)"));
    QVERIFY(w->cmd_removeFilters->isEnabled());
    QCOMPARE(shownKeys(*w), (QStringList{"Acme's", "Beta", "Other"}));
    w->opt_inActive->click();
    QCOMPARE(shownKeys(*w), QStringList{"Zeta"});

    w->cmd_removeFilters->click();
    QCOMPARE(w->windowTitle(), QLatin1String(r.caption));
    QCOMPARE(shownKeys(*w), QStringList{"Zeta"});
    w->opt_active->click();
    QCOMPARE(shownKeys(*w), ActiveKeys);
}

// The ship-to list has only its two options, the list and Add, Delete, Edit and Close,
// none with an access key; a header click sorts nothing; its size is fixed.
void TestRegisterLists::shipToListShowsOnlyItsOptionsListAndButtons()
{
    CV_START_UP(s);
    const std::unique_ptr<lists::RegisterList> list = openList(s, registerNamed(QStringLiteral("frm_shipToList")));
    lists::RegisterList &w = *list;
    QCOMPARE(w.opt_inActive->text(), QStringLiteral("Inactive "));
    QStringList visible;
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
        if (b->isVisibleTo(&w))
            visible << b->objectName() + QLatin1Char('=') + b->text();
    QCOMPARE(sorted(visible), (QStringList{"cmd_add=Add", "cmd_close=Close", "cmd_delete=Delete", "cmd_edit=Edit",
                                           "opt_active=Active", "opt_inActive=Inactive "}));
    QVERIFY(!w.lbl_listInfo->isVisibleTo(&w));
    QCOMPARE(w.minimumSize(), w.maximumSize());

    const QString sql = w.listSql;
    emit w.ctList1->headerClicked(2);
    QCOMPARE(w.listSql, sql);
    QVERIFY(w.listSort.isEmpty());
}

void TestRegisterLists::answersDeleteDeactivateOrKeep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("window");
    QTest::addColumn<MsgAnswer>("answer");
    for (const QString &engine : testdb::engines())
        for (const Register &r : registers()) {
            const QString w = QString::fromLatin1(r.window);
            QTest::addRow("%s/%s/Yes", qPrintable(engine), r.window) << engine << w << MsgAnswer::Yes;
            QTest::addRow("%s/%s/No", qPrintable(engine), r.window) << engine << w << MsgAnswer::No;
            QTest::addRow("%s/%s/Cancel", qPrintable(engine), r.window) << engine << w << MsgAnswer::Cancel;
        }
}

// With Acme's and Beta selected, Yes sets every copy of each to Null and deletes the
// row, leaving other keys' copies alone; No only deactivates them; Cancel writes
// nothing. The list is refilled after each answer, on the row it stood on. Orders keep
// the data copied onto them and disposal records the vendor's name.
void TestRegisterLists::answersDeleteDeactivateOrKeep()
{
    QFETCH(QString, window);
    QFETCH(MsgAnswer, answer);
    CV_START_UP(s);
    const Register &r = registerNamed(window);
    auto w = openList(s, r);
    selectKeys(*w, {QStringLiteral("Acme's"), QStringLiteral("Beta")});
    QStringList mixed = copiesOf(s, r, QStringLiteral("T-M"));
    const int current = w->ctList1->currentRow();
    const QString copied = QStringLiteral("SELECT poVendContact || '/' || poShipAdd1 || '/' || poCardNo FROM PO WHERE poNumber = 'T-1'");

    s.ctx.messages.expect(answer);
    w->cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{DeleteQuestion});
    const ctl::Prompt &question = s.ctx.messages.prompts().first();
    QCOMPARE(question.buttons, ctl::MsgButtons::YesNoCancel);
    QCOMPARE(question.icon, ctl::MsgIcon::Question);
    QCOMPARE(question.defaultButton, ctl::MsgDefault::Button2);

    const bool deleted = answer == MsgAnswer::Yes;
    const QString state = answer == MsgAnswer::No ? QStringLiteral(" inactive") : QStringLiteral(" active");
    QStringList rows{"Gamma active", "Other active", "Unset <Null>", "Zeta inactive"};
    if (!deleted)
        rows << QStringLiteral("Acme's") + state << QStringLiteral("Beta") + state;
    QCOMPARE(registerRows(s, r), sorted(rows));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-1")), everyCopy(r, deleted ? QStringLiteral("<Null>") : QStringLiteral("Acme's")));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-2")), everyCopy(r, deleted ? QStringLiteral("<Null>") : QStringLiteral("Beta")));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-3")), everyCopy(r, QStringLiteral("Gamma")));
    if (deleted)
        mixed.replaceInStrings(QStringLiteral("=Acme's"), QStringLiteral("=<Null>"));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-M")), mixed);
    QCOMPARE(firstColumn(s.backEndConnection(), copied), QStringList{"Pat Lee/1 Example Plaza/4111"});
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT DispVendor FROM Disposed WHERE DispTagNumber = 'D-1'")),
             QStringList{"Acme's"});

    QCOMPARE(sorted(shownKeys(*w)), answer == MsgAnswer::Cancel ? ActiveKeys : (QStringList{"Gamma", "Other"}));
    if (answer == MsgAnswer::Cancel)
        QCOMPARE(w->ctList1->currentRow(), current);
    QCOMPARE(s.ctx.messages.texts().size(), 1);
}

// Without a current row Delete says so and asks nothing.
void TestRegisterLists::deleteNeedsASelection()
{
    QFETCH(QString, window);
    CV_START_UP(s);
    const Register &r = registerNamed(window);
    auto w = openList(s, r);
    w->ctList1->setCurrentRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});
    QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Information);
    QCOMPARE(registerRows(s, r).size(), 6);
}

// The back-end refuses to delete Beta after its copies were cleared: Acme's, before
// it, stays deleted; Beta's row and every copy of it are as they were, and so is
// Gamma, after it. The error is shown and the list keeps its rows until it is next
// refilled.
void TestRegisterLists::refusedRowStaysWhole()
{
    QFETCH(QString, window);
    CV_START_UP(s);
    const Register &r = registerNamed(window);
    auto w = openList(s, r);
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION cv_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "RAISE EXCEPTION 'refused'; END $$"));
        s.backEnd(QStringLiteral("CREATE TRIGGER cv_keep BEFORE DELETE ON %1 FOR EACH ROW WHEN (OLD.%2 = 'Beta') "
                                 "EXECUTE FUNCTION cv_refuse()")
                      .arg(QLatin1String(r.table), QLatin1String(r.keyColumn)));
    } else {
        s.backEnd(QStringLiteral("CREATE TRIGGER cv_keep BEFORE DELETE ON %1 WHEN OLD.%2 = 'Beta' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(QLatin1String(r.table), QLatin1String(r.keyColumn)));
    }
    selectKeys(*w, Keys);
    const QStringList before = shownKeys(*w);

    s.ctx.messages.expect(MsgAnswer::Yes);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_delete->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    const ctl::Prompt &error = s.ctx.messages.prompts().at(1);
    QVERIFY2(error.text.contains(QStringLiteral("\n\n")) && error.text.contains(QStringLiteral("refused")),
             qPrintable(error.text));
    QVERIFY2(!error.text.startsWith(QStringLiteral("0\n")), qPrintable(error.text));
    QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(error.buttons, ctl::MsgButtons::OkOnly);

    QCOMPARE(registerRows(s, r), (QStringList{"Beta active", "Gamma active", "Other active", "Unset <Null>", "Zeta inactive"}));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-1")), everyCopy(r, QStringLiteral("<Null>")));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-2")), everyCopy(r, QStringLiteral("Beta")));
    QCOMPARE(copiesOf(s, r, QStringLiteral("T-3")), everyCopy(r, QStringLiteral("Gamma")));
    QCOMPARE(shownKeys(*w), before);
}

// Add and Edit ask for the register's record window by name, in add and edit mode.
void TestRegisterLists::addAndEditOpenTheRecordWindow()
{
    QFETCH(QString, window);
    CV_START_UP(s);
    const Register &r = registerNamed(window);
    auto w = openList(s, r);
    QStringList opened;
    s.session->setWindowOpener(QLatin1String(r.recordWindow), [&opened](const QStringList &args) { opened << args; });
    w->cmd_add->click();
    selectKeys(*w, {QStringLiteral("Beta")});
    w->cmd_edit->click();
    QCOMPARE(opened, (QStringList{"AddMode", "EditMode"}));
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
}

QTEST_MAIN(TestRegisterLists)
#include "tst_register_lists.moc"
