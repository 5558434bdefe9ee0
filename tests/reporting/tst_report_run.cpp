/*
 * Runs stored reports from definition to printed output and compares the result with expected
 * text. A definition is read or made up, prepareReport turns it into a query plan, and runReport
 * builds and renders that into a document, whose text, HTML and PDF forms are then examined. Tests
 * of the preparation step need no database, while the others have a row for each engine of the
 * test set-up. Tests that write to the back-end start a session of their own, and the tests of the
 * stock report table share one logged-in session per engine, which they must leave unchanged.
 */
#include "report_documents.h"
#include "report_run.h"

#include "bas_cvSQL.h"
#include "error.h"
#include "export.h"
#include "preview.h"
#include "report_fixture.h"
#include "reporting_fixture.h"
#include "recordset.h"
#include "report.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace reporting;

namespace {

// REPORT_EXPECTED has to be a string literal defined for the compiler, because it is joined with
// the slash by literal concatenation.
QString expectedPath(const QString &name)
{
    return QStringLiteral(REPORT_EXPECTED "/") + name;
}

QString readText(const QString &path)
{
    QFile file(path);
    // A missing or locked file gives a text naming its path instead of an error, so the comparison
    // in the caller fails and shows which file could not be read.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot read %1)").arg(path);
    // The file is opened without text mode, so line ends are not translated: an expected file
    // saved with CRLF differs from one saved with LF.
    return QString::fromUtf8(file.readAll());
}

// A stored definition of the given type and fields.
ReportDefinition definitionOf(const QString &type, const QVariant &build = {}, const QVariant &sql = {})
{
    // An argument left out is an invalid QVariant, which stands for a Null column in the stored
    // row. Grouping, sorting and page setup keep their defaults unless the test sets them
    // afterwards.
    ReportDefinition d;
    d.repTitle = QStringLiteral("Test");
    d.repType = type;
    d.repBuildString = build;
    d.repSQL = sql;
    return d;
}

// Runs a stored report of the logged-in session the way the preview does, on a
// preview of its own, and returns the rendered document.
std::shared_ptr<const rpt::Document> runReport(StartUp &s, const QString &title, const QString &idNumber = {},
                                               const QString &filterWhere = {})
{
    // A title without a row ends the run here with db::Error, before any preview exists.
    const ReportDefinition definition = readReportDefinition(s.session->dbConn, title);
    const PreparedReport prepared = prepareReport(definition, idNumber);
    rpt::Preview preview;
    applyPageSetup(preview, definition);
    // The preview is declared before the report that is started on it, so it is destroyed after
    // the report. Keep this order of declaration.
    rpt::Report report;
    startReport(report, preview);
    ColumnModel model;
    RunInputs inputs;
    inputs.connectionString = s.session->dbConn.connectionString();
    inputs.filterWhere = filterWhere;
    // The caption lookup holds a reference to the session, so inputs must not outlive the StartUp
    // passed in.
    inputs.caption = [&s](const QString &table, const QString &field) {
        return bas_cvSQL::getFieldCaption(s.session->translationRs, table, field);
    };
    // A fixed print time keeps the output the same from run to run; with the current time, a
    // report that prints it could not be compared with a stored file.
    inputs.printedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15));
    // A report without fields is raised as an exception, so a caller does not go on to examine a
    // document that was never built.
    if (buildUserReport(report, prepared, model, inputs) != BuildResult::Built)
        throw std::runtime_error("the report has no fields");
    report.render(&preview);
    // The document is held by a shared pointer, so it stays valid after the report, preview and
    // model of this function are gone.
    return report.document();
}

// What each stock report prints on the sample back-end: its column headings (the
// line after the title) and blocks of consecutive lines ("\n" between the lines of a
// block, "|" between blocks), chosen so that no block depends on the order of rows
// the report's sort leaves tied. An empty field prints nothing, so its tab goes with
// it.
struct StockReport {
    // The title does three jobs: it finds the definition in tbl_report, it has to be the first
    // printed line, and it is matched against the shipped titles. It must therefore equal repTitle
    // exactly.
    const char *title;
    const char *headings;
    const char *blocks;
};

