/*
 * Tests record windows, first against real databases and then for their keys, focus, layout and
 * pop-up alone. A database test creates the Gadget table, opens a GadgetWindow on it and types
 * into the controls as a user would. Leaving a control or pressing a button moves the entry into
 * the current row, the save writes that row, and a separate connection reads back what was stored.
 * Typing needs an active window, so the tests that type wait for that first. The other tests use
 * an empty connection registry and no database.
 */
#include "bas_cvFunctions.h"
#include "bindings.h"
#include "connection_registry.h"
#include "data_control.h"
#include "db_fixtures.h"
#include "key_preview.h"
#include "record_window.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

// The order matters: PC1 is the current row after opening, and moveNext() leads to PC2.
const QString sql_all = QStringLiteral("SELECT * FROM Gadget ORDER BY gTag");

// Gives each kind of binding in GadgetWindow a column to work on: text, check, drop-down, date,
// number and note.
void createGadgets(TestDatabase &t)
{
    t.createTable(QStringLiteral("Gadget"), {
        {QStringLiteral("gTag"), ColumnType::Text, 15},
        {QStringLiteral("gName"), ColumnType::Text, 50},
        {QStringLiteral("gActive"), ColumnType::Flag},
        {QStringLiteral("gLocation"), ColumnType::Text, 30},
        {QStringLiteral("gBought"), ColumnType::Date},
        {QStringLiteral("gCount"), ColumnType::Integer},
        {QStringLiteral("gNotes"), ColumnType::LongText},
    });
}

// One row of Gadget as the database holds it, read on a connection of its own.
QVariantList storedRow(TestDatabase &t, const QString &tag)
{
    // Changes still pending in a window's recordset cannot show up here, so a match proves that
    // the save reached the database.
    auto c = t.connect();
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT gName, gActive, gLocation, gBought, gCount, gNotes FROM Gadget WHERE gTag = %1")
                .arg(db::Dialect::textLiteral(tag)),
            *c);
    QVariantList row;
    // No such tag gives an empty list. Otherwise the tests index by the SELECT's order: 0 name, 1
    // active, 2 location, 3 bought, 4 count, 5 notes.
    if (rs.eof())
        return row;
    for (int i = 0; i < rs.fieldCount(); ++i)
        row << rs.field(i).value();
    return row;
}

// Sorted by tag, so that the result can be compared with a literal list whatever order the rows
// were inserted in.
QStringList storedTags(TestDatabase &t)
{
    auto c = t.connect();
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT gTag FROM Gadget ORDER BY gTag"), *c);
    QStringList tags;
    for (; !rs.eof(); rs.moveNext())
        tags << rs.field(0).value().toString();
    return tags;
}

