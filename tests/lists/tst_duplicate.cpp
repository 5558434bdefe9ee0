/*
 * Drives the duplicate dialog through the button of a list window, on each database engine, and
 * compares the rows it writes with the source rows. A test seeds the source, reads it through the
 * back-end connection, registers a handler for the modal dialog and only then opens it; the
 * handler types the key, presses the button and hands back the dialog's result. The rows are then
 * read again: the copy must match the source but for a stated set of columns, and the source must
 * be unchanged. Refused and half-finished copies must leave no row behind and must not hinder the
 * next copy.
 */
#include "frm_duplicate.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <utility>

using ctl::MsgAnswer;

namespace {

using Row = QVariantMap; // by column name in lower case

// Reads the whole result into memory, so rows taken before a copy can be compared with rows read
// after it. Names are lowered because PostgreSQL reports unquoted names in lower case; one set of
// expected names then serves every engine. No match gives an empty list, and the callers' value(0)
// then gives an empty row.
QList<Row> rowsOf(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    QList<Row> rows;
    for (; !rs.eof(); rs.moveNext()) {
        Row row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.insert(rs.field(i).name().toLower(), rs.field(i).value());
        rows << row;
    }
    return rows;
}

// Starts with a blank so that it can follow a table name directly. Both parts are filled in by one
// arg call, so a key that itself holds a percent sign and a digit is not expanded again.
QString where(const QString &column, const QString &key)
{
    return QStringLiteral(" WHERE %1 = %2").arg(column, db::Dialect::textLiteral(key));
}

// Fetches the matching rows and counts them here. Table and column go into the SQL as they stand,
// so they must be plain names; only the key is made a literal.
int count(db::Connection &c, const QString &table, const QString &column, const QString &key)
{
    return int(rowsOf(c, QStringLiteral("SELECT * FROM ") + table + where(column, key)).size());
}

// The copy holds every value of the source but those the duplication sets: each of
// `set` (a Null QVariant meaning Null) by its own value.
bool sameBut(const Row &source, const Row &copy, const Row &set)
{
    // Stays true until a column differs; the loop still runs on, so one failure logs every
    // differing column.
    bool same = true;
    // QMap returns its keys sorted, so this compares the two sets of columns. Without it a column
    // absent from the copy would read as an invalid QVariant and pass for Null.
    if (source.keys() != copy.keys()) {
        qWarning() << "columns differ:" << source.keys() << copy.keys();
        return false;
    }
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const QVariant got = copy.value(it.key());
        // Asked separately because an entry of {} and no entry at all both give an invalid
        // QVariant from value(). With {"compname": "PC-0100"} the name must be PC-0100, while
        // compmodel, not in the set, must still be 'OptiDesk 9'. Names in the set must be lower
        // case, like those of the rows.
        const bool isSet = set.contains(it.key());
        const QVariant expected = isSet ? set.value(it.key()) : it.value();
        // Null is settled before ==, since the typeless QVariant of {} and a typed Null from the
        // database need not compare equal. A Null where a value is expected is a mismatch.
        const bool equal = expected.isNull() ? got.isNull() : (!got.isNull() && got == expected);
        if (!equal) {
            qWarning() << it.key() << "expected" << expected << "got" << got;
            same = false;
        }
    }
    return same;
}

// A list window under the name, table and record kind of one of the program's lists,
// so that the dialog finds it by name and refills it.
lists::ListDefinition listOf(const QString &windowName, const QString &table, const QString &keyColumn,
                             const QString &kind)
{
    lists::ListDefinition d;
    d.windowName = windowName;
    d.caption = table + QStringLiteral(" List");
    d.table = table;
    // The clause carries its own leading blank, as the list's sort texts do.
    d.defaultSort = QStringLiteral(" ORDER BY ") + keyColumn;
    // The dialog's title shows this text just as it is given here, in the same case.
    d.recordKind = kind;
    return d;
}

// Takes the position of the key in keys() as the row number, so both must be in the same order. A
// key not found gives -1 and a recorded failure, but QVERIFY2 returns only from this helper; the
// calling test goes on.
void selectKey(TestListWindow &list, const QString &key)
{
    const int row = int(list.keys().indexOf(key));
    QVERIFY2(row >= 0, qPrintable(key));
    list.ctList1->setSelectedRow(row);
}

