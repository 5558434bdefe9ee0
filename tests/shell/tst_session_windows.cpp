#include "frm_MDI.h"
#include "frm_prune.h"
#include "frm_userDetail.h"
#include "frm_userList.h"
#include "list_control.h"
#include "people_windows.h"
#include "recordset.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;
using people::frm_userDetail;
using people::frm_userList;

namespace {

const QString KeepChange = QStringLiteral("Are you sure you want to cancel this update and close the form?");

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QString phoneOf(MainWindowStartUp &m, const QString &user)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT userPhone FROM tbl_user WHERE userID = %1").arg(db::Dialect::textLiteral(user)),
            m.s.backEndConnection(), db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.value(QStringLiteral("userPhone")).toString();
}

int listColumnRows(MainWindowStartUp &m, const QString &user)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM tbl_listColumns WHERE lcUserID = %1").arg(db::Dialect::textLiteral(user)),
            m.s.backEndConnection(), db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.value(QStringLiteral("n")).toInt();
}

int layoutRows(MainWindowStartUp &m)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM tbl_formLayout"), m.s.session->localConn, db::adOpenForwardOnly,
            db::adLockReadOnly);
    return rs.value(QStringLiteral("n")).toInt();
}

// The administrator "guest" logged in to the real main window, with the user window
// of jsmith open.
frm_userDetail *openUser(MainWindowStartUp &m)
{
    m.prepare();
    m.grant(QStringLiteral("guest"), {QStringLiteral("inventory"), QStringLiteral("administrator"),
                                      QStringLiteral("technician"), QStringLiteral("purchaser")});
    m.grant(QStringLiteral("mjones"), {QStringLiteral("inventory")});
    people::registerWindows(*m.s.session);
    m.login(QStringLiteral("guest"));
    toolbarButton(*m.mdi, QStringLiteral("Users"))->trigger();
    auto *list = qobject_cast<frm_userList *>(ctl::findForm(QStringLiteral("frm_userList")));
    if (!list)
        return nullptr;
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("jsmith"), -1, 1, false, false));
    list->cmd_edit->click();
    return qobject_cast<frm_userDetail *>(ctl::findForm(QLatin1String(frm_userDetail::WindowName)));
}

// The same, the window holding a change not yet saved.
frm_userDetail *openUserWithAChange(MainWindowStartUp &m)
{
    frm_userDetail *user = openUser(m);
    if (user)
        user->txt_userPhone->setText(QStringLiteral("555-0199"));
    return user;
}

QMdiSubWindow *frameOf(QWidget &window)
{
    return qobject_cast<QMdiSubWindow *>(window.parentWidget());
}

// The user window kept its change (opened by openUserWithAChange) and stays open in
// its frame as it was left, shown or minimized; its own login then saves the change.
// The other windows stay open too: the list the window was opened from was not closed.
void verifyChangeKeptAndSaved(MainWindowStartUp &m, frm_userDetail *user, QMdiSubWindow *frame, bool minimized)
{
    const QWidget *list = ctl::findForm(QStringLiteral("frm_userList"));
    QVERIFY(list);
    QVERIFY(ctl::isOpen(*list));
    QCOMPARE(ctl::findForm(QLatin1String(frm_userDetail::WindowName)), user);
    QVERIFY(frame);
    QCOMPARE(frameOf(*user), frame);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->isMinimized(), minimized);
    frame->showNormal();
    QVERIFY(user->isVisible());
    QCOMPARE(user->txt_userPhone->text(), QStringLiteral("555-0199"));
    user->cmd_close->click();
    QVERIFY(!ctl::isFormLoaded(QLatin1String(frm_userDetail::WindowName)));
    QCOMPARE(phoneOf(m, QStringLiteral("jsmith")), QStringLiteral("555-0199"));
}

}

class TestSessionWindows : public QObject {
    Q_OBJECT

private slots:
    void aWindowKeepingItsChangeStopsTheCommand_data();
    void aWindowKeepingItsChangeStopsTheCommand();
    void leavingTheProgramAsksTheWindowHoldingAChange_data();
    void leavingTheProgramAsksTheWindowHoldingAChange();
    void noWindowOfTheFirstLoginOutlivesTheRestart_data() { testdb::addEngineRows(); }
    void noWindowOfTheFirstLoginOutlivesTheRestart();
};

