/*
 * Seeds a test back-end with good and broken references, runs the integrity check from the prune
 * window, and compares the messages shown and the rows left behind. Answers to the prompts are
 * queued with expect() before the click, because the whole run, prompts included, happens inside
 * click(). The recorded texts add up over several clicks in one test. The tests read results
 * through the fixture's connection, a.backEnd(), while the check works on the session's dbConn.
 * Each test runs once per engine, or once per engine and case.
 */
#include "admin_session.h"
#include "bas_cvSQL.h"
#include "frm_prune.h"
#include "recordset.h"

#include <QProgressBar>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

// Gives the first field of the first row. A query without rows gives an invalid QVariant, since
// there is no field to read at the end of the recordset.
QVariant valueOf(db::Connection &conn, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, conn, db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.eof() ? QVariant() : rs.field(0).value();
}

// Looked up in the session's own translations, so the expected messages follow the loaded captions
// instead of repeating them here.
QString caption(AdminSession &a, const char *table, const char *field)
{
    return bas_cvSQL::getFieldCaption(a.session().translationRs, QLatin1String(table), QLatin1String(field));
}

frm_prune &openPrune(AdminSession &a)
{
    frm_prune &w = frm_prune::open(a.session());
    w.ShowMe();
    return w;
}

}

class TestIntegrity : public QObject {
    Q_OBJECT

private slots:
    void aCleanDatabase_data() { testdb::addEngineRows(); }
    void aCleanDatabase();
    void aMissingPriorityIsReportedAndFixedOnYes_data() { testdb::addEngineRows(); }
    void aMissingPriorityIsReportedAndFixedOnYes();
    void aNullAmongTheKeysHidesNothing_data() { testdb::addEngineRows(); }
    void aNullAmongTheKeysHidesNothing();
    // This test has rows of its own because it crosses every engine with what is written while the
    // question is open.
    void theQuestionHoldsNoLock_data();
    void theQuestionHoldsNoLock();
    void aFailingCheckKeepsNoChange_data() { testdb::addEngineRows(); }
    void aFailingCheckKeepsNoChange();
};

void TestIntegrity::aCleanDatabase()
{
    // Every one of the checks runs, on either engine, and finds nothing.
    CV_ADMIN_SESSION(a);
    // One event with a Null priority and a known technician gives the checks a row to accept, so
    // the clean result does not come from an empty table.
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventPriority, EventTech) VALUES (1, NULL, 'admin')"));
    frm_prune &w = openPrune(a);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("No discrepancies found in the database.")}));
    QVERIFY(!a.session().dbConn.inTransaction());
    QVERIFY(w.ctMeter1->isHidden());
    // The meter is hidden again but keeps its last value: 100 shows that the run went through to
    // its end.
    QCOMPARE(w.ctMeter1->value(), 100);
    w.close();
}