// A computer with two disks and one allocated software item, history, IP and MAC.
void addSourceComputer(StartUp &s, const QString &tag)
{
    // Already a complete SQL literal, which is why %1 stands without quotes in the statements
    // below.
    const QString t = db::Dialect::textLiteral(tag);
    // IP, MAC and history are filled because the copy must have them Null: empty in the source,
    // they would prove nothing. The notes hold a comma and double quotes, to show that such text
    // is copied unchanged.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName, compUserID, compModel, compLocation, compIPAddr, "
                             "compMACaddr, compRAM, compValue, compMfgDate, compLease, compNotes, compHistory, compUserTxt1) "
                             "VALUES (%1, 'SRCNAME', 'jsmith', 'OptiDesk 9', 'Server Room', '10.1.2.3', '00-11-22-33-44-55', "
                             "2048, 1234.5, '2005-04-03', 1, 'Notes, \"quoted\"', 'TIME STAMP: old history', 'Text 1')")
                  .arg(t));
    // The two disks differ in every column but the tag, so a copy that mixed them up or wrote one
    // of them twice would not compare equal.
    s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter, cdDriveType, cdSpace, cdFree, cdFS, cdProtect) "
                             "VALUES (%1, 'C:', 'Fixed', 80000, 12345.5, 'NTFS', 1)")
                  .arg(t));
    s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter, cdDriveType, cdSpace, cdFree, cdFS, cdProtect) "
                             "VALUES (%1, 'D:', 'Removable', 4000, 0, 'FAT32', 0)")
                  .arg(t));
    // The tests look for this same item under the new tag to see whether the allocation was
    // copied.
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-0002', %1)").arg(t));
}

// Refuses to insert rows meeting the condition, so that a copy fails half way.
void refuseInsert(StartUp &s, const QString &table, const QString &condition)
{
    if (s.isPostgres()) {
        // The $$ quoting lets the quotes of the condition and of the message stand undoubled.
        // RETURN NEW is needed: a BEFORE trigger that returns Null makes PostgreSQL skip the row
        // silently, and rows that do not meet the condition must go in.
        s.backEnd(QStringLiteral("CREATE FUNCTION refuse_copy() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN IF %1 THEN RAISE EXCEPTION 'copy refused'; END IF; RETURN NEW; END$$")
                      .arg(condition));
        // FOR EACH ROW is what gives the function a NEW row to test; the condition names its
        // columns through NEW on both engines.
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_copy BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_copy()")
                      .arg(table));
    } else {
        // SQLite takes the condition in the WHEN clause and needs no function. RAISE(ABORT) undoes
        // only the failing statement and leaves the transaction open, so rows inserted earlier in
        // it go away only when the caller rolls back.
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_copy BEFORE INSERT ON %1 WHEN %2 "
                                 "BEGIN SELECT RAISE(ABORT, 'copy refused'); END")
                      .arg(table, condition));
    }
}

// Takes back refuseInsert and must be given the same table, since a PostgreSQL trigger is named
// together with its table.
void allowInsert(StartUp &s, const QString &table)
{
    if (s.isPostgres()) {
        // The trigger goes first: PostgreSQL refuses to drop a function that a trigger still
        // depends on.
        s.backEnd(QStringLiteral("DROP TRIGGER refuse_copy ON %1").arg(table));
        s.backEnd(QStringLiteral("DROP FUNCTION refuse_copy()"));
    } else {
        // SQLite trigger names belong to the whole schema, so no table is named.
        s.backEnd(QStringLiteral("DROP TRIGGER refuse_copy"));
    }
}

// Every row that holds the key, in the tables a computer or purchase-order copy writes.
int rowsHolding(StartUp &s, const QString &key)
{
    // A computer whose tag and name are both the key counts twice, once for each column. The sum
    // is 0 only when none of the tables holds the key.
    db::Connection &c = s.backEndConnection();
    return count(c, QStringLiteral("Computer"), QStringLiteral("compTag"), key)
           + count(c, QStringLiteral("Computer"), QStringLiteral("compName"), key)
           + count(c, QStringLiteral("ComputerDisk"), QStringLiteral("cdCompTag"), key)
           + count(c, QStringLiteral("spiAllocated"), QStringLiteral("compTagA"), key)
           + count(c, QStringLiteral("PO"), QStringLiteral("poNumber"), key)
           + count(c, QStringLiteral("POLine"), QStringLiteral("linePONumber"), key);
}

// Midnight, because sameBut compares whole values: the date of a copied order must be the bare
// day, without the time of copying.
QDateTime today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

}

