/*
 * Drives the prune window through its real widgets and checks what it says, what it deletes and
 * what it leaves behind in the databases. A test starts a session, inserts its rows, opens the
 * window, queues the answers to the coming message boxes and only then clicks, because the click
 * runs the boxes before it returns. Afterwards it compares the recorded texts with the expected
 * ones and reads the tables back through the session's own connections. The recorded texts pile up
 * over a test, so later checks take the last one or skip those already seen.
 */
#include "admin_session.h"
#include "shell_fixture.h"
#include "bindings.h"
#include "calendar_popup.h"
#include "frm_prune.h"
#include "recordset.h"
#include "window_registry.h"
#include "pending_events.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

// The result comes from recordCount() and not from a walk over the rows, so a static cursor is
// asked for, unlike in column(). It returns long, which is why expected values are written as 3L:
// QCOMPARE wants the same type on both sides.
long count(db::Connection &conn, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, conn, db::adOpenStatic, db::adLockReadOnly);
    return rs.recordCount();
}

// Gives the first field of each row as text, in the order the query delivers. A caller that
// expects more than one row needs an ORDER BY, or the comparison depends on the engine.
QStringList column(db::Connection &conn, const QString &sql)
{
    QStringList values;
    db::Recordset rs;
    rs.open(sql, conn, db::adOpenForwardOnly, db::adLockReadOnly);
    // The end is tested before the first read, so an empty result gives an empty list.
    for (; !rs.eof(); rs.moveNext())
        values << rs.field(0).value().toString();
    return values;
}

// Writes the date in the format the date boxes use for the default locale at the moment of the
// call. A test that sets a LocaleScope has to do so before calling this, while a test without one
// still types text that the box can read.
QString shortDate(const QDate &date)
{
    return QLocale().toString(date, ctl::DateBoxEditor::shortDateFormat(QLocale()));
}

// The prune window of the session, as the Tools menu opens it.
frm_prune &openPrune(AdminSession &a)
{
    // The test gets a reference and never deletes the window. It goes away by being closed, and
    // the deletion itself may wait for the event loop.
    frm_prune &w = frm_prune::open(a.session());
    w.ShowMe();
    return w;
}

}

// No test body fetches the engine column itself. The tests that have it start with
// CV_ADMIN_SESSION; those without a data slot name sqlite when they start their session.
class TestPrune : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs the test once for
    // each row added there. Renaming one without the other breaks the pair.
    void opensWithTheUsersAndTwoYearsBack_data() { testdb::addEngineRows(); }
    void opensWithTheUsersAndTwoYearsBack();
    void prunesClosedTicketsBeforeTheCutOff_data();
    void prunesClosedTicketsBeforeTheCutOff();
    void answeringNoKeepsEverything_data() { testdb::addEngineRows(); }
    void answeringNoKeepsEverything();
    void theQuestionHoldsNoLock_data();
    void theQuestionHoldsNoLock();
    void prunedOrdersTakeTheirLineItems_data() { testdb::addEngineRows(); }
    void prunedOrdersTakeTheirLineItems();
    void aCutOffThatIsNoDateDeletesNothing_data();
    void aCutOffThatIsNoDateDeletesNothing();
    void plusAndMinusStepTheDate_data();
    void plusAndMinusStepTheDate();
    void leavingADateBoxChecksIt();
    void resetOfAnotherUser_data() { testdb::addEngineRows(); }
    void resetOfAnotherUser();
    void resetOfTheLoggedInUserRestarts_data() { testdb::addEngineRows(); }
    void resetOfTheLoggedInUserRestarts();
    void resetAnsweredNoOrWithoutUser_data() { testdb::addEngineRows(); }
    void resetAnsweredNoOrWithoutUser();
    void calendarHelpAndEsc();
    void livesInTheMainWindowsWorkspace();
};

