/*
 * Drives the field translations window as a user would, with scripted answers to its prompts, and
 * checks the outcome in three places: the rows of tbl_translation, the window's list and the
 * captions the session holds in memory. Each test starts the fixture, logs in as guest and then
 * opens the window. Answers are queued before the click that needs them, because the click runs
 * the whole dialogue before it returns. The tests that edit under a refusal or a clash compare a
 * snapshot of the captions taken before with one taken after. The session's captions are a
 * separate copy that lags behind the table until the window is closed by its Close button, and
 * several checks rest on that difference.
 */
#include "bas_cvSQL.h"
#include "drop_down.h"
#include "frm_fldTranslations.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"
#include "window_registry.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

using ctl::MsgAnswer;

namespace {

// Every caption of tbl_translation by "table/field" (in lower case).
QMap<QString, QString> captions(db::Connection &c)
{
    // Keys are lowered so that a lookup such as "computer/compname" works however the names are
    // stored. Rows whose table and field differ only in letter case would share a key, and the
    // last one read would stay.
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT ttTable, ttField, ttTranslation FROM tbl_translation"), c);
    QMap<QString, QString> all;
    for (; !rs.eof(); rs.moveNext())
        all.insert((rs.field(0).value().toString() + QLatin1Char('/') + rs.field(1).value().toString()).toLower(),
                   rs.field(2).value().toString());
    return all;
}

// Cells come back in row order, so an index into the result is also a row number of the list.
// Column 1 holds the caption, 2 the field and 3 the table.
QStringList column(const ctl::ListControl &list, int col)
{
    QStringList cells;
    for (int r = 0; r < list.rowCount(); ++r)
        cells << list.cellText(r, col);
    return cells;
}

// The match is exact, letter case included, and a field that is not listed gives -1, which as a
// current row means that no row is chosen. The number holds only until the list is refilled, as
// rows are sorted by caption.
int rowOfField(const ctl::ListControl &list, const QString &field)
{
    return int(column(list, 2).indexOf(field));
}

// Picks a table in the drop-down as a user does: the list refills when it closes.
void chooseTable(frm_fldTranslations &w, const QString &table)
{
    const int index = w.cmb_table->findRow(table);
    // A missing table is recorded as a failure under its name, but the macro returns from this
    // helper alone: the calling test runs on.
    QVERIFY2(index >= 0, qPrintable(table));
    // In Qt's combo boxes a change of index made by code does not emit activated, which is kept
    // for the user's own choice. The signal is therefore sent by hand after the index is set, so
    // that its handlers find the new table.
    w.cmb_table->setCurrentIndex(index);
    emit w.cmb_table->activated(index);
}

// Refuses updates of the caption rows of a field, so that an edit fails half way.
void refuseCaptionUpdate(StartUp &s, const QString &field)
{
    // PostgreSQL keeps the trigger's body in a function, which must exist before the trigger names
    // it. RETURN NEW lets updates of other fields through, so a linked lookup's row can still be
    // written before the refused one.
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE FUNCTION refuse_caption() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN IF NEW.ttField = '%1' THEN RAISE EXCEPTION 'caption refused'; END IF; "
                                 "RETURN NEW; END$$")
                      .arg(field));
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_caption BEFORE UPDATE ON tbl_translation FOR EACH ROW "
                                 "EXECUTE FUNCTION refuse_caption()"));
    } else {
        // SQLite takes condition and body in the trigger itself. RAISE(ABORT) undoes the failing
        // statement but leaves the transaction open, so an earlier statement of the same edit
        // disappears only if the edit rolls back.
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_caption BEFORE UPDATE ON tbl_translation WHEN NEW.ttField = '%1' "
                                 "BEGIN SELECT RAISE(ABORT, 'caption refused'); END")
                      .arg(field));
    }
}

