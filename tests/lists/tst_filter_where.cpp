/*
 * Checks the SQL that bas_cvFunctions builds from filter rows, both as text and by running it.
 * Rows arrive as "field::type::operator::value"; buildFilterCondition() turns the parts into one
 * condition, buildFilterWhere() joins the conditions of the active rows into a clause, and
 * splitBetween() finds the two bounds of a range. Tests that need a database fill a table called
 * Flt and read back the tags a clause selects through tagsWhere(); the others only compare text
 * and need no connection. A value that cannot be read gives "1=0", whereas an unknown type,
 * operator or field gives no condition at all.
 */
#include "bas_cvFunctions_filter.h"
#include "db_fixtures.h"
#include "dialect.h"
#include "recordset.h"

#include <QLocale>
#include <QTest>

namespace {

// Four computers whose rows tell every condition apart; the last holds only Nulls.
void makeComputers(testdb::TestDatabase &t)
{
    using db::ColumnType;
    // One column for each kind of value: text, date, whole number, money and flag. The tag names
    // the row in the results.
    t.createTable(QStringLiteral("Flt"), {{QStringLiteral("tag"), ColumnType::Text, 15},
                                          {QStringLiteral("name"), ColumnType::Text, 50},
                                          {QStringLiteral("bought"), ColumnType::Date},
                                          {QStringLiteral("ram"), ColumnType::Integer},
                                          {QStringLiteral("price"), ColumnType::Money},
                                          {QStringLiteral("leased"), ColumnType::Flag}});
    const db::Dialect &d = t.connection().dialect();
    // Dates and flags go through the dialect, because the engines may write them differently, and
    // the name through textLiteral(), because O'Brien holds an apostrophe. The numbers are passed
    // as text, so the statement contains exactly 12.34 and not a rounded floating-point form. All
    // markers are filled by one arg() call, so a percent sign inside a value is not taken for
    // another marker.
    const auto row = [&](const char *tag, const char *name, QDate bought, const char *ram, const char *price, bool leased) {
        t.exec(QStringLiteral("INSERT INTO Flt VALUES ('%1', %2, %3, %4, %5, %6)")
                   .arg(QLatin1String(tag), db::Dialect::textLiteral(QLatin1String(name)), d.dateLiteral(bought),
                        QLatin1String(ram), QLatin1String(price), d.flagLiteral(leased)));
    };
    // The values lie on both sides of the limits used in the cases: with 128, 500 and 600,
    // "ram>500" selects PC03 alone and 100 to 550 selects PC01 and PC02.
    row("PC01", "O'Brien", QDate(2004, 1, 15), "128", "12.34", true);
    row("PC02", "Anderson and Smith", QDate(2004, 2, 1), "500", "1000.5", false);
    row("PC03", "Smith", QDate(2004, 1, 31), "600", "0.1", true);
    // A comparison with Null is never true in SQL, so PC04 is missing even from "name<>'Smith'".
    // It is found only by the null tests and by conditions on the tag.
    t.exec(QStringLiteral("INSERT INTO Flt (tag) VALUES ('PC04')"));
}

// The clause brings its own leading blank or is empty, so it can be appended as it stands; an
// empty one selects the whole table. The fixed order makes the joined tags comparable as one text,
// and no rows give an empty text.
QString tagsWhere(db::Connection &c, const QString &where)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT tag FROM Flt") + where + QStringLiteral(" ORDER BY tag"), c);
    QStringList tags;
    for (; !rs.eof(); rs.moveNext())
        tags << rs.value(QStringLiteral("tag")).toString();
    return tags.join(QLatin1Char(','));
}

// Serves both as the default locale for all tests and as the explicit argument where locales are
// compared with each other.
const QLocale us(QLocale::English, QLocale::UnitedStates);

}

// Slots with a _data partner run once per row it adds. The date and number test has none, because
// it names its locale in each call.
class TestFilterWhere : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(us); }

    void conditionSelectsWhatItSays_data();
    void conditionSelectsWhatItSays();
    void hostileValuesChangeNothing_data() { testdb::addEngineRows(); }
    void hostileValuesChangeNothing();
    void textMatchesAlikeOnBothEngines_data();
    void textMatchesAlikeOnBothEngines();
    void datesAndNumbersAreReadInTheUsersForm();
    void whereJoinsActiveRowsOnly_data();
    void whereJoinsActiveRowsOnly();
    void betweenSplitsAtTheWordAnd_data();
    void betweenSplitsAtTheWordAnd();
};