void TestPrune::opensWithTheUsersAndTwoYearsBack()
{
    CV_ADMIN_SESSION(a);
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Both rows are needed: the user alone would not be listed, as the box shows owners of list
    // columns. They go in before the window opens. The admin's columns are not inserted here, they
    // come with the session.
    a.backEnd().execute(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('zed')"));
    a.backEnd().execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) "
                                       "VALUES ('Computer', 'compTag', 'zed', 1, 100)"));
    frm_prune &w = openPrune(a);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_prune")));
    QCOMPARE(w.windowTitle(), QStringLiteral("Prune Records"));
    // Only users who own list columns, in order; nobody chosen yet.
    QStringList users;
    for (int i = 0; i < w.cmb_LC->count(); ++i)
        users << w.cmb_LC->itemText(i);
    QCOMPARE(users, QStringList({QStringLiteral("admin"), QStringLiteral("zed")}));
    QCOMPARE(w.cmb_LC->currentText(), QString());
    // When today is a 29 February the year two years back has no such day, and addYears() takes
    // the 28th: 29 February 2024 gives 28 February 2022.
    const QString twoYearsAgo = shortDate(QDate::currentDate().addYears(-2));
    QCOMPARE(w.txt_dateDisposed->text(), twoYearsAgo);
    QCOMPARE(w.txt_dateTicket->text(), twoYearsAgo);
    QCOMPARE(w.txt_datePO->text(), twoYearsAgo);
    // isHidden() asks for the meter's own hidden state, so the check cannot pass merely because a
    // parent is not on screen.
    QVERIFY(w.ctMeter1->isHidden());
    w.close();
}

// The day-first rows would fail if misread: 01/03/2002 taken month-first is the third of January,
// before both closed tickets of 10 January and 1 February, so the first click would find nothing
// instead of 2.
void TestPrune::prunesClosedTicketsBeforeTheCutOff_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("cutOff");
    // The first of March 2002 as each locale writes it; day-first locales must not be
    // read month-first.
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s us", qPrintable(engine)) << engine << QLocale(QLocale::English, QLocale::UnitedStates) << "3/1/2002";
        QTest::addRow("%s uk", qPrintable(engine)) << engine << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                   << "01/03/2002";
        QTest::addRow("%s de", qPrintable(engine)) << engine << QLocale(QLocale::German, QLocale::Germany) << "01.03.2002";
    }
}

void TestPrune::prunesClosedTicketsBeforeTheCutOff()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, cutOff);
    CV_ADMIN_SESSION(a);
    LocaleScope scope(locale);
    // Two closed tickets before the cut-off (closed written both ways), an older open
    // one, and a closed one on the cut-off day itself.
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventDate, EventComplete) VALUES "
                                       "(1, '2002-01-10 00:00:00', 1), (2, '2002-02-01 00:00:00', -1), "
                                       "(3, '2001-05-05 00:00:00', 0), (4, '2002-03-01 00:00:00', 1)"));
    frm_prune &w = openPrune(a);
    w.txt_dateTicket->setText(cutOff);
    // Answers are used up in the order they are queued, one for each box: Yes for the question, Ok
    // for the report of the result.
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_Ticket->click();
    QCOMPARE(a.s.ctx.messages.texts(),
             QStringList({QStringLiteral("This transaction will delete 2 records!\r\n\r\nDo you wish to proceed?"),
                          QStringLiteral("Successfully Removed 2 Records.")}));
    // The prune question preselects its first button, whereas the reset question in
    // resetOfAnotherUser preselects its second.
    QCOMPARE(a.s.ctx.messages.prompts().at(0).defaultButton, ctl::MsgDefault::Button1);
    // Ticket 3 stays although it is the oldest, because it is open. Ticket 4 stays because the
    // range ends before the cut-off day: midnight of 1 March is not earlier than 1 March.
    QCOMPARE(column(a.backEnd(), QStringLiteral("SELECT EventNo FROM Event ORDER BY EventNo")),
             QStringList({QStringLiteral("3"), QStringLiteral("4")}));
    QVERIFY(!a.session().dbConn.inTransaction());

    // With the range now empty there is no question, just one box to confirm. This path, too, must
    // leave the typed date in place and no transaction open.
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_Ticket->click();
    QCOMPARE(a.s.ctx.messages.texts().last(), QStringLiteral("No records fall into this range!"));
    QCOMPARE(w.txt_dateTicket->text(), cutOff);
    QVERIFY(!a.session().dbConn.inTransaction());
    w.close();
}

