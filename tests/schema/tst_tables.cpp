/*
 * Builds the tables defined in schema in a scratch database and checks, through recordsets and
 * plain SQL, that they behave as the definitions say. A test that needs a database opens its own
 * with CV_OPEN_TEST_DB, creates the tables and then works on them, so no test depends on rows left
 * by another. expectedType turns a column definition into the type and size a recordset should
 * report, and insertRow writes rows in which a test names just the values it cares about. The spot
 * checks and the reading of the default columns file work without a database.
 */
#include "db_fixtures.h"
#include "recordset.h"
#include "schema.h"
#include "seed.h"

#include <QTemporaryDir>
#include <QTest>

using testdb::TestDatabase;

namespace {

// Gives the type number and size that a recordset's field reports for a column. The column's own
// width counts for Text alone: compTag, 15 wide, gives {202, 15}, while a Flag gives {11, 2}
// whatever its width says.
db::TypeInfo expectedType(const schema::Column &c)
{
    switch (c.type) {
    case db::ColumnType::Text: return {202, c.width};
    case db::ColumnType::LongText: return {203, 536870910};
    case db::ColumnType::Flag: return {11, 2};
    // A counter reports itself as a plain integer, so comparing types cannot tell the two apart:
    // EventNo and CVinitID both come out as {3, 4}.
    case db::ColumnType::Integer:
    case db::ColumnType::Counter: return {3, 4};
    case db::ColumnType::Real: return {5, 8};
    case db::ColumnType::Money: return {6, 8};
    case db::ColumnType::Date: return {7, 8};
    case db::ColumnType::Picture: return {205, 1073741823};
    }
    // There is no default label above, so a compiler that checks switches over enumerations can
    // point out a newly added column type. Until it has a case, such a type gets this empty value.
    return {};
}

// A value for a required column that the test does not care about.
QString filler(const schema::Column &c)
{
    // The result goes into the statement as written, so a text brings its own quotes. One letter
    // fits a text column of any width from one up.
    return c.type == db::ColumnType::Text ? QStringLiteral("'K'") : QStringLiteral("1");
}

// Counts the records of an opened recordset, so the statement has to select the rows themselves: a
// SELECT count(*) would come back as one record and give 1.
long count(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    return rs.recordCount();
}

// Inserts one row, taking the values as finished SQL literals under lower-case column names, for
// example "comptag" with "'P1'". A key holding a capital letter, or naming no column of the table,
// is never looked up, and its value is dropped without an error.
void insertRow(db::Connection &c, const schema::Table &t, const QHash<QString, QString> &values)
{
    QStringList columns, literals;
    for (const schema::Column &col : t.columns) {
        // The column's name is lowered for the lookup alone; the statement keeps the schema's
        // spelling.
        const auto it = values.constFind(col.name.toLower());
        if (it != values.constEnd()) {
            columns << col.name;
            literals << *it;
        } else if (col.required && col.type != db::ColumnType::Counter) {
            // A required column the caller left out gets a filler, or the row would be refused for
            // a reason the test is not about. Counters are left out so that the database numbers
            // the row, and optional columns are not mentioned at all.
            columns << col.name;
            literals << filler(col);
        }
    }
    // The three texts are put in by one call to arg, so a percent sign with a digit inside a
    // literal is not taken for a further place marker. At least one column must have been
    // gathered, since empty brackets make no valid statement here.
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, columns.join(QLatin1String(", ")), literals.join(QLatin1String(", "))));
}

}