// Each condition as it is written, and the rows it selects on both engines.
void TestFilterWhere::conditionSelectsWhatItSays_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("condition");
    // Looked at only when there is a condition. An empty text beside "1=0" means that no row is
    // selected; beside an empty condition it is not used.
    QTest::addColumn<QString>("tags");
    // Types and operators appear in mixed case on purpose: "between" and "is not null" are
    // accepted but written as "Between" and "Is Not Null" in the condition.
    struct Case {
        const char *name, *field, *type, *op, *value, *condition, *tags;
    };
    // On dates and numbers "*" means equality, since only text has a "contains". A date is written
    // with its time, so 1/15/2004 becomes '2004-01-15 00:00:00', and 1,000 loses its comma. A flag
    // is compared with IN(1,-1) for true, which covers both numbers used for it, and takes no
    // notice of "=", "*" or "<>". An unreadable value must give "1=0" and not an empty condition:
    // dropping it would widen the filter to every row instead of selecting none.
    const Case cases[] = {
        {"text contains", "name", "Text", "*", "O'Brien", "name like '%O''Brien%'", "PC01"},
        {"text contains any case", "name", "text", "*", "smith", "name like '%smith%'", "PC02,PC03"},
        {"text equals", "tag", "Text", "=", "PC01", "tag='PC01'", "PC01"},
        {"text less", "tag", "Text", "<", "PC02", "tag<'PC02'", "PC01"},
        {"text greater", "tag", "Text", ">", "PC02", "tag>'PC02'", "PC03,PC04"},
        {"text differs", "name", "Text", "<>", "Smith", "name<>'Smith'", "PC01,PC02"},
        {"text between", "name", "Text", "between", "Anderson and Smith", "name Between 'Anderson' AND 'Smith'",
         "PC01,PC02,PC03"},
        {"text is null", "name", "Text", "Is Null", "Is Null", "name Is Null", "PC04"},
        {"date equals", "bought", "Date", "=", "1/15/2004", "bought='2004-01-15 00:00:00'", "PC01"},
        {"date star is equality", "bought", "Date", "*", "2004-01-31", "bought='2004-01-31 00:00:00'", "PC03"},
        {"date before", "bought", "Date", "<", "1/31/2004", "bought<'2004-01-31 00:00:00'", "PC01"},
        {"date after", "bought", "Date", ">", "January 20, 2004", "bought>'2004-01-20 00:00:00'", "PC02,PC03"},
        {"date differs", "bought", "Date", "<>", "2/1/04", "bought<>'2004-02-01 00:00:00'", "PC01,PC03"},
        {"date between", "bought", "Date", "Between", "1/1/2004 and 1/31/2004",
         "bought Between '2004-01-01 00:00:00' AND '2004-01-31 00:00:00'", "PC01,PC03"},
        {"date unreadable", "bought", "Date", "=", "31/31/2004", "1=0", ""},
        {"date is not null", "bought", "DATE", "is not null", "Is Not Null", "bought Is Not Null", "PC01,PC02,PC03"},
        {"long star is equality", "ram", "Long", "*", "500", "ram=500", "PC02"},
        {"long greater", "ram", "Long", ">", "500", "ram>500", "PC03"},
        {"long less with grouping", "ram", "Long", "<", "1,000", "ram<1000", "PC01,PC02,PC03"},
        {"long between", "ram", "Long", "Between", "100 AND 550", "ram Between 100 AND 550", "PC01,PC02"},
        {"long between without bounds", "ram", "Long", "Between", "100 to 550", "1=0", ""},
        {"long differs", "ram", "Long", "<>", "128", "ram<>128", "PC02,PC03"},
        {"currency equals", "price", "Currency", "=", "12.34", "price=12.34", "PC01"},
        {"currency star in plain form", "price", "Currency", "*", "1,000.50", "price=1000.5", "PC02"},
        {"currency tenth", "price", "Currency", "=", "0.10", "price=0.1", "PC03"},
        {"currency between", "price", "Currency", "Between", "12 AND 1500", "price Between 12 AND 1500", "PC01,PC02"},
        {"bool true", "leased", "Bool", "=", "True", "leased IN(1,-1)", "PC01,PC03"},
        {"bool false", "leased", "Bool", "=", "false", "leased IN(0)", "PC02"},
        {"bool no", "leased", "bool", "*", "No", "leased IN(0)", "PC02"},
        {"bool zero", "leased", "Bool", "=", "0", "leased IN(0)", "PC02"},
        {"bool minus one", "leased", "Bool", "=", "-1", "leased IN(1,-1)", "PC01,PC03"},
        {"bool operator does not matter", "leased", "Bool", "<>", "true", "leased IN(1,-1)", "PC01,PC03"},
        {"bool is null", "leased", "Bool", "Is Null", "Is Null", "leased Is Null", "PC04"},
        {"bool between gives nothing", "leased", "Bool", "Between", "0 and 1", "", ""},
        {"unknown type gives nothing", "name", "Memo", "=", "x", "", ""},
        {"unknown operator gives nothing", "name", "Text", "= 'x' OR 1=1 OR name =", "x", "", ""},
        {"field that is no column name", "name; DROP TABLE Flt", "Text", "=", "x", "", ""},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c.name)
                << engine << QString::fromUtf8(c.field) << QString::fromUtf8(c.type) << QString::fromUtf8(c.op)
                << QString::fromUtf8(c.value) << QString::fromUtf8(c.condition) << QString::fromUtf8(c.tags);
}

