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
