/*
 * Checks how a report's columns are derived from a query and its fields: size, format, caption,
 * table, role and aggregate, and the narrowing that fits a row to the usable width. Small helpers
 * build a ColumnSource from short texts or counts, buildColumnModel fills a ColumnModel from it,
 * and the tests read the result back. Select items and fields are matched by position, so a source
 * must list both in the same order. Two tests build twice into one model, because what an earlier
 * build left there has to survive.
 */
#include "report_columns.h"

#include <QTest>

using namespace reporting;

namespace {

// Fields written "name:type:size", separated by blanks.
std::vector<rpt::FieldInfo> fieldsOf(const QString &text)
{
    std::vector<rpt::FieldInfo> fields;
    // Parts left out take defaults: compName alone becomes type 202 with size 40, while
    // compTag:202:15 sets both. Empty items are skipped, so extra blanks do no harm and an empty
    // text gives no fields.
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        fields.push_back({parts.at(0), parts.value(1, QStringLiteral("202")).toInt(),
                          parts.value(2, QStringLiteral("40")).toLong()});
    }
    return fields;
}

// n text fields f0 … f(n-1) of one size from table t, and the query selecting them.
ColumnSource plainColumns(int n, long size, double width)
{
    ColumnSource source;
    QStringList items;
    for (int i = 0; i < n; ++i) {
        // Field and select item are added in the same pass, which keeps their positions equal: n =
        // 2 gives f0 and f1 with SELECT t.f0, t.f1 FROM t. With n = 0 there are no fields at all.
        source.fields.push_back({QStringLiteral("f%1").arg(i), 202, size});
        items << QStringLiteral("t.f%1").arg(i);
    }
    source.sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM t");
    source.repType = QStringLiteral("SINGLE");
    source.usableWidth = width;
    return source;
}

// Puts the sizes into one text such as "10 10 10 38 38", so one comparison covers the whole model
// and a failure shows every column.
QString sizes(const ColumnModel &model)
{
    QStringList texts;
    for (const ReportColumn &column : model.reportColumns)
        texts << QString::number(column.size);
    return texts.join(QLatin1Char(' '));
}

// Adds the column widths and one gap between neighbours. Eight columns of 11 units are 8 * 1320 +
// 7 * 20 = 10700. The model must hold at least one column, or the number of gaps would come out
// negative.
int rowWidth(const ColumnModel &model)
{
    int width = 0;
    for (const ReportColumn &column : model.reportColumns)
        width += column.width;
    return width + int(model.reportColumns.size() - 1) * ColumnGap;
}

}

class TestReportColumns : public QObject {
    Q_OBJECT

private slots:
    void attributesByType_data();
    void attributesByType();
    void groupingFieldTakesNoColumn();
    void onlyTheGroupingFieldIsAnError();
    void noFieldsLeavesTheModel();
    void primaryFitting_data();
    void primaryFitting();
    void joinedFitting();
    void fittingEndsWithoutShrinkableColumns();
    void aggregates_data();
    void aggregates();
    void customSqlRoles_data();
    void customSqlRoles();
    void refreshKeepsWidthsAndMasterField();
};

void TestReportColumns::attributesByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reportedSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("format");
    // Text keeps its reported size up to a limit of 40, so 15 stays, while 50 and the memo's
    // 1073741823 both become 40. Boolean, currency, double and integer columns get 10 although the
    // reported sizes are 2, 8, 8 and 4.
    QTest::newRow("Boolean") << 11 << 2 << 10 << "Yes/No";
    QTest::newRow("text of 15") << 202 << 15 << 15 << "";
    QTest::newRow("text of 50") << 202 << 50 << 40 << "";
    QTest::newRow("memo") << 203 << 1073741823 << 40 << "";
    QTest::newRow("currency") << 6 << 8 << 10 << "Currency";
    QTest::newRow("double") << 5 << 8 << 10 << "General Number";
    QTest::newRow("integer") << 3 << 4 << 10 << "General Number";
    QTest::newRow("date") << 7 << 16 << 16 << "Short Date";
}

