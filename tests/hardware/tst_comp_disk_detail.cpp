/*
 * Exercises the drive dialog of the computer window from the user's side, with every case repeated
 * for each database engine. A test opens a session and builds a DrivePage, then hands openDialog a
 * callback that plays the user while the modal dialog is up. Afterwards it compares up to three
 * places that must agree: the ComputerDisk rows read back by drives(), the letters shown in the
 * window's list, and the change lines pending in newHist. Some tests then close the computer
 * window through verifyWrittenOnChangeClose, which has to come last because the page's window is
 * gone after it.
 */
#include "comp_detail_fixture.h"
#include "drop_down.h"
#include "frm_ComputerDiskDetail.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

using ctl::MsgAnswer;
using hardware::frm_ComputerDiskDetail;

namespace {

// Compared with the whole message text, so any change to the dialog's wording must be repeated
// here.
const QString NotANumber = QStringLiteral("Please insert a numeric value in this field.");

// Every drive of PC-0001 as letter|type|file system|size|free|protected, by letter.
QStringList drives(StartUp &s)
{
    QStringList rows;
    db::Recordset rs;
    // The sort by letter is relied on by callers: they compare whole lists, and one replaces
    // element 0 knowing that it is drive C:.
    rs.open(QStringLiteral("SELECT cdLetter, cdDriveType, cdFS, cdSpace, cdFree, cdProtect FROM ComputerDisk "
                           "WHERE cdCompTag = 'PC-0001' ORDER BY cdLetter"),
            s.backEndConnection());
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.field(i).value();
            // Null gets its own mark, so a column stored as an empty string cannot pass for Null.
            // A drive saved with its letter alone reads "G:|<Null>|<Null>|<Null>|<Null>|true".
            cells << (db::isNull(v) ? QStringLiteral("<Null>") : v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The computer PC-0001 open in the computer window on the page of its drives: the
// drive C: (Fixed, NTFS, 40000 in all, 0 free, not protected), no history yet.
struct DrivePage {
    explicit DrivePage(StartUp &s) : s(s), list(s)
    {
        // Both updates run before the window opens, so that it loads these values. There is no
        // letter in the condition: a second drive inserted before the page is built also gets 0 as
        // its free space.
        s.backEnd(QStringLiteral("UPDATE ComputerDisk SET cdFree = 0 WHERE cdCompTag = 'PC-0001'"));
        // verifyWrittenOnChangeClose counts on this Null when no lines are expected: any history
        // found later was written during the test.
        s.backEnd(QStringLiteral("UPDATE Computer SET compHistory = NULL WHERE compTag = 'PC-0001'"));
        w = editComputer(s, list, QStringLiteral("PC-0001"));
        // The window may not have opened, which a constructor cannot return. Each test therefore
        // checks page.w before it goes on.
        if (w)
            w->tab_compDetail->setCurrentIndex(3);
    }
    // Dereferences w without a check, so it and shownLetters may be used only while the computer
    // window exists.
    ctl::ListControl &driveList() const { return *w->lists().lst_compDrives; }
    QStringList shownLetters() const
    {
        QStringList letters;
        for (int r = 0; r < driveList().rowCount(); ++r)
            letters << driveList().cellText(r, 1);
        return letters;
    }
    // Presses the drive page's Add, or its Edit on the drive of that letter, with
    // `work` as the user of the dialog it opens.
    void openDialog(const QString &editLetter, const std::function<void(frm_ComputerDiskDetail &)> &work)
    {
        // Queued before the click, because the dialog opens and closes inside click(). The
        // callback returns the dialog's result in the place of a real user.
        s.ctx.modals.expect([work](QDialog &d) {
            auto *dialog = qobject_cast<frm_ComputerDiskDetail *>(&d);
            if (!dialog) {
                // QVERIFY would not compile here: it leaves with a plain return, while this lambda
                // has to return an int. Hence the direct call to qFail.
                QTest::qFail("the dialog shown is not the drive dialog", __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            // A check that fails inside work leaves work alone, not the test, which carries on
            // after openDialog. The result is read only afterwards, since it is the buttons
            // clicked in work that settle it.
            work(*dialog);
            return d.result();
        });
        if (editLetter.isEmpty()) {
            w->lists().cmd_addDrive->click();
            return;
        }
        // The row has to be selected before the click, which itself carries no letter and so
        // cannot say which drive is meant.
        driveList().setSelectedRow(driveList().findRow(editLetter, -1, 1, false, true));
        w->lists().cmd_editDrive->click();
    }

    // Kept as a reference, so the session must outlive the page. The tests ensure this by
    // declaring the session first.
    StartUp &s;
    CompList list;
    // A QPointer turns null when the window is destroyed, which is how the closing of the window
    // is detected.
    QPointer<frm_compDetail> w;
};

// Sets all five texts on each call. QStringList::value gives an empty string past the end, so a
// short list clears the rest: {"E:"} sets the letter and empties type, file system, size and free
// space.
void fill(frm_ComputerDiskDetail &d, const QStringList &values, bool protect)
{
    d.txt_cdLetter->setText(values.value(0));
    d.cmb_cdDriveType->setText(values.value(1));
    d.cmb_cdFS->setText(values.value(2));
    d.txt_cdSpace->setText(values.value(3));
    d.txt_cdFree->setText(values.value(4));
    d.chk_cdProtect->setChecked(protect);
}

// The computer's save writes the queued lines as one block of its history.
void verifyWrittenOnChangeClose(StartUp &s, DrivePage &page, const QString &lines)
{
    // The two times enclose the click, so the time in the history block can be checked against a
    // range instead of an exact value.
    const QDateTime from = QDateTime::currentDateTime();
    page.w->cmd_close->click();
    const QDateTime to = QDateTime::currentDateTime();
    // Retried while events are processed, because the window need not be destroyed by the time
    // click() returns.
    QTRY_VERIFY(!page.w);
    const QString written = history(s, QStringLiteral("PC-0001"));
    // With no lines the history must still be the Null set by DrivePage, not an empty block or a
    // block with a heading only.
    if (lines.isEmpty())
        QCOMPARE(written, QStringLiteral("<Null>"));
    else
        verifyOneBlock(written, from, to, lines);
}

}

// Qt Test calls the slot with the _data suffix first and then runs the slot of the same name once
// for each row it added. A renamed test needs its data slot renamed with it.
class TestCompDiskDetail : public QObject {
    Q_OBJECT

private slots:
    // Pins the default locale, so numbers such as 120.5 do not depend on the regional settings of
    // the machine wherever that locale is used.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void addingDrives_data();
    void addingDrives();
    void editingADrive_data();
    void editingADrive();
    void refusedStoreHandsOverNoLine_data();
    void refusedStoreHandsOverNoLine();
    void letterIsRequired_data();
    void letterIsRequired();
    void numbersAreCheckedOnLeaving_data();
    void numbersAreCheckedOnLeaving();
    void typingStopsAtTheColumnWidth_data();
    void typingStopsAtTheColumnWidth();
    void cancelAndEscKeepTheDrivesAdded_data() { testdb::addEngineRows(); }
    void cancelAndEscKeepTheDrivesAdded();
};

void TestCompDiskDetail::addingDrives_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("third"); // letter, type, file system, size, free
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("stored");
    for (const QString &e : testdb::engines()) {
        // A line reads "label: old --> new". A new drive has no old value, which leaves two spaces
        // before the arrow. The check box adds no line in either row, although true is stored.
        QTest::addRow("%s, the letter alone", qPrintable(e))
            << e << QStringList{"G:"} << "Drive Letter:  --> G:\r\n" << "G:|<Null>|<Null>|<Null>|<Null>|true";
        // Lines after the first carry the drive's letter. The size of 0 does get a line here: on a
        // new drive an entered 0 differs from nothing entered.
        QTest::addRow("%s, every field", qPrintable(e))
            << e << QStringList{"G:", "Network", "SMB", "0", "120.5"}
            << "Drive Letter:  --> G:\r\nDrive G: Drive Type:  --> Network\r\nDrive G: File System:  --> SMB\r\n"
               "Drive G: Total Space:  --> 0\r\nDrive G: Free Space:  --> 120.5\r\n"
            << "G:|Network|SMB|0|120.5|true";
    }
}

// Two drives stored with Add and a third with "Add/Close": all three protected, the
// drive list refilled after each, and lines for the third one only, which reach the
// computer's history with its next "Change/Close".
void TestCompDiskDetail::addingDrives()
{
    QFETCH(QStringList, third);
    QFETCH(QString, lines);
    QFETCH(QString, stored);
    CV_COMPUTER_SESSION(s);
    DrivePage page(s);
    QVERIFY(page.w);

    page.openDialog(QString(), [&](frm_ComputerDiskDetail &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Computer Disk Details"));
        QCOMPARE(d.frm_computerDisk->title(), QStringLiteral("Computer Disk Details"));
        QCOMPARE((QStringList{d.lbl_cdLetter->text(), d.lbl_cdDriveType->text(), d.lbl_cdFS->text(),
                              d.lbl_cdSpace->text(), d.lbl_cdFree->text(), d.chk_cdProtect->text()}),
                 (QStringList{"Drive Letter", "Drive Type", "File System", "Total Space", "Free Space", "Protected"}));
        QCOMPARE(d.cmd_close->text(), QStringLiteral("Add/Close"));
        QVERIFY(d.cmd_add->isVisible());
        QVERIFY(!d.txt_cdCompTag->isVisible());
        QCOMPARE(d.txt_cdCompTag->text(), QStringLiteral("PC-0001"));
        // Read before the first fill, so this is the dialog's own default for a new drive.
        QVERIFY(d.chk_cdProtect->isChecked());
        // The values already stored, each once.
        QCOMPARE(d.cmb_cdDriveType->listCount(), 1);
        QCOMPARE(d.cmb_cdDriveType->columnText(0, 0), QStringLiteral("Fixed"));
        QCOMPARE(d.cmb_cdFS->listCount(), 1);
        QCOMPARE(d.cmb_cdFS->columnText(0, 0), QStringLiteral("NTFS"));

        for (const QString &letter : {QStringLiteral("E:"), QStringLiteral("F:")}) {
            fill(d, {letter, QStringLiteral("Removable")}, true);
            d.cmd_add->click();
            // The list in the window behind must already show the drive while the dialog is still
            // open, not only once it has closed.
            QVERIFY(page.shownLetters().contains(letter));
            QVERIFY(d.isVisible());
            // Add leaves the dialog ready for the next drive, with the letter emptied and the
            // protection ticked.
            QCOMPARE(d.txt_cdLetter->text(), QString());
            QVERIFY(d.chk_cdProtect->isChecked());
        }
        // Two drives are stored by now and neither has queued a line. Checking before the third is
        // entered shows that the later lines come from "Add/Close".
        QCOMPARE(page.w->newHist, QString());
        fill(d, third, true);
        d.cmd_close->click();
        QVERIFY(!d.isVisible());
    });

    // Without this a dialog that never opened would go unnoticed, since all the checks in the
    // callback would simply not have run.
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.prompts().isEmpty());
    QCOMPARE(drives(s), (QStringList{"C:|Fixed|NTFS|40000|0|false", "E:|Removable|<Null>|<Null>|<Null>|true",
                                     "F:|Removable|<Null>|<Null>|<Null>|true", stored}));
    QCOMPARE(page.shownLetters(), (QStringList{"C:", "E:", "F:", third.first()}));
    // Must be read before the window closes, because page.w is null afterwards.
    QCOMPARE(page.w->newHist, lines);
    verifyWrittenOnChangeClose(s, page, lines);
}

void TestCompDiskDetail::editingADrive_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("entered"); // letter, type, file system, size, free
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("stored");
    const QStringList same{"C:", "Fixed", "NTFS", "40000", "0"};
    // Builds an entry that differs from the stored drive in one field, counted from 0: with(3,
    // "512.5") gives C:, Fixed, NTFS, 512.5, 0.
    const auto with = [&same](int field, const QString &value) {
        QStringList entered = same;
        entered[field] = value;
        return entered;
    };
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, nothing changed", qPrintable(e)) << e << same << false << "" << "C:|Fixed|NTFS|40000|0|false";
        // When the letter changes too, the lines after it name the drive by its new letter: the
        // file system line says "Drive D:", not "Drive C:".
        QTest::addRow("%s, letter and file system", qPrintable(e))
            << e << QStringList{"D:", "Fixed", "FAT32", "40000", "0"} << false
            << "Drive Letter: C: --> D:\r\nDrive D: File System: NTFS --> FAT32\r\n" << "D:|Fixed|FAT32|40000|0|false";
        // A difference in case alone counts as a change, both for the line and for what is stored.
        // The drive type row below holds the same rule for a drop-down.
        QTest::addRow("%s, letter case", qPrintable(e))
            << e << with(0, "c:") << false << "Drive Letter: C: --> c:\r\n" << "c:|Fixed|NTFS|40000|0|false";
        QTest::addRow("%s, drive type case", qPrintable(e))
            << e << with(1, "fixed") << false << "Drive C: Drive Type: Fixed --> fixed\r\n"
            << "C:|fixed|NTFS|40000|0|false";
        // An emptied text is stored as Null, and its line ends with the space that follows the
        // arrow.
        QTest::addRow("%s, drive type emptied", qPrintable(e))
            << e << with(1, "") << false << "Drive C: Drive Type: Fixed --> \r\n" << "C:|<Null>|NTFS|40000|0|false";
        QTest::addRow("%s, size changed", qPrintable(e))
            << e << with(3, "512.5") << false << "Drive C: Total Space: 40000 --> 512.5\r\n"
            << "C:|Fixed|NTFS|512.5|0|false";
        // Emptying 40000 is a change and gives a line, unlike emptying the stored 0 in the next
        // row.
        QTest::addRow("%s, size emptied", qPrintable(e))
            << e << with(3, "") << false << "Drive C: Total Space: 40000 --> \r\n" << "C:|Fixed|NTFS|<Null>|0|false";
        // Empty reads as 0, so a stored 0 emptied is no change, though it is stored as Null.
        QTest::addRow("%s, free space 0 emptied", qPrintable(e))
            << e << with(4, "") << false << "" << "C:|Fixed|NTFS|40000|<Null>|false";
        // The line spells the values False and True, while the row read back from the table has
        // them in lower case.
        QTest::addRow("%s, protected", qPrintable(e))
            << e << same << true << "Drive C: Protected: False --> True\r\n" << "C:|Fixed|NTFS|40000|0|true";
    }
}