void TestIntegrity::aMissingPriorityIsReportedAndFixedOnYes()
{
    CV_ADMIN_SESSION(a);
    // "Urgent" is no priority; Null is no reference; an inactive priority still exists.
    a.backEnd().execute(QStringLiteral("INSERT INTO EventPriority (EventPriority, EventPriorityActive) VALUES ('Low', 0)"));
    // Event 3 differs from the priority 'Low' only in case and must still match it, so these three
    // events give 1 discrepancy.
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventPriority) VALUES (1, 'Urgent'), (2, NULL), (3, 'low')"));
    frm_prune &w = openPrune(a);
    const QString question = QStringLiteral("The following 1 discrepancies were found in the database.\r\n\r\n"
                                            "1 record(s) in Event table with invalid ")
                             + caption(a, "Event", "EventPriority")
                             + QStringLiteral("\r\n\r\nWould you like Corvane to fix these now?");
    // With an empty caption the comparisons below would also accept a message that had lost its
    // field name.
    QVERIFY(!caption(a, "Event", "EventPriority").isEmpty());

    a.s.ctx.messages.expect(MsgAnswer::No);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({question, QStringLiteral("Discrepancies were not fixed.")}));
    QCOMPARE(a.s.ctx.messages.prompts().at(0).buttons, ctl::MsgButtons::YesNo);
    QCOMPARE(a.s.ctx.messages.prompts().at(0).defaultButton, ctl::MsgDefault::Button1);
    QCOMPARE(valueOf(a.backEnd(), QStringLiteral("SELECT EventPriority FROM Event WHERE EventNo = 1")).toString(),
             QStringLiteral("Urgent"));

    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    // The first click left two texts, so those of the second start at index 2.
    QCOMPARE(a.s.ctx.messages.texts().mid(2), QStringList({question, QStringLiteral("Discrepancies fixed.")}));
    // Read over the fixture's connection, so the fix has to be committed to be seen here.
    QVERIFY(db::isNull(valueOf(a.backEnd(), QStringLiteral("SELECT EventPriority FROM Event WHERE EventNo = 1"))));
    QCOMPARE(valueOf(a.backEnd(), QStringLiteral("SELECT EventPriority FROM Event WHERE EventNo = 3")).toString(),
             QStringLiteral("low"));

    // A third run must find nothing, which shows that the fix leaves no value the check itself
    // would report again.
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    QCOMPARE(a.s.ctx.messages.texts().last(), QStringLiteral("No discrepancies found in the database."));
    QVERIFY(!a.session().dbConn.inTransaction());
    w.close();
}

// In SQL, NOT IN over a list that holds a Null is never true. A check written that way would miss
// 'Ghost' as soon as the product list contains S2's Null.
void TestIntegrity::aNullAmongTheKeysHidesNothing()
{
    CV_ADMIN_SESSION(a);
    // The software items' product names are no key: one of them is Null.
    a.backEnd().execute(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiProduct) VALUES ('S1', 'Office'), ('S2', NULL)"));
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventSftProduct) VALUES (1, 'Ghost'), (2, 'office')"));
    a.backEnd().execute(QStringLiteral("INSERT INTO Computer (compTag, compLocation) VALUES ('PC-1', 'Nowhere')"));
    frm_prune &w = openPrune(a);
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    // Two findings, in the order of the checks; the total is their sum.
    QCOMPARE(a.s.ctx.messages.texts().value(0),
             QStringLiteral("The following 2 discrepancies were found in the database.\r\n\r\n")
                 + QStringLiteral("1 record(s) in Computer table with invalid ") + caption(a, "Computer", "compLocation")
                 + QStringLiteral("\r\n1 record(s) in Event table with invalid ") + caption(a, "Event", "EventSftProduct")
                 + QStringLiteral("\r\n\r\nWould you like Corvane to fix these now?"));
    QVERIFY(db::isNull(valueOf(a.backEnd(), QStringLiteral("SELECT EventSftProduct FROM Event WHERE EventNo = 1"))));
    QCOMPARE(valueOf(a.backEnd(), QStringLiteral("SELECT EventSftProduct FROM Event WHERE EventNo = 2")).toString(),
             QStringLiteral("office"));
    // The report can still be read after the fix and holds one line break for each of the two
    // findings.
    QCOMPARE(w.discrepancyReport().count(QStringLiteral("\r\n")), 2);
    w.close();
}

void TestIntegrity::theQuestionHoldsNoLock_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile"); // what another workstation writes while the question is open
    QTest::addColumn<int>("found");         // the discrepancies after it has
    for (const QString &engine : testdb::engines()) {
        // Event 1 with 'Urgent' is the one finding at first. A Null priority adds none (1),
        // 'Later' adds another (2), and making 'Urgent' a real priority removes it (0).
        QTest::addRow("%s other rows", qPrintable(engine))
            << engine << "INSERT INTO Event (EventNo, EventPriority) VALUES (2, NULL)" << 1;
        QTest::addRow("%s one more", qPrintable(engine))
            << engine << "INSERT INTO Event (EventNo, EventPriority) VALUES (2, 'Later')" << 2;
        QTest::addRow("%s none left", qPrintable(engine))
            << engine << "INSERT INTO EventPriority (EventPriority, EventPriorityActive) VALUES ('Urgent', 1)" << 0;
    }
}

