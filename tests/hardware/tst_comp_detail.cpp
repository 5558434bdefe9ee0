/*
 * Tests the computer window from its opening to the rows it leaves in the back-end: its modes,
 * saves, renames, conflicts with another writer, lookups, dates and drives. A typical test starts
 * a session, prepares rows by SQL, opens the window through the session's opener, edits boxes and
 * clicks a button, then reads the stored values back with value and history. Answers to message
 * boxes are queued before the step that raises them, since the boxes come up inside that step. The
 * window is held in a QPointer, which turns null once the closed window has been deleted.
 */
#include "bas_cvSQL.h"
#include "calendar_popup.h"
#include "comp_detail_fixture.h"
#include "drop_down.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using ctl::MsgAnswer;

namespace {

// Expected messages and history lines are built from the session's field translations, so they
// follow a changed caption instead of repeating its words.
QString caption(StartUp &s, const QString &field)
{
    return bas_cvSQL::getFieldCaption(s.session->translationRs, QStringLiteral("computer"), field);
}

// The ticket window as far as the computer window reads it: its list of linked items.
struct TicketWindow {
    // Both object names have to be set before the computer window is opened in EventEditMode, as
    // the names are what identifies the window and its list. The window itself is never shown.
    explicit TicketWindow(const QStringList &tags)
    {
        window.setObjectName(QStringLiteral("frm_helpDeskDetail"));
        links = new ctl::ListControl(&window);
        links->setObjectName(QStringLiteral("lst_eventRemember"));
        links->addColumn(QStringLiteral("Tag"), 1000, 1);
        for (const QString &tag : tags)
            links->addRow(tag);
    }
    QWidget window;
    // Owned by window as its Qt parent, so it goes with the struct and must not be deleted
    // separately.
    ctl::ListControl *links;
};

// A computer with a ticket, a peripheral, two drives, an allocation and a detected
// program, for the renames.
void addComputerWithReferences(StartUp &s, const QString &tag)
{
    // The name BOX is the handle for finding this computer again after a rename has changed its
    // tag.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName) VALUES (%1, 'BOX')").arg(lit(tag)));
    // The ticket, the peripheral, the drives and the program get fixed keys of their own (9001,
    // PR-1, X:, Y:, SW-1, Editor). referenceTags relies on them, so a key changed here has to be
    // changed there too.
    s.backEnd(QStringLiteral("INSERT INTO Event (EventNo, eventCompTag) VALUES (9001, %1)").arg(lit(tag)));
    s.backEnd(QStringLiteral("INSERT INTO Peripheral (periphTag, periphCompTag) VALUES ('PR-1', %1)").arg(lit(tag)));
    for (const char *letter : {"X:", "Y:"})
        s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter) VALUES (%1, '%2')").arg(lit(tag), letter));
    s.backEnd(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiProduct) VALUES ('SW-1', 'Editor')"));
    s.backEnd(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('SW-1', %1)").arg(lit(tag)));
    s.backEnd(QStringLiteral("INSERT INTO SftLicense (compTag, sftProduct) VALUES (%1, 'Editor')").arg(lit(tag)));
}

// The tag every reference of the computer above holds, as stored (letter case
// included), or what it holds instead.
QStringList referenceTags(StartUp &s)
{
    // Each row is looked up by its own key and not by the computer's tag. A reference left behind
    // by a rename therefore shows the old tag, an emptied one "<Null>" and a deleted one "<no
    // row>". The six entries are compared with QStringList(6, tag), so a further reference changes
    // that number in the tests.
    return {value(s, QStringLiteral("SELECT eventCompTag FROM Event WHERE EventNo = 9001")),
            value(s, QStringLiteral("SELECT periphCompTag FROM Peripheral WHERE periphTag = 'PR-1'")),
            value(s, QStringLiteral("SELECT cdCompTag FROM ComputerDisk WHERE cdLetter = 'X:'")),
            value(s, QStringLiteral("SELECT cdCompTag FROM ComputerDisk WHERE cdLetter = 'Y:'")),
            value(s, QStringLiteral("SELECT compTagA FROM spiAllocated WHERE spiTagA = 'SW-1'")),
            value(s, QStringLiteral("SELECT compTag FROM SftLicense WHERE sftProduct = 'Editor'"))};
}

bool anyComputerWindow()
{
    // Asks Qt for its top-level widgets, hidden ones included, instead of looking a form up by
    // name. A window that was created but never shown is found here as well.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget *w) { return qobject_cast<frm_compDetail *>(w); });
}

}

// Qt Test pairs each test with the _data function of the same name and runs it once for each row.
// The _data functions written inline here add just the engine rows; the others combine the engines
// with cases of their own.
class TestCompDetail : public QObject {
    Q_OBJECT

private slots:
    // Dates are typed and compared as text such as 1/31/2003, month first, so the tests must not
    // depend on the locale of the machine. The grouping test at the end switches the locale for
    // itself and puts this one back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void opensInEachMode_data();
    void opensInEachMode();
    void editModesWithoutALinkOpenNothing_data();
    void editModesWithoutALinkOpenNothing();
    void savingThreeFieldsWritesOneBlock_data() { testdb::addEngineRows(); }
    void savingThreeFieldsWritesOneBlock();
    void renameCarriesEveryReference_data();
    void renameCarriesEveryReference();
    void renameOntoATakenTagChangesNothingAndRetriesOnce_data() { testdb::addEngineRows(); }
    void renameOntoATakenTagChangesNothingAndRetriesOnce();
    void twoWorkstationsEditingOneComputer_data();
    void twoWorkstationsEditingOneComputer();
    void dropDownOffersANewValueToItsLookup_data();
    void dropDownOffersANewValueToItsLookup();
    void tagIsRequired_data();
    void tagIsRequired();
    void warrantyExpiry_data();
    void warrantyExpiry();
    void calendarStepKeysAndLaterWindows_data() { testdb::addEngineRows(); }
    void calendarStepKeysAndLaterWindows();
    void deletedDriveJoinsTheSaveBlock_data() { testdb::addEngineRows(); }
    void deletedDriveJoinsTheSaveBlock();
    void driveAddStoresAChangedTagFirst_data();
    void driveAddStoresAChangedTagFirst();
    void wholeNumbersReadBackUnderGrouping_data();
    void wholeNumbersReadBackUnderGrouping();
};

