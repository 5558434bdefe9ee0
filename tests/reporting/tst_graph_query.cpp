/*
 * Checks how a graph's choices become a query, how that query is cut to take a filter, which
 * calculations and value formats follow from the field types, and which sources a user's rights
 * offer. Each data function fills rows that Qt Test feeds one at a time to the test function of
 * the same name. The functions under test are called directly with plain values, and the rows
 * share nothing but the default locale set at the start.
 */
#include "bas_reports.h"
#include "chart.h"
#include "graph_definition.h"
#include "session_state.h"
#include "types.h"

#include <QLocale>
#include <QTest>

using graph::Choices;

class TestGraphQuery : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase before the first test. The expected texts group digits with commas
    // and use a point for decimals, as in 1,234,567.89, so the default locale is fixed here and
    // not taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void graphString_data();
    void graphString();
    void splitForTheChart_data();
    void splitForTheChart();
    void calculationsByFieldType_data();
    void calculationsByFieldType();
    void valueFormatByColumn_data();
    void valueFormatByColumn();
    void formattedValues_data();
    void formattedValues();
    void sourcesByRights_data();
    void sourcesByRights();
    void joinClauses();
};

void TestGraphQuery::graphString_data()
{
    QTest::addColumn<bool>("joined");
    QTest::addColumn<QString>("baseTable");
    QTest::addColumn<QString>("joinTitle");
    QTest::addColumn<QString>("joinType");
    QTest::addColumn<QString>("groupBy");
    QTest::addColumn<QString>("calculation");
    QTest::addColumn<QString>("calculatedOn");
    QTest::addColumn<QString>("expected"); // empty: incomplete, stored as Null

    // With joined false the base table alone supplies the FROM part, and the join columns may stay
    // empty. The two fields arrive already qualified with their table and go into the query as
    // they stand.
    QTest::newRow("single table")
        << false << "Computer" << "" << "" << "Computer.compManufacturer" << "Count" << "Computer.compTag"
        << "SELECT Computer.compManufacturer, Count(Computer.compTag) AS CALCULATION FROM Computer GROUP BY "
           "Computer.compManufacturer";
    // For a join the title stands for a clause: "Computers by User" gives "Computer ON
    // tbl_user.UserID=Computer.compUserID". The left table, tbl_user, goes in front of the join
    // type and the clause after it.
    QTest::newRow("joined, inner")
        << true << "" << "Computers by User" << "INNER JOIN" << "tbl_user.UserID" << "Count" << "Computer.compTag"
        << "SELECT tbl_user.UserID, Count(Computer.compTag) AS CALCULATION FROM tbl_user INNER JOIN Computer ON "
           "tbl_user.UserID=Computer.compUserID GROUP BY tbl_user.UserID";
    // The title is looked up without regard to case, so different capitals still find the same
    // clause.
    QTest::newRow("joined, title in another case, left")
        << true << "" << "computers by user" << "LEFT JOIN" << "tbl_user.UserID" << "Sum" << "Computer.compValue"
        << "SELECT tbl_user.UserID, Sum(Computer.compValue) AS CALCULATION FROM tbl_user LEFT JOIN Computer ON "
           "tbl_user.UserID=Computer.compUserID GROUP BY tbl_user.UserID";
    QTest::newRow("clause in lower case, right")
        << true << "" << "Peripherals by Vendor" << "RIGHT JOIN" << "vendor.vendor" << "Count" << "peripheral.periphTag"
        << "SELECT vendor.vendor, Count(peripheral.periphTag) AS CALCULATION FROM vendor RIGHT JOIN peripheral ON "
           "vendor.vendor=peripheral.periphVendor GROUP BY vendor.vendor";
    // The joined option takes the join even with a base table still chosen.
    QTest::newRow("joined with a base table left")
        << true << "Computer" << "Documentation by Publisher" << "INNER JOIN" << "vendor.vendor" << "Count"
        << "Documentation.docTag"
        << "SELECT vendor.vendor, Count(Documentation.docTag) AS CALCULATION FROM vendor INNER JOIN Documentation ON "
           "vendor.vendor=documentation.docPublisher GROUP BY vendor.vendor";
    // In this row and the next three, one needed choice is empty, so no query may be built. A
    // partial query would not be valid SQL, so none is returned at all.
    QTest::newRow("no source") << false << "" << "" << "" << "Computer.compOS" << "Count" << "Computer.compTag" << "";
    QTest::newRow("no group-by") << false << "Computer" << "" << "" << "" << "Count" << "Computer.compTag" << "";
    QTest::newRow("no calculation") << false << "Computer" << "" << "" << "Computer.compOS" << "" << "Computer.compTag"
                                    << "";
    QTest::newRow("no calculated-on") << false << "Computer" << "" << "" << "Computer.compOS" << "Count" << "" << "";
    // The joined flag alone decides which source counts. With it set, a base table does not stand
    // in for a missing title; in the next row, with it clear, a title does not stand in for a
    // missing base table.
    QTest::newRow("joined option, only a base table")
        << true << "Computer" << "" << "INNER JOIN" << "Computer.compOS" << "Count" << "Computer.compTag" << "";
    QTest::newRow("single option, only a join title")
        << false << "" << "Computers by User" << "" << "tbl_user.UserID" << "Count" << "Computer.compTag" << "";
    // A title that has no clause leaves the query without a source, so the definition counts as
    // incomplete although the title itself is filled in.
    QTest::newRow("unknown join title")
        << true << "" << "Computers by Colour" << "INNER JOIN" << "Computer.compOS" << "Count" << "Computer.compTag"
        << "";
}