void TestIntegrity::theQuestionHoldsNoLock()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, found);
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventPriority) VALUES (1, 'Urgent')"));
    frm_prune &w = openPrune(a);
    bool wrote = false;
    // The callback writes over a second connection before the Yes is handed back. If the run kept
    // a lock while it asks, this write would fail.
    a.s.ctx.messages.expect(MsgAnswer::Yes, [&] {
        db::Connection other;
        CV_CHECK(other.open(a.session().dbConn.connectionString()));
        CV_CHECK(other.execute(meanwhile));
        wrote = true;
    });
    // A changed count brings extra prompts, queued in the order they appear. For 2: question,
    // notice, question, outcome. For 0: question, notice, outcome. For 1 only the question and the
    // outcome.
    const bool changed = found != 1;
    if (changed) {
        a.s.ctx.messages.expect(MsgAnswer::Ok);
        if (found > 0)
            a.s.ctx.messages.expect(MsgAnswer::Yes);
    }
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    QVERIFY(wrote);

    // arg(n) fills both places of %1, the total and the record count, which are equal because all
    // findings are in one field. The caption is appended afterwards, so a percent sign in it is
    // never taken for a placeholder.
    auto question = [&](int n) {
        return QStringLiteral("The following %1 discrepancies were found in the database.\r\n\r\n%1 record(s) in Event "
                              "table with invalid ")
                   .arg(n)
               + caption(a, "Event", "EventPriority") + QStringLiteral("\r\n\r\nWould you like Corvane to fix these now?");
    };
    QStringList expected{question(1)};
    // Findings that changed meanwhile are said, counted again and asked about again.
    if (changed)
        expected << QStringLiteral("While you were asked, another workstation changed the records concerned. Nothing was "
                                   "fixed; the database is checked again.");
    if (changed && found > 0)
        expected << question(found);
    expected << (found > 0 ? QStringLiteral("Discrepancies fixed.") : QStringLiteral("No discrepancies found in the database."));
    QCOMPARE(a.s.ctx.messages.texts(), expected);
    // Fixing sets every invalid priority to Null, which leaves none. With nothing left to fix,
    // 'Urgent' has become valid and event 1 keeps it.
    QCOMPARE(valueOf(a.backEnd(), QStringLiteral("SELECT COUNT(*) FROM Event WHERE EventPriority IS NOT NULL")).toInt(),
             found > 0 ? 0 : 1);
    QVERIFY(!a.session().dbConn.inTransaction());
    QVERIFY(w.ctMeter1->isHidden());
    w.close();
}

void TestIntegrity::aFailingCheckKeepsNoChange()
{
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("INSERT INTO Event (EventNo, EventPriority) VALUES (1, 'Urgent')"));
    // The last check's lookup table is gone: the run fails after the earlier checks
    // have already changed rows.
    a.backEnd().execute(QStringLiteral("DROP TABLE kbType"));
    frm_prune &w = openPrune(a);
    // A single answer is queued: the failure is told at once and the question is never asked.
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.ctPush_integrity->click();
    const QStringList texts = a.s.ctx.messages.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(QString::number(db::err::NoSuchObject) + QStringLiteral("\r\n\r\n")), qPrintable(texts.at(0)));
    QCOMPARE(a.s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::None);
    // The invalid value is still there, so what the earlier checks changed was undone with the
    // failed run.
    QCOMPARE(valueOf(a.backEnd(), QStringLiteral("SELECT EventPriority FROM Event WHERE EventNo = 1")).toString(),
             QStringLiteral("Urgent"));
    // The session goes on using this connection after the failure, so no transaction may stay open
    // and the cursor location must be the server's.
    QVERIFY(!a.session().dbConn.inTransaction());
    QCOMPARE(a.session().dbConn.cursorLocation(), db::adUseServer);
    QVERIFY(w.ctMeter1->isHidden());
    w.close();
}

// The test class is declared in this source file, so its moc output has to be included below the
// class.
QTEST_MAIN(TestIntegrity)
#include "tst_integrity.moc"