// Of the three rows two lie before 2001. The third has no date, and in SQL a comparison with NULL
// is not true, so it is neither counted nor deleted: 3 rows remain after No and 1 after Yes.
void TestPrune::answeringNoKeepsEverything()
{
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("INSERT INTO Disposed (DispTagNumber, dispDate) VALUES "
                                       "('PC-1', '1999-04-01 00:00:00'), ('PC-2', '2000-01-01 00:00:00'), (NULL, NULL)"));
    frm_prune &w = openPrune(a);
    w.txt_dateDisposed->setText(shortDate(QDate(2001, 1, 1)));
    a.s.ctx.messages.expect(MsgAnswer::No);
    w.ctPush_disposed->click();
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM Disposed")), 3L);
    // No further box; asked again, the count is the same.
    QCOMPARE(a.s.ctx.messages.texts().size(), 1);
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_disposed->click();
    // The first text is the question answered with No, so the comparison starts at the second.
    QCOMPARE(a.s.ctx.messages.texts().mid(1),
             QStringList({QStringLiteral("This transaction will delete 2 records!\r\n\r\nDo you wish to proceed?"),
                          QStringLiteral("Successfully Removed 2 Records.")}));
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM Disposed")), 1L);
    w.close();
}

// Each row pairs a write with the count it should lead to. An added open ticket leaves 2000 in
// range, an added closed one makes 2001, and deleting ticket 7 makes 1999. The L suffix matters,
// since the type of a value must match the column's long.
void TestPrune::theQuestionHoldsNoLock_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile"); // what another workstation writes while the question is open
    QTest::addColumn<long>("inRange");      // the closed tickets before the cut-off after it has
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s other rows", qPrintable(engine))
            << engine << "INSERT INTO Event (EventNo, EventDate, EventComplete) VALUES (9001, '2001-06-01 00:00:00', 0)" << 2000L;
        QTest::addRow("%s one more", qPrintable(engine))
            << engine << "INSERT INTO Event (EventNo, EventDate, EventComplete) VALUES (9001, '2001-06-01 00:00:00', 1)" << 2001L;
        QTest::addRow("%s one fewer", qPrintable(engine)) << engine << "DELETE FROM Event WHERE EventNo = 7" << 1999L;
    }
}

