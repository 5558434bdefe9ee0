#include "data_control.h"
#include "frm_listFilter.h"
#include "frm_poList.h"
#include "list_control.h"
#include "list_fixture.h"
#include "record_window.h"
#include "recordset.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

const long Late = 9999871;
const long Warn = 8454143;

// Orders around today: written by guest unless said otherwise, open unless closed.
// P-LATE shipped three days ago, P-WARN ships today, P-LATER in five days, P-NODATE
// has no ship date, P-SHUT is closed and late, P-OTHER is mjones's.
void addOrders(StartUp &s)
{
    const db::Dialect &d = s.backEndConnection().dialect();
    const QDate today = QDate::currentDate();
    struct Order {
        const char *number;
        QString ship;
        const char *writer;
        bool closed;
    };
    const Order orders[] = {
        {"P-LATE", d.dateLiteral(today.addDays(-3)), "guest", false},
        {"P-WARN", d.dateLiteral(today), "guest", false},
        {"P-LATER", d.dateLiteral(today.addDays(5)), "guest", false},
        {"P-NODATE", QStringLiteral("NULL"), "guest", false},
        {"P-SHUT", d.dateLiteral(today.addDays(-3)), "guest", true},
        {"P-OTHER", d.dateLiteral(today.addDays(-3)), "mjones", false},
    };
    for (const Order &o : orders)
        s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poVendShipDate, poWriter, poClosed) VALUES ('%1', %2, '%3', %4)")
                      .arg(QLatin1String(o.number), o.ship, QLatin1String(o.writer), d.flagLiteral(o.closed)));
}

void addLine(StartUp &s, const QString &order, int line, bool received)
{
    s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemDesc, lineItemReceived) VALUES (%1, '%2', 'Item', %3)")
                  .arg(line)
                  .arg(order, s.backEndConnection().dialect().flagLiteral(received)));
}

// The row colour of each order shown that has one.
QStringList colours(const frm_poList &w)
{
    QStringList coloured;
    for (int r = 0; r < w.ctList1->rowCount(); ++r) {
        const long colour = w.ctList1->rowColour(r);
        if (colour != -1)
            coloured << w.ctList1->cellText(r, 1) + (colour == Late ? QStringLiteral(" late") : colour == Warn ? QStringLiteral(" warn")
                                                                                                    : QString::number(colour));
    }
    return coloured;
}

// The first order becomes the current row, the others are selected with it.
void selectOrders(frm_poList &w, const QStringList &numbers)
{
    w.ctList1->setCurrentRow(w.ctList1->findRow(numbers.value(0), -1, 1, false));
    for (const QString &n : numbers)
        w.ctList1->setRowSelected(w.ctList1->findRow(n, -1, 1, false), true);
}

// The order window as the list finds it: a record window on one order's row.
class OrderWindow final : public ctl::RecordWindow {
public:
    explicit OrderWindow(frm_control &session) : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_poDetail"))
    {
        setObjectName(QStringLiteral("frm_poDetail"));
        dataControl().setConnectionString(session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM PO WHERE poNumber = '1000'"));
        dataControl().refresh();
    }
};

}

class TestPoList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void optionsFilterTheUsersOrders_data();
    void optionsFilterTheUsersOrders();
    void openOrdersAreColouredByShipDate_data();
    void openOrdersAreColouredByShipDate();
    void receiveAllClosesTheSelectedOrders_data() { testdb::addEngineRows(); }
    void receiveAllClosesTheSelectedOrders();
    void deleteTakesTheLinesAlong_data() { testdb::addEngineRows(); }
    void deleteTakesTheLinesAlong();
    void addAndEditAskAboutTheOpenOrder_data() { testdb::addEngineRows(); }
    void addAndEditAskAboutTheOpenOrder();
};

void TestPoList::optionsFilterTheUsersOrders_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("orders");
    const QString guest = QStringLiteral(" WHERE (poWriter='guest'");
    for (const QString &engine : testdb::engines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s/%s", qPrintable(engine), name) << engine; };
        row("Open") << "opt_opened" << guest + " AND poClosed IN(0))"
                    << QStringList{"1000", "P-LATE", "P-LATER", "P-NODATE", "P-WARN"};
        row("Closed") << "opt_closed" << guest + " AND poClosed IN(1,-1))" << QStringList{"P-SHUT"};
        row("All") << "opt_all" << guest + ")" << QStringList{"1000", "P-LATE", "P-LATER", "P-NODATE", "P-SHUT", "P-WARN"};
    }
}

