/*
 * Drives the change password window through scripted dialogs and checks the messages shown and the
 * password stored. Each test queues the message answers and the dialog action first, then calls
 * ShowMe, which runs the action while the window is up. The window works through the session's
 * connection, and the outcome is read back through the test database's own. Without a row the
 * password goes straight to tbl_user; with a row from a user window it is left there as a pending
 * edit.
 */
#include "bas_cvcrypt.h"
#include "data_control.h"
#include "db_fixtures.h"
#include "frm_changePassword.h"
#include "frm_control.h"
#include "recordset.h"
#include "schema.h"
#include "test_context.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ctl::MsgAnswer;

namespace {

// The id goes into the SQL as it is, so callers pass it with quotes already doubled, as in
// O''Neil.
QVariant storedPassword(db::Connection &c, const QString &id)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT userPassword FROM tbl_user WHERE userID = '%1'").arg(id), c);
    return rs.value(QStringLiteral("userPassword"));
}

// Types both boxes and presses OK; the window stays open when OK refuses.
ScriptedModalRunner::Action typeAndOk(const QString &password, const QString &confirm, bool cancelAfter = false)
{
    // Captures by copy, because the action runs later, when the arguments of this function are
    // gone.
    return [=](QDialog &d) {
        auto &w = static_cast<frm_changePassword &>(d);
        w.txt_password->setText(password);
        w.txt_confirmPassword->setText(confirm);
        w.cmd_ok->click();
        // A refused OK leaves the window up; the cancel closes it so that ShowMe can return. If OK
        // has closed the window already, nothing more is pressed.
        if (cancelAfter && d.isVisible())
            w.cmd_cancel->click();
        return d.result();
    };
}

}

class TestChangePassword : public QObject {
    Q_OBJECT

private slots:
    void changesThePassword_data() { testdb::addEngineRows(); }
    void changesThePassword()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
        // The old value x is no valid stored form, and the change has to succeed all the same.
        t.exec(QStringLiteral("INSERT INTO tbl_user (userID, userPassword) VALUES ('O''Neil', 'x')"));
        TestContext ctx;
        frm_control session(ctx.app);
        // The session needs its own open connection to the same database before the window can
        // write.
        CV_CHECK(session.dbConn.open(t.connectionString()));
        frm_changePassword window(session);

        // Letter case counts here: "Abc" and "abc" do not match.
        ctx.messages.expect(MsgAnswer::Ok);
        // Two answers are queued, one for the mismatch message and one for the confirmation,
        // because OK is pressed twice.
        ctx.messages.expect(MsgAnswer::Ok);
        ctx.modals.expect([](QDialog &d) {
            auto &w = static_cast<frm_changePassword &>(d);
            // QCOMPARE returns without a value on failure, which does not fit an action that
            // returns a result, so it sits in a small function of its own.
            [&] { QCOMPARE(w.windowTitle(), QStringLiteral("Change password for O'Neil")); }();
            w.txt_password->setText(QStringLiteral("Abc"));
            w.txt_confirmPassword->setText(QStringLiteral("abc"));
            w.cmd_ok->click();
            // Correcting one box is enough, because the window stayed open after the mismatch with
            // the other text still in it.
            w.txt_confirmPassword->setText(QStringLiteral("Abc"));
            w.cmd_ok->click();
            return d.result();
        });
        // The user ID is passed plain here, while the SQL text in the checks doubles its quote.
        window.ShowMe(QStringLiteral("O'Neil"), QString());
        QCOMPARE(ctx.messages.texts(), (QStringList{QStringLiteral("Passwords do not match!"), QStringLiteral("Password has been changed.")}));
        QCOMPARE(bas_cvcrypt::unscramblePassword(storedPassword(t.connection(), QStringLiteral("O''Neil"))), std::optional<QString>(QStringLiteral("Abc")));

        // An empty new password clears it.
        ctx.messages.expect(MsgAnswer::Ok);
        ctx.modals.expect(typeAndOk(QString(), QString()));
        window.ShowMe(QStringLiteral("O'Neil"), QString());
        // toString makes Null and empty text alike, so this accepts either; the next check shows
        // that an empty password now logs in.
        QCOMPARE(storedPassword(t.connection(), QStringLiteral("O''Neil")).toString(), QString());
        QVERIFY(bas_cvcrypt::passwordMatches(QString(), storedPassword(t.connection(), QStringLiteral("O''Neil"))));