// A record window as the program's are made: controls bound to the row of its data
// control, a save button that commits the pending entries, turns empty texts into
// Null with the program's blanksToNull and updates, a button that only reads the
// row, and a Cancel that does not write what is being typed.
class GadgetWindow : public ctl::RecordWindow {
public:
    explicit GadgetWindow(const db::ConnectionRegistry &connections)
        : RecordWindow(connections, QStringLiteral("ado_gadgetDetail"))
    {
        auto *layout = new QVBoxLayout(this);
        txt_gTag = new QLineEdit(this);
        txt_gName = new QLineEdit(this);
        chk_gActive = new QCheckBox(QStringLiteral("Active"), this);
        cmb_gLocation = new QComboBox(this);
        cmb_gLocation->setEditable(true);
        // The part before the semicolon is stored in the row and the part after it is shown:
        // picking or typing "Laboratory" stores LAB.
        ctl::DropDownEditor::addValueCaption(*cmb_gLocation, QStringLiteral("LAB;Laboratory"));
        ctl::DropDownEditor::addValueCaption(*cmb_gLocation, QStringLiteral("OFF;Front Office"));
        txt_gBought = new QLineEdit(this);
        txt_gCount = new QLineEdit(this);
        txt_gNotes = new QPlainTextEdit(this);
        cmd_peek = new QPushButton(QStringLiteral("&Peek"), this);
        cmd_save = new QPushButton(QStringLiteral("&Save"), this);
        cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        for (QWidget *w : std::initializer_list<QWidget *>{txt_gTag, txt_gName, chk_gActive, cmb_gLocation, txt_gBought,
                                                           txt_gCount, txt_gNotes, cmd_peek, cmd_save, cmd_cancel})
            layout->addWidget(w);

        // Each binding ties a control to a field by name, and the bind function chosen settles how
        // text is turned into the field's type and back.
        bindings().bindText(txt_gTag, QStringLiteral("gTag"));
        bindings().bindText(txt_gName, QStringLiteral("gName"));
        bindings().bindCheck(chk_gActive, QStringLiteral("gActive"));
        bindings().bindDropDown(cmb_gLocation, QStringLiteral("gLocation"));
        bindings().bindDate(txt_gBought, QStringLiteral("gBought"));
        bindings().bindNumber(txt_gCount, QStringLiteral("gCount"));
        bindings().bindNote(txt_gNotes, QStringLiteral("gNotes"));
        // The other buttons commit the entry being typed before their click handler runs. Cancel
        // must not, or the entry would go into the row, or be refused there, just before it is
        // thrown away.
        setCausesValidation(cmd_cancel, false);

        // Commits nothing itself, so the value it notes shows whether the window had already moved
        // the entry into the row when this handler ran.
        connect(cmd_peek, &QPushButton::clicked, this, [this] {
            peekedName = dataControl().recordset().value(QStringLiteral("gName"));
            peekedMode = dataControl().editMode();
        });
        // The order counts: entries must be in the row before blanks are turned into Null, and
        // both must be done before the row is written. An error in one step skips the rest and
        // leaves its number in saveError.
        connect(cmd_save, &QPushButton::clicked, this, [this] {
            try {
                commitPendingEdits();
                // An emptied text control puts an empty text in the row; without this step that
                // would be stored instead of Null.
                bas_cvFunctions::blanksToNull(dataControl().recordset());
                dataControl().recordset().update();
                saveError = 0;
            } catch (const db::Error &e) {
                saveError = e.number();
            }
        });
        // Drops the row's pending changes; the bound controls then show the original values again.
        connect(cmd_cancel, &QPushButton::clicked, this, [this] { dataControl().recordset().cancelUpdate(); });
    }

    // The connection string and the source have to be set before refresh(), which reads the rows.
    // The window is shown and activated last, so that it opens with the first row in its controls.
    void open(const TestDatabase &t, const QString &source)
    {
        dataControl().setConnectionString(t.connectionString());
        dataControl().setRecordSource(source);
        dataControl().refresh();
        show();
        activateWindow();
    }

    db::Recordset &row() { return dataControl().recordset(); }

    // Children of the window, which deletes them; the pointers are good as long as the window
    // lives.
    QLineEdit *txt_gTag, *txt_gName, *txt_gBought, *txt_gCount;
    QCheckBox *chk_gActive;
    QComboBox *cmb_gLocation;
    QPlainTextEdit *txt_gNotes;
    QPushButton *cmd_peek, *cmd_save, *cmd_cancel;
    QVariant peekedName;
    db::EditMode peekedMode = db::adEditNone;
    // -1 means that no save has finished yet, 0 that the last one succeeded; other values are the
    // number of the error that stopped it. A save handler that did not run therefore fails a check
    // for 0.
    long saveError = -1;
};

// On the box itself: the middle of a check box stretched by the layout is no part of it.
void clickBox(QCheckBox *box)
{
    // The indicator sits at the left edge and is centred vertically, hence 4 pixels in and half
    // the height down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// Replaces a control's content with key events rather than a setter, so the control goes through
// the same steps as with a user. Taking the focus makes the control that had it commit its entry.
// An empty text sends just the Backspace, which is how the tests clear a control. The entry typed
// here stays pending until the focus moves on or a button is pressed.
void retype(QWidget *box, const QString &text)
{
    box->setFocus();
    // The three classes share no selectAll() in a common base, so each is tried in turn; for an
    // editable drop-down it is the line edit inside that holds the text.
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(box))
        combo->lineEdit()->selectAll();
    else if (auto *note = qobject_cast<QPlainTextEdit *>(box))
        note->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// A list window as the record windows see it: found by its name, refilled by name.
class RefilledList : public QWidget {
    Q_OBJECT

public:
    // Invokable, so that it can be called by name through the meta-object without knowing this
    // class. It just counts the calls.
    Q_INVOKABLE void ListBoxSource() { ++fills; }
    int fills = 0;
};

}

