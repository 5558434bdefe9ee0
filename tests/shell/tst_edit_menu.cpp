/*
 * Checks the Edit menu and its Ctrl keys against the control that has the focus: which commands
 * are enabled, and what undo, cut, copy, paste and select all then do to the control and the
 * clipboard. A test builds an EditFrame, focuses one control, fills the clipboard where it
 * matters, then sends a key to the control or opens the menu and triggers an item. The result is
 * read back from the control and the clipboard. The clipboard belongs to the application, so its
 * content passes from one test to the next unless it is set again.
 */
#include "edit_menu.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "test_context.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The main window with one child window holding a control of each kind.
struct EditFrame {
    // The members are built in the order of their declaration, ctx, session, mdi, because each one
    // takes the one before it; they are destroyed in reverse, so the window goes before its
    // session. The controls belong to child through its layout and need no delete here.
    EditFrame()
        : session(ctx.app)
        , mdi(session)
    {
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("frm_compDetail"));
        auto *layout = new QVBoxLayout(child);
        line = new QLineEdit(QStringLiteral("single line"));
        locked = new QLineEdit(QStringLiteral("locked text"));
        locked->setReadOnly(true);
        note = new QTextEdit;
        note->setPlainText(QStringLiteral("first line\nsecond line"));
        typed = new QComboBox;
        typed->setEditable(true);
        typed->addItems({QStringLiteral("Accounting"), QStringLiteral("Sales")});
        fixed = new QComboBox;
        fixed->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        list = new QTreeWidget;
        list->setColumnCount(3);
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("PC-100"), QStringLiteral("Dell"), QStringLiteral("Sales")}));
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("PC-200"), QStringLiteral("HP"), QStringLiteral("Accounting")}));
        button = new QPushButton(QStringLiteral("Close"));
        check = new QCheckBox(QStringLiteral("Active"));
        for (QWidget *w : std::initializer_list<QWidget *>{line, locked, note, typed, fixed, list, button, check})
            layout->addWidget(w);
        mdi.mdiArea()->addSubWindow(child)->show();
        mdi.show();
        mdi.activateWindow();
    }

    // Turns the control name of a data row into the widget. The two lists must keep the same
    // order. A name that is not listed gives index -1, for which value() returns a null pointer
    // that focus() must not be given.
    QWidget *control(const QString &name) const
    {
        static const QStringList names{QStringLiteral("line"), QStringLiteral("locked"), QStringLiteral("note"),
                                       QStringLiteral("typed"), QStringLiteral("fixed"), QStringLiteral("list"),
                                       QStringLiteral("button"), QStringLiteral("check")};
        const QList<QWidget *> controls{line, locked, note, typed, fixed, list, button, check};
        return controls.value(int(names.indexOf(name)));
    }

    void focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        // Lets the pending events run, so that the focus change has taken effect before a test
        // sends keys or opens the menu.
        QCoreApplication::processEvents();
    }

    // Opens the Edit menu and chooses the item, as the user does.
    void choose(QAction *item)
    {
        // The menu is never popped up here, so its signal is emitted by hand to run whatever is
        // connected to the opening, before the item is triggered or its state is read.
        Q_EMIT mdi.mnu_Edit->aboutToShow();
        item->trigger();
    }

    // The enabled states the menu shows when it opens, as "UXCPA" with "-" for disabled.
    QString openedStates()
    {
        // The letters stand at fixed places: undo, cut, copy, paste, select all. An editable
        // drop-down with text on the clipboard gives "U-CP-", with cut and select all disabled.
        Q_EMIT mdi.mnu_Edit->aboutToShow();
        QString s;
        s += mdi.mnu_EditUndo->isEnabled() ? QLatin1Char('U') : QLatin1Char('-');
        s += mdi.mnu_EditCut->isEnabled() ? QLatin1Char('X') : QLatin1Char('-');
        s += mdi.mnu_EditCopy->isEnabled() ? QLatin1Char('C') : QLatin1Char('-');
        s += mdi.mnu_EditPaste->isEnabled() ? QLatin1Char('P') : QLatin1Char('-');
        s += mdi.mnu_EditSelectAll->isEnabled() ? QLatin1Char('A') : QLatin1Char('-');
        return s;
    }

    TestContext ctx;
    frm_control session;
    frm_MDI mdi;
    QLineEdit *line;
    QLineEdit *locked;
    QTextEdit *note;
    QComboBox *typed;
    QComboBox *fixed;
    QTreeWidget *list;
    QPushButton *button;
    QCheckBox *check;
};

QClipboard &clipboard()
{
    return *QGuiApplication::clipboard();
}

// Replaces what the clipboard holds by an image without any text, for the cases where there is
// something on the clipboard but nothing to paste. The image is filled because a new QImage has
// undefined pixels.
void putPicture()
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    clipboard().setImage(picture);
}

void ctrl(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w, key, Qt::ControlModifier);
}

}

