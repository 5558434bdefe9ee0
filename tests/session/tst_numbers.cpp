/*
 * Checks the numbering, counting and order-closing functions of bas_cvSQL against databases of
 * each engine the fixtures offer. A test takes a database from CV_OPEN_TEST_DB and wraps it in a
 * Backend, which creates the tables and opens the session's connection. It then writes rows with
 * exec, calls the function with the session, and reads the outcome back with value over a separate
 * connection. An answer to an expected message has to be scripted with expect before the call that
 * shows it. The concurrency test goes round the session and gives each thread its own connection
 * and its own message recorder.
 */
#include "bas_cvSQL_numbers.h"
#include "data_control.h"
#include "error.h"
#include "db_fixtures.h"
#include "frm_control.h"
#include "schema.h"
#include "test_context.h"

#include <QMutex>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace {

// A back-end made from the schema and a session whose back-end connection is open on it.
struct Backend {
    // The tables are created through the fixture's own connection before the session connects, so
    // a function under test finds the whole back-end schema from its first statement.
    explicit Backend(testdb::TestDatabase &t) : db(t), session(ctx.app)
    {
        schema::createTables(t.connection(), schema::backEndTables());
        session.dbConn.open(t.connectionString());
    }
    void exec(const QString &sql) { db.exec(sql); }
    // Gives a day of January 2003 at 9:30 as a literal in the dialect of the engine under test.
    // The day must lie from 1 to 31; a higher day means a later stamp, which is how a test puts
    // its orders in sequence.
    QString dateLiteral(int day) const
    {
        return db.connection().dialect().dateLiteral(QDateTime(QDate(2003, 1, day), QTime(9, 30)));
    }
    // Reads the first field of the first row over a connection opened for this one call, so it
    // shows what another workstation would see and not a change still pending in the session. With
    // no row the result is an invalid QVariant, which toInt turns into 0.
    QVariant value(const QString &sql)
    {
        auto c = db.connect();
        db::Recordset rs;
        rs.open(sql, *c);
        return rs.eof() ? QVariant() : rs.field(0).value();
    }

    // The order of these members matters: session is built from ctx.app, so ctx has to be
    // constructed before it and destroyed after it.
    testdb::TestDatabase &db;
    TestContext ctx;
    frm_control session;
};

// Records what a connection drawing numbers on its own thread would show; the scripted
// service of the tests belongs to the test's thread.
class RecordingMessages final : public ctl::MessageService {
public:
    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    // Adds a whole batch under one lock, so the messages of one draw stay together when several
    // threads report at once.
    void record(const QStringList &texts)
    {
        QMutexLocker lock(&m_mutex);
        m_texts << texts;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_texts.clear();
    }

protected:
    // Answers Ok at once without a script, so a thread that meets an error carries on and the text
    // can be judged after the threads have joined.
    ctl::MsgAnswer showMessage(const ctl::Prompt &prompt) override
    {
        QMutexLocker lock(&m_mutex);
        m_texts << prompt.text;
        return ctl::MsgAnswer::Ok;
    }
    QString showInput(const ctl::Prompt &) override { return {}; }
    std::optional<QString> showFileDialog(const ctl::Prompt &) override { return std::nullopt; }

private:
    // Mutable because texts is const and still has to lock.
    mutable QMutex m_mutex;
    QStringList m_texts;
};

// One digit more than the tail limit of 14 used below, so the first 9 falls outside the tail.
const QString fifteenNines = QStringLiteral("999999999999999");

}

