/*
 * Checks the about box: the three back-end lines, the fixed texts, the system information button,
 * Help and the ways to close it. The back-end tests log in through a main window, once for each
 * engine row, while the others build the dialog on a bare session in a test context with no login.
 * Answers to modal dialogs and messages have to be queued before the trigger or click, because the
 * modal code runs inside that call.
 */
#include "frm_about.h"
#include "frm_control.h"
#include "shell_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

// QVERIFY2 returns only from this helper, so after a mismatch the test is marked failed but its
// caller carries on. The match is unanchored unless the pattern itself has ^ or $.
void verifyMatches(const QString &text, const QString &pattern)
{
    QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text + QStringLiteral(" !~ ") + pattern));
}

// The name the back-end goes by in its database line.
QString databaseName(MainWindowStartUp &m)
{
    if (m.s.isPostgres())
        return m.s.backEndConnection().defaultDatabase();
    // Takes everything after the first "Data Source=", so "Data Source=/tmp/a.db" gives
    // "/tmp/a.db"; a setting that followed the path would stay in the result.
    return m.s.backEndConnection().connectionString().section(QStringLiteral("Data Source="), 1);
}

}

class TestFrmAbout : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first and then repeats the test for each row it
    // added.
    void showsWhatTheBackEndIs_data() { testdb::addEngineRows(); }
    void showsWhatTheBackEndIs();
    void settingsWithoutVersionLeaveTheParenthesesEmpty_data() { testdb::addEngineRows(); }
    void settingsWithoutVersionLeaveTheParenthesesEmpty();
    void linesThatCannotBeReadKeepTheirText();
    void systemInformationToolFromThePath();
    void helpAndOk();
};

void TestFrmAbout::showsWhatTheBackEndIs()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.login(QStringLiteral("guest"));
    // Opened from the Help menu, modally over the main window.
    QString platform, provider, version;
    // The label texts are copied out while the dialog is known to exist, and clicking OK ends the
    // modal loop so that trigger() can return.
    m.s.ctx.modals.expect([&](QDialog &d) {
        auto &about = static_cast<frm_about &>(d);
        platform = about.lbl_platform->text();
        provider = about.lbl_provider->text();
        version = about.lbl_version->text();
        about.cmdOK->click();
        return d.result();
    });
    m.mdi->mnu_HelpAboutCorvane->trigger();
    // The cast in the handler is unchecked; this name confirms which dialog was really shown.
    QCOMPARE(m.s.ctx.modals.shown().constLast(), QStringLiteral("frm_about"));

    const QString name = databaseName(m);
    if (m.s.isPostgres()) {
        verifyMatches(platform, QStringLiteral("^RDBMS: PostgreSQL \\d+"));
        verifyMatches(provider, QStringLiteral("^PROVIDER: PostgreSQL client library \\d+\\.\\d+$"));
        // Compared as plain text because the name may hold characters that a pattern would treat
        // specially, and the parentheses would form a group.
        QVERIFY2(version.startsWith(QStringLiteral("DATABASE: ") + name + QStringLiteral(" (5.02) ON ")), qPrintable(version));
        verifyMatches(version, QStringLiteral(" ON \\S+:\\d+$"));
    } else {
        verifyMatches(platform, QStringLiteral("^RDBMS: SQLite \\d+\\.\\d+\\.\\d+$"));
        verifyMatches(provider, QStringLiteral("^PROVIDER: SQLite \\d+\\.\\d+\\.\\d+$"));
        // There is no " ON host:port" ending for SQLite, so the whole line can be compared.
        QCOMPARE(version, QStringLiteral("DATABASE: ") + name + QStringLiteral(" (5.02)"));
    }

    frm_about about(*m.s.session);
    QCOMPARE(about.windowTitle(), QStringLiteral("About Corvane"));
    QCOMPARE(about.lblTitle->text(), QStringLiteral("CORVANE 2003"));
    QCOMPARE(about.lblVersion->text(), QStringLiteral("Version 5.2.0"));
    QCOMPARE(about.txt_disclaimer->toPlainText(),
             QStringLiteral("Corvane is built with the Qt toolkit, SQLite and the PostgreSQL client library, each used "
                            "under its own licence. The pictures of the toolbar and of this box are drawn by the program "
                            "itself.\n\n"
                            "Warning: this computer program is protected by copyright law. Unauthorised reproduction or "
                            "distribution of this program, or of any part of it, may result in civil and criminal "
                            "penalties, and will be prosecuted to the maximum extent possible under the law."));
    QVERIFY(about.txt_disclaimer->isReadOnly());
}

