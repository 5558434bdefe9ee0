#include "bas_listBox.h"
#include "list_control.h"
#include "list_fixture.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using ctl::MsgAnswer;

namespace {

const QChar Macron(0x00AF);

QStringList titles(const ctl::ListControl &list)
{
    QStringList t;
    for (int c = 1; c <= list.columnCount(); ++c)
        t << list.columnTitle(c);
    return t;
}

QList<int> widths(const ctl::ListControl &list)
{
    QList<int> w;
    for (int c = 1; c <= list.columnCount(); ++c)
        w << list.storedColumnWidth(c);
    return w;
}

QStringList cells(const ctl::ListControl &list, int row)
{
    QStringList c;
    for (int column = 1; column < list.columnCount(); ++column)
        c << list.cellText(row, column);
    return c;
}

// n computers AB-10000, AB-10001 …, inserted after the sample's four.
void insertComputers(StartUp &s, int n)
{
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName) "
                             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "SELECT 'AB-' || (10000 + i), 'WS' || i FROM n")
                  .arg(n - 1));
}

QStringList tags(const ctl::ListControl &list)
{
    QStringList t;
    for (int r = 0; r < list.rowCount(); ++r)
        t << list.rowTag(r);
    return t;
}

}

class TestLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void selectAndCaptionsFromTheUsersColumns_data();
    void selectAndCaptionsFromTheUsersColumns();
    void flagOfOrdersAndTicketsGoesIntoTheTag_data();
    void flagOfOrdersAndTicketsGoesIntoTheTag();
    void cellsByTheirType_data() { testdb::addEngineRows(); }
    void cellsByTheirType();
    void unreadableValueLeavesItsCellEmpty();
    void distinctProductsAndJoins_data() { testdb::addEngineRows(); }
    void distinctProductsAndJoins();
    void refusedStatementIsReported_data() { testdb::addEngineRows(); }
    void refusedStatementIsReported();
    void nullWidthAndNullFlagDoNotEndTheLoad_data() { testdb::addEngineRows(); }
    void nullWidthAndNullFlagDoNotEndTheLoad();
    void memoColumnsAskForAClientCursor_data();
    void memoColumnsAskForAClientCursor();
    void headerCaptionGivesTheSort_data();
    void headerCaptionGivesTheSort();
    void firstRowsArePaintedOnceDuringTheLoad_data();
    void firstRowsArePaintedOnceDuringTheLoad();
    void longResultKeepsItsOrderCellsAndTags_data();
    void longResultKeepsItsOrderCellsAndTags();
    void firstOpenShowsRowsBeforeTheRestAreFetched_data() { testdb::addEngineRows(); }
    void firstOpenShowsRowsBeforeTheRestAreFetched();
    void resultUnreadableAfterItsFirstRowsLeavesTheListEmpty_data();
    void resultUnreadableAfterItsFirstRowsLeavesTheListEmpty();
};

void TestLoader::selectAndCaptionsFromTheUsersColumns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s Computer", qPrintable(engine)) << engine << "Computer";
        QTest::addRow("%s computer", qPrintable(engine)) << engine << "computer";
    }
}

