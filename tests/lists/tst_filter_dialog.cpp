/*
 * Drives a list window and its filter dialog through their widgets and checks the keys listed, the
 * captions, the encoded rows and the messages shown. Most tests log in as a guest, show a
 * TestListWindow and work on the dialog that filterDialog() returns; two of them prepare a dialog
 * directly for a StubOwner. Answers to message boxes and the script for a modal run must be queued
 * before the click or focus move that needs them, since they are used up while that call runs. The
 * dialog keeps two states apart: the edit boxes, and the encoded rows in txt_filt that the list is
 * filtered by.
 */
#include "calendar_popup.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "list_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

// An owner that only records what the dialog does to it.
class StubOwner final : public lists::FilterOwner {
public:
    // A real widget, because the dialog writes its caption and, for a report preview, looks at
    // whether it is shown before refilling. An owner has to outlive its dialog, so the tests
    // declare it first and it is destroyed last.
    QWidget window;
    QPushButton remove;
    // Counts refills, so a test can tell an owner that was refreshed twice from one refreshed
    // once. Preparing the dialog must leave it at 0.
    int refills = 0;
    QWidget *filterOwnerWindow() override { return &window; }
    QAbstractButton *removeFiltersButton() override { return &remove; }
    void refillFromFilter() override { ++refills; }
};

// A computer without user or date, whose name holds an apostrophe.
void addObrien(StartUp &s)
{
    // The doubled apostrophe is SQL's way of writing one, so the stored name is O'Brien PC.
    // Columns not named here stay Null, which is why AC-0001 turns up under "is null" for the user
    // and in no date range. Its 256 in compRAM keeps it below the memory cases, which ask for more
    // than 512 or at least 600.
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName, compRAM) VALUES ('AC-0001', 'O''Brien PC', 256)"));
}

// Selects an entry by its exact, case-sensitive text. findText() gives -1 for a text that is not
// there, and setCurrentIndex(-1) would quietly empty the box, so the check comes first. QVERIFY2
// returns from this helper only: the failure is recorded, but the calling test runs on.
void choose(QComboBox *box, const QString &text)
{
    const int at = box->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    box->setCurrentIndex(at);
}

// In tag order, as both the list and the ORDER BY query below return them. AC-0001 exists only
// after addObrien(); a test that does not call it sees the other four keys.
const QStringList AllKeys{"AC-0001", "PC-0001", "PC-0002", "PC-0003", "SRV-0001"};

}

// Qt Test runs the private slots in the order declared and calls a slot's _data partner first to
// build its rows. Each test starts its own session and windows, so none depends on what an earlier
// one left in a dialog.
class TestFilterDialog : public QObject {
    Q_OBJECT

private slots:
    // The typed values are in American form: 3/1/2003 has to read as the first of March and 5,000
    // as five thousand. This slot runs once before the first test, ahead of any dialog that reads
    // a value.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void filtersTheListThroughTheDialog_data();
    void filtersTheListThroughTheDialog();
    void cancelLeavesTheFilterAsItWas_data() { testdb::addEngineRows(); }
    void cancelLeavesTheFilterAsItWas();
    void operatorAndCalendarRules_data() { testdb::addEngineRows(); }
    void operatorAndCalendarRules();
    void currencyIsTakenOverInPlainForm_data() { testdb::addEngineRows(); }
    void currencyIsTakenOverInPlainForm();
    void escapeUnloadsTheDialog_data() { testdb::addEngineRows(); }
    void escapeUnloadsTheDialog();
    void defaultRowsByTableAndOwner_data();
    void defaultRowsByTableAndOwner();
    void joinTableEntriesFilterTheirOwnTable_data() { testdb::addEngineRows(); }
    void joinTableEntriesFilterTheirOwnTable();
    void leavingAValueBoxChecksIt_data() { testdb::addEngineRows(); }
    void leavingAValueBoxChecksIt();
    void defaultFieldWithoutCaptionStopsThePreparation_data() { testdb::addEngineRows(); }
    void defaultFieldWithoutCaptionStopsThePreparation();
};