// The list opens on the user's own open orders, filtered; each option refills it with
// its condition after the filter's; Remove Filters shows every writer's.
void TestPoList::optionsFilterTheUsersOrders()
{
    QFETCH(QString, option);
    QFETCH(QString, where);
    QFETCH(QStringList, orders);
    CV_START_UP(s);
    logInAsGuest(s);
    addOrders(s);
    frm_poList w(*s.session);
    w.ShowMe();
    QCOMPARE(w.windowTitle(), QStringLiteral("Purchase Order List (Filtered)"));
    QVERIFY(w.cmd_removeFilters->isEnabled());
    QVERIFY(w.opt_opened->isChecked());
    w.findChild<QRadioButton *>(option)->click();
    QCOMPARE(w.listWhere, where);
    QCOMPARE(shownKeys(w), orders);
    QCOMPARE(w.listSelect.left(16), QStringLiteral("SELECT poNumber,"));
    QVERIFY(w.listSelect.endsWith(QLatin1String(" FROM PO ")));

    w.cmd_removeFilters->click();
    QCOMPARE(w.windowTitle(), QStringLiteral("Purchase Order List"));
    QCOMPARE(shownKeys(w).contains(QStringLiteral("P-OTHER")), option != QLatin1String("opt_closed"));
}

void TestPoList::openOrdersAreColouredByShipDate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("hidden"); // of the default columns
    QTest::addColumn<QString>("warnDays");
    QTest::addColumn<QStringList>("coloured");
    const QStringList both{QStringLiteral("P-LATE late"), QStringLiteral("P-WARN warn")};
    for (const QString &engine : testdb::engines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s/%s", qPrintable(engine), name) << engine; };
        row("open") << "opt_opened" << QStringList() << "0" << both;
        // Closed orders and orders without a ship date stay plain.
        row("all") << "opt_all" << QStringList() << "0" << both;
        row("closed") << "opt_closed" << QStringList() << "0" << QStringList();
        row("ship date not shown") << "opt_opened" << QStringList{"poVendShipDate"} << "0" << QStringList();
        // The ship date is then the list's third column, though stored fifth.
        row("columns before it hidden") << "opt_opened" << QStringList{"poDate", "poVendor"} << "0" << both;
        row("warn days no number") << "opt_opened" << QStringList() << "" << QStringList{"P-LATE late"};
        // A negative count warns of the days ahead.
        row("warn days -5") << "opt_opened" << QStringList() << "-5"
                           << QStringList{"P-LATE late", "P-LATER warn", "P-WARN warn"};
    }
}

// With the site's defaults an open order is late when its ship date has passed and
// a warning on the day itself; the ship date is read from the column that shows it.
void TestPoList::openOrdersAreColouredByShipDate()
{
    QFETCH(QString, option);
    QFETCH(QStringList, hidden);
    QFETCH(QString, warnDays);
    QFETCH(QStringList, coloured);
    CV_START_UP(s);
    logInAsGuest(s);
    addOrders(s);
    for (const QString &field : hidden)
        s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcOrder = 999 WHERE lcUserID = 'guest' AND lcTable = 'PO' AND lcField = '%1'")
                      .arg(field));
    s.session->listColumnsRs.requery();
    QCOMPARE(s.session->state.txt_PoLateDays, QStringLiteral("1"));
    s.session->state.txt_PoWarnDays = warnDays;
    frm_poList w(*s.session);
    w.ShowMe();
    w.findChild<QRadioButton *>(option)->click();
    QCOMPARE(colours(w), coloured);
    if (hidden.size() == 2)
        QCOMPARE(w.ctList1->columnTitle(3), QStringLiteral("Vendor Ship Date"));
}