// The drive is stored at once; its change lines wait in the computer window and are
// written in the computer's history block by its "Change/Close".
void TestCompDiskDetail::editingADrive()
{
    QFETCH(QStringList, entered);
    QFETCH(bool, protect);
    QFETCH(QString, lines);
    QFETCH(QString, stored);
    CV_COMPUTER_SESSION(s);
    DrivePage page(s);
    QVERIFY(page.w);

    page.openDialog(QStringLiteral("C:"), [&](frm_ComputerDiskDetail &d) {
        QCOMPARE(d.cmd_close->text(), QStringLiteral("Change/Close"));
        QVERIFY(!d.cmd_add->isVisible());
        // Shows that the dialog loaded the stored drive before fill overwrites it. The free space
        // of 0 comes from DrivePage.
        QCOMPARE((QStringList{d.txt_cdLetter->text(), d.cmb_cdDriveType->currentText(), d.cmb_cdFS->currentText(),
                              d.txt_cdSpace->text(), d.txt_cdFree->text()}),
                 (QStringList{"C:", "Fixed", "NTFS", "40000", "0"}));
        QVERIFY(!d.chk_cdProtect->isChecked());
        fill(d, entered, protect);
        d.cmd_close->click();
        QVERIFY(!d.isVisible());
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.prompts().isEmpty());
    QCOMPARE(drives(s), QStringList{stored});
    // The letter is the part before the first bar, so "D:|Fixed|FAT32|40000|0|false" means the
    // refilled list must show D: alone.
    QCOMPARE(page.shownLetters(), QStringList{stored.section(QLatin1Char('|'), 0, 0)});
    QCOMPARE(page.w->newHist, lines);
    verifyWrittenOnChangeClose(s, page, lines);
}

void TestCompDiskDetail::refusedStoreHandsOverNoLine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("number");
    for (const QString &e : testdb::engines()) {
        for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
            const char *word = answer == MsgAnswer::No ? "kept open" : "dropped";
            // The answer travels as an int to match the column's declared type, and the test casts
            // it back to MsgAnswer.
            QTest::addRow("%s, a new drive on a letter taken, %s", qPrintable(e), word)
                << e << "added" << int(answer) << "3022";
            QTest::addRow("%s, a drive moved to a letter taken, %s", qPrintable(e), word)
                << e << "moved" << int(answer) << "3022";
            QTest::addRow("%s, a drive another workstation changed, %s", qPrintable(e), word)
                << e << "theirs" << int(answer) << "-2147217864";
        }
    }
}