void allowCaptionUpdate(StartUp &s)
{
    if (s.isPostgres()) {
        // The trigger goes first: PostgreSQL will not drop a function that a trigger still depends
        // on.
        s.backEnd(QStringLiteral("DROP TRIGGER refuse_caption ON tbl_translation"));
        s.backEnd(QStringLiteral("DROP FUNCTION refuse_caption()"));
    } else {
        s.backEnd(QStringLiteral("DROP TRIGGER refuse_caption"));
    }
}

// Entry i here and entry i of Labels describe row i of the drop-down, so both lists must keep the
// same length and order. A table added to the window needs an entry at the same place in each.
const QStringList Tables{"Computer", "ComputerDisk", "DetectableSoftware", "Disposed", "Documentation", "Event",
                         "KnowledgeBase", "Peripheral", "PO", "POLine", "sftLicense", "sftProductItem", "tbl_shipTo",
                         "tbl_user", "vendor"};
const QStringList Labels{"Computers", "Computer Disks", "Detectable Software", "Disposed Equipment", "Documentation",
                         "Help Desk Tickets", "Knowledge Base", "Peripherals", "Purchase Orders",
                         "Purchase Order Line Items", "Software Licenses", "Software Assets", "Ship to Addresses", "Users",
                         "Vendors/Manufacturers"};

}

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once for each
// row it added. A renamed test must therefore take its data slot along.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so that text formatted by the default locale does not depend on
    // the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void listsOneTableByCaption_data() { testdb::addEngineRows(); }
    void listsOneTableByCaption();
    void editStoresTheCaption_data();
    void editStoresTheCaption();
    void captionTakenSinceTheListWasFilled_data();
    void captionTakenSinceTheListWasFilled();
    void failedEditWritesNothing_data() { testdb::addEngineRows(); }
    void failedEditWritesNothing();
    void listsRetitleAfterClose_data();
    void listsRetitleAfterClose();
};

// Opens on the computer's captions in ascending order; each table of the drop-down
// lists its own captions, whatever the case of its name; Edit without a row asks
// nothing; Help shows the window's topic.
void TestTranslations::listsOneTableByCaption()
{
    CV_START_UP(s);
    logInAsGuest(s);
    db::Connection &c = s.backEndConnection();
    // The window is destroyed some time after it is closed. QPointer turns null at that moment,
    // which lets the end of the test wait for it without touching a dead object.
    QPointer<frm_fldTranslations> w = &frm_fldTranslations::open(*s.session);
    w->ShowMe();
    QVERIFY(ctl::isFormLoaded(QStringLiteral("frm_fldTranslations")));
    // Asked again, the menu finds the loaded window.
    QCOMPARE(&frm_fldTranslations::open(*s.session), w.data());
    QCOMPARE(w->windowTitle(), QStringLiteral("Database Field Translations"));
    QCOMPARE(w->cmb_table->listCount(), int(Tables.size()));
    for (int i = 0; i < Tables.size(); ++i) {
        QCOMPARE(w->cmb_table->columnText(i, 0), Tables.at(i));
        QCOMPARE(w->cmb_table->columnText(i, 1), Labels.at(i));
    }
    QCOMPARE(w->chosenTable(), QStringLiteral("Computer"));
    QCOMPARE(w->ctList1->columnTitle(1), QStringLiteral("Translation"));
    QCOMPARE(w->ctList1->columnTitle(2), QStringLiteral("Field"));
    QCOMPARE(w->ctList1->columnTitle(3), QStringLiteral("Table"));

    for (const QString &table : {QStringLiteral("Computer"), QStringLiteral("sftLicense"), QStringLiteral("tbl_user"),
                                 QStringLiteral("vendor")}) {
        chooseTable(*w, table);
        QCOMPARE(w->chosenTable(), table);
        const QStringList stored = firstColumn(c, QStringLiteral("SELECT ttField FROM tbl_translation WHERE ttTable = %1")
                                                      .arg(db::Dialect::textLiteral(table)));
        QVERIFY(!stored.isEmpty());
        QStringList fields = column(*w->ctList1, 2);
        // Equal counts together with the containment check below rule out both missing and surplus
        // rows, given that a table names a field once. Order is not compared here, since the query
        // asks for none.
        QCOMPARE(fields.size(), stored.size());
        for (const QString &f : stored)
            QVERIFY2(fields.contains(f), qPrintable(f));
        for (const QString &t : column(*w->ctList1, 3))
            QCOMPARE(t.compare(table, Qt::CaseInsensitive), 0);
        const QStringList shown = column(*w->ctList1, 1);
        // Neighbours are compared without regard to case, and equal captions pass. Starting at 1
        // gives the first row a predecessor and skips lists of fewer than two rows.
        for (int r = 1; r < shown.size(); ++r)
            QVERIFY2(shown.at(r - 1).compare(shown.at(r), Qt::CaseInsensitive) <= 0,
                     qPrintable(shown.at(r - 1) + QLatin1String(" > ") + shown.at(r)));
    }
    // The session's translations are left unfiltered for everybody else.
    QCOMPARE(bas_cvSQL::getFieldCaption(s.session->translationRs, QStringLiteral("Computer"), QStringLiteral("compTag")),
             QStringLiteral("Computer Tag"));
    // The list now holds the vendor rows alone. A filter left on the shared recordset would bring
    // its count down to the list's, and the comparison would fail.
    QVERIFY(s.session->translationRs.recordCount() > w->ctList1->rowCount());

    w->ctList1->setCurrentRow(-1);
    w->cmd_edit->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 0);

    w->cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1003});
    w->cmd_close->click();
    // The window leaves the registry within the click, while its deletion waits for the event
    // loop. Hence the plain check first and the retrying one after it.
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_fldTranslations")));
    QTRY_VERIFY(w.isNull());
}