// Qt Test runs each slot once for every row its _data partner adds. The class has no fields; what
// a test needs comes from its row or is local to its body.
class TestDuplicate : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests, so that whatever is formatted or read through the default locale
    // does not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void computerComesWithDisksAndAllocations_data();
    void computerComesWithDisksAndAllocations();
    void eachKindCopiesUnderItsKey_data();
    void eachKindCopiesUnderItsKey();
    void refusedKeyCopiesNothing_data();
    void refusedKeyCopiesNothing();
    void failureHalfWayLeavesNothing_data();
    void failureHalfWayLeavesNothing();
};

void TestDuplicate::computerComesWithDisksAndAllocations_data()
{
    // The values streamed into a row must follow the order and types of these columns, and QFETCH
    // must name the same type again.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<bool>("withSoftware");
    for (const QString &engine : testdb::engines()) {
        // Puts the engine before the case name, so the same case can be told apart, and run alone,
        // for each engine. The return type is spelled out because plain deduction would drop the
        // reference, and QTestData cannot be copied.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("with software") << engine << "PC-SRC" << "PC-0100" << true;
        row("without software") << engine << "PC-SRC" << "PC-0100" << false;
        // Apostrophes in both keys test the reading of the source as well as the writing of the
        // copy, in the computer and in its dependent rows.
        row("apostrophes") << engine << "O'Neil's PC" << "O'Neil's 2" << true;
    }
}

// The copy of a computer: every column of the source but the tag and name (the new
// key), IP, MAC and history (Null); both disks and, with the box ticked, the software
// allocation under the new tag; the source untouched; the computer list refilled.
void TestDuplicate::computerComesWithDisksAndAllocations()
{
    CV_START_UP(s);
    QFETCH(QString, source);
    QFETCH(QString, newKey);
    QFETCH(bool, withSoftware);
    logInAsGuest(s);
    addSourceComputer(s, source);
    db::Connection &c = s.backEndConnection();
    // Read before the dialog opens, so that it serves as the expected value for the copy and for
    // the untouched source alike.
    const Row computer = rowsOf(c, QStringLiteral("SELECT * FROM Computer") + where(QStringLiteral("compTag"), source)).value(0);
    // %1 stays open for the source tag and later the new one. The order by letter lets the disks
    // be compared index by index.
    const QString disksSql = QStringLiteral("SELECT * FROM ComputerDisk WHERE cdCompTag = %1 ORDER BY cdLetter");
    const QList<Row> disks = rowsOf(c, disksSql.arg(db::Dialect::textLiteral(source)));
    QCOMPARE(disks.size(), 2);

    TestListWindow list(*s.session, listOf(QStringLiteral("frm_compList"), QStringLiteral("Computer"),
                                           QStringLiteral("compTag"), QStringLiteral("Computer")));
    list.ShowMe();
    selectKey(list, source);
    // Registered before the click, because the dialog is modal: the click returns only when the
    // dialog is done. The handler may therefore capture the locals of the test by reference.
    s.ctx.modals.expect([&](QDialog &d) {
        auto &dup = static_cast<frm_duplicate &>(d);
        // QCOMPARE and QVERIFY leave the function with a bare return when they fail, which a
        // handler returning a value cannot contain. The inner lambda returns nothing; after a
        // failed check the handler still goes on and finishes the dialog.
        [&] {
            QCOMPARE(dup.windowTitle(), QStringLiteral("Duplicate Computer record"));
            QCOMPARE(dup.myKey, source);
            QCOMPARE(dup.lbl_dupKey->text(), QStringLiteral("New Computer Tag"));
            QVERIFY(!dup.chk_dupSubs->isHidden());
            QCOMPARE(dup.chk_dupSubs->text(), QStringLiteral("Duplicate Allocated Software"));
            QVERIFY(dup.chk_dupSubs->isChecked());
            QCOMPARE(dup.txt_dupKey->text(), QString());
        }();
        // Set only after the checks above, which want the box ticked when the dialog opens.
        dup.chk_dupSubs->setChecked(withSoftware);
        QTest::keyClicks(dup.txt_dupKey, newKey);
        dup.cmd_duplicate->click();
        return dup.result();
    });
    list.cmd_duplicateRecord->click();
    // The checks inside the handler count only if it ran, so the dialog must have been opened.
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 0);

    // Read on another connection: committed.
    const QList<Row> copies = rowsOf(c, QStringLiteral("SELECT * FROM Computer") + where(QStringLiteral("compTag"), newKey));
    QCOMPARE(copies.size(), 1);
    // Tag and name both take the new key, {} stands for Null, and every column not named here must
    // equal the source's.
    QVERIFY(sameBut(computer, copies.first(),
                    {{"comptag", newKey}, {"compname", newKey}, {"compipaddr", {}}, {"compmacaddr", {}}, {"comphistory", {}}}));
    const QList<Row> copiedDisks = rowsOf(c, disksSql.arg(db::Dialect::textLiteral(newKey)));
    QCOMPARE(copiedDisks.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(sameBut(disks.at(i), copiedDisks.at(i), {{"cdcomptag", newKey}}));
    // With the box unticked the expected list is empty: the copy must have no allocation at all.
    QCOMPARE(firstColumn(c, QStringLiteral("SELECT spiTagA FROM spiAllocated") + where(QStringLiteral("compTagA"), newKey)),
             withSoftware ? QStringList{"SW-0002"} : QStringList());

    // The source as it was.
    QCOMPARE(rowsOf(c, QStringLiteral("SELECT * FROM Computer") + where(QStringLiteral("compTag"), source)).value(0), computer);
    QCOMPARE(rowsOf(c, disksSql.arg(db::Dialect::textLiteral(source))), disks);
    // Copying must add an allocation, not move the one the source has.
    QCOMPARE(count(c, QStringLiteral("spiAllocated"), QStringLiteral("compTagA"), source), 1);

    // The list was filled before the copy, so it can hold the new key only if it was filled again.
    QVERIFY(list.keys().contains(newKey));
}

