#include "custom_sql.h"

#include "db_fixtures.h"
#include "recordset.h"
#include "scripted_message_service.h"

#include <QTest>

using testdb::TestDatabase;

namespace {

const QString Crlf = QStringLiteral("\r\n");

// Two computers, and a user whose password is stored; on the server the role of
// report queries is prepared again once the tables are made, as a new back-end's is.
void createTables(TestDatabase &t)
{
    t.createTable(QStringLiteral("Computer"), {{QStringLiteral("compTag"), db::ColumnType::Text, 15}});
    t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC1')"));
    t.exec(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('PC2')"));
    t.createTable(QStringLiteral("tbl_user"), {{QStringLiteral("userID"), db::ColumnType::Text, 15},
                                               {QStringLiteral("userPassword"), db::ColumnType::Text, 100}});
    t.exec(QStringLiteral("INSERT INTO tbl_user (userID, userPassword) VALUES ('admin', '104101108108111')"));
    if (t.isPostgres())
        t.connection().prepareUserQueries();
}

}

class TestCustomSql : public QObject {
    Q_OBJECT

private slots:
    void guard_data();
    void guard();
    void testSql_data();
    void testSql();
};

void TestCustomSql::guard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("refusal");
    const QString sorry = Crlf + Crlf + QStringLiteral("Sorry, no can do");
    QTest::newRow("select") << "SELECT * FROM Computer" << QVariant(QStringLiteral("SELECT * FROM Computer")) << QString();
    QTest::newRow("semicolon and spaces cut") << "  SELECT 1;   " << QVariant(QStringLiteral("  SELECT 1")) << QString();
    QTest::newRow("second semicolon kept") << "SELECT 1;; " << QVariant(QStringLiteral("SELECT 1;")) << QString();
    QTest::newRow("delete") << "  delete from Computer;" << QVariant()
                            << QStringLiteral("A delete query for a report :)") + sorry;
    QTest::newRow("update") << "Update Computer SET compTag = 'x'" << QVariant()
                            << QStringLiteral("An update query for a report :)") + sorry;
    QTest::newRow("alter") << "ALTER TABLE Computer ADD x int" << QVariant()
                           << QStringLiteral("An Alter Table query for a report :)") + sorry;
}

void TestCustomSql::guard()
{
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    QFETCH(QString, refusal);
    const reporting::CustomSqlGuard g = reporting::guardCustomSql(text);
    QCOMPARE(g.stored, stored);
    QCOMPARE(g.refusal, refusal);
}

void TestCustomSql::testSql_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("box"); // the start of the box shown
    const QString ok = QStringLiteral("SQL syntax is OK.") + Crlf + Crlf + QStringLiteral("This statement returned ");
    const QString invalid = QStringLiteral("SQL syntax is invalid.") + Crlf + Crlf;
    for (const QString &engine : testdb::engines()) {
        const QByteArray e = engine.toUtf8();
        QTest::addRow("%s, rows", e.constData())
            << engine << "SELECT * FROM Computer" << true << ok + QStringLiteral("2 row(s)");
        QTest::addRow("%s, no row", e.constData())
            << engine << "SELECT * FROM Computer WHERE compTag = 'none'" << true << ok + QStringLiteral("0 row(s)");
        QTest::addRow("%s, no such column", e.constData())
            << engine << "SELECT nothing FROM Computer" << false << invalid;
        QTest::addRow("%s, delete", e.constData())
            << engine << "DELETE FROM Computer" << false
            << invalid + QStringLiteral("Only a query can run here, one statement that begins with SELECT or WITH; "
                                        "this one begins with 'DELETE'.");
        QTest::addRow("%s, empty", e.constData()) << engine << "" << false << QStringLiteral("No SQL statement to evaluate");
        // A stored password is neither read nor guessed at through the count.
        const bool server = engine == QLatin1String("postgres");
        QTest::addRow("%s, a password probed", e.constData())
            << engine << "SELECT userID FROM tbl_user WHERE userPassword LIKE '1%'" << !server
            << (server ? invalid + QStringLiteral("A query of a report may not read the users' passwords")
                       : ok + QStringLiteral("0 row(s)"));
        QTest::addRow("%s, users", e.constData())
            << engine << "SELECT userID FROM tbl_user" << true << ok + QStringLiteral("1 row(s)");
    }
}

// Test SQL reports in its box and writes nothing, whatever the text.
void TestCustomSql::testSql()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, box);
    CV_OPEN_TEST_DB(t);
    createTables(t);
    ScriptedMessageService messages;
    messages.expect(ctl::MsgAnswer::Ok);
    QCOMPARE(reporting::testCustomSql(t.connection(), text, messages), valid);
    QCOMPARE(messages.prompts().size(), 1);
    const ctl::Prompt &shown = messages.prompts().front();
    QVERIFY2(shown.text.startsWith(box), qPrintable(shown.text));
    QCOMPARE(shown.icon, ctl::MsgIcon::Information);
    if (valid)
        QCOMPARE(shown.text, box);
    db::Connection check;
    check.open(t.connectionString());
    QCOMPARE(db::textRows(check, QStringLiteral("SELECT count(*) FROM Computer")).front().front(), QStringLiteral("2"));
}

QTEST_MAIN(TestCustomSql)
#include "tst_custom_sql.moc"
