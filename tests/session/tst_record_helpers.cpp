/*
 * Drives real windows with key presses, clicks and focus changes to check the record-window
 * helpers of bas_cvFunctions. A Session prepares a table with one gadget, G1 named Printer, and
 * scripted messages; GadgetWindow wires the helpers one by one, WiredGadgetWindow through the
 * one-call helpers. A key passes the window's preview first, where it may be used up, and then
 * reaches the box; accepted values go into the current row of the window's data control, where the
 * tests read them before anything is saved. Expected answers have to be scripted before the action
 * that asks, and the window has to be active before focus is checked.
 */
#include "bas_cvFunctions_record.h"
#include "calendar_popup.h"
#include "db_fixtures.h"
#include "drop_down.h"
#include "frm_control.h"
#include "record_window.h"
#include "test_context.h"
#include "pending_events.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using db::ColumnType;

namespace {

// The session of a test: scripted prompts and the back-end connection open on the
// test database, which holds one gadget.
struct Session {
    // The optional setup statement runs after the gadget is inserted, so an UPDATE finds its row,
    // and before a window loads that row.
    explicit Session(testdb::TestDatabase &t, const QString &setup = QString()) : session(ctx.app)
    {
        t.createTable(QStringLiteral("Gadget"), {
            {QStringLiteral("gTag"), ColumnType::Text, 15},
            {QStringLiteral("gName"), ColumnType::Text, 50},
            {QStringLiteral("gLocation"), ColumnType::Text, 30},
            {QStringLiteral("gBought"), ColumnType::Date},
            {QStringLiteral("gCount"), ColumnType::Integer},
            {QStringLiteral("gNotes"), ColumnType::LongText},
        });
        t.exec(QStringLiteral("INSERT INTO Gadget (gTag, gName) VALUES ('G1', 'Printer')"));
        if (!setup.isEmpty())
            t.exec(setup);
        session.dbConn.open(t.connectionString());
    }
    // Declared before session, which is built from ctx.app and has to be destroyed first.
    TestContext ctx;
    frm_control session;
};

// A record window as the program's are wired: its key preview hands the step keys of
// the date and number boxes to stepFieldByKey and every key to detailKeyPress; the
// date and number boxes are checked as they are left; a calendar button opens the
// pop-up over the date box; the drop-down keeps its text at 15 characters.
class GadgetWindow : public ctl::RecordWindow {
public:
    // The name and the data control's name let one class stand in for different windows of the
    // program, as the helpers look windows up by object name. A calendarPosition of 2 puts the
    // date row near the bottom, 1 in the middle.
    GadgetWindow(frm_control &session, const QString &name, const QString &dataControlName, int calendarPosition = 1)
        : RecordWindow(session.sharedConnections(), dataControlName), m_session(session)
    {
        setObjectName(name);
        resize(760, 640);
        auto *layout = new QVBoxLayout(this);
        // Qt's default tab order follows the order in which the widgets are created, not the
        // layout. Enter therefore goes from txt_gTag to txt_gName and from cmb_gLocation to
        // txt_gBought; creating them in another order would change what enterMovesOn sees.
        txt_gTag = new QLineEdit(this);
        txt_gName = new QLineEdit(this);
        cmb_gLocation = new ctl::DropDown(this);
        cmb_gLocation->addItem(QStringLiteral("Lab"));
        auto *dateRow = new QHBoxLayout;
        txt_gBought = new QLineEdit(this);
        cmd_calendar = new QPushButton(QStringLiteral("..."), this);
        // The stretch pushes the date box and its button to the right, which leaves the pop-up
        // room on the left of the button.
        dateRow->addStretch();
        dateRow->addWidget(txt_gBought);
        dateRow->addWidget(cmd_calendar);
        txt_gCount = new QLineEdit(this);
        txt_gNotes = new QPlainTextEdit(this);
        lst_history = new QTreeView(this);
        // Three empty rows give the list an item that Enter can activate.
        lst_history->setModel(new QStandardItemModel(3, 1, lst_history));
        cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        layout->addWidget(txt_gTag);
        layout->addWidget(txt_gName);
        layout->addWidget(cmb_gLocation);
        // A box near the lower edge has its pop-up open upwards.
        if (calendarPosition != 2)
            layout->addLayout(dateRow);
        layout->addWidget(txt_gCount);
        layout->addWidget(txt_gNotes);
        layout->addWidget(lst_history);
        if (calendarPosition == 2)
            layout->addLayout(dateRow);
        layout->addWidget(cmd_cancel);
        auto *popup = new ctl::CalendarPopup(this);
        setCalendarPopup(popup, popup->calendar());

        dataControl().setConnectionString(session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM Gadget WHERE gTag = 'G1'"));
        dataControl().refresh();
        bindings().bindText(txt_gTag, QStringLiteral("gTag"));
        bindings().bindText(txt_gName, QStringLiteral("gName"));
        bindings().bind(*cmb_gLocation, QStringLiteral("gLocation"));
        bindings().bindDate(txt_gBought, QStringLiteral("gBought"));
        bindings().bindNumber(txt_gCount, QStringLiteral("gCount"));
        bindings().bindNote(txt_gNotes, QStringLiteral("gNotes"));
        bas_cvFunctions::checkFieldOnLeave(session, *txt_gBought, QStringLiteral("date"));
        bas_cvFunctions::checkFieldOnLeave(session, *txt_gCount, QStringLiteral("number"));
        // Leaving a box for Cancel skips its check. Otherwise a wrong entry would hold the user in
        // the box when all they want is to give up.
        setCausesValidation(cmd_cancel, false);

        connect(cmd_calendar, &QPushButton::clicked, this, [this, calendarPosition] {
            // calendarPicked is handed neither the box nor the field, so both have to be in the
            // session before the pop-up opens. The button sets them on each press, as one pop-up
            // could serve several date boxes.
            m_session.currentDateBox = txt_gBought;
            m_session.currentDateField = QStringLiteral("gBought");
            bas_cvFunctions::showCalendar(m_session, *this, calendarPosition, cmd_calendar);
        });
        connect(popup, &ctl::CalendarPopup::picked, this,
                [this](const QDate &day) { bas_cvFunctions::calendarPicked(m_session, *this, dataControl(), day); });
        connect(cmb_gLocation, &ctl::DropDown::change, this,
                [this] { bas_cvFunctions::limitDbComboLength(*cmb_gLocation, 15); });
    }

    // Focus checks are meaningful only in the active window. The result is false if the window
    // does not become active in time, so callers wrap this in QVERIFY.
    bool open()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

    QLineEdit *txt_gTag;
    QLineEdit *txt_gName;
    ctl::DropDown *cmb_gLocation;
    QLineEdit *txt_gBought;
    QPushButton *cmd_calendar;
    QLineEdit *txt_gCount;
    QPlainTextEdit *txt_gNotes;
    QTreeView *lst_history;
    QPushButton *cmd_cancel;
    // Set when detailKeyPress answers "close". The window stays open instead, so that a test can
    // still look at its boxes and its row.
    bool closedByEsc = false;

protected:
    // The key is passed by reference, and 0 means that it is used up and does not reach the box.
    // The step comes first; a sign it has used is 0 afterwards and is not handed on to
    // detailKeyPress.
    void previewKeyPress(int &key, const QKeyEvent &) override
    {
        QWidget *focus = focusWidget();
        if (focus == txt_gBought)
            bas_cvFunctions::stepFieldByKey(key, QStringLiteral("gBought"), QStringLiteral("date"), &dataControl());
        else if (focus == txt_gCount)
            bas_cvFunctions::stepFieldByKey(key, QStringLiteral("gCount"), QStringLiteral("number"), &dataControl());
        if (key != 0 && bas_cvFunctions::detailKeyPress(m_session, key, &dataControl()) == QLatin1String("close"))
            closedByEsc = true;
    }

private:
    // Only a reference, so the session has to outlive the window. The tests get this by declaring
    // the Session before the window.
    frm_control &m_session;
};

// Reads the current row held by the data control, pending edits included. It shows neither text
// still waiting in a box nor what the database holds.
QVariant rowValue(ctl::RecordWindow &w, const QString &field)
{
    return w.dataControl().recordset().value(field);
}

// A record window wired only by the one-call helpers, as the program's windows are.
class WiredGadgetWindow : public ctl::RecordWindow {
public:
    // Unlike GadgetWindow it overrides no key preview and connects no signals itself, so stepping,
    // checking, the calendar and the length limit all have to come from the helper calls at the
    // end.
    explicit WiredGadgetWindow(frm_control &session) : RecordWindow(session.sharedConnections(), QStringLiteral("ado_gadget"))
    {
        auto *layout = new QVBoxLayout(this);
        lbl_gLocation = new QLabel(QStringLiteral("Location"), this);
        cmb_gLocation = new ctl::DropDown(this);
        cmb_gLocation->addItem(QStringLiteral("Lab"));
        txt_gBought = new QLineEdit(this);
        cmd_calendar = new QPushButton(QStringLiteral("..."), this);
        txt_gCount = new QLineEdit(this);
        txt_gName = new QLineEdit(this);
        for (QWidget *w : std::initializer_list<QWidget *>{lbl_gLocation, cmb_gLocation, txt_gBought, cmd_calendar, txt_gCount, txt_gName})
            layout->addWidget(w);
        auto *popup = new ctl::CalendarPopup(this);
        setCalendarPopup(popup, popup->calendar());
        dataControl().setConnectionString(session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM Gadget WHERE gTag = 'G1'"));
        dataControl().refresh();
        bindings().bind(*cmb_gLocation, QStringLiteral("gLocation"));
        bindings().bindDate(txt_gBought, QStringLiteral("gBought"));
        bindings().bindNumber(txt_gCount, QStringLiteral("gCount"));
        bindings().bindText(txt_gName, QStringLiteral("gName"));
        // One call gives the box both the step keys and the check on leaving, for which
        // GadgetWindow needs its key preview and checkFieldOnLeave.
        bas_cvFunctions::dateOrNumberField(session, *this, *txt_gBought, QStringLiteral("gBought"), QStringLiteral("date"));
        bas_cvFunctions::dateOrNumberField(session, *this, *txt_gCount, QStringLiteral("gCount"), QStringLiteral("number"));
        bas_cvFunctions::calendarButton(session, *this, *cmd_calendar, *txt_gBought, QStringLiteral("gBought"), 1);
        // A key of no lookup table: the offer asks and writes nothing.
        bas_cvFunctions::lookupDropDown(session, *cmb_gLocation, 6, QStringLiteral("noSuchTable"), lbl_gLocation);
    }
    // Its text, Location, is what the offer to add a value calls the field.
    QLabel *lbl_gLocation;
    ctl::DropDown *cmb_gLocation;
    QLineEdit *txt_gBought;
    QPushButton *cmd_calendar;
    QLineEdit *txt_gCount;
    QLineEdit *txt_gName;
};

// Follows the sentence about the open window in each question that show_form_ok asks.
const QString question = QStringLiteral("\n\nDo you wish to cancel these changes and open the new record?");

}

class TestRecordHelpers : public QObject {
    Q_OBJECT

private slots:
    // The typed and displayed texts below rely on this locale: 3/1/2004 is 1 March, and the comma
    // in 1,000 separates groups.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The window column is the name given to the open window, asked is the name passed to
    // show_form_ok. They differ only in the first row and in the one for letter case.
    void show_form_ok_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("dataControl");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("change"); // "", "row" or "typed"
        QTest::addColumn<int>("answer");     // 0: no question expected
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        const QString helpDesk = QStringLiteral("You are currently editing a record in the Help Desk List.");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            const int yes = int(ctl::MsgAnswer::Yes), no = int(ctl::MsgAnswer::No);
            // The open window has changes, but the one asked about is not loaded, so the way is
            // free without a question.
            row("not loaded") << "frm_compDetail" << "ado_compDetail" << "frm_helpDeskDetail" << "row" << 0 << true << "";
            row("nothing changed") << "frm_helpDeskDetail" << "ado_eventDetail" << "frm_helpDeskDetail" << "" << 0 << true << "";
            row("changed, No") << "frm_helpDeskDetail" << "ado_eventDetail" << "frm_helpDeskDetail" << "row" << no << false
                               << helpDesk;
            row("changed, Yes") << "frm_helpDeskDetail" << "ado_eventDetail" << "frm_helpDeskDetail" << "row" << yes << true
                                << helpDesk;
            row("other letter case") << "frm_helpDeskDetail" << "ado_eventDetail" << "FRM_HELPDESKDETAIL" << "row" << no
                                     << false << helpDesk;
            // The change exists only as text in a box while the row is still unedited, so looking
            // at the data control's edit mode alone would miss it.
            row("typed, not yet in the row") << "frm_helpDeskDetail" << "ado_eventDetail" << "frm_helpDeskDetail" << "typed"
                                             << no << false << helpDesk;
            row("report editor") << "frm_reportDetail" << "ado_reportDetail" << "frm_reportDetail" << "row" << no << false
                                 << "You are currently editing a report in the Report List.";
            row("peripherals") << "frm_periphDetail" << "ado_periphDetail" << "frm_periphDetail" << "row" << no << false
                               << "You are currently editing a record in the Peripheral List .";
            row("purchase orders") << "frm_poDetail" << "ado_poDetail" << "frm_poDetail" << "row" << no << false
                                   << "You are currently editing a record in the Purchase Order List.";
            // The line-item dialog is not asked about.
            row("not a known window") << "frm_poLineDetail" << "ado_poLineDetail" << "frm_poLineDetail" << "row" << 0
                                      << true << "";
        }
    }
    void show_form_ok()
    {
        QFETCH(QString, window);
        QFETCH(QString, dataControl);
        QFETCH(QString, asked);
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        CV_OPEN_TEST_DB(t);
        Session s(t);
        GadgetWindow w(s.session, window, dataControl);
        QVERIFY(w.open());
        if (change == QLatin1String("row")) {
            // Setting the field directly puts the row into edit without touching a box.
            w.dataControl().recordset().field(QStringLiteral("gName")).setValue(QStringLiteral("Scanner"));
        } else if (change == QLatin1String("typed")) {
            w.txt_gName->setFocus();
            // Added at the end of the name, which the box shows from its start.
            QTest::keyClick(w.txt_gName, Qt::Key_End);
            QTest::keyClicks(w.txt_gName, QStringLiteral(" 2"));
            // Makes sure of the case under test: the typed text has not reached the row yet.
            QCOMPARE(w.dataControl().editMode(), db::adEditNone);
        }
        // An answer of 0 leaves the script empty, and the silence is then checked through the list
        // of shown texts.
        if (answer)
            s.ctx.messages.expect(ctl::MsgAnswer(answer));
        QCOMPARE(bas_cvFunctions::show_form_ok(s.session, asked), ok);
        if (!answer) {
            QCOMPARE(s.ctx.messages.texts(), QStringList{});
            return;
        }
        QCOMPARE(s.ctx.messages.texts(), QStringList{message + question});
        const ctl::Prompt &p = s.ctx.messages.prompts().at(0);
        QCOMPARE(p.buttons, ctl::MsgButtons::YesNo);
        QCOMPARE(p.icon, ctl::MsgIcon::Exclamation);
        // The second button of a Yes/No question is No, so pressing Enter without reading keeps
        // the changes.
        QCOMPARE(p.defaultButton, ctl::MsgDefault::Button2);
        // The open window keeps its changes whatever the answer.
        if (change == QLatin1String("row"))
            QCOMPARE(rowValue(w, QStringLiteral("gName")), QVariant(QStringLiteral("Scanner")));
        else
            QCOMPARE(w.txt_gName->text(), QStringLiteral("Printer 2"));
    }