void TestCompDetail::opensInEachMode_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tag");
    // The two edit modes expect different tags because they read different sources: EditMode takes
    // the selection of the computer list, EventEditMode the current row of the ticket's links.
    // Reading the wrong source would show the other tag.
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" add"))) << e << "AddMode" << "";
        QTest::newRow(qPrintable(e + QStringLiteral(" edit"))) << e << "EditMode" << "PC-0002";
        QTest::newRow(qPrintable(e + QStringLiteral(" from a ticket"))) << e << "EventEditMode" << "PC-0003";
    }
}

void TestCompDetail::opensInEachMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, tag);
    CV_COMPUTER_SESSION(s);
    CompList list(s);
    list.select(QStringLiteral("PC-0002"));
    TicketWindow ticket({QStringLiteral("PC-0001"), QStringLiteral("PC-0003")});
    // Rows count from 0, so this is PC-0003. The list and the ticket are both there in each mode,
    // which leaves the mode alone to decide where the tag comes from.
    ticket.links->setCurrentRow(1);

    QPointer<frm_compDetail> w = openDetail(s, mode);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Computer Details"));
    const bool adding = mode == QLatin1String("AddMode");
    QCOMPARE(w->cmd_close->text(), adding ? QStringLiteral("Add/Close") : QStringLiteral("Change/Close"));
    QCOMPARE(w->cmd_add->isVisible(), adding);
    QCOMPARE(w->cmd_suggest->isEnabled(), adding);
    QCOMPARE(w->txt_compTag->text(), tag);
    // Filling the boxes from the row must not count as an edit, or an untouched window would
    // already hold a pending change.
    QCOMPARE(w->dataControl().editMode(), adding ? db::adEditAdd : db::adEditNone);
    QCOMPARE(w->tab_compDetail->currentIndex(), 0);
    QCOMPARE(w->tab_compDetail->count(), 6);
    QCOMPARE(w->tab_compDetail->tabText(2), QStringLiteral("Software "));
    if (adding) {
        QVERIFY(!w->chk_compLease->isChecked());
        QVERIFY(w->txt_warrantyExpires->text().isEmpty());
    }
    // The unticked box has to be backed by a real False in the new row, not by a Null that merely
    // looks the same on screen.
    if (adding)
        QCOMPARE(w->dataControl().recordset().field(QStringLiteral("compLease")).value(), QVariant(false));
    // Captions come from the field translations.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lbl_compIPAddr"))->text(), caption(s, QStringLiteral("compIPAddr")));
    // With an empty caption the comparison above could succeed on two empty texts and prove
    // nothing.
    QVERIFY(!caption(s, QStringLiteral("compIPAddr")).isEmpty());
    // The fixed texts beside the lists keep their words through the caption pass.
    QStringList texts;
    for (const QLabel *label : w->findChildren<QLabel *>())
        texts << label->text();
    for (const char *fixed : {"Disk Drives", "Allocated Peripherals", "Ticket History", "Expires"})
        QVERIFY2(texts.contains(QLatin1String(fixed)), fixed);
    // A user without the purchaser right never gets the purchase order offered.
    QVERIFY(!w->cmd_gotoPO->isEnabled());
    // The lists the drop-downs offer: the active values of their tables, each once
    // even when the window is bound again.
    openDetail(s, mode);
    // The window was bound a second time just above. If binding added to the drop-down instead of
    // refilling it, this count would be twice the number of active users.
    const int users = w->cmb_compUserID->count();
    QCOMPARE(QString::number(users),
             value(s, QStringLiteral("SELECT COUNT(*) FROM tbl_user WHERE userActive IN(1,-1)")));

    // Closing unloads the window and refills the computer list.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag) VALUES ('ZZ-1')"));
    // A new row is a pending change: the close box asks before it drops it.
    if (adding)
        s.ctx.messages.expect(MsgAnswer::Yes);
    w->close();
    // The closed window is deleted later, from the event loop, so the pointer has to be polled and
    // not checked once. The same holds wherever a test waits for the window to go.
    QTRY_VERIFY(!w);
    QVERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compDetail")));
    QVERIFY(list.list.keys().contains(QStringLiteral("ZZ-1")));
}

void TestCompDetail::editModesWithoutALinkOpenNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" no computer list"))) << e << "EditMode";
        QTest::newRow(qPrintable(e + QStringLiteral(" no ticket window"))) << e << "EventEditMode";
    }
}