// A report of type SINGLE, JOIN or SQL added to the program needs a row here, or
// everyStockReportIsChecked fails. Lines that are not neighbours, or whose neighbours are not
// fixed, go in separate blocks: for Computer Value by Manufacturer the 4,200.00 line and the total
// of 7,497.00 stand apart, since other lines worth 3,297.00 are printed as well.
const StockReport stockReports[] = {
    {"Computers by Location", "Computer Tag\tComputer Name\tAssigned User\tModel\tOperating System",
     "HQ 1st Floor\nPC-0001\tACCT01\tmjones\tOptiDesk 7\tWindows XP Professional\nCount(Computer Tag)\n1"},
    {"Computers by User", "User ID\tLast Name\tFirst Name\tDepartment",
     "jsmith\tSmith\tJane\tInformation Technology\nPC-0003\tProBook 12\t1,499.00\nCount(Computer Tag)\tSum(Value)\n1\t1,499.00"},
    {"Computer Value by Manufacturer", "Computer Tag\tModel\tManufacture Date\tValue",
     "Northwind Computers|SRV-0001\tRackServ 2\t1 Sep 2003\t4,200.00|Sum(Value)\n7,497.00"},
    {"Computer Warranties", "Computer Tag\tModel\tSerial Number\tVendor\tManufacture Date\tWarranty (Months)",
     "SRV-0001\tRackServ 2\tRS0042\tNorthwind Computers\t1 Sep 2003\t60\n"
     "PC-0003\tProBook 12\tNB5512\tNorthwind Computers\t20 Jan 2004\t24"},
    {"Leased Computers", "Computer Tag\tModel\tAssigned User\tLeased\tLease Return Date\tValue",
     "PC-0002\tOptiDesk 7\taobrien\tYes\t\t899.00|SRV-0001\tRackServ 2\t\tNo\t\t4,200.00|Sum(Value)\n7,497.00"},
    {"Computer Disk Space", "Computer Tag\tComputer Name",
     "SRV-0001\tFILESRV\nD:\tFixed\tNTFS\t250000\t120000\nSum(Total Space)\tSum(Free Space)\n250000\t120000"},
    {"Peripherals by Computer", "Computer Tag\tAssigned User",
     "PC-0003\tjsmith\nMN-0002\tMonitor\tView 19\tV19-007\nCount(Peripheral Tag)\n1"},
    {"Peripherals by Class", "Peripheral Tag\tModel\tLocation\tValue",
     "Count(Peripheral Tag)\tSum(Value)\n2\t478.00\n"
     "Printer\nPR-0001\tLaserPro 40\tHQ 1st Floor\t650.00\nCount(Peripheral Tag)\tSum(Value)\n1\t650.00"},
    {"Software Detected by Computer", "Computer Tag\tComputer Name",
     "PC-0002\tSALES01\nContoso Office Writer\tWINWORD.EXE\nCount(Software Product)\n1"},
    {"Software Asset Report (by Software Product)", "Software Asset Tag\tManufacturer\tLicenses\tLocation\tValue",
     "Contoso Office Writer\nSW-0001\tContoso Software\t5\tServer Room\t1,250.00\nSum(Licenses)\tSum(Value)\n5\t1,250.00"},
    {"Software Asset Allocation", "Software Product\tSoftware Asset Tag\tLicenses",
     "Contoso Office Writer\tSW-0001\t5|Count(Computer Tag)\n3"},
    {"Documentation Checked Out",
     "Document Tag\tDescription\tDocument Type\tChecked Out To\tChecked Out By\tChecked Out Date",
     "DOC-0002\tOffice Writer Made Easy\tBook\taobrien\tjsmith\t1 Jun 2004"},
    {"Disposed Items", "Tag Number\tDisposal Date\tModel\tSerial Number\tDisposed By\tSale Amount",
     "PC-0009\t3 May 2004\tOptiDesk 5\tSN0009\tjsmith\t150.00\nSum(Sale Amount)\n150.00"},
    {"Tickets by Technician", "User ID",
     "jsmith\n1000\t7 Jun 2004\t8 Jun 2004\tHigh\tHardware\tmjones\tYes\n"
     "1001\t9 Jun 2004\t10 Jun 2004\tMedium\tSoftware\taobrien\tNo\nCount(Ticket Number)\n2"},
    {"Tickets by Requester", "User ID\tDepartment\tPhone",
     "mjones\tAccounting\t555-0142\n1000\t7 Jun 2004\tHardware\tjsmith\tYes\n1002\t10 Jun 2004\tNetwork\tguest\tNo\n"
     "Count(Ticket Number)\n2"},
    {"Tickets by Computer", "Computer Tag\tAssigned User",
     "PC-0002\taobrien\n1001\t9 Jun 2004\tSoftware\tjsmith\tNo\nCount(Ticket Number)\n1"},
    {"Technician Hours by Ticket Type", "Ticket Number\tTechnician\tDate Opened\tHours",
     "Hardware\n1000\tjsmith\t7 Jun 2004\t1.5\nCount(Ticket Number)\tSum(Hours)\n1\t1.5"},
    {"Knowledge Base Articles", "Article ID\tArticle Date\tTitle",
     "PROBLEM\nKB-1000\t7 Jun 2004\tComputer does not start after a power cut\nCount(Article ID)\n1"},
    {"Purchase Order Register", "PO Number\tOrder Date\tVendor\tWritten By\tCost Center\tClosed\tTotal",
     "1000\t12 Jan 2004\tNorthwind Computers\tguest\tIT-100\tNo\t1,902.46\nSum(Total)\n1,902.46"},
    {"Purchase Orders by Vendor", "Vendor/Manufacturer",
     "Northwind Computers\n1000\t12 Jan 2004\tguest\tNo\t1,902.46\nSum(Total)\n1,902.46"},
    {"Purchase Orders by Cost Center", "Cost Center\tCost Center Description",
     "IT-100\tIT operations\n1000\t12 Jan 2004\tNorthwind Computers\t1,902.46\nSum(Total)\n1,902.46"},
    {"Purchase Order Line Items", "PO Number\tVendor",
     "1000\tNorthwind Computers|2\tV19\tView 19 monitor\t1\t279.00\t279.00\tNo|Sum(Extended Price)\n1,778.00"},
    {"Vendor Contacts", "Vendor/Manufacturer\tContact\tOffice Phone\tSupport E-mail\tWeb Address",
     "Contoso Software\tSam Diaz\t555-0123\thelp@contoso.example\thttp://contoso.example\n"
     "Fabrikam Printers\tLee Chen\t555-0166\tcare@fabrikam.example\thttp://fabrikam.example"},
};

}