void TestFrmAbout::settingsWithoutVersionLeaveTheParenthesesEmpty()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.login(QStringLiteral("guest"));
    // Runs after the login and before the box is built, so the empty parentheses also show that
    // the version is read on construction and not kept from the login.
    m.s.backEnd(QStringLiteral("UPDATE CVInit SET CVdbVersion = NULL"));
    frm_about about(*m.s.session);
    const QString expected = QStringLiteral("DATABASE: ") + databaseName(m) + QStringLiteral(" ()");
    if (m.s.isPostgres())
        QVERIFY2(about.lbl_version->text().startsWith(expected + QStringLiteral(" ON ")), qPrintable(about.lbl_version->text()));
    else
        QCOMPARE(about.lbl_version->text(), expected);
}

void TestFrmAbout::linesThatCannotBeReadKeepTheirText()
{
    // Locals are destroyed in reverse order: the dialog goes before the session it was built on,
    // and the session before its context.
    TestContext ctx;
    frm_control session(ctx.app);
    session.state.chk_SQL = QStringLiteral("False");
    frm_about about(session);
    // The expected texts are placeholder captions; the one for lbl_version differs from its member
    // name.
    QCOMPARE(about.lbl_platform->text(), QStringLiteral("lbl_platform"));
    QCOMPARE(about.lbl_version->text(), QStringLiteral("lbl_DBversion"));
    QCOMPARE(about.lbl_provider->text(), QStringLiteral("lbl_provider"));
    // A line that cannot be read is passed over silently, without a message box.
    QVERIFY(ctx.messages.prompts().isEmpty());
}

void TestFrmAbout::systemInformationToolFromThePath()
{
    TestContext ctx;
    frm_control session(ctx.app);
    frm_about about(session);

    // None of the tools is installed.
    about.setSystemInfoTools({QStringLiteral("corvane-no-such-tool")});
    ctx.messages.expect(MsgAnswer::Ok);
    about.cmdSysInfo->click();
    QCOMPARE(ctx.messages.texts(), QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
    QCOMPARE(ctx.messages.prompts().first().buttons, ctl::MsgButtons::OkOnly);
    QCOMPARE(ctx.messages.prompts().first().icon, ctl::MsgIcon::None);

    // The first tool found on the PATH is started.
    QTemporaryDir bin;
    const QString mark = bin.filePath(QStringLiteral("started"));
    const QString tool = bin.filePath(QStringLiteral("corvane-test-sysinfo"));
    QFile script(tool);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The single quotes keep a path with spaces as one argument of touch.
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(mark).toLocal8Bit());
    // Closing flushes the script and releases the write handle; Linux refuses to execute a file
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The directory goes in front and the old PATH stays, since the shell still has to find touch.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    about.setSystemInfoTools({QStringLiteral("corvane-no-such-tool"), QStringLiteral("corvane-test-sysinfo")});
    about.cmdSysInfo->click();
    qputenv("PATH", path);
    // The tool runs as a separate process, so the mark may appear some time after the click; this
    // polls for it until a timeout.
    QTRY_VERIFY(QFile::exists(mark));
    // Still only the message from the first half, so starting a tool shows none.
    QCOMPARE(ctx.messages.prompts().size(), 1);
}

void TestFrmAbout::helpAndOk()
{
    TestContext ctx;
    frm_control session(ctx.app);
    frm_about about(session);
    about.cmd_help->click();
    QCOMPARE(ctx.help.topics, QList<int>{1021});
    QCOMPARE(about.cmd_help->toolTip(), QStringLiteral("Help"));
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    // Escape has hidden the dialog and left it rejected, so the Accepted result below can only
    // come from OK.
    about.show();
    about.cmdOK->click();
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frm_about.moc"
