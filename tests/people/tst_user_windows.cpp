#include "frm_userDetail.h"
#include "frm_userList.h"
#include "list_control.h"
#include "list_fixture.h"
#include "people_windows.h"
#include "program_services.h"
#include "recordset.h"
#include "window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using ctl::MsgAnswer;
using people::frm_userDetail;
using people::frm_userList;

namespace {

QString lit(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// A column of another table that names a user, and the row the fixture gives it.
struct Copy {
    const char *table;
    const char *keyColumn;
    const char *key;
    const char *column;
};

const Copy Copies[] = {
    {"Computer", "compTag", "'PC-0100'", "compUserID"},
    {"Event", "EventNo", "5000", "eventTech"},
    {"Event", "EventNo", "5001", "eventUserID"},
    {"SftProductItem", "spiTag", "'SW-0100'", "spiCheckedOutTo"},
    {"SftProductItem", "spiTag", "'SW-0101'", "spiCheckedOutBy"},
    {"PO", "poNumber", "'5000'", "poWriter"},
    {"Documentation", "docTag", "'DOC-0100'", "docCheckedOutTo"},
    {"Documentation", "docTag", "'DOC-0101'", "docCheckedOutBy"},
    {"tbl_graph", "graphTitle", "'Own Graph'", "graphOwner"},
    {"tbl_report", "repTitle", "'Own Report'", "repOwner"},
};

// The values of the column on the rows that name the user, as the back-end matches
// text (without regard to case).
QStringList naming(StartUp &s, const Copy &c, const QString &user)
{
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT %1 FROM %2 WHERE %1 = %3").arg(QLatin1String(c.column), QLatin1String(c.table), lit(user)));
}

QVariant stored(StartUp &s, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, s.backEndConnection());
    return rs.eof() ? QVariant() : rs.field(0).value();
}

int userRows(StartUp &s, const QString &user)
{
    return stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userID = %1").arg(lit(user))).toInt();
}

// A snapshot of every reference to the user and of the user's row.
QStringList everything(StartUp &s, const QString &user)
{
    QStringList all;
    for (const Copy &c : Copies)
        all << QLatin1String(c.column) + QLatin1Char('=') + naming(s, c, user).join(QLatin1Char(','));
    all << firstColumn(s.backEndConnection(), QStringLiteral("SELECT lcUserID FROM tbl_listColumns WHERE lcUserID = %1")
                                                  .arg(lit(user)))
               .join(QLatin1Char(','));
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_user WHERE userID = %1").arg(lit(user)), s.backEndConnection());
    for (; !rs.eof(); rs.moveNext())
        for (int i = 0; i < rs.fieldCount(); ++i)
            all << rs.field(i).name() + QLatin1Char('=') + rs.field(i).value().toString();
    return all;
}

// The sample back-end, logged in with the id typed as given, and one row in each
// table that names a user pointing at `owner`, who has list columns of their own.
void logIn(StartUp &s, const QString &typed, const QString &owner)
{
    s.makeBackEnd(StartUp::BackEnd::Sample);
    s.configure();
    s.loginWith(typed, QString());
    s.session->load();
    people::registerWindows(*s.session);
    const QString o = lit(owner);
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compUserID) VALUES ('PC-0100', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventTech) VALUES (5000, %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventUserID) VALUES (5001, %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiCheckedOutTo) VALUES ('SW-0100', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiCheckedOutBy) VALUES ('SW-0101', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poWriter) VALUES ('5000', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO Documentation (docTag, docCheckedOutTo) VALUES ('DOC-0100', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO Documentation (docTag, docCheckedOutBy) VALUES ('DOC-0101', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO tbl_graph (graphTitle, graphOwner) VALUES ('Own Graph', %1)").arg(o));
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repOwner) VALUES ('Own Report', %1)").arg(o));
    if (userRows(s, owner) == 1 && stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_listColumns WHERE lcUserID = %1").arg(o)).toInt() == 0)
        s.backEnd(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES "
                                 "('tbl_user', 'userID', %1, 1, 100)").arg(o));
}

frm_userList *openList(StartUp &s)
{
    s.session->openWindow(QStringLiteral("frm_userList"));
    return qobject_cast<frm_userList *>(ctl::findForm(QStringLiteral("frm_userList")));
}

int rowOf(frm_userList &list, const QString &user)
{
    return list.ctList1->findRow(user, -1, 1, false, false);
}

// The user window on the list's row of that user, as Edit opens it.
frm_userDetail *edit(frm_userList &list, const QString &user)
{
    list.ctList1->setSelectedRow(rowOf(list, user));
    list.cmd_edit->click();
    return qobject_cast<frm_userDetail *>(ctl::findForm(QLatin1String(frm_userDetail::WindowName)));
}

int blocks(const QString &history)
{
    return int(history.count(QStringLiteral("TIME STAMP: ")));
}

}

class TestUserWindows : public QObject {
    Q_OBJECT

private slots:
    // Windows left open by a failed test must not serve the next test's session.
    void cleanup()
    {
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frm_userDetail *>(w) || qobject_cast<frm_userList *>(w))
                left << w;
        for (const QPointer<QWidget> &w : left)
            delete w.data();
    }
    void renameMovesEveryReference_data();
    void renameMovesEveryReference();
    void refusedRenameChangesNothing_data();
    void refusedRenameChangesNothing();
    void lastAdministratorKeepsTheRight_data();
    void lastAdministratorKeepsTheRight();
    void deleteOrDeactivateStopsAtOneself_data();
    void deleteOrDeactivateStopsAtOneself();
    void rightsFollowActive_data() { testdb::addEngineRows(); }
    void rightsFollowActive();
    void passwordChangeIsLoggedWithoutValues_data() { testdb::addEngineRows(); }
    void passwordChangeIsLoggedWithoutValues();
    void closeBoxAsksBeforeDroppingAChange_data() { testdb::addEngineRows(); }
    void closeBoxAsksBeforeDroppingAChange();
};