void TestFilterDialog::filtersTheListThroughTheDialog_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entry"); // empty: the row's default field
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("keys");
    // Empty when OK accepts the row. Cases with no keys need this column to tell a filter that
    // finds nothing from a value that is refused.
    QTest::addColumn<QString>("refusal");
    struct Case {
        const char *name;
        int row;
        const char *entry, *op, *value;
        QStringList keys;
        const char *refusal;
    };
    // Rows 0 to 4 start on the default fields of the computer list: tag, user, name, operating
    // system and manufacturer. Date and number cases therefore name an entry for row 3 or 4. SQL
    // typed into a text field is an ordinary text that matches no computer, so it is accepted and
    // the list is empty; the same text in a number or date field cannot be read as that type and
    // is refused. "600 AND 5,000" becomes the range 600 to 5000, which leaves out AC-0001 with
    // 256.
    const Case cases[] = {
        {"tag equals", 0, "", "=", "PC-0002", {"PC-0002"}, ""},
        {"name contains an apostrophe", 2, "", "*", "O'Brien", {"AC-0001"}, ""},
        {"user contains any case", 1, "", "*", "OBRIEN", {"PC-0002"}, ""},
        {"dates between", 3, "Computer.Manufacture Date", "Between", "3/1/2003 and 9/1/2003",
         {"PC-0001", "PC-0002", "SRV-0001"}, ""},
        {"numbers between", 4, "Computer.Memory (RAM)", "Between", "600 AND 5,000", {"PC-0003", "SRV-0001"}, ""},
        {"number above", 4, "Computer.Memory (RAM)", ">", "512", {"PC-0003", "SRV-0001"}, ""},
        {"names between at the word and", 2, "", "Between", "Anderson and Smith",
         {"AC-0001", "PC-0002", "PC-0003", "SRV-0001"}, ""},
        {"is null", 1, "", "Is Null", "", {"AC-0001", "SRV-0001"}, ""},
        {"is not null", 1, "", "Is Not Null", "", {"PC-0001", "PC-0002", "PC-0003"}, ""},
        {"quote in a text", 0, "", "=", "x' OR '1'='1", {}, ""},
        {"statement in a text", 0, "", "=", "1; DROP TABLE Computer", {}, ""},
        {"condition in a text", 2, "", "*", "0 OR 1=1", {}, ""},
        {"statement in a number", 4, "Computer.Memory (RAM)", "=", "0 OR 1=1", {},
         "Please insert a numeric value in this field."},
        {"drop statement in a number", 4, "Computer.Memory (RAM)", ">", "1; DROP TABLE Computer", {},
         "Please insert a numeric value in this field."},
        {"statement in a date", 3, "Computer.Manufacture Date", ">", "1/1/2003' OR '1'='1", {},
         "Please insert a date in this field."},
        {"impossible date", 3, "Computer.Manufacture Date", "=", "2/30/2004", {}, "Please insert a date in this field."},
        {"between without and", 0, "", "Between", "PC-0001 to PC-0003", {},
         "There must be an 'AND' expression for the Between Operator"},
        {"between with a bound that is no number", 4, "Computer.Memory (RAM)", "Between", "1 and lots", {},
         "Please insert a numeric value in this field."},
    };
    // Each case runs once per engine, and the row name carries both, so a failure tells which
    // engine disagreed.
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c.name)
                << engine << c.row << QString::fromUtf8(c.entry) << QString::fromUtf8(c.op) << QString::fromUtf8(c.value)
                << c.keys << QString::fromUtf8(c.refusal);
}

