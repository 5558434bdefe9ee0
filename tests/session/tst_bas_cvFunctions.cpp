/*
 * Checks the conversion and text helpers of bas_cvFunctions: replacing and splitting text, taking
 * the folder from a path, recognising numbers and dates by regional settings, and turning empty
 * texts in a recordset into Null. Most tests are tables in which a _data slot lists inputs with
 * expected results and the slot of the same name runs the helper on each row. Results held in a
 * QVariant are compared for Null, type and content together, since the helpers must keep these
 * apart. Only the blanksToNull test needs a database, and it runs per engine.
 */
#include "bas_cvFunctions.h"
#include "db_fixtures.h"
#include "recordset.h"

#include <QTest>

using namespace bas_cvFunctions;
using db::ColumnType;

namespace {

// Null-ness, kind and content all count.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // If either side is Null, they match only when both are, so an empty text never passes for
    // Null.
    if (db::isNull(a) || db::isNull(b))
        return db::isNull(a) == db::isNull(b);
    // QVariant's own comparison converts between number types and finds the int 5 equal to the
    // double 5.0. The type check is what makes a changed type count as a difference.
    return a.typeId() == b.typeId() && a == b;
}

// Text for failure messages. The type name is added because two values can look alike and still
// fail sameValue(): the int 5 is shown as "5 (int)" and the text as "5 (QString)".
QString shown(const QVariant &v)
{
    return db::isNull(v) ? QStringLiteral("Null") : QStringLiteral("%1 (%2)").arg(v.toString(), QLatin1String(v.typeName()));
}

}

