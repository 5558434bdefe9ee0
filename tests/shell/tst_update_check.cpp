/*
 * Tests when the update check and its reminder ask, what they show and which date they leave in
 * the local settings file. Each test builds a Workstation around its own temporary file, sets
 * whether the update service is connected, queues the answers to expected prompts, then makes the
 * call with a fixed date instead of the clock's. Answers have to be queued before the call that
 * uses them. The outcome is read from the recorded prompts, the record of shown updates and the
 * file itself.
 */
#include "backend_builder.h"
#include "frm_control.h"
#include "recordset.h"
#include "test_context.h"
#include "update_check.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using ctl::MsgAnswer;

namespace {

// Both texts are compared whole with the recorded messages, so a change of wording in the program
// has to be repeated here letter for letter.
const QString Offline = QStringLiteral("You must be connected to the internet to check for updates.");
const QString Question = QStringLiteral("Would you like Corvane to check for program udpates now?");

// A session whose local settings file holds one row with the given date of the last
// update check (an invalid date stores Null).
struct Workstation {
    explicit Workstation(const QDate &lastUpdate)
        : session(ctx.app)
    {
        path = folder.filePath(QStringLiteral("cv_ini.mdb"));
        schema::createLocalFile(path);
        // This connection stays open, since the calls under test work through it; closing it is
        // how a test makes them fail.
        session.localConn.open(QStringLiteral("provider=SQLite;Data Source=") + path);
        session.localConn.execute(
            QStringLiteral("INSERT INTO tbl_local (cvAccess, CVlastUpdate) VALUES (-1, %1)")
                .arg(lastUpdate.isValid() ? session.localConn.dialect().dateLiteral(lastUpdate) : QStringLiteral("NULL")));
    }

    // Reads through a second connection of its own, so the result is what reached the file and
    // does not depend on the session's connection.
    QVariant stored(const char *column = "CVlastUpdate") const
    {
        db::Connection c;
        c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT %1 FROM tbl_local").arg(QLatin1String(column)), c);
        return rs.value(QLatin1String(column));
    }
    // A stored Null comes back as an invalid date, so a test for Null has to look at stored()
    // instead.
    QDate storedDate() const { return stored().toDateTime().date(); }

    // Members are destroyed in reverse order: the session goes before the context it was built
    // from, and the folder with the file goes last.
    QTemporaryDir folder;
    QString path;
    TestContext ctx;
    frm_control session;
};

const QDate Today(2004, 3, 15);

}

class TestUpdateCheck : public QObject {
    Q_OBJECT

private slots:
    void reminderAsksAfterThirtyDays_data();
    void reminderAsksAfterThirtyDays();
    void checkRecordsTheDateOnlyWhenTheServiceAnswers();
    void theDateReadsBackTheSameUnderAnyLocale();
    void failuresOfTheCheckAreShownOfTheReminderNot();
};

void TestUpdateCheck::reminderAsksAfterThirtyDays_data()
{
    QTest::addColumn<QDate>("lastUpdate");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<bool>("displayed");

    // The limit is exclusive: 14 February is exactly 30 days before 15 March 2004 and asks
    // nothing, while 13 February, at 31 days, asks.
    QTest::newRow("30 days ago") << Today.addDays(-30) << QList<MsgAnswer>{} << true << QStringList{} << Today.addDays(-30)
                                 << false;
    // No stores a date 15 days back, here 29 February, so the question returns after 16 days, on
    // 31 March, and not at the next login.
    QTest::newRow("31 days ago, No") << Today.addDays(-31) << QList<MsgAnswer>{MsgAnswer::No} << true
                                     << QStringList{Question} << Today.addDays(-15) << false;
    QTest::newRow("31 days ago, Yes, online") << Today.addDays(-31) << QList<MsgAnswer>{MsgAnswer::Yes} << true
                                              << QStringList{Question} << Today << true;
    // Yes stores today before the check runs, whatever the check finds.
    QTest::newRow("31 days ago, Yes, offline") << Today.addDays(-31) << QList<MsgAnswer>{MsgAnswer::Yes, MsgAnswer::Ok}
                                               << false << QStringList{Question, Offline} << Today << false;
    // A Null date counts as no reason to ask, and the reminder leaves it Null.
    QTest::newRow("never checked") << QDate() << QList<MsgAnswer>{} << true << QStringList{} << QDate() << false;
}

