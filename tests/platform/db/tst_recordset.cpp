/*
 * Runs recordsets, forward readers and transactions against real test databases, with the engine
 * taken from a column of the test's data rows. A test opens its database, makes the Sample table
 * or a small table of its own, fills it by SQL and then works through the classes under test. What
 * reached the back-end is usually read back by a separate query, since a recordset could show
 * values it never wrote. Other workstations are played by further connections from t.connect(),
 * and in a few tests by threads that use them. Steps depend on their order: a rival's change comes
 * after the recordset was opened and before it saves, so that the recordset holds values read too
 * early.
 */
#include "db_fixtures.h"
#include "forward_reader.h"
#include "recordset.h"
#include "savepoint.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

// Compared whole with the error's description in amountsBeyondTheCurrencyRangeRefused, so a
// changed wording fails that test. The upper limit is the largest 64-bit integer divided by ten
// thousand: 9223372036854775807 / 10000 = 922337203685477.5807.
const QString OutOfCurrencyRange = QStringLiteral(
    "Multiple-step operation generated errors: an amount is outside the currency range "
    "(-922,337,203,685,477.5807 to 922,337,203,685,477.5807).");

// One column of every kind the back-end schema uses.
void createSample(TestDatabase &t)
{
    // The keyless tables below pass a further argument that is left out here, and sTag acts as the
    // key: a second tag differing only in case is refused as a duplicate in caseInsensitiveText.
    // The order of the columns matters too, because typesRoundTrip compares the fields of SELECT *
    // by position.
    t.createTable(QStringLiteral("Sample"), {
        {QStringLiteral("sTag"), ColumnType::Text, 15},
        {QStringLiteral("sName"), ColumnType::Text, 50},
        {QStringLiteral("sNotes"), ColumnType::LongText},
        {QStringLiteral("sFlag"), ColumnType::Flag},
        {QStringLiteral("sCount"), ColumnType::Integer},
        {QStringLiteral("sRatio"), ColumnType::Real},
        {QStringLiteral("sPrice"), ColumnType::Money},
        {QStringLiteral("sDate"), ColumnType::Date},
        {QStringLiteral("sPicture"), ColumnType::Picture},
    });
}

// Gives each row a name made from its tag in lower case, so 'Alpha' gets 'alpha name' and 'B' gets
// 'b name'. Tests rely on these exact names, for instance to put a row back as it was read. The
// other columns are not mentioned, and tests count on sCount being Null.
void insertTags(TestDatabase &t, const QStringList &tags)
{
    for (const QString &tag : tags)
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES (%1, %2)")
                   .arg(db::Dialect::textLiteral(tag), db::Dialect::textLiteral(tag.toLower() + QLatin1String(" name"))));
}

// Writes one field of the row with the tag through a recordset, as a workstation does.
void setField(db::Connection &connection, const QString &tag, const QString &field, const QVariant &value)
{
    db::Recordset rs;
    // The key is selected beside the field so that the recordset holds what identifies the row
    // when update writes it back. The tag must exist already; this changes a row and does not add
    // one.
    CV_CHECK(rs.open(QStringLiteral("SELECT sTag, %1 FROM Sample WHERE sTag = %2").arg(field, db::Dialect::textLiteral(tag)),
                     connection, db::adOpenKeyset, db::adLockOptimistic));
    // Assigning starts an edit of the current row, and the row is written by the update that
    // follows.
    CV_CHECK(rs[field].setValue(value));
    CV_CHECK(rs.update());
}

// Reads through a recordset of its own, so the answer is what this connection finds in the
// back-end and not what an open recordset remembers. The row has to exist, for the field is read
// without a look at eof first.
QVariant fieldOf(db::Connection &connection, const QString &tag, const QString &field)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT %1 FROM Sample WHERE sTag = %2").arg(field, db::Dialect::textLiteral(tag)), connection);
    return rs.field(0).value();
}

// Rows T1001 … T1000+n with sCount 1 … n, in that order of insertion.
void insertCounted(TestDatabase &t, int n)
{
    // The recursion counts i from 1 to n; with n = 3 it adds T1001 'name 1' 1, T1002 'name 2' 2
    // and T1003 'name 3' 3. Its starting SELECT 1 has no condition, so n must be at least 1: a
    // call with 0 would still add one row. Tags grow a digit from T10000 on and then no longer
    // sort as text in this order, which is why readers sort by sCount.
    t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName, sCount) "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT 'T' || (1000 + i), 'name ' || i, i FROM n")
               .arg(n));
}

// Opens the counted rows for reading in stretches, 10 rows at open.
void openInStretches(db::Recordset &rs, TestDatabase &t, const QString &sql = QStringLiteral("SELECT sTag, sName, sCount FROM Sample ORDER BY sCount"))
{
    // The size has to be set before the open, which already fetches that many rows. Both the
    // read-only lock and adAsyncFetch are needed for the rest to wait: with either one missing,
    // the whole result is fetched at open, as fetchesTheRestWhenNeeded shows.
    rs.setCacheSize(10);
    rs.open(sql, t.connection(), db::adOpenKeyset, db::adLockReadOnly, db::adAsyncFetch);
}