// The database tests run once per engine in the test set-up; the remaining ones need no engine.
class TestRecordWindow : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before the other slots. Under the US format "7/14/2003" is 14 July; a
    // format with the day first would have no month 14, and the date entries below would be
    // refused.
    void initTestCase()
    {
        // The date box shows and reads the user's short date; fixed here for the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // What was just typed is in the row when another button's click handler runs,
    // however that button is pressed, and the save stores it.
    void typedEntryReachesRowBeforeClick_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("press");
        // Crosses the engines with the three ways of pressing, so two engines would give six rows,
        // each named after both parts.
        for (const QString &e : testdb::engines())
            for (const char *press : {"click()", "mouse", "shortcut"})
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(press))) << e << QString::fromLatin1(press);
    }
    void typedEntryReachesRowBeforeClick()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, press);
        createGadgets(t);
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gName) VALUES ('PC1', 'Old name')"));
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        GadgetWindow w(shared);
        CV_CHECK(w.open(t, QStringLiteral("SELECT * FROM Gadget WHERE gTag = 'PC1'")));
        // Focus changes and the Alt shortcut work only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&w));

        retype(w.txt_gName, QStringLiteral("New name"));
        // Typing alone leaves the row untouched: the entry is still just in the control.
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);
        // click() does not move the focus to the button, so here the commit cannot depend on the
        // text box losing it. Alt+P is the shortcut made by the & in "&Peek".
        if (press == QLatin1String("click()"))
            w.cmd_peek->click();
        else if (press == QLatin1String("mouse"))
            QTest::mouseClick(w.cmd_peek, Qt::LeftButton);
        else
            QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
        // Retried, because a button pressed by its shortcut is animated and emits clicked() a
        // little later.
        QTRY_COMPARE(w.peekedName.toString(), QStringLiteral("New name"));
        // The entry is in the row but not yet written, so the row counts as being edited.
        QCOMPARE(w.peekedMode, db::adEditInProgress);

        // The same again with the save button: the entry must go into the row, and from there into
        // the database.
        retype(w.txt_gName, QStringLiteral("Newer name"));
        w.cmd_save->click();
        QCOMPARE(w.saveError, 0L);
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);
        QCOMPARE(storedRow(t, QStringLiteral("PC1")).value(0).toString(), QStringLiteral("Newer name"));
    }

    // Null shows as an empty control; entries round-trip through the row in the
    // field's own type; emptied controls give an empty text (text fields) or Null,
    // and the save stores Null for all of them.
    void nullRoundTrip_data() { testdb::addEngineRows(); }
    void nullRoundTrip()
    {
        CV_OPEN_TEST_DB(t);
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        createGadgets(t);
        // Only the key is given, so the other fields start without a value.
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag) VALUES ('PC2')"));
        GadgetWindow w(shared);
        CV_CHECK(w.open(t, QStringLiteral("SELECT * FROM Gadget WHERE gTag = 'PC2'")));
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.txt_gName->text(), QString());
        // A check box has no third state here, so a missing value shows as unchecked.
        QVERIFY(!w.chk_gActive->isChecked());
        QCOMPARE(w.cmb_gLocation->currentText(), QString());
        QCOMPARE(w.txt_gBought->text(), QString());
        QCOMPARE(w.txt_gCount->text(), QString());
        QCOMPARE(w.txt_gNotes->toPlainText(), QString());

        // The apostrophe would end a text literal early if the save put it into a statement
        // unescaped.
        retype(w.txt_gName, QStringLiteral("O'Brien"));
        clickBox(w.chk_gActive);
        // Typed in lower case, yet it has to match the caption "Front Office" and be stored as its
        // value, OFF.
        retype(w.cmb_gLocation, QStringLiteral("front office"));
        retype(w.txt_gBought, QStringLiteral("7/14/2003"));
        retype(w.txt_gCount, QStringLiteral("42"));
        retype(w.txt_gNotes, QStringLiteral("line one"));
        // Enter gives a single line feed inside the control; the row stores it as carriage return
        // plus line feed, and refresh() has to turn it back.
        QTest::keyClick(w.txt_gNotes, Qt::Key_Return);
        QTest::keyClicks(w.txt_gNotes, QStringLiteral("line two"));
        w.cmd_save->click();
        QCOMPARE(w.saveError, 0L);
        const QVariantList stored = storedRow(t, QStringLiteral("PC2"));
        QCOMPARE(stored.value(0).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(stored.value(1).toBool(), true);
        QCOMPARE(stored.value(2).toString(), QStringLiteral("OFF"));
        // A date typed without a time is stored as midnight.
        QCOMPARE(stored.value(3).toDateTime(), QDateTime(QDate(2003, 7, 14), QTime(0, 0)));
        QCOMPARE(stored.value(4).toInt(), 42);
        QCOMPARE(stored.value(5).toString(), QStringLiteral("line one\r\nline two"));

        // Reads the row again, so that the controls show what came from the database and not what
        // was typed.
        CV_CHECK(w.dataControl().refresh());
        QCOMPARE(w.cmb_gLocation->currentText(), QStringLiteral("Front Office"));
        QCOMPARE(w.txt_gBought->text(), QStringLiteral("7/14/2003"));
        QCOMPARE(w.txt_gCount->text(), QStringLiteral("42"));
        QCOMPARE(w.txt_gNotes->toPlainText(), QStringLiteral("line one\nline two"));

        // Moving on to the next box commits the one before; the notes box, the last, is committed
        // by the click that follows.
        for (QWidget *box : std::initializer_list<QWidget *>{w.txt_gName, w.cmb_gLocation, w.txt_gBought, w.txt_gCount,
                                                             w.txt_gNotes})
            retype(box, QString());
        clickBox(w.chk_gActive);
        // Pressed for the commit before its click, so that the row can be looked at before the
        // save changes the blanks.
        w.cmd_peek->click();
        db::Recordset &row = w.row();
        // Text fields can hold an empty text and do. The date and the number cannot, so for them
        // an empty control already means Null.
        QCOMPARE(row.value(QStringLiteral("gName")), QVariant(QString()));
        QCOMPARE(row.value(QStringLiteral("gLocation")), QVariant(QString()));
        QVERIFY(db::isNull(row.value(QStringLiteral("gBought"))));
        QVERIFY(db::isNull(row.value(QStringLiteral("gCount"))));
        w.cmd_save->click();
        QCOMPARE(w.saveError, 0L);
        const QVariantList cleared = storedRow(t, QStringLiteral("PC2"));
        QCOMPARE(cleared.value(1).toBool(), false);
        // Index 1 is left out because the cleared check box is stored as false, not as Null.
        for (int i : {0, 2, 3, 4, 5})
            QVERIFY2(db::isNull(cleared.value(i)), qPrintable(QString::number(i)));
    }

    // EditMode: 0 after the row is read (passing through the controls changes
    // nothing), 1 after an edit, 0 after update or cancel; a cancel, a move and a
    // write by code show in the controls.
    void editModeFollowsRow_data() { testdb::addEngineRows(); }
    void editModeFollowsRow()
    {
        CV_OPEN_TEST_DB(t);
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        createGadgets(t);
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gName, gActive, gCount) VALUES ('PC1', 'First', 1, 3)"));
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gName, gActive, gCount) VALUES ('PC2', 'Second', 0, 8)"));
        GadgetWindow w(shared);
        CV_CHECK(w.open(t, sql_all));
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Visits the controls and ends on the first one again, so that the notes box also loses
        // the focus. Had one of these exits written its unchanged value back, the row would now
        // count as edited.
        for (QWidget *box : std::initializer_list<QWidget *>{w.txt_gTag, w.txt_gName, w.cmb_gLocation, w.txt_gBought,
                                                             w.txt_gCount, w.txt_gNotes, w.txt_gTag})
            box->setFocus();
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);

        retype(w.txt_gName, QStringLiteral("Changed"));
        // Leaving the name box commits its entry, and that starts the edit.
        w.txt_gCount->setFocus();
        QCOMPARE(w.dataControl().editMode(), db::adEditInProgress);
        w.cmd_save->click();
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);

        // Two changes of different kinds, a number and a flag, so that the cancel has to bring
        // both controls back: the count to 3 and the box to checked.
        retype(w.txt_gCount, QStringLiteral("7"));
        clickBox(w.chk_gActive);
        QCOMPARE(w.dataControl().editMode(), db::adEditInProgress);
        w.cmd_cancel->click();
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);
        QCOMPARE(w.txt_gCount->text(), QStringLiteral("3"));
        QVERIFY(w.chk_gActive->isChecked());

        // Written to the field by code, past the control, which must follow at once without a
        // refresh.
        CV_CHECK(w.row().field(QStringLiteral("gCount")).setValue(5));
        QCOMPARE(w.txt_gCount->text(), QStringLiteral("5"));
        QCOMPARE(w.dataControl().editMode(), db::adEditInProgress);
        // Drops the 5 first, so that the move starts from an unedited row and writes nothing.
        CV_CHECK(w.row().cancelUpdate());
        CV_CHECK(w.row().moveNext());
        QCOMPARE(w.txt_gTag->text(), QStringLiteral("PC2"));
        QCOMPARE(w.txt_gName->text(), QStringLiteral("Second"));
        QCOMPARE(w.txt_gCount->text(), QStringLiteral("8"));
        QVERIFY(!w.chk_gActive->isChecked());
    }

    // A new row on an empty source, and a changed key saved over the row's original
    // key, both through the controls.
    void addNewAndChangedKey_data() { testdb::addEngineRows(); }
    void addNewAndChangedKey()
    {
        CV_OPEN_TEST_DB(t);
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        createGadgets(t);
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gName) VALUES ('PC1', 'First')"));
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gName) VALUES ('PC2', 'Second')"));
        {
            // The block ends this window before the second one, of the same name, is created.
            GadgetWindow w(shared);
            // Every row in the table has a tag, so this finds none; it opens the fields with no
            // current row, as for entering a new record.
            CV_CHECK(w.open(t, QStringLiteral("SELECT * FROM Gadget WHERE gTag Is Null")));
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QVERIFY(w.row().eof());
            // Works although the recordset is at its end: the new row becomes the current one, and
            // the controls write to it.
            CV_CHECK(w.row().addNew());
            QCOMPARE(w.dataControl().editMode(), db::adEditAdd);
            retype(w.txt_gTag, QStringLiteral("PC9"));
            retype(w.txt_gName, QStringLiteral("Ninth"));
            retype(w.cmb_gLocation, QStringLiteral("Laboratory"));
            // 2004 is a leap year, so this is a valid date.
            retype(w.txt_gBought, QStringLiteral("2/29/2004"));
            w.cmd_save->click();
            QCOMPARE(w.saveError, 0L);
            QCOMPARE(w.dataControl().editMode(), db::adEditNone);
            const QVariantList stored = storedRow(t, QStringLiteral("PC9"));
            QCOMPARE(stored.value(0).toString(), QStringLiteral("Ninth"));
            QCOMPARE(stored.value(2).toString(), QStringLiteral("LAB"));
            QCOMPARE(stored.value(3).toDateTime(), QDateTime(QDate(2004, 2, 29), QTime(0, 0)));
        }
        GadgetWindow w(shared);
        CV_CHECK(w.open(t, QStringLiteral("SELECT * FROM Gadget WHERE gTag = 'PC1'")));
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The update must look for the row under PC1, the key it was read with. Looking for PC7
        // would find nothing to change.
        retype(w.txt_gTag, QStringLiteral("PC7"));
        w.cmd_save->click();
        QCOMPARE(w.saveError, 0L);
        // PC1 is gone and PC7 has taken its place, so the row was changed and not copied. PC9 is
        // the row added above.
        QCOMPARE(storedTags(t), (QStringList{QStringLiteral("PC2"), QStringLiteral("PC7"), QStringLiteral("PC9")}));
        QCOMPARE(storedRow(t, QStringLiteral("PC7")).value(0).toString(), QStringLiteral("First"));
        QCOMPARE(storedRow(t, QStringLiteral("PC2")).value(0).toString(), QStringLiteral("Second"));
    }

    // An entry the row cannot take is not lost on the way: it stays in the control,
    // is reported, and the save refuses it with the row's error instead of storing
    // the row without it.
    void refusedEntryStaysPending_data() { testdb::addEngineRows(); }
    void refusedEntryStaysPending()
    {
        CV_OPEN_TEST_DB(t);
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        createGadgets(t);
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gCount) VALUES ('PC1', 4)"));
        GadgetWindow w(shared);
        CV_CHECK(w.open(t, QStringLiteral("SELECT * FROM Gadget WHERE gTag = 'PC1'")));
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Connected before the first bad entry, or its signal would be missed.
        QSignalSpy failed(&w.bindings(), &ctl::Bindings::commitFailed);
        // "12A" is no integer. Nothing happens while it is being typed; the next line moves the
        // focus away, and that attempt to commit fails.
        retype(w.txt_gCount, QStringLiteral("12A"));
        retype(w.txt_gName, QStringLiteral("Named"));
        QCOMPARE(failed.count(), 1);
        // The second argument of the signal carries the error number.
        QCOMPARE(failed.first().at(1).value<long>(), db::err::MultipleStep);
        QCOMPARE(w.txt_gCount->text(), QStringLiteral("12A"));

        w.cmd_save->click();
        QCOMPARE(w.saveError, db::err::MultipleStep);
        // The name was a good entry, but the row is written whole or not at all: the count is
        // still 4 and the name still Null.
        QCOMPARE(storedRow(t, QStringLiteral("PC1")).value(4).toInt(), 4);
        QVERIFY(db::isNull(storedRow(t, QStringLiteral("PC1")).value(0)));

        // Correcting the one bad entry is enough. The name typed earlier is still waiting and is
        // saved with it.
        retype(w.txt_gCount, QStringLiteral("12"));
        w.cmd_save->click();
        QCOMPARE(w.saveError, 0L);
        QCOMPARE(storedRow(t, QStringLiteral("PC1")).value(4).toInt(), 12);
        QCOMPARE(storedRow(t, QStringLiteral("PC1")).value(0).toString(), QStringLiteral("Named"));
    }

    // The window sees every typed key once, before the control, and can swallow it;
    // keys that type nothing are not previewed.
    void keyPreview()
    {
        // Notes the keys it is shown and swallows two of them, x and Enter (13).
        struct Window : ctl::RecordWindow {
            using RecordWindow::RecordWindow;
            void previewKeyPress(int &key, const QKeyEvent &) override
            {
                seen << key;
                // The key is passed by reference, and setting it to 0 keeps it from the control.
                if (key == 'x' || key == 13)
                    key = 0;
            }
            QList<int> seen;
        };
        db::ConnectionRegistry shared;
        Window w(shared, QStringLiteral("ado_test"));
        auto *layout = new QVBoxLayout(&w);
        auto *line = new QLineEdit(&w);
        auto *note = new QPlainTextEdit(&w);
        layout->addWidget(line);
        layout->addWidget(note);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        line->setFocus();
        // The x is seen but swallowed, so the box ends up with "ab".
        QTest::keyClicks(line, QStringLiteral("axb"));
        QTest::keyClick(line, Qt::Key_Escape);
        // Tab and Left type no character, so the list below ends with Esc, 27.
        QTest::keyClick(line, Qt::Key_Tab);
        QTest::keyClick(line, Qt::Key_Left);
        QCOMPARE(w.seen, (QList<int>{'a', 'x', 'b', 27}));
        QCOMPARE(line->text(), QStringLiteral("ab"));

        w.seen.clear();
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("n"));
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(w.seen, (QList<int>{'n', 13}));
        // Without the swallowed Enter there is no line break after the n.
        QCOMPARE(note->toPlainText(), QStringLiteral("n"));
    }

    // Tab and Shift+Tab leave a multi-line box, editable or not, for the next and the
    // previous control, in a record window and in a dialog that previews its keys,
    // however the box was made; Enter still types a line break.
    void tabLeavesMultiLineBoxes_data()
    {
        // The first column picks the window and the second the class of the multi-line box.
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("rich");
        QTest::newRow("record window, plain text") << false << false;
        QTest::newRow("record window, rich text") << false << true;
        QTest::newRow("dialog, plain text") << true << false;
    }
    void tabLeavesMultiLineBoxes()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, rich);
        db::ConnectionRegistry shared;
        std::unique_ptr<QWidget> w;
        if (dialog) {
            w = std::make_unique<QDialog>();
            // The callback swallows nothing, so the letter and Enter typed below still reach the
            // box.
            new ctl::WindowKeyPreview(*w, [](int &) { return false; });
        } else {
            w = std::make_unique<ctl::RecordWindow>(shared, QStringLiteral("ado_test"));
        }
        auto *layout = new QVBoxLayout(w.get());
        auto *line = new QLineEdit(w.get());
        layout->addWidget(line);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Made after the window was shown, as a page built on demand makes its boxes.
        QWidget *note = rich ? static_cast<QWidget *>(new QTextEdit(w.get())) : new QPlainTextEdit(w.get());
        // Qt's tab order follows the order of creation: line, note, button. That makes the button
        // the next control and the line the previous one.
        auto *button = new QPushButton(QStringLiteral("OK"), w.get());
        layout->addWidget(note);
        layout->addWidget(button);
        // Children added to a window already on screen stay hidden until shown, and a hidden
        // control cannot take the focus.
        note->show();
        button->show();
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("a"));
        QTest::keyClick(note, Qt::Key_Return);
        // By default Qt's text boxes would insert a tab character here and keep the focus.
        QTest::keyClick(note, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        // Key_Backtab is what Qt delivers for Shift+Tab. The first one returns from the button to
        // the box, the second has to leave the box again.
        QTest::keyClick(button, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), note);
        QTest::keyClick(note, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), line);
        // The two classes have no common base with toPlainText(), so the flag decides the cast.
        const QString text = rich ? static_cast<QTextEdit *>(note)->toPlainText() : static_cast<QPlainTextEdit *>(note)->toPlainText();
        // Holds the letter and the line break but no tab character, so Tab only moved the focus.
        QCOMPARE(text, QStringLiteral("a\n"));
    }

    // The window's layout is restored when asked and saved when the window closes.
    void layoutHook()
    {
        // Keeps a log of the calls with the window's name, which shows both their number and their
        // order.
        struct Store : ctl::FormLayoutStore {
            void loadFormLayout(QWidget &w) override { calls << QLatin1String("load ") + w.objectName(); }
            void saveFormLayout(QWidget &w) override { calls << QLatin1String("save ") + w.objectName(); }
            QStringList calls;
        } store;
        db::ConnectionRegistry shared;
        ctl::RecordWindow w(shared, QStringLiteral("ado_test"));
        w.setObjectName(QStringLiteral("frm_testDetail"));
        w.setLayoutStore(&store);
        // The window does not load its layout by itself; the save comes from close().
        w.restoreLayout();
        w.show();
        w.close();
        QCOMPARE(store.calls, (QStringList{QStringLiteral("load frm_testDetail"), QStringLiteral("save frm_testDetail")}));
    }

    // Closing a record window, saved or not, refills its list while that list is loaded.
    void closingRefillsTheLoadedList()
    {
        db::ConnectionRegistry shared;
        RefilledList list;
        list.setObjectName(QStringLiteral("frm_testList"));
        list.show();
        for (const bool listLoaded : {true, false}) {
            // In the second round the list still exists but has lost its name, so the window
            // cannot find it and must close without refilling anything.
            list.setObjectName(listLoaded ? QStringLiteral("frm_testList") : QString());
            list.fills = 0;
            ctl::RecordWindow w(shared, QStringLiteral("ado_test"));
            // In capitals on purpose: the name has to match frm_testList without regard to case.
            w.setListWindowName(QStringLiteral("FRM_TESTLIST"));
            w.show();
            w.close();
            QCOMPARE(list.fills, listLoaded ? 1 : 0);
        }
    }

    // A box asked to select its text on focus does so however the focus comes, the
    // mouse included; other boxes keep Qt's own behaviour.
    void selectAllOnFocus()
    {
        db::ConnectionRegistry shared;
        ctl::RecordWindow w(shared, QStringLiteral("ado_test"));
        auto *layout = new QVBoxLayout(&w);
        auto *line = new QLineEdit(QStringLiteral("Printer"), &w);
        auto *note = new QPlainTextEdit(QStringLiteral("two\nlines"), &w);
        auto *plain = new QLineEdit(QStringLiteral("Scanner"), &w);
        layout->addWidget(line);
        layout->addWidget(note);
        layout->addWidget(plain);
        w.selectAllOnFocus(line);
        w.selectAllOnFocus(note);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A click near the left edge would normally just place the cursor there, so a full
        // selection can only come from the request made above.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(2, line->height() / 2));
        // Retried, to leave time for a selection made after the mouse event has been handled.
        QTRY_COMPARE(line->selectedText(), QStringLiteral("Printer"));
        // In a scrolling box the viewport receives the mouse, not the box itself.
        QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, QPoint(2, 4));
        // QTextCursor returns a line break between paragraphs as U+2029, not as a line feed.
        QTRY_COMPARE(note->textCursor().selectedText(), QStringLiteral("two\u2029lines"));
        QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(2, plain->height() / 2));
        // Gives a late selection the chance to appear. A retrying check would pass at once and
        // miss it.
        QCoreApplication::processEvents();
        QCOMPARE(plain->selectedText(), QString());
    }

    // The open date pop-up closes on Esc, which goes no further (the window stays and
    // its own preview never sees it), and on a click on the window's background or on
    // its tab control, not on a click into a field.
    void calendarClosesOnEscAndBesideIt()
    {
        // Notes the keys without swallowing them, so the list shows exactly which ones got as far
        // as the window's preview.
        struct Window : ctl::RecordWindow {
            using RecordWindow::RecordWindow;
            void previewKeyPress(int &key, const QKeyEvent &) override { seen << key; }
            QList<int> seen;
        };
        db::ConnectionRegistry shared;
        Window w(shared, QStringLiteral("ado_test"));
        w.resize(500, 400);
        auto *layout = new QVBoxLayout(&w);
        auto *line = new QLineEdit(&w);
        auto *tabs = new QTabWidget(&w);
        auto *page = new QWidget;
        tabs->addTab(page, QStringLiteral("General"));
        tabs->addTab(new QWidget, QStringLiteral("Notes"));
        layout->addWidget(line);
        layout->addWidget(tabs);
        layout->addStretch();
        auto *frame = new QFrame(&w);
        auto *calendar = new QCalendarWidget(frame);
        // Starts closed and is left out of the layout, since the pop-up lies over the other
        // controls.
        frame->hide();
        w.setCalendarPopup(frame, calendar);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        line->setFocus();
        frame->show();
        // The first Esc is used up by closing the pop-up. The second finds it closed and reaches
        // the preview as 27.
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(frame->isHidden());
        QVERIFY(w.seen.isEmpty());
        QTest::keyClick(line, Qt::Key_Escape);
        QCOMPARE(w.seen, QList<int>{27});

        // Each target is paired with whether a click on it closes the pop-up: the field leaves it
        // open; the window itself, the tab bar and an empty tab page close it.
        const std::pair<QWidget *, bool> clicks[] = {
            {line, false}, {&w, true}, {tabs->tabBar(), true}, {page, true},
        };
        for (const auto &[target, closes] : clicks) {
            // Opened afresh for each target, because the click before may have closed it.
            frame->show();
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
            QCOMPARE(frame->isHidden(), closes);
        }
    }
};

// Creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestRecordWindow)
#include "tst_record_window.moc"