// Add Filters, one row set, OK: the list shows what the row means, the caption says
// so and Remove Filters is offered; Remove Filters gives everything back. A value
// that does not read as its field's type is refused before anything is taken over.
void TestFilterDialog::filtersTheListThroughTheDialog()
{
    QFETCH(int, row);
    QFETCH(QString, entry);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, keys);
    QFETCH(QString, refusal);
    CV_START_UP(s);
    logInAsGuest(s);
    // The computer has to be in the table before ShowMe() fills the list, as the check of AllKeys
    // expects it there.
    addObrien(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    QCOMPARE(w.keys(), AllKeys);

    // The refusal opens its message inside the click on OK, so the answer must be waiting before
    // the dialog is opened.
    if (!refusal.isEmpty())
        s.ctx.messages.expect(MsgAnswer::Ok);
    // Neither QDialog::Rejected (0) nor Accepted (1), so an accepted case fails below if the
    // script never ran.
    int result = -1;
    // Runs inside the click on cmd_addFilters, in place of a user at the open dialog. Capturing by
    // reference is sound because that click returns before these locals go out of scope.
    s.ctx.modals.expect([&](QDialog &d) {
        auto &f = static_cast<frm_listFilter &>(d);
        if (!entry.isEmpty())
            choose(f.cmb_field[row], entry);
        // Field, then operator, then value. Choosing "Between" widens a date already in the box to
        // a week, so a value typed earlier could be rewritten before OK reads it.
        choose(f.cmb_op[row], op);
        f.txt_val[row]->setText(value);
        f.cmd_OK->click();
        result = d.result();
        return result;
    });
    w.cmd_addFilters->click();
    // The dialog outlives its modal run, so its rows and boxes can still be read after the click.
    frm_listFilter &f = *w.filterDialog();

    if (!refusal.isEmpty()) {
        // Comparing the whole list of texts also proves that one wrong value brings one message
        // and not a second for the same row.
        QCOMPARE(s.ctx.messages.texts(), QStringList{refusal});
        QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Information);
        QVERIFY(result != QDialog::Accepted);
        // Nothing was taken over.
        QCOMPARE(f.filterRows(), QStringList(5));
        QCOMPARE(w.keys(), AllKeys);
        QCOMPARE(w.windowTitle(), QStringLiteral("Computer List"));
        return;
    }
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(w.keys(), keys);
    QCOMPARE(w.lbl_listInfo->text(), QStringLiteral("%1 record(s)").arg(keys.size()));
    // The caption follows the filter, not the number of hits: a case with no keys shows "0
    // record(s)" and still "(Filtered)".
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List (Filtered)"));
    QVERIFY(w.cmd_removeFilters->isEnabled());
    // This holds for the null tests too, although their value box is empty, because they encode
    // the operator in the value's place.
    QVERIFY(!f.txt_filt[row]->text().isEmpty());
    // Reads the table past the list. If a typed "DROP TABLE Computer" had been executed as a
    // statement, it would show here whatever the list displays.
    QCOMPARE(firstColumn(s.backEndConnection(), QStringLiteral("SELECT compTag FROM Computer ORDER BY compTag")), AllKeys);

    w.cmd_removeFilters->click();
    QCOMPARE(w.keys(), AllKeys);
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List"));
    QVERIFY(!w.cmd_removeFilters->isEnabled());
    QCOMPARE(f.filterRows(), QStringList(5));
    QCOMPARE(f.txt_val[row]->text(), QString());
    // Removing the filters empties the value but keeps the operator, so "Between" stays "Between".
    // A null test is the exception: "Is Null" starts with "Is " and goes back to "*", the operator
    // that switches the value box on again.
    QCOMPARE(f.cmb_op[row]->currentText(), op.startsWith(QLatin1String("Is ")) ? QStringLiteral("*") : op);
}

// A first filter is set by clicking OK on the dialog without a modal run, then a second is typed
// and cancelled. Cancel must leave the encoded row alone, while the edit box may run ahead of it.
void TestFilterDialog::cancelLeavesTheFilterAsItWas()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listFilter &f = *w.filterDialog();
    // Row 0 already stands on Computer Tag with "=", so the value alone makes a complete filter.
    f.txt_val[0]->setText(QStringLiteral("PC-0001"));
    f.cmd_OK->click();
    QCOMPARE(w.keys(), QStringList{"PC-0001"});

    s.ctx.modals.expect([](QDialog &d) {
        auto &f = static_cast<frm_listFilter &>(d);
        f.txt_val[0]->setText(QStringLiteral("PC-0002"));
        f.cmd_cancel->click();
        return d.result();
    });
    w.cmd_addFilters->click();
    QCOMPARE(w.keys(), QStringList{"PC-0001"});
    // An encoded row has four parts joined by "::": column, type, operator and value. It still
    // names PC-0001, although the box now holds PC-0002.
    QCOMPARE(f.txt_filt[0]->text(), QStringLiteral("compTag::Text::=::PC-0001"));
    // The edit stays in the dialog for the next OK.
    QCOMPARE(f.txt_val[0]->text(), QStringLiteral("PC-0002"));
    // Fills the list afresh from the encoded rows. Had Cancel let the edit through, PC-0002 would
    // appear now rather than at the click.
    w.ListBoxSource();
    QCOMPARE(w.keys(), QStringList{"PC-0001"});

    f.cmd_help->click();
    QCOMPARE(s.ctx.help.topics, QList<int>{1022});
}