// The user's shown columns of tt.txt, in their order and widths, with their captions
// and the empty closing column; the statement names them in that order.
void TestLoader::selectAndCaptionsFromTheUsersColumns()
{
    QFETCH(QString, table);
    CV_START_UP(s);
    logInAsGuest(s);
    ctl::ListControl list;
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QString sql = QStringLiteral("left over");
    bas_listBox::loadListBox(*s.session, list, table, QString(), QStringLiteral(" ORDER BY compTag"), sql);

    QCOMPARE(sql, QStringLiteral("SELECT compTag, compName, compUserID, compModel, compManufacturer, compLocation, compOS "
                                 "FROM  %1  ORDER BY compTag")
                      .arg(table));
    QCOMPARE(titles(list), (QStringList{"Computer Tag", "Computer Name", "Assigned User", "Model", "Manufacturer",
                                        "Location", "Operating System", ""}));
    // Each at its stored width, or as wide as its title where that is wider.
    const QList<int> stored{100, 100, 130, 130, 130, 100, 180, 5};
    QList<int> opened;
    for (int c = 1; c <= stored.size(); ++c)
        opened << (titles(list).at(c - 1).isEmpty() ? stored.at(c - 1) : std::max(stored.at(c - 1), list.titleWidth(c)));
    QCOMPARE(widths(list), opened);
    QCOMPARE(list.separator(), Macron);
    QCOMPARE(list.rowCount(), 4);
    QCOMPARE(cells(list, 0), (QStringList{"PC-0001", "ACCT01", "mjones", "OptiDesk 7", "Northwind Computers",
                                          "HQ 1st Floor", "Windows XP Professional"}));
    // A Null is an empty cell in its place.
    QCOMPARE(list.cellText(3, 1), QStringLiteral("SRV-0001"));
    QCOMPARE(list.cellText(3, 3), QString());
    QCOMPARE(list.cellText(3, 4), QStringLiteral("RackServ 2"));
    // No tags but for orders and tickets; the session's columns are left unfiltered.
    QCOMPARE(list.rowTag(0), QString());
    QVERIFY(s.session->listColumnsRs.filter().isEmpty());
}

void TestLoader::flagOfOrdersAndTicketsGoesIntoTheTag_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("firstRow");
    QTest::addColumn<QStringList>("tags");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s order, flag not shown", qPrintable(engine))
            << engine << "PO" << QStringList{"poNumber", "poVendor"} << "SELECT poNumber, poVendor, poClosed FROM  PO "
            << QStringList{"1000", "Northwind Computers"} << QStringList{"False"};
        QTest::addRow("%s order, flag shown", qPrintable(engine))
            << engine << "po" << QStringList{"poNumber", "poClosed"} << "SELECT poNumber, poClosed FROM  po "
            << QStringList{"1000", "False"} << QStringList{"False"};
        QTest::addRow("%s ticket, flag not shown", qPrintable(engine))
            << engine << "event" << QStringList{"EventNo", "EventTech"}
            << "SELECT EventNo, EventTech, eventComplete FROM  event " << QStringList{"1000", "jsmith"}
            << QStringList{"True", "False", "False"};
        QTest::addRow("%s other table", qPrintable(engine))
            << engine << "KnowledgeBase" << QStringList{"kbID"} << "SELECT kbID FROM  KnowledgeBase "
            << QStringList{"KB-1000"} << QStringList{""};
    }
}

// The open/closed flag ends the select list when it is not shown, and every row's
// tag holds it; a shown flag is also a cell.
void TestLoader::flagOfOrdersAndTicketsGoesIntoTheTag()
{
    QFETCH(QString, table);
    QFETCH(QStringList, shown);
    QFETCH(QString, select);
    QFETCH(QStringList, firstRow);
    QFETCH(QStringList, tags);
    CV_START_UP(s);
    logInAsGuest(s);
    showColumns(s, table, shown);
    ctl::ListControl list;
    QString sql;
    bas_listBox::loadListBox(*s.session, list, table, QString(), QString(), sql);
    QCOMPARE(sql, select);
    QCOMPARE(list.columnCount(), shown.size() + 1);
    QCOMPARE(cells(list, 0), firstRow);
    QCOMPARE(::tags(list), tags);
}

// Each value in its own cell, written by its type; a value holding the separator
// stays whole and the cells after it stay in their columns.
void TestLoader::cellsByTheirType()
{
    CV_START_UP(s);
    logInAsGuest(s);
    const db::Dialect &d = s.backEndConnection().dialect();
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName, compValue, compMfgDate, compLease, compRAM, "
                             "compLocation, compNotes) VALUES ('AA-0001', %1, 1234.5, %2, %3, 512, 'Lab', 'notes')")
                  .arg(db::Dialect::textLiteral(QStringLiteral("A") + Macron + QStringLiteral("B")),
                       d.dateLiteral(QDate(2003, 7, 14)), d.flagLiteral(true)));
    showColumns(s, QStringLiteral("Computer"),
                {"compTag", "compName", "compValue", "compMfgDate", "compLease", "compRAM", "compCPUSpeed",
                 "compLocation", "compNotes"});
    ctl::ListControl list;
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), QStringLiteral(" WHERE (compTag='AA-0001')"),
                             QString(), sql);
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(cells(list, 0), (QStringList{"AA-0001", QStringLiteral("A") + Macron + QStringLiteral("B"), "$1,234.50",
                                          "7/14/2003", "True", "512", "", "Lab", "notes"}));
    QCOMPARE(list.findRow(QStringLiteral("Lab"), -1, 8, false), 0);
}