// Receive All marks every line of each selected order received and closes it (an
// order without lines too); the list is refilled. Orders not selected stay as they were.
void TestPoList::receiveAllClosesTheSelectedOrders()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addOrders(s);
    addLine(s, QStringLiteral("P-LATE"), 1, false);
    addLine(s, QStringLiteral("P-LATE"), 2, true);
    addLine(s, QStringLiteral("P-LATE"), 3, false);
    addLine(s, QStringLiteral("P-LATER"), 1, false);
    frm_poList w(*s.session);
    w.ShowMe();
    const QString question = QStringLiteral("Are you sure you want to receive all items for the selected purchase order(s)?\n\n"
                                            "Proceeding will set the purchase order status to closed for the selected items");
    const QString openLines = QStringLiteral("SELECT linePONumber FROM POLine WHERE lineItemReceived IN(0) AND linePONumber LIKE 'P-%' ORDER BY linePONumber, poLineNo");
    const QString closedOrders = QStringLiteral("SELECT poNumber FROM PO WHERE poClosed IN(1,-1) ORDER BY poNumber");

    w.ctList1->setCurrentRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_receiveItems->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No items were selected"});
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);

    selectOrders(w, {QStringLiteral("P-LATE"), QStringLiteral("P-WARN")});
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_receiveItems->click();
    QCOMPARE(s.ctx.messages.texts().last(), question);
    QCOMPARE(s.ctx.messages.prompts().last().buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
    QCOMPARE(firstColumn(s.backEndConnection(), openLines), (QStringList{"P-LATE", "P-LATE", "P-LATER"}));

    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_receiveItems->click();
    QCOMPARE(firstColumn(s.backEndConnection(), openLines), QStringList{"P-LATER"});
    QCOMPARE(firstColumn(s.backEndConnection(), closedOrders), (QStringList{"P-LATE", "P-SHUT", "P-WARN"}));
    QCOMPARE(shownKeys(w), (QStringList{"1000", "P-LATER", "P-NODATE"}));
    QCOMPARE(s.ctx.messages.texts().size(), 3);
}

// Delete removes each selected order and, by the schema's cascade, its lines; other
// records that name an order's number keep it.
void TestPoList::deleteTakesTheLinesAlong()
{
    CV_START_UP(s);
    logInAsGuest(s);
    addOrders(s);
    addLine(s, QStringLiteral("P-LATE"), 1, false);
    addLine(s, QStringLiteral("P-LATER"), 1, false);
    addLine(s, QStringLiteral("P-WARN"), 1, false);
    s.backEnd(QStringLiteral("UPDATE Computer SET compPONumber = 'P-LATE' WHERE compTag = 'PC-0001'"));
    frm_poList w(*s.session);
    w.ShowMe();
    const QString orders = QStringLiteral("SELECT poNumber FROM PO ORDER BY poNumber");
    const QString lines = QStringLiteral("SELECT linePONumber FROM POLine WHERE linePONumber LIKE 'P-%' ORDER BY linePONumber");

    w.ctList1->setSelectedRow(-1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    QTest::keyClick(w.ctList1, Qt::Key_Delete); // nothing without a row
    w.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"No selection was made."});

    selectOrders(w, {QStringLiteral("P-LATE"), QStringLiteral("P-WARN")});
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_delete->click();
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Are you sure you wish to delete the selected item(s)?"));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
    QCOMPARE(firstColumn(s.backEndConnection(), lines), (QStringList{"P-LATE", "P-LATER", "P-WARN"}));

    s.ctx.messages.expect(MsgAnswer::Yes);
    QTest::keyClick(w.ctList1, Qt::Key_Delete);
    QCOMPARE(firstColumn(s.backEndConnection(), orders), (QStringList{"1000", "P-LATER", "P-NODATE", "P-OTHER", "P-SHUT"}));
    QCOMPARE(firstColumn(s.backEndConnection(), lines), QStringList{"P-LATER"});
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT compPONumber FROM Computer WHERE compTag = 'PC-0001'")),
             QStringList{"P-LATE"});
    QCOMPARE(shownKeys(w), (QStringList{"1000", "P-LATER", "P-NODATE"}));
}

// Add and Edit open the order window with their mode words, after the record-window
// check: while an order being edited is open, No keeps it and opens nothing. Until the
// order window is there, opening it says so.
void TestPoList::addAndEditAskAboutTheOpenOrder()
{
    CV_START_UP(s);
    logInAsGuest(s);
    frm_poList w(*s.session);
    w.ShowMe();
    s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_add->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{"This window is not available yet."});

    QStringList opened;
    s.session->setWindowOpener(QStringLiteral("frm_poDetail"), [&opened](const QStringList &args) { opened << args; });
    OrderWindow order(*s.session);
    order.show();
    order.dataControl().recordset().field(QStringLiteral("poNotes")).setValue(QStringLiteral("Rush"));
    w.ctList1->setSelectedRow(0);
    s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_edit->click();
    QCOMPARE(s.ctx.messages.texts().last(),
             QStringLiteral("You are currently editing a record in the Purchase Order List.\n\n"
                            "Do you wish to cancel these changes and open the new record?"));
    QVERIFY(opened.isEmpty());
    QCOMPARE(order.dataControl().recordset().value(QStringLiteral("poNotes")), QVariant(QStringLiteral("Rush")));
    s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_add->click();
    order.dataControl().recordset().cancelUpdate();
    w.cmd_edit->click();
    QCOMPARE(opened, (QStringList{"AddMode", "EditMode"}));
}

QTEST_MAIN(TestPoList)
#include "tst_po_list.moc"