void TestDuplicate::eachKindCopiesUnderItsKey_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("listWindow");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyColumn");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("typed"); // empty: Suggest, or the key the box was given
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("suggest");
    QTest::addColumn<QString>("subs"); // the box's caption; empty: hidden
    QTest::addColumn<bool>("withSubs");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("prefilled");
    // Row is a QVariantMap, a type Qt's meta-type system knows, so a test row can carry it without
    // registration. It holds the columns expected to differ from the source, {} meaning Null.
    QTest::addColumn<Row>("set");
    QTest::addColumn<QString>("childTable"); // the dependent rows copied
    QTest::addColumn<QString>("childKey");
    QTest::addColumn<int>("children");
    QTest::addColumn<Row>("childSet");

    // The vendor ship date of a copied order is expected on the day after its order date, not on
    // the source's date, which the test sets to 2004-01-20.
    const QDateTime tomorrow = today().addDays(1);
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        // No typed key and suggest true make the test press Suggest. The key expected for PC-0001
        // is SRV-2: neither the prefix of the source nor leading zeros are kept.
        row("computer, suggested") << engine << "Computer" << "frm_compList" << "Computer" << "compTag" << "PC-0001" << ""
                                   << "SRV-2" << "New Computer Tag" << true << "Duplicate Allocated Software" << true
                                   << "" << ""
                                   << Row{{"comptag", "SRV-2"}, {"compname", "SRV-2"}, {"compipaddr", {}},
                                          {"compmacaddr", {}}, {"comphistory", {}}}
                                   << "ComputerDisk" << "cdCompTag" << 1 << Row{{"cdcomptag", "SRV-2"}};
        // Seventeen letters typed, fifteen kept: the box cuts the key to the width of compTag and
        // compName. The kind in lower case shows that the dialog recognises it whatever its case.
        row("computer, typed too long") << engine << "computer" << "frm_compList" << "Computer" << "compTag" << "PC-0001"
                                        << "ABCDEFGHIJKLMNOPQ" << "ABCDEFGHIJKLMNO" << "New Computer Tag" << true
                                        << "Duplicate Allocated Software" << true << "" << ""
                                        << Row{{"comptag", "ABCDEFGHIJKLMNO"}, {"compname", "ABCDEFGHIJKLMNO"},
                                               {"compipaddr", {}}, {"compmacaddr", {}}, {"comphistory", {}}}
                                        << "ComputerDisk" << "cdCompTag" << 1 << Row{{"cdcomptag", "ABCDEFGHIJKLMNO"}};
        // An empty childTable means that no dependent rows are looked for, as for the other kinds
        // without a box.
        row("peripheral") << engine << "Peripheral" << "frm_periphList" << "Peripheral" << "periphTag" << "PR-0001" << ""
                          << "PR-2" << "New Peripheral Tag" << true << "" << false << "" << ""
                          << Row{{"periphtag", "PR-2"}, {"periphhistory", {}}} << "" << "" << 0 << Row{};
        row("documentation") << engine << "Documentation" << "frm_docList" << "Documentation" << "docTag" << "DOC-0002" << ""
                             << "DOC-3" << "New Document Tag" << true << "" << false << "" << ""
                             << Row{{"doctag", "DOC-3"}, {"dochistory", {}}} << "" << "" << 0 << Row{};
        // Suggest is disabled and nothing is prefilled, so the key has to be typed. The four
        // permission flags must come out false and the password Null, as the warning announces.
        row("user") << engine << "User" << "frm_userList" << "tbl_user" << "userID" << "jsmith" << "jsmith2" << "jsmith2"
                    << "New User ID" << false << "" << false << "Corvane permissions will not be duplicated." << ""
                    << Row{{"userid", "jsmith2"}, {"useradministrator", false}, {"userinventory", false},
                           {"usertech", false}, {"userpurchaser", false}, {"userpassword", {}}, {"userhistory", {}}}
                    << "" << "" << 0 << Row{};
        // Nothing is typed and Suggest is disabled: the key 1001 is already in the box when the
        // dialog opens and is used as it stands. Both lines are copied, each marked as not
        // received.
        row("purchase order with lines") << engine << "Purchase Order" << "frm_poList" << "PO" << "poNumber" << "1000" << ""
                                         << "1001" << "New PO Number" << false << "Duplicate Line Items" << true << ""
                                         << "1001"
                                         << Row{{"ponumber", "1001"}, {"podate", today()}, {"povendshipdate", tomorrow},
                                                {"pohistory", {}}}
                                         << "POLine" << "linePONumber" << 2
                                         << Row{{"lineponumber", "1001"}, {"lineitemreceived", false}};
        // The source has two lines, but the box is unticked, so 0 is what the copy must have. The
        // typed key replaces the prefilled 1001.
        row("purchase order, typed, no lines") << engine << "purchase order" << "frm_poList" << "PO" << "poNumber" << "1000"
                                               << "P'2000" << "P'2000" << "New PO Number" << false << "Duplicate Line Items"
                                               << false << "" << "1001"
                                               << Row{{"ponumber", "P'2000"}, {"podate", today()},
                                                      {"povendshipdate", tomorrow}, {"pohistory", {}}}
                                               << "POLine" << "linePONumber" << 0 << Row{};
        row("software asset") << engine << "Software Asset" << "frm_softwareList" << "SftProductItem" << "spiTag"
                              << "SW-0001" << "" << "SW-3" << "New Software Asset Tag" << true << "" << false << ""
                              << "" << Row{{"spitag", "SW-3"}, {"spihistory", {}}} << "" << "" << 0 << Row{};
        // Only the key is set for an article; every other column must come over unchanged.
        row("knowledge base, suggested") << engine << "Knowledge Base" << "frm_kbList" << "KnowledgeBase" << "kbID"
                                         << "KB-1000" << "" << "KB-1001" << "New Article ID" << true << "" << false << ""
                                         << "" << Row{{"kbid", "KB-1001"}} << "" << "" << 0 << Row{};
        // The box takes the ten characters kbID holds.
        row("knowledge base, typed too long") << engine << "Knowledge Base" << "frm_kbList" << "KnowledgeBase" << "kbID"
                                              << "KB-1000" << "KB-2000-ABCDE" << "KB-2000-AB" << "New Article ID" << true
                                              << "" << false << "" << "" << Row{{"kbid", "KB-2000-AB"}} << "" << "" << 0
                                              << Row{};
    }
}