void TestCompDetail::editModesWithoutALinkOpenNothing()
{
    QFETCH(QString, mode);
    CV_COMPUTER_SESSION(s);
    // Neither a CompList nor a TicketWindow is built in this test, so both modes find no source
    // for a tag and end in the same message.
    s.ctx.messages.expect(MsgAnswer::Ok);
    QVERIFY(!openDetail(s, mode));
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("No selection was made.")});
    QTRY_VERIFY(!ctl::isFormLoaded(QStringLiteral("frm_compDetail")));
    // The window made for the opening is gone again.
    QTRY_VERIFY(!anyComputerWindow());
}

void TestCompDetail::savingThreeFieldsWritesOneBlock()
{
    CV_COMPUTER_SESSION(s);
    CompList list(s);

    // Added: no history at all.
    QPointer<frm_compDetail> w = openDetail(s, QStringLiteral("AddMode"));
    w->txt_compTag->setText(QStringLiteral("NEW-1"));
    w->txt_compSN->setText(QStringLiteral("SN-1"));
    w->txt_compRAM->setText(QStringLiteral("512"));
    w->cmd_close->click();
    QTRY_VERIFY(!w);
    // No name was typed: the save takes the tag as the name of a new computer.
    QCOMPARE(value(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'NEW-1'")), QStringLiteral("NEW-1"));
    // Setting first values on an added computer is not recorded as a change, so the column stays
    // Null and not empty text.
    QCOMPARE(history(s, QStringLiteral("NEW-1")), QStringLiteral("<Null>"));
    QVERIFY(list.list.keys().contains(QStringLiteral("NEW-1")));

    // Three fields: one changed, one filled for the first time, one cleared.
    w = editComputer(s, list, QStringLiteral("NEW-1"));
    QVERIFY(w);
    w->txt_compRAM->setText(QStringLiteral("1024"));
    w->txt_compMfgDate->setText(QStringLiteral("1/31/2003"));
    w->txt_compSN->clear();
    // verifyOneBlock accepts a stamp equal to the text of either moment, so both are taken as
    // close to the click as possible, with no other work in between.
    const QDateTime from = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime to = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    const QString first = history(s, QStringLiteral("NEW-1"));
    // In the table's column order: serial number, RAM, manufacture date.
    verifyOneBlock(first, from, to,
                   caption(s, QStringLiteral("compSN")) + QStringLiteral(": SN-1 --> \r\n")
                       + caption(s, QStringLiteral("compRAM")) + QStringLiteral(": 512 --> 1024\r\n")
                       + caption(s, QStringLiteral("compMfgDate")) + QStringLiteral(":  --> 1/31/2003\r\n"));
    // A cleared box is stored as Null, not as an empty text; the history line above shows it as
    // nothing after the arrow.
    QCOMPARE(value(s, QStringLiteral("SELECT compSN FROM Computer WHERE compTag = 'NEW-1'")), QStringLiteral("<Null>"));

    // Saved without a change: the history stays as it was, byte for byte.
    w = editComputer(s, list, QStringLiteral("NEW-1"));
    w->cmd_close->click();
    QTRY_VERIFY(!w);
    QCOMPARE(history(s, QStringLiteral("NEW-1")), first);

    // The next block follows after one empty line, its queued lines before the changes.
    w = editComputer(s, list, QStringLiteral("NEW-1"));
    // Queues a line the way the removal of a drive does, without needing a drive; only its place
    // in the block matters here.
    w->appendPendingHistory(QStringLiteral("Removed Computer Disk Drive D:\r\n"));
    w->txt_compRAM->setText(QStringLiteral("2048"));
    const QDateTime from2 = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime to2 = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    const QString both = history(s, QStringLiteral("NEW-1"));
    QVERIFY(both.startsWith(first + QStringLiteral("\r\n")));
    // The 2 skips the "\r\n" that forms the empty line between the blocks. The header pattern is
    // anchored to the start of the text, so the second block has to begin exactly here.
    verifyOneBlock(both.mid(first.size() + 2), from2, to2,
                   QStringLiteral("Removed Computer Disk Drive D:\r\n") + caption(s, QStringLiteral("compRAM"))
                       + QStringLiteral(": 1024 --> 2048\r\n"));
}

void TestCompDetail::renameCarriesEveryReference_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldTag");
    QTest::addColumn<QString>("newTag");
    // In the letter case row the old and the new tag differ only in case, so a search that ignores
    // case could take the computer itself for another holder of the tag. In the apostrophe row
    // both tags contain the character that ends an SQL text literal, so each statement of the
    // rename has to quote them properly.
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" new tag"))) << e << "PC-7" << "WS-0007";
        QTest::newRow(qPrintable(e + QStringLiteral(" letter case"))) << e << "pc-7" << "PC-7";
        QTest::newRow(qPrintable(e + QStringLiteral(" apostrophe"))) << e << "O'Hara-1" << "O'Hara-2";
    }
}

void TestCompDetail::renameCarriesEveryReference()
{
    QFETCH(QString, oldTag);
    QFETCH(QString, newTag);
    CV_COMPUTER_SESSION(s);
    addComputerWithReferences(s, oldTag);
    CompList list(s);

    QPointer<frm_compDetail> w = editComputer(s, list, oldTag);
    QVERIFY(w);
    w->txt_compTag->setText(newTag);
    w->cmd_close->click();
    // Checked before the wait for the window, so that a refused rename fails with the text of its
    // message and not with a timeout.
    QVERIFY2(s.ctx.messages.texts().isEmpty(), qPrintable(s.ctx.messages.texts().join(QLatin1Char('|'))));
    QTRY_VERIFY(!w);
    QCOMPARE(referenceTags(s), QStringList(6, newTag));
    QCOMPARE(value(s, QStringLiteral("SELECT compTag FROM Computer WHERE compName = 'BOX'")), newTag);
    // Only the end is compared, because the block starts with a time stamp that this test does not
    // bracket. For the first row the text ends in "PC-7 --> WS-0007" after the caption.
    QVERIFY(history(s, newTag).endsWith(caption(s, QStringLiteral("compTag")) + QStringLiteral(": ") + oldTag
                                        + QStringLiteral(" --> ") + newTag + QStringLiteral("\r\n")));
}