// Qt Test pairs each slot with the slot of the same name ending in _data, which runs first and
// supplies the rows. The slots run in the order of their declaration.
class TestReportRun : public QObject {
    Q_OBJECT

private slots:
    void prepareByType_data();
    void prepareByType();
    void incompleteDefinition_data();
    void incompleteDefinition();
    void ticketNumberIsANumber_data();
    void ticketNumberIsANumber();
    void missingDefinitionIsAnError_data();
    void missingDefinitionIsAnError();
    // The engine column is the one input here, as the order and the expected values are written in
    // the test itself.
    void purchaseOrderWithoutLinesGivesItsHeader_data() { testdb::addEngineRows(); }
    void purchaseOrderWithoutLinesGivesItsHeader();
    void everyStockReportIsChecked_data() { testdb::addEngineRows(); }
    void everyStockReportIsChecked();
    void stockReportsPrintTheirData_data();
    void stockReportsPrintTheirData();
    void exportsMatchExpectedFiles_data();
    void exportsMatchExpectedFiles();
    // Qt Test calls this once after the last test, so the shared sessions end within the run and
    // not in the destructor of the test object.
    void cleanupTestCase() { m_stockSessions.clear(); }

private:
    // The reference stays valid until cleanupTestCase, because the map owns the session through a
    // pointer and entries for further engines do not move it.
    StartUp &stockSession(const QString &engine);

    // The stock reports only read the back-end: their rows share one session per engine.
    std::map<QString, std::unique_ptr<StartUp>> m_stockSessions;
};

// The shared session of the row's engine, where CV_START_UP makes one of its own.
#define CV_STOCK_SESSION(var)                                                                                  \
    QFETCH(QString, engine);                                                                                   \
    StartUp &var = stockSession(engine);                                                                       \
    if (!var.failReason().isEmpty())                                                                           \
        QFAIL(qPrintable(var.failReason()));                                                                   \
    if (!var.ready())                                                                                          \
        QSKIP(qPrintable(var.skipReason()))