// QTest runs a slot once for each row its _data partner adds. The bodies never fetch the engine
// column themselves, so a data function without that column fits only a test that opens no
// database.
class TestTables : public QObject {
    Q_OBJECT

private slots:
    // Every column with its type and size, and named as the schema spells it: the
    // server, which keeps names in lower case, too.
    void everyColumnWithItsType_data() { testdb::addEngineRows(); }
    // Reads the columns back from the database and compares them with the definition by position,
    // name, type and size.
    void everyColumnWithItsType()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
        // Without the spellings a server that folds names to lower case would report "comptag",
        // and the comparison with "compTag" below would fail.
        t.connection().setNameSpellings(schema::nameSpellings());
        for (const schema::Table &table : schema::backEndTables()) {
            db::Recordset rs;
            // The condition matches no row, as the description of the fields is all that is
            // wanted. The table is asked for in lower case to show that its spelling in the
            // statement does not matter.
            CV_CHECK(rs.open(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name.toLower()), t.connection()));
            QCOMPARE(rs.fieldCount(), int(table.columns.size()));
            for (const schema::Column &c : table.columns) {
                const QString where = table.name + QLatin1Char('.') + c.name;
                // The position is the distance of c from the start of the column list, so the loop
                // must go by reference: a copy would have an unrelated address. It also means the
                // fields must come in the order of the definition.
                QCOMPARE(rs.field(int(&c - table.columns.data())).name(), c.name);
                const db::TypeInfo want = expectedType(c);
                // Here the field is found by its name instead of its position, which covers the
                // second way of reaching it.
                QVERIFY2(rs.field(c.name).type() == want.type && rs.field(c.name).definedSize() == want.size,
                         qPrintable(QStringLiteral("%1: %2/%3").arg(where).arg(rs.field(c.name).type()).arg(rs.field(c.name).definedSize())));
            }
        }
    }

    // Spot checks of the definition against the data model as the program knows it.
    void definitionSpotChecks_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        // The last value is the size expectedType gives, not the width in the definition, so a
        // flag is listed with 2 and a long text with 536870910.
        QTest::newRow("computer tag") << "Computer" << "compTag" << 202 << 15;
        QTest::newRow("computer value") << "Computer" << "compValue" << 6 << 8;
        QTest::newRow("computer lease") << "Computer" << "compLease" << 11 << 2;
        QTest::newRow("computer user drop") << "Computer" << "compUserDrop2" << 202 << 50;
        QTest::newRow("disk space") << "ComputerDisk" << "cdSpace" << 5 << 8;
        QTest::newRow("ticket number") << "Event" << "EventNo" << 3 << 4;
        QTest::newRow("ticket description") << "Event" << "EventDesc" << 203 << 536870910;
        QTest::newRow("ticket user date") << "Event" << "eventUserDate1" << 7 << 8;
        QTest::newRow("order vendor message") << "PO" << "poVendInst" << 202 << 55;
        QTest::newRow("user id") << "tbl_user" << "userID" << 202 << 25;
        QTest::newRow("user history") << "tbl_user" << "userHistory" << 203 << 536870910;
        QTest::newRow("settings logo") << "CVInit" << "CVcompanyLogo" << 205 << 1073741823;
        QTest::newRow("settings counter") << "CVInit" << "CVinitID" << 3 << 4;
        QTest::newRow("priority rank") << "EventPriority" << "EventPriorityRank" << 3 << 4;
        QTest::newRow("vendor message") << "msgVendor" << "msgVendor" << 202 << 55;
        QTest::newRow("disposal notes") << "Disposed" << "DispNotes" << 202 << 255;
    }
    // Holds the definition against numbers written out by hand. everyColumnWithItsType takes its
    // expectation from the same definition the tables are made from, so a width changed by mistake
    // would pass there and is caught here.
    void definitionSpotChecks()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, size);
        const schema::Table *t = schema::findTable(schema::backEndTables(), table);
        QVERIFY(t);
        const schema::Column *c = t->column(column);
        QVERIFY(c);
        const db::TypeInfo got = expectedType(*c);
        QCOMPARE(got.type, type);
        // The size is a long in TypeInfo, and QCOMPARE wants both sides of the same type.
        QCOMPARE(got.size, long(size));
    }

    // Makes one row for each foreign key on each engine, so a newly defined key is tested without
    // a change here. The row's name carries the engine and the key's name.
    void cascades_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("foreignKey");
        for (const QString &engine : testdb::engines())
            for (const schema::Table &t : schema::backEndTables())
                for (const schema::ForeignKey &fk : t.foreignKeys)
                    QTest::newRow(qPrintable(engine + QLatin1String(": ") + fk.name)) << engine << t.name << fk.name;
    }
    // Puts a child under a parent with the key 'P1', then changes another column of the parent,
    // renames its key to 'P2' and deletes it, counting the children after each step. The order
    // matters, since the deletion looks for the renamed key.
    void cascades()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, child);
        QFETCH(QString, foreignKey);
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, schema::backEndTables()));
        const schema::Table *childTable = schema::findTable(schema::backEndTables(), child);
        const schema::ForeignKey *tested = nullptr;
        QHash<QString, QString> childValues;
        for (const schema::ForeignKey &fk : childTable->foreignKeys) {
            // Every parent the child needs gets a row; the one under test holds 'P1'.
            const QString key = fk.name == foreignKey ? QStringLiteral("'P1'") : QStringLiteral("'OTHER'");
            const schema::Table *parent = schema::findTable(schema::backEndTables(), fk.parentTable);
            // The parent goes in before the child, because the child's key is already enforced.
            // For a child with several parents, 'P1' and 'OTHER' keep the parent under test apart
            // from the rest.
            CV_CHECK(insertRow(c, *parent, {{fk.parentColumn.toLower(), key}}));
            childValues.insert(fk.column.toLower(), key);
            // This keeps the address of an entry in the definition, which is why the loop variable
            // is a reference.
            if (fk.name == foreignKey)
                tested = &fk;
        }
        QVERIFY(tested);
        for (int i = 1; i <= 2; ++i) {
            // Two rows where a further key column allows it.
            QHash<QString, QString> values = childValues;
            // Key columns that no foreign key has filled get the row's number. ComputerDisk, keyed
            // by cdCompTag and cdLetter, thus gets ('P1', '1') and ('P1', '2').
            for (const QString &k : childTable->key)
                if (!values.contains(k.toLower()))
                    values.insert(k.toLower(), childTable->column(k)->type == db::ColumnType::Text ? QStringLiteral("'%1'").arg(i)
                                                                                                : QString::number(i));
            // Nothing was added, so the foreign keys already cover the whole key and a second row
            // would repeat the first.
            if (i == 2 && values == childValues)
                break;
            CV_CHECK(insertRow(c, *childTable, values));
        }
        // The count is one or two depending on the child's key, so it is read here and not
        // assumed.
        const long rows = count(c, QStringLiteral("SELECT * FROM ") + child);
        const schema::Table *parent = schema::findTable(schema::backEndTables(), tested->parentTable);
        // This call fills the first two markers and leaves '%3' standing; the later arg calls put
        // 'P1' or 'P2' there.
        const QString childOf = QStringLiteral("SELECT * FROM %1 WHERE %2 = '%3'").arg(child, tested->column);

        // A change of another column of the parent leaves the children alone.
        for (const schema::Column &col : parent->columns) {
            // The first text column outside the key serves. A parent that has none skips the
            // update, and the count below then holds trivially.
            if (col.type == db::ColumnType::Text && !parent->key.contains(col.name)) {
                CV_CHECK(c.execute(QStringLiteral("UPDATE %1 SET %2 = 'x' WHERE %3 = 'P1'").arg(parent->name, col.name, tested->parentColumn)));
                break;
            }
        }
        QCOMPARE(count(c, childOf.arg(QStringLiteral("P1"))), rows);
        // A rename carries the new key into the children, without regard to case.
        CV_CHECK(c.execute(QStringLiteral("UPDATE %1 SET %2 = 'P2' WHERE %2 = 'p1'").arg(parent->name, tested->parentColumn)));
        // Both counts are needed, as finding nothing under the old key would also be true if the
        // rename had deleted the children.
        QCOMPARE(count(c, childOf.arg(QStringLiteral("P1"))), 0L);
        QCOMPARE(count(c, childOf.arg(QStringLiteral("P2"))), rows);
        // Deleting the parent deletes the children.
        CV_CHECK(c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = 'P2'").arg(parent->name, tested->parentColumn)));
        // The count has no condition, so a child left behind with an emptied key would be noticed
        // too.
        QCOMPARE(count(c, QStringLiteral("SELECT * FROM ") + child), 0L);
    }

    void widthsAndCase_data() { testdb::addEngineRows(); }
    // Tries texts at the limit of a column and one letter past it, then keys that differ only in
    // case, then values that are allowed to repeat.
    void widthsAndCase()
    {
        CV_OPEN_TEST_DB(t);
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, schema::backEndTables()));
        // Fifteen letters are the most location takes; the sixteen of the next statement must be
        // refused and not cut short.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO location (location) VALUES ('%1')").arg(QString(15, QLatin1Char('L')))));
        CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO location (location) VALUES ('%1')").arg(QString(16, QLatin1Char('M')))),
                        db::err::MultipleStep);
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('%1')").arg(QString(25, QLatin1Char('u')))));
        // A user's ID has to fit wherever it is repeated, so compUserID takes the same 25 letters
        // as userID.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag, compUserID) VALUES ('PC1', '%1')").arg(QString(25, QLatin1Char('u')))));
        // 'pc1' and 'PC1' are the same key. The query that follows finds the one row under a third
        // spelling.
        CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('pc1')")), db::err::DuplicateKey);
        QCOMPARE(count(c, QStringLiteral("SELECT * FROM Computer WHERE compTag = 'Pc1'")), 1L);
        // Names of computers are not unique.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('PC2', 'SAME')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES ('PC3', 'SAME')")));
        // A disposal row may repeat a tag.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Disposed (DispTagNumber) VALUES ('PC1')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Disposed (DispTagNumber) VALUES ('PC1')")));
        // Lines of different orders share line numbers; one order cannot repeat one.
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO PO (poNumber) VALUES ('A'), ('B')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber) VALUES (1, 'A'), (1, 'B')")));
        // Case is ignored inside a key of two columns as well: (1, 'a') collides with (1, 'A').
        CV_EXPECT_ERROR(c.execute(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber) VALUES (1, 'a')")), db::err::DuplicateKey);
    }

    // The errors of statements on the program's tables name tables and fields as the
    // schema spells them, on both engines, however the statement wrote them.
    void errorsNameTablesAsSpelled_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("description");
        // Names in the expected texts follow the schema, so repowner comes back as 'repOwner',
        // while values stay as the statement wrote them, such as 'pc1'. The spelling does not hang
        // on the table either: eventDueDate is asked of Computer, which lacks it, and is still
        // spelled properly. The overlong text has 16 characters for a limit of 15.
        const struct {
            const char *name;
            const char *sql;
            const char *description;
        } cases[] = {
            {"too long", "UPDATE tbl_report SET repowner = '0123456789abcdef'",
             "The text is too long for the field 'repOwner' of the table 'tbl_report', which holds at most 15 characters. "
             "Enter a shorter text."},
            {"no such field", "SELECT EVENTDUEDATE FROM Computer",
             "The field 'eventDueDate' cannot be found. Make sure it exists and that its name is spelled correctly."},
            {"duplicate key", "INSERT INTO computerdisk (cdcomptag, cdletter) VALUES ('pc1', 'c')",
             "The values 'pc1', 'c' are already used together in the fields 'cdCompTag', 'cdLetter' of the table "
             "'ComputerDisk', whose records each need their own values there. Enter other values."},
            {"required", "INSERT INTO tbl_report (repOwner) VALUES ('me')",
             "The field 'repTitle' of the table 'tbl_report' cannot be left empty. Enter a value in this field."},
            {"related record required", "INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('NOPE', 'D')",
             "You cannot add or change a record because a related record is required in table 'Computer'."},
            {"table exists", "CREATE TABLE sftlicense (x INTEGER)", "The table 'SftLicense' already exists."},
            {"field exists", "ALTER TABLE Event ADD COLUMN EVENTDUEDATE INTEGER", "The field 'eventDueDate' already exists."},
        };
        for (const QString &engine : testdb::engines())
            for (const auto &c : cases)
                QTest::addRow("%s: %s", qPrintable(engine), c.name)
                    << engine << QString::fromLatin1(c.sql) << QString::fromLatin1(c.description);
    }
    // Runs one faulty statement and compares the whole description of its error. The three rows
    // inserted first are what the cases lean on: disk 'C' of 'PC1' for the duplicate key, and a
    // report for the update to work on.
    void errorsNameTablesAsSpelled()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, sql);
        QFETCH(QString, description);
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, schema::backEndTables()));
        c.setNameSpellings(schema::nameSpellings());
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC1')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES ('PC1', 'C')")));
        CV_CHECK(c.execute(QStringLiteral("INSERT INTO tbl_report (repTitle) VALUES ('R')")));
        // It stays empty when the statement is accepted, and the comparison below then fails.
        QString refusal;
        try {
            c.execute(sql);
        } catch (const db::Error &e) {
            refusal = e.description();
        }
        QCOMPARE(refusal, description);
    }

    // Every column of a primary key refuses Null, on both engines (a key declared
    // without NOT NULL takes Null on the file back-end). A whole number that is a
    // table's only key (the ticket number) is the row's own number on the file
    // back-end, which numbers a row given none; the program always gives one.
    void keysRefuseNull_data() { testdb::addEngineRows(); }
    // Tries each key column in turn with no value and expects the database to refuse the row.
    void keysRefuseNull()
    {
        CV_OPEN_TEST_DB(t);
        db::Connection &c = t.connection();
        CV_CHECK(schema::createTables(c, schema::backEndTables()));
        for (const schema::Table &table : schema::backEndTables()) {
            for (const QString &key : table.key) {
                const schema::Column *column = table.column(key);
                // The definition itself must mark the column as required, before the database is
                // asked.
                QVERIFY2(column->required, qPrintable(table.name + QLatin1Char('.') + key));
                // These two kinds are numbered by the database when no value is given, so an
                // insert without one would succeed.
                if (column->type == db::ColumnType::Counter
                    || (!t.isPostgres() && column->type == db::ColumnType::Integer && table.key.size() == 1))
                    continue;
                QStringList columns, literals;
                // The remaining key columns get fillers, so that they are not Null as well.
                for (const QString &other : table.key) {
                    if (other != key) {
                        columns << other;
                        literals << filler(*table.column(other));
                    }
                }
                // A key of one column needs Null written out, since the statement must name some
                // column. In a longer key the column is simply left out: for cdCompTag the
                // statement becomes INSERT INTO ComputerDisk (cdLetter) VALUES ('K').
                const QString sql = columns.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)").arg(table.name, key)
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.name, columns.join(QLatin1String(", ")),
                                                                            literals.join(QLatin1String(", ")));
                long number = 0;
                try {
                    c.execute(sql);
                } catch (const db::Error &e) {
                    number = e.number();
                }
                // A number of 0 means the row was accepted; the message shows the statement along
                // with the number.
                QVERIFY2(number == db::err::Provider, qPrintable(QStringLiteral("%1: %2").arg(sql).arg(number)));
            }
        }
    }

    void localTables_data() { testdb::addEngineRows(); }
    // These tables come from a list of their own, apart from the back-end's. The numbers of fields
    // are written out, so adding a column to either table means changing them here.
    void localTables()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::localTables()));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_local"), t.connection()));
        QCOMPARE(rs.fieldCount(), 18);
        rs.close();
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_formLayout"), t.connection()));
        QCOMPARE(rs.fieldCount(), 7);
    }

    void readsDefaultColumnsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("tables");
        // What follows the last line feed is not taken as a record, so B is lost in this case and
        // counted in the next, where its line is closed. Both kinds of line ending are accepted.
        QTest::newRow("last line is a record") << QByteArray("A::a::Cap::1::100::Text\r\nB::b::Cap::2::100::Text") << QStringList{"A"};
        QTest::newRow("closing empty line") << QByteArray("A::a::Cap::1::100::Text\r\nB::b::Cap::2::100::Text\r\n")
                                            << QStringList{"A", "B"};
        QTest::newRow("plain line feeds") << QByteArray("A::a::Cap::1::100::Text\nB::b::Cap::2::100::Text\n") << QStringList{"A", "B"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    // Writes the bytes to a file without text mode, so the line endings arrive as given, and
    // compares the first field of each record read back. A file that does not exist must raise
    // error 53, whereas an empty one gives no records.
    void readsDefaultColumnsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, tables);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("tt.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing writes out what is still buffered, before the reader opens the file by its name.
        f.close();
        QStringList got;
        for (const QStringList &r : schema::readDefaultColumnsFile(f.fileName()))
            got << r.value(0);
        QCOMPARE(got, tables);
        CV_EXPECT_ERROR(schema::readDefaultColumnsFile(dir.filePath(QStringLiteral("missing.txt"))), 53);
    }

    void seedsANewBackEnd_data() { testdb::addEngineRows(); }
    // Seeds freshly created tables and looks at the settings, the article types, the message
    // set-up and the captions taken from the file.
    void seedsANewBackEnd()
    {
        CV_OPEN_TEST_DB(t);
        db::Connection &c = t.connection();
        QTemporaryDir dir;
        QFile tt(dir.filePath(QStringLiteral("tt.txt")));
        QVERIFY(tt.open(QIODevice::WriteOnly));
        // The third line has too few fields and must be passed over, and the apostrophe in the
        // fourth has to survive being written into the database.
        tt.write("Computer::compTag::Tag::1::1200::Text\r\n"
                 "Computer::compName::Name::2::1500::Text\r\n"
                 "Computer::short line\r\n"
                 "Vendor::Vendor::Vendor's Name::1::2000::Text\r\n");
        tt.close();
        CV_CHECK(schema::createTables(c, schema::backEndTables()));
        CV_CHECK(schema::seedBackEnd(c, tt.fileName()));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM CVInit"), c));
        QCOMPARE(rs.recordCount(), 1L);
        QCOMPARE(rs.value(QStringLiteral("CVdbVersion")).toString(), QStringLiteral("5.02"));
        QCOMPARE(rs.value(QStringLiteral("CVeventLateColor")).toInt(), 9999871);
        QCOMPARE(rs.value(QStringLiteral("CVAllowDataSheet")).toBool(), true);
        QCOMPARE(rs.value(QStringLiteral("CVallowEventEdit")).toBool(), false);
        QCOMPARE(rs.value(QStringLiteral("CVLineItemDropDownDays")).toDouble(), 720.0);
        QCOMPARE(rs.value(QStringLiteral("CVpoXMLFile")).toString(), QStringLiteral("Portrait"));
        QVERIFY(rs.field(QStringLiteral("CVcompanyLogo")).isNull());
        rs.close();
        // The dialect writes the test of the flag, because the engines do not share one way of
        // doing it.
        QCOMPARE(count(c, QStringLiteral("SELECT * FROM kbType WHERE kbType IN ('HOW TO', 'INFO', 'PROBLEM') AND ")
                              + c.dialect().flagTest(QStringLiteral("kbTypeActive"), true)), 3L);
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_MAPIMessage"), c));
        QCOMPARE(rs.value(QStringLiteral("MAPItype")).toString(), QStringLiteral("HD"));
        QCOMPARE(rs.value(QStringLiteral("MAPIf7")).toString(), QStringLiteral("EventResolution"));
        QVERIFY(rs.field(QStringLiteral("MAPIf8")).isNull());
        rs.close();
        CV_CHECK(rs.open(QStringLiteral("SELECT ttTranslation FROM tbl_translation ORDER BY ttTranslation"), c));
        QStringList captions;
        for (; !rs.eof(); rs.moveNext())
            captions << rs.value(QStringLiteral("ttTranslation")).toString();
        // Four lines give three captions, as the short one leaves none. The query sorts them, so
        // their order in the file plays no part.
        QCOMPARE(captions, (QStringList{"Name", "Tag", "Vendor's Name"}));
    }
};

// No window is opened by these tests, so an application object without a graphical part is enough.
QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