// Walks the rows that pass the current filter, in the current sort order, from the first to the
// end. The recordset is left at eof, so a caller that wants a value afterwards has to move to a
// row first.
QStringList tagsOf(db::Recordset &rs)
{
    QStringList tags;
    // With no rows there is no first row for moveFirst to go to. Asking for the count also makes a
    // partly fetched recordset read its rest.
    if (rs.recordCount() == 0)
        return tags;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        tags << rs.value(QStringLiteral("sTag")).toString();
    return tags;
}

}

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data. The
// engine column is not fetched in the tests themselves; CV_OPEN_TEST_DB stands at the start of
// each of them and provides the database t. Each test makes its own tables there, so the tests do
// not depend on one another's rows or on their order.
class TestRecordset : public QObject {
    Q_OBJECT

private slots:
    void typesRoundTrip_data() { testdb::addEngineRows(); }
    void typesRoundTrip()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        const QDateTime when(QDate(2003, 7, 14), QTime(13, 45, 10));
        // The length is passed because the bytes include a zero: taken from the literal as a C
        // string, the value would end after "BM" with 2 bytes instead of 5.
        const QByteArray picture("BM\x00\x01\xff", 5);
        db::Recordset rs;
        // The table is still empty and the condition matches nothing, yet the recordset knows the
        // columns of the result. That is enough for addNew to start a row.
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample WHERE (sTag Is Null)"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        QVERIFY(rs.eof());
        CV_CHECK(rs.addNew());
        QCOMPARE(rs.editMode(), db::adEditAdd);
        CV_CHECK(rs[QStringLiteral("sTag")].setValue(QStringLiteral("PC-001")));
        CV_CHECK(rs[QStringLiteral("sName")].setValue(QStringLiteral("O'Brien's PC")));
        CV_CHECK(rs[QStringLiteral("sNotes")].setValue(QString(3000, QLatin1Char('n'))));
        CV_CHECK(rs[QStringLiteral("sFlag")].setValue(true));
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(42));
        CV_CHECK(rs[QStringLiteral("sRatio")].setValue(0.125));
        CV_CHECK(rs[QStringLiteral("sPrice")].setValue(19.99));
        CV_CHECK(rs[QStringLiteral("sDate")].setValue(when));
        CV_CHECK(rs[QStringLiteral("sPicture")].setValue(picture));
        CV_CHECK(rs.update());
        rs.close();

        // Opened afresh, so the values compared below come from the back-end and not from the row
        // just edited.
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample"), t.connection()));
        QCOMPARE(rs.recordCount(), 1L);
        // What a field has to report for its column, the same on both engines. The order follows
        // createSample. For example, a text column 15 wide reports type 202 and size 15, and the
        // money column type 6 and size 8.
        struct Expected {
            const char *name;
            int type;
            long size;
            QVariant value;
        };
        const Expected expected[] = {
            {"sTag", 202, 15, QStringLiteral("PC-001")},
            {"sName", 202, 50, QStringLiteral("O'Brien's PC")},
            {"sNotes", 203, 536870910, QString(3000, QLatin1Char('n'))},
            {"sFlag", 11, 2, true},
            {"sCount", 3, 4, 42},
            {"sRatio", 5, 8, 0.125},
            {"sPrice", 6, 8, 19.99},
            {"sDate", 7, 8, when},
            {"sPicture", 205, 1073741823, picture},
        };
        // The count is checked before the loop because the loop runs over the fields and uses the
        // same index for the expected array; a tenth field would read past its end.
        QCOMPARE(rs.fieldCount(), int(std::size(expected)));
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const Expected &e = expected[i];
            db::Field f = rs.field(i);
            // PostgreSQL folds names written without quotes to lower case, so the name may come
            // back as 'stag'. Only its letters count here, not their case.
            QVERIFY2(f.name().compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0, e.name);
            QVERIFY2(f.type() == e.type, qPrintable(QStringLiteral("%1 type %2").arg(e.name).arg(f.type())));
            QVERIFY2(f.definedSize() == e.size, qPrintable(QStringLiteral("%1 size %2").arg(e.name).arg(f.definedSize())));
            QVERIFY2(f.value() == e.value, qPrintable(QStringLiteral("%1 value %2").arg(e.name, f.value().toString())));
        }
        // Nulls stay Null, distinct from an empty text.
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES ('PC-002', '')"));
        // The row was inserted by a statement of its own, which the open recordset does not notice
        // until it is queried again. The filter then makes PC-002 the current row for the checks
        // below.
        rs.requery();
        rs.setFilter(QStringLiteral("sTag = 'PC-002'"));
        // A Null variant also gives an empty text from toString, so the comparison on the next
        // line alone could not tell the two apart.
        QVERIFY(!rs.field(QStringLiteral("sName")).isNull());
        QCOMPARE(rs.value(QStringLiteral("sName")).toString(), QString());
        QVERIFY(rs.field(QStringLiteral("sCount")).isNull());
        QVERIFY(rs.field(QStringLiteral("sDate")).isNull());
    }

    // Text fields append their stored text without a value made first; other
    // types are left to the caller.
    void appendsText_data() { testdb::addEngineRows(); }
    void appendsText()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName, sNotes, sDate) VALUES ('A', 'Zoë''s', NULL, '2004-01-02')"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName, sNotes, sDate FROM Sample"), t.connection()));
        QString row;
        // The three fields add to one string: 'A' and a bar, then 'Zoë's' and a bar, then nothing
        // and a bar for the Null. The Null counts as handled, so appendText returns true for it
        // and leaves the text as it was.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rs.field(i).appendText(row));
            row += QLatin1Char('|');
        }
        QCOMPARE(row, QStringLiteral("A|Zoë's||"));
        // The date field answers false and must not have touched the string, since a caller then
        // makes the text another way and appends it itself.
        QVERIFY(!rs.field(3).appendText(row));
        QCOMPARE(row, QStringLiteral("A|Zoë's||"));
    }

    // Date fields give their wall-clock date and time without a date-time value made
    // first, from the stored row and from a row being edited alike; a Null gives an
    // invalid date, and a text field is left to the caller.
    void datePartsOfDates_data() { testdb::addEngineRows(); }
    void datePartsOfDates()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sDate) VALUES ('A', '2004-01-02 13:45:07')"));
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sDate) VALUES ('B', '1999-12-31')"));
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sDate) VALUES ('C', NULL)"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sDate FROM Sample ORDER BY sTag"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        const QList<QDateTime> expected{QDateTime(QDate(2004, 1, 2), QTime(13, 45, 7)),
                                        QDateTime(QDate(1999, 12, 31), QTime(0, 0)), QDateTime()};
        // The rows come in the order of their tags and are matched with this list one by one: A
        // has a time, B has none and reads as midnight, C is Null. The invalid QDateTime stands
        // for the Null, and its date() is an invalid date, just what dateParts has to give.
        for (const QDateTime &e : expected) {
            QDate date;
            QTime time;
            QVERIFY(rs.field(1).dateParts(date, time));
            QCOMPARE(date, e.date());
            // For a Null only the date is checked; what the time then holds is not promised here.
            if (e.isValid())
                QCOMPARE(time, e.time());
            QVERIFY(!rs.field(0).dateParts(date, time));
            rs.moveNext();
        }
        rs.moveFirst();
        // No update follows, so what dateParts gives next can only come from the pending edit, not
        // from the stored row, which still says 2004. The cancel at the end drops the edit.
        rs.field(1).setValue(QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)));
        QDate date;
        QTime time;
        QVERIFY(rs.field(1).dateParts(date, time));
        QCOMPARE(date, QDate(2010, 5, 6));
        QCOMPARE(time, QTime(7, 8, 9));
        rs.cancelUpdate();
    }

    // A reader of a row by position reads it as stored wherever the cursor is: a row
    // changed through the recordset with its change, a row being edited without the
    // pending edit, which only the reader of the current row sees. A deleted row is
    // refused.
    void rowReadersByPosition_data() { testdb::addEngineRows(); }
    void rowReadersByPosition()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        for (const char *tag : {"A", "B", "C"})
            t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES ('%1', 'name %1')").arg(QLatin1String(tag)));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName FROM Sample ORDER BY sTag"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        // Sets up the two kinds of change that the readers have to tell apart. Row B at position 1
        // is changed and saved, and row A at position 0 is then left with an edit that is not
        // saved.
        rs.moveNext();
        rs.field(1).setValue(QStringLiteral("changed"));
        rs.update();
        rs.moveFirst();
        rs.field(1).setValue(QStringLiteral("pending"));
        // Gives the text only when appendText both handled the field and reported it as plain
        // ASCII. The comparisons below therefore also check that the flag is set for these texts;
        // a missing flag shows up as '(no text)'.
        const auto text = [](const db::RowReader &reader) {
            QString out;
            bool ascii = false;
            return reader.appendText(1, out, ascii) && ascii ? out : QStringLiteral("(no text)");
        };
        // A reader made without a position follows the current row and sees its pending edit,
        // while position 0 names the same row and gives 'name A', the value stored.
        QCOMPARE(text(db::RowReader(rs)), QStringLiteral("pending"));
        QCOMPARE(text(db::RowReader(rs, 0)), QStringLiteral("name A"));
        QCOMPARE(text(db::RowReader(rs, 1)), QStringLiteral("changed"));
        QCOMPARE(db::RowReader(rs, 2).value(0).toString(), QStringLiteral("C"));
        // Positions count from 0, so the three rows are 0 to 2 and 3 is just past the end.
        // Likewise the two columns are 0 and 1, and asking for column 2 is refused.
        CV_EXPECT_ERROR(db::RowReader(rs, 3), db::err::BofOrEof);
        CV_EXPECT_ERROR(db::RowReader(rs, 0).value(2), db::err::ItemNotFound);
        rs.cancelUpdate();
        // A deleted row is read by neither.
        CV_CHECK(rs.deleteRecord());
        QString out;
        bool ascii = false;
        CV_EXPECT_ERROR(db::RowReader(rs).appendText(1, out, ascii), db::err::BofOrEof);
        CV_EXPECT_ERROR(db::RowReader(rs, 0), db::err::BofOrEof);
    }

    // Results large enough to be stored in many blocks of memory, two open at once and
    // one opened after both have gone, each read whole with every value where it was.
    void largeResultsReadWhole_data() { testdb::addEngineRows(); }
    void largeResultsReadWhole()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        constexpr int Rows = 60000;
        insertCounted(t, Rows);
        const QString sql = QStringLiteral("SELECT sTag, sName, sCount, sNotes FROM Sample ORDER BY sCount");
        // Checks rows picked by position and not the whole result: both ends, the two sides of
        // 16384, 32767 and one in between. Position 0 has to be T1001 with count 1, and the last
        // one, 59999, has to be T61000 with 'name 60000'. A failing QCOMPARE leaves only this
        // lambda, but the test still counts as failed.
        const auto check = [](db::Recordset &rs) {
            QCOMPARE(rs.recordCount(), long(Rows));
            for (const int row : {0, 1, 16383, 16384, 32767, 40000, Rows - 1}) {
                const db::RowReader reader(rs, row);
                QCOMPARE(reader.value(0).toString(), QStringLiteral("T%1").arg(1001 + row));
                QCOMPARE(reader.value(1).toString(), QStringLiteral("name %1").arg(row + 1));
                QCOMPARE(reader.value(2).toInt(), row + 1);
                QVERIFY(db::isNull(reader.value(3)));
            }
        };
        {
            // The block ends the life of both recordsets before the third is opened, so the third
            // is read after their memory has been given back. Both are opened before either is
            // checked, so that neither can have written over the other.
            db::Recordset first, second;
            CV_CHECK(first.open(sql, t.connection(), db::adOpenKeyset, db::adLockReadOnly));
            CV_CHECK(second.open(sql, t.connection(), db::adOpenKeyset, db::adLockReadOnly));
            check(first);
            check(second);
            first.moveLast();
            QCOMPARE(first.value(QStringLiteral("sCount")).toInt(), Rows);
        }
        db::Recordset again;
        CV_CHECK(again.open(sql, t.connection(), db::adOpenKeyset, db::adLockReadOnly));
        check(again);
    }

    // A text value holding the character 0 is refused alike on both engines, as a
    // value the statement may not hold, before anything of the statement runs: the
    // server's client library would cut the value there unseen, the file would keep a
    // key no lookup finds. The refusal is the statement's own: the transaction goes on.
    void textWithNulRefused_data() { testdb::addEngineRows(); }
    void textWithNulRefused()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        db::Connection &c = t.connection();
        // The marks for parameters are asked of the dialect because the engines do not write them
        // alike. The values are passed beside the statement, which lets the character 0 get as far
        // as the check under test.
        const QString insert =
            QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES (%1, %2)")
                .arg(c.dialect().placeholder(1), c.dialect().placeholder(2));
        // Four characters: N, the character 0, U and L. It is put together from pieces so that the
        // 0 stands inside the string and text follows it, which would be lost if the value were
        // cut there.
        const QString nul = QStringLiteral("N") + QChar(0) + QStringLiteral("UL");
        // Tried once as the key and once as an ordinary text, each as a single write outside a
        // transaction.
        for (const std::vector<QVariant> &values : {std::vector<QVariant>{nul, QStringLiteral("key")},
                                                    std::vector<QVariant>{QStringLiteral("K"), nul}}) {
            const std::vector<db::Write> alone{{insert, values}};
            // executeUntilFailure does not throw for a refused write: it returns the failure, or
            // nothing when all the writes went through.
            const std::optional<db::WriteFailure> failure = db::executeUntilFailure(c, alone);
            QVERIFY(failure);
            QCOMPARE(failure->error.number(), db::err::MultipleStep);
        }
        try {
            db::Transaction transaction(c);
            // The writes run in turn until one fails: A goes in, B is refused at index 1, and C is
            // not tried. The rows at the end show this, for they hold A and D but no C.
            const std::vector<db::Write> writes{{insert, {QStringLiteral("A"), QStringLiteral("a")}},
                                                {insert, {QStringLiteral("B"), nul}},
                                                {insert, {QStringLiteral("C"), QStringLiteral("c")}}};
            const std::optional<db::WriteFailure> failure = db::executeUntilFailure(c, writes);
            QVERIFY(failure);
            QCOMPARE(failure->index, size_t(1));
            QCOMPARE(failure->error.number(), db::err::MultipleStep);
            QVERIFY(c.inTransaction());
            // PostgreSQL refuses further statements in a transaction once one has failed on the
            // server. That D can still be written shows that the refused value never got that far.
            const std::vector<db::Write> after{{insert, {QStringLiteral("D"), QStringLiteral("d")}}};
            QVERIFY(!db::executeUntilFailure(c, after));
            transaction.commit();
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        }
        QCOMPARE(db::textRows(c, QStringLiteral("SELECT sTag, sName FROM Sample ORDER BY sTag")),
                 (std::vector<QStringList>{{"A", "a"}, {"D", "d"}}));
    }

    void caseInsensitiveText_data() { testdb::addEngineRows(); }
    void caseInsensitiveText()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        // insertTags also stores the names 'alpha name' and 'beta name'. The LIKE below and the
        // lookup of 'sname' depend on them.
        insertTags(t, {QStringLiteral("Alpha"), QStringLiteral("beta")});
        // A key differing only in case is the same key.
        CV_EXPECT_ERROR(t.exec(QStringLiteral("INSERT INTO Sample (sTag) VALUES ('ALPHA')")), db::err::DuplicateKey);
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample WHERE sTag = 'alpha'"), t.connection()));
        QCOMPARE(tagsOf(rs), QStringList{QStringLiteral("Alpha")});
        rs.close();
        // The pattern is in capitals and the stored name in lower case, so the row is found only
        // if LIKE ignores case too. PostgreSQL's LIKE on plain text would not.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample WHERE sName LIKE '%BETA%'"), t.connection()));
        QCOMPARE(tagsOf(rs), QStringList{QStringLiteral("beta")});
        rs.close();
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample WHERE sTag NOT IN ('ALPHA')"), t.connection()));
        QCOMPARE(tagsOf(rs), QStringList{QStringLiteral("beta")});
        rs.close();
        // Field names are found without regard to case, whatever the engine reports.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName FROM Sample ORDER BY sTag"), t.connection()));
        QCOMPARE(rs.value(QStringLiteral("STAG")).toString(), QStringLiteral("Alpha"));
        QCOMPARE(rs.value(QStringLiteral("sname")).toString(), QStringLiteral("alpha name"));
        CV_EXPECT_ERROR(rs.field(QStringLiteral("noSuchField")), db::err::ItemNotFound);
    }

    void overLongTextRefused_data() { testdb::addEngineRows(); }
    void overLongTextRefused()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        // Exactly the width is stored; one more is refused by the back-end itself...
        CV_CHECK(t.exec(QStringLiteral("INSERT INTO Sample (sTag) VALUES ('%1')").arg(QString(15, QLatin1Char('x')))));
        CV_EXPECT_ERROR(t.exec(QStringLiteral("INSERT INTO Sample (sTag) VALUES ('%1')").arg(QString(16, QLatin1Char('y')))),
                        db::err::MultipleStep);
        // ...and by the field when assigned.
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        CV_EXPECT_ERROR(rs[QStringLiteral("sTag")].setValue(QString(16, QLatin1Char('z'))), db::err::MultipleStep);
        // A text that is no number is refused with the same error as one that is too long, and
        // again at the assignment, before any update.
        CV_EXPECT_ERROR(rs[QStringLiteral("sCount")].setValue(QStringLiteral("many")), db::err::MultipleStep);
    }

    // Money holds the currency type's range on both engines: an amount beyond it is
    // refused with one error when assigned, before anything reaches the back-end,
    // whatever the engine's own column would take; negative amounts are amounts.
    void amountsBeyondTheCurrencyRangeRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<bool>("stored");
        // The rows 'just above' and 'large amount' lie on either side of the limit:
        // 922337203685477 is below 922337203685477.5807 and is stored, 922337203685478 is above it
        // and is refused. Amounts come both as texts and as numbers, since the field has to check
        // the range for either.
        const struct {
            const char *name;
            QVariant amount;
            bool stored;
        } cases[] = {
            {"1e16 typed", QStringLiteral("1e16"), false},
            {"-1e16", -1e16, false},
            {"just above the largest", QStringLiteral("922337203685478"), false},
            {"just below the smallest", QStringLiteral("-922337203685478"), false},
            {"not a number", QStringLiteral("nan"), false},
            {"large amount", QStringLiteral("922337203685477"), true},
            {"negative amount", QStringLiteral("-12.5"), true},
        };
        for (const QString &e : testdb::engines())
            for (const auto &c : cases)
                QTest::addRow("%s, %s", qPrintable(e), c.name) << e << c.amount << c.stored;
    }
    void amountsBeyondTheCurrencyRangeRefused()
    {
        QFETCH(QVariant, amount);
        QFETCH(bool, stored);
        CV_OPEN_TEST_DB(t);
        createSample(t);
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        rs.addNew();
        rs[QStringLiteral("sTag")].setValue(QStringLiteral("A"));
        if (stored) {
            CV_CHECK(rs[QStringLiteral("sPrice")].setValue(amount));
            CV_CHECK(rs.update());
            db::Recordset back;
            // Read back through a second recordset, so that the amount has been to the back-end
            // and returned. Comparing doubles is exact enough even for 922337203685477, which is
            // below 2 to the power of 53 and so is held as a whole number.
            CV_CHECK(back.open(QStringLiteral("SELECT sPrice FROM Sample"), t.connection(), db::adOpenStatic, db::adLockReadOnly));
            QCOMPARE(back.field(0).value().toDouble(), amount.toDouble());
            return;
        }
        // Written out as try and catch because the description is compared as well as the number.
        // If no error comes, QFAIL ends the test at once.
        try {
            rs[QStringLiteral("sPrice")].setValue(amount);
            QFAIL("the amount was taken");
        } catch (const db::Error &e) {
            QCOMPARE(e.number(), db::err::MultipleStep);
            // Not a number names the column, which the server's test table reports in
            // lower case; an amount out of range is refused in the same words on both.
            if (amount.toString() == QLatin1String("nan"))
                QCOMPARE(e.description().toLower(),
                         QStringLiteral("multiple-step operation generated errors: the value for 'sprice' is not a number."));
            else
                QCOMPARE(e.description(), OutOfCurrencyRange);
        }
        // The refused amount leaves the new row open for editing and its price as it was before.
        // The row can therefore still be saved, with its tag and a Null price.
        CV_CHECK(rs.update());
        db::Recordset back;
        CV_CHECK(back.open(QStringLiteral("SELECT sTag, sPrice FROM Sample"), t.connection(), db::adOpenStatic, db::adLockReadOnly));
        QVERIFY(!back.eof());
        QVERIFY(db::isNull(back.field(1).value()));
    }

    // A whole-number field takes every 32-bit number, the smallest too, and a value
    // that rounds to one; anything else is refused when assigned, on both engines.
    void wholeNumbersOfThe32BitRange_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        // An invalid variant in the last column means that the value must be refused. Fractions
        // are rounded first and checked afterwards: 2147483647.4 becomes 2147483647 and fits,
        // 2147483647.5 becomes 2147483648 and does not. The smallest number is written as
        // -2147483647 - 1 because 2147483648 without its sign does not fit an int.
        const struct {
            const char *name;
            QVariant value;
            QVariant stored;
        } cases[] = {
            {"the smallest", qint64(-2147483648LL), -2147483647 - 1},
            {"the smallest typed", QStringLiteral("-2147483648"), -2147483647 - 1},
            {"the largest", 2147483647, 2147483647},
            {"rounded to the smallest", -2147483648.4, -2147483647 - 1},
            {"rounded to the largest", QStringLiteral("2147483647.4"), 2147483647},
            {"one below the smallest", QStringLiteral("-2147483649"), QVariant()},
            {"one above the largest", 2147483648.0, QVariant()},
            {"rounded past the largest", 2147483647.5, QVariant()},
            {"not a number", QStringLiteral("nan"), QVariant()},
            {"infinite", QStringLiteral("-inf"), QVariant()},
        };
        for (const QString &e : testdb::engines())
            for (const auto &c : cases)
                QTest::addRow("%s, %s", qPrintable(e), c.name) << e << c.value << c.stored;
    }
    void wholeNumbersOfThe32BitRange()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A")});
        // Values that fit make the whole way through an update and are read back by a new query.
        // The others stop at the assignment, so their part of the test needs no update.
        if (stored.isValid()) {
            setField(t.connection(), QStringLiteral("A"), QStringLiteral("sCount"), value);
            QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sCount")).toInt(), stored.toInt());
            return;
        }
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sCount FROM Sample"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        CV_EXPECT_ERROR(rs[QStringLiteral("sCount")].setValue(value), db::err::MultipleStep);
    }

    void updateByOriginalKey_data() { testdb::addEngineRows(); }
    void updateByOriginalKey()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("OLD"), QStringLiteral("OTHER")});
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample WHERE sTag = 'OLD'"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        // The update has to look for 'OLD', the key as it was read, while it writes 'NEW'. Looking
        // for the value now in the field would find no row.
        CV_CHECK(rs[QStringLiteral("sTag")].setValue(QStringLiteral("NEW")));
        QCOMPARE(rs.editMode(), db::adEditInProgress);
        QCOMPARE(rs[QStringLiteral("sTag")].originalValue().toString(), QStringLiteral("OLD"));
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(7));
        CV_CHECK(rs.update());
        QCOMPARE(rs.editMode(), db::adEditNone);
        // After the save the new key counts as the value read, so a next save from this recordset
        // would look for 'NEW'.
        QCOMPARE(rs[QStringLiteral("sTag")].originalValue().toString(), QStringLiteral("NEW"));
        rs.close();
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sCount FROM Sample ORDER BY sTag"), t.connection()));
        QCOMPARE(tagsOf(rs), (QStringList{QStringLiteral("NEW"), QStringLiteral("OTHER")}));
        rs.moveFirst();
        QCOMPARE(rs.value(QStringLiteral("sCount")).toInt(), 7);
    }

    // A row that another workstation deleted, or whose key it changed, since it was
    // read is not found again: the update and the delete fail and nothing else changes.
    void rowGoneSinceRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile");
        for (const QString &e : testdb::engines()) {
            QTest::newRow(qPrintable(e + QLatin1String(" deleted"))) << e << QStringLiteral("DELETE FROM Sample WHERE sTag = 'A'");
            QTest::newRow(qPrintable(e + QLatin1String(" renamed"))) << e << QStringLiteral("UPDATE Sample SET sTag = 'Z' WHERE sTag = 'A'");
        }
    }
    void rowGoneSinceRead()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, meanwhile);
        createSample(t);
        insertTags(t, {QStringLiteral("A"), QStringLiteral("B")});
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample ORDER BY sTag"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        // The change is made on a second connection after the recordset has read its rows, so the
        // recordset still believes in a row with the key A. In the renamed case that row exists as
        // Z, but it cannot be found under A.
        auto other = t.connect();
        CV_CHECK(other->execute(meanwhile));
        CV_CHECK(rs[QStringLiteral("sName")].setValue(QStringLiteral("changed")));
        CV_EXPECT_ERROR(rs.update(), db::err::RowNotLocated);
        // The refused update leaves the edit open. It is cancelled here so that the delete is
        // tried on a row without changes and fails for the missing row alone.
        CV_CHECK(rs.cancelUpdate());
        CV_EXPECT_ERROR(rs.deleteRecord(), db::err::RowNotLocated);
        db::Recordset check;
        // Neither the missing row nor its neighbour may have taken the change. The second query
        // then makes sure that the refused delete did not remove B instead.
        CV_CHECK(check.open(QStringLiteral("SELECT sName FROM Sample WHERE sName = 'changed'"), t.connection()));
        QCOMPARE(check.recordCount(), 0L);
        check.close();
        CV_CHECK(check.open(QStringLiteral("SELECT sTag FROM Sample WHERE sTag = 'B'"), t.connection()));
        QCOMPARE(check.recordCount(), 1L);
    }

    // Two workstations change the same field of a row: the later save finds the row
    // no more and writes nothing, whatever the kind of field and however small the
    // earlier change (a letter's case, one byte, a second, the last binary digit).
    void sameFieldChangedByBoth_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("theirs");
        QTest::addColumn<QVariant>("mine");
        const QDateTime when(QDate(2003, 7, 14), QTime(13, 45, 10));
        const QByteArray picture("BM\x00\x01\xff", 5);
        const QString notes(3000, QLatin1Char('n'));
        struct Case {
            const char *name;
            const char *field;
            QVariant before, theirs, mine;
        };
        // The three values are the one both workstations read, the one the other saves first and
        // the one this one tries to save. In the flag row both want false: the save is refused
        // even so, because it looks for the value read, true, which is gone. std::nextafter gives
        // the double next to 0.3, which only an exact comparison tells from it, and in the long
        // text only the last of 3000 letters differs.
        const Case cases[] = {
            {"text", "sName", QStringLiteral("printer"), QStringLiteral("plotter"), QStringLiteral("scanner")},
            {"text, their case only", "sName", QStringLiteral("printer"), QStringLiteral("Printer"), QStringLiteral("scanner")},
            {"long text, their case only", "sNotes", notes, QString(notes).replace(2999, 1, QLatin1Char('N')), QStringLiteral("x")},
            {"flag", "sFlag", true, false, false},
            {"integer", "sCount", 1, 2, 3},
            {"real, last digit", "sRatio", 0.3, std::nextafter(0.3, 1.0), 0.5},
            {"money, last decimal", "sPrice", 19.99, 19.9901, 25.0},
            {"date, one second", "sDate", when, when.addSecs(1), when.addDays(1)},
            {"picture, one byte", "sPicture", picture, QByteArray("BM\x00\x01\xfe", 5), QByteArray("GIF", 3)},
            {"Null to value", "sName", QVariant(), QStringLiteral("plotter"), QStringLiteral("scanner")},
            {"value to Null", "sName", QStringLiteral("printer"), QVariant(), QStringLiteral("scanner")},
        };
        for (const QString &e : testdb::engines())
            for (const Case &c : cases)
                QTest::newRow(qPrintable(e + QLatin1String(", ") + QLatin1String(c.name)))
                    << e << QString::fromLatin1(c.field) << c.before << c.theirs << c.mine;
    }
    void sameFieldChangedByBoth()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, field);
        QFETCH(QVariant, before);
        QFETCH(QVariant, theirs);
        QFETCH(QVariant, mine);
        createSample(t);
        insertTags(t, {QStringLiteral("A")});
        // The starting value is stored before the recordset is opened and the rival's value after
        // it. Swapped, the recordset would read the rival's value and there would be no conflict.
        setField(t.connection(), QStringLiteral("A"), field, before);
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        auto other = t.connect();
        setField(*other, QStringLiteral("A"), field, theirs);

        // Another field changed with it is not written either.
        const QString extra = field == QLatin1String("sCount") ? QStringLiteral("sName") : QStringLiteral("sCount");
        // The second field is sCount, or sName when sCount itself is being tested, so that the
        // refused edit spans two fields. Its stored value is kept to show later that no half of
        // the edit was written.
        const QVariant extraBefore = fieldOf(t.connection(), QStringLiteral("A"), extra);
        CV_CHECK(rs[field].setValue(mine));
        CV_CHECK(rs[extra].setValue(99));
        // The description is compared word for word besides the number, so a change to the message
        // has to be made here as well.
        try {
            rs.update();
            QFAIL("the save over another workstation's change went through");
        } catch (const db::Error &e) {
            QCOMPARE(e.number(), db::err::RowNotLocated);
            QCOMPARE(e.description(), QStringLiteral("Row cannot be located for updating. Some values may have been "
                                                     "changed since it was last read."));
        }
        // Nothing of the refused save was written; the earlier change stays.
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), field), theirs);
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), extra), extraBefore);
        // The edit stays, to be cancelled; read again, the row takes the change.
        QCOMPARE(rs.editMode(), db::adEditInProgress);
        // The cancel drops the refused edit, and the requery then makes the rival's value the one
        // read. After that the very same assignment finds its row. Without the requery the save
        // would look for the old value again and fail again.
        CV_CHECK(rs.cancelUpdate());
        CV_CHECK(rs.requery());
        CV_CHECK(rs[field].setValue(mine));
        CV_CHECK(rs.update());
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), field), mine);
    }

    // Two workstations change different fields of a row: both changes are kept, and
    // the row read back after a save serves the next save.
    void differentFieldsBothKept_data() { testdb::addEngineRows(); }
    void differentFieldsBothKept()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A")});
        // Both recordsets read the row in the same state, with sCount Null and the name 'a name',
        // before either of them saves.
        db::Recordset mine, theirs;
        auto other = t.connect();
        CV_CHECK(mine.open(QStringLiteral("SELECT * FROM Sample"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        CV_CHECK(theirs.open(QStringLiteral("SELECT * FROM Sample"), *other, db::adOpenKeyset, db::adLockOptimistic));
        CV_CHECK(theirs[QStringLiteral("sCount")].setValue(5));
        CV_CHECK(theirs[QStringLiteral("sPicture")].setValue(QByteArray("GIF", 3)));
        CV_CHECK(theirs.update());
        CV_CHECK(mine[QStringLiteral("sName")].setValue(QStringLiteral("scanner")));
        // A field given the value it had is no change of this workstation's.
        CV_CHECK(mine[QStringLiteral("sCount")].setValue(QVariant()));
        // The save looks for the row by its key and by the fields really changed, so the rival's 5
        // in sCount does not stand in its way. Assigning Null to a field read as Null is left out
        // of both the search and the write; if it were written, it would wipe out the 5.
        CV_CHECK(mine.update());
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sName")).toString(), QStringLiteral("scanner"));
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sCount")).toInt(), 5);
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sPicture")).toByteArray(), QByteArray("GIF"));
        // The save read the row back, their change included.
        QCOMPARE(mine.value(QStringLiteral("sCount")).toInt(), 5);
        QCOMPARE(mine[QStringLiteral("sName")].originalValue().toString(), QStringLiteral("scanner"));

        // Each goes on editing the row it holds.
        CV_CHECK(mine[QStringLiteral("sCount")].setValue(6));
        // This works because the save before it read the row back: sCount is now known here as 5,
        // the value stored, and not as the Null of the first reading.
        CV_CHECK(mine.update());
        CV_CHECK(theirs[QStringLiteral("sName")].setValue(QStringLiteral("plotter")));
        // This recordset last read the row when its own save was done, before the name became
        // 'scanner'. It still looks for 'a name' and finds no such row.
        CV_EXPECT_ERROR(theirs.update(), db::err::RowNotLocated);
        CV_CHECK(theirs.cancelUpdate());
        // Once the name is given up, the same stale row can still save a field that nobody else
        // has changed, for sFlag holds what was read.
        CV_CHECK(theirs[QStringLiteral("sFlag")].setValue(true));
        CV_CHECK(theirs.update());
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sCount")).toInt(), 6);
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sName")).toString(), QStringLiteral("scanner"));
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sFlag")).toBool(), true);
    }

    // A change the engine's own comparison cannot see is saved, and the row then
    // found again by the next save; so are rows holding values in forms other SQL
    // writes (a flag 1, money summed in SQL, a date without a time).
    void smallChangesAndForeignFormsSaved_data()
    {
        // The stored column is SQL text placed in an UPDATE as it stands, so texts carry their own
        // quotes and a sum is worked out by the engine. The other two values are saved one after
        // the other through one recordset.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        for (const QString &e : testdb::engines()) {
            const QString p = e + QLatin1String(", ");
            QTest::newRow(qPrintable(p + QLatin1String("name case"))) << e << "sName" << "'hp laserjet'"
                                                                      << QVariant(QStringLiteral("HP LaserJet"))
                                                                      << QVariant(QStringLiteral("HP LASERJET"));
            QTest::newRow(qPrintable(p + QLatin1String("key case"))) << e << "sTag" << "'pc-1'"
                                                                     << QVariant(QStringLiteral("PC-1"))
                                                                     << QVariant(QStringLiteral("Pc-1"));
            QTest::newRow(qPrintable(p + QLatin1String("flag stored as 1"))) << e << "sFlag" << "1" << QVariant(false)
                                                                             << QVariant(true);
            // In binary floating point 0.1 + 0.2 gives 0.30000000000000004. An engine that keeps
            // that number still has to find the row when the recordset looks for the amount it
            // read.
            QTest::newRow(qPrintable(p + QLatin1String("money summed"))) << e << "sPrice" << "0.1 + 0.2" << QVariant(0.4)
                                                                         << QVariant(0.5);
            QTest::newRow(qPrintable(p + QLatin1String("date without time")))
                << e << "sDate" << "'2003-07-14'" << QVariant(QDateTime(QDate(2003, 7, 14), QTime(8, 0)))
                << QVariant(QDateTime(QDate(2003, 7, 15), QTime(8, 0)));
        }
    }
    void smallChangesAndForeignFormsSaved()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        createSample(t);
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES ('pc-1', 'hp laserjet')"));
        // There is no WHERE because the table holds a single row.
        t.exec(QStringLiteral("UPDATE Sample SET %1 = %2").arg(field, stored));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        // Another field changed with it, so that the row is looked up by both.
        CV_CHECK(rs[field].setValue(first));
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(1));
        CV_CHECK(rs.update());
        // The second save starts from what the first left behind, without a requery between them.
        // It fails if the recordset does not take over the values just saved as the ones to look
        // for.
        CV_CHECK(rs[field].setValue(second));
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(2));
        CV_CHECK(rs.update());
        db::Recordset check;
        CV_CHECK(check.open(QStringLiteral("SELECT %1, sCount FROM Sample").arg(field), t.connection()));
        // The variants are compared with regard to case, so 'Pc-1' is not taken for 'PC-1',
        // although both are the same key to the engine.
        QCOMPARE(check.field(0).value(), second);
        QCOMPARE(check.value(QStringLiteral("sCount")).toInt(), 2);
    }

    // A batch that meets another workstation's change writes none of its changes and
    // keeps them all: once the conflict is settled they go in, every one.
    void batchRefusedKeepsItsChanges_data() { testdb::addEngineRows(); }
    void batchRefusedKeepsItsChanges()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A"), QStringLiteral("B")});
        db::Recordset rs;
        rs.setCursorLocation(db::adUseClient);
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName, sCount FROM Sample ORDER BY sTag"), t.connection(),
                         db::adOpenStatic, db::adLockBatchOptimistic));
        // The change to row A is not followed by an update; moving on to B keeps it among the
        // pending changes. B's change is kept by update, which in this lock mode writes nothing to
        // the back-end yet.
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(5));
        CV_CHECK(rs.moveNext());
        CV_CHECK(rs[QStringLiteral("sName")].setValue(QStringLiteral("mine")));
        CV_CHECK(rs.update());
        auto other = t.connect();
        setField(*other, QStringLiteral("B"), QStringLiteral("sName"), QStringLiteral("theirs"));
        CV_EXPECT_ERROR(rs.updateBatch(), db::err::RowNotLocated);
        // A's change had no conflict of its own, but it must not be stored without B's: the batch
        // goes in whole or not at all.
        QVERIFY(db::isNull(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sCount"))));
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("B"), QStringLiteral("sName")).toString(), QStringLiteral("theirs"));

        // 'b name' is what insertTags stored and what the recordset read. Putting it back ends the
        // conflict without a requery, which would have read the rows anew.
        setField(*other, QStringLiteral("B"), QStringLiteral("sName"), QStringLiteral("b name"));
        CV_CHECK(rs.updateBatch());
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sCount")).toInt(), 5);
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("B"), QStringLiteral("sName")).toString(), QStringLiteral("mine"));
    }

    // Workstations raising one number at once, each reading the row, adding one and
    // saving: every save that went through counts, none is lost.
    void noUpdateLost_data() { testdb::addEngineRows(); }
    void noUpdateLost()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A")});
        // The count starts at 0, so that after the threads have ended it can be compared directly
        // with the number of saves that went through.
        setField(t.connection(), QStringLiteral("A"), QStringLiteral("sCount"), 0);
        constexpr int Workers = 4, Cycles = 100;
        std::vector<std::unique_ptr<db::Connection>> connections;
        for (int i = 0; i < Workers; ++i)
            connections.push_back(t.connect());
        // A save refused because the row had changed is a proper outcome here and is counted apart
        // from other errors, of which there must be none. The counters are atomic because four
        // threads raise them.
        std::atomic<int> saved{0}, refused{0}, failed{0};
        std::vector<std::thread> workers;
        for (const auto &connection : connections) {
            // Each thread works on a connection of its own, opened beforehand on the main thread.
            // The pointer is copied into the lambda while the loop still stands at that
            // connection; the rest is shared by reference and outlives the threads, which are
            // joined below.
            workers.emplace_back([&, c = connection.get()] {
                for (int i = 0; i < Cycles; ++i) {
                    try {
                        db::Recordset rs;
                        rs.open(QStringLiteral("SELECT sTag, sCount FROM Sample WHERE sTag = 'A'"), *c, db::adOpenKeyset,
                                db::adLockOptimistic);
                        // The new value is worked out from what this recordset read, so a rival's
                        // save between the open and the update has to make the update fail. There
                        // is no second try: the next cycle reads the row again.
                        rs[QStringLiteral("sCount")].setValue(rs.value(QStringLiteral("sCount")).toInt() + 1);
                        rs.update();
                        ++saved;
                    } catch (const db::Error &e) {
                        ++(e.number() == db::err::RowNotLocated ? refused : failed);
                    }
                }
            });
        }
        for (std::thread &w : workers)
            w.join();
        QCOMPARE(failed.load(), 0);
        // Each of the 400 cycles has to end as a save or as a refusal. Were two threads both to
        // read 7 and both to save 8, two saves would be counted for one step, and the stored
        // number would fall short of the count on the next line.
        QCOMPARE(saved.load() + refused.load(), Workers * Cycles);
        QCOMPARE(fieldOf(t.connection(), QStringLiteral("A"), QStringLiteral("sCount")).toInt(), saved.load());
    }

    void keylessTableUpdatesByRow_data() { testdb::addEngineRows(); }
    void keylessTableUpdatesByRow()
    {
        CV_OPEN_TEST_DB(t);
        t.createTable(QStringLiteral("tbl_local"), {{QStringLiteral("CVdataPath"), ColumnType::Text, 255},
                                                   {QStringLiteral("CVlastLogin"), ColumnType::Text, 25}},
                      true);
        // The two rows are alike in each column, so the values alone cannot tell which of them the
        // recordset is on.
        t.exec(QStringLiteral("INSERT INTO tbl_local (CVdataPath, CVlastLogin) VALUES ('a', 'x')"));
        t.exec(QStringLiteral("INSERT INTO tbl_local (CVdataPath, CVlastLogin) VALUES ('a', 'x')"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_local"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        CV_CHECK(rs[QStringLiteral("CVlastLogin")].setValue(QStringLiteral("admin")));
        CV_CHECK(rs.update());
        rs.close();
        // Of two equal rows exactly one was changed.
        CV_CHECK(rs.open(QStringLiteral("SELECT CVlastLogin FROM tbl_local ORDER BY CVlastLogin"), t.connection()));
        // Sorted by the field itself, 'admin' comes before 'x'. The first row is thus the changed
        // one, and the second shows that its twin was left alone.
        QCOMPARE(rs.value(QStringLiteral("CVlastLogin")).toString(), QStringLiteral("admin"));
        rs.moveNext();
        QCOMPARE(rs.value(QStringLiteral("CVlastLogin")).toString(), QStringLiteral("x"));
    }

    // A row of a table without a key is found by all its values as read, in whatever
    // form other SQL wrote them (a flag 1, money summed in SQL); not when another
    // workstation changed one of them since, be it only in letter case.
    void keylessRowFoundAsRead_data()
    {
        // An empty text means that nobody touches the row between the reading and the save, which
        // must then succeed. The other case changes the path in letter case only, which a
        // comparison that ignores case would not notice.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile");
        for (const QString &e : testdb::engines()) {
            QTest::newRow(qPrintable(e + QLatin1String(" as written"))) << e << QString();
            QTest::newRow(qPrintable(e + QLatin1String(" case changed")))
                << e << QStringLiteral("UPDATE tbl_local SET CVdataPath = 'C:\\DATA'");
        }
    }
    void keylessRowFoundAsRead()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, meanwhile);
        t.createTable(QStringLiteral("tbl_local"), {{QStringLiteral("CVdataPath"), ColumnType::Text, 255},
                                                   {QStringLiteral("cvSQL"), ColumnType::Flag},
                                                   {QStringLiteral("CVprice"), ColumnType::Money},
                                                   {QStringLiteral("CVlastLogin"), ColumnType::Text, 25}},
                      true);
        // CVlastLogin is left out and stays Null. A search by all the values read has to deal with
        // that, for in SQL a comparison with Null by the equals sign is not true even when the
        // column is Null.
        t.exec(QStringLiteral("INSERT INTO tbl_local (CVdataPath, cvSQL, CVprice) VALUES ('c:\\data', 1, 0.1 + 0.2)"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_local"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        if (!meanwhile.isEmpty())
            t.connect()->execute(meanwhile);
        CV_CHECK(rs[QStringLiteral("CVlastLogin")].setValue(QStringLiteral("admin")));
        if (meanwhile.isEmpty())
            CV_CHECK(rs.update());
        else
            CV_EXPECT_ERROR(rs.update(), db::err::RowNotLocated);
        db::Recordset check;
        CV_CHECK(check.open(QStringLiteral("SELECT CVlastLogin FROM tbl_local"), t.connection()));
        // When the save was refused, the column must still hold its Null, which the invalid
        // variant stands for.
        QCOMPARE(check.value(QStringLiteral("CVlastLogin")), meanwhile.isEmpty() ? QVariant(QStringLiteral("admin")) : QVariant());
    }

    void addNewWhilePendingSavesFirst_data() { testdb::addEngineRows(); }
    void addNewWhilePendingSavesFirst()
    {
        CV_OPEN_TEST_DB(t);
        t.createTable(QStringLiteral("Counted"), {{QStringLiteral("cID"), ColumnType::Counter},
                                                 {QStringLiteral("cName"), ColumnType::Text, 20}});
        // The counter column cID is not assigned anywhere in this test; the numbers come from the
        // engine when the rows are saved.
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Counted"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        CV_CHECK(rs.addNew());
        // No update follows this assignment. The addNew after it saves the first row, and the
        // check further down finds both 'first' and 'second' in the table.
        CV_CHECK(rs[QStringLiteral("cName")].setValue(QStringLiteral("first")));
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("cName")].setValue(QStringLiteral("second")));
        CV_CHECK(rs.update());
        // The engine assigned the counters and the recordset shows them.
        QVERIFY(rs.value(QStringLiteral("cID")).toInt() > 0);
        QCOMPARE(rs.recordCount(), 2L);
        db::Recordset check;
        // Counters rise in the order of saving, so sorting by cID shows that the row left pending
        // by the second addNew was written before the later one.
        CV_CHECK(check.open(QStringLiteral("SELECT cName FROM Counted ORDER BY cID"), t.connection()));
        QCOMPARE(check.value(QStringLiteral("cName")).toString(), QStringLiteral("first"));
        check.moveNext();
        QCOMPARE(check.value(QStringLiteral("cName")).toString(), QStringLiteral("second"));
        // CancelUpdate forgets an added row.
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("cName")].setValue(QStringLiteral("third")));
        rs.cancelUpdate();
        // The second recordset queries the table again and still finds two rows, so the third was
        // not written. Looking only at the recordset that dropped it would not prove this.
        check.requery();
        QCOMPARE(check.recordCount(), 2L);
    }

    void deleteKeepsPositionUntilMove_data() { testdb::addEngineRows(); }
    void deleteKeepsPositionUntilMove()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample ORDER BY sTag"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        // Moves to B, the middle row, so that there is a row on either side of the one deleted.
        rs.moveNext();
        CV_CHECK(rs.deleteRecord());
        // The cursor stays on the place of the deleted row, which can no longer be read. The next
        // move goes to C; a cursor that had already slipped forward at the delete would end up
        // past it.
        CV_EXPECT_ERROR(rs.value(QStringLiteral("sTag")), db::err::BofOrEof);
        rs.moveNext();
        QCOMPARE(rs.value(QStringLiteral("sTag")).toString(), QStringLiteral("C"));
        // The count leaves out the deleted row at once. The requery then shows that the row is
        // gone from the table as well and not merely hidden here.
        QCOMPARE(rs.recordCount(), 2L);
        rs.requery();
        QCOMPARE(tagsOf(rs), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    }

    void filterSortRequery_data() { testdb::addEngineRows(); }
    void filterSortRequery()
    {
        CV_OPEN_TEST_DB(t);
        t.createTable(QStringLiteral("tbl_translation"), {{QStringLiteral("ttID"), ColumnType::Counter},
                                                          {QStringLiteral("ttTable"), ColumnType::Text, 50},
                                                          {QStringLiteral("ttField"), ColumnType::Text, 50},
                                                          {QStringLiteral("ttTranslation"), ColumnType::Text, 50}});
        // The table names differ in case on purpose: the filter and the sort have to treat
        // 'Computer' and 'computer' as one, and 'Peripheral' and 'PERIPHERAL' as well.
        const char *rows[][3] = {{"Computer", "compTag", "Tag"},       {"computer", "compName", "Name"},
                                 {"Peripheral", "periphTag", "Tag"},   {"Computer", "compUserID", "User"},
                                 {"PERIPHERAL", "periphName", "Description"}};
        for (const auto &r : rows)
            t.exec(QStringLiteral("INSERT INTO tbl_translation (ttTable, ttField, ttTranslation) VALUES ('%1', '%2', '%3')")
                       .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2])));
        db::Recordset rs;
        rs.setCursorLocation(db::adUseClient);
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_translation"), t.connection(), db::adOpenStatic, db::adLockOptimistic));
        // The filters below do not mention the sort again. It was set once here and has to last
        // through them, through clearing the filter and through the requery.
        CV_CHECK(rs.setSort(QStringLiteral("ttTable, ttTranslation")));
        CV_CHECK(rs.setFilter(QStringLiteral("ttTable = 'COMPUTER' AND ttField = 'COMPNAME'")));
        QCOMPARE(rs.recordCount(), 1L);
        QCOMPARE(rs.value(QStringLiteral("ttTranslation")).toString(), QStringLiteral("Name"));
        CV_CHECK(rs.setFilter(QStringLiteral("ttField = 'compTag' OR ttField = 'periphTag'")));
        QCOMPARE(rs.recordCount(), 2L);
        // Clearing the filter keeps the sort.
        CV_CHECK(rs.setFilter(QString()));
        QStringList order;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            order << rs.value(QStringLiteral("ttTranslation")).toString();
        // The sort goes by table first and by translation within it. The three Computer rows give
        // Name, Tag, User and the two Peripheral rows give Description, Tag. A sort with regard to
        // case would split these groups.
        QCOMPARE(order, (QStringList{QStringLiteral("Name"), QStringLiteral("Tag"), QStringLiteral("User"),
                                     QStringLiteral("Description"), QStringLiteral("Tag")}));
        // Requery sees rows written by others and keeps filter and sort.
        t.exec(QStringLiteral("INSERT INTO tbl_translation (ttTable, ttField, ttTranslation) VALUES ('Computer', 'compAlias', 'Alias')"));
        CV_CHECK(rs.setFilter(QStringLiteral("ttTable = 'computer'")));
        CV_CHECK(rs.requery());
        // The filter lets through the three Computer rows inserted at the start and the new one.
        // The requery leaves the cursor on the first row of the sorted result, and 'Alias' sorts
        // before 'Name'.
        QCOMPARE(rs.recordCount(), 4L);
        QCOMPARE(rs.value(QStringLiteral("ttTranslation")).toString(), QStringLiteral("Alias"));
        // The condition ends after the equals sign, with no value to compare, and is refused with
        // error 3001.
        CV_EXPECT_ERROR(rs.setFilter(QStringLiteral("ttTable = ")), 3001);
    }

    // A filter compares texts as fetched, texts of rows changed here as changed, and
    // tells a Null from an empty text.
    void filterComparesStoredTexts_data() { testdb::addEngineRows(); }
    void filterComparesStoredTexts()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES ('A', 'Ärger'), ('B', ''), ('C', NULL), "
                              "('D', 'ärger – Łódź'), ('E', 'Zoë')"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName FROM Sample ORDER BY sTag"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        // Sets the filter and gives the tags of the rows it lets through, joined by commas. Each
        // call replaces the filter of the call before.
        const auto tags = [&rs](const QString &filter) {
            rs.setFilter(filter);
            return tagsOf(rs).join(QLatin1Char(','));
        };
        QCOMPARE(tags(QStringLiteral("sName = 'ÄRGER'")), QStringLiteral("A"));
        QCOMPARE(tags(QStringLiteral("sName = ''")), QStringLiteral("B"));
        // Unlike in SQL, comparing with Null by the equals sign finds the rows without a value
        // here. B with its empty text is not among them, just as C was not found by the empty text
        // on the line before.
        QCOMPARE(tags(QStringLiteral("sName = Null")), QStringLiteral("C"));
        // Row C is missing from the answer: a Null is not counted as different from a text, as in
        // SQL.
        QCOMPARE(tags(QStringLiteral("sName <> 'zoë'")), QStringLiteral("A,B,D"));
        // The star stands for whatever comes first, so the text only has to end in 'Łódź', with
        // the case of accented letters ignored as well.
        QCOMPARE(tags(QStringLiteral("sName LIKE '*łÓdŹ'")), QStringLiteral("D"));
        // Both ends of the range belong to it, without regard to case. 'Ärger' equals the lower
        // end and 'ärger – Łódź' the upper one; 'Zoë' and the empty text lie outside.
        QCOMPARE(tags(QStringLiteral("sName >= 'ärger' AND sName <= 'ÄRGER – ŁÓDŹ'")), QStringLiteral("A,D"));
        // A row changed through the recordset is filtered by its new value.
        CV_CHECK(rs.setFilter(QString()));
        // The filter is gone and the rows are sorted by tag, so the last row is E. Its name
        // changes from 'Zoë' to 'ärger', and the filter that found only A before now finds E too.
        CV_CHECK(rs.moveLast());
        CV_CHECK(rs.field(1).setValue(QStringLiteral("ärger")));
        CV_CHECK(rs.update());
        QCOMPARE(tags(QStringLiteral("sName = 'ÄRGER'")), QStringLiteral("A,E"));
    }

    void chunks_data() { testdb::addEngineRows(); }
    void chunks()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        QByteArray value(40000, Qt::Uninitialized);
        // The bytes run through all 256 values before they repeat, zero included, for steps of 7
        // reach each remainder of 256. A piece that is cut short, shifted or put in the wrong
        // place would show in the comparison at the end.
        for (int i = 0; i < value.size(); ++i)
            value[i] = char(i * 7);
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sNotes, sPicture FROM Sample"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("sTag")].setValue(QStringLiteral("LOGO")));
        // The first piece replaces whatever the field held, later ones add to it.
        CV_CHECK(rs[QStringLiteral("sPicture")].setValue(QByteArray("old")));
        for (int offset = 0; offset < value.size(); offset += 16384)
            CV_CHECK(rs[QStringLiteral("sPicture")].appendChunk(value.mid(offset, 16384)));
        CV_CHECK(rs[QStringLiteral("sNotes")].setValue(QStringLiteral("xyz")));
        // Reads 'xy' and leaves the reading position inside the value, with 'z' still to come. The
        // appends that follow write the value anew, so the next piece has to start at 'ab' and not
        // at the third letter.
        QCOMPARE(rs[QStringLiteral("sNotes")].getChunk(2).toString(), QStringLiteral("xy"));
        // The first append replaces 'xyz' and the second adds to it, which makes 'abcdef'.
        CV_CHECK(rs[QStringLiteral("sNotes")].appendChunk(QStringLiteral("abc")));
        CV_CHECK(rs[QStringLiteral("sNotes")].appendChunk(QStringLiteral("def")));
        // A value written anew is read in pieces from its start again.
        QCOMPARE(rs[QStringLiteral("sNotes")].getChunk(2).toString(), QStringLiteral("ab"));
        CV_CHECK(rs.update());
        rs.close();

        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sNotes, sPicture FROM Sample"), t.connection()));
        db::Field picture = rs[QStringLiteral("sPicture")];
        QList<qsizetype> sizes;
        QByteArray joined;
        // The end is told by a Null piece, not by a short one: 40000 bytes come as 16384, 16384
        // and 7232, and one more call gives the Null that ends the loop.
        for (QVariant piece = picture.getChunk(16384); !db::isNull(piece); piece = picture.getChunk(16384)) {
            sizes << piece.toByteArray().size();
            joined += piece.toByteArray();
        }
        QCOMPARE(sizes, (QList<qsizetype>{16384, 16384, 7232}));
        QCOMPARE(joined, value);
        QCOMPARE(rs[QStringLiteral("sNotes")].getChunk(4).toString(), QStringLiteral("abcd"));
        // Each of these calls makes a new Field, yet this one goes on where the last one stopped.
        // The reading position is thus kept with the recordset's row and not in the Field object.
        QCOMPARE(rs[QStringLiteral("sNotes")].getChunk(4).toString(), QStringLiteral("ef"));
        QVERIFY(db::isNull(rs[QStringLiteral("sNotes")].getChunk(4)));
    }

    // A long value read in many pieces grows where it lies, as a buffer does: the bytes
    // moved while it grows stay a small multiple of the value, never the square of the
    // number of pieces (a 64 MB picture joined piece by piece copied 128 GB before).
    void chunksGrowInPlace_data() { testdb::addEngineRows(); }
    void chunksGrowInPlace()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sNotes, sPicture FROM Sample"), t.connection(), db::adOpenKeyset,
                         db::adLockOptimistic));
        CV_CHECK(rs.addNew());
        // 4096 pieces of 16384 bytes make a picture of 64 MB, and 1024 pieces of as many
        // characters make a text of 16 million characters.
        for (const auto &[column, pieces] : {std::pair{QStringLiteral("sPicture"), 4096}, std::pair{QStringLiteral("sNotes"), 1024}}) {
            db::Field field = rs[column];
            const bool text = column == QLatin1String("sNotes");
            // Starts from an empty value rather than a Null, so that the address taken before the
            // first piece belongs to a real value.
            CV_CHECK(field.setValue(text ? QVariant(QStringLiteral("")) : QVariant(QByteArray(""))));
            // Where the value's bytes lie after each piece: a move copies all before it.
            const auto where = [&field, text] {
                // The variant shares its data with the value in the field, as Qt's strings and
                // byte arrays do, so the address is that of the field's own buffer. It is only
                // compared and not read through, because v is gone when the lambda returns. It has
                // to be gone: a copy still alive would force the next append to move the data.
                const QVariant v = field.value();
                return text ? static_cast<const void *>(static_cast<const QString *>(v.constData())->constData())
                            : static_cast<const void *>(static_cast<const QByteArray *>(v.constData())->constData());
            };
            qint64 moved = 0, length = 0;
            const void *at = where();
            for (int i = 0; i < pieces; ++i) {
                const QByteArray piece(16384, char('a' + i % 26));
                CV_CHECK(field.appendChunk(text ? QVariant(QString::fromLatin1(piece)) : QVariant(piece)));
                const void *now = where();
                // A new address means that the value was copied to another place, and the copy
                // took in what was there before this piece. That is why the old length is added,
                // before the piece is counted in.
                if (now != at)
                    moved += length;
                at = now;
                length += piece.size();
            }
            const QVariant whole = field.value();
            QCOMPARE(text ? whole.toString().size() : whole.toByteArray().size(), length);
            // The last piece consists of one letter, 'n' for the picture, as 4095 % 26 is 13, and
            // 'j' for the text, as 1023 % 26 is 9. Together with the length it shows that the end
            // of the value arrived.
            QCOMPARE(text ? whole.toString().at(length - 1).toLatin1() : whole.toByteArray().back(),
                     char('a' + (pieces - 1) % 26));
            // A buffer that doubles when it is full copies 1 + 2 + 4 and so on, less than twice
            // the final length, so 4 leaves room for other ways of growing. Copying at each of the
            // 4096 pieces would come to about 2047 times the length.
            QVERIFY2(moved <= 4 * length, qPrintable(QStringLiteral("%1: %2 bytes moved for a value of %3")
                                                         .arg(column).arg(moved).arg(length)));
        }
        // Growing the value is all that is tested. The cancel keeps the big row from being written
        // to the database.
        CV_CHECK(rs.cancelUpdate());
    }

    void batchUpdate_data() { testdb::addEngineRows(); }
    void batchUpdate()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A"), QStringLiteral("B")});
        db::Recordset rs;
        rs.setCursorLocation(db::adUseClient);
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sCount FROM Sample ORDER BY sTag"), t.connection(), db::adOpenStatic,
                         db::adLockBatchOptimistic));
        // Makes one change of each kind before anything is sent: an edit of A, the deletion of B
        // and the new row C. In this lock mode update only sets the change aside.
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(1));
        CV_CHECK(rs.update());
        rs.moveNext();
        CV_CHECK(rs.deleteRecord());
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("sTag")].setValue(QStringLiteral("C")));
        CV_CHECK(rs.update());
        // Nothing reached the database yet.
        db::Recordset check;
        CV_CHECK(check.open(QStringLiteral("SELECT sTag, sCount FROM Sample ORDER BY sTag"), t.connection()));
        QCOMPARE(tagsOf(check), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        // Takes back all three changes at once: B is there again, C is gone, and the next check
        // finds the count of A Null again.
        CV_CHECK(rs.cancelBatch());
        QCOMPARE(tagsOf(rs), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        rs.moveFirst();
        QVERIFY(rs.field(QStringLiteral("sCount")).isNull());

        // The second round leaves out the calls to update. Moving away keeps the edit of A, and
        // updateBatch takes in the new row C although it is still being edited.
        CV_CHECK(rs[QStringLiteral("sCount")].setValue(5));
        rs.moveLast();
        CV_CHECK(rs.deleteRecord());
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("sTag")].setValue(QStringLiteral("C")));
        CV_CHECK(rs.updateBatch());
        check.requery();
        QCOMPARE(tagsOf(check), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        check.moveFirst();
        QCOMPARE(check.value(QStringLiteral("sCount")).toInt(), 5);
    }

    // A kept change is written however small: a change of case only, and a picture
    // whose bytes read alike as text.
    void batchWritesCaseAndByteChanges_data() { testdb::addEngineRows(); }
    void batchWritesCaseAndByteChanges()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        // Neither 0xff nor 0xfe can occur in UTF-8, so read as text both become the same
        // replacement character and the two values look equal. Only a comparison of the bytes
        // finds the change.
        const QByteArray before("\xff\xfe\x01", 3), after("\xfe\xff\x01", 3);
        db::Recordset rs;
        rs.setCursorLocation(db::adUseClient);
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName, sPicture FROM Sample"), t.connection(), db::adOpenStatic,
                         db::adLockBatchOptimistic));
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("sTag")].setValue(QStringLiteral("A")));
        CV_CHECK(rs[QStringLiteral("sName")].setValue(QStringLiteral("hp laserjet")));
        CV_CHECK(rs[QStringLiteral("sPicture")].setValue(before));
        CV_CHECK(rs.updateBatch());
        rs.close();

        // Opened again, so that the values stored count as the ones read and the batch has to
        // notice the two small differences itself.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, sName, sPicture FROM Sample"), t.connection(), db::adOpenStatic,
                         db::adLockBatchOptimistic));
        CV_CHECK(rs[QStringLiteral("sName")].setValue(QStringLiteral("HP LaserJet")));
        CV_CHECK(rs[QStringLiteral("sPicture")].setValue(after));
        CV_CHECK(rs.update());
        CV_CHECK(rs.updateBatch());
        db::Recordset check;
        CV_CHECK(check.open(QStringLiteral("SELECT sName, sPicture FROM Sample"), t.connection()));
        QCOMPARE(check.value(QStringLiteral("sName")).toString(), QStringLiteral("HP LaserJet"));
        QCOMPARE(check.value(QStringLiteral("sPicture")).toByteArray(), after);
    }

    void readOnlyAndJoinsRefuseChanges_data() { testdb::addEngineRows(); }
    void readOnlyAndJoinsRefuseChanges()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertTags(t, {QStringLiteral("A")});
        db::Recordset rs;
        // Opened without naming a lock type, the recordset is read-only, and already the
        // assignment is refused, not just the update.
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample"), t.connection()));
        CV_EXPECT_ERROR(rs[QStringLiteral("sName")].setValue(QStringLiteral("x")), db::err::NotSupported);
        rs.close();
        // Here a lock that allows changes is asked for, but a grouped row stands for any number of
        // table rows, so there is none to write back to. Reading it works as usual.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag, count(*) AS n FROM Sample GROUP BY sTag"), t.connection(),
                         db::adOpenKeyset, db::adLockOptimistic));
        // PostgreSQL counts in 64-bit numbers, yet the field has to report the same integer type
        // as on the other engine.
        QCOMPARE(rs.field(QStringLiteral("n")).type(), 3);
        QCOMPARE(rs.value(QStringLiteral("n")).toInt(), 1);
        CV_EXPECT_ERROR(rs[QStringLiteral("sTag")].setValue(QStringLiteral("x")), db::err::NotSupported);
    }

    void statistics_data() { testdb::addEngineRows(); }
    void statistics()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        // The mean of 2, 4, 4 and 6 is 4 and the squared distances add up to 4 + 0 + 0 + 4 = 8.
        // Divided by 3 for a sample that gives 8/3 for Var, and divided by 4 for the whole
        // population it gives 2 for VarP. StDev and StDevP are the square roots.
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sRatio) VALUES ('A', 2), ('B', 4), ('C', 4), ('D', 6)"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT StDev(sRatio) AS s, Var(sRatio) AS v, StDevP(sRatio) AS sp, VarP(sRatio) AS vp FROM Sample"),
                         t.connection()));
        QCOMPARE(rs.value(QStringLiteral("v")).toDouble(), 8.0 / 3.0);
        QCOMPARE(rs.value(QStringLiteral("s")).toDouble(), std::sqrt(8.0 / 3.0));
        QCOMPARE(rs.value(QStringLiteral("vp")).toDouble(), 2.0);
        QCOMPARE(rs.value(QStringLiteral("sp")).toDouble(), std::sqrt(2.0));
    }

    void nullsSortFirst_data() { testdb::addEngineRows(); }
    void nullsSortFirst()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sName) VALUES ('A', 'm'), ('B', NULL), ('C', 'a')"));
        const db::Dialect &d = t.connection().dialect();
        db::Recordset rs;
        // Left to themselves the engines differ, for SQLite puts Nulls first in rising order and
        // PostgreSQL puts them last. The term has to come from the dialect so that lists look
        // alike on both.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample ORDER BY ") + d.orderTerm(QStringLiteral("sName")), t.connection()));
        QCOMPARE(tagsOf(rs), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        rs.close();
        // In falling order the Null comes last: it counts as smaller than every text, so the order
        // is exactly reversed.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample ORDER BY ") + d.orderTerm(QStringLiteral("sName"), true), t.connection()));
        QCOMPARE(tagsOf(rs), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    }

    void literalsFromDialect_data() { testdb::addEngineRows(); }
    void literalsFromDialect()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        const db::Dialect &d = t.connection().dialect();
        const QDateTime when(QDate(2004, 2, 29), QTime(23, 59, 1));
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sDate, sRatio, sFlag) VALUES (%1, %2, %3, %4)")
                   .arg(d.textLiteral(QStringLiteral("It's")), d.dateLiteral(when), d.numberLiteral(1.5), d.flagLiteral(true)));
        t.exec(QStringLiteral("INSERT INTO Sample (sTag, sFlag) VALUES ('no', %1)").arg(d.flagLiteral(false)));
        db::Recordset rs;
        // The date literal without a time means midnight at the start of that day. The row's
        // 23:59:01 on the same day is later, so it is found only if the time was stored and is
        // compared.
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM Sample WHERE %1 AND sDate > %2 AND sRatio < %3")
                             .arg(d.flagTest(QStringLiteral("sFlag"), true), d.dateLiteral(QDate(2004, 2, 29)), d.numberLiteral(2.0)),
                         t.connection()));
        QCOMPARE(tagsOf(rs), QStringList{QStringLiteral("It's")});
        rs.moveFirst();
        QCOMPARE(rs.value(QStringLiteral("sDate")).toDateTime(), when);
        QCOMPARE(rs.value(QStringLiteral("sFlag")).toBool(), true);
        rs.close();
        // Both rows have a flag, one true and one false, so a test for false must leave out the
        // row found before.
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample WHERE ") + d.flagTest(QStringLiteral("sFlag"), false), t.connection()));
        QCOMPARE(tagsOf(rs), QStringList{QStringLiteral("no")});
        rs.close();
        // A money value written and compared through number literals matches exactly.
        t.exec(QStringLiteral("UPDATE Sample SET sPrice = %1 WHERE sTag = 'no'").arg(d.numberLiteral(12.34)));
        CV_CHECK(rs.open(QStringLiteral("SELECT sTag FROM Sample WHERE sPrice = %1").arg(d.numberLiteral(12.34)), t.connection()));
        QCOMPARE(tagsOf(rs), QStringList{QStringLiteral("no")});
        rs.close();
        // Money worked out in SQL reads back as the amount, not as a binary fraction near it.
        t.exec(QStringLiteral("UPDATE Sample SET sPrice = %1 + %2 WHERE sTag = 'no'").arg(d.numberLiteral(0.1), d.numberLiteral(0.2)));
        CV_CHECK(rs.open(QStringLiteral("SELECT sPrice FROM Sample WHERE sTag = 'no'"), t.connection()));
        const double amount = rs.value(QStringLiteral("sPrice")).toDouble();
        QVERIFY2(amount == 0.3, qPrintable(QString::number(amount, 'g', 17))); // exactly, not within QCOMPARE's margin
    }

    // Queries come from the server in binary form unless a column has a type read only
    // as text; both ways give the same values.
    void serverFormsAgree_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }
    void serverFormsAgree()
    {
        CV_OPEN_TEST_DB(t);
        // One column for each type with a binary form of its own, a Null among them. The small
        // number and the negative one with decimals try a numeric on both sides of zero.
        const QString columns = QStringLiteral(
            "true AS b, DATE '2003-07-14' AS d, TIMESTAMP '1999-12-31 23:59:58' AS ts, -12345.6789::numeric AS n, "
            "0.000123::numeric AS small, 'Ünïcode'::citext AS c, 7::int2 AS i2, 70000::int8 AS i8, 2.5::float4 AS f4, "
            "'\\x00ff'::bytea AS by, NULL::int4 AS nothing");
        db::Recordset binary, text;
        CV_CHECK(binary.open(QStringLiteral("SELECT ") + columns, t.connection()));
        // The same columns with an interval added at the end, which makes the whole result come as
        // text. As the extra column is last, the index of a column is the same in both results.
        CV_CHECK(text.open(QStringLiteral("SELECT ") + columns + QStringLiteral(", interval '1 day' AS forcesText"), t.connection()));
        for (int i = 0; i < binary.fieldCount(); ++i) {
            const QVariant a = binary.field(i).value(), b = text.field(i).value();
            // Nulls are compared through isNull, because two Null variants need not be equal if
            // they carry different types.
            QVERIFY2(a == b || (db::isNull(a) && db::isNull(b)),
                     qPrintable(QStringLiteral("%1: %2 / %3").arg(binary.field(i).name(), a.toString(), b.toString())));
        }
        QCOMPARE(binary.value(QStringLiteral("ts")).toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)));
        QCOMPARE(binary.value(QStringLiteral("n")).toDouble(), -12345.6789);
        QCOMPARE(binary.value(QStringLiteral("small")).toDouble(), 0.000123);
        QCOMPARE(binary.value(QStringLiteral("c")).toString(), QStringLiteral("Ünïcode"));
        QCOMPARE(binary.value(QStringLiteral("by")).toByteArray(), QByteArray("\x00\xff", 2));
        QCOMPARE(text.value(QStringLiteral("forcesText")).toString(), QStringLiteral("1 day"));
    }

    // Values at the ends of what the engines hold are read as themselves, through a
    // recordset and through a list's forward reader alike: an infinite or undefined
    // number as that double, a date beyond the far years as that date, and an
    // infinite date, which no date value can hold, as the engine's own text for it.
    // None comes out as another number or another date.
    void valuesReadAsThemselves_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column"); // of Sample, where the value is stored; empty: computed
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("expected");
        const double infinity = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QString computed;
        const QString sqlite = QStringLiteral("sqlite"), postgres = QStringLiteral("postgres");
        // Builds the name of the row from the engine and the case, so the same words can be used
        // for both engines. The literal is SQL and is placed in the statement unchanged.
        auto row = [](const char *name, const QString &engine, const QString &column, const char *literal,
                      const QVariant &expected) {
            QTest::addRow("%s %s", qPrintable(engine), name) << engine << column << QString::fromUtf8(literal) << expected;
        };
        row("numeric infinity", postgres, computed, "'Infinity'::numeric", infinity);
        row("numeric -infinity", postgres, computed, "'-Infinity'::numeric", -infinity);
        row("numeric NaN", postgres, computed, "'NaN'::numeric", nan);
        row("money NaN", postgres, QStringLiteral("sPrice"), "'NaN'", nan);
        row("real infinity", postgres, QStringLiteral("sRatio"), "'Infinity'", infinity);
        row("real -infinity", postgres, QStringLiteral("sRatio"), "'-Infinity'", -infinity);
        row("date infinity", postgres, computed, "'infinity'::date", QStringLiteral("infinity"));
        row("date -infinity", postgres, computed, "'-infinity'::date", QStringLiteral("-infinity"));
        row("timestamp infinity", postgres, QStringLiteral("sDate"), "'infinity'", QStringLiteral("infinity"));
        row("timestamp -infinity", postgres, QStringLiteral("sDate"), "'-infinity'", QStringLiteral("-infinity"));
        row("zoned infinity", postgres, computed, "'infinity'::timestamptz", QStringLiteral("infinity"));
        row("zoned -infinity", postgres, computed, "'-infinity'::timestamptz", QStringLiteral("-infinity"));
        // The year lies past the last one a timestamp can hold on the server, so the date must not
        // be turned into a timestamp on the way.
        row("date in year 300000", postgres, computed, "'300000-01-01'::date",
            QDateTime(QDate(300000, 1, 1), QTime(0, 0)));
        row("last date", postgres, computed, "'5874897-12-31'::date", QDateTime(QDate(5874897, 12, 31), QTime(0, 0)));
        row("last timestamp", postgres, QStringLiteral("sDate"), "'294276-12-31 23:59:59'",
            QDateTime(QDate(294276, 12, 31), QTime(23, 59, 59)));
        // QDate has no year 0, and its year -4713 is the year 4713 BC of the server's literal.
        row("first date", postgres, computed, "'4713-01-01 BC'::date", QDateTime(QDate(-4713, 1, 1), QTime(0, 0)));
        // 9e999 is too large for a double, and SQLite takes such a number as infinity. It has no
        // literal of its own for that.
        row("number infinity", sqlite, computed, "9e999", infinity);
        row("number -infinity", sqlite, computed, "-9e999", -infinity);
        row("real infinity", sqlite, QStringLiteral("sRatio"), "9e999", infinity);
        // SQLite lets a column hold values of another kind than it was declared with. The value
        // has to come out as the double that is stored, not be forced into the integer of the
        // column's type.
        row("integer field holding infinity", sqlite, QStringLiteral("sCount"), "9e999", infinity);
        row("integer field holding -infinity", sqlite, QStringLiteral("sCount"), "-9e999", -infinity);
        row("integer field holding 1e300", sqlite, QStringLiteral("sCount"), "1e300", 1e300);
        row("date field holding infinity", sqlite, QStringLiteral("sDate"), "'infinity'", QStringLiteral("infinity"));
    }
    void valuesReadAsThemselves()
    {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        QFETCH(QVariant, expected);
        CV_OPEN_TEST_DB(t);
        createSample(t);
        // A literal without a column is computed by the query itself. With a column it is stored
        // first and read from the table, so that the declared type of the column plays its part as
        // well.
        QString sql = QStringLiteral("SELECT %1 AS v").arg(literal);
        if (!column.isEmpty()) {
            t.exec(QStringLiteral("INSERT INTO Sample (sTag, %1) VALUES ('A', %2)").arg(column, literal));
            sql = QStringLiteral("SELECT %1 AS v FROM Sample").arg(column);
        }
        // Used for both ways of reading, so that they have to agree. The type of the variant is
        // compared first, because a number read as a text, or an infinite date turned into some
        // date, could otherwise pass through a conversion.
        const auto check = [&expected](const QVariant &v, bool parts, const QDate &date, const QTime &time) {
            // NaN is not equal to itself, so it needs a question of its own in place of a
            // comparison.
            const bool nan = expected.typeId() == QMetaType::Double && std::isnan(expected.toDouble());
            QVERIFY2(v.typeId() == expected.typeId(), qPrintable(QStringLiteral("read %1 of type %2")
                                                                     .arg(v.toString(), QLatin1String(v.typeName()))));
            if (nan)
                QVERIFY(std::isnan(v.toDouble()));
            else if (expected.typeId() == QMetaType::QDateTime)
                QCOMPARE(QPair(v.toDateTime().date(), v.toDateTime().time()),
                         QPair(expected.toDateTime().date(), expected.toDateTime().time()));
            else
                QCOMPARE(v, expected);
            // Only a date is given in its parts; anything else is left to the value.
            QCOMPARE(parts, expected.typeId() == QMetaType::QDateTime);
            // Date and time are compared as they stand on the clock. Comparing QDateTime values
            // would compare moments, which also depend on the time zone.
            if (parts)
                QCOMPARE(QPair(date, time), QPair(expected.toDateTime().date(), expected.toDateTime().time()));
        };
        QDate date;
        QTime time;
        db::Recordset rs;
        CV_CHECK(rs.open(sql, t.connection()));
        QVariant v;
        bool parts = false;
        CV_CHECK(v = rs.field(0).value());
        CV_CHECK(parts = rs.field(0).dateParts(date, time));
        check(v, parts, date, time);
        // A failed check inside the lambda returns from the lambda alone. Without this line the
        // test would go on to the forward reader and report the same fault a second time.
        if (QTest::currentTestFailed())
            return;
        rs.close();

        db::ForwardReader reader;
        CV_CHECK(reader.open(sql, t.connection(), 10));
        // read(0) asks for nothing new and hands out the rows already fetched at open, here the
        // only one.
        const db::Stretch first = reader.read(0);
        QCOMPARE(first.rowCount(), 1);
        const db::RowReader row(first, 0);
        CV_CHECK(v = row.value(0));
        CV_CHECK(parts = row.dateParts(0, date, time));
        check(v, parts, date, time);
    }

    // A read-only recordset opened with adAsyncFetch fetches its first CacheSize rows
    // at open and the rest when a call needs them, reading the same rows as one that
    // fetches all at open. Without the option, or when rows may change, every row is
    // fetched at open.
    void fetchesTheRestWhenNeeded_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("atOpen");
        // Each call needs more than the first ten rows, except 'another statement', which makes
        // the recordset finish its reading because the connection is wanted for something else,
        // and 'close', which gives the rest up.
        const char *const calls[] = {"recordCount", "moveLast", "eof", "absolutePosition", "filter", "sort",
                                     "reader past the first rows", "another statement", "close"};
        for (const QString &engine : testdb::engines()) {
            for (const char *call : calls)
                QTest::addRow("%s %s", qPrintable(engine), call) << engine << QString::fromLatin1(call) << 10;
            QTest::addRow("%s not asked", qPrintable(engine)) << engine << QStringLiteral("recordCount") << 120;
            QTest::addRow("%s updatable", qPrintable(engine)) << engine << QStringLiteral("updatable") << 120;
        }
    }
    void fetchesTheRestWhenNeeded()
    {
        QFETCH(QString, call);
        QFETCH(int, atOpen);
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertCounted(t, 120);
        db::Connection &c = t.connection();
        // The counter belongs to the connection and goes on rising, so only the difference from
        // here on says what this recordset fetched.
        const long long before = c.rowsFetched();
        db::Recordset rs;
        rs.setCacheSize(10);
        const QString sql = QStringLiteral("SELECT sTag, sName, sCount FROM Sample ORDER BY sCount");
        if (call == QLatin1String("updatable"))
            CV_CHECK(rs.open(sql, c, db::adOpenKeyset, db::adLockOptimistic, db::adAsyncFetch));
        else
            CV_CHECK(rs.open(sql, c, db::adOpenKeyset, db::adLockReadOnly, atOpen == 10 ? db::adAsyncFetch : -1));
        // Either 10 rows or all 120 have been fetched at this point, before any call that could
        // need more. Reading the first row on the next line must not need any.
        QCOMPARE(c.rowsFetched() - before, atOpen);
        QCOMPARE(rs.value(QStringLiteral("sTag")).toString(), QStringLiteral("T1001"));

        const auto count = [](db::Recordset &r) { return r.field(QStringLiteral("sCount")).value().toInt(); };
        if (call == QLatin1String("recordCount") || call == QLatin1String("updatable")) {
            QCOMPARE(rs.recordCount(), 120L);
        } else if (call == QLatin1String("moveLast")) {
            rs.moveLast();
            QCOMPARE(count(rs), 120);
        } else if (call == QLatin1String("eof")) {
            int rows = 0;
            for (; !rs.eof(); rs.moveNext())
                QCOMPARE(count(rs), ++rows);
            QCOMPARE(rows, 120);
        } else if (call == QLatin1String("absolutePosition")) {
            // Ten moves from the first row lead to the eleventh, the first one that was not
            // fetched at open.
            for (int i = 0; i < 10; ++i)
                rs.moveNext();
            QCOMPARE(rs.absolutePosition(), 11L);
            QCOMPARE(count(rs), 11);
        } else if (call == QLatin1String("filter")) {
            rs.setFilter(QStringLiteral("sCount > 115"));
            QCOMPARE(tagsOf(rs), (QStringList{"T1116", "T1117", "T1118", "T1119", "T1120"}));
        } else if (call == QLatin1String("sort")) {
            // A falling order begins with the row fetched last, so the rest has to be read before
            // the cursor can stand on its first row.
            rs.setSort(QStringLiteral("sCount DESC"));
            QCOMPARE(count(rs), 120);
        } else if (call == QLatin1String("reader past the first rows")) {
            // Position 100 is the row with count 101. Position 120 is one past the end, and it can
            // be refused only once the rest has been read and the end is known.
            QCOMPARE(db::RowReader(rs, 100).value(2).toInt(), 101);
            CV_EXPECT_ERROR(db::RowReader(rs, 120), db::err::BofOrEof);
        } else if (call == QLatin1String("another statement")) {
            // The rows are those of the moment of the open, before the statement ran.
            c.execute(QStringLiteral("UPDATE Sample SET sName = 'changed'"));
            // The last row was not fetched when the UPDATE came, so the old name shows that it was
            // read before the change and not after it.
            QCOMPARE(db::RowReader(rs, 119).value(1).toString(), QStringLiteral("name 120"));
        } else if (call == QLatin1String("close")) {
            rs.close();
            // Closing does not fetch the other 110 rows. The test ends here, since the check below
            // expects all of them.
            QCOMPARE(c.rowsFetched() - before, 10);
            return;
        }
        // The total is exactly 120, so the first ten rows were not fetched a second time along
        // with the rest.
        QCOMPARE(c.rowsFetched() - before, 120);
    }

    // While its rest is still to be fetched, a recordset disturbs nothing else on the
    // connection: a write made meanwhile is committed at once for everyone, as is the
    // connection's own transaction; the read ends at close, so other connections can
    // write.
    void partlyFetchedLeavesTheConnectionAlone_data() { testdb::addEngineRows(); }
    void partlyFetchedLeavesTheConnectionAlone()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertCounted(t, 120);
        auto other = t.connect();
        db::Recordset rs;
        CV_CHECK(openInStretches(rs, t));
        // At this moment 110 rows are still unread. The statement has to run and be committed
        // although the recordset's own read is not finished, and the other connection then sees
        // the change at once.
        CV_CHECK(t.connection().execute(QStringLiteral("UPDATE Sample SET sName = 'seen' WHERE sCount = 1")));
        QVERIFY(!t.connection().inTransaction());
        QCOMPARE(db::textRows(*other, QStringLiteral("SELECT sName FROM Sample WHERE sCount = 1")).at(0).at(0),
                 QStringLiteral("seen"));
        QCOMPARE(rs.recordCount(), 120L);
        // The recordset keeps showing its row as it was at open, although the table now says
        // 'seen'.
        QCOMPARE(rs.value(QStringLiteral("sName")).toString(), QStringLiteral("name 1"));

        // The rest was read by the checks above. The requery starts a new read that is again only
        // partly done, so the transaction below meets the same situation.
        CV_CHECK(rs.requery());
        CV_CHECK(t.connection().beginTrans());
        CV_CHECK(t.connection().execute(QStringLiteral("UPDATE Sample SET sName = 'in a transaction' WHERE sCount = 2")));
        CV_CHECK(t.connection().commitTrans());
        QCOMPARE(db::textRows(*other, QStringLiteral("SELECT sName FROM Sample WHERE sCount = 2")).at(0).at(0),
                 QStringLiteral("in a transaction"));

        // Once more partly fetched, and this time closed before the rest is read. The write on the
        // other connection then succeeds only if the close has really ended the read.
        CV_CHECK(rs.requery());
        rs.close();
        QVERIFY(!t.connection().inTransaction());
        CV_CHECK(other->execute(QStringLiteral("UPDATE Sample SET sName = 'other' WHERE sCount = 3")));
        QCOMPARE(db::textRows(t.connection(), QStringLiteral("SELECT sName FROM Sample WHERE sCount = 3")).at(0).at(0),
                 QStringLiteral("other"));
    }

    // A fetch that fails after the first rows is an error of the call that needed
    // the rest, and of every later one: the rows fetched are never taken for all of
    // them. The connection goes on working.
    void failedFetchOfTheRestIsAnError_data() { testdb::addEngineRows(); }
    void failedFetchOfTheRestIsAnError()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertCounted(t, 120);
        // Row 101 and after cannot be computed: a division by zero on PostgreSQL, the
        // absolute value of the least whole number on SQLite.
        const QString failing = t.isPostgres() ? QStringLiteral("1 / CASE WHEN sCount > 100 THEN 0 ELSE 1 END")
                                               : QStringLiteral("abs(-9223372036854775807 - (sCount > 100))");
        db::Recordset rs;
        // The query has no ORDER BY: a sort may work through the whole table before it gives the
        // first row, and the error could then come at the open instead of after the first ten
        // rows.
        CV_CHECK(openInStretches(rs, t, QStringLiteral("SELECT sTag, %1 AS x FROM Sample").arg(failing)));
        QCOMPARE(rs.value(QStringLiteral("sTag")).toString(), QStringLiteral("T1001"));
        // The engines report different numbers for this failure, so the first one is kept and the
        // later calls are compared with it. Zero means that no error came.
        long first = 0;
        try {
            rs.recordCount();
        } catch (const db::Error &e) {
            first = e.number();
        }
        QVERIFY(first != 0);
        // The failed read is not tried again and not forgotten: asking once more gives the same
        // error instead of a count of the rows that did arrive.
        CV_EXPECT_ERROR(rs.recordCount(), first);
        CV_EXPECT_ERROR(rs.moveLast(), first);
        for (int i = 0; i < 10; ++i)
            rs.moveNext();
        // Ten moves lead past the rows fetched. An answer of true here would let a loop over the
        // rows end as if the table had ten of them, so the question itself has to fail.
        CV_EXPECT_ERROR(rs.eof(), first);
        QVERIFY(!t.connection().inTransaction());
        QCOMPARE(db::textRows(t.connection(), QStringLiteral("SELECT count(*) FROM Sample")).at(0).at(0),
                 QStringLiteral("120"));
        rs.close();
    }

    // A forward reader gives the first rows at open and then each stretch when asked,
    // every row once and in order, a stretch never longer than asked; a stretch read
    // before stays whole while later ones are read (also on another thread), and the
    // end is an empty stretch, again and again. Inside a transaction every row comes
    // at open. Another statement on the connection first reads the rest into the last
    // stretch handed out; closing early frees the connection for other writers.
    void forwardReaderReadsEveryRowOnce_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("how");
        for (const QString &engine : testdb::engines()) {
            // The 120 rows come as 10 at open, then four stretches of 25 and a last one of 10.
            QTest::addRow("%s stretches", qPrintable(engine)) << engine << 120 << QStringLiteral("stretches");
            // 110 is 10 + 4 * 25, so the last full stretch ends with the last row. The reader
            // cannot tell the end from a short stretch then and has to give an empty one next.
            QTest::addRow("%s stretches ending on the last row", qPrintable(engine)) << engine << 110 << QStringLiteral("stretches");
            QTest::addRow("%s fewer rows than the first", qPrintable(engine)) << engine << 7 << QStringLiteral("stretches");
            QTest::addRow("%s no rows", qPrintable(engine)) << engine << 0 << QStringLiteral("stretches");
            QTest::addRow("%s in a transaction", qPrintable(engine)) << engine << 120 << QStringLiteral("transaction");
            QTest::addRow("%s another statement", qPrintable(engine)) << engine << 120 << QStringLiteral("statement");
            QTest::addRow("%s closed early", qPrintable(engine)) << engine << 120 << QStringLiteral("close");
            // Statements a server may read otherwise than most: ending with a semicolon
            // or a comment, or with a column it sends only as text.
            QTest::addRow("%s ending with a semicolon", qPrintable(engine)) << engine << 120 << QStringLiteral("semicolon");
            QTest::addRow("%s ending with a comment", qPrintable(engine)) << engine << 120 << QStringLiteral("comment");
            QTest::addRow("%s a column read as text", qPrintable(engine)) << engine << 120 << QStringLiteral("text column");
        }
    }
    void forwardReaderReadsEveryRowOnce()
    {
        QFETCH(int, rows);
        QFETCH(QString, how);
        CV_OPEN_TEST_DB(t);
        createSample(t);
        // insertCounted would add a row even for 0, so it is not called for the empty case.
        if (rows > 0)
            insertCounted(t, rows);
        db::Connection &c = t.connection();
        auto other = t.connect();
        // The transaction has to be open before the reader is, since that is what makes it read
        // everything at open.
        if (how == QLatin1String("transaction"))
            CV_CHECK(c.beginTrans());
        const long long before = c.rowsFetched();
        QString sql = QStringLiteral("SELECT sTag, sName, sCount FROM Sample ORDER BY sCount");
        if (how == QLatin1String("semicolon"))
            sql += QLatin1Char(';');
        else if (how == QLatin1String("comment"))
            sql += QStringLiteral(" -- by count");
        else if (how == QLatin1String("text column"))
            sql.replace(QStringLiteral(" FROM"), t.isPostgres() ? QStringLiteral(", sCount * interval '1 day' AS span FROM")
                                                                : QStringLiteral(", sCount || ' days' AS span FROM"));
        db::ForwardReader reader;
        CV_CHECK(reader.open(sql, c, 10));
        QCOMPARE(reader.fieldCount(), how == QLatin1String("text column") ? 4 : 3);
        QCOMPARE(reader.fieldName(1).toLower(), QStringLiteral("sname"));
        QCOMPARE(reader.fieldType(2), int(db::adType::Integer));
        // Checked before the first read call, so the count shows what the open alone fetched: all
        // rows inside a transaction, otherwise 10, or fewer if there are fewer.
        QCOMPARE(c.rowsFetched() - before, how == QLatin1String("transaction") ? rows : std::min(rows, 10));

        // Runs on from one stretch to the next. The rows are sorted by sCount, which counts from
        // 1, so a row left out, given twice or out of order makes the two numbers differ.
        int seen = 0;
        const auto check = [&seen](const db::Stretch &s) {
            for (int r = 0; r < s.rowCount(); ++r) {
                const db::RowReader row(s, r);
                ++seen;
                QCOMPARE(row.value(2).toInt(), seen);
                QString name;
                bool ascii = false;
                QVERIFY(row.appendText(1, name, ascii));
                QCOMPARE(name, QStringLiteral("name %1").arg(seen));
            }
        };
        db::Stretch first = reader.read(0);
        QCOMPARE(first.rowCount(), how == QLatin1String("transaction") ? rows : std::min(rows, 10));
        if (how == QLatin1String("statement")) {
            // The reader has to finish before this statement can run, and the 110 rows still to
            // come are added to the stretch already handed out. It grows from 10 rows to 120, and
            // the check below finds the old names in it.
            CV_CHECK(c.execute(QStringLiteral("UPDATE Sample SET sName = 'changed'")));
            QCOMPARE(first.rowCount(), rows);
        } else if (how == QLatin1String("close")) {
            reader.close();
            // Dropping the stretch as well leaves nothing of the read behind when the other
            // connection writes.
            first = db::Stretch();
            CV_CHECK(other->execute(QStringLiteral("UPDATE Sample SET sName = 'other' WHERE sCount = 3")));
            QCOMPARE(db::textRows(c, QStringLiteral("SELECT sName FROM Sample WHERE sCount = 3")).at(0).at(0),
                     QStringLiteral("other"));
            // A reader that has been closed answers like one at its end, with an empty stretch and
            // not with an error.
            QVERIFY(reader.read(25).isEmpty());
            return;
        }
        CV_CHECK(check(first));
        db::Stretch held = std::move(first);
        for (;;) {
            // The stretch before is read on another thread meanwhile, and stays as it was.
            std::thread before([&held] {
                for (int r = 0; r < held.rowCount(); ++r)
                    db::RowReader(held, r).value(1);
            });
            db::Stretch next;
            // Taken before the next read. A reader that added to an old stretch, or reused its
            // memory, would be noticed by the comparison after the join.
            const int heldRows = held.rowCount();
            CV_CHECK(next = reader.read(25));
            // The thread uses held, so it has to end before held is replaced at the foot of the
            // loop.
            before.join();
            QCOMPARE(held.rowCount(), heldRows);
            QVERIFY(next.rowCount() <= 25);
            if (next.isEmpty())
                break;
            CV_CHECK(check(next));
            held = std::move(next);
        }
        // Together with the running comparison in check this proves that the stretches gave all
        // the rows. The connection's counter two lines on shows that none was fetched twice.
        QCOMPARE(seen, rows);
        QVERIFY(reader.read(25).isEmpty());
        QCOMPARE(c.rowsFetched() - before, rows);
        if (how == QLatin1String("transaction"))
            CV_CHECK(c.commitTrans());
        QVERIFY(!c.inTransaction());
        // The reader is still open here but has reached its end, and that is enough to let other
        // connections write.
        CV_CHECK(other->execute(QStringLiteral("UPDATE Sample SET sName = 'other' WHERE sCount = 1")));
    }

    // A read that fails after its first rows is an error of the stretch that meets
    // it; the rows before stay as read, the reader then gives nothing more, and the
    // connection goes on working.
    void forwardReaderFailureEndsTheRead_data() { testdb::addEngineRows(); }
    void forwardReaderFailureEndsTheRead()
    {
        CV_OPEN_TEST_DB(t);
        createSample(t);
        insertCounted(t, 120);
        // The same failing column as for the recordset above: rows up to 100 give a number, and
        // computing row 101 is an error. Again no ORDER BY, so that the first rows can arrive
        // before it.
        const QString failing = t.isPostgres() ? QStringLiteral("1 / CASE WHEN sCount > 100 THEN 0 ELSE 1 END")
                                               : QStringLiteral("abs(-9223372036854775807 - (sCount > 100))");
        db::ForwardReader reader;
        CV_CHECK(reader.open(QStringLiteral("SELECT sTag, %1 AS x FROM Sample").arg(failing), t.connection(), 10));
        db::Stretch first = reader.read(0);
        QCOMPARE(first.rowCount(), 10);
        long failure = 0;
        int rows = first.rowCount();
        try {
            // Stretches of 30 after the first 10 bring the count to 40, 70 and 100, and the next
            // one meets row 101.
            for (db::Stretch s = reader.read(30); !s.isEmpty(); s = reader.read(30))
                rows += s.rowCount();
        } catch (const db::Error &e) {
            failure = e.number();
        }
        QVERIFY(failure != 0);
        // Only an upper limit is checked, so a reader may give up earlier but must not count rows
        // that could not be computed.
        QVERIFY(rows <= 100);
        QCOMPARE(db::RowReader(first, 9).value(0).toString(), QStringLiteral("T1010"));
        // Unlike a recordset, which repeats its error at each call, the reader reports the failure
        // once and then answers with empty stretches. A caller must not take such a stretch for
        // the proper end of the rows.
        QVERIFY(reader.read(30).isEmpty());
        QVERIFY(!t.connection().inTransaction());
        QCOMPARE(db::textRows(t.connection(), QStringLiteral("SELECT count(*) FROM Sample")).at(0).at(0),
                 QStringLiteral("120"));
    }

    void pessimisticLockBlocksOthers_data() { testdb::addEngineRows(); }
    void pessimisticLockBlocksOthers()
    {
        CV_OPEN_TEST_DB(t);
        t.createTable(QStringLiteral("EventNo"), {{QStringLiteral("eventNo"), ColumnType::Integer}}, true);
        t.exec(QStringLiteral("INSERT INTO EventNo (eventNo) VALUES (1000)"));
        auto other = t.connect();

        db::Recordset first;
        // The lock is taken by the open itself, so the number is held from the reading until the
        // save. With an optimistic lock both would read 1000, and one of the saves would be
        // refused.
        CV_CHECK(first.open(QStringLiteral("SELECT * FROM EventNo"), t.connection(), db::adOpenDynamic, db::adLockPessimistic));
        const int seen = first.value(QStringLiteral("eventNo")).toInt();

        // The second reader of the counter waits until the first has raised it: its
        // reading ends only after the first's save. On the server, the second is seen
        // waiting for the first's lock before the first saves.
        const QString otherSession =
            t.isPostgres() ? db::textRows(*other, QStringLiteral("SELECT pg_backend_pid()")).at(0).at(0) : QString();
        // These are written by one thread and read by the other, hence atomic. The session number
        // above is asked for before the thread starts, because from then on the connection other
        // belongs to the thread.
        std::atomic<int> secondSaw{0};
        std::atomic<bool> failed{false};
        std::atomic<bool> reading{false};
        std::atomic<bool> firstSaving{false};
        std::atomic<bool> readAfterTheSave{false};
        std::thread second([&] {
            try {
                db::Recordset rs;
                // Set just before the open that has to wait, so the main thread does not go on
                // before the second is about to ask for the lock.
                reading = true;
                rs.open(QStringLiteral("SELECT * FROM EventNo"), *other, db::adOpenDynamic, db::adLockPessimistic);
                // Looked at as soon as the open returns. True means that the first had already
                // begun to save; a lock that did not hold would let the open return while the flag
                // is still false.
                readAfterTheSave = firstSaving.load();
                const int n = rs.value(QStringLiteral("eventNo")).toInt();
                rs[QStringLiteral("eventNo")].setValue(n + 1);
                rs.update();
                // Stored last, after the update went through, so a failed save leaves it at 0.
                secondSaw = n;
            } catch (const db::Error &) {
                failed = true;
            }
        });
        // Should a check fail on the way, the first lets go, so that the second ends.
        auto endSecond = qScopeGuard([&] {
            // A std::thread destroyed while it can still be joined ends the whole program, and a
            // failed check returns from the test at once. The guard is declared after the thread
            // and therefore runs before the thread is destroyed. Closing the first recordset comes
            // before the join, for the join would otherwise wait for a thread that waits for the
            // lock. On the good path the thread has been joined already and nothing is done.
            if (second.joinable()) {
                first.close();
                second.join();
            }
        });
        QTRY_VERIFY(reading);
        if (t.isPostgres()) {
            // A third connection does the looking, as the second is busy waiting inside its open.
            // One lock not granted for that session is the proof that the second really stands in
            // line.
            auto watcher = t.connect();
            QTRY_COMPARE(db::textRows(*watcher, QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = ")
                                                    + otherSession)
                             .at(0)
                             .at(0),
                         QStringLiteral("1"));
        }
        QCOMPARE(secondSaw.load(), 0);
        // Set before the save and not after it: the save may release the lock, and the second
        // thread could look at the flag before the next line here had run.
        firstSaving = true;
        CV_CHECK(first[QStringLiteral("eventNo")].setValue(seen + 1));
        CV_CHECK(first.update());
        // After the join the second thread has finished its own save, so its results and the final
        // number can be read without waiting.
        second.join();
        QVERIFY(!failed);
        QVERIFY(readAfterTheSave);
        // The second read 1001, the number the first had saved, and raised it to 1002. Had both
        // read 1000, the table would end at 1001 and one number would have been given out twice.
        QCOMPARE(secondSaw.load(), 1001);
        first.close();
        db::Recordset check;
        CV_CHECK(check.open(QStringLiteral("SELECT eventNo FROM EventNo"), t.connection()));
        QCOMPARE(check.value(QStringLiteral("eventNo")).toInt(), 1002);
    }
};

// Makes a main function around a QCoreApplication, so the tests run without a display. The include
// after it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
