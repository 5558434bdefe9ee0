/*
 * Exercises the import of domain accounts into tbl_user through the button of the configuration
 * dialog, and separately the splitting of a full name into first and last name. An import test
 * queues the domain name and, where a closing message is due, its answer; then it clicks and
 * compares the messages and the table rows. The queueing must come first because the whole import
 * runs inside the click. Failure cases compare the table with a snapshot or with the accounts
 * expected to be saved before the stop.
 */
#include "bas_domainUsers.h"
#include "domain_directory.h"
#include "import_users.h"
#include "test_domain.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using ctl::MsgAnswer;

class TestImportUsers : public QObject {
    Q_OBJECT

private slots:
    void namesFromTheFullName_data();
    void namesFromTheFullName();
    void addsTheNewAccountsOnce_data() { testdb::addEngineRows(); }
    void addsTheNewAccountsOnce();
    void aRefusedRowStopsTheImport_data() { testdb::addEngineRows(); }
    void aRefusedRowStopsTheImport();
    void aDomainThatCannotBeReachedWritesNothing_data() { testdb::addEngineRows(); }
    void aDomainThatCannotBeReachedWritesNothing();
    void aDomainThatDoesNotAnswer_data() { testdb::addEngineRows(); }
    void aDomainThatDoesNotAnswer();
    void aDomainThatRefusesAnonymousUsers_data() { testdb::addEngineRows(); }
    void aDomainThatRefusesAnonymousUsers();
    void noDomainNameDoesNothing_data() { testdb::addEngineRows(); }
    void noDomainNameDoesNothing();
};

// The rows fix the splitting rules: one word is a first name only, two or three words split after
// the first, and four give no names at all. Each name is cut to 15 characters. A QString() stands
// for a null name, not an empty one.
void TestImportUsers::namesFromTheFullName_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("none") << "" << QString() << QString();
    QTest::newRow("one word") << "Madonna" << "Madonna" << QString();
    QTest::newRow("two words") << "John Smith" << "John" << "Smith";
    QTest::newRow("three words") << "Martin Van Buren" << "Martin" << "Van Buren";
    // "Maria Wolkenstein" has 17 characters, so the last two are dropped.
    QTest::newRow("three words cut") << "Anna Maria Wolkenstein" << "Anna" << "Maria Wolkenste";
    QTest::newRow("four words") << "John Ronald Reuel Tolkien" << QString() << QString();
    QTest::newRow("long first word") << "Maximilianusaugustus Schmidt" << "Maximilianusaug" << "Schmidt";
    // The second space is kept at the front of the last name; nothing is trimmed.
    QTest::newRow("two spaces") << "Ann  Lee" << "Ann" << " Lee";
}

void TestImportUsers::namesFromTheFullName()
{
    QFETCH(QString, fullName);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const bas_domainUsers::Names names = bas_domainUsers::namesOf(fullName);
    QCOMPARE(names.first, first);
    QCOMPARE(names.last, last);
    // QCOMPARE treats a null and an empty QString as equal, so nullness has to be compared on its
    // own.
    QCOMPARE(names.first.isNull(), first.isNull());
    QCOMPARE(names.last.isNull(), last.isNull());
}

void TestImportUsers::addsTheNewAccountsOnce()
{
    CV_TEST_DOMAIN(domain);
    CV_ADMIN_SESSION(a);
    // The one account the table already holds keeps what it has.
    a.backEnd().execute(QStringLiteral("INSERT INTO tbl_user (userID, userFname, userLname) VALUES ('JSmith', 'Johnny', 'Old')"));
    frm_configureCorvane &w = openDialog(a);
    a.s.ctx.messages.answerInput(domain);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    // The first text is the input prompt. The directory holds eight accounts: seven are new and
    // JSmith is already in the table.
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("Domain Name: "), counts(7, 1)}));
    QCOMPARE(a.s.ctx.messages.prompts().at(1).icon, ctl::MsgIcon::Information);
    QVERIFY(w.lbl_importing->isHidden());
    QCOMPARE(w.lbl_importing->text(), QStringLiteral("IMPORTING........"));
    // JSmith keeps its names and its unset fourth column, where the imported rows have yes. The
    // apostrophe in o'brien must survive being written, both in the ID and in the last name.
    QCOMPARE(users(a.backEnd()), QStringList({
                                     QStringLiteral("admin|Ada|~|yes|yes"),
                                     QStringLiteral("alee|Ann| Lee|yes|~"),
                                     QStringLiteral("jrrtolkien|~|~|yes|~"),
                                     QStringLiteral("JSmith|Johnny|Old|~|~"),
                                     QStringLiteral("madonna|Madonna|~|yes|~"),
                                     QStringLiteral("mschmidt|Maximilianusaug|Schmidt|yes|~"),
                                     QStringLiteral("mvanburen|Martin|Van Buren|yes|~"),
                                     QStringLiteral("nofullname|~|~|yes|~"),
                                     QStringLiteral("o'brien|Pat|O'Brien|yes|~"),
                                 }));

    // A second run finds every account there.
    a.s.ctx.messages.answerInput(domain);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    // The texts of both runs accumulate, so only the last one belongs to this run.
    QCOMPARE(a.s.ctx.messages.texts().last(), counts(0, 8));
    // Eight directory accounts and admin, which was there before the import.
    QCOMPARE(users(a.backEnd()).size(), 9);
    // The dialog stays open and its settings row untouched.
    QVERIFY(w.isVisible());
    QCOMPARE(w.dataControl().editMode(), db::adEditNone);
    w.cmd_cancel->click();
}

