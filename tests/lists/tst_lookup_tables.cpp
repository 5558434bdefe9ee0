/*
 * Works the lookup list window and the value window it opens as a user would, then reads the
 * back-end to see what was really written. A test prepares values and records by SQL where it
 * needs them and hands openList a body that runs while the list is shown. Inside that body
 * expectDetail queues a script for the value window, and the next click, key or signal opens it.
 * Scripts and message answers have to be queued before the action that needs them, because the
 * windows are modal. Afterwards stored and lookupRows read the tables, and verifyAllUsed shows
 * that the scripted windows did open.
 */
#include "bas_cvSQL.h"
#include "frm_genericDetail.h"
#include "frm_genericList.h"
#include "frm_prune.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>

using ctl::MsgAnswer;

namespace {

// One column outside the lookup table that holds a copy of the value's text. There is no numeric
// key between them, so a rename or a deletion has to rewrite the copies themselves.
struct Storing {
    QString table;
    QString column;
};

// The name does three jobs: it is the lookup table, the column in it that holds the value, and,
// with Active appended, the column of its flag. The helpers below build their SQL on that, so a
// table that names its columns otherwise would not fit here.
struct Lookup {
    QString name;
    // Given to ShowMe and expected back as the list window's pubLength; the value window cuts
    // typed text at this many characters.
    int length;
    // The order counts: stored returns its values in this order, so a failed comparison can be
    // traced to its column by position.
    QList<Storing> columns;
};

// The lookup tables as the main window opens them: the name it passes, the longest
// value, and the columns of other tables that store a value, in the order they are
// rewritten. Written out here rather than taken from the program, so that a wrong
// table or column in the program shows.
QList<Lookup> lookups()
{
    // Ten tables with names of their own. Only location is stored in more than one place, which is
    // why the tests of transactions further down use it: its four columns give a rewrite something
    // to leave half done.
    QList<Lookup> l{
        {"department", 30, {{"tbl_user", "userDept"}}},
        {"docType", 25, {{"Documentation", "docType"}}},
        {"kbType", 20, {{"KnowledgeBase", "kbType"}}},
        {"location", 15,
         {{"Computer", "compLocation"}, {"Documentation", "docLocation"}, {"Peripheral", "periphLocation"},
          {"SftProductItem", "spiLocation"}}},
        {"mediaType", 15, {{"SftProductItem", "spiMediaType"}}},
        {"periphClass", 25, {{"Peripheral", "periphClass"}}},
        {"poTerms", 15, {{"PO", "poTerms"}}},
        {"sftCategory", 15, {{"SftProductItem", "spiCategory"}}},
        {"msgVendor", 55, {{"PO", "poVendInst"}}},
        {"shipVia", 20, {{"PO", "poShipVia"}}},
    };
    // Seven kinds of record with two free drop-down lists each, which adds fourteen tables to the
    // ten above and makes 24 in all.
    const QList<std::pair<QString, QString>> kinds{{"comp", "Computer"}, {"periph", "Peripheral"},
                                                   {"doc", "Documentation"}, {"user", "tbl_user"},
                                                   {"spi", "SftProductItem"}, {"po", "PO"},
                                                   {"event", "Event"}};
    for (const auto &[prefix, table] : kinds)
        for (int i = 1; i <= 2; ++i) {
            // For the prefix comp and i = 1 this gives compUserDrop1, which is the lookup table's
            // name and at the same time the name of the storing column in Computer.
            const QString name = prefix + QStringLiteral("UserDrop%1").arg(i);
            l.append({name, 50, {{table, name}}});
        }
    return l;
}

Lookup lookupNamed(const QString &name)
{
    // The list built by the call lives until the loop ends, and the match is returned by value, so
    // nothing refers to the temporary list afterwards.
    for (const Lookup &l : lookups())
        if (l.name == name)
            return l;
    // An unknown name gives length 0 and no columns. stored and repeated then both return empty
    // lists, which compare equal, so a name passed here must be spelt exactly as in lookups,
    // letter case included.
    return {};
}

// The key column of a table that stores lookup values, and the key of the test
// record in it.
std::pair<QString, QString> testRecordKey(const QString &table, int n = 1)
{
    // The ticket key is a number and goes into the statement unquoted: test record 1 is EventNo
    // 9001. The other tables take a quoted text key, T-1 for the same record.
    if (table == QLatin1String("Event"))
        return {QStringLiteral("EventNo"), QString::number(9000 + n)};
    // A storing table added to lookups needs its key column here as well. For a table that is not
    // listed, value returns an empty string and the statements built from it have no key column.
    static const QHash<QString, QString> keys{{"Computer", "compTag"},       {"Documentation", "docTag"},
                                              {"Peripheral", "PeriphTag"},   {"SftProductItem", "spiTag"},
                                              {"tbl_user", "userID"},        {"PO", "poNumber"},
                                              {"KnowledgeBase", "kbID"}};
    // The key comes back as a finished SQL literal with its quotes, so callers put it into their
    // statements as it is and must not quote it again.
    return {keys.value(table), db::Dialect::textLiteral(QStringLiteral("T-%1").arg(n))};
}

// The literal brings its own quotes, which is why the statement templates below have bare
// placeholders. Values such as O'Neil's reach the SQL only this way.
QString lit(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// Writes the row directly, past the windows under test. For location and Bldg 1 the statement
// fills the columns location and locationActive of the table location.
void addValue(StartUp &s, const QString &table, const QString &value, bool active = true)
{
    // All arguments go in through one call of arg, which replaces the placeholders in a single
    // pass; a value that itself held a percent sign and a digit would not be taken for a
    // placeholder.
    s.backEnd(QStringLiteral("INSERT INTO %1 (%1, %1Active) VALUES (%2, %3)")
                  .arg(table, lit(value), s.backEndConnection().dialect().flagLiteral(active)));
}

// Test record n of every table that stores the lookup's values, holding the value.
void addRecords(StartUp &s, const Lookup &lookup, const QString &value, int n = 1)
{
    // No lookup names the same table twice, so each table gets the key of record n once per call.
    // A test that needs a second set of records must pass another n.
    for (const Storing &c : lookup.columns) {
        const auto [key, keyValue] = testRecordKey(c.table, n);
        s.backEnd(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)").arg(c.table, key, c.column, keyValue, lit(value)));
    }
}

// What test record n holds in each storing column, in the lookup's order; Null as "<Null>".
QStringList stored(StartUp &s, const Lookup &lookup, int n = 1)
{
    // Reads the tables by SQL instead of through a window, so the result is what the back-end
    // holds at that moment, even while the windows are still open.
    QStringList values;
    for (const Storing &c : lookup.columns) {
        const auto [key, keyValue] = testRecordKey(c.table, n);
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(c.column, c.table, key, keyValue), s.backEndConnection());
        // A missing record has a marker of its own, so that a deletion which removed the whole
        // record could not pass for one that only set its column to Null.
        if (rs.eof())
            values << QStringLiteral("<no record>");
        else
            values << (db::isNull(rs.field(0).value()) ? QStringLiteral("<Null>") : rs.field(0).value().toString());
    }
    return values;
}

// The counterpart of stored: what it returns when every storing column holds the same value. For
// location that is the value four times, for department once.
QStringList repeated(const QString &value, const Lookup &lookup)
{
    return QStringList(lookup.columns.size(), value);
}

// The rows of the lookup table as "value active" or "value inactive", in value order.
QStringList lookupRows(StartUp &s, const QString &table)
{
    // A true flag may be stored as 1 or as -1, so both count as active. A Null flag matches
    // neither and falls to the ELSE branch, so it reads as inactive here although the window lists
    // it nowhere. The order is the database's own collation, which need not be that of QString.
    return firstColumn(s.backEndConnection(),
                       QStringLiteral("SELECT %1 || CASE WHEN %1Active IN(1,-1) THEN ' active' ELSE ' inactive' END "
                                      "FROM %1 ORDER BY %1")
                           .arg(table));
}

// The values as the window shows them, in display order. Rows of the control count from 0 but its
// columns from 1, so column 1 is the value.
QStringList listed(const frm_genericList &list)
{
    QStringList values;
    for (int r = 0; r < list.ctList1->rowCount(); ++r)
        values << list.ctList1->cellText(r, 1);
    return values;
}

// Takes the caption from the session's open recordset. A change made to the translation table by
// SQL shows up here only after that recordset is queried again.
QString captionOf(StartUp &s, const QString &table, const QString &field)
{
    return bas_cvSQL::getFieldCaption(s.session->translationRs, table, field);
}

// Opens the lookup list as the main window's menu does and works it with `body`
// while it is shown.
void openList(StartUp &s, const QString &table, int length, const std::function<void(frm_genericList &)> &body)
{
    // The window is created before its script is queued, since the script refers to it. Both the
    // window and body outlive the call of ShowMe, during which the script runs, so capturing them
    // by reference is sound.
    frm_genericList list(*s.session);
    s.ctx.modals.expect([&](QDialog &) {
        body(list);
        return int(QDialog::Accepted);
    });
    // Everything in body happens inside this call. What a test checks after openList is therefore
    // the state once the list window has been left.
    list.ShowMe(table, captionOf(s, table, table), length);
}

// Scripts the next lookup value window.
void expectDetail(StartUp &s, std::function<void(frm_genericDetail &)> work)
{
    // The work is moved into the queued script because it runs only when the window opens, after
    // this function has returned. Anything it captures by reference must still exist then, which
    // holds as long as the opening click comes in the same scope.
    s.ctx.modals.expect([work = std::move(work)](QDialog &d) {
        auto *detail = qobject_cast<frm_genericDetail *>(&d);
        // If another dialog comes up instead, the cast gives null. The test is then marked as
        // failed and the dialog is answered with Rejected, so that work never gets a null window.
        if (!detail) {
            QTest::qFail("the lookup value window was expected", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        work(*detail);
        // Passes on the result the window set itself when the script clicked its buttons, so the
        // list window reacts as it would to a user.
        return d.result();
    });
}

// Clicks the row of the value, as a user does, so the window remembers it.
void makeCurrent(frm_genericList &list, const QString &value)
{
    // The row is looked up by its text each time, because its position changes whenever the list
    // is refilled. A failed check in a helper like this one leaves only the helper; the calling
    // test runs on, already marked as failed.
    const int row = list.ctList1->findRow(value, -1, 1, false, true);
    QVERIFY2(row >= 0, qPrintable(value));
    const QModelIndex index = list.ctList1->model()->index(row, 0);
    // A row outside the visible part has its rectangle outside the viewport, and a click at its
    // centre would miss it. Scrolling has to come before visualRect is asked.
    list.ctList1->scrollTo(index);
    QTest::mouseClick(list.ctList1->viewport(), Qt::LeftButton, {}, list.ctList1->visualRect(index).center());
    // The control's current row and the index the window remembers are separate state, and both
    // must point to the clicked row before a test goes on to edit or delete.
    QCOMPARE(list.ctList1->currentRow(), row);
    QCOMPARE(list.lastListIndex, row);
}

// Adds a row to the selection by a call instead of a click. The tests use makeCurrent for the
// first value and this for the others afterwards, so the click cannot disturb what was added.
void select(frm_genericList &list, const QString &value)
{
    const int row = list.ctList1->findRow(value, -1, 1, false, true);
    QVERIFY2(row >= 0, qPrintable(value));
    list.ctList1->setRowSelected(row, true);
}

// Compared character by character, with its carriage returns and double spaces. Note what the
// answers mean: No is not a refusal but deactivates the values, and only Cancel leaves them alone.
const QString DeleteQuestion = QStringLiteral(
    "Are you sure you want to Delete?\r\n\r\n"
    "Deleting the item(s) will set this field to Null in related Records.  Deactivating the item will remove it from the "
    "list of choices while preserving the values in the related table(s).\r\n\r\n"
    "Select 'No' to only deactivate the selected item(s).  Press 'Yes' to Delete the item(s)");

// The closing part of the save error, after the error number, a blank line and the description. It
// begins with its own blank line, so a test can join it directly to the description.
const QString CancelQuestion = QStringLiteral("\n\nDo you wish to cancel this update and close the form?");

// Rows of every test that runs once with plain values and once with apostrophes.
void addValueRows()
{
    QTest::addColumn<QString>("engine");
    // In the rename test oldValue becomes newValue, and otherwise otherValue stands by on records
    // that must not change. The add test uses the same three as values to be entered one after
    // another.
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QString>("otherValue");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" plain"))) << e << "Bldg 1" << "Bldg 2" << "Bldg 3";
        // All values have to fit the 15 characters of location, or the value window would cut them
        // and the comparisons would fail. The longest, O'Neil's Annex, has 14.
        QTest::newRow(qPrintable(e + QStringLiteral(" apostrophe"))) << e << "O'Neil's" << "O'Neil's Annex" << "O'Hara's";
        // Letters beyond ASCII, because SQLite's built-in case folding covers only ASCII: übergabe
        // and ÜBERGABE have to be recognised as the same value all the same.
        QTest::newRow(qPrintable(e + QStringLiteral(" umlauts"))) << e << "übergabe" << "Übergabe Süd" << "Öl-Lager";
    }
}

}