// Every kind the dialog serves: prepared for its kind, copied under the new key with
// its own columns set and the rest as in the source, its dependent rows copied, and
// its list refilled.
void TestDuplicate::eachKindCopiesUnderItsKey()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, listWindow);
    QFETCH(QString, table);
    QFETCH(QString, keyColumn);
    QFETCH(QString, source);
    QFETCH(QString, typed);
    QFETCH(QString, newKey);
    QFETCH(QString, label);
    QFETCH(bool, suggest);
    QFETCH(QString, subs);
    QFETCH(bool, withSubs);
    QFETCH(QString, warning);
    QFETCH(QString, prefilled);
    QFETCH(Row, set);
    QFETCH(QString, childTable);
    QFETCH(QString, childKey);
    QFETCH(int, children);
    QFETCH(Row, childSet);
    logInAsGuest(s);
    // What the copy must not take over.
    s.backEnd(QStringLiteral("UPDATE Computer SET compHistory = 'old', compMACaddr = '00-AA' WHERE compTag = 'PC-0001'"));
    // Filled in all rows of each table, so that a Null history in the copy shows it was cleared.
    // The first entry spells out std::pair to give the braced list its element type.
    for (const auto &[history, historyTable] : {std::pair{"periphHistory", "Peripheral"}, {"docHistory", "Documentation"},
                                                {"spiHistory", "SftProductItem"}, {"userHistory", "tbl_user"}})
        s.backEnd(QStringLiteral("UPDATE %1 SET %2 = 'TIME STAMP: old'").arg(QLatin1String(historyTable), QLatin1String(history)));
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userPassword = 'scrambled' WHERE userID = 'jsmith'"));
    // poClosed is not among the columns the test rows set, so the copy is expected to keep this 1,
    // while ship date and history must change.
    s.backEnd(QStringLiteral("UPDATE PO SET poVendShipDate = '2004-01-20', poClosed = 1, poHistory = 'old' WHERE poNumber = '1000'"));
    db::Connection &c = s.backEndConnection();
    const QString sourceSql = QStringLiteral("SELECT * FROM ") + table + where(keyColumn, source);
    // Read after the updates above; read earlier, it would lack the values the comparison depends
    // on.
    const Row original = rowsOf(c, sourceSql).value(0);
    QVERIFY(!original.isEmpty());
    // Fills %1 and %2 and leaves %3, which each later arg call replaces with the key of the source
    // or of the copy. The rows are compared by index, so both results need the same order.
    const QString childSql = QStringLiteral("SELECT * FROM %1 WHERE %2 = %3 ORDER BY 1, 2").arg(childTable, childKey);
    const QList<Row> originalChildren = childTable.isEmpty() ? QList<Row>() : rowsOf(c, childSql.arg(db::Dialect::textLiteral(source)));
    // 0 describes the copy, not the source: the order copied without its lines still has two of
    // its own.
    if (children)
        QCOMPARE(originalChildren.size(), children);

    TestListWindow list(*s.session, listOf(listWindow, table, keyColumn, kind));
    list.ShowMe();
    selectKey(list, source);
    s.ctx.modals.expect([&](QDialog &d) {
        auto &dup = static_cast<frm_duplicate &>(d);
        [&] {
            QCOMPARE(dup.windowTitle(), QStringLiteral("Duplicate ") + kind + QStringLiteral(" record"));
            QCOMPARE(dup.lbl_dupKey->text(), label);
            QCOMPARE(dup.cmd_suggest->isEnabled(), suggest);
            QCOMPARE(dup.chk_dupSubs->isHidden(), subs.isEmpty());
            if (!subs.isEmpty())
                QCOMPARE(dup.chk_dupSubs->text(), subs);
            QCOMPARE(dup.lbl_warning->text(), warning);
            QCOMPARE(dup.txt_dupKey->text(), prefilled);
        }();
        dup.chk_dupSubs->setChecked(withSubs);
        // Three ways to a key: press Suggest, type one, or, when neither applies, keep the one the
        // box was opened with.
        if (typed.isEmpty() && suggest) {
            dup.cmd_suggest->click();
            // One suggestion per opening.
            [&] { QVERIFY(!dup.cmd_suggest->isEnabled()); }();
        } else if (!typed.isEmpty()) {
            // Without the selection the typed text would be added to the prefilled key, giving
            // 1001P'2000 instead of P'2000.
            dup.txt_dupKey->selectAll();
            QTest::keyClicks(dup.txt_dupKey, typed);
        }
        // Checked before the copy is made, so a wrong suggestion or a key not cut to its width is
        // told apart from a wrong copy.
        [&] { QCOMPARE(dup.txt_dupKey->text(), newKey); }();
        dup.cmd_duplicate->click();
        return dup.result();
    });
    list.cmd_duplicateRecord->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList());

    const QList<Row> copies = rowsOf(c, QStringLiteral("SELECT * FROM ") + table + where(keyColumn, newKey));
    QCOMPARE(copies.size(), 1);
    QVERIFY(sameBut(original, copies.first(), set));
    QCOMPARE(rowsOf(c, sourceSql).value(0), original);
    if (!childTable.isEmpty()) {
        const QList<Row> copied = rowsOf(c, childSql.arg(db::Dialect::textLiteral(newKey)));
        // Checked for 0 too: with the box unticked no line may be found under the new key.
        QCOMPARE(copied.size(), children);
        for (int i = 0; i < children; ++i)
            QVERIFY(sameBut(originalChildren.at(i), copied.at(i), childSet));
        QCOMPARE(rowsOf(c, childSql.arg(db::Dialect::textLiteral(source))), originalChildren);
    }
    QVERIFY(list.keys().contains(newKey));
}