void TestImportUsers::aRefusedRowStopsTheImport()
{
    CV_TEST_DOMAIN(domain);
    CV_ADMIN_SESSION(a);
    // The back-end refuses one account; the accounts the directory lists before it are
    // saved, the rest are not, and no counts are shown.
    const QString refused = QStringLiteral("mvanburen");
    // Either way only the insert of this one ID fails. The constraint can be added because the
    // rows already in the table satisfy it.
    if (engine == QLatin1String("sqlite"))
        a.backEnd().execute(QStringLiteral("CREATE TRIGGER refuse_account BEFORE INSERT ON tbl_user WHEN NEW.userID = '%1' "
                                           "BEGIN SELECT RAISE(ABORT, 'account refused'); END")
                                .arg(refused));
    else
        a.backEnd().execute(QStringLiteral("ALTER TABLE tbl_user ADD CONSTRAINT refuse_account CHECK (userID <> '%1')").arg(refused));
    // Starts with admin, which is in the table before the import.
    QStringList saved{QStringLiteral("admin")};
    {
        // The expected accounts are read from the directory itself, since LDAP promises no order
        // of entries. If it listed alee, mvanburen and then madonna, only admin and alee would be
        // expected.
        directory::Domain listing;
        listing.bind(domain);
        const QList<directory::Account> accounts = listing.users();
        for (const directory::Account &account : accounts) {
            if (account.name == refused)
                break;
            saved << account.name;
        }
        // Guards the setup: had the refused account not been listed, the loop would add all eight
        // to admin, and 9 < 9 fails.
        QVERIFY(saved.size() < accounts.size() + 1);
    }
    frm_configureCorvane &w = openDialog(a);
    a.s.ctx.messages.answerInput(domain);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    // The domain prompt and the error, with no message of counts after them.
    QCOMPARE(a.s.ctx.messages.texts().size(), 2);
    const QString text = a.s.ctx.messages.texts().last();
    // Only the shape is checked, a number, a blank line and some text, because number and wording
    // come from the engine's refusal.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^-?\\d+\n\n\\S"))), qPrintable(text));
    QCOMPARE(a.s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QVERIFY(w.lbl_importing->isHidden());
    QStringList ids;
    for (const QString &row : users(a.backEnd()))
        ids << row.section(QLatin1Char('|'), 0, 0);
    // The accounts were collected in directory order, while users() is expected to list them by ID
    // without regard to case.
    saved.sort(Qt::CaseInsensitive);
    QCOMPARE(ids, saved);
    // The dialog goes on working.
    QVERIFY(w.isVisible());
    w.cmd_cancel->click();
}

void TestImportUsers::aDomainThatCannotBeReachedWritesNothing()
{
    CV_ADMIN_SESSION(a);
    const QStringList before = users(a.backEnd());
    frm_configureCorvane &w = openDialog(a);
    // Nothing listens on port 1 of this machine.
    a.s.ctx.messages.answerInput(QStringLiteral("ldap://127.0.0.1:1/dc=example,dc=com"));
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    const QString text = a.s.ctx.messages.texts().last();
    // Here the number is followed at once by the blank line; the failures in the next two tests
    // put more text between the number and the closing line.
    QVERIFY2(text.startsWith(QStringLiteral("-2147023541\n\n")), qPrintable(text));
    QCOMPARE(a.s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QVERIFY(w.lbl_importing->isHidden());
    QCOMPARE(users(a.backEnd()), before);
    w.cmd_cancel->click();
}

void TestImportUsers::aDomainThatDoesNotAnswer()
{
    CV_TEST_DOMAIN(domain);
    CV_ADMIN_SESSION(a);
    const QStringList before = users(a.backEnd());
    frm_configureCorvane &w = openDialog(a);
    // The server answers; the domain it is asked for is not there.
    a.s.ctx.messages.answerInput(domain.section(QLatin1Char('/'), 0, 2) + QStringLiteral("/dc=nosuch,dc=com"));
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    const QString text = a.s.ctx.messages.texts().last();
    QVERIFY2(text.startsWith(QStringLiteral("-2147016656\n")), qPrintable(text));
    // The message names the domain by the first dc part of the base, here nosuch.
    QVERIFY2(text.endsWith(QStringLiteral("\n\nError contacting the domain nosuch")), qPrintable(text));
    QCOMPARE(users(a.backEnd()), before);
    w.cmd_cancel->click();
}

void TestImportUsers::aDomainThatRefusesAnonymousUsers()
{
    CV_TEST_BOUND_DOMAIN(domain);
    CV_ADMIN_SESSION(a);
    const QStringList before = users(a.backEnd());
    frm_configureCorvane &w = openDialog(a);
    // No bound user is configured for this process; the directory lets an anonymous
    // user bind and refuses its search, as a Windows domain controller does.
    a.s.ctx.messages.answerInput(domain);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    const QString text = a.s.ctx.messages.texts().last();
    QVERIFY2(text.startsWith(QStringLiteral("-2147016635\n")), qPrintable(text));
    // The text has to tell the administrator what is missing, not just that the search failed.
    QVERIFY2(text.contains(QStringLiteral("it needs a bound user")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n\nError contacting the domain example")), qPrintable(text));
    QCOMPARE(a.s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QVERIFY(w.lbl_importing->isHidden());
    // A refused search must leave the table exactly as it was.
    QCOMPARE(users(a.backEnd()), before);
    w.cmd_cancel->click();
}

void TestImportUsers::noDomainNameDoesNothing()
{
    CV_ADMIN_SESSION(a);
    frm_configureCorvane &w = openDialog(a);
    // No message answer is queued, because an empty domain name should end the import right after
    // the prompt.
    a.s.ctx.messages.answerInput(QString());
    w.cmd_importUserList->click();
    // The prompt is the only text: neither counts nor an error follow it.
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("Domain Name: ")}));
    w.cmd_cancel->click();
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// the definition.
QTEST_MAIN(TestImportUsers)
#include "tst_import_users.moc"