void TestUserWindows::renameMovesEveryReference_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typedAtLogin");
    QTest::addColumn<QString>("oldID");
    QTest::addColumn<QString>("newID");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&engine](const char *name) { return &QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name))); };
        *row("another user") << engine << "guest" << "jsmith" << "jane.smith";
        *row("letter case only") << engine << "guest" << "jsmith" << "JSmith";
        *row("apostrophes") << engine << "guest" << "aobrien" << "ann.o'brien";
        *row("one's own id, typed in capitals") << engine << "GUEST" << "guest" << "it.boss";
    }
}

// Every column that names the user, and the user's list columns through the cascade,
// take the new id exactly as typed, with the row and one history block, in one
// commit; the rows naming other users keep their values. One's own rename keeps the
// administrator right although its box was unticked, and moves the session and the
// main window's caption to the new id.
void TestUserWindows::renameMovesEveryReference()
{
    CV_START_UP(s);
    QFETCH(QString, typedAtLogin);
    QFETCH(QString, oldID);
    QFETCH(QString, newID);
    logIn(s, typedAtLogin, oldID);
    const bool own = oldID == QLatin1String("guest");
    QList<int> marked;
    QStringList others;
    for (const Copy &c : Copies) {
        marked << int(naming(s, c, oldID).size());
        others << naming(s, c, QStringLiteral("mjones")).join(QLatin1Char(','));
    }
    const int columns = int(firstColumn(s.backEndConnection(), QStringLiteral("SELECT lcField FROM tbl_listColumns WHERE "
                                                                              "lcUserID = %1").arg(lit(oldID)))
                                .size());
    QVERIFY(columns > 0);

    frm_userList *list = openList(s);
    QVERIFY(list);
    frm_userDetail *w = edit(*list, oldID);
    QVERIFY(w);
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    QCOMPARE(w->txt_userID->text(), oldID);
    w->txt_userID->setText(newID);
    if (own)
        w->chk_userAdministrator->click();
    w->cmd_close->click();

    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(!ctl::isFormLoaded(QLatin1String(frm_userDetail::WindowName)));
    for (int i = 0; i < int(std::size(Copies)); ++i) {
        const Copy &c = Copies[i];
        QVERIFY2(marked[i] > 0, c.column);
        QCOMPARE(naming(s, c, newID), QStringList(marked[i], newID));
        QCOMPARE(naming(s, c, QStringLiteral("mjones")).join(QLatin1Char(',')), others[i]);
    }
    // The list columns stay the user's: on SQLite a change of letter case alone leaves
    // them spelt as before, which the key's rule calls the same id.
    QCOMPARE(int(firstColumn(s.backEndConnection(),
                             QStringLiteral("SELECT lcUserID FROM tbl_listColumns WHERE lcUserID = %1").arg(lit(newID)))
                     .size()),
             columns);
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT userID FROM tbl_user WHERE userID = %1").arg(lit(newID))),
             QStringList{newID});
    const QString history
        = stored(s, QStringLiteral("SELECT userHistory FROM tbl_user WHERE userID = %1").arg(lit(newID))).toString();
    QCOMPARE(blocks(history), 1);
    QVERIFY2(history.contains(QStringLiteral("User ID: ") + oldID + QStringLiteral(" --> ") + newID + QStringLiteral("\r\n")),
             qPrintable(history));
    QVERIFY(history.contains(QStringLiteral(" -- Modified by ") + typedAtLogin + QStringLiteral("\r\n")));
    QCOMPARE(s.session->state.txt_userID, own ? newID : typedAtLogin);
    if (own) {
        QCOMPARE(stored(s, QStringLiteral("SELECT userAdministrator FROM tbl_user WHERE userID = %1").arg(lit(newID))).toInt(), 1);
        QCOMPARE(s.main.caption, ctl::appTitle() + QStringLiteral(" (") + newID + QLatin1Char(')'));
        // The session's shown list columns are read under the new id.
        s.session->listColumnsRs.requery();
        QVERIFY(!s.session->listColumnsRs.eof());
        QCOMPARE(s.session->listColumnsRs.value(QStringLiteral("lcUserID")).toString(), newID);
    }
    // The list was refilled as the window closed.
    QVERIFY(rowOf(*list, newID) >= 0);
}