// A value its column's type cannot read (SQLite keeps what it is given) is an empty
// cell; the cells after it stay in their columns, so column 1 stays the key.
void TestLoader::unreadableValueLeavesItsCellEmpty()
{
    StartUp s(QStringLiteral("sqlite"));
    QVERIFY2(s.ready(), qPrintable(s.failReason()));
    logInAsGuest(s);
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compRAM, compMfgDate, compValue, compLocation) "
                             "VALUES ('AA-0002', 'lots', 'someday', 'dear', 'Lab')"));
    showColumns(s, QStringLiteral("Computer"), {"compRAM", "compTag", "compMfgDate", "compValue", "compLocation"});
    ctl::ListControl list;
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), QStringLiteral(" WHERE (compTag='AA-0002')"),
                             QString(), sql);
    QCOMPARE(cells(list, 0), (QStringList{"", "AA-0002", "", "", "Lab"}));
}

void TestLoader::distinctProductsAndJoins()
{
    CV_START_UP(s);
    logInAsGuest(s);
    ctl::ListControl list;
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("SftProductItem"), QString(),
                             QStringLiteral(" ORDER BY spiProduct"), sql, QStringLiteral("distinct"));
    QCOMPARE(sql, QStringLiteral("SELECT DISTINCT spiProduct FROM  SftProductItem  ORDER BY spiProduct"));
    QCOMPARE(titles(list), (QStringList{"Software Product", ""}));
    QCOMPARE(widths(list), (QList<int>{400, 5}));
    QCOMPARE(cells(list, 0), QStringList{"Contoso Image Studio"});
    QCOMPARE(list.rowCount(), 2);

    bas_listBox::loadListBox(*s.session, list, QStringLiteral("computer"),
                             QStringLiteral("WHERE (spiAllocated.spiTagA = 'SW-0001')"), QStringLiteral(" ORDER BY compTag"),
                             sql, QStringLiteral(" INNER JOIN spiAllocated ON Computer.CompTag = spiAllocated.compTagA "));
    QCOMPARE(sql, QStringLiteral("SELECT compTag, compName, compUserID, compModel, compManufacturer, compLocation, compOS "
                                 "FROM  computer  INNER JOIN spiAllocated ON Computer.CompTag = spiAllocated.compTagA "
                                 "WHERE (spiAllocated.spiTagA = 'SW-0001') ORDER BY compTag"));
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.cellText(2, 1), QStringLiteral("PC-0003"));
}

// A statement the back-end refuses empties the list under its columns and shows the
// error number, ": " and the description.
void TestLoader::refusedStatementIsReported()
{
    CV_START_UP(s);
    logInAsGuest(s);
    ctl::ListControl list;
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), QString(), QString(), sql);
    QCOMPARE(list.rowCount(), 4);

    s.ctx.messages.expect(MsgAnswer::Ok);
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), QStringLiteral(" WHERE (nosuchfield = 1)"),
                             QString(), sql);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.columnCount(), 8);
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Critical);
    QVERIFY(QRegularExpression(QStringLiteral("^-?\\d+: \\S")).match(s.ctx.messages.texts().last()).hasMatch());

    // A table without shown columns gives a statement without a select list.
    s.ctx.messages.expect(MsgAnswer::Ok);
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("CVInit"), QString(), QString(), sql);
    QCOMPARE(sql, QStringLiteral("SELEC FROM  CVInit "));
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    QVERIFY(s.session->listColumnsRs.filter().isEmpty());
}

