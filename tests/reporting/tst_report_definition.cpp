/*
 * Checks how report queries are taken apart and put together as text. A build string is a SELECT
 * query followed by "::"-separated entries of the form field||code, which the parser turns into a
 * base table, a joined table and a matrix with one column per selected field. The tests feed it
 * table-driven strings, joins from the catalogue and the stored queries under CORVANE_HOME, then
 * send matrices through the writer and back. Input that cannot be read or written faithfully must
 * throw BuildStringError.
 */
#include "report_definition.h"

#include "bas_reports.h"
#include "session_state.h"

#include <QFile>
#include <QTest>

using namespace reporting;

namespace {

// Each letter in the argument switches one flag on, and a letter left out gives that flag its off
// value. The spellings differ by flag: "True" or "False" for A and P, "1" or "0" for I, "-1" or
// "0" for T.
SessionState rights(const QString &which)
{
    SessionState state;
    state.chk_admin = which.contains(QLatin1Char('A')) ? QStringLiteral("True") : QStringLiteral("False");
    state.chk_inventory = which.contains(QLatin1Char('I')) ? QStringLiteral("1") : QStringLiteral("0");
    state.chk_purchaser = which.contains(QLatin1Char('P')) ? QStringLiteral("True") : QStringLiteral("False");
    state.chk_tech = which.contains(QLatin1Char('T')) ? QStringLiteral("-1") : QStringLiteral("0");
    return state;
}

// The flags of one column as a text of seven digits, rows 2 to 8.
QString flags(const FieldMatrix &matrix, int column)
{
    // A digit's position is its row less 2, so codes 4 and 5 set on one column read "0011000", and
    // codes 2 and 8 read "1000001".
    QString text;
    for (int row = 2; row <= 8; ++row)
        text += matrix.at(row, column);
    return text;
}

}

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot it is named after. The two names must therefore change together.
class TestReportDefinition : public QObject {
    Q_OBJECT

private slots:
    void everyCatalogueJoinReadsBackItsTables();
    void parseBuildString_data();
    void parseBuildString();
    void malformedBuildString_data();
    void malformedBuildString();
    void everyStockDefinitionParses();
    void writtenQueryReadsBack_data();
    void writtenQueryReadsBack();
};

// What the editor writes for a joined source, the running report must read back as
// the same two tables.
void TestReportDefinition::everyCatalogueJoinReadsBackItsTables()
{
    // All four flags are on, so the loop covers the titles offered to a session with every one of
    // these rights.
    for (const QString &title : bas_reports::offeredJoinTitles(rights(QStringLiteral("AIPT")))) {
        if (title.isEmpty())
            continue;
        const QString clause = bas_reports::getJoinClause(title);
        const QString left = bas_reports::leftTable(clause);
        const QString joined = bas_reports::joinedTable(clause);
        QVERIFY2(!left.isEmpty() && !joined.isEmpty(), qPrintable(title));
        // The only selected field belongs to the joined table, yet the base table must still come
        // out as the left one: it is taken from the FROM part, not from the first field. The
        // reporting:: prefix is needed because this class has a member of the same name that would
        // hide the function.
        const ParsedBuildString parsed = reporting::parseBuildString(
            QStringLiteral("SELECT ") + joined + QStringLiteral(".x FROM ") +
            bas_reports::joinedFrom(title, QStringLiteral("LEFT JOIN")));
        QCOMPARE(parsed.baseTable, left);
        QCOMPARE(parsed.joinedTable, joined);
    }
}