// A store the back-end refuses is reported with its number and description, and the
// user chooses: No keeps the dialog open with what was entered, Yes drops it. Either
// way no line reaches the computer's pending history and no drive changes.
void TestCompDiskDetail::refusedStoreHandsOverNoLine()
{
    QFETCH(QString, refusal);
    QFETCH(int, answer);
    QFETCH(QString, number);
    CV_COMPUTER_SESSION(s);
    // Inserted before the page is built, so the window lists both drives. It gives "moved" a
    // letter to collide with, while "added" collides with C: itself.
    s.backEnd(QStringLiteral("INSERT INTO ComputerDisk (cdCompTag, cdLetter, cdFS) VALUES ('PC-0001', 'D:', 'FAT')"));
    DrivePage page(s);
    QVERIFY(page.w);
    // Taken after DrivePage has made its updates, so they are not mistaken for an effect of the
    // refused store.
    const QStringList before = drives(s);
    const QStringList entered = refusal == QLatin1String("added") ? QStringList{"C:", "Fixed", "exFAT"}
                                : refusal == QLatin1String("moved") ? QStringList{"D:", "Fixed", "exFAT", "40000", "0"}
                                                                    : QStringList{"C:", "Fixed", "exFAT", "40000", "0"};
    QStringList expected = before;
    if (refusal == QLatin1String("theirs")) {
        // The other workstation's ReFS must survive. Finding exFAT here would mean that the dialog
        // had overwritten a change it never saw.
        expected[0] = QStringLiteral("C:|Fixed|ReFS|40000|0|false");
    }

    page.openDialog(refusal == QLatin1String("added") ? QString() : QStringLiteral("C:"), [&](frm_ComputerDiskDetail &d) {
        fill(d, entered, false);
        // Done while the dialog is open, after it has loaded C: with NTFS. The row then differs
        // from what the dialog read, which is what makes the save fail.
        if (refusal == QLatin1String("theirs"))
            s.backEnd(QStringLiteral("UPDATE ComputerDisk SET cdFS = 'ReFS' WHERE cdCompTag = 'PC-0001' AND cdLetter = 'C:'"));
        // The answer has to be queued before the click, since the message is raised and answered
        // inside it.
        s.ctx.messages.expect(MsgAnswer(answer));
        d.cmd_close->click();
        QCOMPARE(s.ctx.messages.prompts().size(), 1);
        const ctl::Prompt &box = s.ctx.messages.prompts().first();
        // Only the ends are compared: the number with a blank line, such as "3022\n\n", and the
        // closing question. The description between them is left open.
        QVERIFY2(box.text.startsWith(number + QStringLiteral("\n\n")) && box.text.endsWith(ProblemQuestion),
                 qPrintable(box.text));
        QCOMPARE(box.buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(box.icon, ctl::MsgIcon::Exclamation);
        // The second of the Yes and No buttons is the default, so confirming without a choice
        // keeps what was entered.
        QCOMPARE(box.defaultButton, ctl::MsgDefault::Button2);
        QCOMPARE(page.w->newHist, QString());
        QCOMPARE(drives(s), expected);
        // This return leaves the callback only. The checks after openDialog still run for both
        // answers.
        if (MsgAnswer(answer) == MsgAnswer::Yes) {
            QVERIFY(!d.isVisible());
            return;
        }
        // Still open with what was entered, to be corrected or cancelled.
        QVERIFY(d.isVisible());
        QCOMPARE(d.txt_cdLetter->text(), entered.first());
        QCOMPARE(d.cmb_cdFS->currentText(), QStringLiteral("exFAT"));
        // Cancel must not ask again: the count of prompts is compared with 1 once more after the
        // dialog has closed.
        d.cmd_cancel->click();
        QVERIFY(!d.isVisible());
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(drives(s), expected);
    QCOMPARE(page.w->newHist, QString());
    verifyWrittenOnChangeClose(s, page, QString());
}

void TestCompDiskDetail::letterIsRequired_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("editLetter"); // empty: a new drive
    QTest::addColumn<QString>("button");
    for (const QString &e : testdb::engines()) {
        // The button is given by its object name and looked up with findChild, so renaming the
        // widget breaks these rows at run time, not when compiling.
        QTest::addRow("%s, Add", qPrintable(e)) << e << "" << "cmd_add";
        QTest::addRow("%s, Add/Close", qPrintable(e)) << e << "" << "cmd_close";
        QTest::addRow("%s, Change/Close, letter emptied", qPrintable(e)) << e << "C:" << "cmd_close";
    }
}

// Without a letter nothing is stored: the label's caption names the field, and the
// dialog stays open for the letter.
void TestCompDiskDetail::letterIsRequired()
{
    QFETCH(QString, editLetter);
    QFETCH(QString, button);
    CV_COMPUTER_SESSION(s);
    DrivePage page(s);
    QVERIFY(page.w);
    const QStringList before = drives(s);

    page.openDialog(editLetter, [&](frm_ComputerDiskDetail &d) {
        // All but the letter and the free space is filled in, so the missing letter is what the
        // message must be about. The file system checked below shows that the refusal cleared
        // nothing.
        fill(d, {QString(), QStringLiteral("Fixed"), QStringLiteral("FAT32"), QStringLiteral("100")}, true);
        s.ctx.messages.expect(MsgAnswer::Ok);
        d.findChild<QPushButton *>(button)->click();
        QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("Drive Letter is a required field.")});
        QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::None);
        QVERIFY(d.isVisible());
        QCOMPARE(d.cmb_cdFS->currentText(), QStringLiteral("FAT32"));
        d.cmd_cancel->click();
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    // For the edited drive this also shows that the emptied letter and the new FAT32 did not reach
    // the table.
    QCOMPARE(drives(s), before);
    QCOMPARE(page.w->newHist, QString());
}

void TestCompDiskDetail::numbersAreCheckedOnLeaving_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("refused");
    for (const QString &e : testdb::engines()) {
        for (const char *box : {"txt_cdSpace", "txt_cdFree"}) {
            // "12x" begins with digits, so a check that accepted a leading number would let it
            // through. The Cancel row types the same text and expects no message.
            QTest::addRow("%s, %s, no number, to the save", qPrintable(e), box) << e << box << "12x" << "cmd_close" << true;
            QTest::addRow("%s, %s, no number, to Add", qPrintable(e), box) << e << box << "x" << "cmd_add" << true;
            QTest::addRow("%s, %s, no number, to Cancel", qPrintable(e), box) << e << box << "12x" << "cmd_cancel" << false;
            QTest::addRow("%s, %s, a number", qPrintable(e), box) << e << box << "1.5" << "cmd_close" << false;
        }
    }
}

