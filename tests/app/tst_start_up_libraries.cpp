#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The libraries the shipped executable names to be loaded with it: none of those the
// program loads at first use (the chart drawing and MIME mail modules' libraries,
// the PostgreSQL and LDAP clients) is among them, so none slows the start-up.
class TestStartUpLibraries : public QObject {
    Q_OBJECT

private slots:
    void loadedAtFirstUseOnly_data();
    void loadedAtFirstUseOnly();
};

void TestStartUpLibraries::loadedAtFirstUseOnly_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("Qt Charts") << QStringLiteral("libQt6Charts");
    QTest::newRow("vmime") << QStringLiteral("libvmime");
    QTest::newRow("PostgreSQL client") << QStringLiteral("libpq");
    QTest::newRow("LDAP client") << QStringLiteral("libldap");
}

void TestStartUpLibraries::loadedAtFirstUseOnly()
{
    QFETCH(QString, library);
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral(CORVANE_EXECUTABLE)});
    QVERIFY2(readelf.waitForFinished(-1), "readelf did not run");
    QCOMPARE(readelf.exitCode(), 0);
    QStringList needed;
    const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[(.+)\])"));
    for (auto it = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); it.hasNext();)
        needed << it.next().captured(1);
    // The entries are read at all: the program needs Qt's widgets.
    QVERIFY2(needed.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(needed.join(QLatin1Char(' '))));
    QCOMPARE(needed.filter(library), QStringList());
}

QTEST_GUILESS_MAIN(TestStartUpLibraries)
#include "tst_start_up_libraries.moc"