// A second connection works while the question is on screen, which succeeds only if the window has
// no locking transaction open at that point. The count shown can therefore be out of date by the
// time the user answers, and the test also covers how the window handles that.
void TestPrune::theQuestionHoldsNoLock()
{
    QFETCH(QString, meanwhile);
    QFETCH(long, inRange);
    CV_ADMIN_SESSION(a);
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Enough closed tickets that deleting them in one transaction outgrows SQLite's page
    // cache, which then locks the file against every other connection, readers included.
    QStringList rows;
    // The bulk is part of the test: 2000 rows of 1500 characters make about 3 million characters.
    // With far fewer or shorter rows the changes could stay in the cache, and the test would pass
    // even if the question were asked inside the transaction.
    for (int i = 1; i <= 2000; ++i)
        rows << QStringLiteral("(%1, '2001-01-01 00:00:00', 1, '%2')").arg(i).arg(QString(1500, QLatin1Char('x')));
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventDate, EventComplete, EventDesc) VALUES ")
                        + rows.join(QStringLiteral(", ")));
    frm_prune &w = openPrune(a);
    w.txt_dateTicket->setText(QStringLiteral("1/1/2002"));

    // While the question is open another workstation starts: it opens the back-end,
    // reads its settings and writes.
    bool wrote = false;
    // The callback runs while the box is open, before its Yes is handed back. It sets wrote at its
    // end, so the check after the click shows that the question was really reached.
    a.s.ctx.messages.expect(MsgAnswer::Yes, [&] {
        db::Connection other;
        CV_CHECK(other.open(a.session().dbConn.connectionString()));
        CV_CHECK(count(other, QStringLiteral("SELECT * FROM CVInit")));
        CV_CHECK(other.execute(meanwhile));
        wrote = true;
    });
    // With an unchanged count the answers are Yes, Ok. With a changed one they are Yes, Ok for the
    // notice, Yes for the second question, Ok for the result.
    const bool changed = inRange != 2000;
    if (changed) {
        a.s.ctx.messages.expect(MsgAnswer::Ok);
        a.s.ctx.messages.expect(MsgAnswer::Yes);
    }
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_Ticket->click();
    QVERIFY(wrote);

    auto question = [](long n) {
        return QStringLiteral("This transaction will delete %1 records!\r\n\r\nDo you wish to proceed?").arg(n);
    };
    QStringList expected{question(2000)};
    // A number that changed meanwhile is said, and the user asked again with the new one.
    if (changed)
        expected << QStringLiteral("While you were asked, another workstation changed the records in this range: there "
                                   "are now %1 instead of 2000. Nothing was deleted.")
                        .arg(inRange)
                 << question(inRange);
    expected << QStringLiteral("Successfully Removed %1 Records.").arg(inRange);
    QCOMPARE(a.s.ctx.messages.texts(), expected);
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM Event WHERE EventComplete IN (1,-1)")), 0L);
    // The ticket left over in the unchanged case is 9001, which was inserted as open. In the other
    // cases 9001 is closed and goes with the rest, or was never inserted.
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM Event")), changed ? 0L : 1L);
    QVERIFY(!a.session().dbConn.inTransaction());
    w.close();
}

void TestPrune::prunedOrdersTakeTheirLineItems()
{
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("INSERT INTO PO (poNumber, poDate, poClosed) VALUES "
                                       "('P-OLD', '2002-01-10 00:00:00', 1), ('P-OPEN', '2001-01-10 00:00:00', 0), "
                                       "('P-NEW', '2003-01-10 00:00:00', 1)"));
    // Line number 1 occurs in all three orders, so lines can be matched to an order by
    // linePONumber but not by poLineNo.
    a.backEnd().execute(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemDesc) VALUES "
                                       "(1, 'P-OLD', 'Mouse'), (2, 'P-OLD', 'Keyboard'), (1, 'P-OPEN', 'Cable'), "
                                       "(1, 'P-NEW', 'Screen')"));
    frm_prune &w = openPrune(a);
    w.txt_datePO->setText(shortDate(QDate(2002, 6, 1)));
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_PO->click();
    // The number reported counts orders only: one order goes and its two lines go with it, yet the
    // text says 1.
    QCOMPARE(a.s.ctx.messages.texts().last(), QStringLiteral("Successfully Removed 1 Records."));
    QCOMPARE(column(a.backEnd(), QStringLiteral("SELECT poNumber FROM PO ORDER BY poNumber")),
             QStringList({QStringLiteral("P-NEW"), QStringLiteral("P-OPEN")}));
    QCOMPARE(column(a.backEnd(), QStringLiteral("SELECT linePONumber FROM POLine ORDER BY linePONumber")),
             QStringList({QStringLiteral("P-NEW"), QStringLiteral("P-OPEN")}));
    w.close();
}

// The quote row begins with a valid date, so a reader that stopped after the part it understood
// would accept it. The whole text has to be a date. 2/30/2002 has the right shape but names no
// day.
void TestPrune::aCutOffThatIsNoDateDeletesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s words", qPrintable(engine)) << engine << "yesterday";
        QTest::addRow("%s no such day", qPrintable(engine)) << engine << "2/30/2002";
        QTest::addRow("%s quote", qPrintable(engine)) << engine << "1/1/2002' OR 1=1 --";
        QTest::addRow("%s empty", qPrintable(engine)) << engine << "";
    }
}