void TestDuplicate::refusedKeyCopiesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<bool>("sourceGone");
    QTest::addColumn<QString>("message"); // its start
    QTest::addColumn<int>("icon");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("empty key") << engine << "" << false << "New Computer Tag is required!" << int(ctl::MsgIcon::Information);
        // Only the number and the blank line are compared, since the description after them may
        // differ between engines.
        row("used key") << engine << "PC-0002" << false << "3022\n\n" << int(ctl::MsgIcon::Exclamation);
        // A key that differs from a used one only in case is refused on every engine, PostgreSQL
        // included, whose ordinary text comparison tells cases apart.
        row("used key in other case") << engine << "pc-0002" << false << "3022\n\n" << int(ctl::MsgIcon::Exclamation);
        // The new key is free here; the copy fails because the source is gone by the time the
        // button is pressed.
        row("source deleted meanwhile") << engine << "PC-0100" << true << "3021\n\n" << int(ctl::MsgIcon::Exclamation);
    }
}

// A key the copy cannot take: the message and nothing written. An empty key keeps the
// dialog open for another try; a refused one closes it without refilling the list.
void TestDuplicate::refusedKeyCopiesNothing()
{
    CV_START_UP(s);
    QFETCH(QString, newKey);
    QFETCH(bool, sourceGone);
    QFETCH(QString, message);
    QFETCH(int, icon);
    logInAsGuest(s);
    addSourceComputer(s, QStringLiteral("PC-SRC"));
    db::Connection &c = s.backEndConnection();
    // Runs the three queries anew at each call. The ORDER BY clauses make two snapshots
    // comparable, since SQL promises no order without them.
    const auto everything = [&] {
        return QList<QList<Row>>{rowsOf(c, QStringLiteral("SELECT * FROM Computer ORDER BY compTag")),
                                 rowsOf(c, QStringLiteral("SELECT * FROM ComputerDisk ORDER BY cdCompTag, cdLetter")),
                                 rowsOf(c, QStringLiteral("SELECT * FROM spiAllocated ORDER BY spiTagA, compTagA"))};
    };

    TestListWindow list(*s.session, listOf(QStringLiteral("frm_compList"), QStringLiteral("Computer"),
                                           QStringLiteral("compTag"), QStringLiteral("Computer")));
    list.ShowMe();
    selectKey(list, QStringLiteral("PC-SRC"));
    // Deleted after the list was filled and the row selected, so the list still offers a record
    // the table no longer has.
    if (sourceGone)
        s.backEnd(QStringLiteral("DELETE FROM Computer WHERE compTag = 'PC-SRC'"));
    // Behind the list's back: shown only if the list is refilled.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('ZZ-BEHIND')"));
    // Taken after the changes made directly above, so any difference found later comes from the
    // dialog.
    const QList<QList<Row>> before = everything();

    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.modals.expect([&](QDialog &d) {
        auto &dup = static_cast<frm_duplicate &>(d);
        QTest::keyClicks(dup.txt_dupKey, newKey);
        dup.cmd_duplicate->click();
        if (newKey.isEmpty()) {
            // Still open for another try.
            [&] { QCOMPARE(dup.result(), 0); }();
            // After an empty key the dialog has not finished by itself, so Cancel ends it; with
            // the other keys the press of the button already did.
            dup.cmd_cancel->click();
        }
        return dup.result();
    });
    list.cmd_duplicateRecord->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const ctl::Prompt &shown = s.ctx.messages.prompts().first();
    QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
    // The empty key must give exactly the expected text; the others must have a description after
    // the number and the blank line.
    QVERIFY(newKey.isEmpty() ? shown.text == message : shown.text.size() > message.size());
    QCOMPARE(int(shown.icon), icon);
    QCOMPARE(shown.buttons, ctl::MsgButtons::OkOnly);

    QCOMPARE(everything(), before);
    QVERIFY(!list.keys().contains(QStringLiteral("ZZ-BEHIND")));

    // The session's connection is left without a transaction: the next copy commits.
    s.ctx.modals.expect([&](QDialog &d) {
        auto &dup = static_cast<frm_duplicate &>(d);
        QTest::keyClicks(dup.txt_dupKey, QStringLiteral("PC-0200"));
        dup.cmd_duplicate->click();
        return dup.result();
    });
    // Another source, because PC-SRC is deleted in one of the cases.
    selectKey(list, QStringLiteral("PC-0001"));
    list.cmd_duplicateRecord->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(count(c, QStringLiteral("Computer"), QStringLiteral("compTag"), QStringLiteral("PC-0200")), 1);
    // A copy that succeeds does refill the list, which also shows that the row's absence above
    // came from the missing refill.
    QVERIFY(list.keys().contains(QStringLiteral("ZZ-BEHIND")));
}