void TestUserWindows::refusedRenameChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("refusingTable");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" at the orders"))) << engine << "PO";
        QTest::newRow(qPrintable(engine + QStringLiteral(" at the last copy"))) << engine << "tbl_report";
    }
}

// One's own rename refused by a rule of the database partway through the copies
// changes no reference and not the row, and leaves the session and the caption on
// the id that still exists. No keeps the window; the save tried again once the rule
// is gone goes through with one history block.
void TestUserWindows::refusedRenameChangesNothing()
{
    CV_START_UP(s);
    QFETCH(QString, refusingTable);
    logIn(s, QStringLiteral("Guest"), QStringLiteral("guest"));
    const QString caption = s.main.caption;
    const QStringList before = everything(s, QStringLiteral("guest"));
    QList<int> marked;
    for (const Copy &c : Copies)
        marked << int(naming(s, c, QStringLiteral("guest")).size());
    refuse(s, QStringLiteral("UPDATE"), refusingTable);

    frm_userList *list = openList(s);
    QVERIFY(list);
    frm_userDetail *w = edit(*list, QStringLiteral("guest"));
    QVERIFY(w);
    w->txt_userID->setText(QStringLiteral("it.boss"));
    w->txt_userPhone->setText(QStringLiteral("555-0199"));
    // Saved from the history page, the refusal brings the user id back into view.
    w->tab_userDetail->setCurrentIndex(2);
    s.ctx.messages.expect(MsgAnswer::No);
    w->cmd_close->click();
    QCOMPARE(w->tab_userDetail->currentIndex(), 0);

    const QList<ctl::Prompt> prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\n\n.+\n\nDo you wish to cancel this update and close the form\\?$"),
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(prompts[0].text)
                 .hasMatch(),
             qPrintable(prompts[0].text));
    QCOMPARE(everything(s, QStringLiteral("guest")), before);
    QCOMPARE(userRows(s, QStringLiteral("it.boss")), 0);
    QCOMPARE(s.session->state.txt_userID, QStringLiteral("Guest"));
    QCOMPARE(s.main.caption, caption);
    QCOMPARE(ctl::findForm(QLatin1String(frm_userDetail::WindowName)), w);

    stopRefusing(s, refusingTable);
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QVERIFY(!ctl::isFormLoaded(QLatin1String(frm_userDetail::WindowName)));
    QCOMPARE(userRows(s, QStringLiteral("guest")), 0);
    for (int i = 0; i < int(std::size(Copies)); ++i)
        QCOMPARE(naming(s, Copies[i], QStringLiteral("it.boss")), QStringList(marked[i], QStringLiteral("it.boss")));
    const QString history = stored(s, QStringLiteral("SELECT userHistory FROM tbl_user WHERE userID = 'it.boss'")).toString();
    QCOMPARE(blocks(history), 1);
    QVERIFY(history.contains(QStringLiteral("Phone: 555-0100 --> 555-0199\r\n")));
    QCOMPARE(s.session->state.txt_userID, QStringLiteral("it.boss"));
    QCOMPARE(s.main.caption, ctl::appTitle() + QStringLiteral(" (it.boss)"));
}