void TestPrune::aCutOffThatIsNoDateDeletesNothing()
{
    QFETCH(QString, typed);
    CV_ADMIN_SESSION(a);
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The ticket is closed and from 1990, so almost any cut-off that was wrongly accepted would
    // delete it.
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventDate, EventComplete) VALUES (1, '1990-01-10 00:00:00', 1)"));
    frm_prune &w = openPrune(a);
    w.txt_dateTicket->setText(typed);
    // A single Ok is queued, as the click must end at the complaint without a question. An empty
    // box is refused here as well, although leaving an empty box is allowed, as
    // leavingADateBoxChecksIt shows.
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_Ticket->click();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("Please enter a valid date in this field.")}));
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM Event")), 1L);
    QVERIFY(!a.session().dbConn.inTransaction());
    w.close();
}

// These rows run on the first engine only. The steps are of one day and cross month and year ends:
// 1/1/2003 goes back to 12/31/2002, and 2/28/2004 goes on to the 29th because 2004 is a leap year.
// In an empty box either key gives today rather than a day beside it.
void TestPrune::plusAndMinusStepTheDate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("before");
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("after");
    const QString today = QLocale(QLocale::English, QLocale::UnitedStates).toString(QDate::currentDate(), "M/d/yyyy");
    const QString engine = testdb::engines().first();
    QTest::newRow("plus in an empty box") << engine << "" << '+' << today;
    QTest::newRow("minus in an empty box") << engine << "" << '-' << today;
    QTest::newRow("minus on new year") << engine << "1/1/2003" << '-' << "12/31/2002";
    QTest::newRow("plus at the end of february") << engine << "2/28/2004" << '+' << "2/29/2004";
    QTest::newRow("no date stays") << engine << "soon" << '+' << "soon";
    QTest::newRow("other keys are typed") << engine << "1/1/200" << '3' << "1/1/2003";
}

void TestPrune::plusAndMinusStepTheDate()
{
    QFETCH(QString, before);
    QFETCH(char, key);
    QFETCH(QString, after);
    CV_ADMIN_SESSION(a);
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    frm_prune &w = openPrune(a);
    w.txt_datePO->setText(before);
    // Puts the cursor at the end with nothing selected, so that an ordinary key is appended: 3
    // after 1/1/200 makes 1/1/2003.
    w.txt_datePO->end(false);
    QTest::keyClick(w.txt_datePO, key);
    QCOMPARE(w.txt_datePO->text(), after);
    w.close();
}

// A reset touches two databases: the list columns in the back-end and the form layouts in the
// local one. Both get rows for two users, to show that only the chosen one loses them. The name
// holds an apostrophe, doubled in the SQL here but single in the stored value and in the messages.
void TestPrune::resetOfAnotherUser()
{
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('O''Neil')"));
    a.backEnd().execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES "
                                       "('Computer', 'compTag', 'O''Neil', 1, 100), ('PO', 'poNumber', 'O''Neil', 1, 90)"));
    a.session().localConn.execute(QStringLiteral("INSERT INTO tbl_formLayout (formUserID, formName, formState) VALUES "
                                                 "('O''Neil', 'frm_compList', 0), ('admin', 'frm_compList', 0)"));
    const long adminColumns = count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'admin'"));
    // Without this the later comparison could pass with 0 on both sides.
    QVERIFY(adminColumns > 0);
    frm_prune &w = openPrune(a);
    // findText() gives -1 for a missing name, which would clear the selection and lead to the box
    // about no selection instead of the question.
    w.cmb_LC->setCurrentIndex(w.cmb_LC->findText(QStringLiteral("O'Neil")));
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_LC->click();
    QCOMPARE(a.s.ctx.messages.texts(),
             QStringList({QStringLiteral("This will reset the list column fields for 'O'Neil'\r\n\r\nDo you want to continue?"),
                          QStringLiteral("Setting were reset for 'O'Neil'")}));
    QCOMPARE(a.s.ctx.messages.prompts().at(0).defaultButton, ctl::MsgDefault::Button2);
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'O''Neil'")), 0L);
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'admin'")), adminColumns);
    // Needs no ORDER BY, since one row is expected.
    QCOMPARE(column(a.session().localConn, QStringLiteral("SELECT formUserID FROM tbl_formLayout")),
             QStringList({QStringLiteral("admin")}));
    // No restart; the window stays, the user still listed.
    QCOMPARE(a.s.main.loads, 1);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_prune")));
    QVERIFY(w.cmb_LC->findText(QStringLiteral("O'Neil")) >= 0);
    w.close();
}

