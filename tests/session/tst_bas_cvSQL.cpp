/*
 * Runs the caption lookups against a translation recordset and seeds a user's list columns from a
 * text file, checking both against a real database. Each test body starts by creating the back-end
 * tables and inserting its own rows, and it repeats for the engine rows its _data function adds.
 * The lookups share one open recordset, so their effect on its filter is tested too. The seeding
 * reads tt.txt from the session's program folder, so the file has to be written and closed before
 * the call.
 */
#include "bas_cvSQL.h"
#include "db_fixtures.h"
#include "frm_control.h"
#include "recordset.h"
#include "schema.h"
#include "test_context.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using ctl::MsgAnswer;

namespace {

// The total comes from the opened recordset, so callers pass a plain SELECT rather than a COUNT
// query.
long count(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    return rs.recordCount();
}

}

class TestCvSQL : public QObject {
    Q_OBJECT

private slots:
    void captionLookups_data() { testdb::addEngineRows(); }
    void captionLookups()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
        // compTag appears under both Computer and Vendor, so a lookup has to match the table as
        // well as the field. The doubled quote stores the caption as Owner's ID.
        t.exec(QStringLiteral("INSERT INTO tbl_translation (ttTable, ttField, ttTranslation, ttType) VALUES "
                              "('Computer', 'compTag', 'Tag', 'Text'), ('Computer', 'compUserID', 'Owner''s ID', 'Text'), "
                              "('Vendor', 'compTag', 'Other', 'Long')"));
        db::Recordset rs;
        rs.setCursorLocation(db::adUseClient);
        CV_CHECK(rs.open(QStringLiteral("SELECT * FROM tbl_translation"), t.connection(), db::adOpenStatic, db::adLockReadOnly));
        // Table and field names match in any letter case: computer and COMPTAG find the Computer,
        // compTag row.
        QCOMPARE(bas_cvSQL::getFieldCaption(rs, QStringLiteral("computer"), QStringLiteral("COMPTAG")), QStringLiteral("Tag"));
        QCOMPARE(bas_cvSQL::getCaptionField(rs, QStringLiteral("Computer"), QStringLiteral("owner's id")), QStringLiteral("compUserID"));
        QCOMPARE(bas_cvSQL::getCaptionType(rs, QStringLiteral("Vendor"), QStringLiteral("Other")), QStringLiteral("Long"));
        QCOMPARE(bas_cvSQL::getFieldType(rs, QStringLiteral("Computer"), QStringLiteral("compTag")), QStringLiteral("Text"));
        // A field without a translation gives empty text, not an error.
        QCOMPARE(bas_cvSQL::getFieldCaption(rs, QStringLiteral("Computer"), QStringLiteral("nothing")), QString());
        // A filter set before a lookup is gone after it.
        rs.setFilter(QStringLiteral("ttTable = 'Vendor'"));
        // The result is dropped because only the side effect matters: the Vendor filter leaves one
        // row visible, and all three must be back afterwards.
        bas_cvSQL::getFieldCaption(rs, QStringLiteral("Computer"), QStringLiteral("compTag"));
        QCOMPARE(rs.filter(), QString());
        QCOMPARE(rs.recordCount(), 3L);
    }

    void seedsListColumns_data() { testdb::addEngineRows(); }
    void seedsListColumns()
    {
        CV_OPEN_TEST_DB(t);
        CV_CHECK(schema::createTables(t.connection(), schema::backEndTables()));
        t.exec(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('O''Neil')"));
        // Order 7 and width 77 differ from the 2 and 150 that the file gives for compName, so an
        // overwritten row would show.
        t.exec(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES ('Computer', 'compName', 'O''Neil', 7, 77)"));
        QTemporaryDir folder;
        QFile tt(folder.filePath(QStringLiteral("tt.txt")));
        QVERIFY(tt.open(QIODevice::WriteOnly));
        // Fields are parted by double colons, with order and width in fourth and fifth place. Of
        // these lines compTag and Vendor are added; together with the compName row already there
        // that makes the 3 rows counted below.
        tt.write("Computer::compTag::Tag::1::100::Text\r\n"
                 "\r\n"
                 "Computer::short\r\n"
                 "Computer::compModel::Model::2::x); DROP TABLE Computer; --::Text\r\n"
                 "Computer::compName::Name::2::150::Text\r\n"
                 "Vendor::Vendor::Vendor::1::200::Text\r\n"
                 "Vendor::vendContact::Contact::2::120::Text");
        tt.close();
        TestContext ctx;
        ctx.app.programFolder = folder.path();
        frm_control session(ctx.app);
        QVERIFY(bas_cvSQL::seedListColumns(session, QStringLiteral("O'Neil"), nullptr, t.connection()));
        // The last line is never a record; short lines and non-numeric widths are
        // skipped, and an existing row keeps its order and width.
        QCOMPARE(count(t.connection(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'O''Neil'")), 3L);
        QCOMPARE(count(t.connection(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcField = 'compName' AND lcWidth = 77")), 1L);
        QCOMPARE(count(t.connection(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcField = 'vendContact'")), 0L);
        // The width text of the compModel line names this table in a DROP statement, which must
        // not run as SQL.
        QCOMPARE(count(t.connection(), QStringLiteral("SELECT * FROM Computer")), 0L);

        QFile::remove(tt.fileName());
        // Without the file the seeding returns false and shows one message, whose answer has to be
        // queued before the call.
        ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(!bas_cvSQL::seedListColumns(session, QStringLiteral("O'Neil"), nullptr, t.connection()));
        QVERIFY(ctx.messages.texts().value(0).startsWith(QLatin1String("53: ")));
        QCOMPARE(ctx.messages.prompts().value(0).icon, ctl::MsgIcon::None);
    }
};

QTEST_MAIN(TestCvSQL)
#include "tst_bas_cvSQL.moc"