void TestTranslations::editStoresTheCaption_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("answer"); // empty: Cancel
    QTest::addColumn<QString>("stored"); // empty: nothing written
    QTest::addColumn<QString>("linked"); // the lookup's value column that follows
    QTest::addColumn<QString>("message");
    for (const QString &engine : testdb::engines()) {
        // The return type is spelled out because a deduced one would be a value, and QTestData
        // cannot be copied.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("new caption") << engine << "Computer" << "compName" << "Host Name" << "Host Name" << "" << "";
        // The alphabet's 26 letters and four digits make 30 characters; the first 25 end at Y, so
        // Z and the digits are dropped.
        row("30 characters kept as 25") << engine << "Computer" << "compName" << "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"
                                        << "ABCDEFGHIJKLMNOPQRSTUVWXY" << "" << "";
        row("apostrophe") << engine << "Computer" << "compName" << "Owner's Name" << "Owner's Name" << "" << "";
        // The list shows "Computer Name", so this answer differs from it in case only and counts
        // as no change: nothing is written and no message follows.
        row("letter case alone") << engine << "Computer" << "compName" << "COMPUTER NAME" << "" << "" << "";
        row("cancelled") << engine << "Computer" << "compName" << "" << "" << "" << "";
        row("another field's caption in other case")
            << engine << "Computer" << "compName" << "computer TAG" << "" << ""
            << "There is already a 'computer TAG' description for one of the fields in the Computer table.";
        // The field exists under Computer and sftLicense. The edit is made under Computer, yet
        // both rows must carry the new caption.
        row("field name shared by two tables") << engine << "Computer" << "compTag" << "Asset Tag" << "Asset Tag" << ""
                                               << "";
        row("linked department") << engine << "tbl_user" << "userDept" << "Division" << "Division" << "department" << "";
        row("linked media type") << engine << "sftProductItem" << "spiMediaType" << "Carrier" << "Carrier" << "mediaType"
                                 << "";
    }
}