// The sample back-end with the stock reports, where the sample holds no disposed
// item, with one, logged in; made at the first use on the engine.
StartUp &TestReportRun::stockSession(const QString &engine)
{
    // Looking up an unknown engine inserts an empty pointer, and the reference to that slot lets
    // the assignment below store the session in the map.
    std::unique_ptr<StartUp> &s = m_stockSessions[engine];
    if (!s) {
        s = std::make_unique<StartUp>(engine);
        // A start that failed or was skipped stays in the map too. Later rows of that engine then
        // report the same reason at once, without trying to start again.
        if (s->ready()) {
            logInWithStockReports(*s);
            // This row is what the Disposed Items entry of the table expects: it prints as 3 May
            // 2004 with a sale amount and a sum of 150.00. Change both together.
            s->backEnd(QStringLiteral("INSERT INTO Disposed (DispTagNumber, dispDate, DispModel, DispSN, dispUserID, "
                                      "dispSaleAmount) VALUES ('PC-0009', '2004-05-03 00:00:00', 'OptiDesk 5', "
                                      "'SN0009', 'jsmith', 150)"));
        }
    }
    return *s;
}

void TestReportRun::prepareByType_data()
{
    // Each row gives the type and the two optional columns as stored, then what preparation must
    // make of them. For a purchase order or ticket, recordSource is just the end of the query.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("groupBy");
    QTest::addColumn<QVariant>("sortBy");
    QTest::addColumn<QString>("recordSource");
    QTest::addColumn<QString>("groupedOn");
    QTest::addColumn<QString>("documentName");
    const QString select = QStringLiteral("SELECT Computer.compTag, Computer.compName FROM Computer");
    // The sort column becomes an ORDER BY placed after the filter, whereas the group-by column
    // does not enter the SQL and is handed on in repGroupBy.
    QTest::newRow("single, any case, sorted and grouped")
        << "single" << QVariant(QStringLiteral("compName")) << QVariant(QStringLiteral("Computer.compTag"))
        << select + " WHERE (compTag = 'A') ORDER BY Computer.compTag" << "compName" << "Corvane Report";
    // Three blanks count as no grouping, and a Null sort adds no ORDER BY, so the query ends with
    // the filter.
    QTest::newRow("blank group-by and Null sort") << "JOIN" << QVariant(QStringLiteral("   ")) << QVariant()
                                                  << select + " WHERE (compTag = 'A')" << "" << "Corvane Report";
    // The stored grouping and sorting are ignored for this type: compName is given, yet the
    // expected grouping is empty.
    QTest::newRow("custom SQL runs as stored")
        << "SQL" << QVariant(QStringLiteral("compName")) << QVariant(QStringLiteral("Computer.compTag"))
        << "SELECT a\r\nFROM b" << "" << "Corvane Report";
    // The test passes O'Neil as the number, and the quote must arrive doubled, as 'O''Neil', to
    // stay inside the SQL literal.
    QTest::newRow("purchase order, apostrophe quoted")
        << "po" << QVariant() << QVariant() << "WHERE(PO.PONumber='O''Neil') ORDER BY POLine.poLineNo" << "" << "Purchase Order";
    // The same O'Neil is no number, so the ticket condition falls back to 0.
    QTest::newRow("ticket") << "EVENT" << QVariant() << QVariant() << "WHERE (Event.EventNo = 0)" << ""
                            << "Help Desk Ticket";
}

void TestReportRun::prepareByType()
{
    QFETCH(QString, type);
    QFETCH(QVariant, groupBy);
    QFETCH(QVariant, sortBy);
    QFETCH(QString, recordSource);
    QFETCH(QString, groupedOn);
    QFETCH(QString, documentName);
    // Both the build string and the custom SQL are filled for every row, so the result shows which
    // of the two the type selects.
    ReportDefinition d = definitionOf(type, QStringLiteral("SELECT Computer.compTag, Computer.compName FROM Computer"),
                                      QStringLiteral("SELECT a\r\nFROM b"));
    d.repGroupBy = groupBy;
    d.repSortBy = sortBy;
    const PreparedReport p = prepareReport(d, QStringLiteral("O'Neil"));
    // The filter text carries its own leading blank and WHERE, because it is put directly behind
    // the stored query.
    const QString source = recordSourceOf(p, QStringLiteral(" WHERE (compTag = 'A')"));
    // For custom SQL the CRLF between the two lines must come out as one blank, and neither the
    // filter nor an ORDER BY may be added. The other kinds compare with the row: a stored query in
    // full, an order or ticket by its ending, since the long column list before it is not the
    // subject here.
    if (p.kind == ReportKind::CustomSql)
        QCOMPARE(source, QStringLiteral("SELECT a FROM b"));
    else if (p.kind == ReportKind::Stored)
        QCOMPARE(source, recordSource);
    else
        QVERIFY2(source.endsWith(recordSource), qPrintable(source));
    QCOMPARE(p.repGroupBy, groupedOn);
    QCOMPARE(p.documentName, documentName);
}