void TestReportColumns::attributesByType()
{
    QFETCH(int, type);
    QFETCH(int, reportedSize);
    QFETCH(int, size);
    QFETCH(QString, format);
    ColumnSource source;
    source.fields = {{QStringLiteral("compValue"), type, reportedSize}};
    source.sql = QStringLiteral("SELECT Computer.compValue FROM Computer");
    source.repType = QStringLiteral("SINGLE");
    // Wide enough that nothing is narrowed: the largest column here takes 40 * 120 = 4800. The
    // sizes checked below therefore come from the field type alone.
    source.usableWidth = 10800;
    // Answers for one pair of table and field only. Getting "Value" back thus shows that the table
    // name was read from the query and passed on with the field name.
    source.caption = [](const QString &table, const QString &field) {
        return table == QLatin1String("Computer") && field == QLatin1String("compValue") ? QStringLiteral("Value")
                                                                                        : QString();
    };
    ColumnModel model;
    QVERIFY(buildColumnModel(source, model));
    QCOMPARE(model.reportColumns.size(), size_t(1));
    const ReportColumn &column = model.reportColumns.front();
    QCOMPARE(column.size, size);
    // One unit of size is 120 of width, so a text of 15 is 1800 wide.
    QCOMPARE(column.width, size * 120);
    QCOMPARE(column.displayFormat, format);
    QCOMPARE(column.caption, QStringLiteral("Value"));
    QCOMPARE(column.tableName, QStringLiteral("Computer"));
    QCOMPARE(column.role, QStringLiteral("PRIMARY"));
    QCOMPARE(column.aggregate, QStringLiteral("NA"));
    QCOMPARE(model.masterField, QStringLiteral("compValue"));
}

void TestReportColumns::groupingFieldTakesNoColumn()
{
    ColumnSource source;
    source.fields = fieldsOf(QStringLiteral("compTag:202:15 compName:202:20 compModel:202:30"));
    source.sql = QStringLiteral("SELECT Computer.compTag, Computer.compName, Computer.compModel FROM Computer");
    source.repType = QStringLiteral("SINGLE");
    // The grouping field is the middle one, so leaving it out must not shift the fields behind it:
    // compModel has to keep its own size of 30 and not take the 20 of compName.
    source.repGroupBy = QStringLiteral("compName");
    source.usableWidth = 10800;
    ColumnModel model;
    QVERIFY(buildColumnModel(source, model));
    QCOMPARE(model.reportColumns.size(), size_t(2));
    QCOMPARE(model.reportColumns[0].fieldName, QStringLiteral("compTag"));
    QCOMPARE(model.reportColumns[1].fieldName, QStringLiteral("compModel"));
    QCOMPARE(model.reportColumns[1].size, 30);
    QCOMPARE(model.reportColumns[1].tableName, QStringLiteral("Computer"));
}

void TestReportColumns::onlyTheGroupingFieldIsAnError()
{
    ColumnSource source;
    source.fields = fieldsOf(QStringLiteral("compName"));
    source.sql = QStringLiteral("SELECT Computer.compName FROM Computer");
    source.repType = QStringLiteral("SINGLE");
    source.repGroupBy = QStringLiteral("compName");
    ColumnModel model;
    // The grouping uses up the only field, so the report would have no column. This throws, while
    // a source without any fields merely returns false.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, buildColumnModel(source, model));
}

void TestReportColumns::noFieldsLeavesTheModel()
{
    ColumnModel model;
    QVERIFY(buildColumnModel(plainColumns(2, 12, 10800), model));
    ColumnSource empty = plainColumns(0, 10, 10800);
    // A false return must leave the model as it was: the two columns of 12 from the first build
    // are still there afterwards.
    QVERIFY(!buildColumnModel(empty, model));
    QCOMPARE(sizes(model), QStringLiteral("12 12"));
}

