// The program's first run on a new workstation, as its user meets it: the wizard
// over the splash, a sample back-end made through the wizard, the restart, the
// login as "guest" and the main window.

#include "backend_builder.h"
#include "connection_wizard.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "frm_login.h"
#include "recordset.h"
#include "test_context.h"
#include "window_registry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using ctl::MsgAnswer;

namespace {

void click(QWidget &window, const char *name)
{
    auto *button = window.findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

// A fixed dialog of the first start: a title bar without minimise or maximise button,
// and the splash out of sight while it is up.
void verifyFixedDialog(const QWidget &window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY2(!flags.testFlag(Qt::WindowMinimizeButtonHint), qPrintable(window.objectName()));
    QVERIFY2(!flags.testFlag(Qt::WindowMaximizeButtonHint), qPrintable(window.objectName()));
    QVERIFY2(flags.testFlag(Qt::WindowTitleHint), qPrintable(window.objectName()));
    QWidget *splash = ctl::findForm(QStringLiteral("frm_Splash"));
    QVERIFY2(!splash || !splash->isVisible(), qPrintable(window.objectName()));
}

}

class TestFirstRun : public QObject {
    Q_OBJECT

private slots:
    void sampleBackEndThroughWizard()
    {
        // A program folder as installed: empty local settings, the templates, tt.txt.
        // The local settings file is made here: the one beside the built program is
        // that workstation's own and may hold settings already.
        QTemporaryDir folder;
        QVERIFY_THROWS_NO_EXCEPTION(schema::createLocalFile(folder.filePath(QStringLiteral("cv_ini.mdb"))));
        for (const char *file : {"newdb2000", "samdb2000", "tt.txt"})
            QVERIFY(QFile::copy(QDir(ctl::programFolder()).filePath(QLatin1String(file)), folder.filePath(QLatin1String(file))));
        qputenv("TEMP", folder.path().toLocal8Bit());
        TestContext ctx;
        ctx.app.programFolder = folder.path();
        frm_control session(ctx.app);
        schema::ConnectionWizard wizard(ctx.app, session);
        frm_MDI main(session);
        session.setMainWindow(&main);
        session.setWizard(&wizard);

        // Not configured: the first page opens, without a back-end, over the splash.
        session.load();
        QWidget *page1 = ctl::findForm(QStringLiteral("frm_wiz1"));
        QVERIFY(page1 && page1->isVisible());
        // The splash is still loaded, behind the wizard and out of sight.
        QVERIFY(ctl::findForm(QStringLiteral("frm_Splash")));
        verifyFixedDialog(*page1);
        QVERIFY(!session.dbConn.isOpen());
        // Nobody has logged in: the main window exists but is not loaded, so the
        // wizard's Exit would end the program.
        QVERIFY(!session.isMainWindowLoaded());

        const QString backEnd = folder.filePath(QStringLiteral("data/CorvanBE.mdb"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("data"))));
        ctx.messages.answerFile(backEnd);
        ctx.messages.expect(MsgAnswer::Ok); // "… was created successfully."
        ctx.messages.expect(MsgAnswer::Ok); // use 'guest'
        ctx.messages.expect(MsgAnswer::Ok); // the welcome of a first load
        ctx.modals.expect([](QDialog &page2) {
            verifyFixedDialog(page2);
            page2.findChild<QRadioButton *>(QStringLiteral("opt_createAccessDBsam"))->setChecked(true);
            click(page2, "cmd_next");
            return page2.result();
        });
        ctx.modals.expect([](QDialog &page4) {
            verifyFixedDialog(page4);
            click(page4, "cmd_finish");
            return page4.result();
        });
        ctx.modals.expect([](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            [&] { QCOMPARE(login.txt_UserID->text(), QStringLiteral("guest")); }();
            verifyFixedDialog(login);
            login.cmd_OK->click();
            return d.result();
        });
        page1->findChild<QRadioButton *>(QStringLiteral("opt_createDB"))->setChecked(true);
        click(*page1, "cmd_next");

        QCOMPARE(ctx.modals.shown(), (QStringList{"frm_wiz2", "frm_wiz4", "frm_login"}));
        QVERIFY(ctx.modals.verifyAllUsed());
        QVERIFY(ctx.messages.verifyAllUsed());
        QCOMPARE(ctx.messages.texts().value(0), backEnd + QStringLiteral(" was created successfully."));
        QVERIFY(main.isVisible());
        QVERIFY(session.isMainWindowLoaded());
        QCOMPARE(main.windowTitle(), QStringLiteral("Corvane 2003 (guest)"));
        QVERIFY(ctx.help.topics.contains(-1)); // the help contents after the welcome
        QVERIFY(session.dbConn.isOpen());
        QVERIFY(!ctl::findForm(QStringLiteral("frm_Splash")));
        // The new back-end is the sample, and the workstation now points at it.
        db::Recordset local;
        QVERIFY_THROWS_NO_EXCEPTION(local.open(QStringLiteral("SELECT * FROM tbl_local"), session.localConn));
        QCOMPARE(local.value(QStringLiteral("CVdataPath")).toString(), backEnd);
        QCOMPARE(local.value(QStringLiteral("CVlastLoginID")).toString(), QStringLiteral("guest"));
    }
};

QTEST_MAIN(TestFirstRun)
#include "tst_first_run.moc"