// Qt Test runs each private slot once per row that the slot of the same name ending in _data
// supplies. Column names in addColumn and QFETCH have to match exactly, as they are looked up at
// run time.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale so that number formats do not depend on the machine. The
    // incrementKey rows name their locale themselves.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The tail column is the greatest number of digits taken from the end of the key. An empty
    // next means that no following key can be formed.
    void incrementKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("tail");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("next");
        const QString us = QStringLiteral("en_US");
        // The tail 0099 is read as 99 and becomes 100. It is not padded back to four digits, so
        // the result is PC100 and not PC0100.
        QTest::newRow("leading zeros of the tail dropped") << QStringLiteral("PC0099") << 14 << us << QStringLiteral("PC100");
        QTest::newRow("a number alone") << QStringLiteral("0999") << 14 << us << QStringLiteral("1000");
        QTest::newRow("digits inside kept") << QStringLiteral("12AB34") << 14 << us << QStringLiteral("12AB35");
        QTest::newRow("hyphen is no minus sign") << QStringLiteral("PC-0012") << 14 << us << QStringLiteral("PC-13");
        QTest::newRow("year and number") << QStringLiteral("2003-001") << 14 << us << QStringLiteral("2003-2");
        QTest::newRow("blank is no part of the tail") << QStringLiteral("PC 12") << 14 << us << QStringLiteral("PC 13");
        // Only the 9 is counted up, as a whole number: 9 + 1 = 10 gives V1.10, not V2.0.
        QTest::newRow("point is no part of the tail") << QStringLiteral("V1.9") << 14 << us << QStringLiteral("V1.10");
        // The key does not end in a digit, so the number at its start is raised instead and the
        // rest is put back behind it.
        QTest::newRow("leading number") << QStringLiteral("12AB") << 14 << us << QStringLiteral("13AB");
        QTest::newRow("leading number grows") << QStringLiteral("99AB") << 14 << us << QStringLiteral("100AB");
        // The key is read with a point whatever the locale, but the sum 2.5 is written with the
        // separator of the locale passed in, here a comma.
        QTest::newRow("leading decimal, user's separator") << QStringLiteral("1.5AB") << 14 << QStringLiteral("de_DE")
                                                           << QStringLiteral("2,5AB");
        // A leading number of 0 counts as no number, so the result is empty and not 1AB.
        QTest::newRow("leading zero") << QStringLiteral("0AB") << 14 << us << QString();
        QTest::newRow("no number") << QStringLiteral("ABC") << 14 << us << QString();
        // The last 14 nines become 1 followed by 14 zeros, and the untouched first 9 is set in
        // front: 9 and 100000000000000 give sixteen digits.
        QTest::newRow("tail limited") << fifteenNines << 14 << us << QStringLiteral("9100000000000000");
        // With a limit of 9 the last nine nines become 1000000000 and the first 9 stays, which
        // gives eleven digits.
        QTest::newRow("order number tail limited") << QStringLiteral("9999999999") << 9 << us << QStringLiteral("91000000000");
    }
    void incrementKey()
    {
        QFETCH(QString, key);
        QFETCH(int, tail);
        QFETCH(QString, locale);
        QFETCH(QString, next);
        QCOMPARE(bas_cvSQL::incrementKey(key, tail, QLocale(locale)), next);
    }

    // An empty message means the call must stay silent. Otherwise the suggestion is empty and the
    // message names the tag that could not be raised.
    void suggestTagNumber_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<QString>("message");
        const QString unable = QStringLiteral("Corvane was unable to suggest a computer tag number because it could not "
                                              "add 1 to the tag number '%1'");
        for (const QString &engine : testdb::engines()) {
            // Starts a row with the engine already filled in as its first column and returns it
            // for the remaining values. The engine in the row name keeps the names distinct
            // between engines.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            row("empty table") << QStringList{} << QStringLiteral("1000") << QString();
            row("greatest tag") << QStringList{"PC0012", "PC0099"} << QStringLiteral("PC100") << QString();
            row("leading number") << QStringList{"12AB"} << QStringLiteral("13AB") << QString();
            row("hyphen before the digits") << QStringList{"PC-0012"} << QStringLiteral("PC-13") << QString();
            // incrementKey does form a sixteen-digit key from this tag, as its own rows show, yet
            // here the user gets the message and no suggestion.
            row("fifteen nines") << QStringList{fifteenNines} << QString() << unable.arg(fifteenNines);
            row("no number") << QStringList{"ABC"} << QString() << unable.arg(QStringLiteral("ABC"));
            // 999 is the greatest in text order, but 1000 and 1001 are taken.
            row("suggestion already taken") << QStringList{"999", "1000", "1001"} << QStringLiteral("1002") << QString();
        }
    }
    void suggestTagNumber()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, suggestion);
        QFETCH(QString, message);
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        for (const QString &tag : tags)
            b.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('%1')").arg(tag));
        // The answer has to be scripted before the call, as the message is shown while the call
        // runs.
        if (!message.isEmpty())
            b.ctx.messages.expect(ctl::MsgAnswer::Ok);
        // The table is named here in another letter case than in the INSERT above, and has to be
        // found all the same.
        QCOMPARE(bas_cvSQL::suggestTagNumber(b.session, QStringLiteral("computer"), QStringLiteral("compTag")), suggestion);
        if (!message.isEmpty()) {
            QCOMPARE(b.ctx.messages.texts(), QStringList{message});
            QCOMPARE(b.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
        }
    }

    void suggestTagNumberShowsAnError_data() { testdb::addEngineRows(); }
    // A database error does not escape the function: the user sees the error number, a blank line
    // and a text, and the caller gets an empty suggestion. The wording after the number is left
    // open.
    void suggestTagNumberShowsAnError()
    {
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        b.ctx.messages.expect(ctl::MsgAnswer::Ok);
        QCOMPARE(bas_cvSQL::suggestTagNumber(b.session, QStringLiteral("NoSuchTable"), QStringLiteral("tag")), QString());
        QVERIFY(b.ctx.messages.texts().at(0).startsWith(QString::number(db::err::NoSuchObject) + QStringLiteral("\n\n")));
    }

    // The orders are stamped with successive days in list order, so the last one in the list is
    // the latest.
    void suggestPoNumber_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("orders"); // in the order written
        QTest::addColumn<QString>("suggestion");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            row("no order") << QStringList{} << QStringLiteral("1000");
            // PO0200 is stamped 1 January and PO0099 2 January. The suggestion follows the latest
            // order, 99 + 1 = 100, not the greatest number.
            row("the order written last") << QStringList{"PO0200", "PO0099"} << QStringLiteral("PO100");
            // PO0099 leads to PO100, which exists already. Unlike the tag suggestion, this one
            // does not count further but comes back empty.
            row("already taken") << QStringList{"PO100", "PO0099"} << QString();
            row("ten nines") << QStringList{"9999999999"} << QString();
        }
    }
    void suggestPoNumber()
    {
        QFETCH(QStringList, orders);
        QFETCH(QString, suggestion);
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        for (int i = 0; i < orders.size(); ++i)
            b.exec(QStringLiteral("INSERT INTO PO (poNumber, poDateStamp) VALUES ('%1', %2)").arg(orders[i], b.dateLiteral(i + 1)));
        // An order without a date stamp is no later than the others.
        if (!orders.isEmpty())
            b.exec(QStringLiteral("INSERT INTO PO (poNumber) VALUES ('X1')"));
        // Were the order without a stamp taken for the latest, the result would be X2. Where no
        // number can be suggested, the empty result comes without a message, as the next check
        // requires.
        QCOMPARE(bas_cvSQL::suggestPoNumber(b.session), suggestion);
        QVERIFY(b.ctx.messages.texts().isEmpty());
    }

    void nextEventNo_data() { testdb::addEngineRows(); }
    // The first draw creates the counter row with 1000, the second raises that same row. Reading
    // it from another connection shows that each number is stored by the time the call returns.
    void nextEventNo()
    {
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        QCOMPARE(bas_cvSQL::nextEventNo(b.session), 1000);
        QCOMPARE(b.value(QStringLiteral("SELECT EventNo FROM EventNo")).toInt(), 1000);
        QCOMPARE(bas_cvSQL::nextEventNo(b.session), 1001);
        QCOMPARE(b.value(QStringLiteral("SELECT COUNT(*) FROM EventNo")).toInt(), 1);
        QCOMPARE(b.value(QStringLiteral("SELECT EventNo FROM EventNo")).toInt(), 1001);
        // The session's connection is shared by later work, which would run inside a transaction
        // left open here.
        QVERIFY(!b.session.dbConn.inTransaction());
    }

    // A number the counter could not store is never issued: the caller gets 0. The
    // counter at the last whole number has no next one.
    void nextEventNoFailsWithZero_data() { testdb::addEngineRows(); }
    void nextEventNoFailsWithZero()
    {
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        b.exec(QStringLiteral("INSERT INTO EventNo (EventNo) VALUES (2147483647)"));
        b.ctx.messages.expect(ctl::MsgAnswer::Ok);
        // 2147483647 is the greatest 32-bit signed whole number, so adding 1 overflows. The user
        // is told, and the stored counter stays as it was.
        QCOMPARE(bas_cvSQL::nextEventNo(b.session), 0);
        QCOMPARE(b.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Exclamation);
        QCOMPARE(b.ctx.messages.prompts().at(0).text, QStringLiteral("6\n\nOverflow"));
        QCOMPARE(b.value(QStringLiteral("SELECT EventNo FROM EventNo")).toInt(), 2147483647);
        QVERIFY(!b.session.dbConn.inTransaction());
        // The connection is free again: the next draw after a repair goes on.
        b.exec(QStringLiteral("UPDATE EventNo SET EventNo = 5000"));
        QCOMPARE(bas_cvSQL::nextEventNo(b.session), 5001);
    }

    // Workstations drawing ticket numbers at once, starting from an empty counter: no
    // number twice, none skipped, and the counter holds the last one issued. The
    // counter is emptied again for each round, so the first row is raced for often.
    void nextEventNoFromManyConnections_data()
    {
        // The long run makes 8 × 200 = 1600 draws and ends at 2599. Each of the 25 short rounds
        // makes 8 × 4 = 32 draws and ends at 1031.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("draws");
        for (const QString &engine : testdb::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": long run"))) << engine << 1 << 200;
            QTest::newRow(qPrintable(engine + QStringLiteral(": many starts"))) << engine << 25 << 4;
        }
    }
    void nextEventNoFromManyConnections()
    {
        QFETCH(int, rounds);
        QFETCH(int, draws);
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        constexpr int connections = 8;
        std::vector<std::unique_ptr<db::Connection>> links;
        for (int i = 0; i < connections; ++i)
            links.push_back(t.connect());
        // A draw refused as locked tells the user to try again in a moment, and the
        // workstation draws again, as its user would. Only while the others draw: the
        // lock wait has a clock, which a busy machine may outlast, but a refusal while
        // no other workstation got a number is a lock nobody let go.
        const QString locked = db::describe::text(db::describe::Kind::Locked);
        // Counts completed draws over all rounds and is not reset, because a thread only compares
        // its value before and after one draw.
        std::atomic<int> issued{0};
        RecordingMessages messages;
        for (int round = 0; round < rounds; ++round) {
            b.exec(QStringLiteral("DELETE FROM EventNo"));
            // Sized before the threads start and not resized while they run, so each thread can
            // fill its own inner list without a lock.
            std::vector<std::vector<int>> drawn(static_cast<size_t>(connections));
            std::atomic<int> ready{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < connections; ++i) {
                // The index is captured by value, since the loop variable moves on while the
                // thread is starting.
                threads.emplace_back([&, i] {
                    // Each thread waits here until all eight have arrived, so that the first draws
                    // on the empty counter really collide.
                    ++ready;
                    while (ready < connections)
                        std::this_thread::yield();
                    RecordingMessages mine;
                    for (int n = 0; n < draws;) {
                        // Read before the draw: if issued has grown by the time the draw is
                        // refused, another thread completed a draw meanwhile, since this one
                        // raises it only further down.
                        const int before = issued;
                        const int number = bas_cvSQL::nextEventNo(*links[size_t(i)], mine);
                        const QStringList told = mine.texts();
                        mine.clear();
                        // Retries only a refusal with the single locked message while others made
                        // progress. As n is not raised, the same draw is repeated; any other
                        // failure is recorded below and fails the test.
                        if (number == 0 && told.size() == 1 && told.front().endsWith(locked) && issued > before)
                            continue;
                        messages.record(told);
                        drawn[size_t(i)].push_back(number);
                        ++issued;
                        ++n;
                    }
                });
            }
            // All threads are joined before the first check, because a failing QCOMPARE returns
            // from the function, and destroying a thread that is still joinable ends the program.
            for (std::thread &th : threads)
                th.join();
            QCOMPARE(messages.texts().join(QStringLiteral(" / ")), QString());
            std::vector<int> all;
            for (const auto &mine : drawn) {
                // Each workstation's numbers rise.
                QVERIFY(std::is_sorted(mine.begin(), mine.end()));
                all.insert(all.end(), mine.begin(), mine.end());
            }
            std::sort(all.begin(), all.end());
            const int total = connections * draws;
            // The set drops duplicates. As many distinct numbers as draws, with the least 1000 and
            // the greatest 1000 + total - 1, leaves no room for a gap.
            QCOMPARE(int(std::set<int>(all.begin(), all.end()).size()), total);
            QCOMPARE(all.front(), 1000);
            QCOMPARE(all.back(), 1000 + total - 1);
            QCOMPARE(b.value(QStringLiteral("SELECT COUNT(*) FROM EventNo")).toInt(), 1);
            QCOMPARE(b.value(QStringLiteral("SELECT EventNo FROM EventNo")).toInt(), 1000 + total - 1);
        }
    }

    void poNumberExists_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("purchaser");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<bool>("exists");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            row("an order") << QStringLiteral("True") << QVariant(QStringLiteral("O'1")) << true;
            // A purchaser flag of 1 counts like True, and the number matches in another letter
            // case. The apostrophe shows that the value reaches the query correctly quoted.
            row("set by the configuration") << QStringLiteral("1") << QVariant(QStringLiteral("o'1")) << true;
            row("no such order") << QStringLiteral("True") << QVariant(QStringLiteral("X")) << false;
            row("Null") << QStringLiteral("True") << QVariant() << false;
            row("empty") << QStringLiteral("True") << QVariant(QString()) << false;
            // The order exists, but a user who is not a purchaser is told that it does not.
            row("not a purchaser") << QStringLiteral("False") << QVariant(QStringLiteral("O'1")) << false;
        }
    }
    void poNumberExists()
    {
        QFETCH(QString, purchaser);
        QFETCH(QVariant, number);
        QFETCH(bool, exists);
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        b.exec(QStringLiteral("INSERT INTO PO (poNumber) VALUES ('O''1')"));
        b.session.state.chk_purchaser = purchaser;
        QCOMPARE(bas_cvSQL::poNumberExists(b.session, number), exists);
    }

    void updatePoClosed_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<int>>("received"); // one entry per line
        QTest::addColumn<int>("closed");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            // Any value but 0 marks a line as received, so both 1 and -1 count.
            row("every line received") << QList<int>{1, -1} << 1;
            row("one line open") << QList<int>{1, 0} << 0;
            row("no line") << QList<int>{} << 1;
        }
    }
    void updatePoClosed()
    {
        QFETCH(QList<int>, received);
        QFETCH(int, closed);
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        // The orders start with the opposite of the expected flag, so a call that changes nothing
        // fails the test. The second order, OTHER, shows whether the update strays beyond its own
        // number.
        const QString reopened = closed ? QStringLiteral("0") : QStringLiteral("1");
        b.exec(QStringLiteral("INSERT INTO PO (poNumber, POClosed) VALUES ('O''7', %1)").arg(reopened));
        b.exec(QStringLiteral("INSERT INTO PO (poNumber, POClosed) VALUES ('OTHER', %1)").arg(reopened));
        for (int i = 0; i < received.size(); ++i)
            b.exec(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemReceived) VALUES (%1, 'O''7', %2)")
                       .arg(i + 1)
                       .arg(received[i]));

        // The order window open: its bound row takes the flag, the database not yet.
        QWidget window;
        // The call below receives neither the window nor its data control, so these two object
        // names are what lets it find them.
        window.setObjectName(QStringLiteral("frm_poDetail"));
        auto *data = new db::DataControl(&window);
        data->setObjectName(QStringLiteral("ado_poDetail"));
        data->setConnectionString(t.connectionString());
        data->setRecordSource(QStringLiteral("SELECT * FROM PO WHERE poNumber = 'O''7'"));
        CV_CHECK(data->refresh());
        bas_cvSQL::updatePoClosed(b.session, QStringLiteral("O'7"), true);
        QCOMPARE(data->recordset().value(QStringLiteral("poClosed")).toBool(), bool(closed));
        QCOMPARE(data->editMode(), db::adEditInProgress);
        QCOMPARE(b.value(QStringLiteral("SELECT POClosed FROM PO WHERE poNumber = 'O''7'")).toInt(), reopened.toInt());
        // Drops the pending edit from the bound row before the second call, which has to write to
        // the database itself.
        CV_CHECK(data->recordset().cancelUpdate());

        // Received through the order list: the database at once, this order only.
        bas_cvSQL::updatePoClosed(b.session, QStringLiteral("O'7"), false);
        QCOMPARE(b.value(QStringLiteral("SELECT POClosed FROM PO WHERE poNumber = 'O''7'")).toInt(), closed);
        QCOMPARE(b.value(QStringLiteral("SELECT POClosed FROM PO WHERE poNumber = 'OTHER'")).toInt(), reopened.toInt());
        QVERIFY(b.ctx.messages.texts().isEmpty());
    }

    void countLoginUsers_data() { testdb::addEngineRows(); }
    // ann and bob are administrators, as 1 and -1 both count, which gives 2. Passing false adds
    // the technician cid and gives 3; dee is neither, with a Null technician flag.
    void countLoginUsers()
    {
        CV_OPEN_TEST_DB(t);
        Backend b(t);
        b.exec(QStringLiteral("INSERT INTO tbl_user (userID, userAdministrator, userTech) VALUES ('ann', 1, 0)"));
        b.exec(QStringLiteral("INSERT INTO tbl_user (userID, userAdministrator, userTech) VALUES ('bob', -1, 0)"));
        b.exec(QStringLiteral("INSERT INTO tbl_user (userID, userAdministrator, userTech) VALUES ('cid', 0, 1)"));
        b.exec(QStringLiteral("INSERT INTO tbl_user (userID, userAdministrator) VALUES ('dee', 0)"));
        QCOMPARE(bas_cvSQL::countLoginUsers(b.session), 2L);
        QCOMPARE(bas_cvSQL::countLoginUsers(b.session, false), 3L);

        // A count that fails must not let the last administrator be removed.
        b.session.dbConn.close();
        b.ctx.messages.expect(ctl::MsgAnswer::Ok);
        // The failure is reported as 1 and not 0, so a caller that refuses to go below one
        // administrator still refuses.
        QCOMPARE(bas_cvSQL::countLoginUsers(b.session), 1L);
        const ctl::Prompt &shown = b.ctx.messages.prompts().at(0);
        QCOMPARE(shown.icon, ctl::MsgIcon::None);
        QCOMPARE(shown.buttons, ctl::MsgButtons::OkOnly);
        QVERIFY(shown.text.startsWith(QString::number(db::err::ObjectClosed) + QStringLiteral("\n\n")));
    }
};

// The main function made here creates a QApplication, which the order window above needs. The moc
// file is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNumbers)
#include "tst_numbers.moc"
