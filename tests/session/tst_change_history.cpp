/*
 * Checks the text that a change history is made of: single values turned into words, the header
 * line with time and user, and the block that joins the header to its lines. The value cases are
 * table driven, with one row per kind of value. The expected dates and times are in the US form,
 * so the default locale is set before the first test.
 */
#include "bas_changeHistory.h"

#include <QLocale>
#include <QTest>

class TestChangeHistory : public QObject {
    Q_OBJECT

private slots:
    // Without this the date and time texts would follow the locale of the machine running the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void valueText_data();
    void valueText();
    void header();
};

void TestChangeHistory::valueText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QVariant() << "";
    // Letter case and the trailing blank survive, so the history shows the value just as it was
    // stored.
    QTest::newRow("text as stored") << QVariant(QStringLiteral("Mixed Case ")) << "Mixed Case ";
    QTest::newRow("whole number") << QVariant(qlonglong(4096)) << "4096";
    // Neither grouped nor in exponent form, however large or small.
    QTest::newRow("large amount") << QVariant(1500000.0) << "1500000";
    QTest::newRow("amount with cents") << QVariant(1902.46) << "1902.46";
    // Default number formatting in Qt would give 7e-05 here, and 1.5e+06 for the large amount
    // above.
    QTest::newRow("small fraction") << QVariant(0.00007) << "0.00007";
    QTest::newRow("negative") << QVariant(-12.5) << "-12.5";
    QTest::newRow("yes") << QVariant(true) << "True";
    QTest::newRow("no") << QVariant(false) << "False";
    // Dates with the four-digit year the date boxes show; the time only when there is one.
    QTest::newRow("date at midnight") << QVariant(QDateTime(QDate(2003, 1, 31), QTime(0, 0))) << "1/31/2003";
    QTest::newRow("date of a past century") << QVariant(QDateTime(QDate(1903, 1, 31), QTime(0, 0))) << "1/31/1903";
    // The hour is on the twelve-hour clock and not padded: 14:05:09 becomes 2:05:09 PM.
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2004, 6, 7), QTime(14, 5, 9))) << "6/7/2004 2:05:09 PM";
    // A plain QDate has no time part and reads like a date at midnight.
    QTest::newRow("date alone") << QVariant(QDate(2004, 12, 24)) << "12/24/2004";
}

void TestChangeHistory::valueText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(bas_changeHistory::valueText(value), text);
}

// One header for every history, and a block only when there is a line to write.
void TestChangeHistory::header()
{
    const QDateTime moment(QDate(2005, 3, 1), QTime(9, 30, 0));
    QCOMPARE(bas_changeHistory::header(moment, QStringLiteral("jsmith")),
             QStringLiteral("TIME STAMP: 3/1/2005 9:30:00 AM -- Modified by jsmith\r\n"));
    // The block is the header followed by the lines unchanged; the lines bring their own line
    // break.
    QCOMPARE(bas_changeHistory::block(QStringLiteral("Removed Computer Disk Drive D:\r\n"), moment, QStringLiteral("jsmith")),
             QStringLiteral("TIME STAMP: 3/1/2005 9:30:00 AM -- Modified by jsmith\r\nRemoved Computer Disk Drive D:\r\n"));
    // With no lines the result is empty text, not a header standing alone.
    QCOMPARE(bas_changeHistory::block(QString(), moment, QStringLiteral("jsmith")), QString());
}

QTEST_GUILESS_MAIN(TestChangeHistory)
#include "tst_change_history.moc"