void TestUserWindows::lastAdministratorKeepsTheRight_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typedAtLogin");
    for (const QString &engine : testdb::engines())
        for (const char *typed : {"guest", "GUEST", "gUeSt"})
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(typed))) << engine << typed;
}

// Logged on as the only administrator, whatever the letter case typed at login: the
// list neither deletes nor deactivates the user, and unticking the right in the user
// window asks first; No stores nothing, Yes stores the user without rights and ends
// the program.
void TestUserWindows::lastAdministratorKeepsTheRight()
{
    CV_START_UP(s);
    QFETCH(QString, typedAtLogin);
    logIn(s, typedAtLogin, QStringLiteral("mjones"));
    const QStringList before = everything(s, QStringLiteral("guest"));
    frm_userList *list = openList(s);
    QVERIFY(list);

    const std::pair<MsgAnswer, QString> refusals[] = {
        {MsgAnswer::Yes, QStringLiteral("You cannot delete the currently logged on userID.  If you wish to change your "
                                        "user ID, you will need to rename it.")},
        {MsgAnswer::No, QStringLiteral("You cannot deactivate the currently logged on userID.")}};
    for (const auto &[answer, warning] : refusals) {
        list->ctList1->setSelectedRow(rowOf(*list, QStringLiteral("guest")));
        s.ctx.messages.expect(answer);
        s.ctx.messages.expect(MsgAnswer::Ok);
        list->cmd_delete->click();
        QCOMPARE(s.ctx.messages.texts().last(), warning);
        QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
        QCOMPARE(everything(s, QStringLiteral("guest")), before);
    }

    frm_userDetail *w = edit(*list, QStringLiteral("guest"));
    QVERIFY(w);
    w->chk_userAdministrator->click();
    s.ctx.messages.expect(MsgAnswer::No);
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts().last(),
             QStringLiteral("'GUEST' is the only administrator defined for Corvane.\r\n\r\nAfter removing administrative "
                            "Access for 'GUEST', Corvane will close.  The next time you start Corvane, you will prompted "
                            "for a new User ID that will have full Access to Corvane.\r\n\r\nDo you wish to continue to "
                            "make these changes and close Corvane"));
    QCOMPARE(s.ctx.messages.prompts().last().defaultButton, ctl::MsgDefault::Button2);
    QCOMPARE(everything(s, QStringLiteral("guest")), before);
    QCOMPARE(ctl::findForm(QLatin1String(frm_userDetail::WindowName)), w);
    QVERIFY(!w->chk_userAdministrator->isChecked());

    s.ctx.messages.expect(MsgAnswer::Yes);
    bool ended = false;
    try {
        w->cmd_close_Click();
    } catch (const ctl::ProgramEnded &) {
        ended = true;
    }
    QVERIFY(ended);
    QCOMPARE(s.ctx.programExit.exitCode(), std::optional<int>(0));
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userID = 'guest' AND userAdministrator = 0 AND "
                                      "userTech = 0 AND userInventory = 0 AND userPurchaser = 0"))
                 .toInt(),
             1);
}