// The query is the group-by field, the aggregate named CALCULATION, the source and a
// GROUP BY on the same field; an incomplete definition has none.
void TestGraphQuery::graphString()
{
    Choices c;
    QFETCH(bool, joined);
    c.joined = joined;
    QFETCH(QString, baseTable);
    c.baseTable = baseTable;
    QFETCH(QString, joinTitle);
    c.joinTitle = joinTitle;
    QFETCH(QString, joinType);
    c.joinType = joinType;
    QFETCH(QString, groupBy);
    c.groupBy = groupBy;
    QFETCH(QString, calculation);
    c.calculation = calculation;
    QFETCH(QString, calculatedOn);
    c.calculatedOn = calculatedOn;
    QFETCH(QString, expected);
    const std::optional<QString> built = graph::buildGraphString(c);
    // An incomplete definition gives an empty optional, not an empty string. Presence is compared
    // first, and the text is read only when there is one, because dereferencing an empty optional
    // is undefined.
    QCOMPARE(built.has_value(), !expected.isEmpty());
    if (built)
        QCOMPARE(*built, expected);
}

void TestGraphQuery::splitForTheChart_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("baseTable");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("secondTable");
    // The head ends without a blank and the tail starts with one, so head plus tail is the whole
    // query again. A clause put between them has to bring only its own leading blank.
    QTest::newRow("single")
        << "SELECT Computer.compOS, Count(Computer.compTag) AS CALCULATION FROM Computer GROUP BY Computer.compOS"
        << "Computer" << "SELECT Computer.compOS, Count(Computer.compTag) AS CALCULATION FROM Computer"
        << " GROUP BY Computer.compOS" << "";
    // In a join the table after FROM is the base table and the one after JOIN is the second. The
    // ON condition stays in the head, so a WHERE added behind the head lands after it, where SQL
    // wants it.
    QTest::newRow("joined")
        << "SELECT tbl_user.UserID, Count(Computer.compTag) AS CALCULATION FROM tbl_user INNER JOIN Computer ON "
           "tbl_user.UserID=Computer.compUserID GROUP BY tbl_user.UserID"
        << "tbl_user"
        << "SELECT tbl_user.UserID, Count(Computer.compTag) AS CALCULATION FROM tbl_user INNER JOIN Computer ON "
           "tbl_user.UserID=Computer.compUserID"
        << " GROUP BY tbl_user.UserID" << "Computer";
    // Keywords are found in lower case too, and the text is cut, not rewritten: both parts keep
    // their original letters.
    QTest::newRow("lower-case keywords")
        << "select a.x, count(a.y) as CALCULATION from a group by a.x" << "a" << "select a.x, count(a.y) as CALCULATION from a"
        << " group by a.x" << "";
}

// The filter's WHERE goes between the head and the tail; the two tables name the
// filter dialog's fields.
void TestGraphQuery::splitForTheChart()
{
    QFETCH(QString, query);
    const graph::QueryParts parts = graph::splitGraphQuery(query);
    QTEST(parts.baseTable, "baseTable");
    QTEST(parts.head, "head");
    QTEST(parts.tail, "tail");
    QTEST(parts.secondTable, "secondTable");
}