// Qt Test calls the slot ending in _data first and then runs the slot of the same name once for
// each row it added. Every test creates its own StartUp and logs in again, so none relies on what
// another left in the tables.
class TestLookupTables : public QObject {
    Q_OBJECT

private slots:
    void everyTableOpensAndAddsAValue_data();
    void everyTableOpensAndAddsAValue();
    // Runs over the same rows as the test before, one for each engine and lookup table, so a table
    // added to lookups is covered by both tests at once.
    void everyTableRewritesAndNullsItsColumns_data() { everyTableOpensAndAddsAValue_data(); }
    void everyTableRewritesAndNullsItsColumns();
    void renameCarriesIntoEveryRecordInOneCommit_data() { addValueRows(); }
    void renameCarriesIntoEveryRecordInOneCommit();
    void renameToAnExistingValueChangesNothing_data();
    void renameToAnExistingValueChangesNothing();
    void failedSaveRollsBackTheRewrites_data() { testdb::addEngineRows(); }
    void failedSaveRollsBackTheRewrites();
    void changedElsewhereWhileOpen_data();
    void changedElsewhereWhileOpen();
    void flagOrLetterCaseAloneRewritesNothing_data();
    void flagOrLetterCaseAloneRewritesNothing();
    void deleteAnswers_data();
    void deleteAnswers();
    void deletionStopsAtTheFailingValue_data() { testdb::addEngineRows(); }
    void deletionStopsAtTheFailingValue();
    void addIsRepeatable_data() { addValueRows(); }
    void addIsRepeatable();
    void activeAndInactiveListsAndNoSelection_data() { testdb::addEngineRows(); }
    void activeAndInactiveListsAndNoSelection();
    void keysOfTheListAndTheValueWindow_data() { testdb::addEngineRows(); }
    void keysOfTheListAndTheValueWindow();
    void valueGoneBeforeEditing_data() { testdb::addEngineRows(); }
    void valueGoneBeforeEditing();
    void captionsWithoutTranslation_data() { testdb::addEngineRows(); }
    void captionsWithoutTranslation();
};