void TestDuplicate::failureHalfWayLeavesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QString>("refusedTable");
    QTest::addColumn<QString>("refused"); // the condition on the new row
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        // The condition spares the C: disk, so the computer and one disk can already be written
        // when the refusal comes.
        row("second disk") << engine << "Computer" << "PC-SRC" << "PC-0100" << "ComputerDisk"
                           << "NEW.cdCompTag = 'PC-0100' AND NEW.cdLetter = 'D:'";
        row("allocation after the disks") << engine << "Computer" << "PC-SRC" << "PC-0100" << "spiAllocated"
                                          << "NEW.compTagA = 'PC-0100'";
        row("second line item") << engine << "Purchase Order" << "1000" << "2000" << "POLine"
                                << "NEW.linePONumber = '2000' AND NEW.poLineNo = 2";
    }
}

// A row refused in the middle of the copy: the error shown, and neither the record
// nor any of its rows left behind; the same copy succeeds once the refusal is gone.
void TestDuplicate::failureHalfWayLeavesNothing()
{
    CV_START_UP(s);
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(QString, newKey);
    QFETCH(QString, refusedTable);
    QFETCH(QString, refused);
    logInAsGuest(s);
    addSourceComputer(s, QStringLiteral("PC-SRC"));
    // Set up after the source is seeded. The conditions also name the new key, so rows of other
    // keys in the table are not refused.
    refuseInsert(s, refusedTable, refused);

    // Opens the dialog directly, without a list, and can be called again for the second attempt.
    // Each call makes a new dialog and registers its handler before ShowMe, which runs it; dup is
    // still alive then, and its result is read afterwards.
    const auto duplicate = [&] {
        frm_duplicate dup(*s.session);
        s.ctx.modals.expect([&](QDialog &d) {
            auto &shown = static_cast<frm_duplicate &>(d);
            // setText replaces whatever the box was opened with, as it is for a purchase order, so
            // no selection is needed.
            shown.txt_dupKey->setText(newKey);
            shown.cmd_duplicate->click();
            return shown.result();
        });
        dup.ShowMe(kind, source);
        return dup.result();
    };
    s.ctx.messages.expect(MsgAnswer::Ok);
    QCOMPARE(duplicate(), int(QDialog::Rejected));
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const ctl::Prompt &shown = s.ctx.messages.prompts().first();
    // The text of the trigger must reach the user, which shows that the message reports this
    // refusal and not some other failure.
    QVERIFY2(shown.text.contains(QLatin1String("\n\n")) && shown.text.contains(QLatin1String("copy refused")),
             qPrintable(shown.text));
    // Takes the text before the first line break and only asks that it reads as a number; which
    // number it is may depend on the engine.
    bool isNumber = false;
    shown.text.section(QLatin1Char('\n'), 0, 0).toLong(&isNumber);
    QVERIFY(isNumber);
    QCOMPARE(shown.icon, ctl::MsgIcon::Exclamation);
    // Rows written before the refused one must be gone as well, so the whole copy has to be one
    // transaction that is rolled back.
    QCOMPARE(rowsHolding(s, newKey), 0);

    allowInsert(s, refusedTable);
    // Would not succeed if the failed attempt had left a row under the new key or a broken
    // transaction on the session's connection.
    QCOMPARE(duplicate(), int(QDialog::Accepted));
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // Still the one message of the first attempt: the second showed none.
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    // The record and its rows: a computer's tag and name, two disks and an allocation;
    // a purchase order and its two lines.
    QCOMPARE(rowsHolding(s, newKey), kind == QLatin1String("Computer") ? 5 : 3);
}

// The moc output is included after the class because a Q_OBJECT class declared in a .cpp file has
// no header through which its meta-object code could be compiled.
QTEST_MAIN(TestDuplicate)
#include "tst_duplicate.moc"
