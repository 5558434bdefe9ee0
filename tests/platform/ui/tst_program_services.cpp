#include "platform_services.h"
#include "program_services.h"
#include "test_context.h"
#include "waiting.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>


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

// The pause runs the event loop for its time: a timer due early in it fires, and so
// does one due shortly before its end (Qt's precise timers never fire early, so the
// pause lasted at least that long). It waits for its events rather than looking for
// them again and again: the event loop turns a few times, once for each timer, where
// a loop that spins turns thousands of times in the same wait, however busy the
// machine is.
void TestProgramServices::pauseKeepsProcessingEvents()
{
    bool early = false;
    bool nearTheEnd = false;
    QTimer::singleShot(20, Qt::PreciseTimer, [&early] { early = true; });
    QTimer::singleShot(250, Qt::PreciseTimer, [&nearTheEnd] { nearTheEnd = true; });

    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    int turns = 0;
    const auto count = [&turns] { ++turns; };
    const QMetaObject::Connection blocking = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, count);
    const QMetaObject::Connection waking = connect(dispatcher, &QAbstractEventDispatcher::awake, count);
    ctl::pause(300);
    disconnect(blocking);
    disconnect(waking);

    QVERIFY(early);
    QVERIFY(nearTheEnd);
    QVERIFY2(turns < 100, qPrintable(QStringLiteral("the event loop turned %1 times").arg(turns)));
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
    QVERIFY2(probe.waitForFinished(-1), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 7);
    QCOMPARE(probe.readAllStandardOutput(), QByteArray());
    QCOMPARE(probe.readAllStandardError(), QByteArray());
}

QTEST_MAIN(TestProgramServices)
#include "tst_program_services.moc"