void TestLookupTables::everyTableOpensAndAddsAValue_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    // Gives 24 rows for each engine, named after the engine and the table, so that a single table
    // can be picked on the command line.
    for (const QString &e : testdb::engines())
        for (const Lookup &l : lookups())
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + l.name)) << e << l.name;
}

// Each table opens with its caption, adds a value as long as the table takes, and
// lists it among the active values.
void TestLookupTables::everyTableOpensAndAddsAValue()
{
    QFETCH(QString, table);
    CV_START_UP(s);
    logInAsGuest(s);
    // For location, with its 15 characters, the value below is Zz, a space and twelve times v:
    // exactly as long as allowed.
    const Lookup lookup = lookupNamed(table);
    const QString caption = captionOf(s, table, table);
    // Has to be checked before the titles: with an empty caption the comparisons below would still
    // agree, the window showing the word List alone and the expected text being the same.
    QVERIFY(!caption.isEmpty());
    // As long as the table takes, and beginning with a letter no other value does.
    const QString value = QStringLiteral("Zz ") + QString(lookup.length - 3, QLatin1Char('v'));

    openList(s, table, lookup.length, [&](frm_genericList &list) {
        QCOMPARE(list.windowTitle(), caption + QStringLiteral(" List"));
        QVERIFY(list.opt_active->isChecked());
        QCOMPARE(list.ctList1->columnTitle(1), caption);
        QCOMPARE(list.pubLength, lookup.length);
        // Queued before cmd_add is clicked further down. That click opens the value window and
        // returns only when it has closed.
        expectDetail(s, [&](frm_genericDetail &detail) {
            QCOMPARE(detail.windowTitle(), caption + QStringLiteral(" Details"));
            QCOMPARE(detail.frame_generic->title(), caption);
            QCOMPARE(detail.chk_genericActive->text(), captionOf(s, table, table + QStringLiteral("Active")));
            // The caption of this button tells the two modes apart: Add/Close with a visible Add
            // button for a new value, Change/Close with the Add button hidden when an existing one
            // is edited.
            QCOMPARE(detail.cmd_close->text(), QStringLiteral("Add/Close"));
            QVERIFY(detail.cmd_add->isVisible());
            QVERIFY(detail.chk_genericActive->isChecked());
            // A longer text is cut at the table's length.
            detail.txt_generic->setText(value + QStringLiteral("xyz"));
            // With location, 18 characters were set and 15 are kept, so the xyz is gone and the
            // text equals value again.
            QCOMPARE(detail.txt_generic->text(), value);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_add->click();
        // The list has already been refilled when the click returns, and Zz puts the new value at
        // its end.
        QCOMPARE(listed(list).last(), value);
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // An empty list here means that neither a question nor an error came up on the way.
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(lookupRows(s, table).contains(value + QStringLiteral(" active")));
}

// Each table's rename reaches the columns that store its values, and its deletion
// sets them to Null: a value stored in every such column is renamed through the
// value window, then deleted with Yes.
void TestLookupTables::everyTableRewritesAndNullsItsColumns()
{
    QFETCH(QString, table);
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup lookup = lookupNamed(table);
    addValue(s, table, QStringLiteral("Old 1"));
    // A second value on a second set of records. It shows that the rewrite and the deletion are
    // limited to rows holding the old value and do not sweep the whole column.
    addValue(s, table, QStringLiteral("Kept 1"));
    addRecords(s, lookup, QStringLiteral("Old 1"), 1);
    addRecords(s, lookup, QStringLiteral("Kept 1"), 2);

    openList(s, table, lookup.length, [&](frm_genericList &list) {
        makeCurrent(list, QStringLiteral("Old 1"));
        expectDetail(s, [&](frm_genericDetail &detail) {
            QCOMPARE(detail.cmd_close->text(), QStringLiteral("Change/Close"));
            QVERIFY(detail.cmd_add->isHidden());
            QCOMPARE(detail.txt_generic->text(), QStringLiteral("Old 1"));
            detail.txt_generic->setText(QStringLiteral("New 1"));
            detail.cmd_close->click();
        });
        list.cmd_edit->click();
        // Checked while the list is still open: the records are rewritten by the time the value
        // window has closed, not only when the list is left.
        QCOMPARE(stored(s, lookup, 1), repeated(QStringLiteral("New 1"), lookup));

        // The list was refilled after the rename, so the row has to be found and clicked again
        // under its new name before it can be deleted.
        makeCurrent(list, QStringLiteral("New 1"));
        s.ctx.messages.expect(MsgAnswer::Yes);
        list.cmd_delete->click();
        QVERIFY(!listed(list).contains(QStringLiteral("New 1")));
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList{DeleteQuestion});
    // Null and not the missing-record marker: the records outlive the value they referred to.
    QCOMPARE(stored(s, lookup, 1), repeated(QStringLiteral("<Null>"), lookup));
    QCOMPARE(stored(s, lookup, 2), repeated(QStringLiteral("Kept 1"), lookup));
    const QStringList rows = lookupRows(s, table);
    QVERIFY(!rows.contains(QStringLiteral("Old 1 active")));
    QVERIFY(!rows.contains(QStringLiteral("New 1 active")));
    QVERIFY(rows.contains(QStringLiteral("Kept 1 active")));
}

// A location used on a computer, a document, a peripheral and a software item is
// renamed: the four records and the location row change in one transaction.
void TestLookupTables::renameCarriesIntoEveryRecordInOneCommit()
{
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(QString, otherValue);
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    addValue(s, QStringLiteral("location"), oldValue);
    addValue(s, QStringLiteral("location"), otherValue);
    addRecords(s, location, oldValue, 1);
    addRecords(s, location, otherValue, 2);
    // Only PostgreSQL gets this log, since txid_current and plpgsql functions belong to it. On
    // SQLite the test is limited to comparing the values.
    if (s.isPostgres()) {
        // Every change to the four tables and to the location rows notes the
        // transaction it was made in.
        s.backEnd(QStringLiteral("CREATE TABLE cv_changes (tableName varchar(50), tx bigint)"));
        // txid_current returns the same number for all statements of one transaction, so the
        // numbers in the log tell whether changes were committed together. The triggers fire on
        // updates alone and are created after the test data, so the inserts above leave no
        // entries.
        s.backEnd(QStringLiteral("CREATE FUNCTION cv_noteChange() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "INSERT INTO cv_changes VALUES (TG_TABLE_NAME, txid_current()); RETURN NEW; END $$"));
        for (const char *t : {"Computer", "Documentation", "Peripheral", "SftProductItem", "location"})
            s.backEnd(QStringLiteral("CREATE TRIGGER cv_note_%1 AFTER UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION cv_noteChange()")
                          .arg(QLatin1String(t)));
    }

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, oldValue);
        expectDetail(s, [&](frm_genericDetail &detail) {
            QCOMPARE(detail.windowTitle(), QStringLiteral("Location Details"));
            QCOMPARE(detail.txt_generic->text(), oldValue);
            QVERIFY(detail.chk_genericActive->isChecked());
            detail.txt_generic->setText(newValue);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_edit->click();
        QVERIFY(listed(list).contains(newValue));
        // contains compares whole texts, so Bldg 1 is not found inside a longer value.
        QVERIFY(!listed(list).contains(oldValue));
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QCOMPARE(stored(s, location, 1), repeated(newValue, location));
    QCOMPARE(stored(s, location, 2), repeated(otherValue, location));
    const QStringList rows = lookupRows(s, QStringLiteral("location"));
    QVERIFY(rows.contains(newValue + QStringLiteral(" active")));
    QVERIFY(!rows.contains(oldValue + QStringLiteral(" active")));
    QVERIFY(!rows.contains(oldValue + QStringLiteral(" inactive")));
    if (s.isPostgres()) {
        // One entry per changed row: exactly five, so the records and the row of otherValue were
        // not touched and nothing was updated twice. The names are in lower case because
        // PostgreSQL folds unquoted names.
        QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT tableName FROM cv_changes ORDER BY tableName")),
                 (QStringList{"computer", "documentation", "location", "peripheral", "sftproductitem"}));
        // A single distinct transaction number for the five changes is the proof of one commit; a
        // save of the location row in a transaction of its own would give 2.
        QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT COUNT(DISTINCT tx) FROM cv_changes")),
                 QStringList{"1"});
    }
}

void TestLookupTables::renameToAnExistingValueChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("existing");
    // What the user types, which may differ from the existing value in letter case: BLDG 3
    // collides with Bldg 3 just as the exact spelling does.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("newValue");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" plain"))) << e << "Bldg 1" << "Bldg 3" << "Bldg 3" << "Bldg 2";
        QTest::newRow(qPrintable(e + QStringLiteral(" other case"))) << e << "Bldg 1" << "Bldg 3" << "BLDG 3" << "Bldg 2";
        QTest::newRow(qPrintable(e + QStringLiteral(" apostrophe")))
            << e << "O'Neil's" << "O'Hara's" << "O'Hara's" << "O'Neil's Annex";
    }
}

// Renaming to a value that exists already is refused by the save of the lookup row
// after the four records were rewritten: the rewrites are rolled back with it, the
// error is shown, and the window stays open for a correction that then goes through.
void TestLookupTables::renameToAnExistingValueChangesNothing()
{
    QFETCH(QString, oldValue);
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, newValue);
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    addValue(s, QStringLiteral("location"), oldValue);
    addValue(s, QStringLiteral("location"), existing);
    addRecords(s, location, oldValue, 1);
    addRecords(s, location, existing, 2);
    // Taken after both values were added, so it serves as the full state to return to after the
    // refused save.
    const QStringList rowsBefore = lookupRows(s, QStringLiteral("location"));

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, oldValue);
        expectDetail(s, [&](frm_genericDetail &detail) {
            detail.txt_generic->setText(typed);
            // No means not to cancel the update, so the window stays open with the typed text.
            s.ctx.messages.expect(MsgAnswer::No);
            detail.cmd_close->click();
            QCOMPARE(s.ctx.messages.prompts().size(), 1);
            const ctl::Prompt &error = s.ctx.messages.prompts().first();
            QVERIFY2(error.text.startsWith(QStringLiteral("3022\n\n")), qPrintable(error.text));
            QVERIFY2(error.text.endsWith(CancelQuestion), qPrintable(error.text));
            QCOMPARE(error.buttons, ctl::MsgButtons::YesNo);
            QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);
            // The second of the two buttons is No, so pressing Enter without reading keeps the
            // window and the input.
            QCOMPARE(error.defaultButton, ctl::MsgDefault::Button2);
            // No keeps the window open, and nothing has changed.
            QVERIFY(detail.isVisible());
            // The decisive check of the rollback: these four records had already been given the
            // typed value when the lookup row was refused.
            QCOMPARE(stored(s, location, 1), repeated(oldValue, location));
            QCOMPARE(stored(s, location, 2), repeated(existing, location));
            QCOMPARE(lookupRows(s, QStringLiteral("location")), rowsBefore);

            // The correction is made in the same window without reopening it, so a refused save
            // must leave the edit usable and no transaction hanging.
            detail.txt_generic->setText(newValue);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_edit->click();
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(stored(s, location, 1), repeated(newValue, location));
    QCOMPARE(stored(s, location, 2), repeated(existing, location));
    const QStringList rows = lookupRows(s, QStringLiteral("location"));
    QVERIFY(rows.contains(newValue + QStringLiteral(" active")));
    QVERIFY(rows.contains(existing + QStringLiteral(" active")));
    // The same number of rows shows that the rename changed the row in place and did not add a new
    // one beside the old.
    QCOMPARE(rows.size(), rowsBefore.size());
}

// The value was deleted at another workstation while the window had it open: the
// save finds no row, and the rewrites of the records made just before are undone;
// Yes closes the window without saving.
void TestLookupTables::failedSaveRollsBackTheRewrites()
{
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    addValue(s, QStringLiteral("location"), QStringLiteral("Bldg 1"));
    addRecords(s, location, QStringLiteral("Bldg 1"));

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, QStringLiteral("Bldg 1"));
        expectDetail(s, [&](frm_genericDetail &detail) {
            // Run inside the script, when the window has already read the row. Deleted any
            // earlier, the value would fail on opening, which valueGoneBeforeEditing covers.
            s.backEnd(QStringLiteral("DELETE FROM location WHERE location = 'Bldg 1'"));
            detail.txt_generic->setText(QStringLiteral("Bldg 2"));
            s.ctx.messages.expect(MsgAnswer::Yes);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_edit->click();
        QVERIFY(!listed(list).contains(QStringLiteral("Bldg 2")));
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    const QStringList texts = s.ctx.messages.texts();
    QCOMPARE(texts.size(), 1);
    // Only the number and the closing question are compared; the description between them is left
    // open.
    QVERIFY2(texts.first().startsWith(QString::number(db::err::RowNotLocated) + QStringLiteral("\n\n")),
             qPrintable(texts.first()));
    QVERIFY(texts.first().endsWith(CancelQuestion));
    // The records still hold Bldg 1 although that location no longer exists. Undoing the save
    // restores them to what they held before it, not to something that matches the lookup table.
    QCOMPARE(stored(s, location, 1), repeated(QStringLiteral("Bldg 1"), location));
    // The rows are joined into one text because contains on a list matches whole entries only.
    // Searching the joined text for the common beginning rules out Bldg 1 and Bldg 2, active or
    // not, in one check.
    QVERIFY(!lookupRows(s, QStringLiteral("location")).join(QLatin1Char('|')).contains(QStringLiteral("Bldg ")));
}

void TestLookupTables::changedElsewhereWhileOpen_data()
{
    QTest::addColumn<QString>("engine");
    // The update of the other workstation without its condition; the test appends a WHERE on Bldg
    // 1, so the sample's other locations stay as they are.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    // What lookupRows must contain in the end, and in the next column what all four records must
    // hold.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("records");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" value's case, renamed here")))
            << e << "UPDATE location SET location = 'BLDG 1'" << "Bldg 2" << true << "BLDG 1 active" << "Bldg 1";
        // Both sides changed only the letter case, one to capitals and one to small letters. It is
        // refused all the same, so the check for a changed row must compare exactly and not ignore
        // case.
        QTest::newRow(qPrintable(e + QStringLiteral(" value's case, case changed here")))
            << e << "UPDATE location SET location = 'BLDG 1'" << "bldg 1" << true << "BLDG 1 active" << "Bldg 1";
        // The two changes meet in one row: the new name comes from this window and the inactive
        // flag from the other workstation, giving Bldg 2 inactive. Writing back both fields as
        // they were read would have made it active again.
        QTest::newRow(qPrintable(e + QStringLiteral(" deactivated, renamed here")))
            << e << "UPDATE location SET locationActive = 0" << "Bldg 2" << false << "Bldg 2 inactive" << "Bldg 2";
    }
}

// Another workstation changed the value while the window had it open. A change of
// the same field, even of its letter case alone, refuses the save with the row's
// error in the save box, and Yes closes the window with nothing written; a change of
// the other field is kept beside this one's.
void TestLookupTables::changedElsewhereWhileOpen()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(QString, row);
    QFETCH(QString, records);
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    addValue(s, QStringLiteral("location"), QStringLiteral("Bldg 1"));
    addRecords(s, location, QStringLiteral("Bldg 1"));

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, QStringLiteral("Bldg 1"));
        expectDetail(s, [&](frm_genericDetail &detail) {
            s.backEnd(meanwhile + QStringLiteral(" WHERE location = 'Bldg 1'"));
            detail.txt_generic->setText(typed);
            // An answer is queued only where a message is expected; in the other case the empty
            // list of texts below requires that none appeared.
            if (refused)
                s.ctx.messages.expect(MsgAnswer::Yes);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_edit->click();
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // Unlike in the test before, the whole message is compared, so the wording must be the same on
    // both engines.
    const QStringList texts = refused ? QStringList{QString::number(db::err::RowNotLocated)
                                                    + QStringLiteral("\n\nRow cannot be located for updating. Some values may "
                                                                     "have been changed since it was last read.")
                                                    + CancelQuestion}
                                      : QStringList();
    QCOMPARE(s.ctx.messages.texts(), texts);
    QVERIFY(lookupRows(s, QStringLiteral("location")).contains(row));
    QCOMPARE(stored(s, location), repeated(records, location));
}

void TestLookupTables::flagOrLetterCaseAloneRewritesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    // The state the check box is given, and so also whether the value is still in the active list
    // afterwards.
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("row");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" deactivated"))) << e << "O'Neil's" << "O'Neil's" << false
                                                                      << "O'Neil's inactive";
        QTest::newRow(qPrintable(e + QStringLiteral(" letter case"))) << e << "O'Neil's" << "O'NEIL'S" << true
                                                                      << "O'NEIL'S active";
        QTest::newRow(qPrintable(e + QStringLiteral(" umlaut's case"))) << e << "übergabe" << "Übergabe" << true
                                                                        << "Übergabe active";
        // Closing with Change/Close without having changed anything must go through silently and
        // leave the row as it was.
        QTest::newRow(qPrintable(e + QStringLiteral(" nothing"))) << e << "O'Neil's" << "O'Neil's" << true
                                                                  << "O'Neil's active";
    }
}