void TestPrune::resetOfTheLoggedInUserRestarts()
{
    CV_ADMIN_SESSION(a);
    a.session().localConn.execute(
        QStringLiteral("INSERT INTO tbl_formLayout (formUserID, formName, formState) VALUES ('admin', 'frm_compList', 0)"));
    // The width marks the old rows. Since the login creates columns again, a count alone could not
    // tell a reset from no change; rows that exist but no longer have 1234 can.
    a.backEnd().execute(QStringLiteral("UPDATE tbl_listColumns SET lcWidth = 1234 WHERE lcUserID = 'admin'"));
    frm_prune &w = openPrune(a);
    w.cmb_LC->setCurrentIndex(w.cmb_LC->findText(QStringLiteral("admin")));
    // Three boxes come up: the reset question, the question about restarting, and the report. The
    // restart itself is announced separately and also has to be expected before the click.
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    a.expectRestart();
    // The restart takes the window down, so w must not be used after the click. The QPointer turns
    // null when the object is deleted and can still be asked.
    QPointer<frm_prune> window = &w;
    w.ctPush_LC->click();
    QCOMPARE(a.s.ctx.messages.texts().mid(1),
             QStringList({QStringLiteral("If you proceed with this operation, Corvane will need to restart\r\n\r\n"
                                         "Do you wish to close the open forms and continue?"),
                          QStringLiteral("Setting were reset for 'admin'")}));
    // The session started again and logged in; the login gave the default columns anew.
    QCOMPARE(a.s.main.loads, 2);
    QVERIFY(a.session().dbConn.isOpen());
    QVERIFY(count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'admin'")) > 0);
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcWidth = 1234")), 0L);
    QCOMPARE(count(a.session().localConn, QStringLiteral("SELECT * FROM tbl_formLayout WHERE formName = 'frm_compList'")), 0L);
    // The window unloaded at the end of the restart.
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_prune")));
    testsupport::runPendingEvents();
    // Deferred deletions are delivered explicitly, as no event loop is running here that would get
    // to them on its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
}

void TestPrune::resetAnsweredNoOrWithoutUser()
{
    CV_ADMIN_SESSION(a);
    // Taken before any click, so that it covers the columns of all users and not only the admin's.
    const long columns = count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns"));
    frm_prune &w = openPrune(a);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_LC->click();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("No selection was made.")}));

    w.cmb_LC->setCurrentIndex(w.cmb_LC->findText(QStringLiteral("admin")));
    a.s.ctx.messages.expect(MsgAnswer::No);
    w.ctPush_LC->click();
    // Yes to the reset and No to the restart must also leave everything alone, so nothing may be
    // deleted before the second answer. The boxes add up to 4: one without a selection, one for
    // the plain No and two here.
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::No);
    w.ctPush_LC->click();
    QCOMPARE(a.s.ctx.messages.texts().size(), 4);
    QCOMPARE(count(a.backEnd(), QStringLiteral("SELECT * FROM tbl_listColumns")), columns);
    QCOMPARE(a.s.main.loads, 1);
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_prune")));
    w.close();
}

