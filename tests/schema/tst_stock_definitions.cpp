/*
 * Checks that stock definition files import correctly and that the shipped reports and graphs work
 * as built-in definitions. The import tests write small "@"-separated files, load them into
 * tbl_graph and compare the stored rows and error number with what is expected. The shipped test
 * builds and seeds a whole back-end, adds sample records, then checks each definition's fields,
 * source and settings before running its query. For that it relies on two lookups built here: join
 * title to clause, and field reference to type from tt.txt.
 */
#include "db_fixtures.h"
#include "dialect.h"
#include "program_services.h"
#include "recordset.h"
#include "schema.h"
#include "seed.h"
#include "stock_definitions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString programFolder()
{
    // The ctl:: qualifier is needed: a bare call would find this function again and recurse
    // without end.
    return ctl::programFolder();
}

// The join titles the stock files use, with the clause each stands for in the
// report catalogue.
const QHash<QString, QString> &joinClauses()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Three of the titles join to Event and differ only in the column matched, so the title alone
    // decides which clause is right.
    static const QHash<QString, QString> clauses{
        {"Computer Disks Details by Computer", "ComputerDisk ON Computer.CompTag=ComputerDisk.cdCompTag"},
        {"Computers by User", "Computer ON tbl_user.UserID=Computer.compUserID"},
        {"Peripherals Allocated by Computer", "Peripheral ON Computer.CompTag=Peripheral.periphCompTag"},
        {"Software Detected by Computer", "SftLicense ON Computer.CompTag=SftLicense.CompTag"},
        {"Software Asset Allocation by Software Product", "spiAllocated ON SftProductItem.spiTag=spiAllocated.spiTagA"},
        {"Help Desk Tickets by Computer", "Event ON Computer.CompTag=Event.eventCompTag"},
        {"Help Desk Tickets by Requester", "Event ON tbl_user.UserID=Event.eventUserID"},
        {"Help Desk Tickets by Technician", "Event ON tbl_user.UserID=Event.eventTech"},
        {"Purchase Orders by Vendor", "PO ON vendor.vendor=PO.POVendor"},
        {"Purchase Orders by Cost Center", "PO ON CostCenter.CostCenter=PO.POCostCenter"},
        {"PO Line Items by Purchase Order", "poLine ON PO.PONumber=poLine.linePONumber"},
    };
    return clauses;
}

// The FROM part a definition must carry for its source.
QString expectedSource(const QString &type, const QString &base, const QString &join, const QString &joinType)
{
    // A SINGLE definition reads one table and its join title and join type are not looked at.
    if (type == QLatin1String("SINGLE"))
        return base;
    // An unlisted title gives an empty clause, and the result is then only the join type between
    // two spaces.
    const QString clause = joinClauses().value(join);
    // The left table is not stored separately; it is the table named first after ON. "Computers by
    // User" has the condition "tbl_user.UserID=Computer.compUserID", which gives "tbl_user". With
    // a join type of INNER JOIN the result is "tbl_user INNER JOIN Computer ON
    // tbl_user.UserID=Computer.compUserID".
    const QString left = clause.section(QStringLiteral(" ON "), 1).section(QLatin1Char('.'), 0, 0);
    return left + QLatin1Char(' ') + joinType + QLatin1Char(' ') + clause;
}

// Field references ("table.field") and their filter types, from tt.txt.
QHash<QString, QString> fieldTypes()
{
    QHash<QString, QString> types;
    // The type is the sixth value of a row, so shorter rows are passed over. Keys are lower-cased,
    // and callers must lower-case a reference before looking it up.
    for (const QStringList &r : schema::readDefaultColumnsFile(QDir(programFolder()).filePath(QStringLiteral("tt.txt"))))
        if (r.size() >= 6)
            types.insert((r[0] + QLatin1Char('.') + r[1]).toLower(), r[5]);
    return types;
}

// Reads the first field of the first row, and gives 0 when the query returns no rows.
long count(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    return rs.eof() ? 0 : rs.field(0).value().toLongLong();
}

}