void TestReportColumns::primaryFitting_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("sizes");
    QTest::addColumn<int>("row");
    // Eight columns of 40 need 320 * 120 + 140 = 38540. At 11 units each the row is 10700 and
    // fits; a single unit more would make it 10820, over the 10800 available.
    QTest::newRow("phase 1 ends between passes")
        << 8 << 40 << 10800.0 << "11 11 11 11 11 11 11 11" << 10700;
    // With 100 more to spend, 10820 does fit, so narrowing stops just before the last column,
    // which stays at 12. The fit is thus tested after each column and not only after a full pass.
    QTest::newRow("phase 1 ends within a pass")
        << 8 << 40 << 10900.0 << "11 11 11 11 11 11 11 12" << 10820;
    // This phase does not stop within a pass. Fourteen columns at 4 and six at 5 would already
    // fit, 86 * 120 + 380 = 10700, yet all twenty end at 4, which gives 9980.
    QTest::newRow("phase 2 completes its passes") << 20 << 10 << 10800.0 << QString("4 ").repeated(19) + "4" << 9980;
    // The row needs 40 * 120 + 20 = 4820, exactly what is available. Equal counts as fitting, so
    // nothing is narrowed.
    QTest::newRow("need equal to the width") << 2 << 20 << 4820.0 << "20 20" << 4820;
    // Phase 2 would drive every column to nothing and below; it stops while each
    // still has a unit.
    QTest::newRow("no width of zero or less") << 10 << 10 << 100.0 << QString("1 ").repeated(9) + "1" << 1380;
}

void TestReportColumns::primaryFitting()
{
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(double, width);
    QFETCH(QString, sizes);
    QFETCH(int, row);
    ColumnModel model;
    QVERIFY(buildColumnModel(plainColumns(count, size, width), model));
    // The fetched variable sizes hides the helper of that name, so the leading :: is needed to
    // call the function.
    QCOMPARE(::sizes(model), sizes);
    // The row may stay wider than the page: ten columns at the minimum of one unit take 1200 + 180
    // = 1380 against a width of 100. Keeping every column visible goes before fitting.
    QCOMPARE(rowWidth(model), row);
}

void TestReportColumns::joinedFitting()
{
    ColumnSource source;
    source.fields = fieldsOf(QStringLiteral("a:202:10 b:202:10 c:202:10 x:202:40 y:202:40"));
    source.sql = QStringLiteral("SELECT p.a, p.b, p.c, j.x, j.y FROM p INNER JOIN j ON p.a=j.x");
    source.repType = QStringLiteral("JOIN");
    source.usableWidth = 10000;
    ColumnModel model;
    QVERIFY(buildColumnModel(source, model));
    QVERIFY(model.hasJoinColumns);
    // Primary and joined columns are fitted as separate rows. The primary row needs 30 * 120 + 40
    // = 3640 and stays as it is. The joined row needs 80 * 120 + 20 = 9620 plus its indent, which
    // is too much for 10000, so both of its columns go down to 38.
    QCOMPARE(sizes(model), QStringLiteral("10 10 10 38 38"));
    QCOMPARE(model.reportColumns[3].role, QStringLiteral("JOIN"));
    QCOMPARE(model.reportColumns[0].role, QStringLiteral("PRIMARY"));
    QCOMPARE(model.masterField, QStringLiteral("a"));
}

// Every column joined and a width below the gaps and the indent: the primary row
// has nothing to narrow, and the fitting must still end.
void TestReportColumns::fittingEndsWithoutShrinkableColumns()
{
    ColumnSource source;
    source.fields = fieldsOf(QStringLiteral("x:202:12 y:202:12"));
    source.sql = QStringLiteral("SELECT j.x, j.y FROM p INNER JOIN j ON p.a=j.x");
    source.repType = QStringLiteral("JOIN");
    source.usableWidth = 200;
    ColumnModel model;
    QVERIFY(buildColumnModel(source, model));
    for (const ReportColumn &column : model.reportColumns)
        QVERIFY(column.width > 0);
    // The master field is taken from the primary columns, and here there are none.
    QVERIFY(model.masterField.isEmpty());
}

void TestReportColumns::aggregates_data()
{
    QTest::addColumn<QString>("repType");
    QTest::addColumn<QString>("buildString");
    QTest::addColumn<QStringList>("aggregates");
    QTest::addColumn<bool>("primaryAggregates");
    QTest::addColumn<bool>("joinAggregates");
    // The text before the first :: is the query, and each part after it names a field and a code.
    // Here p.b has codes 4 and 5, of which 5 wins and gives Max, while p.a has no code.
    QTest::newRow("highest code wins, none gives NA")
        << "SINGLE" << "SELECT p.a, p.b FROM p::p.b||4::p.b||5" << QStringList{"NA", "Max"} << true << false;
    // The report type is accepted in lower case. Since j.x belongs to the joined table, its Count
    // sets the join flag and leaves the primary one clear.
    QTest::newRow("joined column") << "join" << "SELECT p.a, j.x FROM p LEFT JOIN j ON p.a=j.x::j.x||3"
                                   << QStringList{"NA", "Count"} << false << true;
    // With this report type the code on p.b has no effect: the column stays NA and neither flag is
    // set.
    QTest::newRow("custom SQL never aggregates")
        << "SQL" << "SELECT p.a, p.b FROM p::p.b||4" << QStringList{"NA", "NA"} << false << false;
}