// An empty query column means the query text is not compared in that row; the other columns are
// compared even when empty.
void TestReportDefinition::parseBuildString_data()
{
    QTest::addColumn<QString>("buildString");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("baseTable");
    QTest::addColumn<QString>("joinedTable");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("flags");

    QTest::newRow("single table, no aggregate")
        << "SELECT Computer.CompTag FROM Computer" << "SELECT Computer.CompTag FROM Computer" << "Computer" << ""
        << QStringList{"Computer.CompTag"} << QStringList{"0000000"};
    QTest::newRow("joined, sum and maximum of one field")
        << "SELECT Computer.CompTag, Computer.CompValue, tbl_user.userDept FROM tbl_user INNER JOIN Computer ON "
           "tbl_user.UserID=Computer.compUserID::Computer.CompValue||4::Computer.CompValue||5"
        << "SELECT Computer.CompTag, Computer.CompValue, tbl_user.userDept FROM tbl_user INNER JOIN Computer ON "
           "tbl_user.UserID=Computer.compUserID"
        << "tbl_user" << "Computer" << QStringList{"Computer.CompTag", "Computer.CompValue", "tbl_user.userDept"}
        << QStringList{"0000000", "0011000", "0000000"};
    // The entry finds its field regardless of case, while the column keeps the spelling used in
    // the SELECT list.
    QTest::newRow("entry in another letter case")
        << "SELECT Computer.CompTag, Computer.CompValue FROM Computer::computer.compvalue||4" << "" << "Computer"
        << "" << QStringList{"Computer.CompTag", "Computer.CompValue"} << QStringList{"0000000", "0010000"};
    // An entry goes to every column with its field name, so both columns carry codes 2 and 8.
    QTest::newRow("field chosen twice")
        << "SELECT Computer.CompValue, Computer.CompValue FROM Computer::Computer.CompValue||2::Computer.CompValue||8"
        << "" << "Computer" << "" << QStringList{"Computer.CompValue", "Computer.CompValue"}
        << QStringList{"1000001", "1000001"};
    QTest::newRow("blanks around commas, blanks around the string")
        << "  SELECT a.x ,b.y,   c.z FROM a::c.z||3  " << "SELECT a.x ,b.y,   c.z FROM a" << "a" << ""
        << QStringList{"a.x", "b.y", "c.z"} << QStringList{"0000000", "0000000", "0100000"};
    // Blanks separate fields just as commas do, which is why the writer has to refuse a field name
    // containing one.
    QTest::newRow("blank inside a field splits it")
        << "SELECT a.my field FROM a" << "" << "a" << "" << QStringList{"a.my", "field"}
        << QStringList{"0000000", "0000000"};
    // Without a matching column the missing code does not matter; the same entry for a selected
    // field is an error, as the malformed rows show.
    QTest::newRow("entry naming no field is ignored, with or without code")
        << "SELECT a.x FROM a::b.y||4::b.y" << "" << "a" << "" << QStringList{"a.x"} << QStringList{"0000000"};
    // Code 1 is accepted, but the digits start at row 2, so none of them is set.
    QTest::newRow("code 1 leaves the field itself")
        << "SELECT a.x FROM a::a.x||1" << "" << "a" << "" << QStringList{"a.x"} << QStringList{"0000000"};
}

void TestReportDefinition::parseBuildString()
{
    QFETCH(QString, buildString);
    QFETCH(QString, query);
    QFETCH(QString, baseTable);
    QFETCH(QString, joinedTable);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, flags);
    const ParsedBuildString parsed = reporting::parseBuildString(buildString);
    if (!query.isEmpty())
        QCOMPARE(parsed.query, query);
    QCOMPARE(parsed.baseTable, baseTable);
    QCOMPARE(parsed.joinedTable, joinedTable);
    QStringList gotFields;
    QStringList gotFlags;
    for (int column = 0; column < parsed.fieldMatrix.columnCount(); ++column) {
        gotFields << parsed.fieldMatrix.field(column);
        // The global qualifier is required: QFETCH has declared a local variable named flags,
        // which hides the helper function.
        gotFlags << ::flags(parsed.fieldMatrix, column);
    }
    QCOMPARE(gotFields, fields);
    QCOMPARE(gotFlags, flags);
}

void TestReportDefinition::malformedBuildString_data()
{
    QTest::addColumn<QString>("buildString");
    QTest::newRow("no FROM") << "SELECT a.x";
    // The keyword is matched by case, unlike the field names in the entries.
    QTest::newRow("FROM in lower case") << "SELECT a.x from a";
    QTest::newRow("no SELECT") << "a.x FROM a";
    // Splitting at "::" leaves an empty piece between the two separators, and an empty entry is
    // refused rather than skipped.
    QTest::newRow("empty entry") << "SELECT a.x FROM a::::a.x||4";
    QTest::newRow("trailing separator") << "SELECT a.x FROM a::";
    QTest::newRow("selected field without code") << "SELECT a.x FROM a::a.x";
    QTest::newRow("code not a number") << "SELECT a.x FROM a::a.x||Sum";
    // Together with the next row this marks the limits of the code range: 1 and 8 are accepted
    // elsewhere in these tests, 0 and 9 are not.
    QTest::newRow("code 9") << "SELECT a.x FROM a::a.x||9";
    QTest::newRow("code 0") << "SELECT a.x FROM a::a.x||0";
    QTest::newRow("empty") << "";
}

void TestReportDefinition::malformedBuildString()
{
    QFETCH(QString, buildString);
    QVERIFY_THROWS_EXCEPTION(BuildStringError, reporting::parseBuildString(buildString));
}

