#include "engine.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <ctime>

// Dates read from either back-end are wall-clock times of the workstation's zone,
// carrying that zone's offset from UTC at the time. This program runs in a zone with
// summer time (set before the first date is read, which is when the zone is read),
// so that the changes of the clocks and the years around them are met.
class TestLocalTime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
            QSKIP("the zone database (tzdata) is not installed");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void carriesTheZonesOffset_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("offset");
        QTest::newRow("winter") << "2021-01-15 12:00:00" << 3600;
        QTest::newRow("summer") << "2021-07-15 12:00:00" << 7200;
        QTest::newRow("last minute of summer time") << "2021-10-31 01:59:00" << 7200;
        // The hour after 02:00 passes twice; the C library takes the first.
        QTest::newRow("hour the clocks go back") << "2021-10-31 02:30:00" << 7200;
        QTest::newRow("after the clocks went back") << "2021-10-31 03:00:00" << 3600;
        QTest::newRow("summer time as it began") << "2021-03-28 03:00:00" << 7200;
        QTest::newRow("last minute of winter time") << "2021-03-28 01:59:00" << 3600;
        QTest::newRow("no summer time that year") << "1960-07-15 12:00:00" << 3600;
        QTest::newRow("summer time in the war") << "1943-07-15 12:00:00" << 7200;
        // Past the years the zone lists transitions for; its rule goes on.
        QTest::newRow("far future summer") << "2060-07-15 12:00:00" << 7200;
        QTest::newRow("far future winter") << "2060-01-15 12:00:00" << 3600;
        QTest::newRow("date alone") << "2021-07-15" << 7200;
        // Before the zone's standard time: the local mean time of Berlin.
        QTest::newRow("before standard time") << "1850-07-15 12:00:00" << 3208;
    }
    void carriesTheZonesOffset()
    {
        QFETCH(QString, stored);
        QFETCH(int, offset);
        const QByteArray text = stored.toLatin1();
        const QDateTime dt = db::detail::parseDateTime(text.constData(), int(text.size()));
        QVERIFY(dt.isValid());
        QCOMPARE(dt.toString(stored.size() == 10 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss")), stored);
        QCOMPARE(dt.offsetFromUtc(), offset);
    }

    // Stored dates are read by the layer's own arithmetic: the day it gives must be
    // the day of Qt's calendar, and a date or time that does not exist is refused.
    void readsTheDayOfQtsCalendar_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("leap day of a year divisible by 400") << "2000-02-29" << QDate(2000, 2, 29) << QTime(0, 0);
        QTest::newRow("leap day of an ordinary leap year") << "2024-02-29 23:59:59" << QDate(2024, 2, 29) << QTime(23, 59, 59);
        QTest::newRow("first of March after a leap day") << "2024-03-01 00:00:00" << QDate(2024, 3, 1) << QTime(0, 0);
        QTest::newRow("last day of a year") << "1999-12-31 12:00:00.5" << QDate(1999, 12, 31) << QTime(12, 0, 0, 500);
        QTest::newRow("first day of the calendar") << "0001-01-01" << QDate(1, 1, 1) << QTime(0, 0);
        QTest::newRow("before the calendar's reform") << "1582-10-10" << QDate(1582, 10, 10) << QTime(0, 0);
        QTest::newRow("last day of year 9999") << "9999-12-31 08:00:00.123" << QDate(9999, 12, 31) << QTime(8, 0, 0, 123);
        QTest::newRow("ISO form with a T") << "2021-06-01T10:20:30" << QDate(2021, 6, 1) << QTime(10, 20, 30);
        QTest::newRow("leap day of a century not divisible by 400") << "1900-02-29" << QDate() << QTime();
        QTest::newRow("leap day of a common year") << "2023-02-29" << QDate() << QTime();
        QTest::newRow("31st of a month of 30 days") << "2021-04-31" << QDate() << QTime();
        QTest::newRow("month 13") << "2021-13-01" << QDate() << QTime();
        QTest::newRow("month 0") << "2021-00-10" << QDate() << QTime();
        QTest::newRow("day 0") << "2021-01-00" << QDate() << QTime();
        QTest::newRow("year 0") << "0000-06-01" << QDate() << QTime();
        QTest::newRow("hour 24") << "2021-01-01 24:00:00" << QDate() << QTime();
        QTest::newRow("minute 60") << "2021-01-01 12:60:00" << QDate() << QTime();
        QTest::newRow("second 60") << "2021-01-01 12:00:60" << QDate() << QTime();
        QTest::newRow("date and something else") << "2021-01-01 noon" << QDate() << QTime();
    }
    void readsTheDayOfQtsCalendar()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const QByteArray text = stored.toLatin1();
        QDate readDate;
        QTime readTime;
        QCOMPARE(db::detail::parseDateParts(text.constData(), int(text.size()), readDate, readTime), date.isValid());
        if (!date.isValid())
            return;
        QCOMPARE(readDate, date);
        QCOMPARE(readTime, time);
        const QDateTime dt = db::detail::parseDateTime(text.constData(), int(text.size()));
        QCOMPARE(dt.date(), date);
        QCOMPARE(dt.time(), time);
    }

    // A wall-clock time that never occurred (the clocks went forward past it) is
    // still shown as it was stored.
    void keepsATimeTheClocksSkipped()
    {
        const QDateTime dt = db::detail::localDateTime(QDate(2021, 3, 28), QTime(2, 30));
        QCOMPARE(dt.date(), QDate(2021, 3, 28));
        QCOMPARE(dt.time(), QTime(2, 30));
    }
};

QTEST_GUILESS_MAIN(TestLocalTime)
#include "tst_local_time.moc"