void TestGraphQuery::calculationsByFieldType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("preselected");
    const QStringList all{"Avg", "Count", "Sum", "Max", "Min", "StDev", "Var"};
    // Values of these two types can be added up, so all seven calculations are offered and Sum is
    // preselected. In the rows after them, including the one for an empty type, Count is the
    // single offer and therefore also the preselection.
    QTest::newRow("Long") << "Long" << all << "Sum";
    QTest::newRow("currency, any case") << "currency" << all << "Sum";
    QTest::newRow("Date") << "Date" << QStringList{"Count"} << "Count";
    QTest::newRow("Text") << "Text" << QStringList{"Count"} << "Count";
    QTest::newRow("no translation") << "" << QStringList{"Count"} << "Count";
}

void TestGraphQuery::calculationsByFieldType()
{
    QFETCH(QString, type);
    QTEST(graph::calculationsFor(type), "offered");
    QTEST(graph::preselectedCalculation(type), "preselected");
}

void TestGraphQuery::valueFormatByColumn_data()
{
    QTest::addColumn<int>("columnType");
    QTest::addColumn<QString>("calculation");
    QTest::addColumn<QString>("fieldType");
    QTest::addColumn<QString>("format");
    // The type of the result column is enough here: a Currency column takes the money format even
    // with Count and no field type given.
    QTest::newRow("money column") << db::adType::Currency << "Count" << "" << "#,##0.00";
    // A Double column does not tell whether it holds money, so the calculation and the source
    // field's type decide. Sum and Avg of a Currency field keep two fixed decimals, while StDev of
    // the same field gets the general number format.
    QTest::newRow("sum of money") << db::adType::Double << "Sum" << "Currency" << "#,##0.00";
    QTest::newRow("average of money") << db::adType::Double << "Avg" << "Currency" << "#,##0.00";
    QTest::newRow("deviation of money") << db::adType::Double << "StDev" << "Currency" << "#,###.##";
    QTest::newRow("average of a number") << db::adType::Double << "Avg" << "Long" << "#,###.##";
    // A count of a Currency field is a number of records, not an amount, so the field type must
    // not turn it into money. Text columns end up with the same plain format.
    QTest::newRow("count") << db::adType::Integer << "Count" << "Currency" << "0";
    QTest::newRow("text") << db::adType::VarWChar << "Max" << "Text" << "0";
}

void TestGraphQuery::valueFormatByColumn()
{
    QFETCH(int, columnType);
    QFETCH(QString, calculation);
    QFETCH(QString, fieldType);
    QTEST(graph::valueFormat(columnType, calculation, fieldType), "format");
}

void TestGraphQuery::formattedValues_data()
{
    // Qt Test checks the type of each streamed value against its column, so whole values are
    // written 2398.0; a plain 2398 would be an int and stop the test with an assertion.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("money") << 2398.0 << "#,##0.00" << "2,398.00";
    QTest::newRow("money, cents") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("money below one") << 0.5 << "#,##0.00" << "0.50";
    // In #,###.## the digits are optional: 424.264068 is rounded to 424.26, 180000 shows neither
    // point nor decimals, 2.5 is not padded and 0.25 loses its leading zero. The zeros in #,##0.00
    // force those digits, so 0.5 gives 0.50.
    QTest::newRow("double") << 424.264068 << "#,###.##" << "424.26";
    QTest::newRow("double, whole") << 180000.0 << "#,###.##" << "180,000";
    QTest::newRow("double, one decimal") << 2.5 << "#,###.##" << "2.5";
    QTest::newRow("double below one") << 0.25 << "#,###.##" << ".25";
    QTest::newRow("double, negative") << -1234.5 << "#,###.##" << "-1,234.5";
    // The format 0 has no grouping, so 1234 gets no comma, and 2.6 is rounded to 3 instead of
    // being cut to 2.
    QTest::newRow("count") << 1234.0 << "0" << "1234";
    QTest::newRow("count rounds") << 2.6 << "0" << "3";
}

void TestGraphQuery::formattedValues()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QTEST(chart::Chart::formatValue(value, format), "text");
}

