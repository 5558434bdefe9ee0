// The program itself, started as a user starts it on a workstation that needs the
// connection wizard, and left through the wizard's Exit: the process must end. It runs
// on a private X server (Xvfb) so that the keyboard is the windowing system's own:
// xdotool presses Esc (the first page's cancel button, Exit) and holds Shift down
// while the program starts, which is how the program reads it. The same Exit in a
// restart of the session, in the real main window with the real wizard: the program
// ends as it does at start-up, and keeps no layout for nobody.

#include "backend_builder.h"
#include "connection.h"
#include "connection_wizard.h"
#include "dialect.h"
#include "frm_MDI.h"
#include "recordset.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString WizardCaption = QStringLiteral("Corvane 2003 Database Connection Wizard");

// A private X server on a display number it picks itself; stopped when the object goes.
class XServer {
public:
    // Empty when the server runs; otherwise why not.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)");
        // -displayfd: the server writes its display number there once it accepts
        // clients. -noreset: by default the server starts afresh whenever its last
        // client leaves, which lets go of a key that xdotool holds down before the
        // program has connected.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")});
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains('\n') && waited.elapsed() < 20000) {
            if (m_server.state() != QProcess::Running)
                return QStringLiteral("Xvfb ended: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            m_server.waitForReadyRead(500);
            out += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Xvfb gave no display number");
        m_display = QStringLiteral(":%1").arg(number);
        return {};
    }

    QString display() const { return m_display; }

    ~XServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }

private:
    QProcess m_server;
    QString m_display;
};

}