// A change of the flag or of the value's letter case saves the lookup row alone;
// the records keep what they hold, which still matches the value: the integrity
// repair finds nothing.
void TestLookupTables::flagOrLetterCaseAloneRewritesNothing()
{
    QFETCH(QString, value);
    QFETCH(QString, typed);
    QFETCH(bool, active);
    QFETCH(QString, row);
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    addValue(s, QStringLiteral("location"), value);
    addRecords(s, location, value);

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, value);
        expectDetail(s, [&](frm_genericDetail &detail) {
            detail.txt_generic->setText(typed);
            detail.chk_genericActive->setChecked(active);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_edit->click();
        // The list shows active values, so the typed spelling must be there exactly when the flag
        // stayed on. The comparison is exact, so after a change of case it is the new spelling
        // that has to appear.
        QCOMPARE(listed(list).contains(typed), active);
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(lookupRows(s, QStringLiteral("location")).contains(row));
    // The records keep the old spelling: after the umlaut row the lookup table says Übergabe and
    // the four records still say übergabe.
    QCOMPARE(stored(s, location), repeated(value, location));

    // The integrity check must regard such a pair as matching. If it compared exactly, it would
    // report the four records here. open hands out a reference, so the window is closed at the end
    // and not destroyed by the test.
    frm_prune &prune = frm_prune::open(*s.session);
    prune.ShowMe();
    s.ctx.messages.expect(MsgAnswer::Ok);
    prune.ctPush_integrity->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("No discrepancies found in the database.")});
    prune.close();
}