// An edit writes the caption, cut to 25 characters, into every row of its field name
// (and of the linked lookup's value column) in one commit, and into the list row; a
// caption that another field of the table has, in any case, is refused with the
// message and nothing is written.
void TestTranslations::editStoresTheCaption()
{
    CV_START_UP(s);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, linked);
    QFETCH(QString, message);
    logInAsGuest(s);
    db::Connection &c = s.backEndConnection();
    const QMap<QString, QString> before = captions(c);
    // Without this second row in the test data the shared-field case would pass without proving
    // anything. The linked lookups get the same check below, under a key such as
    // "department/department", where table and field share one name.
    if (field == QLatin1String("compTag"))
        QVERIFY(before.contains(QStringLiteral("sftlicense/comptag")));
    if (!linked.isEmpty())
        QVERIFY(before.contains(linked.toLower() + QLatin1Char('/') + linked.toLower()));

    QPointer<frm_fldTranslations> w = &frm_fldTranslations::open(*s.session);
    w->ShowMe();
    chooseTable(*w, table);
    const int row = rowOfField(*w->ctList1, field);
    QVERIFY(row >= 0);
    const QString current = w->ctList1->cellText(row, 1);
    w->ctList1->setCurrentRow(row);
    s.ctx.messages.answerInput(answer);
    if (!message.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_edit->click();
    // Fails if a scripted answer was left over, which means that an expected question or message
    // never came up.
    QVERIFY(s.ctx.messages.verifyAllUsed());

    const QList<ctl::Prompt> &prompts = s.ctx.messages.prompts();
    QCOMPARE(prompts.size(), message.isEmpty() ? 1 : 2);
    QCOMPARE(prompts.first().kind, ctl::PromptKind::Input);
    QCOMPARE(prompts.first().text, QStringLiteral("Edit Translation"));
    QCOMPARE(prompts.first().title, QStringLiteral("Corvane 2003"));
    QCOMPARE(prompts.first().defaultText, current);
    if (!message.isEmpty()) {
        QCOMPARE(prompts.last().text, message);
        QCOMPARE(prompts.last().buttons, ctl::MsgButtons::OkOnly);
        QCOMPARE(prompts.last().icon, ctl::MsgIcon::None);
    }

    // The expected table is the old one with the new caption in each row of the field or its
    // linked column, whatever the table: section takes "compname" out of "computer/compname".
    // Comparing the whole map also catches a write to an unrelated row.
    QMap<QString, QString> expected = before;
    if (!stored.isEmpty()) {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QString rowField = it.key().section(QLatin1Char('/'), 1);
            if (rowField == field.toLower() || (!linked.isEmpty() && rowField == linked.toLower()))
                it.value() = stored;
        }
    }
    QCOMPARE(captions(c), expected);
    // The row shows what was stored, in its old place.
    QCOMPARE(w->ctList1->cellText(row, 1), stored.isEmpty() ? current : stored);
    QCOMPARE(w->ctList1->cellText(row, 2), field);
    w->cmd_close->click();
}

void TestTranslations::captionTakenSinceTheListWasFilled_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("elsewhere");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QLatin1String("/edited here"))) << engine << false;
        QTest::newRow(qPrintable(engine + QLatin1String("/edited on another workstation"))) << engine << true;
    }
}