void TestCompDetail::renameOntoATakenTagChangesNothingAndRetriesOnce()
{
    CV_COMPUTER_SESSION(s);
    addComputerWithReferences(s, QStringLiteral("PC-7"));
    CompList list(s);
    // Kept to prove later that the computer already holding the tag was not written to either.
    const QString takenHistory = history(s, QStringLiteral("PC-0001"));

    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-7"));
    w->appendPendingHistory(QStringLiteral("Removed Peripheral Tagged PR-9\r\n"));
    w->txt_compTag->setText(QStringLiteral("PC-0001"));
    w->txt_compName->setText(QStringLiteral("CRATE"));
    // The box asks whether to cancel the update and close the form, so No keeps the window open
    // with the edit in it.
    s.ctx.messages.expect(MsgAnswer::No);
    w->cmd_close->click();
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    const ctl::Prompt &box = s.ctx.messages.prompts().first();
    QVERIFY2(box.text.startsWith(QStringLiteral("3022\n\n")) && box.text.endsWith(ProblemQuestion), qPrintable(box.text));
    QCOMPARE(box.buttons, ctl::MsgButtons::YesNo);
    // Button2 of a Yes/No box is No, so pressing Enter without reading keeps the edit instead of
    // dropping it.
    QCOMPARE(box.defaultButton, ctl::MsgDefault::Button2);
    // Nothing moved: every reference, both computers and their histories.
    QCOMPARE(referenceTags(s), QStringList(6, QStringLiteral("PC-7")));
    QCOMPARE(value(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'PC-7'")), QStringLiteral("BOX"));
    QCOMPARE(history(s, QStringLiteral("PC-7")), QStringLiteral("<Null>"));
    QCOMPARE(history(s, QStringLiteral("PC-0001")), takenHistory);
    // The edit is still there, to be corrected.
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->txt_compTag->text(), QStringLiteral("PC-0001"));
    // The tag is on the first page, which has to be in front for the user to correct it.
    QCOMPARE(w->tab_compDetail->currentIndex(), 0);

    // PC-8 is free, so the second attempt goes through. It starts from the state the refused save
    // left behind, which is where a half-done rename or a line queued twice would show.
    w->txt_compTag->setText(QStringLiteral("PC-8"));
    const QDateTime from = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime to = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    QCOMPARE(referenceTags(s), QStringList(6, QStringLiteral("PC-8")));
    // One block: the queued line once, each change once, and never the history itself.
    verifyOneBlock(history(s, QStringLiteral("PC-8")), from, to,
                   QStringLiteral("Removed Peripheral Tagged PR-9\r\n") + caption(s, QStringLiteral("compTag"))
                       + QStringLiteral(": PC-7 --> PC-8\r\n") + caption(s, QStringLiteral("compName"))
                       + QStringLiteral(": BOX --> CRATE\r\n"));
}

void TestCompDetail::twoWorkstationsEditingOneComputer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("theirColumn");
    QTest::addColumn<bool>("refused");
    // The window edits compSN in both cases. Another writer changing compSN collides with it,
    // while a change to compModel leaves room for both.
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" same field"))) << e << "compSN" << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" other field"))) << e << "compModel" << false;
    }
}

void TestCompDetail::twoWorkstationsEditingOneComputer()
{
    QFETCH(QString, theirColumn);
    QFETCH(bool, refused);
    CV_COMPUTER_SESSION(s);
    // Known starting values make the old half of the history line predictable (SN-0), and the Null
    // history lets the text start with the other writer's block.
    s.backEnd(QStringLiteral("UPDATE Computer SET compSN = 'SN-0', compModel = 'M-0', compHistory = NULL "
                             "WHERE compTag = 'PC-0001'"));
    CompList list(s);
    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-0001"));
    // A plain pointer into the window: it is read again only in the refused case, where the window
    // is still open. After a successful save it would dangle.
    auto *serial = w->findChild<QLineEdit *>(QStringLiteral("txt_compSN"));
    serial->setText(QStringLiteral("MINE"));

    // The other workstation saves the same computer through its own connection, with
    // the history block its own window writes.
    {
        // This has to happen after the window has loaded the row and before it saves, so that the
        // values the window started from are out of date by the time it writes.
        db::Recordset other;
        other.open(QStringLiteral("SELECT * FROM Computer WHERE compTag = 'PC-0001'"), s.backEndConnection(),
                   db::adOpenKeyset, db::adLockOptimistic);
        other.field(theirColumn).setValue(QStringLiteral("THEIRS"));
        other.field(QStringLiteral("compHistory")).setValue(QStringLiteral("THEIR BLOCK\r\n"));
        other.update();
    }

    if (refused)
        s.ctx.messages.expect(MsgAnswer::No);
    w->cmd_close->click();
    const QString theirs = value(s, QStringLiteral("SELECT %1 FROM Computer WHERE compTag = 'PC-0001'").arg(theirColumn));
    QCOMPARE(theirs, QStringLiteral("THEIRS"));
    if (refused) {
        // value(0) yields an empty prompt when no box was shown, so the check below fails with a
        // message instead of reading past the end of the list.
        const QString text = s.ctx.messages.prompts().value(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("-2147217864\n\n")) && text.endsWith(ProblemQuestion), qPrintable(text));
        // Theirs is kept, mine is still in the window to be saved or dropped.
        QCOMPARE(history(s, QStringLiteral("PC-0001")), QStringLiteral("THEIR BLOCK\r\n"));
        QVERIFY(w && w->isVisible());
        QCOMPARE(serial->text(), QStringLiteral("MINE"));
        // The refused save must leave the edit in progress, otherwise a later attempt would find
        // nothing to write.
        QCOMPARE(w->dataControl().editMode(), db::adEditInProgress);
        return;
    }
    // Different fields: both are kept, and so are both blocks.
    QTRY_VERIFY(!w);
    QCOMPARE(value(s, QStringLiteral("SELECT compSN FROM Computer WHERE compTag = 'PC-0001'")), QStringLiteral("MINE"));
    const QString both = history(s, QStringLiteral("PC-0001"));
    // Both sides wrote the history column, yet that is not treated as a conflict. The window had
    // loaded a Null history, so their block can stand first only if the save appends to the text
    // stored now and not to the text it loaded.
    QVERIFY2(both.startsWith(QStringLiteral("THEIR BLOCK\r\n\r\nTIME STAMP: ")), qPrintable(both));
    QVERIFY(both.endsWith(caption(s, QStringLiteral("compSN")) + QStringLiteral(": SN-0 --> MINE\r\n")));
}

