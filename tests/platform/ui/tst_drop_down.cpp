/*
 * Checks a drop-down box and a calendar popup by driving real Qt widgets with key events and
 * direct calls, then comparing text, signals, focus and geometry. The drop-down cases start from
 * the list and its text, go on to what is raised when the box is left, and end with how that
 * reaches a bound database row. Cases that depend on focus use a helper window whose neighbouring
 * text boxes give Tab somewhere to go, and they wait for that window to become active first. The
 * calendar cases place the popup beside a button and compare pixel positions. Each case builds its
 * own widgets, so none relies on another having run.
 */
#include "bindings.h"
#include "calendar_popup.h"
#include "connection_registry.h"
#include "data_control.h"
#include "db_fixtures.h"
#include "drop_down.h"
#include "send_keys.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using db::ColumnType;

namespace {

// A window with a drop-down between two text boxes, as record windows place them.
struct DropDownWindow {
    DropDownWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        // Qt's Tab order follows the order in which the children are created, so before, combo and
        // after must be made in this sequence for Tab to lead from the drop-down to after. The
        // window is their parent and deletes them.
        before = new QLineEdit(&window);
        combo = new ctl::DropDown(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(combo);
        layout->addWidget(after);
        for (const char *entry : {"Lab", "Front Office", "Server Room 1"})
            combo->addItem(QLatin1String(entry));
    }
    // Returns false if the window does not become active within Qt's waiting time. Callers verify
    // the result, since focus changes and QApplication::focusWidget() mean little in an inactive
    // window.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Replaces the whole text: everything is selected first, so the first key overwrites it. With
    // an empty argument no key is sent and the old text stays, merely selected.
    void typeInto(const QString &text)
    {
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
    }

    QWidget window;
    QLineEdit *before;
    ctl::DropDown *combo;
    QLineEdit *after;
};

}

// Qt Test calls each private slot as a test. A slot with a companion ending in _data runs once for
// every row the companion adds, and QFETCH reads that row's values by column name.
class TestDropDown : public QObject {
    Q_OBJECT

private slots:
    void entriesOfTwoColumns()
    {
        ctl::DropDown combo;
        combo.addItem(QStringLiteral("HQ;Head Office"));
        combo.addItem(QStringLiteral("WH;Warehouse"));
        combo.addItem(QStringLiteral("Annex"));
        QCOMPARE(combo.listCount(), 3);
        // The list counts two columns although "Annex" fills only one; its missing second cell
        // reads as empty below, and so does row 7, which does not exist.
        QCOMPARE(combo.columnCount(), 2);
        // Filling the list sets no text.
        QCOMPARE(combo.currentText(), QString());
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.columnText(1, 1), QStringLiteral("Warehouse"));
        QCOMPARE(combo.columnText(2, 1), QString());
        QCOMPARE(combo.columnText(7, 0), QString());
        // The search compares the whole first column without regard to case. "Warehouse" stands in
        // the second column of row 1, so it is not found.
        QCOMPARE(combo.findRow(QStringLiteral("wh")), 1);
        QCOMPARE(combo.findRow(QStringLiteral("Warehouse")), -1);
        // Letters compare as the back-ends compare them: every letter without regard
        // to case, but a final sigma stays apart from the other, as it does in a key.
        {
            ctl::DropDown letters;
            letters.addItem(QStringLiteral("ÜBERGABE"));
            letters.addItem(QStringLiteral("ΟΔΟΣ"));
            QCOMPARE(letters.findRow(QStringLiteral("übergabe")), 0);
            QCOMPARE(letters.findRow(QStringLiteral("οδοσ")), 1);
            QCOMPARE(letters.findRow(QStringLiteral("οδος")), -1);
        }