// Choosing a date field offers the calendar; a null test switches the value and the
// calendar off and "*" on again; "Between" widens a date to a week, and so does a day
// picked into an empty box.
void TestFilterDialog::operatorAndCalendarRules()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listFilter &f = *w.filterDialog();
    // Row 3 starts on Operating System, a text field, so its calendar button is off until a date
    // field is chosen.
    QVERIFY(!f.cmd_cal[3]->isEnabled());
    choose(f.cmb_field[3], QStringLiteral("Computer.Manufacture Date"));
    QVERIFY(f.cmd_cal[3]->isEnabled());
    choose(f.cmb_op[3], QStringLiteral("Is Null"));
    QVERIFY(!f.txt_val[3]->isEnabled());
    QVERIFY(!f.cmd_cal[3]->isEnabled());
    // Encodes the rows without the checks and the refill of an OK click. A null test has no value,
    // so its operator is written twice: a row with an empty fourth part counts as inactive and
    // would be left out of the clause. The type reads Text although the field is a date, which
    // does not matter because a null test compares no value.
    f.encodeFilters();
    QCOMPARE(f.txt_filt[3]->text(), QStringLiteral("compMfgDate::Text::Is Null::Is Null"));
    choose(f.cmb_op[3], QStringLiteral("*"));
    QVERIFY(f.txt_val[3]->isEnabled());
    QVERIFY(f.cmd_cal[3]->isEnabled());

    // The date has to be in the box before the operator changes, because the change itself
    // rewrites it: 3/1/2004 plus seven days gives 3/8/2004 as the upper bound.
    f.txt_val[3]->setText(QStringLiteral("3/1/2004"));
    choose(f.cmb_op[3], QStringLiteral("Between"));
    QCOMPARE(f.txt_val[3]->text(), QStringLiteral("3/1/2004 and 3/8/2004"));

    // isVisible() is true only when the parents are shown as well, so the calendar checks need the
    // dialog on screen.
    f.show();
    f.txt_val[3]->clear();
    f.cmd_cal[3]->click();
    QVERIFY(f.frame_cal->isVisible());
    // Emitting the signal has the effect of picking a day. The day goes to the row whose calendar
    // button was pressed last, and since that box is empty and its operator is still "Between", a
    // week is written.
    emit f.frame_cal->picked(QDate(2004, 3, 1));
    QVERIFY(!f.frame_cal->isVisible());
    QCOMPARE(f.txt_val[3]->text(), QStringLiteral("3/1/2004 and 3/8/2004"));
    // A range opens the calendar on its first day; a second press closes it.
    f.frame_cal->calendar()->setSelectedDate(QDate(2010, 1, 1));
    // The selection was moved to 2010 just before, so finding 1 March 2004 proves that the
    // calendar read the box and did not merely keep the last pick.
    f.cmd_cal[3]->click();
    QCOMPARE(f.frame_cal->calendar()->selectedDate(), QDate(2004, 3, 1));
    f.cmd_cal[3]->click();
    QVERIFY(!f.frame_cal->isVisible());
    // A day picked into a box that holds something replaces it.
    f.cmd_cal[3]->click();
    emit f.frame_cal->picked(QDate(2004, 5, 2));
    // The operator is still "Between", yet the picked day replaces the whole range and is not
    // widened, because the box was not empty.
    QCOMPARE(f.txt_val[3]->text(), QStringLiteral("5/2/2004"));
    f.hide();
}

// OK rewrites a currency value without grouping or trailing zeros, both in the box and in the
// encoded row, so what the user sees afterwards is what the condition compares.
void TestFilterDialog::currencyIsTakenOverInPlainForm()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listFilter &f = *w.filterDialog();
    choose(f.cmb_field[4], QStringLiteral("Computer.Value"));
    f.txt_val[4]->setText(QStringLiteral("1,499.00"));
    f.cmd_OK->click();
    // "1,499.00" loses its comma and its zeros and becomes 1499. Row 4 keeps its default "*",
    // which for a currency means equality, so only PC-0003 is left.
    QCOMPARE(f.txt_val[4]->text(), QStringLiteral("1499"));
    QCOMPARE(f.txt_filt[4]->text(), QStringLiteral("compValue::Currency::*::1499"));
    QCOMPARE(w.keys(), QStringList{"PC-0003"});

    choose(f.cmb_op[4], QStringLiteral("Between"));
    f.txt_val[4]->setText(QStringLiteral("12 and 1,000.50"));
    f.cmd_OK->click();
    // Each bound is put in plain form by itself and the two are joined again with a capital AND:
    // 1,000.50 becomes 1000.5. PC-0003 at 1499 lies above that bound and drops out.
    QCOMPARE(f.txt_val[4]->text(), QStringLiteral("12 AND 1000.5"));
    QCOMPARE(w.keys(), (QStringList{"PC-0001", "PC-0002"}));
}