void TestSessionWindows::aWindowKeepingItsChangeStopsTheCommand_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("minimized");
    for (const QString &engine : testdb::engines()) {
        QStringList commands{QStringLiteral("reset of the own list settings"), QStringLiteral("connection settings"),
                             QStringLiteral("session restart")};
        // The back-end file's maintenance is offered for the file back-end only.
        if (engine == QLatin1String("sqlite"))
            commands << QStringLiteral("backup") << QStringLiteral("restore") << QStringLiteral("compaction");
        for (const QString &command : commands) {
            for (const bool minimized : {false, true})
                QTest::newRow(qPrintable(engine + QLatin1Char('/') + command + (minimized ? QLatin1String("/minimized")
                                                                                           : QLatin1String("/shown"))))
                    << engine << command << minimized;
        }
    }
}

// The user answers No to dropping the change of the open user window, shown or in a
// minimized frame: the command that needed every window closed stops with nothing
// done and nothing restarted, and the window still holds the change, which its own
// login can save.
void TestSessionWindows::aWindowKeepingItsChangeStopsTheCommand()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    QFETCH(bool, minimized);
    frm_userDetail *user = openUserWithAChange(m);
    QVERIFY(user);
    QPointer<QMdiSubWindow> frame = frameOf(*user);
    QVERIFY(frame);
    if (minimized) {
        frame->showMinimized();
        QVERIFY(frame->isMinimized());
    }
    ScriptedMessageService &messages = m.s.ctx.messages;
    const QString backEndFile = m.s.isPostgres() ? QString()
                                                 : m.s.backEndConnection().connectionString().section(QStringLiteral("Data Source="), 1);
    const QByteArray before = backEndFile.isEmpty() ? QByteArray() : bytesOf(backEndFile);
    const int columns = listColumnRows(m, QStringLiteral("guest"));
    QVERIFY(columns > 0);
    const qsizetype asked = messages.prompts().size();

    frm_prune *prune = nullptr;
    if (command == QLatin1String("reset of the own list settings")) {
        m.mdi->mnu_ToolsPruneTables->trigger();
        prune = qobject_cast<frm_prune *>(ctl::findForm(QStringLiteral("frm_prune")));
        QVERIFY(prune);
        prune->cmb_LC->setCurrentIndex(prune->cmb_LC->findText(QStringLiteral("guest")));
        QCOMPARE(prune->cmb_LC->currentText(), QStringLiteral("guest"));
        messages.expect(MsgAnswer::Yes);
        messages.expect(MsgAnswer::Yes);
        messages.expect(MsgAnswer::No);
        prune->ctPush_LC->click();
    } else if (command == QLatin1String("session restart")) {
        messages.expect(MsgAnswer::No);
        m.s.session->restartStartUp();
    } else {
        QAction *item = command == QLatin1String("backup")        ? m.mdi->mnu_ToolsBackupDatabase
                        : command == QLatin1String("restore")     ? m.mdi->mnu_ToolsRestoreDatabase
                        : command == QLatin1String("compaction")  ? m.mdi->mnu_ToolsCompactRepairDataFiles
                                                                  : m.mdi->mnu_FileDatabaseConnectionSettings;
        messages.expect(MsgAnswer::Yes);
        messages.expect(MsgAnswer::No);
        item->trigger();
    }
    // Nothing was asked after the window kept its change: no file dialog, no reset.
    const QStringList shown = messages.texts().mid(asked);
    QCOMPARE(shown.size(), command == QLatin1String("session restart")                ? 1
                           : command == QLatin1String("reset of the own list settings") ? 3
                                                                                        : 2);
    QCOMPARE(shown.constLast(), KeepChange);
    QCOMPARE(m.s.wizard.shownModal + m.s.wizard.shownModeless, 0);
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QVERIFY(m.s.session->isLoaded());
    QVERIFY(m.s.session->dbConn.isOpen());
    if (!backEndFile.isEmpty())
        QCOMPARE(bytesOf(backEndFile), before);
    QCOMPARE(listColumnRows(m, QStringLiteral("guest")), columns);
    if (prune)
        QCOMPARE(ctl::findForm(QStringLiteral("frm_prune")), prune);

    verifyChangeKeptAndSaved(m, user, frame, minimized);
    QCOMPARE(messages.texts().size(), asked + shown.size());
}

