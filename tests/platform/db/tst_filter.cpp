/*
 * Checks how db::FilterExpression parses a filter and matches it against a row, and how
 * db::compareValues orders two values. Each _data function supplies the table for the test of the
 * same name. The matching test evaluates its filter against one fixed row twice, first through
 * values alone and then with a text callback as well, and both must agree. The refusal test only
 * constructs the expression, since the errors it expects are thrown there.
 */
#include "error.h"
#include "filter.h"

#include <QDateTime>
#include <QTest>

class TestFilter : public QObject {
    Q_OBJECT

private slots:
    void evaluates_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");
        // The row: name 'O''Neil', count 12, date 2003-05-01 10:00, notes Null.
        QTest::newRow("text equal, any case") << "name = 'o''neil'" << true;
        QTest::newRow("text not equal") << "name <> 'O''Neil'" << false;
        QTest::newRow("number") << "count = 12" << true;
        QTest::newRow("number as text") << "count = '12'" << true;
        QTest::newRow("number range") << "count > 3 AND count <= 12" << true;
        // A date without a time works as midnight, so 10:00 on 1 May lies inside the range from 1
        // May up to, but not including, 2 May.
        QTest::newRow("date") << "when >= #2003-05-01# AND when < #2003-05-02#" << true;
        QTest::newRow("or") << "count = 1 OR name = 'O''NEIL'" << true;
        // Read as (false AND false) OR true, which is true; the parentheses in the next row turn
        // it into false AND true.
        QTest::newRow("and binds tighter") << "count = 1 AND count = 2 OR count = 12" << true;
        QTest::newRow("parentheses") << "count = 1 AND (count = 2 OR count = 12)" << false;
        QTest::newRow("like star") << "name LIKE 'o''*'" << true;
        QTest::newRow("like percent") << "name LIKE '%EIL'" << true;
        // Without a wildcard the pattern has to cover the whole text, so a matching first letter
        // is not enough.
        QTest::newRow("like without wildcard") << "name LIKE 'O'" << false;
        QTest::newRow("null equal") << "notes = Null" << true;
        QTest::newRow("null not equal") << "notes <> Null" << false;
        QTest::newRow("null never compares") << "notes = ''" << false;
        QTest::newRow("bracketed name") << "[name] = 'O''Neil'" << true;
        QTest::newRow("text ordered") << "name > 'o' AND name < 'OP'" << true;
        QTest::newRow("text against a number, as texts") << "name > 5" << true;
    }
    void evaluates()
    {
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        const QStringList fields{QStringLiteral("name"), QStringLiteral("count"), QStringLiteral("when"), QStringLiteral("notes")};
        const QVariantList row{QStringLiteral("O'Neil"), 12, QDateTime(QDate(2003, 5, 1), QTime(10, 0)), QVariant()};
        // The expression asks this callback for a field's position by name; -1 says there is no
        // such field.
        db::FilterExpression f(filter, [&](const QString &n) {
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].compare(n, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        });
        const db::FilterExpression::ValueOf valueOf = [&](int i) { return row[i]; };
        QCOMPARE(f.matches(valueOf), matches);
        // The same with every text that is not Null read as stored text.
        QString held;
        // Returning false leaves the field to valueOf, as for the number, the date and Null. The
        // view does not own its characters, so held is declared outside the lambda to outlive the
        // call.
        const db::FilterExpression::TextOf textOf = [&](int i, QStringView &text) {
            if (row[i].typeId() != QMetaType::QString)
                return false;
            held = row[i].toString();
            text = held;
            return true;
        };
        QCOMPARE(f.matches(valueOf, textOf), matches);
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("filter");
        // QTest checks the type of the data against the column, hence the L suffixes and the cast
        // to long below.
        QTest::addColumn<long>("number");
        QTest::newRow("no value") << "name =" << 3001L;
        QTest::newRow("open quote") << "name = 'abc" << 3001L;
        QTest::newRow("no operator") << "name 'abc'" << 3001L;
        QTest::newRow("open parenthesis") << "(name = 'a'" << 3001L;
        QTest::newRow("bad date") << "name = #not a date#" << 3001L;
        QTest::newRow("unknown field") << "nope = 1" << long(db::err::ItemNotFound);
    }
    void refusesWhatItCannotRead()
    {
        QFETCH(QString, filter);
        QFETCH(long, number);
        // Stays 0 when the filter is accepted, so a missing error fails the comparison.
        long got = 0;
        try {
            db::FilterExpression f(filter, [](const QString &n) { return n == QLatin1String("name") ? 0 : -1; });
        } catch (const db::Error &e) {
            got = e.number();
        }
        QCOMPARE(got, number);
    }

    void ordersValues()
    {
        QVERIFY(db::compareValues(QVariant(), QStringLiteral("")) < 0);
        QCOMPARE(db::compareValues(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
        QVERIFY(db::compareValues(2, 10) < 0);
        // As texts, 2 sorts after 10 because the first characters decide; as numbers, above, it
        // sorts before.
        QVERIFY(db::compareValues(QStringLiteral("2"), QStringLiteral("10")) > 0);
    }
};

QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