// Qt Test runs a slot once for each row made by the slot of the same name ending in _data. The
// class has no data members, so the slots pass nothing to each other through it.
class TestStockDefinitions : public QObject {
    Q_OBJECT

private slots:
    // The file format: a header of column names, then one row a line.
    void importsTheFileFormat_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows"); // graphTitle|graphCategory|graphChartType, ordered
        // The db::Error number the import must end with; 0 means it must finish without one.
        QTest::addColumn<long>("error");
        for (const QString &e : testdb::engines()) {
            auto row = [&](const char *name, const char *file, QStringList rows, long error) {
                // The engine is part of the row name so that the same case stays distinguishable
                // between engines.
                QTest::newRow(qPrintable(e + QLatin1String(": ") + QLatin1String(name)))
                    << e << QByteArray(file) << rows << error;
            };
            row("header alone", "graphTitle@graphCategory@graphChartType\r\n", {}, 0);
            row("last line without its end", "graphTitle@graphCategory@graphChartType\r\nA@Inventory@Pie\r\nB@Help Desk@Bar",
                {"A|Inventory|Pie", "B|Help Desk|Bar"}, 0);
            // Two separators in a row still count as a value, so the line has its three values and
            // is accepted, unlike the short line below.
            row("empty value leaves the column unset", "graphTitle@graphCategory@graphChartType\r\nA@@Pie\r\n",
                {"A|<null>|Pie"}, 0);
            row("values beyond the names are ignored", "graphTitle@graphCategory\r\nA@Inventory@Pie@extra\r\n",
                {"A|Inventory|<null>"}, 0);
            row("header names in other letter case", "GRAPHTITLE@graphcategory\r\nA@Purchasing\r\n", {"A|Purchasing|<null>"}, 0);
            // The blank line is not skipped: it fails like a line with too few values, after A has
            // already been stored.
            row("blank last line", "graphTitle@graphCategory\r\nA@Inventory\r\n\r\n", {"A|Inventory|<null>"}, 9);
            row("short line", "graphTitle@graphCategory@graphChartType\r\nA@Inventory\r\n", {}, 9);
            // Even the header is missing here, which is an error, while a header with no rows is
            // not.
            row("empty file", "", {}, 62);
            row("unknown column", "graphTitle@graphColour\r\nA@red\r\n", {}, 3265);
            // The third row repeats A and is refused; A and B were saved before it and remain.
            row("duplicate title", "graphTitle\r\nA\r\nB\r\nA\r\n", {"A|<null>|<null>", "B|<null>|<null>"}, 3022);
        }
    }
    void importsTheFileFormat()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        QFETCH(long, error);
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, {*schema::findTable(schema::backEndTables(), QStringLiteral("tbl_graph"))}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tbl_graph.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing flushes the buffered bytes to disk, so the import sees the whole file when it
        // opens the path.
        f.close();

        db::Recordset target;
        // The condition is never true, so the recordset starts empty but still has the table's
        // columns for the import to fill. It is opened with optimistic locking because rows are
        // added through it.
        CV_CHECK(target.open(QStringLiteral("SELECT * FROM tbl_graph WHERE 1 = 0"), c, db::adOpenDynamic, db::adLockOptimistic));
        long got = 0;
        // An error is an expected outcome for some rows, so its number is kept and the stored rows
        // are still checked afterwards.
        try {
            schema::importStockDefinitions(target, path);
        } catch (const db::Error &e) {
            got = e.number();
        }
        QCOMPARE(got, error);
        // Rows saved before an error stay.
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT graphTitle, graphCategory, graphChartType FROM tbl_graph ORDER BY graphTitle"), c));
        QStringList stored;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList values;
            for (int i = 0; i < 3; ++i)
                values << (rs.field(i).isNull() ? QStringLiteral("<null>") : rs.field(i).value().toString());
            stored << values.join(QLatin1Char('|'));
        }
        QCOMPARE(stored, rows);
    }

    // With RefusedRow::Skip a refused row must neither stop the import nor change the row it
    // collides with. The refused title is in the middle of the file, so the row after it shows
    // that the import carried on.
    void refusedRowsCanBeSkipped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tbl_graph.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("graphTitle@graphCategory\r\nA@Inventory\r\nTaken@Inventory\r\nC@Purchasing");
        f.close();
        testdb::TestDatabase t(QStringLiteral("sqlite"));
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, {*schema::findTable(schema::backEndTables(), QStringLiteral("tbl_graph"))}));
        // Must come before the import, so that the file's second row meets a title already in use.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO tbl_graph (graphTitle, graphCategory) VALUES ('Taken', 'Mine')")));
        db::Recordset target;
        CV_CHECK(target.open(QStringLiteral("SELECT * FROM tbl_graph WHERE 1 = 0"), c, db::adOpenDynamic, db::adLockOptimistic));
        CV_CHECK(schema::importStockDefinitions(target, path, schema::RefusedRow::Skip));
        // A and C from the file plus the Taken row inserted above.
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM tbl_graph")), 3L);
        QCOMPARE(count(c, QStringLiteral("SELECT count(*) FROM tbl_graph WHERE graphTitle = 'Taken' AND graphCategory = 'Mine'")), 1L);
    }

    // Every shipped report and graph is a valid built-in definition: its fields are
    // fields the editors offer, its source is its base table or its join title's
    // clause, and its query runs on a back-end with records.
    void shippedDefinitionsRun_data() { testdb::addEngineRows(); }
    void shippedDefinitionsRun()
    {
        CV_OPEN_TEST_DB(t);
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, schema::backEndTables()));
        // Seeding needs the tables to exist, and the graph checks further down need the sample
        // records to return any groups.
        CV_CHECK(schema::seedBackEnd(c, QDir(programFolder()).filePath(QStringLiteral("tt.txt")),
                                     QDir(programFolder()).filePath(QStringLiteral("reports"))));
        CV_CHECK(schema::addSampleData(c));
        const QHash<QString, QString> types = fieldTypes();
        static const QRegularExpression field(QStringLiteral("\\b(\\w+\\.\\w+)\\b"));

        db::Recordset reports;
        CV_CHECK(reports.open(QStringLiteral("SELECT * FROM tbl_report"), c));
        // A lower bound keeps the loop from passing on an empty table, while leaving room for more
        // reports.
        QVERIFY(reports.recordCount() >= 20);
        QStringList documents;
        for (; !reports.eof(); reports.moveNext()) {
            const QString title = reports.value(QStringLiteral("repTitle")).toString();
            const QString type = reports.value(QStringLiteral("repType")).toString();
            QVERIFY2(reports.value(QStringLiteral("repEditWarning")).toBool(), qPrintable(title));
            QVERIFY2(QStringList({"Inventory", "Help Desk", "Purchasing"}).contains(reports.value(QStringLiteral("repCategory")).toString()),
                     qPrintable(title));
            for (const char *page : {"repMarginLeft", "repMarginRight", "repMarginTop", "repMarginBottom", "repOrientation"})
                QVERIFY2(!reports.field(QLatin1String(page)).isNull(), qPrintable(title));
            // These two types are collected by title and skip the query checks, but the warning,
            // category and page settings above apply to them too.
            if (type == QLatin1String("PO") || type == QLatin1String("Event")) {
                documents << title;
                continue;
            }
            // The build string is the query, then one "::" part for each aggregate, written as
            // field||code. "SELECT Computer.CompTag FROM Computer::Computer.CompTag||2" splits
            // into the query and one aggregate with code 2.
            const QStringList parts = reports.value(QStringLiteral("repBuildString")).toString().split(QStringLiteral("::"));
            const QString query = parts.first();
            const QString select = query.section(QStringLiteral(" FROM "), 0, 0);
            const QString source = query.section(QStringLiteral(" FROM "), 1);
            QVERIFY2(select.startsWith(QLatin1String("SELECT ")), qPrintable(title));
            QCOMPARE(source, expectedSource(type, reports.value(QStringLiteral("repBaseTable")).toString(),
                                            reports.value(QStringLiteral("repJoinString")).toString(),
                                            reports.value(QStringLiteral("repJoinType")).toString()));
            // Drops the seven characters of "SELECT ". The separator includes the space, so fields
            // joined by a bare comma would stay one name and fail the lookup.
            const QStringList fields = select.mid(7).split(QStringLiteral(", "));
            for (const QString &f : fields)
                QVERIFY2(types.contains(f.toLower()), qPrintable(title + QLatin1String(": ") + f));
            for (int i = 1; i < parts.size(); ++i) {
                const QString aggregated = parts[i].section(QStringLiteral("||"), 0, 0);
                const int code = parts[i].section(QStringLiteral("||"), 1).toInt();
                // The aggregated field must be selected in exactly the same spelling. A missing or
                // non-numeric code converts to 0 and fails the range.
                QVERIFY2(fields.contains(aggregated) && code >= 2 && code <= 8, qPrintable(title + QLatin1String(": ") + parts[i]));
            }
            const QString group = reports.value(QStringLiteral("repGroupBy")).toString();
            // The group is stored without its table, so "CompTag" matches a selected
            // "Computer.CompTag". An empty value means the report is not grouped.
            if (!group.isEmpty()) {
                bool chosen = false;
                for (const QString &f : fields)
                    chosen = chosen || f.section(QLatin1Char('.'), 1) == group;
                QVERIFY2(chosen, qPrintable(title));
            }
            const QString sort = reports.value(QStringLiteral("repSortBy")).toString();
            const QString sql = sort.isEmpty() ? query : query + QStringLiteral(" ORDER BY ") + sort;
            db::Recordset run;
            CV_CHECK(run.open(sql, c));
            // A report may return no records; only its number of columns is checked.
            QCOMPARE(run.fieldCount(), int(fields.size()));
        }
        // The recordset was opened without an order, so the titles are sorted before comparing.
        documents.sort();
        QCOMPARE(documents, (QStringList{"Help Desk Ticket", "Purchase Order"}));

        db::Recordset graphs;
        CV_CHECK(graphs.open(QStringLiteral("SELECT * FROM tbl_graph"), c));
        QVERIFY(graphs.recordCount() >= 10);
        for (; !graphs.eof(); graphs.moveNext()) {
            const QString title = graphs.value(QStringLiteral("graphTitle")).toString();
            QVERIFY2(graphs.value(QStringLiteral("graphEditWarning")).toBool(), qPrintable(title));
            QVERIFY2(QStringList({"Pie", "Bar", "Line", "Point", "Pyramid", "Radar"}).contains(graphs.value(QStringLiteral("graphChartType")).toString()),
                     qPrintable(title));
            const QString group = graphs.value(QStringLiteral("graphGroupBy")).toString();
            const QString on = graphs.value(QStringLiteral("graphCalculatedOn")).toString();
            const QString calculation = graphs.value(QStringLiteral("graphCalculation")).toString();
            QVERIFY2(types.contains(group.toLower()) && types.contains(on.toLower()), qPrintable(title));
            // Only number fields take a calculation other than a count.
            const QString onType = types.value(on.toLower());
            QVERIFY2(calculation == QLatin1String("Count") || onType == QLatin1String("Long") || onType == QLatin1String("Currency"),
                     qPrintable(title));
            const QString source = expectedSource(graphs.value(QStringLiteral("graphType")).toString(),
                                                  graphs.value(QStringLiteral("graphBaseTable")).toString(),
                                                  graphs.value(QStringLiteral("graphJoinString")).toString(),
                                                  graphs.value(QStringLiteral("graphJoinType")).toString());
            const QString build = graphs.value(QStringLiteral("graphBuildString")).toString();
            // The stored text must match character for character, with the grouping field used
            // twice. Grouping and counting on Computer.CompTag over Computer gives "SELECT
            // Computer.CompTag, Count(Computer.CompTag) AS CALCULATION FROM Computer GROUP BY
            // Computer.CompTag".
            QCOMPARE(build, QStringLiteral("SELECT %1, %2(%3) AS CALCULATION FROM %4 GROUP BY %1").arg(group, calculation, on, source));
            db::Recordset run;
            CV_CHECK(run.open(build, c));
            // Grouping no records yields no rows, so this also requires sample data that reaches
            // each graph's table or join.
            QVERIFY2(run.recordCount() > 0, qPrintable(title));
        }
    }
};

QTEST_GUILESS_MAIN(TestStockDefinitions)
#include "tst_stock_definitions.moc"
