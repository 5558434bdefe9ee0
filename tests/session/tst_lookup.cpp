/*
 * Covers the offer to register a value typed into a drop-down that does not list it. The first
 * tests check the table of kinds, which maps a key to a table, a value column and an active
 * column, against the back-end schema. The others type into a real drop-down, leave it with Tab
 * and let its notInList event call addLookupValue. They then compare the prompts, the stored rows,
 * the entry shown and the focus. Message answers are queued before the typing, because the whole
 * exchange happens while Tab is handled.
 */
#include "bas_cvSQL_lookup.h"
#include "db_fixtures.h"
#include "drop_down.h"
#include "frm_control.h"
#include "schema.h"
#include "test_context.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A record window's drop-down between two boxes, its not-in-list event handed to the
// offer as the windows hand it.
struct LookupWindow {
    // The session is captured by reference and has to outlive the window. The handler also keeps
    // the address of this object, so a LookupWindow must stay where it was built. Key, caption and
    // length are copied.
    LookupWindow(frm_control &session, const QString &key, const QString &caption, int maxLength)
    {
        auto *layout = new QVBoxLayout(&window);
        // Creation order sets the tab order, so Tab leads from the drop-down to the after box.
        before = new QLineEdit(&window);
        combo = new ctl::DropDown(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(combo);
        layout->addWidget(after);
        // The single entry is the baseline: a refused or failed offer must leave the list count at
        // 1.
        combo->addItem(QStringLiteral("Head Office"));
        QObject::connect(combo, &ctl::DropDown::notInList, combo, [=, this, &session](const QString &text) {
            // addLookupValue may change the text, for instance by cutting it, so it gets a copy;
            // the list records what came out of each call.
            QString value = text;
            bas_cvSQL::addLookupValue(session, key, *combo, caption, maxLength, value);
            handed << value;
        });
    }
    // Focus checks need an active window. The result is false if the window does not become active
    // in time, and the caller then stops.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // The text is typed without choosing an entry, and Tab moves the focus away, which raises
    // notInList.
    void typeAndLeave(const QString &text)
    {
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), text);
        QTest::keyClick(combo, Qt::Key_Tab);
    }

    // Owns the layout and the three child widgets, which are deleted along with it.
    QWidget window;
    QLineEdit *before;
    ctl::DropDown *combo;
    QLineEdit *after;
    QStringList handed;
};

// Reads through a new connection instead of the session's, so it sees what really reached the
// database. A row becomes the value and its flag, as in Lab|1, and toBool evens out how an engine
// represents true.
QStringList rows(testdb::TestDatabase &t, const QString &sql)
{
    auto c = t.connect();
    db::Recordset rs;
    rs.open(sql, *c);
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(0).value().toString() + QStringLiteral("|") + QString::number(rs.field(1).value().toBool() ? 1 : 0);
    return out;
}

// Both texts are filled in with one arg call, so a percent sign in the value cannot be taken for a
// placeholder. The value appears twice in the question.
QString question(const QString &value, const QString &caption)
{
    return QStringLiteral("'%1' is not registered %2 in Corvane.  Would you like to add %1?").arg(value, caption);
}

}