// Every stored query the program ships reads back: its base table is the first word
// after FROM, and each recorded aggregate lands in a column of its field.
void TestReportDefinition::everyStockDefinitionParses()
{
    QFile file(qEnvironmentVariable("CORVANE_HOME") + QStringLiteral("/reports/tbl_report.txt"));
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line names the columns, separated by "@", so columns are found by name and may
    // change order, except the title, which is read from the first one.
    const QStringList names = lines.first().trimmed().split(QLatin1Char('@'));
    const qsizetype typeAt = names.indexOf(QStringLiteral("repType"));
    const qsizetype buildAt = names.indexOf(QStringLiteral("repBuildString"));
    const qsizetype joinAt = names.indexOf(QStringLiteral("repJoinString"));
    int parsedCount = 0;
    for (const QString &line : lines.mid(1)) {
        const QStringList values = line.trimmed().split(QLatin1Char('@'));
        // value() gives an empty text for an index out of range, including the -1 of a column name
        // not found. Such a row counts as neither type and is passed over.
        const QString type = values.value(typeAt).toUpper();
        if (type != QLatin1String("SINGLE") && type != QLatin1String("JOIN"))
            continue;
        const QString title = values.first();
        const QString buildString = values.value(buildAt);
        ParsedBuildString parsed;
        // Catching the error here lets the failure name the stored report as well as the parser's
        // message.
        try {
            parsed = reporting::parseBuildString(buildString);
        } catch (const BuildStringError &e) {
            QFAIL(qPrintable(title + QStringLiteral(": ") + QLatin1String(e.what())));
        }
        QVERIFY2(parsed.fieldMatrix.columnCount() > 0, qPrintable(title));
        if (type == QLatin1String("JOIN")) {
            const QString clause = bas_reports::getJoinClause(values.value(joinAt));
            QVERIFY2(!clause.isEmpty(), qPrintable(title));
            QCOMPARE(parsed.baseTable, bas_reports::leftTable(clause));
            QCOMPARE(parsed.joinedTable, bas_reports::joinedTable(clause));
        }
        // The piece before the first "::" is the query itself, so it is dropped.
        const QStringList entries = buildString.split(QStringLiteral("::")).mid(1);
        for (const QString &entry : entries) {
            const QString field = entry.section(QStringLiteral("||"), 0, 0);
            const int code = entry.section(QStringLiteral("||"), 1).toInt();
            // The parser silently ignores an entry that names no selected field. This search does
            // not, so a stored query with such an entry fails here.
            bool landed = false;
            for (int column = 0; column < parsed.fieldMatrix.columnCount(); ++column)
                landed = landed || (parsed.fieldMatrix.field(column).compare(field, Qt::CaseInsensitive) == 0 &&
                                    parsed.fieldMatrix.hasAggregate(column, code));
            QVERIFY2(landed, qPrintable(title + QStringLiteral(": ") + entry));
        }
        ++parsedCount;
    }
    // Guards against passing with nothing tested, for instance when the repType column is absent
    // and every row is skipped.
    QVERIFY(parsedCount > 0);
}

void TestReportDefinition::writtenQueryReadsBack_data()
{
    QTest::addColumn<QStringList>("fields"); // field, then its codes after ":"
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("written"); // "!" refused
    // The codes are set as 5 and then 4 but written as 4 and then 5, so the text does not depend
    // on the order in which they were set.
    QTest::newRow("aggregates in field order, codes rising")
        << QStringList{"Computer.CompTag", "Computer.CompValue:5:4"} << "Computer"
        << "SELECT Computer.CompTag, Computer.CompValue FROM Computer::Computer.CompValue||4::Computer.CompValue||5";
    QTest::newRow("no aggregate, no trailing entry") << QStringList{"PO.PONumber"} << "PO" << "SELECT PO.PONumber FROM PO";
    QTest::newRow("no field") << QStringList{} << "PO" << "!";
    QTest::newRow("no source") << QStringList{"PO.PONumber"} << " " << "!";
    QTest::newRow("a blank in a field") << QStringList{"PO.PO Number"} << "PO" << "!";
    QTest::newRow("a comma in a field") << QStringList{"PO.a,b"} << "PO" << "!";
    // Refused even though the field has no aggregate and no entry would be written for it.
    QTest::newRow("a separator in a field") << QStringList{"PO.a||b"} << "PO" << "!";
}

// What the editor writes reads back as the same fields with the same aggregates; a
// field that would read back as another is refused.
void TestReportDefinition::writtenQueryReadsBack()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, from);
    QFETCH(QString, written);
    FieldMatrix matrix;
    for (const QString &field : fields) {
        // "Computer.CompValue:5:4" becomes one column with codes 5 and 4. The codes go to the last
        // column, so the field has to be added before them.
        const QStringList parts = field.split(QLatin1Char(':'));
        matrix.addField(parts.first());
        for (const QString &code : parts.mid(1))
            matrix.setAggregate(matrix.columnCount() - 1, code.toInt());
    }
    if (written == QLatin1String("!")) {
        QVERIFY_THROWS_EXCEPTION(BuildStringError, writeBuildString(matrix, from));
        return;
    }
    QCOMPARE(writeBuildString(matrix, from), written);
    // The expected text can stand in for the writer's output, since the comparison above has just
    // shown them equal.
    const FieldMatrix read = reporting::parseBuildString(written).fieldMatrix;
    QCOMPARE(read.columnCount(), matrix.columnCount());
    for (int column = 0; column < matrix.columnCount(); ++column) {
        QCOMPARE(read.field(column), matrix.field(column));
        QCOMPARE(flags(read, column), flags(matrix, column));
    }
}

// Runs the tests under a core application without a GUI. The moc include below must stay, because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReportDefinition)
#include "tst_report_definition.moc"