void TestUserWindows::deleteOrDeactivateStopsAtOneself_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<MsgAnswer>("answer");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" delete"))) << engine << MsgAnswer::Yes;
        QTest::newRow(qPrintable(engine + QStringLiteral(" deactivate"))) << engine << MsgAnswer::No;
    }
}

// Three users selected, the second the logged-on one (typed in capitals at login):
// the first is deleted, its references set to Null, or deactivated with its rights
// taken and its references kept; the warning ends the run; the third is untouched and
// the list still shows all three.
void TestUserWindows::deleteOrDeactivateStopsAtOneself()
{
    CV_START_UP(s);
    QFETCH(MsgAnswer, answer);
    logIn(s, QStringLiteral("GUEST"), QStringLiteral("aobrien"));
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userTech = 1 WHERE userID = 'aobrien'"));
    QList<int> marked;
    for (const Copy &c : Copies)
        marked << int(naming(s, c, QStringLiteral("aobrien")).size());
    const QStringList jsmith = everything(s, QStringLiteral("jsmith"));
    frm_userList *list = openList(s);
    QVERIFY(list);
    list->ctList1->setSelectedRow(rowOf(*list, QStringLiteral("aobrien")));
    list->ctList1->setRowSelected(rowOf(*list, QStringLiteral("guest")), true);
    list->ctList1->setRowSelected(rowOf(*list, QStringLiteral("jsmith")), true);
    s.ctx.messages.expect(answer);
    s.ctx.messages.expect(MsgAnswer::Ok);
    list->cmd_delete->click();

    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("Are you sure you wish to delete the selected users(s)?\r\n\r\nSelect 'No' to only "
                                      "deactivate the selected user(s)."));
    QCOMPARE(s.ctx.messages.prompts()[0].defaultButton, ctl::MsgDefault::Button2);
    for (int i = 0; i < int(std::size(Copies)); ++i)
        QCOMPARE(int(naming(s, Copies[i], QStringLiteral("aobrien")).size()), answer == MsgAnswer::Yes ? 0 : marked[i]);
    if (answer == MsgAnswer::Yes) {
        QCOMPARE(userRows(s, QStringLiteral("aobrien")), 0);
        // The rows that named the user stay, without a name.
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM Computer WHERE compTag = 'PC-0100' AND compUserID IS NULL"))
                     .toInt(),
                 1);
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_listColumns WHERE lcUserID = 'aobrien'")).toInt(), 0);
    } else {
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userID = 'aobrien' AND userActive = 0 AND "
                                          "userTech = 0 AND userAdministrator = 0"))
                     .toInt(),
                 1);
        QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_listColumns WHERE lcUserID = 'aobrien'")).toInt(), 1);
    }
    QCOMPARE(everything(s, QStringLiteral("jsmith")), jsmith);
    QCOMPARE(userRows(s, QStringLiteral("guest")), 1);
    QVERIFY(rowOf(*list, QStringLiteral("aobrien")) >= 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// A new user starts active, without rights, the rights boxes enabled; unticking
// Active unticks and disables the four rights, ticking it again gives none back; an
// inactive user opens with the rights disabled, and closing it unchanged writes no
// history.
void TestUserWindows::rightsFollowActive()
{
    CV_START_UP(s);
    logIn(s, QStringLiteral("guest"), QStringLiteral("mjones"));
    frm_userList *list = openList(s);
    QVERIFY(list);
    list->cmd_add->click();
    auto *w = qobject_cast<frm_userDetail *>(ctl::findForm(QLatin1String(frm_userDetail::WindowName)));
    QVERIFY(w);
    const QList<QCheckBox *> rights{w->chk_userAdministrator, w->chk_userInventory, w->chk_userPurchaser, w->chk_userTech};
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Add/Close"));
    QVERIFY(w->chk_userActive->isChecked());
    for (QCheckBox *box : rights) {
        QVERIFY(!box->isChecked());
        QVERIFY(box->isEnabled());
        box->click();
    }
    w->chk_userActive->click();
    for (QCheckBox *box : rights)
        QVERIFY(!box->isChecked() && !box->isEnabled());
    w->chk_userActive->click();
    for (QCheckBox *box : rights)
        QVERIFY(!box->isChecked() && box->isEnabled());
    w->chk_userActive->click();
    w->txt_userID->setText(QStringLiteral("contact1"));
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userID = 'contact1' AND userActive = 0 AND "
                                      "userAdministrator = 0 AND userTech = 0 AND userHistory IS NULL"))
                 .toInt(),
             1);

    list->opt_inActive->click();
    w = edit(*list, QStringLiteral("contact1"));
    QVERIFY(w);
    for (QCheckBox *box : {w->chk_userAdministrator, w->chk_userInventory, w->chk_userPurchaser, w->chk_userTech})
        QVERIFY(!box->isEnabled());
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QCOMPARE(stored(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userID = 'contact1' AND userHistory IS NULL"))
                 .toInt(),
             1);
}