// Esc closes an open calendar; otherwise it unloads the dialog, which forgets its
// rows: the owner then refills unfiltered, keeping its caption until the dialog is
// prepared again.
void TestFilterDialog::escapeUnloadsTheDialog()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listFilter &f = *w.filterDialog();
    f.txt_val[0]->setText(QStringLiteral("PC-0001"));
    f.cmd_OK->click();
    QCOMPARE(w.keys(), QStringList{"PC-0001"});

    f.show();
    // Only a date field switches the calendar button on; without this choice the click below would
    // open nothing and the first Esc would already unload the dialog.
    choose(f.cmb_field[3], QStringLiteral("Computer.Manufacture Date"));
    f.cmd_cal[3]->click();
    QVERIFY(f.frame_cal->isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.frame_cal->isVisible());
    QVERIFY(f.isVisible());
    // With the calendar gone, the same key now reaches the dialog itself. Unloading empties the
    // field boxes as well as the rows, so a count of 0 tells it from a plain hide.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.cmb_field[0]->count(), 0);
    QCOMPARE(f.filterRows(), QStringList(5));
    QCOMPARE(f.mySourceForm, QString());

    // No encoded row is left, so the list shows the four computers it has without addObrien(). The
    // refill does not touch the caption, which therefore still says "(Filtered)".
    w.ListBoxSource();
    QCOMPARE(w.keys().size(), 4);
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List (Filtered)"));
    // OK on the empty dialog encodes nothing and refills nothing.
    f.cmd_OK->click();
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List (Filtered)"));

    // Showing the list again prepares the dialog anew, and it is this preparation that writes both
    // captions.
    w.close();
    w.ShowMe();
    QCOMPARE(w.windowTitle(), QStringLiteral("Computer List"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Computer Filter"));
}

void TestFilterDialog::defaultRowsByTableAndOwner_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows"); // entry, operator and value of each row, joined by "|"
    QTest::addColumn<QString>("ownerCaption");
    // True exactly for the cases in which a default row carries a value, here the user name
    // "guest".
    QTest::addColumn<bool>("filtered");
    struct Case {
        const char *name, *base, *key, *caption;
        QStringList rows;
        const char *ownerCaption;
        bool filtered;
    };
    // The rows depend on the table and on the key: "computer" ends with Manufacturer for compList
    // but with CPU Speed for vsPrint. The base may come in any of the spellings used here, while
    // the entries show the table's own: "costCenter" gives "CostCenter.Cost Center". "|*|" is a
    // row without a field, left on "*". An unknown key still gets its table's rows, but the
    // general caption "List Filter" and an owner caption left as it was.
    const Case cases[] = {
        {"computer list", "computer", "compList", "Computer Filter",
         {"Computer.Computer Tag|=|", "Computer.Assigned User|*|", "Computer.Computer Name|*|",
          "Computer.Operating System|*|", "Computer.Manufacturer|*|"},
         "Computer List", false},
        {"computer report", "computer", "vsPrint", "Report Filter",
         {"Computer.Computer Tag|=|", "Computer.Assigned User|*|", "Computer.Computer Name|*|",
          "Computer.Operating System|*|", "Computer.CPU Speed (MHz)|>|"},
         "Corvane Report Preview", false},
        {"help desk list", "Event", "eventList", "Help Desk Filter",
         {"Event.Ticket Number|=|", "Event.Requester|*|", "Event.Technician|=|guest", "Event.Description|*|",
          "Event.Resolution|*|"},
         "Help Desk List (Filtered)", true},
        {"ticket graph", "event", "teeChart", "Graph Filter",
         {"Event.Resolved|=|", "Event.Requester|*|", "Event.Technician|=|", "Event.Priority|*|", "Event.Due Date|Between|"},
         "Corvane Graph", false},
        {"purchase order list", "po", "poList", "Purchase Order Filter",
         {"PO.PO Number|*|", "PO.Written By|=|guest", "PO.Vendor|*|", "PO.Cost Center|*|", "PO.Order Date|Between|"},
         "Purchase Order List (Filtered)", true},
        {"vendor list", "Vendor", "vendorList", "List Filter",
         {"Vendor.Vendor/Manufacturer|*|", "Vendor.Contact|*|", "Vendor.Office Phone|*|", "Vendor.Account Number|*|", "|*|"},
         "Vendor/Manufacturer List", false},
        {"signature list", "DetectableSoftware", "dsList", "Detectable Software Filter",
         {"DetectableSoftware.Executable|*|", "DetectableSoftware.Software Product|*|", "DetectableSoftware.Flagged|=|",
          "DetectableSoftware.Protected|=|", "|*|"},
         "Detectable Software List", false},
        {"peripheral list", "peripheral", "periphList", "Peripheral Filter",
         {"Peripheral.Peripheral Tag|=|", "Peripheral.Manufacturer|*|", "Peripheral.Attached to Computer|*|",
          "Peripheral.Location|*|", "Peripheral.Model|*|"},
         "Peripheral List", false},
        {"software item list", "SftProductItem", "spiList", "Software Item Filter",
         {"SftProductItem.Software Asset Tag|=|", "SftProductItem.Software Product|*|", "SftProductItem.Media Type|*|",
          "SftProductItem.Location|*|", "SftProductItem.Licenses|>|"},
         "Software Asset List", false},
        {"software allocation", "sftProductItem", "allocateList", "Software Filter",
         {"SftProductItem.Software Asset Tag|=|", "SftProductItem.Software Product|*|", "SftProductItem.Media Type|*|",
          "SftProductItem.Location|*|", "SftProductItem.Licenses|>|"},
         " Allocate Software", false},
        {"documentation list", "Documentation", "docList", "Documentation Filter",
         {"Documentation.Document Tag|*|", "Documentation.Publisher|*|", "Documentation.Description|*|",
          "Documentation.ISBN|*|", "Documentation.Checked Out Date|Between|"},
         "Documentation List", false},
        {"user list", "tbl_user", "userList", "User Filter",
         {"tbl_user.User ID|*|", "tbl_user.First Name|*|", "tbl_user.Last Name|*|", "tbl_user.Department|*|", "|*|"},
         "User List", false},
        {"user report", "tbl_user", "vsPrint", "Report Filter",
         {"tbl_user.User ID|*|", "tbl_user.First Name|*|", "tbl_user.Last Name|*|", "tbl_user.Department|*|",
          "tbl_user.Active|=|"},
         "Corvane Report Preview", false},
        {"purchase order report", "po", "vsPrint", "Report Filter",
         {"PO.Total|>|", "PO.Written By|=|", "PO.Vendor|*|", "PO.Cost Center|*|", "PO.Order Date|Between|"},
         "Corvane Report Preview", false},
        {"cost center list", "costCenter", "costCenterList", "Cost Center Filter",
         {"CostCenter.Cost Center|*|", "|*|", "|*|", "|*|", "|*|"}, "Cost Center List", false},
        {"knowledge base list", "KnowledgeBase", "kbList", "Knowledge Base Filter",
         {"KnowledgeBase.Article ID|=|", "KnowledgeBase.Article Date|Between|", "KnowledgeBase.Title|*|",
          "KnowledgeBase.Problem|*|", "KnowledgeBase.Solution|*|"},
         "Knowledge Base List", false},
        {"detected software report", "sftLicense", "vsPrint", "Report Filter",
         {"SftLicense.Software Product|*|", "SftLicense.Executable|*|", "|*|", "|*|", "|*|"}, "Corvane Report Preview",
         false},
        {"ship-to graph", "tbl_shipTo", "teeChart", "Graph Filter",
         {"tbl_shipTo.Ship-to Address|*|", "tbl_shipTo.Company|*|", "tbl_shipTo.Attention|*|", "|*|", "|*|"},
         "Corvane Graph", false},
        {"line item report", "poLine", "vsPrint", "Report Filter",
         {"POLine.Description|*|", "POLine.Line Cost Center|*|", "|*|", "|*|", "|*|"}, "Corvane Report Preview", false},
        {"disk report", "computerDisk", "vsPrint", "Report Filter",
         {"ComputerDisk.Drive Letter|*|", "ComputerDisk.Drive Type|*|", "ComputerDisk.File System|*|",
          "ComputerDisk.Total Space|>|", "ComputerDisk.Free Space|>|"},
         "Corvane Report Preview", false},
        {"disposal graph", "Disposed", "teeChart", "Graph Filter",
         {"Disposed.Disposal Date|Between|", "|*|", "|*|", "|*|", "|*|"}, "Corvane Graph", false},
        {"table without defaults", "spiAllocated", "vsPrint", "Report Filter", {"|*|", "|*|", "|*|", "|*|", "|*|"},
         "Corvane Report Preview", false},
        {"unknown owner", "Computer", "someList", "List Filter",
         {"Computer.Computer Tag|=|", "Computer.Assigned User|*|", "Computer.Computer Name|*|",
          "Computer.Operating System|*|", "Computer.Manufacturer|*|"},
         "untouched", false},
    };
    for (const QString &engine : testdb::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c.name)
                << engine << QString::fromUtf8(c.base) << QString::fromUtf8(c.key) << QString::fromUtf8(c.caption)
                << c.rows << QString::fromUtf8(c.ownerCaption) << c.filtered;
}