void TestFilterWhere::conditionSelectsWhatItSays()
{
    QFETCH(QString, field);
    QFETCH(QString, type);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, condition);
    QFETCH(QString, tags);
    CV_OPEN_TEST_DB(t);
    makeComputers(t);
    const db::Dialect &d = t.connection().dialect();
    // The value comes before the operator in this call, while an encoded row has the operator
    // before the value. Both are QStrings, so the compiler does not notice them being swapped.
    QCOMPARE(bas_cvFunctions::buildFilterCondition(d, field, type, value, op), condition);
    // A condition that comes back empty adds nothing to the clause.
    const QString where = bas_cvFunctions::buildFilterWhere(d, {field + "::" + type + "::" + op + "::" + value});
    // Even a single condition is put in brackets, and the clause starts with a blank. Without a
    // condition the result is wholly empty, with no bare WHERE left over.
    QCOMPARE(where, condition.isEmpty() ? QString() : QStringLiteral(" WHERE (") + condition + QLatin1Char(')'));
    // Without a clause the query would return the whole table, which says nothing about the
    // condition, so only real conditions are run.
    if (!condition.isEmpty()) {
        QString selected;
        CV_CHECK(selected = tagsWhere(t.connection(), where));
        QCOMPARE(selected, tags);
    }
}

// Typed values are values: whatever a user types selects the rows it literally
// means, and the statement does nothing else.
void TestFilterWhere::hostileValuesChangeNothing()
{
    CV_OPEN_TEST_DB(t);
    makeComputers(t);
    const db::Dialect &d = t.connection().dialect();
    // In the text rows the apostrophes are doubled and the whole value is compared as one text:
    // tag='x'' OR ''1''=''1'. In the others the value is not a number or a date, so "1=0" results.
    // The range splits at its AND into "1" and "2) OR (1=1", and the second part is no number.
    const QStringList rows = {
        QStringLiteral("tag::Text::=::x' OR '1'='1"),
        QStringLiteral("name::Text::*::'; DELETE FROM Flt; --"),
        QStringLiteral("ram::Long::=::0 OR 1=1"),
        QStringLiteral("ram::Long::>::1; DROP TABLE Flt"),
        QStringLiteral("price::Currency::Between::1 AND 2) OR (1=1"),
        QStringLiteral("bought::Date::=::2004-01-15' OR '1'='1"),
    };
    for (const QString &row : rows) {
        const QString where = bas_cvFunctions::buildFilterWhere(d, {row});
        QString selected;
        CV_CHECK(selected = tagsWhere(t.connection(), where));
        // An empty selection is demanded, not just a statement that runs: had a row been dropped
        // from the clause, all four tags would come back here.
        QVERIFY2(selected.isEmpty(), qPrintable(row + QStringLiteral(" selected ") + selected));
    }
    // Read after the loop, so a DELETE or DROP carried out by any of the values would show as
    // missing rows or a missing table.
    QCOMPARE(tagsWhere(t.connection(), QString()), QStringLiteral("PC01,PC02,PC03,PC04"));
    // A text that merely holds SQL finds itself.
    t.exec(QStringLiteral("INSERT INTO Flt (tag, name) VALUES ('PC05', '1; DROP TABLE Flt')"));
    // The other side of the same rule: the text is not refused or altered, and it finds the row
    // that holds exactly these characters.
    QCOMPARE(tagsWhere(t.connection(), bas_cvFunctions::buildFilterWhere(d, {"name::Text::=::1; DROP TABLE Flt"})),
             QStringLiteral("PC05"));
}

