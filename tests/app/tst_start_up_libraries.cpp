#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The libraries the shipped executable names to be loaded with it: Qt Charts is not
// among them, as the program draws charts through a module it loads at first use.
class TestStartUpLibraries : public QObject {
    Q_OBJECT

private slots:
    void chartsAreNotLoadedAtStart();
};

void TestStartUpLibraries::chartsAreNotLoadedAtStart()
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral(CORVANE_EXECUTABLE)});
    QVERIFY2(readelf.waitForFinished(30000), "readelf did not run");
    QCOMPARE(readelf.exitCode(), 0);
    QStringList needed;
    const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[(.+)\])"));
    for (auto it = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); it.hasNext();)
        needed << it.next().captured(1);
    // The entries are read at all: the program needs Qt's widgets.
    QVERIFY2(needed.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(needed.join(QLatin1Char(' '))));
    QCOMPARE(needed.filter(QStringLiteral("libQt6Charts")), QStringList());
}

QTEST_GUILESS_MAIN(TestStartUpLibraries)
#include "tst_start_up_libraries.moc"