// The tests build a frame of their own, so edits made in one do not reach another; the clipboard
// is the one thing they share.
class TestEditMenu : public QObject {
    Q_OBJECT

private slots:
    void statesFollowTheActiveControl_data();
    void statesFollowTheActiveControl();
    void pasteTakesTextOnly();
    void selectAllOnlyInMultiLineBoxes();
    void cutMovesTheSelectionToTheClipboard();
    void comboBoxCopiesButNeverCuts();
    void copyInAListTakesTheKeyOfTheSelectedRow();
    void nothingHappensOnButtons();
    void undoTakesBackTheLastEdit();
    void windowsOutsideTheFrameKeepTheirOwnKeys();
};

// Rows with the same control and a different clipboard differ in the paste letter alone: "UXCP-"
// with text and "UXC--" with a picture for the single-line box. The locked box, the drop-down list
// and the list refuse paste even with text on the clipboard.
void TestEditMenu::statesFollowTheActiveControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("textOnClipboard");
    QTest::addColumn<QString>("states");
    QTest::newRow("text box, text") << "line" << true << "UXCP-";
    QTest::newRow("text box, picture") << "line" << false << "UXC--";
    QTest::newRow("multi-line box, text") << "note" << true << "UXCPA";
    QTest::newRow("multi-line box, picture") << "note" << false << "UXC-A";
    QTest::newRow("locked box") << "locked" << true << "--C--";
    QTest::newRow("drop-down that takes typing") << "typed" << true << "U-CP-";
    QTest::newRow("drop-down that takes typing, picture") << "typed" << false << "U-C--";
    QTest::newRow("drop-down list") << "fixed" << true << "U-C--";
    QTest::newRow("list") << "list" << true << "--C--";
    QTest::newRow("button") << "button" << true << "-----";
    QTest::newRow("check box") << "check" << true << "-----";
}

void TestEditMenu::statesFollowTheActiveControl()
{
    QFETCH(QString, control);
    QFETCH(bool, textOnClipboard);
    QFETCH(QString, states);
    EditFrame f;
    if (textOnClipboard)
        clipboard().setText(QStringLiteral("pasted"));
    else
        putPicture();
    // Focus and clipboard are both set before the menu opens, since the states are read at that
    // moment.
    f.focus(f.control(control));
    QCOMPARE(f.openedStates(), states);
}

void TestEditMenu::pasteTakesTextOnly()
{
    EditFrame f;
    f.focus(f.line);
    // The selection covers positions 0 to 5, so pasting "one" replaces "single" and leaves "one
    // line".
    f.line->setSelection(0, 6); // "single"
    clipboard().setText(QStringLiteral("one"));
    ctrl(f.line, Qt::Key_V);
    QCOMPARE(f.line->text(), QStringLiteral("one line"));

    putPicture();
    ctrl(f.line, Qt::Key_V);
    QCOMPARE(f.line->text(), QStringLiteral("one line"));

    // The menu item does the same as the key.
    clipboard().setText(QStringLiteral("!"));
    // The cursor goes to the end, position 8 of "one line", so the pasted "!" is appended and
    // nothing is replaced.
    f.line->setCursorPosition(f.line->text().size());
    f.choose(f.mdi.mnu_EditPaste);
    QCOMPARE(f.line->text(), QStringLiteral("one line!"));

    // A locked box is never changed.
    f.focus(f.locked);
    // The clipboard still holds "!", so the unchanged text comes from the box being locked and not
    // from an empty clipboard.
    ctrl(f.locked, Qt::Key_V);
    QCOMPARE(f.locked->text(), QStringLiteral("locked text"));
}

void TestEditMenu::selectAllOnlyInMultiLineBoxes()
{
    EditFrame f;
    f.focus(f.note);
    ctrl(f.note, Qt::Key_A);
    // QTextCursor gives the break between two paragraphs as the paragraph separator character, not
    // as a newline, so the expected text is put together with it.
    QCOMPARE(f.note->textCursor().selectedText(), QStringLiteral("first line") + QChar(QChar::ParagraphSeparator)
                                                      + QStringLiteral("second line"));

    f.focus(f.line);
    // Setting the cursor also clears any selection, so a selection found after the key could have
    // come from Ctrl+A alone. A plain QLineEdit would select its whole text here.
    f.line->setCursorPosition(2);
    ctrl(f.line, Qt::Key_A);
    QVERIFY(!f.line->hasSelectedText());
}

void TestEditMenu::cutMovesTheSelectionToTheClipboard()
{
    EditFrame f;
    f.focus(f.note);
    // textCursor() returns a copy. The selection from 0 to 5 takes effect when the copy is handed
    // back with setTextCursor().
    QTextCursor c = f.note->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor); // "first"
    f.note->setTextCursor(c);
    ctrl(f.note, Qt::Key_X);
    QCOMPARE(clipboard().text(), QStringLiteral("first"));
    QCOMPARE(f.note->toPlainText(), QStringLiteral(" line\nsecond line"));

    // Nothing selected: nothing cut, and the clipboard keeps what it holds.
    f.focus(f.line);
    // The cut above left "first" on the clipboard, and it serves as the marker here: a cut without
    // a selection must not overwrite it.
    f.line->deselect();
    ctrl(f.line, Qt::Key_X);
    QCOMPARE(f.line->text(), QStringLiteral("single line"));
    QCOMPARE(clipboard().text(), QStringLiteral("first"));
}