void TestReportRun::incompleteDefinition_data()
{
    // Each row spoils the one column its type depends on.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("build");
    QTest::addColumn<QVariant>("sql");
    // The custom SQL is filled here and the build string in the last row, which shows that
    // preparation does not fall back on the column belonging to another type.
    QTest::newRow("stored query Null") << "SINGLE" << QVariant() << QVariant(QStringLiteral("SELECT 1"));
    // This text has a column but no FROM, so it is not Null and still cannot be taken apart as a
    // stored query.
    QTest::newRow("stored query unreadable") << "JOIN" << QVariant(QStringLiteral("SELECT a.x")) << QVariant();
    QTest::newRow("custom SQL Null") << "SQL" << QVariant(QStringLiteral("SELECT a.x FROM a")) << QVariant();
}

void TestReportRun::incompleteDefinition()
{
    QFETCH(QString, type);
    QFETCH(QVariant, build);
    QFETCH(QVariant, sql);
    // The check passes just for IncompleteDefinition or a class derived from it; a return without
    // an exception, or another type, fails the row.
    QVERIFY_THROWS_EXCEPTION(IncompleteDefinition, prepareReport(definitionOf(type, build, sql), QString()));
}

void TestReportRun::ticketNumberIsANumber_data()
{
    QTest::addColumn<QString>("idNumber");
    QTest::addColumn<QString>("condition");
    QTest::newRow("number") << "42" << "(Event.EventNo = 42)";
    QTest::newRow("blanks around") << " 7 " << "(Event.EventNo = 7)";
    QTest::newRow("empty") << "" << "(Event.EventNo = 0)";
    // Text that merely begins with a digit gives 0, not 1, so no part of it reaches the condition.
    QTest::newRow("not a number") << "1) OR (1=1" << "(Event.EventNo = 0)";
}

void TestReportRun::ticketNumberIsANumber()
{
    QFETCH(QString, idNumber);
    QFETCH(QString, condition);
    // The two functions are tested as a chain: ticketNumberOf makes a number of the text, and
    // ticketQuery writes that number unquoted at the end of its WHERE.
    QVERIFY(ticketQuery(ticketNumberOf(idNumber)).endsWith(QStringLiteral("WHERE ") + condition));
}

void TestReportRun::missingDefinitionIsAnError_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s, no such title", qPrintable(engine)) << engine << "No Such Report";
        // With the apostrophe the lookup must still end in the missing-row error, and not in a
        // syntax error from a title that closes its literal too early.
        QTest::addRow("%s, apostrophe in the title", qPrintable(engine)) << engine << "O'Brien's Report";
    }
}

// A title without a row: reading its definition is the no-current-row error, which
// the order and ticket windows show in their error box.
void TestReportRun::missingDefinitionIsAnError()
{
    QFETCH(QString, title);
    CV_START_UP(s);
    logInAsGuest(s);
    // QFAIL leaves the test function at once, so a successful read cannot slip past the catch
    // block. An exception of another type is not caught here and fails the test as well.
    try {
        readReportDefinition(s.session->dbConn, title);
        QFAIL("a definition was read for a title without a row");
    } catch (const db::Error &e) {
        // QCOMPARE wants both sides of the same type, hence the long literal.
        QCOMPARE(e.number(), 3021L);
        QCOMPARE(e.description(), QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                 "Requested operation requires a current record."));
    }
}