// A width never stored and an order whose closed flag was never set are no reason to
// leave the list unfilled: the column gets the list's usual width and the order
// counts as open.
void TestLoader::nullWidthAndNullFlagDoNotEndTheLoad()
{
    CV_START_UP(s);
    logInAsGuest(s);
    const db::Dialect &d = s.backEndConnection().dialect();
    s.backEnd(QStringLiteral("UPDATE PO SET poClosed = NULL"));
    s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poVendor, poClosed) VALUES ('1001', 'Contoso', %1)")
                  .arg(d.flagLiteral(true)));
    showColumns(s, QStringLiteral("PO"), {"poNumber", "poVendor"});
    s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcWidth = NULL WHERE lcUserID = 'guest' AND lcTable = 'PO' "
                             "AND lcField = 'poVendor'"));
    s.session->listColumnsRs.requery();
    ctl::ListControl list;
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("PO"), QString(), QStringLiteral(" ORDER BY poNumber"), sql);
    QCOMPARE(s.ctx.messages.prompts().size(), 0);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(cells(list, 1), (QStringList{"1001", "Contoso"}));
    QCOMPARE(list.storedColumnWidth(2), 100);
    QCOMPARE(::tags(list), (QStringList{"False", "True"}));
}

void TestLoader::memoColumnsAskForAClientCursor_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    const char *const memos[] = {"compNotes", "DOCNOTES", "eventDesc", "eventresolution", "eventHistory", "periphNotes",
                                 "poNotesNotPrinted", "spiNotes", "userNotes", "graphBuildString", "mapiText",
                                 "repBuildString", "repSQL"};
    for (const char *memo : memos)
        QTest::newRow(memo) << QString::fromLatin1(memo) << true << false;
    // Not a memo of the list (kbDesc is one of the schema's), and the rule never
    // sets the flag back.
    QTest::newRow("kbDesc") << "kbDesc" << true << true;
    QTest::newRow("compName") << "compName" << true << true;
    QTest::newRow("already client") << "compName" << false << false;
    QTest::newRow("part of a memo name") << "compNote" << true << true;
}

void TestLoader::memoColumnsAskForAClientCursor()
{
    QFETCH(QString, field);
    QFETCH(bool, before);
    QFETCH(bool, after);
    bool listServerCursor = before;
    bas_listBox::checkMemoColumn(field, listServerCursor);
    QCOMPARE(listServerCursor, after);
}

void TestLoader::headerCaptionGivesTheSort_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("sort");
    struct Case {
        const char *name, *caption, *table, *current, *sort;
    };
    const Case cases[] = {
        {"first click", "Computer Name", "Computer", " ORDER BY compTag", " ORDER BY compName"},
        {"second click", "Computer Name", "computer", " ORDER BY compName", " ORDER BY compName DESC"},
        {"third click", "Computer Name", "Computer", " ORDER BY compName DESC", " ORDER BY compName"},
        {"letter case ignored", "computer name", "COMPUTER", " order by COMPNAME", " ORDER BY compName DESC"},
        {"caption with brackets", "Memory (RAM)", "Computer", "", " ORDER BY compRAM"},
        {"caption with an apostrophe", "O'Brien's", "Computer", " ORDER BY compTag", ""},
        {"closing column", "", "Computer", " ORDER BY compName", ""},
        {"caption of another table", "Computer Name", "Peripheral", "", ""},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c.name)
                << engine << QString::fromUtf8(c.caption) << QString::fromUtf8(c.table) << QString::fromUtf8(c.current)
                << QString::fromUtf8(c.sort);
}

// A header's caption names the field to sort by: ascending first, descending when
// the list is already sorted ascending by it; a caption that names no field of the
// table sends the list back to its default sort, without a message.
void TestLoader::headerCaptionGivesTheSort()
{
    QFETCH(QString, caption);
    QFETCH(QString, table);
    QFETCH(QString, current);
    QFETCH(QString, sort);
    CV_START_UP(s);
    logInAsGuest(s);
    QCOMPARE(bas_listBox::sortByColumn(*s.session, caption, table, current), sort);
    QCOMPARE(s.ctx.messages.prompts().size(), 0);
    QVERIFY(s.session->translationRs.filter().isEmpty());
}