// The list shows the captions the session read (after an edit here, once another
// table was chosen and this one again; after an edit elsewhere, always). A caption
// another field of the table has meanwhile is refused all the same.
void TestTranslations::captionTakenSinceTheListWasFilled()
{
    CV_START_UP(s);
    QFETCH(bool, elsewhere);
    logInAsGuest(s);
    db::Connection &c = s.backEndConnection();
    QPointer<frm_fldTranslations> w = &frm_fldTranslations::open(*s.session);
    w->ShowMe();
    if (elsewhere) {
        s.backEnd(QStringLiteral("UPDATE tbl_translation SET ttTranslation = 'Host Name' WHERE ttField = 'compName'"));
    } else {
        w->ctList1->setCurrentRow(rowOfField(*w->ctList1, QStringLiteral("compName")));
        s.ctx.messages.answerInput(QStringLiteral("Host Name"));
        w->cmd_edit->click();
        chooseTable(*w, QStringLiteral("tbl_user"));
        chooseTable(*w, QStringLiteral("Computer"));
    }
    // Either way the list now says "Computer Name" while the table holds "Host Name". The clash
    // below can thus be found only in the stored rows, not in the list.
    QCOMPARE(w->ctList1->cellText(rowOfField(*w->ctList1, QStringLiteral("compName")), 1), QStringLiteral("Computer Name"));
    const QMap<QString, QString> before = captions(c);
    QCOMPARE(before.value(QStringLiteral("computer/compname")), QStringLiteral("Host Name"));

    const int row = rowOfField(*w->ctList1, QStringLiteral("compTag"));
    w->ctList1->setCurrentRow(row);
    s.ctx.messages.answerInput(QStringLiteral("host NAME"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_edit->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts().last(),
             QStringLiteral("There is already a 'host NAME' description for one of the fields in the Computer table."));
    QCOMPARE(captions(c), before);
    QCOMPARE(w->ctList1->cellText(row, 1), QStringLiteral("Computer Tag"));

    // The field itself may take its own caption in another case.
    w->ctList1->setCurrentRow(rowOfField(*w->ctList1, QStringLiteral("compName")));
    // Unlike a change of case alone against the caption shown, this is written: the list still
    // says "Computer Name", so the answer is a new text, and the stored "Host Name" it resembles
    // belongs to the same field.
    s.ctx.messages.answerInput(QStringLiteral("HOST name"));
    w->cmd_edit->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(captions(c).value(QStringLiteral("computer/compname")), QStringLiteral("HOST name"));
    w->cmd_close->click();
}

// A statement of the edit refused: the error shown, the other statement rolled back,
// the row's old caption kept; the session's connection is usable afterwards.
void TestTranslations::failedEditWritesNothing()
{
    CV_START_UP(s);
    logInAsGuest(s);
    db::Connection &c = s.backEndConnection();
    const QMap<QString, QString> before = captions(c);
    // Only userDept is refused. The edit also writes the linked department row, so there is a
    // completed statement for the rollback to undo.
    refuseCaptionUpdate(s, QStringLiteral("userDept"));

    QPointer<frm_fldTranslations> w = &frm_fldTranslations::open(*s.session);
    w->ShowMe();
    chooseTable(*w, QStringLiteral("tbl_user"));
    const int row = rowOfField(*w->ctList1, QStringLiteral("userDept"));
    QVERIFY(row >= 0);
    w->ctList1->setCurrentRow(row);
    s.ctx.messages.answerInput(QStringLiteral("Division"));
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_edit->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    const ctl::Prompt &error = s.ctx.messages.prompts().last();
    QCOMPARE(error.icon, ctl::MsgIcon::Exclamation);
    QVERIFY2(error.text.contains(QLatin1String("\n\n")) && error.text.contains(QLatin1String("caption refused")),
             qPrintable(error.text));
    // The text starts with the error number on a line of its own. Its value is left open, since
    // the engines need not report the same one.
    bool isNumber = false;
    error.text.section(QLatin1Char('\n'), 0, 0).toLong(&isNumber);
    QVERIFY(isNumber);
    // The department's caption, written first, went back with the refused one.
    QCOMPARE(captions(c), before);
    QCOMPARE(w->ctList1->cellText(row, 1), QStringLiteral("Department"));

    allowCaptionUpdate(s);
    // The row is still current, so the same edit is simply repeated. It can succeed only if the
    // failure left no broken transaction on the connection.
    s.ctx.messages.answerInput(QStringLiteral("Division"));
    w->cmd_edit->click();
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(captions(c).value(QStringLiteral("department/department")), QStringLiteral("Division"));
    QCOMPARE(captions(c).value(QStringLiteral("tbl_user/userdept")), QStringLiteral("Division"));
    QCOMPARE(w->ctList1->cellText(row, 1), QStringLiteral("Division"));
    w->cmd_close->click();
}

void TestTranslations::listsRetitleAfterClose_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<bool>("requeried");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("Close button") << engine << "button" << true;
        row("Enter") << engine << "enter" << true;
        row("Esc in the list") << engine << "escape" << true;
        row("closed otherwise") << engine << "close" << false;
    }
}