void TestGraphQuery::sourcesByRights_data()
{
    QTest::addColumn<QStringList>("rights"); // admin, inventory, purchaser, tech
    QTest::addColumn<int>("baseTables");
    QTest::addColumn<int>("joinTitles");
    QTest::addColumn<QString>("lastBaseTable");
    QTest::addColumn<QString>("lastJoinTitle");
    // Both counts include the leading empty entry. A user without rights therefore has 1 and 1,
    // and an administrator's 3 base tables are two real ones.
    QTest::newRow("none") << QStringList{} << 1 << 1 << "" << "";
    QTest::newRow("administrator only") << QStringList{"admin"} << 3 << 1 << "vendor" << "";
    QTest::newRow("technician") << QStringList{"tech"} << 3 << 5 << "KnowledgeBase" << "Help Desk Tickets by Technician";
    QTest::newRow("purchaser") << QStringList{"purchaser"} << 5 << 7 << "tbl_shipTo" << "PO Line Items by Purchase Order";
    // With every right the table list ends with vendor, as it does for the administrator alone,
    // and not with the last table of the technician or the purchaser. Adding an offered source
    // changes the counts here and possibly the last names.
    QTest::newRow("everything") << QStringList{"admin", "inventory", "purchaser", "tech"} << 17 << 30 << "vendor"
                                << "Software Products by Manufacturer";
}

// Each list starts with an empty entry and offers what the rights allow, in order;
// the allocation title stands after the purchase-order one.
void TestGraphQuery::sourcesByRights()
{
    QFETCH(QStringList, rights);
    SessionState state;
    state.chk_admin = rights.contains("admin") ? "True" : "False";
    state.chk_inventory = rights.contains("inventory") ? "True" : "False";
    // The rights are held as text, and two spellings have to work: 1 and 0 for this one, True and
    // False for the others.
    state.chk_purchaser = rights.contains("purchaser") ? "1" : "0";
    state.chk_tech = rights.contains("tech") ? "True" : "False";
    const QStringList tables = bas_reports::offeredBaseTables(state);
    const QStringList titles = bas_reports::offeredJoinTitles(state);
    // QTEST compares with the column's declared type, int, so the container sizes are converted
    // first.
    QTEST(int(tables.size()), "baseTables");
    QTEST(int(titles.size()), "joinTitles");
    QCOMPARE(tables.first(), QString());
    QCOMPARE(titles.first(), QString());
    QTEST(tables.last(), "lastBaseTable");
    QTEST(titles.last(), "lastJoinTitle");
    if (rights.contains("inventory")) {
        // The empty first entry puts a title that is found at index 1 or later, so there is an
        // entry before it to compare.
        const qsizetype allocation = titles.indexOf("Software Asset Allocation by Software Product");
        QCOMPARE(titles.at(allocation - 1), QStringLiteral("Software Assets Purchased by Purchase Order"));
    }
}

void TestGraphQuery::joinClauses()
{
    // A clause begins with the table to be joined and leaves out the left table and the join type.
    // An empty or unknown title gives an empty clause.
    QCOMPARE(bas_reports::getJoinClause("computers by user"), QStringLiteral("Computer ON tbl_user.UserID=Computer.compUserID"));
    QCOMPARE(bas_reports::getJoinClause(""), QString());
    QCOMPARE(bas_reports::getJoinClause("Computers by Colour"), QString());
    // Both table names can be read from the clause itself. The joined table is the name before ON,
    // spelled Documentation there although the condition writes documentation, and the left table
    // is the qualifier before the equals sign, vendor in vendor.vendor.
    const QString clause = bas_reports::getJoinClause("Documentation by Publisher");
    QCOMPARE(bas_reports::joinedTable(clause), QStringLiteral("Documentation"));
    QCOMPARE(bas_reports::leftTable(clause), QStringLiteral("vendor"));
    // The source is put together as left table, join type and clause, and the clause keeps its own
    // spelling.
    QCOMPARE(bas_reports::joinedFrom("Documentation by Publisher", "RIGHT JOIN"),
             QStringLiteral("vendor RIGHT JOIN Documentation ON vendor.vendor=documentation.docPublisher"));
    QCOMPARE(bas_reports::joinedFrom("Software Detected by Software Product", "LEFT JOIN"),
             QStringLiteral("SftLicense LEFT JOIN Computer ON SftLicense.compTag=Computer.CompTag"));
}

QTEST_MAIN(TestGraphQuery)
#include "tst_graph_query.moc"