    void enterMovesOn_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("next"); // empty: the control keeps the key
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            row("text box") << "txt_gTag" << "txt_gName";
            // The calendar position does not matter here: the date box is the next widget created
            // after the drop-down.
            row("drop-down") << "cmb_gLocation" << "txt_gBought";
            row("notes") << "txt_gNotes" << "";
            row("list") << "lst_history" << "";
        }
    }
    void enterMovesOn()
    {
        QFETCH(QString, control);
        QFETCH(QString, next);
        CV_OPEN_TEST_DB(t);
        Session s(t);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
        // The data rows exist before any window does, so they name the controls as text and this
        // table finds the widgets of the window at hand.
        const QHash<QString, QWidget *> controls = {
            {"txt_gTag", w.txt_gTag}, {"txt_gName", w.txt_gName}, {"cmb_gLocation", w.cmb_gLocation},
            {"txt_gBought", w.txt_gBought}, {"txt_gNotes", w.txt_gNotes}, {"lst_history", w.lst_history}};
        QVERIFY(w.open());
        QWidget *from = controls.value(control);
        from->setFocus();
        // Enter activates the current item, so without one the list would keep the key but send no
        // signal.
        w.lst_history->setCurrentIndex(w.lst_history->model()->index(0, 0));
        QSignalSpy listEnter(w.lst_history, &QAbstractItemView::activated);
        QTest::keyClick(from, Qt::Key_Return);
        if (next.isEmpty()) {
            QCOMPARE(QApplication::focusWidget(), from);
            // The notes of the gadget start out empty, so the line break is their whole text. The
            // list instead reports the item as activated once.
            if (from == w.txt_gNotes)
                QCOMPARE(w.txt_gNotes->toPlainText(), QStringLiteral("\n"));
            else
                QCOMPARE(listEnter.count(), 1);
        } else {
            QCOMPARE(QApplication::focusWidget(), controls.value(next));
        }
        // Enter must not be mistaken for the key that closes the window.
        QVERIFY(!w.closedByEsc);
    }

    // The window closes at once when nothing has changed. With a change, in the row or only typed,
    // the user is asked, and only Yes closes it.
    void escape_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            row("unchanged") << "" << 0 << true;
            row("changed, No") << "row" << int(ctl::MsgAnswer::No) << false;
            row("changed, Yes") << "row" << int(ctl::MsgAnswer::Yes) << true;
            row("typed, No") << "typed" << int(ctl::MsgAnswer::No) << false;
        }
    }
    void escape()
    {
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        CV_OPEN_TEST_DB(t);
        Session s(t);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
        QVERIFY(w.open());
        // The focus is in the name box while the row case below changes gTag, so the question has
        // to come from the state of the record and not from the focused box.
        w.txt_gName->setFocus();
        if (change == QLatin1String("row"))
            w.dataControl().recordset().field(QStringLiteral("gTag")).setValue(QStringLiteral("G2"));
        else if (change == QLatin1String("typed")) {
            // Added at the end of the name, which the box shows from its start.
            QTest::keyClick(w.txt_gName, Qt::Key_End);
            QTest::keyClicks(w.txt_gName, QStringLiteral(" 2"));
        }
        if (answer)
            s.ctx.messages.expect(ctl::MsgAnswer(answer));
        QTest::keyClick(w.txt_gName, Qt::Key_Escape);
        QCOMPARE(w.closedByEsc, closes);
        if (answer) {
            QCOMPARE(s.ctx.messages.texts(),
                     QStringList{QStringLiteral("Are you sure you want to cancel this update and close the form?")});
            QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Question);
            QCOMPARE(s.ctx.messages.prompts().at(0).buttons, ctl::MsgButtons::YesNo);
        } else {
            QCOMPARE(s.ctx.messages.texts(), QStringList{});
        }
        // After No the typed text is still in the box, so the user can go on from there.
        if (change == QLatin1String("typed") && !closes)
            QCOMPARE(w.txt_gName->text(), QStringLiteral("Printer 2"));
    }

    void isFormLoaded_data() { testdb::addEngineRows(); }
    // Also relies on earlier tests having destroyed their windows of the same name, as the first
    // check expects none.
    void isFormLoaded()
    {
        CV_OPEN_TEST_DB(t);
        Session s(t);
        QVERIFY(!bas_cvFunctions::isFormLoaded(QStringLiteral("frm_compDetail")));
        {
            GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
            // Loaded though not shown, and found in any letter case.
            QVERIFY(bas_cvFunctions::isFormLoaded(QStringLiteral("FRM_COMPDETAIL")));
            QVERIFY(!bas_cvFunctions::isFormLoaded(QStringLiteral("frm_periphDetail")));
        }
        QVERIFY(!bas_cvFunctions::isFormLoaded(QStringLiteral("frm_compDetail")));
    }

    // With no data control, or one that was never opened, there is no record to lose, so Esc (key
    // code 27) answers "close" without asking. Another key gets an empty answer and is left
    // unchanged for the box.
    void escapeWithoutARowCloses()
    {
        TestContext ctx;
        frm_control session(ctx.app);
        int key = 27;
        QCOMPARE(bas_cvFunctions::detailKeyPress(session, key, nullptr), QStringLiteral("close"));
        db::DataControl closed;
        QCOMPARE(bas_cvFunctions::detailKeyPress(session, key, &closed), QStringLiteral("close"));
        key = 'a';
        QCOMPARE(bas_cvFunctions::detailKeyPress(session, key, &closed), QString());
        QCOMPARE(key, int('a'));
    }

    void stepKeys_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("stored"); // SQL assignment run first, or empty
        QTest::addColumn<char>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("swallowed");
        // Midnight, because a stepped date must carry no time of day.
        const QVariant today = QDateTime(QDate::currentDate(), QTime(0, 0));
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            const QString march = QStringLiteral("gBought = '2004-03-01 00:00:00'");
            // Either sign fills an empty date with today; the step of one day applies only when
            // there is a date to start from.
            row("plus on an empty date") << "date" << "" << '+' << today << true;
            row("minus on an empty date") << "date" << "" << '-' << today << true;
            // 2004 is a leap year, so the day before 1 March is 29 February.
            row("minus on the first of March") << "date" << march << '-' << QVariant(QDateTime(QDate(2004, 2, 29), QTime(0, 0))) << true;
            row("plus on a date") << "date" << march << '+' << QVariant(QDateTime(QDate(2004, 3, 2), QTime(0, 0))) << true;
            // An empty number becomes 1 with either sign, unlike a stored 0, which minus leaves at
            // 0.
            row("minus on an empty number") << "number" << "" << '-' << QVariant(1) << true;
            row("minus on 0") << "number" << "gCount = 0" << '-' << QVariant(0) << true;
            row("plus on 3") << "number" << "gCount = 3" << '+' << QVariant(4) << true;
            // Plus raises a negative number by one, -5 + 1 = -4, while minus in the next row
            // brings it up to 0 rather than down to -6.
            row("plus on -5") << "number" << "gCount = -5" << '+' << QVariant(-4) << true;
            row("minus on -5") << "number" << "gCount = -5" << '-' << QVariant(0) << true;
            // Another key leaves a negative number as it is.
            row("a digit on -5") << "number" << "gCount = -5" << '7' << QVariant(-5) << false;
        }
    }
    void stepKeys()
    {
        QFETCH(QString, box);
        QFETCH(QString, stored);
        QFETCH(char, key);
        QFETCH(QVariant, expected);
        QFETCH(bool, swallowed);
        CV_OPEN_TEST_DB(t);
        // The stored value is written before the window is built, so the box shows it from the
        // start.
        Session s(t, stored.isEmpty() ? QString() : QStringLiteral("UPDATE Gadget SET ") + stored);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
        QVERIFY(w.open());
        QLineEdit *target = box == QLatin1String("date") ? w.txt_gBought : w.txt_gCount;
        const QString field = box == QLatin1String("date") ? QStringLiteral("gBought") : QStringLiteral("gCount");
        target->setFocus();
        // Puts the cursor behind the text, because the check for a key that is not swallowed
        // expects the character at the end.
        target->end(false);
        const QString before = target->text();
        QTest::keyClick(target, key);
        if (box == QLatin1String("date")) {
            QCOMPARE(rowValue(w, field).toDateTime().date(), expected.toDateTime().date());
            QCOMPARE(rowValue(w, field).toDateTime().time(), QTime(0, 0));
        } else {
            QCOMPARE(rowValue(w, field).toInt(), expected.toInt());
        }
        // A used sign leaves the row in edit with the new value, still to be saved. A digit goes
        // through to the box: -5 and 7 give the text -57, while the row keeps -5.
        if (swallowed) {
            // The box shows the stepped value, never the sign.
            QVERIFY(!target->text().contains(QLatin1Char(key)));
            QCOMPARE(w.dataControl().editMode(), db::adEditInProgress);
        } else {
            QCOMPARE(target->text(), before + QLatin1Char(key));
        }
    }

    // An empty message means the text is accepted, and stored is then the value expected in the
    // row. For refused text the row has to stay Null.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QVariant>("stored");
        const QString noDate = QStringLiteral("Please enter a valid date in this field.");
        const QString noNumber = QStringLiteral("Please insert a numeric value in this field.");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            // It has the form of a date, but February 2004 ends on the 29th, so the form alone is
            // not enough.
            row("a day that does not exist") << "date" << "2/31/2004" << noDate << QVariant();
            row("no date") << "date" << "soon" << noDate << QVariant();
            row("a date") << "date" << "3/1/2004" << "" << QVariant(QDateTime(QDate(2004, 3, 1), QTime(0, 0)));
            // An empty box is accepted and stands for Null, so a date can be left out or removed.
            row("empty date") << "date" << "" << "" << QVariant();
            row("no number") << "number" << "12A" << noNumber << QVariant();
            row("a number with a group separator") << "number" << "1,000" << "" << QVariant(1000);
        }
    }
    void fieldChecks()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        CV_OPEN_TEST_DB(t);
        Session s(t);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
        QVERIFY(w.open());
        QLineEdit *target = box == QLatin1String("date") ? w.txt_gBought : w.txt_gCount;
        const QString field = box == QLatin1String("date") ? QStringLiteral("gBought") : QStringLiteral("gCount");
        target->setFocus();
        QTest::keyClicks(target, typed);
        if (!message.isEmpty())
            s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        // Tab moves the focus, and leaving the box triggers the check. The pending events are run
        // afterwards so that work queued by the focus change is done before the result is read.
        QTest::keyClick(target, Qt::Key_Tab);
        testsupport::runPendingEvents();
        if (message.isEmpty()) {
            QCOMPARE(s.ctx.messages.texts(), QStringList{});
            QVERIFY(QApplication::focusWidget() != target);
            // Compared as text, so a Null row value and the invalid QVariant of the empty date
            // both come out as an empty string.
            QCOMPARE(rowValue(w, field).toString(), stored.toString());
            return;
        }
        QCOMPARE(s.ctx.messages.texts(), QStringList{message});
        QCOMPARE(s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::None);
        // The focus comes back after the box has been left, so the check waits for it instead of
        // looking once.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // The refused text is selected as a whole, so the next key typed replaces it.
        QCOMPARE(target->selectedText(), typed);
        // The refused text never reached the row.
        QVERIFY(db::isNull(rowValue(w, field)));
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);
    }

    void leavingForCancelIsNotChecked_data() { testdb::addEngineRows(); }
    // The same text is refused when the box is left with Tab. Here the click goes to the button
    // that does not cause validation, so the focus stays on Cancel and no message appears.
    void leavingForCancelIsNotChecked()
    {
        CV_OPEN_TEST_DB(t);
        Session s(t);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
        QVERIFY(w.open());
        w.txt_gBought->setFocus();
        QTest::keyClicks(w.txt_gBought, QStringLiteral("soon"));
        QTest::mouseClick(w.cmd_cancel, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.cmd_cancel);
        QCOMPARE(s.ctx.messages.texts(), QStringList{});
    }

    // An empty box opens the calendar on today, a filled one on its own date.
    void calendar_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<QDate>("opensOn");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            row("empty box, downwards") << "" << 1 << QDate::currentDate();
            row("a date, upwards") << "gBought = '2004-03-01 00:00:00'" << 2 << QDate(2004, 3, 1);
        }
    }
    void calendar()
    {
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(QDate, opensOn);
        CV_OPEN_TEST_DB(t);
        Session s(t, stored.isEmpty() ? QString() : QStringLiteral("UPDATE Gadget SET ") + stored);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"), position);
        QVERIFY(w.open());
        QFrame *frame = w.calendarFrame();
        QCalendarWidget *calendar = w.calendar();

        w.cmd_calendar->click();
        QVERIFY(frame->isVisible());
        QCOMPARE(calendar->selectedDate(), opensOn);
        // The calendar may hand the focus to a widget inside itself, so either is accepted.
        QCOMPARE(QApplication::focusWidget(), calendar->focusWidget() ? calendar->focusWidget() : calendar);
        // The frame's geometry is relative to the window, so the button's corner is converted to
        // the same coordinates before the two are compared.
        const QPoint button = w.cmd_calendar->mapTo(&w, QPoint(0, 0));
        QVERIFY(frame->geometry().right() < button.x());
        // Opening downwards, the tops are level. Opening upwards, the lower edge lies 30 pixels
        // below the button's top, as 450 twips at 15 twips to the pixel are 30.
        if (position == 1)
            QCOMPARE(frame->y(), button.y());
        else
            QCOMPARE(frame->y() + frame->height(), button.y() + 30); // ends 450 twips below the button's top

        // A second press closes it and writes nothing.
        w.cmd_calendar->click();
        QVERIFY(frame->isHidden());
        QCOMPARE(w.dataControl().editMode(), db::adEditNone);

        // A picked day goes into the row and the focus back to the box.
        w.cmd_calendar->click();
        // Sends the calendar's own signal in place of a mouse press on a day, so the test does not
        // depend on where the day is drawn.
        emit calendar->clicked(QDate(2004, 2, 29));
        QVERIFY(frame->isHidden());
        QCOMPARE(rowValue(w, QStringLiteral("gBought")).toDateTime(), QDateTime(QDate(2004, 2, 29), QTime(0, 0)));
        // The box shows the new date through its binding, in the short form of the US locale.
        QCOMPARE(w.txt_gBought->text(), QStringLiteral("2/29/2004"));
        QCOMPARE(QApplication::focusWidget(), w.txt_gBought);
    }

    // In a window named frm_poDetail the pop-up is white while the first page of tab_poDetail is
    // shown and takes the window's colour on the second. Nothing hands the pop-up over here, so
    // showCalendar has to find it from the window.
    void calendarColoursOfTheOrderWindow()
    {
        TestContext ctx;
        frm_control session(ctx.app);
        QWidget window;
        window.setObjectName(QStringLiteral("frm_poDetail"));
        QPalette own = window.palette();
        // A colour unlike white, so that the two results can be told apart.
        own.setColor(QPalette::Window, QColor(200, 210, 220));
        window.setPalette(own);
        auto *layout = new QVBoxLayout(&window);
        auto *tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("tab_poDetail"));
        auto *box = new QLineEdit;
        tabs->addTab(box, QStringLiteral("Order"));
        tabs->addTab(new QWidget, QStringLiteral("Notes"));
        layout->addWidget(tabs);
        // A child on the stack has to be declared after its parent: it is destroyed first and
        // leaves the window, which would otherwise try to delete it.
        ctl::CalendarPopup popup(&window);
        window.show();
        session.currentDateBox = box;
        bas_cvFunctions::showCalendar(session, window, 1, box);
        QCOMPARE(popup.palette().color(QPalette::Window), QColor(255, 255, 255));
        QCOMPARE(popup.calendar()->palette().color(QPalette::Window), QColor(255, 255, 255));
        // A second call closes the open pop-up, so the call after the page change opens it again
        // and picks its colour anew.
        bas_cvFunctions::showCalendar(session, window, 1, box);
        tabs->setCurrentIndex(1);
        bas_cvFunctions::showCalendar(session, window, 1, box);
        QCOMPARE(popup.palette().color(QPalette::Window), QColor(200, 210, 220));
    }

    void dropDownLimit_data() { testdb::addEngineRows(); }
    void dropDownLimit()
    {
        CV_OPEN_TEST_DB(t);
        Session s(t);
        GadgetWindow w(s.session, QStringLiteral("frm_compDetail"), QStringLiteral("ado_compDetail"));
        QVERIFY(w.open());
        w.cmb_gLocation->setFocus();
        // Sixteen letters are typed for a limit of 15, so the P is lost and the cursor stands
        // behind the O.
        QTest::keyClicks(w.cmb_gLocation->lineEdit(), QStringLiteral("ABCDEFGHIJKLMNOP"));
        QCOMPARE(w.cmb_gLocation->currentText(), QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(w.cmb_gLocation->selStart(), 15);
    }

    void comboLimit()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.setInsertPolicy(QComboBox::NoInsert);
        // Thirteen characters for a limit of 10: the last three are cut and the cursor moves from
        // 2 to the new end at 10.
        combo.setEditText(QStringLiteral("PO12345678901"));
        combo.lineEdit()->setCursorPosition(2);
        bas_cvFunctions::limitComboLength(combo, 10);
        QCOMPARE(combo.currentText(), QStringLiteral("PO12345678"));
        QCOMPARE(combo.lineEdit()->cursorPosition(), 10);
        // A text within the limit is left alone, the cursor included. Moving it to the end would
        // disturb a user typing in the middle.
        combo.setEditText(QStringLiteral("PO1"));
        combo.lineEdit()->setCursorPosition(1);
        bas_cvFunctions::limitComboLength(combo, 10);
        QCOMPARE(combo.lineEdit()->cursorPosition(), 1);
    }

    // The one-call wiring: a typed date stepped by "+", a Null number stepped to 1, a
    // number box refusing text, a picked day written, the drop-down cut at its length
    // and a value not in its list offered with its label's caption.
    void wiredFieldsFollowTheConventions_data() { testdb::addEngineRows(); }
    void wiredFieldsFollowTheConventions()
    {
        CV_OPEN_TEST_DB(t);
        Session s(t);
        WiredGadgetWindow w(s.session);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        w.txt_gBought->setFocus();
        // The plus follows text that was just typed and not yet stored, so the step has to start
        // from the box: 4 March becomes 5 March, in the row and in the box.
        QTest::keyClicks(w.txt_gBought, QStringLiteral("3/4/2004+"));
        QCOMPARE(rowValue(w, QStringLiteral("gBought")).toDateTime(), QDateTime(QDate(2004, 3, 5), QTime(0, 0)));
        QCOMPARE(w.txt_gBought->text(), QStringLiteral("3/5/2004"));
        w.txt_gCount->setFocus();
        QTest::keyClicks(w.txt_gCount, QStringLiteral("+"));
        QCOMPARE(rowValue(w, QStringLiteral("gCount")).toInt(), 1);
        // Selects the 1 so that the letters replace it.
        w.txt_gCount->selectAll();
        QTest::keyClicks(w.txt_gCount, QStringLiteral("abc"));
        // Scripted before the focus change, because leaving the box shows the message at once.
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        w.txt_gName->setFocus();
        QCOMPARE(s.ctx.messages.texts(), QStringList{"Please insert a numeric value in this field."});
        QTRY_COMPARE(QApplication::focusWidget(), w.txt_gCount);
        // A valid number, so that the later focus changes pass the check and show no second
        // message.
        w.txt_gCount->setText(QStringLiteral("2"));

        w.cmd_calendar->click();
        QVERIFY(w.calendarFrame()->isVisible());
        emit w.calendar()->clicked(QDate(2004, 2, 29));
        QVERIFY(w.calendarFrame()->isHidden());
        QCOMPARE(rowValue(w, QStringLiteral("gBought")).toDateTime(), QDateTime(QDate(2004, 2, 29), QTime(0, 0)));

        w.cmb_gLocation->setFocus();
        QTest::keyClicks(w.cmb_gLocation->lineEdit(), QStringLiteral("Basement"));
        // The limit of 6 given to lookupDropDown cuts the eight letters of Basement while they are
        // being typed.
        QCOMPARE(w.cmb_gLocation->currentText(), QStringLiteral("Baseme"));
        s.ctx.messages.expect(ctl::MsgAnswer::No);
        w.txt_gName->setFocus();
        // Only the last text is compared, as the list still holds the message about the number.
        // The offer names the value as cut and the field by its label.
        QCOMPARE(s.ctx.messages.texts().last(),
                 QStringLiteral("'Baseme' is not registered Location in Corvane.  Would you like to add Baseme?"));
        // After No the value that is not in the list is removed from the box.
        QCOMPARE(w.cmb_gLocation->currentText(), QString());
    }

    // The second argument is the page that the control receiving the focus belongs to. If that
    // page is shown, the focus stays; if it is hidden, the focus goes on to the next control after
    // the tabs.
    void hiddenPagesArePassed()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit(&window);
        auto *tabs = new QTabWidget(&window);
        auto *onPage0 = new QLineEdit;
        auto *onPage1 = new QLineEdit;
        tabs->addTab(onPage0, QStringLiteral("General"));
        tabs->addTab(onPage1, QStringLiteral("Purchase"));
        auto *last = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(tabs);
        layout->addWidget(last);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        onPage0->setFocus();
        bas_cvFunctions::skipOtherTabControl(*tabs, 0);
        // Lets a queued focus move take place, so that finding the focus unchanged proves there
        // was none.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), onPage0);
        bas_cvFunctions::skipOtherTabControl(*tabs, 1);
        QTRY_COMPARE(QApplication::focusWidget(), last);
        // The focus passes over the hidden page without bringing it to the front.
        QCOMPARE(tabs->currentIndex(), 0);
    }
};

QTEST_MAIN(TestRecordHelpers)
#include "tst_record_helpers.moc"