void TestCompDetail::dropDownOffersANewValueToItsLookup_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("yes");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" added"))) << e << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" declined"))) << e << false;
    }
}

void TestCompDetail::dropDownOffersANewValueToItsLookup()
{
    QFETCH(bool, yes);
    CV_COMPUTER_SESSION(s);
    CompList list(s);
    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-0001"));
    // The question about a new value comes when the box loses the keyboard focus, and focus moves
    // reliably only in an active window.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The manufacturer and the vendor box are fed from the same Vendor table, so adding a
    // manufacturer has to show up in this count too.
    const int vendors = w->cmb_compVendor->count();

    s.ctx.messages.expect(yes ? MsgAnswer::Yes : MsgAnswer::No);
    w->cmb_compManufacturer->setFocus();
    QTRY_VERIFY(w->cmb_compManufacturer->hasFocus());
    // Emptied first, so that the typed text is the whole value and not an addition to the
    // manufacturer already stored.
    w->cmb_compManufacturer->setText(QString());
    // A 26th character is cut while typing.
    QTest::keyClicks(w->cmb_compManufacturer->lineEdit(), QStringLiteral("Zenith Works Incorporated!"));
    // 6 + 1 + 5 + 1 + 12 = 25 characters are kept; the exclamation mark was the 26th.
    QCOMPARE(w->cmb_compManufacturer->currentText(), QStringLiteral("Zenith Works Incorporated"));
    // Leaving the box is what raises the question, so its answer had to be queued before this key.
    QTest::keyClick(w->cmb_compManufacturer, Qt::Key_Tab);
    QCOMPARE(s.ctx.messages.texts().value(0),
             QStringLiteral("'Zenith Works Incorporated' is not registered %1 in Corvane.  Would you like to add Zenith "
                            "Works Incorporated?")
                 .arg(caption(s, QStringLiteral("compManufacturer"))));
    const QString stored =
        value(s, QStringLiteral("SELECT vendActive FROM Vendor WHERE Vendor = 'Zenith Works Incorporated'"));
    if (yes) {
        // The flag can read back as a number or as a boolean, so both texts count as active.
        QVERIFY(stored == QLatin1String("1") || stored == QLatin1String("true"));
        QVERIFY(w->cmb_compManufacturer->findRow(QStringLiteral("Zenith Works Incorporated")) >= 0);
        QCOMPARE(w->cmb_compVendor->count(), vendors + 1);
        QVERIFY(w->cmb_compVendor->findRow(QStringLiteral("Zenith Works Incorporated")) >= 0);
        // Taken by the row and saved with it.
        w->cmd_close->click();
        QTRY_VERIFY(!w);
        QCOMPARE(value(s, QStringLiteral("SELECT compManufacturer FROM Computer WHERE compTag = 'PC-0001'")),
                 QStringLiteral("Zenith Works Incorporated"));
    } else {
        // After No the value is neither added to the lookup nor left in the box, so a save could
        // not store an unregistered manufacturer.
        QCOMPARE(stored, QStringLiteral("<no row>"));
        QCOMPARE(w->cmb_compManufacturer->currentText(), QString());
        QCOMPARE(w->cmb_compVendor->count(), vendors);
    }
}

void TestCompDetail::tagIsRequired_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    // Both buttons save, so both have to refuse a computer without a tag. They differ only in what
    // follows a successful save.
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" Add/Close"))) << e << "cmd_close";
        QTest::newRow(qPrintable(e + QStringLiteral(" Add"))) << e << "cmd_add";
    }
}