void TestLoader::firstRowsArePaintedOnceDuringTheLoad_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("paints");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s 39 rows", qPrintable(engine)) << engine << 39 << 0;
        QTest::addRow("%s 40 rows", qPrintable(engine)) << engine << 40 << 1;
        QTest::addRow("%s 45 rows", qPrintable(engine)) << engine << 45 << 1;
    }
}

// The load blocks the window; once its 40th row is in, the list is painted so that
// the first rows show while the rest load, and only that once.
void TestLoader::firstRowsArePaintedOnceDuringTheLoad()
{
    QFETCH(int, rows);
    QFETCH(int, paints);
    CV_START_UP(s);
    logInAsGuest(s);
    for (int i = 0; i < rows; ++i)
        s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('AB-%1')").arg(i, 4, 10, QLatin1Char('0')));
    ctl::ListControl list;
    list.resize(500, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    list.viewport()->installEventFilter(&counter);
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), QStringLiteral(" WHERE (compTag LIKE 'AB-%')"),
                             QString(), sql);
    list.viewport()->removeEventFilter(&counter);
    QCOMPARE(list.rowCount(), rows);
    QCOMPARE(counter.paints, paints);
}

// A result long enough to be formatted in several stretches at once: every row in
// its place with its own cells and flag, rows whose values hold the separator kept
// whole wherever they fall, Nulls as empty cells. The same for a window's first fill,
// which shows its first rows while the rest are fetched, and for a refill of a list
// that shows rows, which reads its result whole; and without any such value, when
// the stretches' texts join the list as they are.
void TestLoader::longResultKeepsItsOrderCellsAndTags_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("refill");
    QTest::addColumn<bool>("separators");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(", first fill"))) << e << false << true;
        QTest::newRow(qPrintable(e + QStringLiteral(", refill"))) << e << true << true;
        QTest::newRow(qPrintable(e + QStringLiteral(", first fill, no separator"))) << e << false << false;
    }
}

void TestLoader::longResultKeepsItsOrderCellsAndTags()
{
    QFETCH(bool, refill);
    QFETCH(bool, separators);
    constexpr int Rows = 16000;
    const int splitEvery = separators ? 997 : Rows + 1;
    CV_START_UP(s);
    logInAsGuest(s);
    const db::Dialect &d = s.backEndConnection().dialect();
    const QString split = QStringLiteral("A") + Macron + QStringLiteral("B");
    s.backEnd(QStringLiteral("DELETE FROM PO"));
    s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poVendor, poTotal, poDate, poClosed) "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "SELECT 'L' || (10000 + i), CASE WHEN i % %6 = 0 THEN %2 ELSE 'Vendor ' || i END, i * 0.25, "
                             "%3, CASE WHEN i % 3 = 0 THEN %4 ELSE %5 END FROM n")
                  .arg(Rows)
                  .arg(db::Dialect::textLiteral(split), d.dateLiteral(QDate(2003, 7, 14)), d.flagLiteral(true),
                       d.flagLiteral(false), QString::number(splitEvery)));
    // Every fifth order has no date.
    s.backEnd(QStringLiteral("UPDATE PO SET poDate = NULL WHERE poNumber LIKE '%0' OR poNumber LIKE '%5'"));
    showColumns(s, QStringLiteral("PO"), {"poNumber", "poVendor", "poTotal", "poDate"});
    ctl::ListControl list;
    QString sql;
    if (refill) {
        // The list shows other rows, in another order, before it is filled again.
        bas_listBox::loadListBox(*s.session, list, QStringLiteral("PO"), QStringLiteral(" WHERE (poNumber LIKE '%7')"),
                                 QStringLiteral(" ORDER BY poNumber DESC"), sql);
        QCOMPARE(list.rowCount(), Rows / 10);
    }
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("PO"), QString(), QStringLiteral(" ORDER BY poNumber"), sql);
    QCOMPARE(list.rowCount(), Rows);
    const QLocale locale;
    for (int i = 1; i <= Rows; ++i) {
        const QStringList expected{QStringLiteral("L%1").arg(10000 + i),
                                   i % splitEvery == 0 ? split : QStringLiteral("Vendor %1").arg(i),
                                   locale.toCurrencyString(i * 0.25), i % 5 == 0 ? QString() : QStringLiteral("7/14/2003")};
        QCOMPARE(cells(list, i - 1), expected);
        QCOMPARE(list.rowTag(i - 1), i % 3 == 0 ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

// A list window opened for the first time, over many rows: its list is on the screen
// with rows in it while most of the result is still to be fetched.
void TestLoader::firstOpenShowsRowsBeforeTheRestAreFetched()
{
    constexpr int Rows = 20000;
    CV_START_UP(s);
    logInAsGuest(s);
    insertComputers(s, Rows);
    TestListWindow window(*s.session);
    window.resize(800, 600);

    struct FirstPaint : QObject {
        ctl::ListControl *list = nullptr;
        db::Connection *connection = nullptr;
        long long fetched = -1;
        int rows = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && fetched < 0 && list->model()->rowCount() > 0) {
                fetched = connection->rowsFetched();
                rows = list->model()->rowCount();
            }
            return false;
        }
    } firstPaint;
    firstPaint.list = window.ctList1;
    firstPaint.connection = &s.session->dbConn;
    window.ctList1->viewport()->installEventFilter(&firstPaint);
    const long long before = s.session->dbConn.rowsFetched();
    window.ShowMe();
    window.ctList1->viewport()->removeEventFilter(&firstPaint);

    QCOMPARE(window.ctList1->rowCount(), Rows + 4);
    QVERIFY2(firstPaint.fetched >= 0, "the list was not painted with rows");
    QCOMPARE(firstPaint.rows, 40);
    // The next rows may be read while the first are painted, but not the most of them.
    QVERIFY2(firstPaint.fetched - before < Rows / 2, qPrintable(QString::number(firstPaint.fetched - before)));
    QVERIFY(s.session->dbConn.rowsFetched() - before >= Rows + 4);
}