void TestEditMenu::comboBoxCopiesButNeverCuts()
{
    EditFrame f;
    f.focus(f.typed);
    // The first item added to an empty drop-down becomes its current one, so the edit field holds
    // "Accounting" and the first five characters are "Accou".
    f.typed->lineEdit()->setSelection(0, 5); // "Accou"
    // A known marker, so that a cut that wrongly copied the selection would show even though the
    // text stayed whole.
    clipboard().setText(QStringLiteral("before"));
    ctrl(f.typed, Qt::Key_X);
    QCOMPARE(f.typed->currentText(), QStringLiteral("Accounting"));
    QCOMPARE(clipboard().text(), QStringLiteral("before"));
    ctrl(f.typed, Qt::Key_C);
    QCOMPARE(clipboard().text(), QStringLiteral("Accou"));

    // A drop-down list copies the choice it shows, and takes nothing pasted.
    f.focus(f.fixed);
    f.fixed->setCurrentIndex(1);
    ctrl(f.fixed, Qt::Key_C);
    QCOMPARE(clipboard().text(), QStringLiteral("Landscape"));
    ctrl(f.fixed, Qt::Key_V);
    QCOMPARE(f.fixed->currentText(), QStringLiteral("Landscape"));
    // The count shows that the pasted text was not added as a new choice either.
    QCOMPARE(f.fixed->count(), 2);
}

void TestEditMenu::copyInAListTakesTheKeyOfTheSelectedRow()
{
    EditFrame f;
    f.focus(f.list);
    // No row selected: nothing to copy, the clipboard keeps what it holds.
    f.list->setCurrentItem(nullptr);
    f.list->clearSelection();
    clipboard().setText(QStringLiteral("kept"));
    ctrl(f.list, Qt::Key_C);
    QCOMPARE(clipboard().text(), QStringLiteral("kept"));

    // The key column of the selected row, whichever cell is current.
    f.list->setCurrentItem(f.list->topLevelItem(1), 2);
    ctrl(f.list, Qt::Key_C);
    QCOMPARE(clipboard().text(), QStringLiteral("PC-200"));
    f.list->setCurrentItem(f.list->topLevelItem(0), 1);
    f.choose(f.mdi.mnu_EditCopy);
    QCOMPARE(clipboard().text(), QStringLiteral("PC-100"));
}

void TestEditMenu::nothingHappensOnButtons()
{
    EditFrame f;
    int clicks = 0;
    // Counts clicks, so that a key that pressed the button would be noticed. The single-line box
    // is compared at the end to catch a command that landed on another control.
    QObject::connect(f.button, &QPushButton::clicked, [&clicks] { ++clicks; });
    f.focus(f.button);
    clipboard().setText(QStringLiteral("kept"));
    for (Qt::Key key : {Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_A})
        ctrl(f.button, key);
    f.choose(f.mdi.mnu_EditCopy);
    QCOMPARE(clipboard().text(), QStringLiteral("kept"));
    QCOMPARE(clicks, 0);
    QCOMPARE(f.line->text(), QStringLiteral("single line"));
}

void TestEditMenu::undoTakesBackTheLastEdit()
{
    EditFrame f;
    f.focus(f.line);
    // Puts the cursor at the end without selecting, so the typing is appended.
    f.line->end(false);
    // Sends six separate key presses; a single undo must take back the whole run, not just the
    // last letter.
    QTest::keyClicks(f.line, QStringLiteral(" typed"));
    QCOMPARE(f.line->text(), QStringLiteral("single line typed"));
    f.choose(f.mdi.mnu_EditUndo);
    QCOMPARE(f.line->text(), QStringLiteral("single line"));
}

void TestEditMenu::windowsOutsideTheFrameKeepTheirOwnKeys()
{
    EditFrame f;
    // A dialog over the frame is a window of its own: its boxes handle their keys
    // themselves, Ctrl+A selecting the whole text of a single-line box.
    QDialog dialog(&f.mdi);
    auto *box = new QLineEdit(QStringLiteral("dialog text"), &dialog);
    dialog.show();
    box->setFocus();
    // Clears any selection, so the one found afterwards comes from the key. The same key selects
    // nothing in the single-line box inside the frame.
    box->setCursorPosition(0);
    ctrl(box, Qt::Key_A);
    QCOMPARE(box->selectedText(), QStringLiteral("dialog text"));
}

// Supplies main() with a QApplication and runs the private slots. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestEditMenu)
#include "tst_edit_menu.moc"