void TestCompDetail::tagIsRequired()
{
    QFETCH(QString, button);
    CV_COMPUTER_SESSION(s);
    const QString before = value(s, QStringLiteral("SELECT COUNT(*) FROM Computer"));
    QPointer<frm_compDetail> w = openDetail(s, QStringLiteral("AddMode"));
    w->txt_compName->setText(QStringLiteral("NAMELESS"));
    // Moves away from the first page, so that finding it in front again after the refusal proves
    // that the window went back to the tag.
    w->tab_compDetail->setCurrentIndex(1);
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->findChild<QPushButton *>(button)->click();
    const ctl::Prompt &box = s.ctx.messages.prompts().value(0);
    QCOMPARE(box.text, caption(s, QStringLiteral("compTag")) + QStringLiteral(" is a required field."));
    QCOMPARE(box.icon, ctl::MsgIcon::Information);
    QCOMPARE(value(s, QStringLiteral("SELECT COUNT(*) FROM Computer")), before);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->tab_compDetail->currentIndex(), 0);
    QCOMPARE(w->txt_compName->text(), QStringLiteral("NAMELESS"));

    // With a tag, Add saves and starts the next computer; Add/Close saves and closes.
    w->txt_compTag->setText(QStringLiteral("NEW-2"));
    w->findChild<QPushButton *>(button)->click();
    QCOMPARE(value(s, QStringLiteral("SELECT compName FROM Computer WHERE compTag = 'NEW-2'")), QStringLiteral("NAMELESS"));
    if (button == QLatin1String("cmd_add")) {
        QVERIFY(w && w->isVisible());
        // An empty tag together with adEditAdd shows that a fresh row was started, not that the
        // saved one is still being edited.
        QCOMPARE(w->txt_compTag->text(), QString());
        QCOMPARE(w->dataControl().editMode(), db::adEditAdd);
        QVERIFY(w->cmd_suggest->isEnabled());
    } else {
        QTRY_VERIFY(!w);
    }
}

void TestCompDetail::warrantyExpiry_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("expires");
    // These rows name a single engine because nothing is saved; only the date shown is checked.
    // January 31 plus one month would be February 31, so the result falls back to the last day of
    // the month: 2/28 in 2003 and 2/29 in the leap year 2004.
    QTest::newRow("shorter month") << "sqlite" << "1/31/2003" << "1" << "2/28/2003";
    QTest::newRow("leap year") << "sqlite" << "1/31/2004" << "1" << "2/29/2004";
    QTest::newRow("a year") << "sqlite" << "3/15/2003" << "12" << "3/15/2004";
    QTest::newRow("no date") << "sqlite" << "" << "12" << "";
    QTest::newRow("no number") << "sqlite" << "1/31/2003" << "abc" << "";
}

void TestCompDetail::warrantyExpiry()
{
    QFETCH(QString, made);
    QFETCH(QString, months);
    QFETCH(QString, expires);
    CV_COMPUTER_SESSION(s);
    QPointer<frm_compDetail> w = openDetail(s, QStringLiteral("AddMode"));
    // Puts a valid expiry into the box first: 6/1/2001 plus one month is 7/1/2001. The rows that
    // expect an empty text then prove that an old result is cleared, not merely that none was ever
    // shown.
    w->txt_compMfgDate->setText(QStringLiteral("6/1/2001"));
    w->txt_compWarrantyLength->setText(QStringLiteral("1"));
    QCOMPARE(w->txt_warrantyExpires->text(), QStringLiteral("7/1/2001"));
    w->txt_compMfgDate->setText(made);
    w->txt_compWarrantyLength->setText(months);
    QCOMPARE(w->txt_warrantyExpires->text(), expires);
    // Shown only, never stored.
    QVERIFY(!w->dataControl().recordset().hasField(QStringLiteral("warrantyExpires")));
}

void TestCompDetail::calendarStepKeysAndLaterWindows()
{
    CV_COMPUTER_SESSION(s);
    CompList list(s);
    // The empty date is where the "+" key starts from and what must still be stored at the end.
    // The empty user is needed for the refusal of the contact card.
    s.backEnd(QStringLiteral("UPDATE Computer SET compUserID = NULL, compMfgDate = NULL WHERE compTag = 'PC-0001'"));
    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-0001"));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // "+" in an empty date box sets today; the key types nothing.
    w->txt_compMfgDate->setFocus();
    QTRY_VERIFY(w->txt_compMfgDate->hasFocus());
    QTest::keyClick(w->txt_compMfgDate, Qt::Key_Plus);
    // Read from the row and not from the box, because the step keys have to reach the data at
    // once, without the box being left first.
    QCOMPARE(w->dataControl().recordset().field(QStringLiteral("compMfgDate")).value().toDate(), QDate::currentDate());
    // One step back from today, which the "+" key has just set, gives yesterday.
    QTest::keyClick(w->txt_compMfgDate, Qt::Key_Minus);
    QCOMPARE(w->dataControl().recordset().field(QStringLiteral("compMfgDate")).value().toDate(),
             QDate::currentDate().addDays(-1));

    // The calendar writes the day picked into the row; Esc while it is shown only
    // closes it.
    w->cmd_compLeaseReturnDateCal->click();
    QVERIFY(w->frame_cal->isVisible());
    QVERIFY(w->frame_cal->isAncestorOf(QApplication::focusWidget()));
    // Sent to the widget holding the focus inside the calendar, as a real key press would be. The
    // row already holds a changed date, so an Esc that got through to the window would ask about
    // cancelling.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!w->frame_cal->isVisible());
    QVERIFY(w && w->isVisible());
    w->cmd_compLeaseReturnDateCal->click();
    // Emitting the signal takes the place of a click on a day. The leap day is a valid date that
    // has to arrive unchanged in both the box and the row.
    emit w->frame_cal->picked(QDate(2004, 2, 29));
    QVERIFY(!w->frame_cal->isVisible());
    QCOMPARE(w->txt_compLeaseReturnDate->text(), QStringLiteral("2/29/2004"));
    QCOMPARE(w->dataControl().recordset().field(QStringLiteral("compLeaseReturnDate")).value().toDate(), QDate(2004, 2, 29));

    // The contact card needs a user; the card and the purchase order come later.
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmd_userInfo->click();
    // Each click needs an answer of its own: the first is refused for want of a user, the second
    // gets past that check. The texts compared below therefore hold both messages in that order.
    s.ctx.messages.expect(MsgAnswer::Ok);
    w->cmb_compUserID->setText(QStringLiteral("guest"));
    w->cmd_userInfo->click();
    QCOMPARE(s.ctx.messages.texts(),
             (QStringList{QStringLiteral("No ") + caption(s, QStringLiteral("compUserID")) + QStringLiteral(" was selected!"),
                          QStringLiteral("This window is not available yet.")}));

    // Esc with a change asks first; No keeps the window and the change.
    s.ctx.messages.expect(MsgAnswer::No);
    // With the calendar closed the key reaches the window itself, which holds unsaved changes and
    // so has to ask.
    QTest::keyClick(w->txt_compMfgDate, Qt::Key_Escape);
    QVERIFY(w && w->isVisible());
    QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("Are you sure you want to cancel this update and close the form?"));
    s.ctx.messages.expect(MsgAnswer::Yes);
    QTest::keyClick(w->txt_compMfgDate, Qt::Key_Escape);
    QTRY_VERIFY(!w);
    // The step keys had put yesterday into the row, but only in memory; cancelling leaves the
    // stored Null.
    QCOMPARE(value(s, QStringLiteral("SELECT compMfgDate FROM Computer WHERE compTag = 'PC-0001'")), QStringLiteral("<Null>"));
}