// A text filter selects the same rows on both engines: letters beyond ASCII match
// in any case, a backslash is an ordinary character, and "%" and "_" typed in the
// value are wildcards on both.
void TestFilterWhere::textMatchesAlikeOnBothEngines_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tags");
    struct Case {
        const char *name, *op, *value, *tags;
    };
    // The letters differ in case from the stored ones, for "=" as well as for "*". "müller" finds
    // T1 but not T8, whose name ends at "Müll". "\%" finds T2 because the backslash stands for
    // itself and the percent sign for anything after it; read as an escape, it would look for a
    // percent sign and find T3. "100%" finds both T3 and T4 for the same reason.
    const Case cases[] = {
        {"umlaut contained", "*", "müller", "T1"},
        {"umlaut equal", "=", "müller pc", "T1"},
        {"Greek contained", "*", "ΣΟΦΊΑ", "T6"},
        {"Cyrillic equal", "=", "ёлка", "T7"},
        {"backslash", "*", "\\", "T2"},
        {"backslash then percent", "*", "\\%", "T2"},
        {"backslash equal", "=", "C:\\Temp", "T2"},
        {"percent is a wildcard", "*", "100%", "T3,T4"},
        {"underscore is a wildcard", "*", "a_b", "T5"},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c.name)
                << engine << QString::fromUtf8(c.op) << QString::fromUtf8(c.value) << QString::fromUtf8(c.tags);
}

void TestFilterWhere::textMatchesAlikeOnBothEngines()
{
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, tags);
    CV_OPEN_TEST_DB(t);
    // A smaller table under the same name and with the same tag column, so that tagsWhere() can be
    // used unchanged.
    t.createTable(QStringLiteral("Flt"), {{QStringLiteral("tag"), db::ColumnType::Text, 15},
                                          {QStringLiteral("name"), db::ColumnType::Text, 50}});
    // The doubled backslash is C++ notation; the stored name is C:\Temp with a single one.
    t.exec(QStringLiteral("INSERT INTO Flt VALUES ('T1', 'MÜLLER PC'), ('T2', 'C:\\Temp'), ('T3', '100% ok'), "
                          "('T4', '100 ok'), ('T5', 'a_b'), ('T6', 'σοφία'), ('T7', 'ЁЛКА'), ('T8', 'Müll')"));
    const QString where = bas_cvFunctions::buildFilterWhere(t.connection().dialect(), {"name::Text::" + op + "::" + value});
    QString selected;
    CV_CHECK(selected = tagsWhere(t.connection(), where));
    QCOMPARE(selected, tags);
}

// The value is read under the user's regional settings: a day-first locale reads
// 01/02/2004 as the first of February, and its decimal comma is a decimal point.
void TestFilterWhere::datesAndNumbersAreReadInTheUsersForm()
{
    // The dialect is enough for building a condition, so no database is opened.
    const db::SqliteDialect d;
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(bas_cvFunctions::buildFilterCondition(d, "bought", "Date", "01/02/2004", "=", uk),
             QStringLiteral("bought='2004-02-01 00:00:00'"));
    QCOMPARE(bas_cvFunctions::buildFilterCondition(d, "bought", "Date", "01/02/2004", "=", us),
             QStringLiteral("bought='2004-01-02 00:00:00'"));
    // Both bounds are read day first. Neither 31/01 nor 29/02 is a date when read month first, so
    // a bound read in the wrong order could not pass unnoticed.
    QCOMPARE(bas_cvFunctions::buildFilterCondition(d, "bought", "Date", "31/01/2004 and 29/02/2004", "Between", uk),
             QStringLiteral("bought Between '2004-01-31 00:00:00' AND '2004-02-29 00:00:00'"));
    // In German form the point groups the thousands and the comma marks the decimals: 1.000,5 is
    // one thousand and a half, written as 1000.5 for SQL.
    QCOMPARE(bas_cvFunctions::buildFilterCondition(d, "price", "Currency", "1.000,5", "=", german),
             QStringLiteral("price=1000.5"));
    // A time typed with the date is kept, whereas a date alone stands for midnight.
    QCOMPARE(bas_cvFunctions::buildFilterCondition(d, "bought", "Date", "15.01.2004 10:30", ">", german),
             QStringLiteral("bought>'2004-01-15 10:30:00'"));
}

