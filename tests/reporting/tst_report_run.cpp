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

using namespace reporting;

namespace {

QString expectedPath(const QString &name)
{
    return QStringLiteral(REPORT_EXPECTED "/") + name;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot read %1)").arg(path);
    return QString::fromUtf8(file.readAll());
}

// A stored definition of the given type and fields.
ReportDefinition definitionOf(const QString &type, const QVariant &build = {}, const QVariant &sql = {})
{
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
    const ReportDefinition definition = readReportDefinition(s.session->dbConn, title);
    const PreparedReport prepared = prepareReport(definition, idNumber);
    rpt::Preview preview;
    applyPageSetup(preview, definition);
    rpt::Report report;
    startReport(report, preview);
    ColumnModel model;
    RunInputs inputs;
    inputs.connectionString = s.session->dbConn.connectionString();
    inputs.filterWhere = filterWhere;
    inputs.caption = [&s](const QString &table, const QString &field) {
        return bas_cvSQL::getFieldCaption(s.session->translationRs, table, field);
    };
    inputs.printedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15));
    if (buildUserReport(report, prepared, model, inputs) != BuildResult::Built)
        throw std::runtime_error("the report has no fields");
    report.render(&preview);
    return report.document();
}

}

class TestReportRun : public QObject {
    Q_OBJECT

private slots:
    void prepareByType_data();
    void prepareByType();
    void incompleteDefinition_data();
    void incompleteDefinition();
    void ticketNumberIsANumber_data();
    void ticketNumberIsANumber();
    void missingDefinitionIsAnError_data() { testdb::addEngineRows(); }
    void missingDefinitionIsAnError();
    void purchaseOrderWithoutLinesGivesItsHeader_data() { testdb::addEngineRows(); }
    void purchaseOrderWithoutLinesGivesItsHeader();
    void everyStockReportRenders_data() { testdb::addEngineRows(); }
    void everyStockReportRenders();
    void exportsMatchExpectedFiles_data();
    void exportsMatchExpectedFiles();
};

void TestReportRun::prepareByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("groupBy");
    QTest::addColumn<QVariant>("sortBy");
    QTest::addColumn<QString>("recordSource");
    QTest::addColumn<QString>("groupedOn");
    QTest::addColumn<QString>("documentName");
    const QString select = QStringLiteral("SELECT Computer.compTag, Computer.compName FROM Computer");
    QTest::newRow("single, any case, sorted and grouped")
        << "single" << QVariant(QStringLiteral("compName")) << QVariant(QStringLiteral("Computer.compTag"))
        << select + " WHERE (compTag = 'A') ORDER BY Computer.compTag" << "compName" << "Corvane Report";
    QTest::newRow("blank group-by and Null sort") << "JOIN" << QVariant(QStringLiteral("   ")) << QVariant()
                                                  << select + " WHERE (compTag = 'A')" << "" << "Corvane Report";
    QTest::newRow("custom SQL runs as stored")
        << "SQL" << QVariant(QStringLiteral("compName")) << QVariant(QStringLiteral("Computer.compTag"))
        << "SELECT a\r\nFROM b" << "" << "Corvane Report";
    QTest::newRow("purchase order, apostrophe quoted")
        << "po" << QVariant() << QVariant() << "WHERE(PO.PONumber='O''Neil') ORDER BY POLine.poLineNo" << "" << "Purchase Order";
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
    ReportDefinition d = definitionOf(type, QStringLiteral("SELECT Computer.compTag, Computer.compName FROM Computer"),
                                      QStringLiteral("SELECT a\r\nFROM b"));
    d.repGroupBy = groupBy;
    d.repSortBy = sortBy;
    const PreparedReport p = prepareReport(d, QStringLiteral("O'Neil"));
    const QString source = recordSourceOf(p, QStringLiteral(" WHERE (compTag = 'A')"));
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
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("build");
    QTest::addColumn<QVariant>("sql");
    QTest::newRow("stored query Null") << "SINGLE" << QVariant() << QVariant(QStringLiteral("SELECT 1"));
    QTest::newRow("stored query unreadable") << "JOIN" << QVariant(QStringLiteral("SELECT a.x")) << QVariant();
    QTest::newRow("custom SQL Null") << "SQL" << QVariant(QStringLiteral("SELECT a.x FROM a")) << QVariant();
}