// A drive deleted on the drives page is gone at once; its line waits for the save,
// which writes it in the same block as the fields changed.
void TestCompDetail::deletedDriveJoinsTheSaveBlock()
{
    CV_COMPUTER_SESSION(s);
    addComputerWithReferences(s, QStringLiteral("PC-7"));
    CompList list(s);
    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-7"));
    // A reference into the window, valid only as long as the window is, so it is not used after
    // the close below.
    hardware::CompDetailLists &lists = w->lists();
    w->tab_compDetail->setCurrentIndex(3);
    const int x = lists.lst_compDrives->findRow(QStringLiteral("X:"), -1, 1, false, true);
    QVERIFY(x >= 0);
    lists.lst_compDrives->setSelectedRow(x);
    s.ctx.messages.expect(MsgAnswer::Yes);
    lists.cmd_deleteDrive->click();
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("Are you sure you wish to delete the selected item(s)?")});
    // The computer had two drives, X: and Y:, and one is left. The count comes from the back-end,
    // so the deletion has not waited for the window's save.
    QCOMPARE(value(s, QStringLiteral("SELECT COUNT(*) FROM ComputerDisk WHERE cdCompTag = 'PC-7'")), QStringLiteral("1"));
    QCOMPARE(lists.lst_compDrives->rowCount(), 1);
    // The line about the drive is so far only pending in the window. If the history were written
    // here already, the save would add a second block.
    QCOMPARE(history(s, QStringLiteral("PC-7")), QStringLiteral("<Null>"));

    w->txt_compName->setText(QStringLiteral("CRATE"));
    const QDateTime from = QDateTime::currentDateTime();
    w->cmd_close->click();
    const QDateTime to = QDateTime::currentDateTime();
    QTRY_VERIFY(!w);
    verifyOneBlock(history(s, QStringLiteral("PC-7")), from, to,
                   QStringLiteral("Removed Computer Disk Drive X:\r\n") + caption(s, QStringLiteral("compName"))
                       + QStringLiteral(": BOX --> CRATE\r\n"));
}

void TestCompDetail::driveAddStoresAChangedTagFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("newTag");
    QTest::addColumn<bool>("stored");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" free tag"))) << e << "WS-0007" << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" taken tag"))) << e << "PC-0001" << false;
    }
}