// Several slots bear the name of the function they test and hide it inside the class. Their calls
// must therefore be written with bas_cvFunctions:: in front, or the compiler would pick the slot.
class TestBasCvFunctions : public QObject {
    Q_OBJECT

private slots:
    void replaceText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        // Cast to CompareMode in the test: 0 compares exactly, 1 ignores case.
        QTest::addColumn<int>("compare");
        QTest::addColumn<QVariant>("expected");
        const QString q = QStringLiteral("'"), qq = QStringLiteral("''");
        QTest::newRow("quotes: O'Brien") << QVariant(QStringLiteral("O'Brien")) << q << qq << 0
                                         << QVariant(QStringLiteral("O''Brien"));
        // The search goes on after the inserted text. If it looked at the replacement again, each
        // new quote would be found and doubled without end.
        QTest::newRow("quotes: doubled ones not searched again") << QVariant(QStringLiteral("a'b'c")) << q << qq << 0
                                                                 << QVariant(QStringLiteral("a''b''c"));
        QTest::newRow("quotes: two become four") << QVariant(qq) << q << qq << 0 << QVariant(QStringLiteral("''''"));
        QTest::newRow("quotes: empty text") << QVariant(QStringLiteral("")) << q << qq << 0
                                            << QVariant(QStringLiteral(""));
        // Null has to stay Null and not become an empty text.
        QTest::newRow("quotes: Null") << QVariant() << q << qq << 0 << QVariant();
        // Nothing is found in 5, so the value comes back as the int it was. Compare 12.5 below,
        // where the find text does occur and the result is the text "12,5".
        QTest::newRow("quotes: number") << QVariant(5) << q << qq << 0 << QVariant(5);
        QTest::newRow("text compare ignores case") << QVariant(QStringLiteral("service pack 2"))
                                                   << QStringLiteral("Service Pack") << QStringLiteral("SP") << 1
                                                   << QVariant(QStringLiteral("SP 2"));
        QTest::newRow("binary compare keeps case") << QVariant(QStringLiteral("service pack 2"))
                                                   << QStringLiteral("Service Pack") << QStringLiteral("SP") << 0
                                                   << QVariant(QStringLiteral("service pack 2"));
        QTest::newRow("line breaks to blanks") << QVariant(QStringLiteral("a\r\nb\r\n")) << QStringLiteral("\r\n")
                                               << QStringLiteral(" ") << 1 << QVariant(QStringLiteral("a b "));
        // The same rule with letters: "xax" becomes "xaax", because the two new letters are not
        // searched.
        QTest::newRow("replacement holding the find text") << QVariant(QStringLiteral("xax")) << QStringLiteral("a")
                                                           << QStringLiteral("aa") << 0
                                                           << QVariant(QStringLiteral("xaax"));
        QTest::newRow("number found in its text form") << QVariant(12.5) << QStringLiteral(".") << QStringLiteral(",")
                                                       << 0 << QVariant(QStringLiteral("12,5"));
        // An empty find text matches nowhere, so the value is returned as it was and no "x" is put
        // in.
        QTest::newRow("empty find text finds nothing") << QVariant(QStringLiteral("abc")) << QString()
                                                       << QStringLiteral("x") << 0 << QVariant(QStringLiteral("abc"));
    }
    void replaceText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, compare);
        QFETCH(QVariant, expected);
        const QVariant result = bas_cvFunctions::replaceText(value, find, replacement, CompareMode(compare));
        QVERIFY2(sameValue(result, expected), qPrintable(shown(result)));
        // The rows that look for a single quote also serve as cases for fixQuotes(), which takes
        // only the value. This holds as long as such rows double the quote and compare exactly; a
        // row with another replacement for the quote would fail here.
        if (find == QLatin1String("'")) {
            const QVariant quoted = fixQuotes(value);
            QVERIFY2(sameValue(quoted, expected), qPrintable(shown(quoted)));
            // The overload for plain QString is tried only with text, since it could not carry a
            // Null or a number through unchanged.
            if (value.typeId() == QMetaType::QString)
                QCOMPARE(fixQuotes(value.toString()), expected.toString());
        }
    }

    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("pieces");
        const QString dc = QStringLiteral("::");
        QTest::newRow("three pieces") << QStringLiteral("a::b::c") << dc << QStringList{"a", "b", "c"};
        // A delimiter at the end leaves an empty last piece, and two in a row leave an empty one
        // between them; neither is dropped.
        QTest::newRow("delimiter at the end") << QStringLiteral("a::") << dc << QStringList{"a", ""};
        QTest::newRow("two delimiters in a row") << QStringLiteral("a::::b") << dc << QStringList{"a", "", "b"};
        // Empty text still counts as one piece, an empty one, so the returned count is 1 and not
        // 0.
        QTest::newRow("empty text") << QString() << dc << QStringList{""};
        QTest::newRow("no delimiter") << QStringLiteral("x") << dc << QStringList{"x"};
        QTest::newRow("pieces not trimmed") << QStringLiteral(" a :: b ") << dc << QStringList{" a ", " b "};
        // Delimiters are matched without regard to case, so "x" also splits at "X".
        QTest::newRow("letter delimiter in other case") << QStringLiteral("1x2X3") << QStringLiteral("x")
                                                        << QStringList{"1", "2", "3"};
        QTest::newRow("at sign") << QStringLiteral("rep@Computers@1") << QStringLiteral("@")
                                 << QStringList{"rep", "Computers", "1"};
        // With no delimiter to look for, the whole text is the single piece.
        QTest::newRow("empty delimiter") << QStringLiteral("a::b") << QString() << QStringList{"a::b"};
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, pieces);
        // Starts with old entries to show that the list is replaced, not added to.
        QStringList parts{QStringLiteral("left"), QStringLiteral("over")};
        QCOMPARE(bas_cvFunctions::splitText(parts, text, delimiter), int(pieces.size()));
        // The pieces start at index 1 and entry 0 is an empty filler. "a::b::c" gives a list of
        // four, "", "a", "b" and "c", while the returned count is 3.
        QCOMPARE(parts.size(), pieces.size() + 1);
        QVERIFY(parts.at(0).isEmpty());
        QCOMPARE(parts.mid(1), pieces);
    }

    void filePathOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        // The folder keeps its closing separator, so a file name can be appended directly.
        // Backslashes and slashes both count as separators.
        QTest::newRow("file in a folder") << QStringLiteral("C:\\audit\\pc1.aud") << QStringLiteral("C:\\audit\\");
        QTest::newRow("file alone") << QStringLiteral("pc1.aud") << QString();
        // A path that ends in a separator has no file part and comes back whole.
        QTest::newRow("drive root") << QStringLiteral("C:\\") << QStringLiteral("C:\\");
        QTest::newRow("slashes") << QStringLiteral("/home/it/audit/pc1.aud") << QStringLiteral("/home/it/audit/");
        QTest::newRow("empty") << QString() << QString();
    }
    void filePathOf()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(bas_cvFunctions::filePathOf(path), folder);
    }

    // The numeric test under US, German and French regional settings, and numOrZero on it.
    void numbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("numeric");
        // For rows that are not numeric this is 0, the value numOrZero() must fall back to.
        QTest::addColumn<double>("number");
        const auto row = [](const char *name, const char *locale, const QVariant &value, bool numeric, double number) {
            QTest::newRow(name) << QString::fromLatin1(locale) << value << numeric << number;
        };
        const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
        row("US 12", "en_US", text("12"), true, 12);
        row("US 12 between blanks", "en_US", text(" 12 "), true, 12);
        row("US -0012", "en_US", text("-0012"), true, -12);
        row("US +7", "en_US", text("+7"), true, 7);
        // Group separators are accepted only where groups of three digits belong: "1,000" is 1000,
        // but "1,00" further down is refused and not read as 100 or as 1.
        row("US 1,000", "en_US", text("1,000"), true, 1000);
        row("US 1,234,567.5", "en_US", text("1,234,567.5"), true, 1234567.5);
        row("US 2.5", "en_US", text("2.5"), true, 2.5);
        row("US .5", "en_US", text(".5"), true, 0.5);
        row("US exponent", "en_US", text("1.5E3"), true, 1500);
        row("US 1,00", "en_US", text("1,00"), false, 0);
        row("US empty", "en_US", text(""), false, 0);
        row("US blanks", "en_US", text("   "), false, 0);
        row("US 12A", "en_US", text("12A"), false, 0);
        row("US A12", "en_US", text("A12"), false, 0);
        row("US sign alone", "en_US", text("-"), false, 0);
        row("US exponent without digits", "en_US", text("1E"), false, 0);
        // Number parsers often take "inf" and "nan" as valid floating-point values; here they must
        // count as plain words.
        row("US inf", "en_US", text("inf"), false, 0);
        row("US nan", "en_US", text("nan"), false, 0);
        row("US 2,5", "en_US", text("2,5"), false, 0);
        row("Null", "en_US", QVariant(), false, 0);
        row("whole number", "en_US", QVariant(7), true, 7);
        row("real number", "en_US", QVariant(12.5), true, 12.5);
        // True has the numeric value -1, not 1, as in Visual Basic.
        row("True", "en_US", QVariant(true), true, -1);
        // A date held as a date is not numeric, although a number such as 7 or 12.5 held in a
        // QVariant is.
        row("date", "en_US", QVariant(QDate(2003, 7, 14)), false, 0);
        row("DE 2,5", "de_DE", text("2,5"), true, 2.5);
        row("DE 1.000", "de_DE", text("1.000"), true, 1000);
        row("DE 1.000,25", "de_DE", text("-1.000,25"), true, -1000.25);
        // In German settings the dot separates groups, and a single digit after it is no group.
        // The text is refused and not read as 2.5 or 25.
        row("DE 2.5 is no number", "de_DE", text("2.5"), false, 0);
        // A plain blank has to work as the group separator because users type that, while locale
        // data for French uses a no-break kind of space.
        row("FR 1 000,5 with a plain blank", "fr_FR", text("1 000,5"), true, 1000.5);
        row("FR 12,75", "fr_FR", text("12,75"), true, 12.75);
    }
    void numbers()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, value);
        QFETCH(bool, numeric);
        QFETCH(double, number);
        const QLocale l(locale);
        QCOMPARE(isNumeric(value, l), numeric);
        QCOMPARE(numOrZero(value, l), number);
        // toNumber() returns an optional, and it is compared only where a number is expected. The
        // other rows are covered by isNumeric() and numOrZero().
        if (numeric)
            QCOMPARE(toNumber(value, l), std::optional<double>(number));
    }

    // The default is the user's regional settings, which the program (or a test) may set.
    void numbersFollowTheDefaultLocale()
    {
        // A QLocale made without arguments is a copy of the current default, kept so that it can
        // be put back.
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        // No locale is passed, so the result depends on the default just set: the comma is the
        // decimal sign here, while in the US call below it is a misplaced group separator and the
        // result is 0.
        const double german = numOrZero(QStringLiteral("2,5"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const double american = numOrZero(QStringLiteral("2,5"));
        // The default is restored before the checks. A failing QCOMPARE leaves the function at
        // once, and the changed setting would then carry over into the tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(german, 2.5);
        QCOMPARE(american, 0.0);
    }

    // The date test under German and US regional settings.
    void dates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected"); // invalid: not a date
        // A date without a year takes the current one, so the expected value for "31.12." has to
        // be worked out at run time.
        const int thisYear = QDate::currentDate().year();
        // Parts of the time that are left out are zero, so a date alone is expected at midnight.
        const auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0) {
            return QDateTime(QDate(y, m, d), QTime(h, min, s));
        };
        const auto row = [](const char *name, const char *locale, const QVariant &value, const QDateTime &expected) {
            QTest::newRow(name) << QString::fromLatin1(locale) << value << expected;
        };
        const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
        row("DE 31.12.2003", "de_DE", text("31.12.2003"), at(2003, 12, 31));
        row("DE 14.7.03", "de_DE", text("14.7.03"), at(2003, 7, 14));
        row("DE 31.12. this year", "de_DE", text("31.12."), at(thisYear, 12, 31));
        // A day the month does not have is refused, not carried over into March.
        row("DE 31.02. does not exist", "de_DE", text("31.02."), QDateTime());
        row("DE with time", "de_DE", text("31.12.2003 13:45"), at(2003, 12, 31, 13, 45));
        row("DE month name", "de_DE", text("14. Juli 2003"), at(2003, 7, 14));
        // The year-first form is accepted under German settings too, although the US order in the
        // next row is not.
        row("DE year first", "de_DE", text("2003-12-31"), at(2003, 12, 31));
        row("DE US order is no date", "de_DE", text("12/31/2003"), QDateTime());
        // Two-digit years change century between 29 and 30: 29 means 2029 and 30 means 1930.
        row("DE two-digit year 29", "de_DE", text("1.1.29"), at(2029, 1, 1));
        row("DE two-digit year 30", "de_DE", text("1.1.30"), at(1930, 1, 1));
        row("US 12/31/2003", "en_US", text("12/31/2003"), at(2003, 12, 31));
        // The order of day and month is fixed by the locale. 31 cannot be a month, and the two are
        // not swapped to make the text fit.
        row("US day first is no date", "en_US", text("31/12/2003"), QDateTime());
        row("US 7/14/03", "en_US", text(" 7/14/03 "), at(2003, 7, 14));
        row("US leap day", "en_US", text("2/29/2004"), at(2004, 2, 29));
        row("US no leap day", "en_US", text("2/29/2003"), QDateTime());
        row("US afternoon", "en_US", text("7/14/2003 1:45:10 PM"), at(2003, 7, 14, 13, 45, 10));
        row("US month name", "en_US", text("July 14, 2003"), at(2003, 7, 14));
        // A time without a date falls on 30 December 1899, the zero day of Automation dates.
        row("US time alone", "en_US", text("1:45 PM"), at(1899, 12, 30, 13, 45));
        // An hour of 13 contradicts PM, so the text is refused.
        row("US 13 PM", "en_US", text("13:45 PM"), QDateTime());
        row("US 25:00", "en_US", text("25:00"), QDateTime());
        row("US words", "en_US", text("next Tuesday"), QDateTime());
        // A bare number is no date, whether it comes as text or, as in the last row, as a number
        // value.
        row("US number", "en_US", text("12"), QDateTime());
        row("US empty", "en_US", text(""), QDateTime());
        row("Null", "en_US", QVariant(), QDateTime());
        row("date value", "en_US", QVariant(QDate(2003, 7, 14)), at(2003, 7, 14));
        row("date and time value", "en_US", QVariant(at(2003, 7, 14, 8, 30)), at(2003, 7, 14, 8, 30));
        row("number value", "en_US", QVariant(37816), QDateTime());
    }
    void dates()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        const QLocale l(locale);
        const std::optional<QDateTime> date = toDate(value, l);
        // isDate() must agree with toDate() on the same text. Only a valid expected value is
        // compared further, and has_value() is checked first because reading an empty optional is
        // undefined.
        QCOMPARE(isDate(value, l), expected.isValid());
        if (expected.isValid()) {
            QVERIFY(date.has_value());
            QCOMPARE(*date, expected);
        }
    }

    // Only empty texts become Null; the binary field, blanks, numbers and dates stay.
    void blanksToNull_data() { testdb::addEngineRows(); }
    void blanksToNull()
    {
        CV_OPEN_TEST_DB(t);
        // Has text columns next to a number, a date, a flag and a picture, so that one call on one
        // row shows which kinds are changed and which are left.
        t.createTable(QStringLiteral("tbl_blanks"), {
            {QStringLiteral("bTag"), ColumnType::Text, 15},
            {QStringLiteral("bName"), ColumnType::Text, 50},
            {QStringLiteral("bBlank"), ColumnType::Text, 50},
            {QStringLiteral("bNotes"), ColumnType::LongText},
            {QStringLiteral("bCount"), ColumnType::Integer},
            {QStringLiteral("bDate"), ColumnType::Date},
            {QStringLiteral("bFlag"), ColumnType::Flag},
            {QStringLiteral("bPicture"), ColumnType::Picture},
        });
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_blanks"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        CV_CHECK(rs.addNew());
        CV_CHECK(rs[QStringLiteral("bTag")].setValue(QStringLiteral("A")));
        CV_CHECK(rs[QStringLiteral("bName")].setValue(QStringLiteral("")));
        // A single blank is content, not an empty text, and must still be there after saving.
        CV_CHECK(rs[QStringLiteral("bBlank")].setValue(QStringLiteral(" ")));
        CV_CHECK(rs[QStringLiteral("bNotes")].setValue(QStringLiteral("")));
        CV_CHECK(rs[QStringLiteral("bCount")].setValue(0));
        CV_CHECK(rs[QStringLiteral("bFlag")].setValue(false));
        // Empty bytes look much like an empty text but must not become Null; the checks below want
        // a value that is not Null and has length 0.
        CV_CHECK(rs[QStringLiteral("bPicture")].setValue(QByteArray("")));
        // Runs while the new row is still pending, so the Nulls are saved by the same update() as
        // the other values.
        CV_CHECK(bas_cvFunctions::blanksToNull(rs));
        CV_CHECK(rs.update());
        rs.close();

        // Opened again so that the checks see what the engine saved and not what the recordset had
        // in memory.
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_blanks"), t.connection(), db::adOpenKeyset, db::adLockOptimistic));
        QVERIFY(db::isNull(rs.value(QStringLiteral("bName"))));
        QVERIFY(db::isNull(rs.value(QStringLiteral("bNotes"))));
        QCOMPARE(rs.value(QStringLiteral("bBlank")).toString(), QStringLiteral(" "));
        QCOMPARE(rs.value(QStringLiteral("bCount")), QVariant(0));
        QCOMPARE(rs.value(QStringLiteral("bFlag")), QVariant(false));
        // bDate was never set, so it was Null from the start and must remain so.
        QVERIFY(db::isNull(rs.value(QStringLiteral("bDate"))));
        QVERIFY(!db::isNull(rs.value(QStringLiteral("bPicture"))));
        QCOMPARE(rs.value(QStringLiteral("bPicture")).toByteArray().size(), 0);
        // Reading the values must not have put the row into edit mode.
        QCOMPARE(rs.editMode(), db::adEditNone);

        // Fields that cannot be set are passed over without an error escaping.
        CV_CHECK(rs[QStringLiteral("bName")].setValue(QStringLiteral("")));
        // Puts an empty text back into the saved row. Without it the read-only part below would
        // have nothing to convert and would prove nothing.
        CV_CHECK(rs.update());
        rs.close();
        db::Recordset readOnly;
        CV_CHECK(readOnly.open(QStringLiteral("SELECT * FROM tbl_blanks"), t.connection()));
        CV_CHECK(bas_cvFunctions::blanksToNull(readOnly));
        // The empty text is still there: the field could not be set, and the call went on without
        // raising an error.
        QCOMPARE(readOnly.value(QStringLiteral("bName")), QVariant(QStringLiteral("")));
        readOnly.moveNext();
        // The table's single row has been passed, so there is no current row, and the last call
        // must cope with that too.
        QVERIFY(readOnly.eof());
        CV_CHECK(bas_cvFunctions::blanksToNull(readOnly));
    }
};

// The helpers need no windows, so a main() without a GUI application is enough, even for the
// locale tests.
QTEST_GUILESS_MAIN(TestBasCvFunctions)
#include "tst_bas_cvFunctions.moc"