// Leaving the size or the free space for the save or Add checks the number and keeps
// the focus in the box until it is one (or empty); leaving for Cancel does not.
void TestCompDiskDetail::numbersAreCheckedOnLeaving()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, next);
    QFETCH(bool, refused);
    CV_COMPUTER_SESSION(s);
    DrivePage page(s);
    QVERIFY(page.w);

    page.openDialog(QString(), [&](frm_ComputerDiskDetail &d) {
        // A widget gets the keyboard focus only in the active window, so the focus checks below
        // would fail without this wait.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *numberBox = d.findChild<QLineEdit *>(box);
        numberBox->setFocus();
        QTRY_VERIFY(numberBox->hasFocus());
        // Typed key by key instead of set with fill, so that the box sees a user's edit before it
        // is left.
        QTest::keyClicks(numberBox, typed);
        if (refused)
            s.ctx.messages.expect(MsgAnswer::Ok);
        // Only the focus moves and the button is not clicked, so nothing is saved or added. The
        // message can come from leaving the box alone.
        d.findChild<QPushButton *>(next)->setFocus();
        QCOMPARE(s.ctx.messages.texts(), refused ? QStringList{NotANumber} : QStringList());
        // Retried, since the focus may return to the box only after further events have been
        // processed.
        if (refused)
            QTRY_VERIFY(numberBox->hasFocus());
        d.cmd_cancel->click();
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
}

void TestCompDiskDetail::typingStopsAtTheColumnWidth_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    for (const QString &e : testdb::engines()) {
        // The typed text is longer than the column in each row. The backslash is escaped, so three
        // characters are typed and two are kept; the others keep 8, 8, 10 and 15.
        QTest::addRow("%s, letter", qPrintable(e)) << e << "txt_cdLetter" << "C:\\" << "C:";
        QTest::addRow("%s, size", qPrintable(e)) << e << "txt_cdSpace" << "123456789" << "12345678";
        QTest::addRow("%s, free space", qPrintable(e)) << e << "txt_cdFree" << "987654321" << "98765432";
        // The cut falls right after a space, which counts towards the 10 characters and is kept.
        QTest::addRow("%s, drive type", qPrintable(e)) << e << "cmb_cdDriveType" << "Removable disk" << "Removable ";
        QTest::addRow("%s, file system", qPrintable(e))
            << e << "cmb_cdFS" << "Encrypted File System" << "Encrypted File ";
    }
}