// Prepared for its owner, the dialog names what it filters and sets the default rows
// of the base table; only the help-desk and purchase-order lists start filtered, on
// the logged-in user.
void TestFilterDialog::defaultRowsByTableAndOwner()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);
    QFETCH(QString, ownerCaption);
    QFETCH(bool, filtered);
    CV_START_UP(s);
    logInAsGuest(s);
    StubOwner owner;
    // A title no preparation would write, and a button switched off, so that each later change can
    // only come from ShowMe().
    owner.window.setWindowTitle(QStringLiteral("untouched"));
    owner.remove.setEnabled(false);
    frm_listFilter f(*s.session, &owner);
    f.ShowMe(base, key);
    QCOMPARE(f.windowTitle(), caption);
    QStringList shown;
    for (int i = 0; i < frm_listFilter::RowCount; ++i)
        shown << f.cmb_field[i]->currentText() + "|" + f.cmb_op[i]->currentText() + "|" + f.txt_val[i]->text();
    QCOMPARE(shown, rows);
    QCOMPARE(owner.window.windowTitle(), ownerCaption);
    QCOMPARE(owner.remove.isEnabled(), filtered);
    // Joining the five rows gives an empty text only if none is encoded. A list that starts
    // filtered must have its row encoded by the preparation itself, with no click on OK.
    QCOMPARE(f.filterRows().join(QString()).isEmpty(), !filtered);
    // ShowMe() sets the filter up but leaves the first filling to the owner, even when the rows
    // start out filtered.
    QCOMPARE(owner.refills, 0);
    // A date row with "Between" offers its calendar.
    for (int i = 0; i < frm_listFilter::RowCount; ++i)
        QCOMPARE(f.cmd_cal[i]->isEnabled(), rows.at(i).contains(QLatin1String("Date|")));
}