void TestSessionWindows::leavingTheProgramAsksTheWindowHoldingAChange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("change");
    for (const QString &engine : testdb::engines()) {
        for (const char *way : {"close box", "Exit"}) {
            for (const char *change : {"kept", "kept, minimized", "dropped", "none"})
                QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(way) + QLatin1Char('/') + QLatin1String(change)))
                    << engine << QString::fromLatin1(way) << QString::fromLatin1(change);
        }
    }
}

// The main window is closed, or File, Exit chosen, while the user window is open.
// Holding a change, the window asks first: on No the program goes on with the window
// and its change, which its login can then save; on Yes the program ends. Without a
// change nothing is asked and the program ends, Exit without saving any layout.
void TestSessionWindows::leavingTheProgramAsksTheWindowHoldingAChange()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, way);
    QFETCH(QString, change);
    const bool unsaved = change != QLatin1String("none");
    const bool kept = change.startsWith(QLatin1String("kept"));
    frm_userDetail *user = unsaved ? openUserWithAChange(m) : openUser(m);
    QVERIFY(user);
    QPointer<QMdiSubWindow> frame = frameOf(*user);
    QVERIFY(frame);
    if (change == QLatin1String("kept, minimized"))
        frame->showMinimized();
    ScriptedMessageService &messages = m.s.ctx.messages;
    const qsizetype asked = messages.texts().size();
    const int layouts = layoutRows(m);
    if (unsaved)
        messages.expect(kept ? MsgAnswer::No : MsgAnswer::Yes);

    QCloseEvent close;
    bool ended = false;
    try {
        if (way == QLatin1String("Exit"))
            m.mdi->mnu_FileExit->trigger();
        else
            QCoreApplication::sendEvent(m.mdi.get(), &close);
    } catch (const ctl::ProgramEnded &) {
        ended = true;
    }
    QVERIFY(messages.verifyAllUsed());
    QCOMPARE(messages.texts().mid(asked), unsaved ? QStringList{KeepChange} : QStringList());
    QCOMPARE(ended, !kept);
    if (!kept) {
        // Exit runs no window's unload handler when none holds a change.
        if (way == QLatin1String("Exit") && !unsaved) {
            QCOMPARE(layoutRows(m), layouts);
            QCOMPARE(ctl::findForm(QLatin1String(frm_userDetail::WindowName)), user);
        }
        return;
    }

    QVERIFY(way == QLatin1String("Exit") || !close.isAccepted());
    QVERIFY(m.mdi->isVisible());
    QVERIFY(m.s.session->isLoaded());
    QVERIFY(m.s.session->dbConn.isOpen());
    verifyChangeKeptAndSaved(m, user, frame, change == QLatin1String("kept, minimized"));
    QCOMPARE(messages.texts().size(), asked + 1);
}

// The change is dropped and the session restarts for a clerk: none of the
// administrator's windows is left to the clerk, and nothing of the change is saved.
void TestSessionWindows::noWindowOfTheFirstLoginOutlivesTheRestart()
{
    CV_MAIN_WINDOW(m);
    frm_userDetail *user = openUserWithAChange(m);
    QVERIFY(user);
    const QString phone = phoneOf(m, QStringLiteral("jsmith"));
    m.s.ctx.messages.expect(MsgAnswer::Yes);
    m.s.loginWith(QStringLiteral("mjones"), QString());
    m.s.session->restartStartUp();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(m.s.session->state.txt_userID, QStringLiteral("mjones"));
    QVERIFY(!ctl::isFormLoaded(QLatin1String(frm_userDetail::WindowName)));
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_userList")));
    QCOMPARE(phoneOf(m, QStringLiteral("jsmith")), phone);
}

QTEST_MAIN(TestSessionWindows)
#include "tst_session_windows.moc"