void TestReportRun::incompleteDefinition()
{
    QFETCH(QString, type);
    QFETCH(QVariant, build);
    QFETCH(QVariant, sql);
    QVERIFY_THROWS_EXCEPTION(IncompleteDefinition, prepareReport(definitionOf(type, build, sql), QString()));
}

void TestReportRun::ticketNumberIsANumber_data()
{
    QTest::addColumn<QString>("idNumber");
    QTest::addColumn<QString>("condition");
    QTest::newRow("number") << "42" << "(Event.EventNo = 42)";
    QTest::newRow("blanks around") << " 7 " << "(Event.EventNo = 7)";
    QTest::newRow("empty") << "" << "(Event.EventNo = 0)";
    QTest::newRow("not a number") << "1) OR (1=1" << "(Event.EventNo = 0)";
}

void TestReportRun::ticketNumberIsANumber()
{
    QFETCH(QString, idNumber);
    QFETCH(QString, condition);
    QVERIFY(ticketQuery(ticketNumberOf(idNumber)).endsWith(QStringLiteral("WHERE ") + condition));
}

void TestReportRun::missingDefinitionIsAnError()
{
    CV_START_UP(s);
    logInAsGuest(s);
    bool failed = false;
    try {
        readReportDefinition(s.session->dbConn, QStringLiteral("No Such Report"));
    } catch (const db::Error &) {
        failed = true;
    }
    QVERIFY(failed);
}

void TestReportRun::purchaseOrderWithoutLinesGivesItsHeader()
{
    CV_START_UP(s);
    logInAsGuest(s);
    s.backEnd(QStringLiteral("INSERT INTO PO (PONumber, POVendor) VALUES ('EMPTY''1', 'Acme')"));
    db::Recordset rs;
    CV_CHECK(rs.open(purchaseOrderQuery(QStringLiteral("EMPTY'1")), s.session->dbConn));
    QVERIFY(!rs.eof());
    QCOMPARE(rs.value(QStringLiteral("POVendor")).toString(), QStringLiteral("Acme"));
    QVERIFY(rs.value(QStringLiteral("LineItemDesc")).isNull());
    rs.moveNext();
    QVERIFY(rs.eof());
}

void TestReportRun::everyStockReportRenders()
{
    CV_START_UP(s);
    logInWithStockReports(s);
    const QStringList titles = firstColumn(
        s.session->dbConn, QStringLiteral("SELECT repTitle FROM tbl_report WHERE repType IN ('SINGLE','JOIN','SQL')"));
    QVERIFY(!titles.isEmpty());
    for (const QString &title : titles) {
        try {
            const auto doc = runReport(s, title);
            QVERIFY2(doc && !doc->pages.empty(), qPrintable(title));
        } catch (const db::Error &e) {
            QFAIL(qPrintable(title + QStringLiteral(": ") + QString::number(e.number()) + QLatin1Char(' ') +
                             e.description()));
        } catch (const std::exception &e) {
            QFAIL(qPrintable(title + QStringLiteral(": ") + QLatin1String(e.what())));
        }
    }
}

void TestReportRun::exportsMatchExpectedFiles_data()
{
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
    CV_START_UP(s);
    logInWithStockReports(s);
    if (!definition.isEmpty())
        s.backEnd(definition);
    std::shared_ptr<const rpt::Document> doc;
    CV_CHECK(doc = runReport(s, title));
    QVERIFY(doc);
    const QString text = rpt::delimitedTextOf(*doc);
    const QString html = rpt::htmlOf(*doc, 1);
    QCOMPARE(text, readText(expectedPath(file + QStringLiteral(".txt"))));
    QCOMPARE(html, readText(expectedPath(file + QStringLiteral(".html"))));
    QCOMPARE(int(doc->pages.size()), pages);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    rpt::writeDocument(*doc, pdf, 4);
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    const QString pdfContent = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &wanted : pdfText.split(QLatin1Char('|')))
        QVERIFY2(pdfContent.contains(wanted), qPrintable(wanted + QStringLiteral(" not in:\n") + pdfContent));
}

QTEST_MAIN(TestReportRun)
#include "tst_report_run.moc"