        // The box shows and enters the first column; the second is there to be read.
        combo.setCurrentIndex(1);
        QCOMPARE(combo.currentText(), QStringLiteral("WH"));
        QCOMPARE(combo.enteredValue(), QVariant(QStringLiteral("WH")));
        QCOMPARE(combo.currentColumnText(1), QStringLiteral("Warehouse"));
        // Text set in another case still belongs to its entry: "hq" reads the second column of
        // "HQ;Head Office" and enters the list's own spelling, "HQ".
        combo.setText(QStringLiteral("hq"));
        QCOMPARE(combo.currentColumnText(1), QStringLiteral("Head Office"));
        QCOMPARE(combo.enteredValue(), QVariant(QStringLiteral("HQ")));
        combo.showValue(QStringLiteral("hq"));
        QCOMPARE(combo.currentText(), QStringLiteral("HQ"));
    }

    void textCanBeNull()
    {
        DropDownWindow w;
        QVERIFY(w.show());
        w.combo->setText(QStringLiteral("Lab"));
        w.combo->setText(QVariant());
        QVERIFY(w.combo->isTextNull());
        QVERIFY(db::isNull(w.combo->text()));
        QVERIFY(db::isNull(w.combo->enteredValue()));
        QCOMPARE(w.combo->currentText(), QString());

        // Typing makes it a text again, and emptying it by typing leaves an empty text.
        w.typeInto(QStringLiteral("x"));
        QVERIFY(!w.combo->isTextNull());
        // The box held only the typed "x", so one Backspace empties it. The result must be an
        // empty text and not Null, because a database field keeps the two apart.
        QTest::keyClick(w.combo->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(w.combo->text(), QVariant(QString()));
        QVERIFY(!db::isNull(w.combo->enteredValue()));
    }

    void selection()
    {
        ctl::DropDown combo;
        combo.setText(QStringLiteral("Server Room 2"));
        // "Server " takes positions 0 to 6, so 7 is the "R", and a length of 4 selects "Room".
        // Setting the start alone leaves nothing selected.
        combo.setSelStart(7);
        QCOMPARE(combo.selStart(), 7);
        QCOMPARE(combo.selLength(), 0);
        combo.setSelLength(4);
        QCOMPARE(combo.selStart(), 7);
        QCOMPARE(combo.selLength(), 4);
        QCOMPARE(combo.lineEdit()->selectedText(), QStringLiteral("Room"));
        // A start past the end is held to the text's length, 13 for "Server Room 2".
        combo.setSelStart(99);
        QCOMPARE(combo.selStart(), 13);

        // In pick-only mode both selection values read 0, although the start was 13 just before.
        combo.setPickOnly(true);
        QCOMPARE(combo.selStart(), 0);
        QCOMPARE(combo.selLength(), 0);
    }

    void changeReportsEveryNewText()
    {
        DropDownWindow w;
        QVERIFY(w.show());
        QSignalSpy changes(w.combo, &ctl::DropDown::change);
        w.typeInto(QStringLiteral("Att"));
        // One report for each key typed: "A", "At", "Att".
        QCOMPARE(changes.count(), 3);
        w.combo->setText(QStringLiteral("Attic"));
        QCOMPARE(changes.count(), 4);
        // Setting the text it already has is no change, so the count stays at 4. Picking an entry
        // and setting Null each add one more below.
        w.combo->setText(QStringLiteral("Attic"));
        QCOMPARE(changes.count(), 4);
        w.combo->setCurrentIndex(1);
        QCOMPARE(changes.count(), 5);
        w.combo->setText(QVariant());
        QCOMPARE(changes.count(), 6);
    }

    void enterAddsNoEntry()
    {
        DropDownWindow w;
        QVERIFY(w.show());
        w.typeInto(QStringLiteral("Attic"));
        // An editable QComboBox by default adds the typed text to its list on Return. Here the
        // list must keep its three entries.
        QTest::keyClick(w.combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(w.combo->listCount(), 3);
        QCOMPARE(w.combo->findRow(QStringLiteral("Attic")), -1);
    }

    void notInListWhenLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pickOnly");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QStringList>("raised");
        QTest::newRow("a text of no entry") << QStringLiteral("Attic") << false << true << QStringList{"Attic"};
        QTest::newRow("an entry in other case") << QStringLiteral("front office") << false << true << QStringList{};
        QTest::newRow("empty") << QString() << false << true << QStringList{};
        QTest::newRow("not limited to the list") << QStringLiteral("Attic") << false << false << QStringList{};
    }
    void notInListWhenLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pickOnly);
        QFETCH(bool, limit);
        QFETCH(QStringList, raised);
        DropDownWindow w;
        w.combo->setPickOnly(pickOnly);
        w.combo->setLimitToList(limit);
        QVERIFY(w.show());
        QStringList seen;
        connect(w.combo, &ctl::DropDown::notInList, w.combo, [&seen](const QString &text) { seen << text; });
        w.typeInto(typed);
        // typeInto sends no key for an empty text, so Backspace stands in as the user's edit
        // before the box is left.
        if (typed.isEmpty())
            QTest::keyClick(w.combo->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(w.combo, Qt::Key_Tab);
        QCOMPARE(seen, raised);
        // The focus reaches the next box in every row of the table, so raising the signal does not
        // by itself hold the user in the drop-down.
        QCOMPARE(QApplication::focusWidget(), w.after);

        // Leaving again from elsewhere raises nothing more.
        QTest::keyClick(w.after, Qt::Key_Tab);
        QCOMPARE(seen, raised);
    }

    // The not-in-list handler decides before the row learns of the entry: a text the
    // handler refused never reaches the row; one it registered does.
    void notInListDecidesBeforeTheRow_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("registers");
        for (const QString &engine : testdb::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": refused"))) << engine << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": registered"))) << engine << true;
        }
    }
    void notInListDecidesBeforeTheRow()
    {
        QFETCH(bool, registers);
        CV_OPEN_TEST_DB(t);
        t.createTable(QStringLiteral("Gadget"),
                      {{QStringLiteral("gTag"), ColumnType::Text, 15}, {QStringLiteral("gLocation"), ColumnType::Text, 30}});
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gLocation) VALUES ('G1', 'Lab')"));
        db::DataControl data;
        data.setConnectionString(t.connectionString());
        data.setRecordSource(QStringLiteral("SELECT * FROM Gadget"));
        CV_CHECK(data.refresh());
        DropDownWindow w;
        // Declared after the data and the window, so it is destroyed before both of the objects it
        // ties together.
        ctl::Bindings bindings(data);
        bindings.bind(*w.combo, QStringLiteral("gLocation"));
        QVERIFY(w.show());
        QCOMPARE(w.combo->currentText(), QStringLiteral("Lab"));

        int raised = 0;
        connect(w.combo, &ctl::DropDown::notInList, w.combo, [&, registers](const QString &text) {
            ++raised;
            // The signal comes while Tab is leaving the box, so the handler first brings the focus
            // back. The refusing branch stops there with a Null text.
            w.combo->setFocus();
            if (!registers) {
                w.combo->setText(QVariant());
                return;
            }
            // The entry has to be in the list before the Tab that follows. The box is then left
            // with a text the list knows, so the signal is not raised a second time and "Attic"
            // goes to the row; the second call brings the focus back.
            w.combo->addItem(text);
            ctl::sendTab();
            ctl::sendTab(true);
        });
        w.typeInto(QStringLiteral("Attic"));
        QTest::keyClick(w.combo, Qt::Key_Tab);
        QCOMPARE(raised, 1);
        QCOMPARE(QApplication::focusWidget(), w.combo);
        if (registers) {
            QCOMPARE(data.recordset().value(QStringLiteral("gLocation")), QVariant(QStringLiteral("Attic")));
            // The window starts with entries 0 to 2, so the registered one is found at 3.
            QCOMPARE(w.combo->findRow(QStringLiteral("Attic")), 3);
        } else {
            // The row still holds the "Lab" it was created with, while the box already shows Null:
            // the refusal changed the box alone.
            QCOMPARE(data.recordset().value(QStringLiteral("gLocation")), QVariant(QStringLiteral("Lab")));
            QVERIFY(w.combo->isTextNull());
            // Leaving the emptied drop-down writes Null and asks nothing more.
            QTest::keyClick(w.combo, Qt::Key_Tab);
            QCOMPARE(raised, 1);
            QVERIFY(db::isNull(data.recordset().value(QStringLiteral("gLocation"))));
        }
    }

    void calendarOpensBesideTheButton_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("downwards") << 1;
        QTest::newRow("upwards") << 2;
    }
    void calendarOpensBesideTheButton()
    {
        QFETCH(int, position);
        QWidget window;
        window.resize(900, 700);
        auto *button = new QPushButton(QStringLiteral("..."), &window);
        button->setGeometry(600, 400, 24, 22);
        ctl::CalendarPopup popup(&window);
        QCOMPARE(popup.objectName(), QStringLiteral("frame_cal"));
        QCOMPARE(popup.calendar()->objectName(), QStringLiteral("msCal1"));
        QVERIFY(popup.isHidden());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Position 1 lines up the frame's top with the button's top, at 400. Position 2 puts its
        // bottom edge 30 pixels below that top, at 430, so the frame extends upwards.
        ctl::CalendarPopup::place(popup, *popup.calendar(), button, position);
        const QRect frame = popup.geometry();
        // Its right edge 100 twips (7 pixels) left of the button.
        QCOMPARE(frame.x() + frame.width(), 600 - 7);
        QVERIFY(frame.width() >= 200 && frame.height() >= 167);
        // QRect::right() is x + width - 1, the last pixel inside, so it must be less than the
        // frame's width. For the same reason the edges of the frame are compared as x + width and
        // y + height.
        QVERIFY(popup.calendar()->geometry().right() < frame.width());
        if (position == 1)
            QCOMPARE(frame.y(), 400);
        else
            QCOMPARE(frame.y() + frame.height(), 400 + 30); // 450 twips below the button's top
    }

    void calendarStaysInTheWindow()
    {
        QWidget window;
        window.resize(400, 300);
        auto *button = new QPushButton(QStringLiteral("..."), &window);
        button->setGeometry(20, 10, 24, 22);
        ctl::CalendarPopup popup(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Beside this button the frame's right edge would be at 20 - 7 = 13 and its bottom at 10 +
        // 30 = 40. A frame at least 200 wide and 167 high would then start at negative coordinates
        // both ways, so it is moved to the window's corner.
        ctl::CalendarPopup::place(popup, *popup.calendar(), button, 2);
        QCOMPARE(popup.geometry().topLeft(), QPoint(0, 0));
    }

    void calendarReportsThePickedDay()
    {
        QWidget window;
        ctl::CalendarPopup popup(&window);
        QSignalSpy picked(&popup, &ctl::CalendarPopup::picked);
        // Emitting the calendar's own signal stands in for a mouse click, so the window need not
        // be shown. The popup must pass the date on once and unchanged.
        emit popup.calendar()->clicked(QDate(2004, 2, 29));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toDate(), QDate(2004, 2, 29));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included after it.
QTEST_MAIN(TestDropDown)
#include "tst_drop_down.moc"