// The drive dialog finds the computer by its tag, so Add stores a changed tag first,
// as Change/Close would: every reference follows and one block is written, in one
// transaction. A tag another computer holds is refused and nothing moves or opens.
void TestCompDetail::driveAddStoresAChangedTagFirst()
{
    QFETCH(QString, newTag);
    QFETCH(bool, stored);
    CV_COMPUTER_SESSION(s);
    QList<QStringList> opened;
    // Replaces the drive dialog's opener with one that only records its arguments, so no modal
    // dialog has to be handled. This comes after the session macro, which registers the program's
    // own windows.
    s.session->setWindowOpener(QStringLiteral("frm_ComputerDiskDetail"),
                               [&opened](const QStringList &args) { opened << args; });
    addComputerWithReferences(s, QStringLiteral("PC-7"));
    CompList list(s);
    const QString takenHistory = history(s, QStringLiteral("PC-0001"));
    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-7"));
    w->txt_compTag->setText(newTag);
    // Leaves the page of the tag, so that the refused case can prove the window returns to it.
    w->tab_compDetail->setCurrentIndex(3);

    if (!stored)
        s.ctx.messages.expect(MsgAnswer::Ok);
    const QDateTime from = QDateTime::currentDateTime();
    w->lists().cmd_addDrive->click();
    const QDateTime to = QDateTime::currentDateTime();
    QVERIFY(w && w->isVisible());
    if (!stored) {
        const ctl::Prompt box = s.ctx.messages.prompts().value(0);
        QVERIFY2(box.text.startsWith(QStringLiteral("3022\n\n")), qPrintable(box.text));
        // Saving on the way to the drive dialog offers only Ok and no question about closing,
        // since the user did not ask to close the window.
        QCOMPARE(box.buttons, ctl::MsgButtons::OkOnly);
        QCOMPARE(opened, QList<QStringList>{});
        // All six references still name PC-7, so the refused rename has not moved part of them.
        QCOMPARE(referenceTags(s), QStringList(6, QStringLiteral("PC-7")));
        QCOMPARE(history(s, QStringLiteral("PC-7")), QStringLiteral("<Null>"));
        QCOMPARE(history(s, QStringLiteral("PC-0001")), takenHistory);
        // The change stays in the window, the tag in view to be corrected.
        QCOMPARE(w->txt_compTag->text(), newTag);
        QCOMPARE(w->tab_compDetail->currentIndex(), 0);
        return;
    }
    QCOMPARE(s.ctx.messages.texts(), QStringList{});
    // Opened exactly once, and in add mode. A second entry would mean that storing the tag had
    // triggered the opening again.
    QCOMPARE(opened, QList<QStringList>{QStringList{QStringLiteral("AddMode")}});
    QCOMPARE(referenceTags(s), QStringList(6, newTag));
    const QString block = history(s, newTag);
    verifyOneBlock(block, from, to,
                   caption(s, QStringLiteral("compTag")) + QStringLiteral(": PC-7 --> ") + newTag + QStringLiteral("\r\n"));
    // Stored: closing without a further change writes nothing more.
    QCOMPARE(w->cmd_close->text(), QStringLiteral("Change/Close"));
    w->cmd_close->click();
    QTRY_VERIFY(!w);
    // The stored tag has become the window's starting value. Were PC-7 still its old value, this
    // close would write the rename a second time.
    QCOMPARE(history(s, newTag), block);
}

void TestCompDetail::wholeNumbersReadBackUnderGrouping_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ram");
    for (const QString &engine : testdb::engines()) {
        // The numbers have eight and nine digits, and the entry length lies between them. That
        // length limits typing only: a stored number that is longer must still be shown whole,
        // because a shortened one would be saved back.
        QTest::addRow("%s/RAM within its entry length", qPrintable(engine)) << engine << QStringLiteral("16777216");
        QTest::addRow("%s/RAM beyond its entry length", qPrintable(engine)) << engine << QStringLiteral("134217728");
    }
}

// Where the regional settings group digits with a point, the whole numbers of a
// computer show whole and without separators, as the window reads them back: Tab
// passes each without a message, and the save stores the same numbers.
void TestCompDetail::wholeNumbersReadBackUnderGrouping()
{
    QFETCH(QString, ram);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Runs also when a failed check returns early, so the German settings cannot leak into later
    // tests. Being declared before the session, it takes effect only after the session has been
    // destroyed.
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    CV_COMPUTER_SESSION(s);
    CompList list(s);
    // Each of the three numbers checked below has at least four digits, so grouping would show:
    // 1200 would appear as 1.200, which could be read back as a different number or refused.
    s.backEnd(QStringLiteral("UPDATE Computer SET compRAM = %1, compWarrantyLength = 1200, compCPUSpeed = 3000, "
                             "compNoCPUs = 2 WHERE compTag = 'PC-0001'")
                  .arg(ram));
    QPointer<frm_compDetail> w = editComputer(s, list, QStringLiteral("PC-0001"));
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    const std::pair<QLineEdit *, QString> shown[] = {
        {w->txt_compWarrantyLength, QStringLiteral("1200")},
        {w->txt_compCPUSpeed, QStringLiteral("3000")},
        {w->txt_compRAM, ram},
    };
    for (const auto &[box, text] : shown) {
        // A box can take the focus only while its tab page is in front, so the page containing it
        // is looked up instead of assuming where it lies.
        for (int page = 0; page < w->tab_compDetail->count(); ++page)
            if (w->tab_compDetail->widget(page)->isAncestorOf(box))
                w->tab_compDetail->setCurrentIndex(page);
        QCOMPARE(box->text(), text);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab);
        // The focus moving on shows that the box accepted its own text; a box that rejects its
        // entry would hold the focus or show a message.
        QTRY_VERIFY2(!box->hasFocus(), qPrintable(box->objectName()));
    }
    QCOMPARE(s.ctx.messages.texts(), QStringList());

    w->cmd_close->click();
    QTRY_VERIFY(!w);
    // The numbers are read from the back-end after the boxes were entered and left, which is the
    // point where a misread separator would have changed them.
    QCOMPARE(value(s, QStringLiteral("SELECT compRAM FROM Computer WHERE compTag = 'PC-0001'")), ram);
    QCOMPARE(value(s, QStringLiteral("SELECT compWarrantyLength FROM Computer WHERE compTag = 'PC-0001'")),
             QStringLiteral("1200"));
    QCOMPARE(value(s, QStringLiteral("SELECT compCPUSpeed FROM Computer WHERE compTag = 'PC-0001'")),
             QStringLiteral("3000"));
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// The test class is declared in this .cpp, so the moc output included below is needed for its
// slots to be found, and it has to come after the class.
QTEST_MAIN(TestCompDetail)
#include "tst_comp_detail.moc"