// What is typed stops at the width of the drive's column.
void TestCompDiskDetail::typingStopsAtTheColumnWidth()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CV_COMPUTER_SESSION(s);
    DrivePage page(s);
    QVERIFY(page.w);

    page.openDialog(QString(), [&](frm_ComputerDiskDetail &d) {
        QWidget *widget = d.findChild<QWidget *>(control);
        auto *combo = qobject_cast<ctl::DropDown *>(widget);
        // A drop-down is typed into through its inner line edit, while a plain box is used
        // directly. This lets one body serve both kinds of control.
        QLineEdit *box = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(widget);
        // Key clicks are needed because the limit under test is the one a user meets while typing.
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), kept);
        // Esc asks before it drops the typed text, so the answer must be waiting before the key is
        // pressed.
        s.ctx.messages.expect(MsgAnswer::Yes);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Are you sure you want to cancel this update and close the form?"});
}

// Cancel, and Esc once the user agrees, drop the drive being entered; the drives
// stored by Add stay, without a line.
void TestCompDiskDetail::cancelAndEscKeepTheDrivesAdded()
{
    CV_COMPUTER_SESSION(s);
    DrivePage page(s);
    QVERIFY(page.w);

    page.openDialog(QString(), [&](frm_ComputerDiskDetail &d) {
        fill(d, {QStringLiteral("E:")}, true);
        // Stores E: with its letter alone, which is why the other columns are Null in the final
        // comparison.
        d.cmd_add->click();
        fill(d, {QStringLiteral("F:")}, true);
        // A new row is pending from the start: Esc asks, and No leaves it as it was.
        s.ctx.messages.expect(MsgAnswer::No);
        QTest::keyClick(d.txt_cdLetter, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QCOMPARE(d.txt_cdLetter->text(), QStringLiteral("F:"));
        // No answer is queued for Cancel, which is expected to close at once, unlike Esc.
        d.cmd_cancel->click();
        QVERIFY(!d.isVisible());
    });

    QVERIFY(s.ctx.modals.verifyAllUsed());
    // F: was entered but never stored, so it must be missing here and in the list. E: stays
    // although the dialog was cancelled.
    QCOMPARE(drives(s), (QStringList{"C:|Fixed|NTFS|40000|0|false", "E:|<Null>|<Null>|<Null>|<Null>|true"}));
    QCOMPARE(page.shownLetters(), (QStringList{"C:", "E:"}));
    QCOMPARE(page.w->newHist, QString());
}

// Supplies main() for the test program. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(TestCompDiskDetail)
#include "tst_comp_disk_detail.moc"