// A result whose later rows cannot be computed fails after its first rows were
// shown: the error is reported as any other, and the list is left empty, not showing
// those first rows as if they were all; whether the read fails in the stretch read
// while the first rows are painted or in one read after it.
void TestLoader::resultUnreadableAfterItsFirstRowsLeavesTheListEmpty_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("failingFrom");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s, while painted", qPrintable(engine)) << engine << 300 << QStringLiteral("AB-102");
        QTest::addRow("%s, after", qPrintable(engine)) << engine << 9000 << QStringLiteral("AB-185");
    }
}

void TestLoader::resultUnreadableAfterItsFirstRowsLeavesTheListEmpty()
{
    QFETCH(int, rows);
    QFETCH(QString, failingFrom);
    CV_START_UP(s);
    logInAsGuest(s);
    insertComputers(s, rows);
    // From that tag on: a division by zero on PostgreSQL, the absolute value of the
    // least whole number on SQLite.
    const QString where = (s.isPostgres()
        ? QStringLiteral(" WHERE (1 / CASE WHEN compTag LIKE '%1%' THEN 0 ELSE 1 END = 1)")
        : QStringLiteral(" WHERE (abs(-9223372036854775807 - (compTag LIKE '%1%')) > 0)")).arg(failingFrom);
    ctl::ListControl list;
    list.resize(500, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    int rowsAtPaint = 0;
    struct PaintWatch : QObject {
        ctl::ListControl *list;
        int *rows;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                *rows = std::max(*rows, list->model()->rowCount());
            return false;
        }
    } watch;
    watch.list = &list;
    watch.rows = &rowsAtPaint;
    list.viewport()->installEventFilter(&watch);
    s.ctx.messages.expect(MsgAnswer::Ok);
    QString sql;
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), where, QString(), sql);
    list.viewport()->removeEventFilter(&watch);
    QCOMPARE(rowsAtPaint, 40);
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Critical);
    QVERIFY(QRegularExpression(QStringLiteral("^-?\\d+: \\S")).match(s.ctx.messages.texts().last()).hasMatch());
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.columnCount(), 8);
    // The connection goes on serving the next load.
    bas_listBox::loadListBox(*s.session, list, QStringLiteral("Computer"), QString(), QString(), sql);
    QCOMPARE(list.rowCount(), rows + 4);
}

QTEST_MAIN(TestLoader)
#include "tst_loader.moc"