// The captions other windows show change when the window is closed with Close (or
// Enter or Esc, which press it): a list refilled afterwards is headed by the new
// caption, and the departments list is titled by the caption the department edit
// carried along. Until then the session's translations are as they were, also for
// this window's own list.
void TestTranslations::listsRetitleAfterClose()
{
    CV_START_UP(s);
    QFETCH(QString, closing);
    QFETCH(bool, requeried);
    logInAsGuest(s);
    TestListWindow list(*s.session);
    list.ShowMe();
    QCOMPARE(list.ctList1->columnTitle(2), QStringLiteral("Computer Name"));
    // Looks the caption up anew on each call, so the same helper shows the state before the edits,
    // after them and after the close.
    const auto departmentTitle = [&] {
        return bas_cvSQL::getFieldCaption(s.session->translationRs, QStringLiteral("department"),
                                          QStringLiteral("department"));
    };
    QCOMPARE(departmentTitle(), QStringLiteral("Department"));

    QPointer<frm_fldTranslations> w = &frm_fldTranslations::open(*s.session);
    w->ShowMe();
    const auto edit = [&](const QString &table, const QString &field, const QString &caption) {
        chooseTable(*w, table);
        w->ctList1->setCurrentRow(rowOfField(*w->ctList1, field));
        s.ctx.messages.answerInput(caption);
        w->cmd_edit->click();
    };
    edit(QStringLiteral("Computer"), QStringLiteral("compName"), QStringLiteral("Host Name"));
    edit(QStringLiteral("tbl_user"), QStringLiteral("userDept"), QStringLiteral("Division"));
    QVERIFY(s.ctx.messages.verifyAllUsed());

    // Not yet read again: the old captions everywhere, this window's list included
    // once it is refilled from them.
    list.ListBoxSource();
    QCOMPARE(list.ctList1->columnTitle(2), QStringLiteral("Computer Name"));
    QCOMPARE(departmentTitle(), QStringLiteral("Department"));
    chooseTable(*w, QStringLiteral("Computer"));
    QCOMPARE(w->ctList1->cellText(rowOfField(*w->ctList1, QStringLiteral("compName")), 1), QStringLiteral("Computer Name"));

    // Return goes to the window and Escape to the list inside it, so that key has to find its way
    // from the child to the Close button. The last branch closes the widget directly, without
    // pressing the button.
    if (closing == QLatin1String("button"))
        w->cmd_close->click();
    else if (closing == QLatin1String("enter"))
        QTest::keyClick(w.data(), Qt::Key_Return);
    else if (closing == QLatin1String("escape"))
        QTest::keyClick(w->ctList1, Qt::Key_Escape);
    else
        w->close();
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_fldTranslations")));
    QTRY_VERIFY(w.isNull());

    list.ListBoxSource();
    // The table holds the new captions in all four cases. Only the session's copy differs, so a
    // direct close still gives the old heading and title.
    QCOMPARE(list.ctList1->columnTitle(2), requeried ? QStringLiteral("Host Name") : QStringLiteral("Computer Name"));
    QCOMPARE(departmentTitle(), requeried ? QStringLiteral("Division") : QStringLiteral("Department"));
    // The two prompts are the input boxes of the two edits; closing asked nothing.
    QCOMPARE(s.ctx.messages.prompts().size(), 2);
}

// Supplies main with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