void TestReportRun::purchaseOrderWithoutLinesGivesItsHeader()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // The doubled quote is SQL notation, so the stored number is EMPTY'1. No POLine row is added
    // for it.
    s.backEnd(QStringLiteral("INSERT INTO PO (PONumber, POVendor) VALUES ('EMPTY''1', 'Acme')"));
    db::Recordset rs;
    // The number is passed as the user would type it, with a single apostrophe, and
    // purchaseOrderQuery has to do the quoting.
    CV_CHECK(rs.open(purchaseOrderQuery(QStringLiteral("EMPTY'1")), s.session->dbConn));
    QVERIFY(!rs.eof());
    QCOMPARE(rs.value(QStringLiteral("POVendor")).toString(), QStringLiteral("Acme"));
    // The line columns exist but are Null, as an outer join gives for a header without matches. An
    // inner join would return no row and fail at the first eof check.
    QVERIFY(rs.value(QStringLiteral("LineItemDesc")).isNull());
    // Moving on once must reach the end, which proves that the order gives exactly one row.
    rs.moveNext();
    QVERIFY(rs.eof());
}

// Every stock report the program ships that runs from its own query has a row in
// the table of stockReportsPrintTheirData.
void TestReportRun::everyStockReportIsChecked()
{
    CV_STOCK_SESSION(s);
    // The list comes from the back-end's own tbl_report, so a report inserted into the shared
    // session by another test would turn up here and break the comparison.
    QStringList shipped = firstColumn(
        s.session->dbConn, QStringLiteral("SELECT repTitle FROM tbl_report WHERE repType IN ('SINGLE','JOIN','SQL')"));
    QStringList checked;
    for (const StockReport &r : stockReports)
        checked << QString::fromUtf8(r.title);
    // Neither the query nor the table promises an order, so both lists are sorted first. Comparing
    // them whole then finds a missing title, a surplus one and a duplicate.
    shipped.sort();
    checked.sort();
    QCOMPARE(shipped, checked);
}

void TestReportRun::stockReportsPrintTheirData_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("headings");
    QTest::addColumn<QStringList>("blocks");
    // Every engine is paired with every report, and the blocks are split here: the entry for
    // Purchase Order Line Items gives three blocks, its order line, its second item and its sum.
    for (const QString &engine : testdb::engines())
        for (const StockReport &r : stockReports)
            QTest::addRow("%s, %s", qPrintable(engine), r.title)
                << engine << QString::fromUtf8(r.title) << QString::fromUtf8(r.headings)
                << QString::fromUtf8(r.blocks).split(QLatin1Char('|'));
}

// Each stock report run on the sample back-end prints its title, then its column
// headings, and among its lines the blocks of the table, each as consecutive lines.
// The rule under the headings lies below their last line, also where a heading wraps.
void TestReportRun::stockReportsPrintTheirData()
{
    QFETCH(QString, title);
    QFETCH(QString, headings);
    QFETCH(QStringList, blocks);
    CV_STOCK_SESSION(s);
    std::shared_ptr<const rpt::Document> doc;
    CV_CHECK(doc = runReport(s, title));
    // The pointer is tested before the pages, as an empty one must not be dereferenced.
    QVERIFY(doc && !doc->pages.empty());
    const QString text = rpt::delimitedTextOf(*doc);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // More than two lines are needed: the title and headings are read by index just below, and
    // something has to follow them.
    QVERIFY2(lines.size() > 2, qPrintable(text));
    QCOMPARE(lines.at(0), title);
    QCOMPARE(lines.at(1), headings);
    // A line end is put before and after the text so that blocks match whole lines, including the
    // first and last. A block ending in a count of 3 then does not match a line reading 30. The
    // order of the blocks among themselves is not checked.
    const QString framed = QLatin1Char('\n') + text + QLatin1Char('\n');
    for (const QString &block : blocks)
        QVERIFY2(framed.contains(QLatin1Char('\n') + block + QLatin1Char('\n')),
                 qPrintable(QStringLiteral("not printed:\n") + block + QStringLiteral("\n--- in:\n") + text));
    // The loops below go through this pointer, so a document without a page header must stop here.
    QVERIFY(doc->pageHeader);
    // Headings can wrap to different heights, so the lowest bottom edge among the items with text
    // counts. With bottoms at 20 and 35, a rule at 30 would fail and one at 35 would pass.
    double headingsEnd = 0;
    for (const rpt::Placed &p : doc->pageHeader->items)
        if (!p.lines.isEmpty())
            headingsEnd = std::max(headingsEnd, p.rect.bottom());
    for (const rpt::Placed &p : doc->pageHeader->items)
        if (p.style->rule)
            QVERIFY2(p.rect.top() >= headingsEnd, qPrintable(QStringLiteral("rule at %1, headings down to %2")
                                                                .arg(p.rect.top())
                                                                .arg(headingsEnd)));
}