void TestFilterWhere::whereJoinsActiveRowsOnly_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("where");
    QTest::newRow("none") << QStringList() << QString();
    // A row is inactive when it is empty, when its value is empty, when parts are missing, and
    // when a "::" inside the value gives it five parts instead of four.
    QTest::newRow("all inactive") << QStringList{"", "compTag::Text::=::", "compTag::Text", "a::Text::=::b::c", ""}
                                  << QString();
    QTest::newRow("one") << QStringList{"", "compTag::Text::=::PC01", "", "", ""}
                         << QStringLiteral(" WHERE (compTag='PC01')");
    // The sixth row is used like the first, so the list is not bound to the five rows of the
    // dialog. Conditions follow the order of the rows and are joined with AND.
    QTest::newRow("two in order") << QStringList{"compTag::Text::=::PC01", "", "", "", "", "kbPublic::Bool::=::True"}
                                  << QStringLiteral(" WHERE (compTag='PC01' AND kbPublic IN(1,-1))");
    // The operator repeated as the value keeps the fourth part filled; left empty, the row would
    // count as inactive and the null test would be lost.
    QTest::newRow("null test") << QStringList{"PeriphCompTag::Text::Is Null::Is Null"}
                               << QStringLiteral(" WHERE (PeriphCompTag Is Null)");
    // A row that yields no condition, first or later, leaves no empty term.
    QTest::newRow("empty conditions skipped")
        << QStringList{"leased::Bool::Between::0 and 1", "compTag::Text::=::PC01", "x::Memo::=::y",
                       "poClosed::Bool::=::false"}
        << QStringLiteral(" WHERE (compTag='PC01' AND poClosed IN(0))");
    // The row is active, as it has four parts and a value, yet its unknown type gives no
    // condition. The clause must then be empty and not " WHERE ()".
    QTest::newRow("only empty conditions") << QStringList{"x::Memo::=::y"} << QString();
}

void TestFilterWhere::whereJoinsActiveRowsOnly()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, where);
    // The same text is expected from both dialects, as these rows hold only plain text, flags and
    // null tests. Neither dialect needs a connection for it.
    QCOMPARE(bas_cvFunctions::buildFilterWhere(db::PostgresDialect(), rows), where);
    QCOMPARE(bas_cvFunctions::buildFilterWhere(db::SqliteDialect(), rows), where);
}

void TestFilterWhere::betweenSplitsAtTheWordAnd_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    // The "and" inside "Sandy" is part of a longer word and must not split the value; the blanks
    // around the bounds are dropped.
    QTest::newRow("names holding and") << "Anderson and Sandy" << true << "Anderson" << "Sandy";
    QTest::newRow("capital AND") << " 12 AND 1500 " << true << "12" << "1500";
    // Only the first separate "and" splits, so a later one stays in the upper bound. A lower bound
    // can therefore not contain the word itself.
    QTest::newRow("first word and only") << "a and b and c" << true << "a" << "b and c";
    QTest::newRow("no word and") << "Sandy Andrews" << false << "" << "";
    // The word needs a blank on both sides. Here "and1" has none after it, so no bounds come back,
    // which for a number or a date leads to "1=0".
    QTest::newRow("and run into a date is no word") << "1/1/2004 and1/31/2004" << false << "" << "";
}

void TestFilterWhere::betweenSplitsAtTheWordAnd()
{
    QFETCH(QString, value);
    QFETCH(bool, split);
    QFETCH(QString, low);
    QFETCH(QString, high);
    const auto bounds = bas_cvFunctions::splitBetween(value);
    // No bounds means that the word was not found. The low and high columns are empty in those
    // rows and are not compared.
    QCOMPARE(bounds.has_value(), split);
    if (bounds) {
        QCOMPARE(bounds->first, low);
        QCOMPARE(bounds->second, high);
    }
}

// Nothing here shows a window, so a QCoreApplication is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestFilterWhere)
#include "tst_filter_where.moc"