class TestLookup : public QObject {
    Q_OBJECT

private slots:
    void kindsOfTheKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("active");
        // The upper-case key shows that letter case does not matter when a kind is looked up.
        QTest::newRow("user") << "USER" << "tbl_user" << "userID" << "userActive";
        QTest::newRow("vendor") << "vendor" << "vendor" << "Vendor" << "vendActive";
        QTest::newRow("ship-to") << "tbl_shipTo" << "tbl_shipTo" << "shipID" << "shipActive";
        QTest::newRow("location") << "Location" << "Location" << "Location" << "LocationActive";
        QTest::newRow("cost center") << "costCenter" << "costCenter" << "costCenter" << "costCenterActive";
        QTest::newRow("user drop-down") << "userUserDrop2" << "userUserDrop2" << "userUserDrop2" << "userUserDrop2Active";
    }
    void kindsOfTheKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, table);
        QFETCH(QString, value);
        QFETCH(QString, active);
        const bas_cvSQL::LookupKind *kind = bas_cvSQL::lookupKind(key);
        // An unknown key gives a null pointer, so this check has to come before the fields are
        // read.
        QVERIFY(kind);
        QCOMPARE(kind->table, table);
        QCOMPARE(kind->valueColumn, value);
        QCOMPARE(kind->activeColumn, active);
        // Every kind names a table of the back-end with both columns.
        const schema::Table *t = schema::findTable(schema::backEndTables(), kind->table);
        QVERIFY(t);
        QVERIFY(t->column(kind->valueColumn));
        QVERIFY(t->column(kind->activeColumn));
    }

    void everyKindIsATableOfTheBackEnd()
    {
        const QStringList keys = {"user", "vendor", "location", "docType", "eventType", "periphClass", "poTerms", "msgVendor",
                                  "shipVia", "costCenter", "sftCategory", "mediaType", "department", "tbl_shipTo", "kbType"};
        QStringList all = keys;
        for (const char *prefix : {"comp", "doc", "periph", "event", "spi", "po", "user"})
            for (int i = 1; i <= 2; ++i)
                all << QLatin1String(prefix) + QStringLiteral("UserDrop%1").arg(i);
        // Guards the test's own list: 15 named keys plus 7 prefixes with 2 drop-downs each make
        // 29.
        QCOMPARE(all.size(), 29);
        for (const QString &key : all) {
            const bas_cvSQL::LookupKind *kind = bas_cvSQL::lookupKind(key);
            QVERIFY2(kind, qPrintable(key));
            const schema::Table *t = schema::findTable(schema::backEndTables(), kind->table);
            // The table is tested first, so that a missing one is reported with its key instead of
            // being dereferenced.
            QVERIFY2(t && t->column(kind->valueColumn) && t->column(kind->activeColumn), qPrintable(key));
        }
        QVERIFY(!bas_cvSQL::lookupKind(QStringLiteral("planet")));
    }

    void addLookupValue_data()
    {
        // The row helper below streams the engine first, so this has to stay the first column.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");       // as asked about and stored
        QTest::addColumn<QStringList>("after");   // the prompts after the question
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("stored");
        for (const QString &engine : testdb::engines()) {
            // Returns the new row so that the remaining values can be streamed on. The engine name
            // in front keeps row names apart when the same case is added for several engines.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            const QString locations = QStringLiteral("SELECT Location, LocationActive FROM Location ORDER BY Location");
            row("a new value") << "location" << "Location" << 15 << QString() << "Server Room 2" << "Server Room 2"
                               << QStringList{} << locations << QStringList{"Server Room 2|1"};
            // One row is expected afterwards, so the inactive value is switched on again and not
            // inserted a second time.
            row("an inactive value") << "location" << "Location" << 15 << "INSERT INTO Location VALUES ('Lab', 0)" << "Lab"
                                     << "Lab" << QStringList{"Lab was reactivated."} << locations << QStringList{"Lab|1"};
            // The drop-down lists Head Office alone, so the event comes although Attic is active
            // in the table. The outcome is the same as for an inactive value.
            row("active but not listed") << "location" << "Location" << 15 << "INSERT INTO Location VALUES ('Attic', 1)"
                                         << "Attic" << "Attic" << QStringList{"Attic was reactivated."} << locations
                                         << QStringList{"Attic|1"};
            // The quote in the name must reach the table as typed and must not end the SQL text
            // early.
            row("an apostrophe") << "user" << "User" << 25 << QString() << "O'Neil" << "O'Neil" << QStringList{}
                                 << "SELECT userID, userActive FROM tbl_user" << QStringList{"O'Neil|1"};
            // The typed text has 21 characters and the field allows 15, so the cut falls after
            // Num. The question already shows the shortened value.
            row("cut to the field") << "location" << "Location" << 15 << QString() << "Server Room Number 22"
                                    << "Server Room Num" << QStringList{} << locations << QStringList{"Server Room Num|1"};
            // Here the caller allows 50, yet the 30 characters typed are cut to 25. The limit of
            // the column applies when it is tighter than the one passed in.
            row("cut to the column") << "periphClass" << "Class" << 50 << QString() << "Uninterruptible power supplies"
                                     << "Uninterruptible power sup" << QStringList{}
                                     << "SELECT periphClass, periphClassActive FROM periphClass"
                                     << QStringList{"Uninterruptible power sup|1"};
            row("vendor") << "vendor" << "Vendor" << 25 << QString() << "Initech" << "Initech" << QStringList{}
                          << "SELECT Vendor, vendActive FROM Vendor" << QStringList{"Initech|1"};
            row("ship-to") << "tbl_shipTo" << "Ship To" << 30 << QString() << "Annex" << "Annex" << QStringList{}
                           << "SELECT shipID, shipActive FROM tbl_shipTo" << QStringList{"Annex|1"};
            // The caption in the question is passed in by the window, so a user drop-down can
            // appear under its own label, here Rack.
            row("user drop-down") << "compUserDrop1" << "Rack" << 50 << QString() << "R12" << "R12" << QStringList{}
                                  << "SELECT compUserDrop1, compUserDrop1Active FROM compUserDrop1" << QStringList{"R12|1"};
        }
    }
    void addLookupValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(int, maxLength);
        QFETCH(QString, setup);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QStringList, after);
        QFETCH(QString, check);
        QFETCH(QStringList, stored);
        CV_OPEN_TEST_DB(t);
        schema::createTables(t.connection(), schema::backEndTables());
        // Just the rows that need an existing value bring a statement to run.
        if (!setup.isEmpty())
            t.exec(setup);
        TestContext ctx;
        frm_control session(ctx.app);
        CV_CHECK(session.dbConn.open(t.connectionString()));
        LookupWindow w(session, key, caption, maxLength);
        QVERIFY(w.show());

        // Answers are used in the order of the prompts: Yes to the question, then one Ok for each
        // notice that follows.
        ctx.messages.expect(ctl::MsgAnswer::Yes);
        for (int i = 0; i < after.size(); ++i)
            ctx.messages.expect(ctl::MsgAnswer::Ok);
        w.typeAndLeave(typed);

        QCOMPARE(ctx.messages.texts(), QStringList{question(value, caption)} + after);
        QCOMPARE(ctx.messages.prompts().at(0).buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(ctx.messages.prompts().at(0).icon, ctl::MsgIcon::None);
        // A notice is expected in the reactivation cases; a plain insert shows nothing after the
        // question.
        if (!after.isEmpty())
            QCOMPARE(ctx.messages.prompts().at(1).icon, ctl::MsgIcon::Information);
        // One entry means that the event came once, and it holds the value as cut, not as typed.
        QCOMPARE(w.handed, QStringList{value});
        QCOMPARE(rows(t, check), stored);
        // The value is now an entry and stays in the drop-down, which has the focus.
        QVERIFY(w.combo->findRow(value) >= 0);
        QCOMPARE(w.combo->currentText(), value);
        QCOMPARE(QApplication::focusWidget(), w.combo);
        // Leaving it now asks nothing more.
        QTest::keyClick(w.combo, Qt::Key_Tab);
        // The first Tab was held back by the offer; now that the value is listed, the second one
        // gets through.
        QCOMPARE(QApplication::focusWidget(), w.after);
        // The question and its notices are still the only prompts.
        QCOMPARE(ctx.messages.texts().size(), 1 + after.size());
    }

    void noEmptiesTheDropDown_data() { testdb::addEngineRows(); }
    void noEmptiesTheDropDown()
    {
        CV_OPEN_TEST_DB(t);
        schema::createTables(t.connection(), schema::backEndTables());
        TestContext ctx;
        frm_control session(ctx.app);
        CV_CHECK(session.dbConn.open(t.connectionString()));
        LookupWindow w(session, QStringLiteral("location"), QStringLiteral("Location"), 15);
        QVERIFY(w.show());
        ctx.messages.expect(ctl::MsgAnswer::No);
        w.typeAndLeave(QStringLiteral("Server Room 2"));
        // The text becomes Null, not merely empty, and the focus stays so that another value can
        // be entered.
        QVERIFY(w.combo->isTextNull());
        QCOMPARE(QApplication::focusWidget(), w.combo);
        // Still Head Office alone, so the declined value was not added to the list.
        QCOMPARE(w.combo->listCount(), 1);
        QCOMPARE(rows(t, QStringLiteral("SELECT Location, LocationActive FROM Location")), QStringList{});
    }

    void anErrorEmptiesTheDropDown_data() { testdb::addEngineRows(); }
    void anErrorEmptiesTheDropDown()
    {
        CV_OPEN_TEST_DB(t);
        schema::createTables(t.connection(), schema::backEndTables());
        TestContext ctx;
        frm_control session(ctx.app);
        CV_CHECK(session.dbConn.open(t.connectionString()));
        LookupWindow w(session, QStringLiteral("location"), QStringLiteral("Location"), 15);
        QVERIFY(w.show());
        // Closing the session's connection after the window is up makes the offer fail once Yes is
        // given. The question itself still appears, so two answers are queued.
        session.dbConn.close();
        ctx.messages.expect(ctl::MsgAnswer::Yes);
        ctx.messages.expect(ctl::MsgAnswer::Ok);
        w.typeAndLeave(QStringLiteral("Attic"));
        // Prompt 0 is the question and prompt 1 the error, whose text starts with the error number
        // and a blank line.
        const ctl::Prompt &error = ctx.messages.prompts().at(1);
        QVERIFY(error.text.startsWith(QString::number(db::err::ObjectClosed) + QStringLiteral("\n\n")));
        QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);
        // A failure ends like a No: the text is Null, the list is unchanged and the focus is back
        // in the drop-down.
        QVERIFY(w.combo->isTextNull());
        QCOMPARE(w.combo->listCount(), 1);
        QCOMPARE(QApplication::focusWidget(), w.combo);
    }
};

// Real widgets, key presses and focus need the full GUI application.
QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