void TestReportRun::exportsMatchExpectedFiles_data()
{
    // The file column is a name without its ending, shared by the .txt and .html files. The
    // pdfText column holds phrases parted by "|", and definition is an INSERT to run first, or
    // empty when the report is already stored.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("pdfText");
    QTest::addColumn<QString>("definition");
    // Tickets of each department, by requester: the departments enclose the requesters,
    // whose tickets are counted and their hours summed under them.
    const char *ticketsByDepartment =
        "INSERT INTO tbl_report (repTitle, repType, repBuildString, repGroupBy, repGroupByFirst, repShowCalcHeads, "
        "repSortBy, repMarginLeft, repMarginRight, repMarginTop, repMarginBottom, repOrientation) VALUES ("
        "'Tickets by Department', 'JOIN', 'SELECT tbl_user.userDept, tbl_user.userID, tbl_user.userLname, "
        "Event.EventNo, Event.EventType, Event.EventHours FROM tbl_user INNER JOIN Event ON "
        "tbl_user.UserID=Event.eventUserID::Event.EventNo||3::Event.EventHours||4', 'userDept', 1, 1, "
        "'Event.EventNo', 720, 720, 720, 720, 1)";
    const struct {
        const char *title;
        const char *file;
        int pages;
        const char *pdfText;
        const char *definition;
    } reports[] = {
        {"Computer Warranties", "report_single", 1, "Computer Warranties|SN7781|Page 1 of 1", ""},
        {"Computers by User", "report_joined", 1, "Computers by User|Information Technology|1,499.00|Page 1 of 1", ""},
        {"Tickets by Department", "report_joined_grouped", 1, "Tickets by Department|Accounting|Sum(Hours)|Page 1 of 1",
         ticketsByDepartment},
        {"Computer Value by Manufacturer", "report_aggregate", 1, "Northwind Computers|Sum(Value)|7,497.00|Page 1 of 1", ""},
    };
    // The expected file does not depend on the engine, so all engines must give identical text and
    // HTML for a report.
    for (const QString &engine : testdb::engines()) {
        for (const auto &r : reports)
            QTest::addRow("%s, %s", qPrintable(engine), r.file)
                << engine << QString::fromUtf8(r.title) << QString::fromUtf8(r.file) << r.pages
                << QString::fromUtf8(r.pdfText) << QString::fromUtf8(r.definition);
    }
}

void TestReportRun::exportsMatchExpectedFiles()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    QFETCH(int, pages);
    QFETCH(QString, pdfText);
    QFETCH(QString, definition);
    // A session of its own is needed because a row may add a definition to tbl_report. In the
    // shared session, Tickets by Department would count as a shipped JOIN report without an entry
    // in the table.
    CV_START_UP(s);
    logInWithStockReports(s);
    // The definition has to be stored before runReport, which looks it up by title.
    if (!definition.isEmpty())
        s.backEnd(definition);
    std::shared_ptr<const rpt::Document> doc;
    CV_CHECK(doc = runReport(s, title));
    QVERIFY(doc);
    const QString text = rpt::delimitedTextOf(*doc);
    const QString html = rpt::htmlOf(*doc, 1);
    // The whole text is compared, so a change in layout, number format or caption needs new
    // expected files.
    QCOMPARE(text, readText(expectedPath(file + QStringLiteral(".txt"))));
    QCOMPARE(html, readText(expectedPath(file + QStringLiteral(".html"))));
    QCOMPARE(int(doc->pages.size()), pages);

    // The folder and the PDF in it are deleted when the test function ends, also when a check
    // fails and returns early.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    rpt::writeDocument(*doc, pdf, 4);
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // The tool pads the value with a varying number of blanks, and the line end after the number
    // keeps an expected 1 from matching 10 to 19 pages.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    // The final "-" sends the text to standard output, and -layout keeps words printed side by
    // side on one line, so that phrases such as "Page 1 of 1" can be found.
    const QString pdfContent = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Phrases are looked for one by one, because the spacing between columns in the extracted text
    // is not the tabs of the text export.
    for (const QString &wanted : pdfText.split(QLatin1Char('|')))
        QVERIFY2(pdfContent.contains(wanted), qPrintable(wanted + QStringLiteral(" not in:\n") + pdfContent));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below, where the full class definition is already visible.
QTEST_MAIN(TestReportRun)
#include "tst_report_run.moc"