        // A user who is not there: an error, never "changed".
        ctx.messages.expect(MsgAnswer::Ok);
        ctx.modals.expect(typeAndOk(QStringLiteral("p"), QStringLiteral("p"), true));
        window.ShowMe(QStringLiteral("ghost"), QString());
        // Still 2, from the two changes above; the failed one must not add a third.
        QCOMPARE(ctx.messages.texts().count(QStringLiteral("Password has been changed.")), 2);
        QVERIFY(ctx.messages.texts().last().contains(QLatin1String("ghost")));
        QCOMPARE(ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    }

    // A character the stored form cannot hold is refused with the window open; "€" is stored.
    void passwordCharacters_data() { testdb::addEngineRows(); }
    void passwordCharacters()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
        t.exec(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('jsmith')"));
        TestContext ctx;
        frm_control session(ctx.app);
        CV_CHECK(session.dbConn.open(t.connectionString()));
        frm_changePassword window(session);
        ctx.messages.expect(MsgAnswer::Ok);
        // The first answer is for the refusal, this one for the confirmation after the second OK.
        ctx.messages.expect(MsgAnswer::Ok);
        // Set inside the action and checked after ShowMe.
        bool openAfterRefusal = false;
        ctx.modals.expect([&](QDialog &d) {
            auto &w = static_cast<frm_changePassword &>(d);
            w.txt_password->setText(QStringLiteral("\u20ac\u0142"));
            // Both boxes hold the same text, so the refusal can only come from the character and
            // not from a mismatch.
            w.txt_confirmPassword->setText(QStringLiteral("\u20ac\u0142"));
            w.cmd_ok->click();
            // The result is still 0 while OK has not accepted the dialog.
            openAfterRefusal = d.result() == 0;
            w.txt_password->setText(QStringLiteral("\u20ac1"));
            w.txt_confirmPassword->setText(QStringLiteral("\u20ac1"));
            w.cmd_ok->click();
            return d.result();
        });
        window.ShowMe(QStringLiteral("jsmith"), QString());
        QVERIFY(openAfterRefusal);
        // The message names the second character alone, since the euro sign before it can be
        // stored.
        QCOMPARE(ctx.messages.texts(),
                 (QStringList{bas_cvcrypt::unstorableCharacterMessage(QStringLiteral("\u0142")),
                              QStringLiteral("Password has been changed.")}));
        QCOMPARE(bas_cvcrypt::unscramblePassword(storedPassword(t.connection(), QStringLiteral("jsmith"))),
                 std::optional<QString>(QStringLiteral("\u20ac1")));
    }

    void writesIntoTheUserWindowsRow_data() { testdb::addEngineRows(); }
    void writesIntoTheUserWindowsRow()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
        t.exec(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('jsmith')"));
        TestContext ctx;
        frm_control session(ctx.app);
        CV_CHECK(session.dbConn.open(t.connectionString()));
        // Stands in for the record of an open user window, using the connections shared through
        // the session.
        db::DataControl row(session.sharedConnections());
        row.setConnectionString(session.dbConn.connectionString());
        row.setRecordSource(QStringLiteral("SELECT * FROM tbl_user WHERE userID = 'jsmith'"));
        // The row has to be loaded before the window can write into it.
        CV_CHECK(row.refresh());
        frm_changePassword window(session);
        ctx.messages.expect(MsgAnswer::Ok);
        ctx.modals.expect(typeAndOk(QStringLiteral("new"), QStringLiteral("new")));
        // Passing the row makes the window put the password there instead of updating the table
        // itself.
        window.ShowMe(QStringLiteral("jsmith"), QStringLiteral("frm_userDetail"), &row);
        // Nothing written yet: the row is pending in the user window.
        QVERIFY(db::isNull(storedPassword(t.connection(), QStringLiteral("jsmith"))));
        QCOMPARE(row.editMode(), db::adEditInProgress);
        // Saving is up to the row's owner; with this update the password reaches the table.
        CV_CHECK(row.recordset().update());
        QVERIFY(bas_cvcrypt::passwordMatches(QStringLiteral("new"), storedPassword(t.connection(), QStringLiteral("jsmith"))));
    }
};

QTEST_MAIN(TestChangePassword)
#include "tst_change_password.moc"