// A report over two tables offers the fields of both; a caption that both share still
// filters the table it was picked from.
void TestFilterDialog::joinTableEntriesFilterTheirOwnTable()
{
    CV_START_UP(s);
    logInAsGuest(s);
    StubOwner owner;
    // For the report preview OK refills only a window that is shown, so the first count below
    // depends on this line.
    owner.window.show();
    frm_listFilter f(*s.session, &owner);
    f.ShowMe(QStringLiteral("Computer"), QStringLiteral("vsPrint"), QStringLiteral("tbl_user"));
    // Entry 0 is the blank one that means no field; the base table's entries follow, and those of
    // the joined table come last.
    QCOMPARE(f.cmb_field[0]->itemText(0), QString());
    QCOMPARE(f.cmb_field[0]->itemText(1).section(QLatin1Char('.'), 0, 0), QStringLiteral("Computer"));
    QCOMPARE(f.cmb_field[0]->itemText(f.cmb_field[0]->count() - 1).section(QLatin1Char('.'), 0, 0),
             QStringLiteral("tbl_user"));
    choose(f.cmb_field[0], QStringLiteral("tbl_user.Notes"));
    // Row 0 starts with "=" for Computer Tag, so "*" has to be chosen; row 1 has it by default.
    choose(f.cmb_op[0], QStringLiteral("*"));
    f.txt_val[0]->setText(QStringLiteral("VIP"));
    choose(f.cmb_field[1], QStringLiteral("Computer.Notes"));
    f.txt_val[1]->setText(QStringLiteral("spare"));
    f.cmd_OK->click();
    // Both entries are captioned Notes, yet each row must encode the column of its own table:
    // userNotes here, compNotes in the next row. Looking the column up by caption alone would give
    // both rows the same one.
    QCOMPARE(f.txt_filt[0]->text(), QStringLiteral("userNotes::Text::*::VIP"));
    QCOMPARE(f.txt_filt[1]->text(), QStringLiteral("compNotes::Text::*::spare"));
    // The preview is shown, so OK refreshed it; removing the filters refreshes always.
    QCOMPARE(owner.refills, 1);
    // With the preview hidden OK leaves the count at 1, whereas remove_filters() refills all the
    // same and brings it to 2.
    owner.window.hide();
    f.cmd_OK->click();
    QCOMPARE(owner.refills, 1);
    f.remove_filters();
    QCOMPARE(owner.refills, 2);
    QCOMPARE(owner.window.windowTitle(), QStringLiteral("Corvane Report Preview"));
}