class TestWizardExit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_program = QDir(qEnvironmentVariable("CORVANE_HOME")).filePath(QStringLiteral("corvane"));
        QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(QStringLiteral("the program is not built at ") + m_program));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!m_xdotool.isEmpty(), "xdotool is not installed (scripts/install-deps.sh installs it)");
        const QString why = m_x.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanup()
    {
        // A failed case must not leave Shift down for the next one.
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    }

    void exitAtStartUpEndsTheProgram_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("shift");
        QTest::newRow("no local settings yet") << false << false;
        QTest::newRow("Shift held on a configured workstation") << true << true;
    }

    // The wizard that the start-up hands over to is the only window besides the
    // splash; its Exit ends the program, whose process then ends with code 0.
    void exitAtStartUpEndsTheProgram()
    {
        QFETCH(bool, configured);
        QFETCH(bool, shift);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString local = home.filePath(QStringLiteral("cv_ini.mdb"));
        QVERIFY_THROWS_NO_EXCEPTION(schema::createLocalFile(local));
        if (configured) {
            // Settings that point at a back-end: without Shift the start-up would go on
            // to open it (and, finding no file, show an error box first).
            db::Connection c;
            c.open(QStringLiteral("provider=SQLite;Data Source=") + local);
            c.execute(QStringLiteral("INSERT INTO tbl_local (CVdataPath, cvAccess, cvSQL, CVuseAccessDefault, CVaccessProvider) "
                                     "VALUES (%1, -1, 0, -1, 'SQLite')")
                          .arg(db::Dialect::textLiteral(home.filePath(QStringLiteral("CorvanBE.mdb")))));
        }
        if (shift)
            QCOMPARE(xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}), 0);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), home.path());
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(m_program, {});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });

        // --sync waits until a window with the wizard's caption exists.
        QCOMPARE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), WizardCaption}, 60000), 0);
        QCOMPARE(program.state(), QProcess::Running);
        if (shift)
            QCOMPARE(xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}), 0);

        // Esc presses Exit. The page may not take the keyboard the moment it appears,
        // so Esc is pressed again until the program has ended or the page is gone.
        QElapsedTimer waited;
        waited.start();
        while (program.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
            const int found = xdotool({QStringLiteral("search"), QStringLiteral("--name"), WizardCaption,
                                       QStringLiteral("windowfocus"), QStringLiteral("key"), QStringLiteral("Escape")});
            program.waitForFinished(1000);
            if (found != 0 && program.state() != QProcess::NotRunning) {
                // No wizard left, and the program goes on: what a user met as a splash
                // window nobody could close.
                program.waitForFinished(3000);
                break;
            }
        }
        QVERIFY2(program.state() == QProcess::NotRunning, "the program is still running after Exit on the wizard");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void exitInARestartEndsTheProgram_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("road");
        for (const QString &e : testdb::engines()) {
            QTest::addRow("%s, Exit", qPrintable(e)) << e << "Exit";
            QTest::addRow("%s, the main window closed", qPrintable(e)) << e << "main window closed";
        }
    }

    // A user logged in to the real main window, then the session restarts with Shift
    // held: the wizard's first page opens on its own, the session closed, the main
    // window up with its commands disabled. Its Exit ends the program as at start-up,
    // and so does closing the main window meanwhile; no layout is kept for the empty
    // user of the closed session.
    void exitInARestartEndsTheProgram()
    {
        CV_MAIN_WINDOW(m);
        QFETCH(QString, road);
        m.prepare();
        schema::ConnectionWizard wizard(m.s.ctx.app, *m.s.session);
        m.s.session->setWizard(&wizard);
        m.login(QStringLiteral("guest"));
        QVERIFY(m.mdi->isVisible());
        QCOMPARE(m.mdi->windowTitle(), QStringLiteral("Corvane 2003 (guest)"));

        m.s.ctx.keys.setShiftDown(true);
        m.s.session->restartStartUp();
        QWidget *page = ctl::findForm(QStringLiteral("frm_wiz1"));
        QVERIFY(page && page->isVisible());
        QVERIFY(!m.s.session->dbConn.isOpen());
        QVERIFY(!m.s.ctx.programExit.exitCode());

        bool ended = false;
        try {
            if (road == QLatin1String("Exit")) {
                auto *exit = page->findChild<QPushButton *>(QStringLiteral("cmd_exit"));
                QVERIFY(exit);
                exit->click();
            } else {
                int cancel = -1;
                m.mdi->MDIForm_Unload(cancel);
            }
        } catch (const ctl::ProgramEnded &) {
            ended = true;
        }
        const QString goesOn = ended ? QString()
                                     : QStringLiteral("the program goes on, the main window titled \"%1\"%2")
                                           .arg(m.mdi->windowTitle(), m.mdi->menuBar()->isEnabled()
                                                                          ? QString()
                                                                          : QStringLiteral(", its menus disabled"));
        // A main window that goes on is left as its user can leave it: its close box.
        if (!ended) {
            try {
                int cancel = -1;
                m.mdi->MDIForm_Unload(cancel);
            } catch (const ctl::ProgramEnded &) {
            }
        }
        db::Connection local;
        local.open(m.s.session->localConnectionString());
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT formName FROM tbl_formLayout WHERE formUserID = '' OR formUserID IS NULL"), local);
        QStringList nobodys;
        for (; !rs.eof(); rs.moveNext())
            nobodys << rs.field(0).value().toString();
        QVERIFY2(nobodys.isEmpty(), qPrintable(QStringLiteral("layouts kept for no user: ") + nobodys.join(u',')));
        QVERIFY2(ended, qPrintable(goesOn));
        QCOMPARE(m.s.ctx.programExit.exitCode(), std::optional<int>(0));
    }

private:
    // Runs xdotool on the private display; its exit code, or -1 when it did not end in time.
    int xdotool(const QStringList &args, int timeout = 10000)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        tool.setProcessEnvironment(env);
        tool.start(m_xdotool, args);
        if (!tool.waitForFinished(timeout)) {
            tool.kill();
            tool.waitForFinished();
            return -1;
        }
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    XServer m_x;
    QString m_program;
    QString m_xdotool;
};

QTEST_MAIN(TestWizardExit)
#include "tst_wizard_exit.moc"