void TestReportColumns::aggregates()
{
    QFETCH(QString, repType);
    QFETCH(QString, buildString);
    QFETCH(QStringList, aggregates);
    QFETCH(bool, primaryAggregates);
    QFETCH(bool, joinAggregates);
    const ParsedBuildString parsed = parseBuildString(buildString);
    ColumnSource source;
    // The matrix holds qualified names such as p.a, so the part after the point is taken as the
    // field name. Type and size are left to the defaults of fieldsOf.
    source.fields = fieldsOf(parsed.fieldMatrix.field(0).section('.', 1) + QStringLiteral(" ") +
                             parsed.fieldMatrix.field(1).section('.', 1));
    source.sql = parsed.query;
    source.repType = repType;
    source.fieldMatrix = parsed.fieldMatrix;
    source.usableWidth = 10800;
    ColumnModel model;
    QVERIFY(buildColumnModel(source, model));
    QStringList got;
    for (const ReportColumn &column : model.reportColumns)
        got << column.aggregate;
    QCOMPARE(got, aggregates);
    QCOMPARE(model.primaryAggregates, primaryAggregates);
    QCOMPARE(model.joinAggregates, joinAggregates);
}

void TestReportColumns::customSqlRoles_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("roles");
    // The table after from is the primary one, so EventNo, qualified by the joined Event, becomes
    // a JOIN column. The keywords are recognised in lower case.
    QTest::newRow("joined table qualifies fields")
        << "select Computer.compTag, Event.EventNo from Computer inner join Event ON Computer.CompTag=Event.eventCompTag"
        << "compTag EventNo" << QStringList{"Computer", "Event"} << QStringList{"PRIMARY", "JOIN"};
    // One select item faces three fields. The first column still gets the table and the PRIMARY
    // role; the other two have no item of their own and keep both empty.
    QTest::newRow("asterisk") << "SELECT * FROM Computer" << "compTag compName compModel"
                              << QStringList{"Computer", "", ""} << QStringList{"PRIMARY", "", ""};
    // The commas inside the function call give items beyond the last field; they
    // are ignored, and the call reads as a table name of no translation.
    QTest::newRow("comma inside a function call")
        << "SELECT Computer.compTag, substr(Computer.compName, 1, 3) FROM Computer" << "compTag short"
        << QStringList{"Computer", "substr(Computer"} << QStringList{"PRIMARY", "PRIMARY"};
}

void TestReportColumns::customSqlRoles()
{
    QFETCH(QString, sql);
    QFETCH(QString, fields);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, roles);
    ColumnSource source;
    source.fields = fieldsOf(fields);
    source.sql = sql;
    source.repType = QStringLiteral("SQL");
    source.usableWidth = 10800;
    ColumnModel model;
    QVERIFY(buildColumnModel(source, model));
    QStringList gotTables;
    QStringList gotRoles;
    for (const ReportColumn &column : model.reportColumns) {
        gotTables << column.tableName;
        gotRoles << column.role;
        // No caption lookup is set in this source, so the caption falls back to the field name.
        QCOMPARE(column.caption, column.fieldName);
    }
    QCOMPARE(gotTables, tables);
    QCOMPARE(gotRoles, roles);
}

void TestReportColumns::refreshKeepsWidthsAndMasterField()
{
    ColumnModel model;
    ColumnSource source = plainColumns(8, 40, 10900);
    QVERIFY(buildColumnModel(source, model));
    const QString first = sizes(model);
    // Only the name of the first field changes between the two builds. The master field chosen by
    // the first build has to stay f0, although no field carries that name any more.
    source.fields.front().name = QStringLiteral("renamed");
    QVERIFY(buildColumnModel(source, model));
    QCOMPARE(sizes(model), first);
    QCOMPARE(model.masterField, QStringLiteral("f0"));
}

// The tests create no widgets, so this main sets up a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestReportColumns)
#include "tst_report_columns.moc"