void TestLookupTables::deleteAnswers_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<int>("answer");
    // Two values and three answers give six rows for each engine. The answer is carried as an int
    // and turned back into a MsgAnswer in the test.
    for (const QString &e : testdb::engines())
        for (const char *value : {"Bldg 1", "O'Neil's"})
            for (auto [word, answer] : {std::pair{"Yes", MsgAnswer::Yes}, {"No", MsgAnswer::No}, {"Cancel", MsgAnswer::Cancel}})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(e, QLatin1String(value), QLatin1String(word))))
                    << e << QString::fromLatin1(value) << int(answer);
}

// Two selected locations, each stored on four records, and the three answers to the
// question: Yes empties the records and deletes the values, No deactivates them and
// the records keep them, Cancel changes nothing.
void TestLookupTables::deleteAnswers()
{
    QFETCH(QString, oldValue);
    QFETCH(int, answer);
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    const QString second = QStringLiteral("Bldg 4");
    addValue(s, QStringLiteral("location"), oldValue);
    addValue(s, QStringLiteral("location"), second);
    // Never selected: it shows that a deletion of several values stops at the selection.
    addValue(s, QStringLiteral("location"), QStringLiteral("Bldg 5"));
    addRecords(s, location, oldValue, 1);
    addRecords(s, location, second, 2);
    addRecords(s, location, QStringLiteral("Bldg 5"), 3);
    QStringList activeBefore;

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        // The sample's own locations are in the list too, so the expected list is derived from
        // what is shown now instead of being written out.
        activeBefore = listed(list);
        makeCurrent(list, oldValue);
        select(list, second);
        s.ctx.messages.expect(MsgAnswer(answer));
        list.cmd_delete->click();
        QStringList activeAfter = activeBefore;
        // Yes and No look the same in the active list, as both values leave it either way. Only
        // the inactive list and the records, checked next, tell them apart.
        if (MsgAnswer(answer) != MsgAnswer::Cancel) {
            activeAfter.removeAll(oldValue);
            activeAfter.removeAll(second);
        }
        QCOMPARE(listed(list), activeAfter);
        list.Option1->click();
        QStringList inactive;
        if (MsgAnswer(answer) == MsgAnswer::No)
            inactive = QStringList{oldValue, second};
        // The expected values are put in the list's order: for O'Neil's the pair starts as
        // O'Neil's, Bldg 4 and has to become Bldg 4, O'Neil's.
        inactive.sort(Qt::CaseInsensitive);
        QCOMPARE(listed(list), inactive);
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const ctl::Prompt &question = s.ctx.messages.prompts().first();
    QCOMPARE(question.text, DeleteQuestion);
    QCOMPARE(question.buttons, ctl::MsgButtons::YesNoCancel);
    QCOMPARE(question.icon, ctl::MsgIcon::Question);
    // The second of the three buttons is No, so the default answer deactivates the values and
    // keeps the records as they are.
    QCOMPARE(question.defaultButton, ctl::MsgDefault::Button2);

    const QStringList rows = lookupRows(s, QStringLiteral("location"));
    QVERIFY(rows.contains(QStringLiteral("Bldg 5 active")));
    QCOMPARE(stored(s, location, 3), repeated(QStringLiteral("Bldg 5"), location));
    switch (MsgAnswer(answer)) {
    case MsgAnswer::Yes:
        QCOMPARE(stored(s, location, 1), repeated(QStringLiteral("<Null>"), location));
        QCOMPARE(stored(s, location, 2), repeated(QStringLiteral("<Null>"), location));
        // Both forms are ruled out, because a value that was merely deactivated would still be in
        // the table as inactive.
        QVERIFY(!rows.contains(oldValue + QStringLiteral(" active")) && !rows.contains(oldValue + QStringLiteral(" inactive")));
        QVERIFY(!rows.contains(second + QStringLiteral(" active")) && !rows.contains(second + QStringLiteral(" inactive")));
        break;
    case MsgAnswer::No:
        QCOMPARE(stored(s, location, 1), repeated(oldValue, location));
        QCOMPARE(stored(s, location, 2), repeated(second, location));
        QVERIFY(rows.contains(oldValue + QStringLiteral(" inactive")));
        QVERIFY(rows.contains(second + QStringLiteral(" inactive")));
        break;
    // Cancel: values and records are as they were before the question.
    default:
        QCOMPARE(stored(s, location, 1), repeated(oldValue, location));
        QCOMPARE(stored(s, location, 2), repeated(second, location));
        QVERIFY(rows.contains(oldValue + QStringLiteral(" active")));
        QVERIFY(rows.contains(second + QStringLiteral(" active")));
    }
}