void TestUpdateCheck::reminderAsksAfterThirtyDays()
{
    QFETCH(QDate, lastUpdate);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(bool, connected);
    QFETCH(QStringList, texts);
    QFETCH(QDate, stored);
    QFETCH(bool, displayed);

    Workstation w(lastUpdate);
    w.ctx.updates.connected = connected;
    for (MsgAnswer a : answers)
        w.ctx.messages.expect(a);
    updateCheck::remindUpdateCheck(w.session, Today);

    QCOMPARE(w.ctx.messages.texts(), texts);
    if (!texts.isEmpty()) {
        // The question comes first even in the offline row, where a second message follows it.
        const ctl::Prompt &asked = w.ctx.messages.prompts().first();
        QCOMPARE(asked.buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(asked.icon, ctl::MsgIcon::Question);
        QCOMPARE(asked.defaultButton, ctl::MsgDefault::Button1);
    }
    if (stored.isValid())
        QCOMPARE(w.storedDate(), stored);
    else
        QVERIFY(db::isNull(w.stored()));
    QCOMPARE(!w.ctx.updates.shownFor.isEmpty(), displayed);
}

void TestUpdateCheck::checkRecordsTheDateOnlyWhenTheServiceAnswers()
{
    Workstation w(QDate(2003, 12, 1));
    w.ctx.messages.expect(MsgAnswer::Ok);
    updateCheck::checkForUpdates(w.session, Today);
    QCOMPARE(w.ctx.messages.texts(), QStringList{Offline});
    QCOMPARE(w.ctx.messages.prompts().first().icon, ctl::MsgIcon::Information);
    QCOMPARE(w.storedDate(), QDate(2003, 12, 1));
    QVERIFY(w.ctx.updates.shownFor.isEmpty());

    // The same session goes on, so the single message counted at the end is the earlier offline
    // one: a successful check adds none.
    w.ctx.updates.connected = true;
    updateCheck::checkForUpdates(w.session, Today);
    QCOMPARE(w.storedDate(), Today);
    // The product names itself by a GUID in braces, on every call.
    QCOMPARE(w.ctx.updates.shownFor, QStringList{ctl::productCode()});
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                .match(ctl::productCode())
                .hasMatch());
    QCOMPARE(w.ctx.messages.texts().size(), 1);
}

void TestUpdateCheck::theDateReadsBackTheSameUnderAnyLocale()
{
    // A day and month that could be read either way round.
    const QDate checked(2004, 3, 4);
    // A default-constructed QLocale holds the current default, which is put back at the end
    // because the setting is shared by the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Workstation w(QDate(2003, 1, 1));
    w.ctx.updates.connected = true;
    updateCheck::checkForUpdates(w.session, checked);
    QCOMPARE(w.stored().toDateTime().date(), checked);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    updateCheck::remindUpdateCheck(w.session, checked.addDays(30));
    QVERIFY(w.ctx.messages.prompts().isEmpty());
    w.ctx.messages.expect(MsgAnswer::No);
    // Read the wrong way round, 4 March would be 3 April, only one day before this call on 4
    // April, and no question would come.
    updateCheck::remindUpdateCheck(w.session, checked.addDays(31));
    QCOMPARE(w.ctx.messages.texts(), QStringList{Question});
    QCOMPARE(w.storedDate(), checked.addDays(31 - 15));
    QLocale::setDefault(before);
}

void TestUpdateCheck::failuresOfTheCheckAreShownOfTheReminderNot()
{
    Workstation w(QDate(2003, 1, 1));
    w.session.localConn.close();
    w.ctx.updates.connected = true;
    // The reminder never stands in the way of the login.
    updateCheck::remindUpdateCheck(w.session, Today);
    QVERIFY(w.ctx.messages.prompts().isEmpty());

    w.ctx.messages.expect(MsgAnswer::Ok);
    updateCheck::checkForUpdates(w.session, Today);
    QCOMPARE(w.ctx.messages.prompts().size(), 1);
    const ctl::Prompt &shown = w.ctx.messages.prompts().first();
    // The failure text has to start with an error number, then a blank line, then the description.
    QVERIFY2(shown.text.contains(QRegularExpression(QStringLiteral("^-?\\d+\\r\\n\\r\\n\\S"))), qPrintable(shown.text));
    QCOMPARE(shown.icon, ctl::MsgIcon::None);
    QVERIFY(w.ctx.updates.shownFor.isEmpty());
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