// A new password alone adds one block whose one line says the password was changed;
// neither the old nor the new scrambled value is written.
void TestUserWindows::passwordChangeIsLoggedWithoutValues()
{
    CV_START_UP(s);
    logIn(s, QStringLiteral("guest"), QStringLiteral("mjones"));
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userHistory = 'earlier' WHERE userID = 'mjones'"));
    frm_userList *list = openList(s);
    QVERIFY(list);
    frm_userDetail *w = edit(*list, QStringLiteral("mjones"));
    QVERIFY(w);
    s.ctx.modals.expect([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("txt_password"))->setText(QStringLiteral("s3cret"));
        dialog.findChild<QLineEdit *>(QStringLiteral("txt_confirmPassword"))->setText(QStringLiteral("s3cret"));
        dialog.findChild<QPushButton *>(QStringLiteral("cmd_ok"))->click();
        return dialog.result();
    });
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_changePassword->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("Password has been changed.")});
    const QString history = stored(s, QStringLiteral("SELECT userHistory FROM tbl_user WHERE userID = 'mjones'")).toString();
    static const QRegularExpression block(QStringLiteral("^earlier\r\nTIME STAMP: [^\r\n]+ -- Modified by guest\r\n"
                                                         "Password was changed\r\n$"));
    QVERIFY2(block.match(history).hasMatch(), qPrintable(history));
    QVERIFY(!stored(s, QStringLiteral("SELECT userPassword FROM tbl_user WHERE userID = 'mjones'")).toString().isEmpty());
}

// The close box drops a typed change only after asking, as Esc does; nothing is stored.
void TestUserWindows::closeBoxAsksBeforeDroppingAChange()
{
    CV_START_UP(s);
    logIn(s, QStringLiteral("guest"), QStringLiteral("jsmith"));
    const QStringList before = everything(s, QStringLiteral("jsmith"));
    frm_userList *list = openList(s);
    QVERIFY(list);
    frm_userDetail *w = edit(*list, QStringLiteral("jsmith"));
    QVERIFY(w);
    closeBoxAsksAboutTheChange(s, *w, *w->txt_userPhone, QStringLiteral("555-0199"));
    QCOMPARE(everything(s, QStringLiteral("jsmith")), before);
}

QTEST_MAIN(TestUserWindows)
#include "tst_user_windows.moc"
