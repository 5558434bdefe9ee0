#include "platform_services.h"
#include "program_services.h"
#include "test_context.h"
#include "waiting.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <ctime>

class TestProgramServices : public QObject {
    Q_OBJECT

private slots:
    void titleAndVersion();
    void programFolder_data();
    void programFolder();
    void waitCursorsNest();
    void modalDialogWaitsUnderTheNormalPointer();
    void pauseKeepsProcessingEvents();
    void endingTheProgramStopsTheCallerInTests();
    void endingTheProgramRunsNoExitHandlerAndFlushesNothing();
};

void TestProgramServices::titleAndVersion()
{
    QCOMPARE(ctl::appTitle(), QStringLiteral("Corvane 2003"));
    QCOMPARE(ctl::appVersionMajor(), 5);
    QCOMPARE(ctl::appVersionMinor(), 2);
    QCOMPARE(ctl::appVersionRevision(), 0);
    QCOMPARE(ctl::appVersionText(), QStringLiteral("5.2.0"));
}

void TestProgramServices::programFolder_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");

    const QString exeDir = QCoreApplication::applicationDirPath();
    QTest::newRow("unset: the executable's folder") << false << QString() << exeDir;
    QTest::newRow("empty: the executable's folder") << true << QString() << exeDir;
    QTest::newRow("set") << true << "/opt/corvane" << "/opt/corvane";
    QTest::newRow("trailing separator and dot segments") << true << "/opt/corvane/./data/../" << "/opt/corvane";
    QTest::newRow("relative to the working folder") << true << "corvane" << QDir::current().filePath("corvane");
}

void TestProgramServices::programFolder()
{
    QFETCH(bool, set);
    QFETCH(QString, home);
    QFETCH(QString, expected);

    const QByteArray saved = qgetenv("CORVANE_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("CORVANE_HOME");
    if (set)
        qputenv("CORVANE_HOME", home.toLocal8Bit());
    else
        qunsetenv("CORVANE_HOME");

    const QString folder = ctl::programFolder();

    if (wasSet)
        qputenv("CORVANE_HOME", saved);
    else
        qunsetenv("CORVANE_HOME");
    QCOMPARE(folder, expected);
}

void TestProgramServices::waitCursorsNest()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        ctl::WaitCursor outer;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            ctl::WaitCursor inner;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner guard ending must not take the hourglass away from the outer one.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

// A dialog opened by work that shows the hourglass, inside nested guards: the user
// answers it under the normal pointer, and the work goes on under the hourglass.
void TestProgramServices::modalDialogWaitsUnderTheNormalPointer()
{
    {
        ctl::WaitCursor outer;
        {
            ctl::WaitCursor inner;
            QDialog dialog;
            bool pointerWhileShown = true;
            QTimer::singleShot(0, &dialog, [&] {
                pointerWhileShown = QGuiApplication::overrideCursor() != nullptr;
                dialog.accept();
            });
            ctl::ExecModalRunner runner;
            QCOMPARE(runner.runModal(dialog), int(QDialog::Accepted));
            QVERIFY(!pointerWhileShown);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // Each guard has its hourglass back: the inner one's end leaves the outer's.
        QVERIFY(QGuiApplication::overrideCursor());
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestProgramServices::pauseKeepsProcessingEvents()
{
    bool fired = false;
    QTimer::singleShot(20, [&fired] { fired = true; });

    QElapsedTimer elapsed;
    elapsed.start();
    const std::clock_t cpuBefore = std::clock();
    ctl::pause(300);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;

    QVERIFY(fired);
    QVERIFY2(elapsed.elapsed() >= 295, qPrintable(QString::number(elapsed.elapsed())));
    // Waiting in the event loop costs next to no processor time; spinning would
    // cost the whole wait.
    QVERIFY2(cpuMs < 150, qPrintable(QStringLiteral("%1 ms of processor time").arg(cpuMs)));
}

void TestProgramServices::endingTheProgramStopsTheCallerInTests()
{
    TestContext ctx;
    bool continued = false;
    QPushButton quit;
    QObject::connect(&quit, &QPushButton::clicked, &quit, [&] {
        ctx.app.programExit.endNow(3);
        continued = true;
    });

    QVERIFY_THROWS_EXCEPTION(ctl::ProgramEnded, quit.click());
    QCOMPARE(ctx.programExit.exitCode(), std::optional<int>(3));
    QVERIFY(!continued);
}

void TestProgramServices::endingTheProgramRunsNoExitHandlerAndFlushesNothing()
{
    QProcess probe;
    probe.start(QStringLiteral(UI_EXIT_PROBE), QStringList());
    QVERIFY2(probe.waitForFinished(10000), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 7);
    QCOMPARE(probe.readAllStandardOutput(), QByteArray());
    QCOMPARE(probe.readAllStandardError(), QByteArray());
}

QTEST_MAIN(TestProgramServices)
#include "tst_program_services.moc"