// Each value is deleted in a transaction of its own: when the second of three fails,
// the first stays deleted, the second and third stay whole, the error is shown and
// the list is not refilled.
void TestLookupTables::deletionStopsAtTheFailingValue()
{
    CV_START_UP(s);
    logInAsGuest(s);
    const Lookup location = lookupNamed(QStringLiteral("location"));
    for (int i = 1; i <= 3; ++i) {
        addValue(s, QStringLiteral("location"), QStringLiteral("Bldg %1").arg(i));
        // The number serves the value and the record alike, so Bldg 2 is stored on the records
        // with the key T-2, and the obstacle below is aimed at that key.
        addRecords(s, location, QStringLiteral("Bldg %1").arg(i), i);
    }
    // The back-end refuses to empty the peripheral of the second value.
    if (s.isPostgres()) {
        // The constraint allows T-2 to change its location but not to lose it. The existing rows
        // satisfy it, so it can be added after the data.
        s.backEnd(QStringLiteral("ALTER TABLE Peripheral ADD CONSTRAINT cv_keep CHECK (PeriphTag <> 'T-2' OR periphLocation IS NOT NULL)"));
    } else {
        // In SQLite, RAISE(ABORT) undoes the failing statement only and leaves the transaction
        // open. Whatever was emptied before it for the second value comes back only if the program
        // rolls back itself.
        s.backEnd(QStringLiteral("CREATE TRIGGER cv_keep BEFORE UPDATE ON Peripheral WHEN NEW.PeriphTag = 'T-2' AND "
                                 "NEW.periphLocation IS NULL BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        const QStringList before = listed(list);
        makeCurrent(list, QStringLiteral("Bldg 1"));
        select(list, QStringLiteral("Bldg 2"));
        select(list, QStringLiteral("Bldg 3"));
        // Two answers, used in this order: Yes to the question, then Ok to the error of the second
        // value.
        s.ctx.messages.expect(MsgAnswer::Yes);
        s.ctx.messages.expect(MsgAnswer::Ok);
        list.cmd_delete->click();
        // Bldg 1 is still displayed although its row is gone, since the list is not filled again
        // after an error.
        QCOMPARE(listed(list), before);
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
    const ctl::Prompt &error = s.ctx.messages.prompts().at(1);
    QVERIFY2(error.text.contains(QStringLiteral("\n\n")), qPrintable(error.text));
    // The text must start with a real error number; 0 would mean that the error had been lost, for
    // example by the rollback, before it was shown.
    QVERIFY2(!error.text.startsWith(QStringLiteral("0\n")), qPrintable(error.text));
    QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(error.buttons, ctl::MsgButtons::OkOnly);
    QCOMPARE(stored(s, location, 1), repeated(QStringLiteral("<Null>"), location));
    // All four columns count, not just the peripheral's: the ones emptied before the refusal must
    // hold Bldg 2 again.
    QCOMPARE(stored(s, location, 2), repeated(QStringLiteral("Bldg 2"), location));
    QCOMPARE(stored(s, location, 3), repeated(QStringLiteral("Bldg 3"), location));
    const QStringList rows = lookupRows(s, QStringLiteral("location"));
    QVERIFY(!rows.contains(QStringLiteral("Bldg 1 active")));
    QVERIFY(rows.contains(QStringLiteral("Bldg 2 active")));
    QVERIFY(rows.contains(QStringLiteral("Bldg 3 active")));
}

// Add saves a value and starts the next; an empty value is refused, a duplicate
// shows the error and stays pending for correction; Cancel discards only the row
// being written. Add/Close saves the last one.
void TestLookupTables::addIsRepeatable()
{
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(QString, otherValue);
    CV_START_UP(s);
    logInAsGuest(s);
    const QStringList rowsBefore = lookupRows(s, QStringLiteral("location"));

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        expectDetail(s, [&](frm_genericDetail &detail) {
            s.ctx.messages.expect(MsgAnswer::Ok);
            detail.cmd_add->click();
            QCOMPARE(s.ctx.messages.texts(), QStringList{"Location is a required field."});
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);
            detail.txt_generic->setText(oldValue);
            detail.cmd_add->click();
            // The list behind is refilled after each Add, while the value window is still open on
            // top of it.
            QVERIFY(listed(list).contains(oldValue));
            // The window has moved on to a fresh value: no text, and the flag back on, whatever
            // was entered before.
            QCOMPARE(detail.txt_generic->text(), QString());
            QVERIFY(detail.chk_genericActive->isChecked());

            // The same value in other letters exists already.
            detail.txt_generic->setText(oldValue.toUpper());
            s.ctx.messages.expect(MsgAnswer::Ok);
            detail.cmd_add->click();
            QCOMPARE(s.ctx.messages.prompts().size(), 2);
            QVERIFY2(s.ctx.messages.prompts().last().text.startsWith(QStringLiteral("3022\n\n")),
                     qPrintable(s.ctx.messages.prompts().last().text));
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
            QVERIFY(detail.isVisible());

            // Typed over the refused text without a Cancel in between, so the same pending row is
            // corrected and saved.
            detail.txt_generic->setText(newValue);
            detail.cmd_add->click();
            QVERIFY(listed(list).contains(newValue));
            // Nothing has been typed since the last Add, so Cancel has only an empty new row to
            // drop; the two values saved before it stay.
            detail.cmd_cancel->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_add->click();

        expectDetail(s, [&](frm_genericDetail &detail) {
            s.ctx.messages.expect(MsgAnswer::Ok);
            detail.cmd_close->click();
            // Messages add up over both windows: the empty value and the duplicate from the first,
            // and now the empty value again. The total of 3 also shows that Cancel asked nothing.
            QCOMPARE(s.ctx.messages.texts().size(), 3);
            QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Location is a required field."));
            QVERIFY(detail.isVisible());
            detail.txt_generic->setText(otherValue);
            detail.chk_genericActive->setChecked(false);
            detail.cmd_close->click();
            QVERIFY(!detail.isVisible());
        });
        list.cmd_add->click();
        // Saved with its flag off, so it is missing from the active list; the comparison of the
        // table below shows that it was stored.
        QVERIFY(!listed(list).contains(otherValue));
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QStringList expected = rowsBefore;
    expected << oldValue + QStringLiteral(" active") << newValue + QStringLiteral(" active")
             << otherValue + QStringLiteral(" inactive");
    QStringList rows = lookupRows(s, QStringLiteral("location"));
    // Both lists are sorted by the same rule here, because the database's collation may place
    // apostrophes and umlauts differently from QString.
    std::sort(expected.begin(), expected.end());
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, expected);
}

// The active list holds the rows flagged true, the inactive one those flagged false;
// a Null flag is in neither. Edit and Delete need a current row, Add does not.
void TestLookupTables::activeAndInactiveListsAndNoSelection()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // The sample's own values are removed, so that the lists below can be compared whole.
    s.backEnd(QStringLiteral("DELETE FROM shipVia"));
    addValue(s, QStringLiteral("shipVia"), QStringLiteral("Air"));
    addValue(s, QStringLiteral("shipVia"), QStringLiteral("Truck"));
    addValue(s, QStringLiteral("shipVia"), QStringLiteral("Rail"), false);
    // Boat gets no flag. It must not turn up in either of the two lists compared next.
    s.backEnd(QStringLiteral("INSERT INTO shipVia (shipVia) VALUES ('Boat')"));

    openList(s, QStringLiteral("shipVia"), 20, [&](frm_genericList &list) {
        QCOMPARE(listed(list), (QStringList{"Air", "Truck"}));
        // A header clicked twice sorts descending.
        emit list.ctList1->headerClicked(1);
        emit list.ctList1->headerClicked(1);
        QCOMPARE(listed(list), (QStringList{"Truck", "Air"}));
        list.Option1->click();
        QCOMPARE(listed(list), QStringList{"Rail"});
        list.opt_active->click();
        // The descending order chosen by the header lasts through the switch to the inactive list
        // and back.
        QCOMPARE(listed(list), (QStringList{"Truck", "Air"}));

        // Row -1 stands for no current row, the state in which both buttons have to refuse.
        list.ctList1->setCurrentRow(-1);
        s.ctx.messages.expect(MsgAnswer::Ok);
        list.cmd_edit->click();
        s.ctx.messages.expect(MsgAnswer::Ok);
        list.cmd_delete->click();
        QCOMPARE(s.ctx.messages.texts(), (QStringList{"No selection was made.", "No selection was made."}));
        // The two messages have the same text but not the same icon: Edit shows none, Delete the
        // information icon.
        QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::None);
        QCOMPARE(s.ctx.messages.prompts().at(1).icon, ctl::MsgIcon::Information);

        expectDetail(s, [&](frm_genericDetail &detail) {
            QCOMPARE(detail.cmd_close->text(), QStringLiteral("Add/Close"));
            detail.txt_generic->setText(QStringLiteral("Courier"));
            detail.cmd_close->click();
        });
        list.cmd_add->click();
        QVERIFY(listed(list).contains(QStringLiteral("Courier")));
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // Only the last two entries are compared, so dialogs shown before the list window do not
    // matter. The list comes first because it was opened first.
    QCOMPARE(s.ctx.modals.shown().mid(s.ctx.modals.shown().size() - 2),
             (QStringList{"frm_genericList", "frm_genericDetail"}));
    // The list window keeps its layout; the value window does not.
    QCOMPARE(firstColumn(s.session->localConn, QStringLiteral("SELECT formName FROM tbl_formLayout WHERE formName "
                                                             "LIKE 'frm_generic%' AND formUserID = 'guest'")),
             QStringList{"frm_genericList"});
}

// Enter and a double click on a row edit it, the Delete key asks to delete it; none
// of them does anything without a row. In the value window Esc closes at once while
// nothing is being edited, and after a question while a new value is pending.
void TestLookupTables::keysOfTheListAndTheValueWindow()
{
    CV_START_UP(s);
    logInAsGuest(s);
    const QString closeQuestion = QStringLiteral("Are you sure you want to cancel this update and close the form?");
    const QStringList rowsBefore = lookupRows(s, QStringLiteral("location"));

    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, QStringLiteral("Server Room"));
        // Used twice, for the window opened by Enter and for the one opened by a double click. The
        // text it checks shows that both open the current row's value for editing.
        const auto escapeAtOnce = [&](frm_genericDetail &detail) {
            QCOMPARE(detail.cmd_close->text(), QStringLiteral("Change/Close"));
            QCOMPARE(detail.txt_generic->text(), QStringLiteral("Server Room"));
            QTest::keyClick(detail.txt_generic, Qt::Key_Escape);
            QVERIFY(!detail.isVisible());
        };
        expectDetail(s, escapeAtOnce);
        QTest::keyClick(list.ctList1, Qt::Key_Return);
        expectDetail(s, escapeAtOnce);
        emit list.ctList1->rowDoubleClicked(list.ctList1->currentRow());
        // A double click below the last row. No script is queued for it, so no window may open.
        emit list.ctList1->rowDoubleClicked(-1);
        QCOMPARE(s.ctx.messages.texts(), QStringList());

        s.ctx.messages.expect(MsgAnswer::Cancel);
        QTest::keyClick(list.ctList1, Qt::Key_Delete);
        QCOMPARE(s.ctx.messages.texts(), QStringList{DeleteQuestion});

        expectDetail(s, [&](frm_genericDetail &detail) {
            detail.txt_generic->setFocus();
            // Typed as single key presses, so the new value becomes pending in the way it does for
            // a user.
            QTest::keyClicks(detail.txt_generic, QStringLiteral("Bldg 9"));
            // Return leaves the text box and does not save or close: the window is still there for
            // the Esc that follows.
            QTest::keyClick(detail.txt_generic, Qt::Key_Return);
            QVERIFY(!detail.txt_generic->hasFocus());
            s.ctx.messages.expect(MsgAnswer::No);
            // Esc is sent to the widget that has the focus now, as the keyboard would do, or to
            // the window itself if none has it.
            QTest::keyClick(detail.focusWidget() ? detail.focusWidget() : &detail, Qt::Key_Escape);
            QVERIFY(detail.isVisible());
            s.ctx.messages.expect(MsgAnswer::Yes);
            QTest::keyClick(detail.txt_generic, Qt::Key_Escape);
            QVERIFY(!detail.isVisible());
            // The first text is the delete question from before, so it is skipped. The close
            // question appeared twice, once for each answer.
            QCOMPARE(s.ctx.messages.texts().mid(1), (QStringList{closeQuestion, closeQuestion}));
            QCOMPARE(s.ctx.messages.prompts().last().buttons, ctl::MsgButtons::YesNo);
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Question);
        });
        list.cmd_add->click();

        // Without a row the keys stay silent, whereas the Edit and Delete buttons report that no
        // selection was made. Esc does not depend on a row and closes the list.
        list.ctList1->setCurrentRow(-1);
        QTest::keyClick(list.ctList1, Qt::Key_Return);
        QTest::keyClick(list.ctList1, Qt::Key_Delete);
        QTest::keyClick(list.ctList1, Qt::Key_Escape);
        QVERIFY(!list.isVisible());
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // The delete question and the two close questions; the keys pressed without a row added none.
    QCOMPARE(s.ctx.messages.texts().size(), 3);
    QCOMPARE(lookupRows(s, QStringLiteral("location")), rowsBefore);
}

// The value of the current row was deleted at another workstation: the value window
// reports the error and is not shown, and nothing is written.
void TestLookupTables::valueGoneBeforeEditing()
{
    CV_START_UP(s);
    logInAsGuest(s);
    openList(s, QStringLiteral("location"), 15, [&](frm_genericList &list) {
        makeCurrent(list, QStringLiteral("Warehouse"));
        // The list still shows Warehouse, since it was filled before the deletion; the click on
        // Edit is the first to find the row gone.
        s.backEnd(QStringLiteral("DELETE FROM location WHERE location = 'Warehouse'"));
        s.ctx.messages.expect(MsgAnswer::Ok);
        list.cmd_edit->click();
        QCOMPARE(s.ctx.messages.texts().size(), 1);
        QVERIFY2(s.ctx.messages.texts().first().startsWith(QStringLiteral("3021\n\n")), qPrintable(s.ctx.messages.texts().first()));
        QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Exclamation);
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
    // No script was queued for the value window, and the list of shown windows confirms that it
    // never came up.
    QVERIFY(!s.ctx.modals.shown().contains(QStringLiteral("frm_genericDetail")));
    // The sample's remaining three locations, unchanged: Edit did not bring the deleted value
    // back.
    QCOMPARE(lookupRows(s, QStringLiteral("location")),
             (QStringList{"HQ 1st Floor active", "HQ 2nd Floor active", "Server Room active"}));
}

// Without a translation of the value column the captions are the fixed words alone.
void TestLookupTables::captionsWithoutTranslation()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // Only the caption of the value column is removed; the translation rows of the other fields
    // stay.
    s.backEnd(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'shipVia' AND ttField = 'shipVia'"));
    // The session read its translations before the deletion and would go on giving the old caption
    // without this.
    s.session->translationRs.requery();
    openList(s, QStringLiteral("shipVia"), 20, [&](frm_genericList &list) {
        // The space that separates the caption from the fixed word stays, so the title begins with
        // it; the same goes for the two texts below.
        QCOMPARE(list.windowTitle(), QStringLiteral(" List"));
        expectDetail(s, [&](frm_genericDetail &detail) {
            QCOMPARE(detail.windowTitle(), QStringLiteral(" Details"));
            s.ctx.messages.expect(MsgAnswer::Ok);
            detail.cmd_close->click();
            QCOMPARE(s.ctx.messages.texts(), QStringList{" is a required field."});
            detail.cmd_cancel->click();
        });
        list.cmd_add->click();
        list.cmd_close->click();
    });
    QVERIFY(s.ctx.modals.verifyAllUsed());
}

// Supplies main, which creates the application object the widgets need. The moc file is included
// after it because the class with Q_OBJECT is defined in a source file; without it the class's
// meta-object code would be missing at link time.
QTEST_MAIN(TestLookupTables)
#include "tst_lookup_tables.moc"