void TestPrune::leavingADateBoxChecksIt()
{
    AdminSession a(QStringLiteral("sqlite"));
    a.start();
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    frm_prune &w = openPrune(a);
    w.activateWindow();
    // Focus moves between widgets only in an active window, so the checks below would time out
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.txt_dateTicket->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.txt_dateTicket);

    // A text that is no date keeps the focus in its box, the text selected.
    w.txt_dateTicket->setText(QStringLiteral("soon"));
    // The answer is queued before the focus moves, because moving it is what raises the box. The
    // return of the focus is polled with QTRY_COMPARE, as it may come only after the box is
    // closed.
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.txt_datePO->setFocus();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("Please enter a valid date in this field.")}));
    QTRY_COMPARE(QApplication::focusWidget(), w.txt_dateTicket);
    QCOMPARE(w.txt_dateTicket->selectedText(), QStringLiteral("soon"));

    // Leaving it for Close does not check it.
    w.cmd_close->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.cmd_close);
    QCOMPARE(a.s.ctx.messages.texts().size(), 1);

    // A date, or nothing, passes.
    for (const QString &typed : {QStringLiteral("2/29/2004"), QString()}) {
        w.txt_dateTicket->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.txt_dateTicket);
        w.txt_dateTicket->setText(typed);
        w.txt_datePO->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.txt_datePO);
    }
    QCOMPARE(a.s.ctx.messages.texts().size(), 1);
    w.close();
}

void TestPrune::calendarHelpAndEsc()
{
    AdminSession a(QStringLiteral("sqlite"));
    a.start();
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    frm_prune &w = openPrune(a);
    w.cmd_help->click();
    QCOMPARE(a.s.ctx.help.topics, QList<int>({1009}));
    // The calendar opens on the box's date and writes the day picked into it.
    w.txt_dateTicket->setText(QStringLiteral("4/15/2003"));
    w.cmd_dateTicketCal->click();
    QVERIFY(w.frame_cal->isVisible());
    QCOMPARE(w.frame_cal->calendar()->selectedDate(), QDate(2003, 4, 15));
    // Emitting the signal takes the place of a click on a day in the calendar.
    emit w.frame_cal->picked(QDate(2003, 5, 2));
    QVERIFY(w.frame_cal->isHidden());
    QCOMPARE(w.txt_dateTicket->text(), QStringLiteral("5/2/2003"));
    // One calendar frame serves more than one date box, so the day must go to the box whose button
    // opened it. The order date keeps its opening value.
    QCOMPARE(w.txt_datePO->text(), shortDate(QDate::currentDate().addYears(-2)));
    // Esc closes an open calendar first, then the window.
    w.cmd_datePOcal->click();
    QVERIFY(w.frame_cal->isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.frame_cal->isHidden());
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_prune")));
    // The window is unloaded by this key, so the test ends without w.close().
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_prune")));
}

// Here a real main window is started and logged in, in that order, and the prune window has to
// become the content of a subwindow in its MDI area.
void TestPrune::livesInTheMainWindowsWorkspace()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    m.prepare();
    m.login(QStringLiteral("guest"));
    frm_prune &w = frm_prune::open(*m.s.session);
    w.ShowMe();
    QCOMPARE(m.mdi->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(m.mdi->mdiArea()->subWindowList().at(0)->widget(), &w);
    // Opened again, the same window comes forward.
    frm_prune::open(*m.s.session).ShowMe();
    QCOMPARE(m.mdi->mdiArea()->subWindowList().size(), 1);
    w.cmd_close->click();
    // The subwindow leaves the list when its deferred deletion is delivered, so this has to come
    // before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m.mdi->mdiArea()->subWindowList().isEmpty());
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_prune")));
    // Unloading saved the window's layout for the user.
    QCOMPARE(count(m.s.session->localConn,
                   QStringLiteral("SELECT * FROM tbl_formLayout WHERE formName = 'frm_prune' AND formUserID = 'guest'")),
             1L);
}

// QTEST_MAIN supplies the application object and runs the slots. The class with Q_OBJECT is
// defined in this source file, so its moc output is included after it.
QTEST_MAIN(TestPrune)
#include "tst_prune.moc"