// Entering a value box selects its text; leaving it for another control of the
// dialog checks its value, and a refused value keeps the focus with its text
// selected; leaving it for Cancel checks nothing.
void TestFilterDialog::leavingAValueBoxChecksIt()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    frm_listFilter &f = *w.filterDialog();
    f.show();
    f.activateWindow();
    // A window that is not active hands out no keyboard focus, and without focus moves no value
    // would be checked.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Moves the focus the way the Tab key does, then lets the event loop run twice, so that work
    // queued by the focus change, and anything that work queues in turn, is done before the test
    // looks.
    const auto moveFocus = [](QWidget *to) {
        to->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    choose(f.cmb_field[4], QStringLiteral("Computer.Memory (RAM)"));
    f.txt_val[4]->setText(QStringLiteral("lots"));
    moveFocus(f.txt_val[4]);
    QCOMPARE(f.txt_val[4]->selectedText(), QStringLiteral("lots"));
    // The check runs during the focus move, so its message needs an answer beforehand. It fires on
    // leaving row 4, before OK is ever pressed.
    s.ctx.messages.expect(MsgAnswer::Ok);
    moveFocus(f.txt_val[3]);
    QCOMPARE(s.ctx.messages.texts(), QStringList{"Please insert a numeric value in this field."});
    QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Information);
    QCOMPARE(QApplication::focusWidget(), f.txt_val[4]);
    QCOMPARE(f.txt_val[4]->selectedText(), QStringLiteral("lots"));

    // The box still holds "lots", which was refused a moment ago. The count staying at 1 shows
    // that going to Cancel asks nothing; otherwise a wrong value would hold the user in the box.
    moveFocus(f.cmd_cancel);
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    f.cmd_cancel->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.filterRows(), QStringList(5));
}

// A default field whose caption is missing from the translations has no entry to
// select: the preparation says so and stops there, with the rows set before it in
// place and nothing encoded.
void TestFilterDialog::defaultFieldWithoutCaptionStopsThePreparation()
{
    CV_START_UP(s);
    logInAsGuest(s);
    // compName belongs to the third default row of the computer list, so rows 0 and 1 can be set
    // and the preparation stops at row 2.
    s.backEnd(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'Computer' AND ttField = 'compName'"));
    // The session holds the translations in a recordset of its own; without reading it again the
    // dialog would still find the deleted caption.
    s.session->translationRs.requery();
    StubOwner owner;
    owner.window.setWindowTitle(QStringLiteral("untouched"));
    frm_listFilter f(*s.session, &owner);
    s.ctx.messages.expect(MsgAnswer::Ok);
    f.ShowMe(QStringLiteral("computer"), QStringLiteral("compList"));
    QCOMPARE(s.ctx.messages.prompts().size(), 1);
    QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Exclamation);
    // The message consists of an error number, an empty line and a description. Only this form is
    // checked, not the number or the wording.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\n\n\\S")).match(s.ctx.messages.texts().first()).hasMatch());
    QCOMPARE(f.windowTitle(), QStringLiteral("Computer Filter"));
    QCOMPARE(f.cmb_field[0]->currentText(), QStringLiteral("Computer.Computer Tag"));
    QCOMPARE(f.cmb_field[1]->currentText(), QStringLiteral("Computer.Assigned User"));
    QCOMPARE(f.cmb_field[2]->currentText(), QString());
    QCOMPARE(f.cmb_field[3]->currentText(), QString());
    // The dialog's own caption is set before the rows and the owner's after them, so a stop in
    // between changes the first and leaves the second.
    QCOMPARE(owner.window.windowTitle(), QStringLiteral("untouched"));
    QCOMPARE(f.filterRows(), QStringList(5));
}

// The tests use widgets, so this main function creates a QApplication. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFilterDialog)
#include "tst_filter_dialog.moc"
