/*
 * Shows one Computer row on six tabbed pages and saves it together with its history and the other
 * tables that carry its tag. Two constant tables describe most controls: buildPages creates them
 * and wireFields binds them to their columns. ShowMe opens an existing row or starts a new one,
 * and refreshComputerDetail then fills the lists, which CompDetailLists looks after. Lines that
 * other windows queue gather in newHist until storeEdit writes them, the field changes, the row
 * and any renamed references in one transaction. Whether the window is adding or editing is read
 * from the caption of its close button.
 */
#include "frm_compDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_lookup.h"
#include "bas_cvSQL_numbers.h"
#include "calendar_popup.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "pictures.h"
#include "waiting.h"
#include "window_registry.h"
#include "workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The table word handed to the caption, change-line and tag-suggestion helpers.
const QString TableWord = QStringLiteral("computer");
// More than a caption: adding() compares the button's text with it, so code that switches the
// window to editing has to set exactly this constant.
const QString EditCaption = QStringLiteral("Change/Close");

// Stamp is a date that is shown and not edited: it gets no check on leaving and no select-all on
// focus.
enum class Kind { Text, Number, Date, Stamp };
// Read for number boxes alone, where wireFields merely separates Whole from the rest; Standard and
// Money therefore display alike, with two decimals.
enum class Format { None, Whole, Standard, Money };

template <typename W>
W *named(W *widget, const char *name)
{
    // The name is working data: wireFields, fillComputerCombos, the key preview and the message
    // code find controls and labels by it.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

using F = frm_compDetail;

// A text box of the field table: its page, name, bound column, caption field, most
// characters, kind and display format, "+"/"-" stepping, and its calendar button's
// position (0 for none).
struct Field {
    int page;
    // Null for a box that no code reaches through a member; such a box is found by its object
    // name.
    QLineEdit *frm_compDetail::*member;
    const char *name;
    const char *column;
    // Kept apart from the column because the spelling can differ, as in "CompBiosVersion" and
    // "compBiosVersion". The label is named "lbl_" plus this text.
    const char *caption;
    // 0 sets no maximum length.
    int limit;
    Kind kind;
    Format format;
    bool steps;
    int calendar;
    // Must be given whenever the calendar position is not 0, because buildPages then writes the
    // new button through it without a test.
    QToolButton *frm_compDetail::*calendarButton;
    const char *calendarName;
};

// A drop-down of the field table: its page, bound column, caption field, limit while
// typing, and the lookup table a new value is offered to (none for free text).
struct Combo {
    int page;
    // Must be set in each entry: building, wiring and clearing go through it without a null test.
    ctl::DropDown *frm_compDetail::*member;
    const char *name;
    const char *column;
    const char *caption;
    int limit;
    const char *lookup;
};

// Entries appear on their page in table order, below the drop-downs, which are placed first. For
// example, compMfgDate goes on page 0 as a date, gets the label lbl_compMfgDate and a calendar
// button opened at position 1, and steps with "+" and "-".
const Field Fields[] = {
    {0, &F::txt_compTag, "txt_compTag", "compTag", "compTag", 15, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {0, &F::txt_compSN, "txt_compSN", "compSN", "compSN", 30, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {0, &F::txt_compValue, "txt_compValue", "compValue", "compValue", 0, Kind::Number, Format::Money, false, 0, nullptr,
     nullptr},
    {0, &F::txt_compWarrantyLength, "txt_compWarrantyLength", "compWarrantyLength", "compWarrantyLength", 4, Kind::Number,
     Format::Whole, false, 0, nullptr, nullptr},
    {0, &F::txt_compMfgDate, "txt_compMfgDate", "compMfgDate", "compMfgDate", 0, Kind::Date, Format::None, true, 1,
     &F::cmd_compMfgDateCal, "cmd_compMfgDateCal"},
    {0, &F::txt_compLeaseReturnDate, "txt_compLeaseReturnDate", "compLeaseReturnDate", "compLeaseReturnDate", 0, Kind::Date,
     Format::None, true, 1, &F::cmd_compLeaseReturnDateCal, "cmd_compLeaseReturnDateCal"},
    {0, &F::txt_compUpdated, "txt_compUpdated", "compUpdated", "compUpdated", 0, Kind::Stamp, Format::None, false, 0,
     nullptr, nullptr},
    {1, &F::txt_compName, "txt_compName", "compName", "compName", 15, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {1, &F::txt_compCPUSpeed, "txt_compCPUSpeed", "compCPUSpeed", "compCPUSpeed", 6, Kind::Number, Format::Whole, false, 0,
     nullptr, nullptr},
    {1, &F::txt_compNoCPUs, "txt_compNoCPUs", "compNoCPUs", "compNoCPUs", 0, Kind::Number, Format::Whole, false, 0, nullptr,
     nullptr},
    {1, &F::txt_compRAM, "txt_compRAM", "compRAM", "compRAM", 8, Kind::Number, Format::Whole, false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compBiosManufacturer", "compBiosManufacturer", "compBIOSManufacturer", 100, Kind::Text, Format::None,
     false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compBiosVersion", "CompBiosVersion", "compBiosVersion", 100, Kind::Text, Format::None, false, 0,
     nullptr, nullptr},
    {1, &F::txt_compBiosDate, "txt_compBiosDate", "compBIOSDate", "compBiosDate", 0, Kind::Date, Format::None, false, 0,
     nullptr, nullptr},
    {1, nullptr, "txt_compIPaddr", "compIPaddr", "compIPAddr", 15, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compMACaddr", "compMACaddr", "compMACaddr", 25, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compNIC", "compNIC", "compNIC", 100, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compModem", "compModem", "compModem", 100, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compKeyboard", "compKeyboard", "compKeyboard", 100, Kind::Text, Format::None, false, 0, nullptr,
     nullptr},
    {1, nullptr, "txt_compMouse", "compMouse", "compMouse", 100, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {1, nullptr, "txt_compDispAdapter", "compDispAdapter", "compDispAdapter", 100, Kind::Text, Format::None, false, 0,
     nullptr, nullptr},
    {2, nullptr, "txt_compOSsn", "compOSsn", "compOSsn", 50, Kind::Text, Format::None, false, 0, nullptr, nullptr},
    {4, nullptr, "txt_compUserTxt1", "compUserTxt1", "compUserTxt1", 50, Kind::Text, Format::None, false, 0, nullptr,
     nullptr},
    {4, nullptr, "txt_compUserTxt2", "compUserTxt2", "compUserTxt2", 50, Kind::Text, Format::None, false, 0, nullptr,
     nullptr},
    {4, nullptr, "txt_compUserTxt3", "compUserTxt3", "compUserTxt3", 50, Kind::Text, Format::None, false, 0, nullptr,
     nullptr},
    {4, nullptr, "txt_compUserTxt4", "compUserTxt4", "compUserTxt4", 50, Kind::Text, Format::None, false, 0, nullptr,
     nullptr},
    {4, &F::txt_compUserNum1, "txt_compUserNum1", "compUserNum1", "compUserNum1", 0, Kind::Number, Format::Standard, true, 0,
     nullptr, nullptr},
    {4, &F::txt_compUserNum2, "txt_compUserNum2", "compUserNum2", "compUserNum2", 0, Kind::Number, Format::Standard, true, 0,
     nullptr, nullptr},
    {4, &F::txt_compUserDate1, "txt_compUserDate1", "compUserDate1", "compUserDate1", 0, Kind::Date, Format::None, true, 2,
     &F::cmd_compUserDate1Cal, "cmd_compUserDate1Cal"},
    {4, &F::txt_compUserDate2, "txt_compUserDate2", "compUserDate2", "compUserDate2", 0, Kind::Date, Format::None, true, 2,
     &F::cmd_compUserDate2Cal, "cmd_compUserDate2Cal"},
};

// The last column decides how strict an entry is. compModel has none and takes any text up to 35
// characters; compVendor names "vendor", so text missing from its list goes to lookupNotInList.
const Combo Combos[] = {
    {0, &F::cmb_compModel, "cmb_compModel", "compModel", "compModel", 35, nullptr},
    {0, &F::cmb_compManufacturer, "cmb_compManufacturer", "compManufacturer", "compManufacturer", 25, "vendor"},
    {0, &F::cmb_compVendor, "cmb_compVendor", "compVendor", "compVendor", 25, "vendor"},
    {0, &F::cmb_compLocation, "cmb_compLocation", "compLocation", "compLocation", 15, "location"},
    {0, &F::cmb_compUserID, "cmb_compUserID", "compUserID", "compUserID", 25, "user"},
    {1, &F::cmb_compCPUType, "cmb_compCPUType", "compCPUType", "compCPUType", 40, nullptr},
    {2, &F::cmb_compOS, "cmb_compOS", "compOS", "compOS", 50, nullptr},
    {4, &F::cmb_compUserDrop1, "cmb_compUserDrop1", "compUserDrop1", "compUserDrop1", 50, "compUserDrop1"},
    {4, &F::cmb_compUserDrop2, "cmb_compUserDrop2", "compUserDrop2", "compUserDrop2", 50, "compUserDrop2"},
};

// The lists of the drop-downs, in the order they are read.
const struct {
    // Object names of the drop-downs that one query fills. cmb_compPONumber is the one target that
    // is a plain QComboBox and not a ctl::DropDown, which fillComputerCombos relies on.
    QStringList targets;
    const char *sql;
} ComboQueries[] = {
    {{"cmb_compManufacturer", "cmb_compVendor"},
     "SELECT DISTINCT Vendor FROM Vendor WHERE (vendActive IN(1,-1)) ORDER BY Vendor"},
    {{"cmb_compUserID"}, "SELECT DISTINCT UserID FROM tbl_user WHERE (UserActive IN(1,-1)) ORDER BY UserID"},
    {{"cmb_compPONumber"}, "SELECT DISTINCT PONumber FROM PO ORDER BY PONumber"},
    {{"cmb_compLocation"}, "SELECT DISTINCT Location FROM Location WHERE (LocationActive IN(1,-1)) ORDER BY Location"},
    {{"cmb_compCPUType"}, "SELECT DISTINCT CompCPUType FROM Computer WHERE (CompCPUType Is Not Null) ORDER BY CompCPUType"},
    {{"cmb_compOS"}, "SELECT DISTINCT CompOS FROM Computer WHERE (CompOS Is Not Null) ORDER BY CompOS"},
    {{"cmb_compModel"}, "SELECT DISTINCT compModel FROM computer WHERE (CompModel Is Not Null) ORDER BY compModel"},
    {{"cmb_compUserDrop1"},
     "SELECT DISTINCT compUserDrop1 FROM compUserDrop1 WHERE (compUserDrop1Active IN(1,-1)) ORDER BY compUserDrop1"},
    {{"cmb_compUserDrop2"},
     "SELECT DISTINCT compUserDrop2 FROM compUserDrop2 WHERE (compUserDrop2Active IN(1,-1)) ORDER BY compUserDrop2"},
};

// The references to a computer's tag that its own row does not carry along: tickets
// and peripherals hold a plain copy. The drives, detected software and allocations
// follow the row through the schema's cascade; after a change of letter case alone
// the file back-end's cascade sees the same key and leaves them, so they are
// rewritten here too, which finds nothing left to do after any other rename.
struct Reference {
    const char *table;
    const char *column;
};
// Rewritten before the computer's row is updated, inside the same transaction.
const Reference CopiedReferences[] = {{"Event", "eventCompTag"}, {"Peripheral", "periphCompTag"}};
// Rewritten after the computer's row is updated: before that, the new tag does not exist in
// Computer for these tables to refer to.
const Reference CascadedReferences[] = {{"ComputerDisk", "cdCompTag"}, {"SftLicense", "compTag"}, {"spiAllocated", "compTagA"}};

}

// CompDetailLists comes first because buildPages puts its panes on the pages, and wireFields comes
// last because it looks up the controls buildPages has named.
frm_compDetail::frm_compDetail(frm_control &session, QWidget *parent)
    : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_compDetail"), parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Computer Details"));
    setListWindowName(QStringLiteral("frm_compList"));
    m_lists = new hardware::CompDetailLists(session, *this, this);
    buildPages();
    wireFields();
}

frm_compDetail::~frm_compDetail() = default;

// Returns the window already loaded under this name, or a new one that stays hidden until ShowMe
// has bound it to a row.
frm_compDetail &frm_compDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_compDetail>(QLatin1String(WindowName), session);
}

void frm_compDetail::buildPages()
{
    tab_compDetail = named(new QTabWidget(this), "tab_compDetail");
    QGridLayout *grids[6];
    QWidget *pages[6];
    const char *titles[] = {"Computer Info", "Hardware Audit", "Software ", "Peripherals", "Custom Fields", "History"};
    for (int p = 0; p < 6; ++p) {
        pages[p] = new QWidget(tab_compDetail);
        auto *pageLayout = new QVBoxLayout(pages[p]);
        grids[p] = new QGridLayout;
        pageLayout->addLayout(grids[p]);
        tab_compDetail->addTab(pages[p], QLatin1String(titles[p]));
    }
    // Adds a label, a control and an optional button as the next row of a page. An empty
    // QGridLayout already counts one row, so the first control lands in row 1 and the next in row
    // 2.
    auto place = [&](int page, const QString &labelName, QWidget *control, QWidget *extra = nullptr) {
        QGridLayout *grid = grids[page];
        const int row = grid->rowCount();
        grid->addWidget(named(new QLabel(pages[page]), qPrintable(labelName)), row, 0);
        grid->addWidget(control, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
    };
    auto toolButton = [this](QWidget *parent, const char *name, const QString &tip) {
        auto *b = named(new QToolButton(parent), name);
        b->setToolTip(tip);
        // A mouse click on such a button leaves the focus in the field, so opening the calendar
        // does not count as leaving the date box.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };

    for (const Combo &c : Combos) {
        auto *combo = named(new ctl::DropDown(pages[c.page]), c.name);
        // Only a drop-down with a lookup table is held to its list; text outside the list then
        // raises notInList, which wireFields connects.
        combo->setLimitToList(c.lookup != nullptr);
        // Writes the public member named in the table entry, so later code can use cmb_compModel
        // and the others directly.
        this->*c.member = combo;
        QWidget *extra = nullptr;
        if (c.member == &F::cmb_compUserID) {
            cmd_userInfo = toolButton(pages[0], "cmd_userInfo", QStringLiteral("Click to View User Details"));
            cmd_userInfo->setText(QStringLiteral("..."));
            extra = cmd_userInfo;
        }
        place(c.page, QStringLiteral("lbl_") + QLatin1String(c.caption), combo, extra);
    }
    // Not part of the Combos table, since it is a plain QComboBox; it is placed, bound and cleared
    // by its own lines.
    cmb_compPONumber = named(new QComboBox(pages[0]), "cmb_compPONumber");
    cmb_compPONumber->setEditable(true);
    // Stops Enter from adding the typed text to the list, which should offer just the numbers read
    // from the PO table.
    cmb_compPONumber->setInsertPolicy(QComboBox::NoInsert);
    cmd_gotoPO = toolButton(pages[0], "cmd_gotoPO", QStringLiteral("View Purchase Order"));
    cmd_gotoPO->setText(QStringLiteral("PO"));
    place(0, QStringLiteral("lbl_compPONumber"), cmb_compPONumber, cmd_gotoPO);

    for (const Field &f : Fields) {
        auto *box = named(new QLineEdit(pages[f.page]), f.name);
        if (f.limit > 0)
            box->setMaxLength(f.limit);
        if (f.member)
            this->*f.member = box;
        QToolButton *calendarButton = nullptr;
        if (f.calendar) {
            calendarButton = toolButton(pages[f.page], f.calendarName, QStringLiteral("Calendar Control"));
            calendarButton->setText(QStringLiteral("..."));
            this->*f.calendarButton = calendarButton;
        }
        place(f.page, QStringLiteral("lbl_") + QLatin1String(f.caption), box, calendarButton);
    }
    txt_warrantyExpires = named(new QLineEdit(pages[0]), "txt_warrantyExpires");
    place(0, QStringLiteral("lbl_warrantyExpires"), txt_warrantyExpires);
    // No column stands behind this box, so its label gets a fixed text.
    findChild<QLabel *>(QStringLiteral("lbl_warrantyExpires"))->setText(QStringLiteral("Expires"));
    for (QLineEdit *shown : {txt_compUpdated, txt_warrantyExpires}) {
        // Neither box is for typing: one shows a column of the row, the other is worked out by
        // showComputerWarrantyExpiry.
        shown->setEnabled(false);
        shown->setBackgroundRole(QPalette::Button);
    }
    chk_compLease = named(new QCheckBox(pages[0]), "chk_compLease");
    // The check box carries its own caption, so it goes straight into the control column without a
    // label.
    grids[0]->addWidget(chk_compLease, grids[0]->rowCount(), 1);
    txt_compNotes = named(new QPlainTextEdit(pages[0]), "txt_compNotes");
    place(0, QStringLiteral("lbl_compNotes"), txt_compNotes);

    pages[2]->layout()->addWidget(m_lists->softwarePane());
    pages[3]->layout()->addWidget(m_lists->drivesAndPeripheralsPane());
    txt_compHistory = named(new QPlainTextEdit(pages[5]), "txt_compHistory");
    // The user cannot type here; storeEdit appends history to the table itself, not through this
    // box.
    txt_compHistory->setReadOnly(true);
    txt_compHistory->setBackgroundRole(QPalette::Window);
    grids[5]->addWidget(named(new QLabel(pages[5]), "lbl_compHistory"), 0, 0);
    grids[5]->addWidget(txt_compHistory, 1, 0);
    pages[5]->layout()->addWidget(m_lists->ticketsPane());

    // A child of the window and not of a page, so one calendar serves the date boxes of pages 0
    // and 4.
    frame_cal = named(new ctl::CalendarPopup(this), "frame_cal");
    frame_cal->calendar()->setObjectName(QStringLiteral("msCal1"));
    frame_cal->hide();
    setCalendarPopup(frame_cal, frame_cal->calendar());

    cmd_help = toolButton(this, "cmd_help", QStringLiteral("Help"));
    cmd_help->setIcon(ctl::helpIcon());
    auto button = [this](const char *name, const QString &caption) {
        auto *b = named(new QPushButton(caption, this), name);
        b->setAutoDefault(false);
        return b;
    };
    cmd_spell = button("cmd_spell", QStringLiteral("S&pell Check"));
    cmd_suggest = button("cmd_suggest", QStringLiteral("Suggest"));
    // Off until a new row is started. It is meant for one use per new row: cmd_suggest_Click turns
    // it off and cmd_add_Click turns it on again.
    cmd_suggest->setEnabled(false);
    cmd_add = button("cmd_add", QStringLiteral("Add"));
    cmd_close = button("cmd_close", EditCaption);
    cmd_cancel = button("cmd_cancel", QStringLiteral("Cancel"));
    // Cancel drops the edit: nothing typed is checked or written on the way to it.
    setCausesValidation(cmd_cancel, false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addWidget(cmd_spell);
    buttons->addWidget(cmd_suggest);
    buttons->addStretch();
    buttons->addWidget(cmd_add);
    buttons->addWidget(cmd_close);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_compDetail);
    layout->addLayout(buttons);
}

// Ties the controls to their columns and connects the events. It relies on the object names given
// in buildPages.
void frm_compDetail::wireFields()
{
    ctl::Bindings &b = bindings();
    for (const Field &f : Fields) {
        // Looked up by name because several entries have no member pointer.
        auto *box = findChild<QLineEdit *>(QLatin1String(f.name));
        const QString column = QLatin1String(f.column);
        switch (f.kind) {
        case Kind::Text:
            b.bindText(box, column);
            break;
        case Kind::Stamp: {
            // The cast relies on bindDate having made a DateBoxEditor. The stamp is shown through
            // valueText, the helper that also words values for change lines.
            auto &editor = static_cast<ctl::DateBoxEditor &>(b.bindDate(box, column).editor());
            editor.setFormatter([](const QVariant &v) { return bas_changeHistory::valueText(v); });
            break;
        }
        case Kind::Date:
            b.bindDate(box, column);
            bas_cvFunctions::checkFieldOnLeave(m_session, *box, QStringLiteral("date"));
            break;
        case Kind::Number: {
            auto &editor = static_cast<ctl::NumberBoxEditor &>(b.bindNumber(box, column).editor());
            // Whole numbers as every number box shows them; money and the user's
            // numbers with two decimals and group separators, which read back as the
            // same number.
            if (f.format != Format::Whole)
                editor.setFormatter([](const QVariant &v) { return bas_cvFunctions::standardNumberText(v); });
            bas_cvFunctions::checkFieldOnLeave(m_session, *box, QStringLiteral("number"));
            break;
        }
        }
        // The stamp box is disabled and never takes the focus, so the select-all on focus has
        // nothing to do there.
        if (f.kind != Kind::Stamp)
            box->installEventFilter(this);
        if (f.calendar) {
            // Button and position are copied into locals so that the lambda can hold them by value
            // after the loop has moved on.
            QToolButton *button = this->*f.calendarButton;
            const int position = f.calendar;
            connect(button, &QToolButton::clicked, this, [this, box, button, column, position] {
                // The picked signal carries nothing but a date, so the box and its column wait in
                // the session until calendarPicked runs. They must be set before the calendar
                // opens.
                m_session.currentDateBox = box;
                m_session.currentDateField = column;
                bas_cvFunctions::showCalendar(m_session, *this, position, button);
            });
        }
    }
    // One connection serves all the calendar buttons; the session says which field the date is
    // for.
    connect(frame_cal, &ctl::CalendarPopup::picked, this,
            [this](const QDate &date) { bas_cvFunctions::calendarPicked(m_session, *this, dataControl(), date); });
    // The calendar floats over the whole window and would otherwise stay open above a page its
    // field is not on.
    connect(tab_compDetail->tabBar(), &QTabBar::tabBarClicked, frame_cal, &QWidget::hide);

    for (const Combo &c : Combos) {
        ctl::DropDown *combo = this->*c.member;
        b.bind(*combo, QLatin1String(c.column));
        combo->installEventFilter(this);
        const int limit = c.limit;
        // Runs at each change of the text, so the limit holds while typing and not just when the
        // field is left.
        connect(combo, &ctl::DropDown::change, this, [combo, limit] { bas_cvFunctions::limitDbComboLength(*combo, limit); });
        if (c.lookup) {
            connect(combo, &ctl::DropDown::notInList, this,
                    [this, combo, &c](const QString &text) {
                        lookupNotInList(*combo, QLatin1String(c.lookup), QLatin1String(c.caption), c.limit, text);
                    });
        }
    }
    b.bindDropDown(cmb_compPONumber, QStringLiteral("compPONumber"));
    // Lets eventFilter notice when the focus leaves this box and then check the number again.
    cmb_compPONumber->installEventFilter(this);
    connect(cmb_compPONumber, &QComboBox::editTextChanged, this,
            [this] { bas_cvFunctions::limitComboLength(*cmb_compPONumber, 10); });
    b.bindCheck(chk_compLease, QStringLiteral("compLease"));
    b.bindNote(txt_compNotes, QStringLiteral("compNotes"));
    b.bindNote(txt_compHistory, QStringLiteral("compHistory"));
    txt_compNotes->installEventFilter(this);

    // Either box changes the result. The signal also fires when a binding puts a new row's text
    // into the box, so the expiry follows the row as well as the typing.
    connect(txt_compMfgDate, &QLineEdit::textChanged, this, &frm_compDetail::showComputerWarrantyExpiry);
    connect(txt_compWarrantyLength, &QLineEdit::textChanged, this, &frm_compDetail::showComputerWarrantyExpiry);

    connect(cmd_close, &QPushButton::clicked, this, &frm_compDetail::cmd_close_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_compDetail::cmd_add_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_compDetail::cmd_cancel_Click);
    connect(cmd_suggest, &QPushButton::clicked, this, &frm_compDetail::cmd_suggest_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_compDetail::cmd_spell_Click);
    connect(cmd_userInfo, &QToolButton::clicked, this, &frm_compDetail::cmd_userInfo_Click);
    connect(cmd_gotoPO, &QToolButton::clicked, this, &frm_compDetail::cmd_gotoPO_Click);
    connect(cmd_help, &QToolButton::clicked, this, &frm_compDetail::cmd_help_Click);
}

void frm_compDetail::setComputerCaptions()
{
    bas_cvFunctions::captionColumnLabels(m_session, *this, QStringLiteral("comp"), TableWord);
    // A check box has no separate label for the call above to caption, so its text is fetched
    // here.
    chk_compLease->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, TableWord, QStringLiteral("compLease")));
}

// One recordset runs through the queries in turn. The first error ends the loop: lists not reached
// yet stay empty, and the window opens all the same.
void frm_compDetail::fillComputerCombos()
{
    // Filled afresh on every opening, so that a window bound again offers each value once.
    cmb_compPONumber->clear();
    for (const Combo &c : Combos)
        (this->*c.member)->clear();
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    try {
        for (const auto &query : ComboQueries) {
            rs.open(QLatin1String(query.sql), m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                const QString value = rs.field(0).value().toString();
                for (const QString &target : query.targets) {
                    // The purchase order box is no ctl::DropDown, so the search gives null for it
                    // and its values take the other branch. A target name that matches no
                    // drop-down would land there too, so names in ComboQueries must match exactly.
                    if (auto *combo = findChild<ctl::DropDown *>(target))
                        combo->addItem(value);
                    else
                        cmb_compPONumber->addItem(value);
                }
            }
            // Closed before the next turn opens the same recordset with another query.
            rs.close();
        }
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Finds the tag to open: from the computer list for "EditMode", otherwise from the linked items of
// the ticket window. When "EditMode" finds no computer list, control falls through to the common
// message below. The list window gives its own message, which is why that branch returns early.
QString frm_compDetail::keyOfMode(const QString &mode, bool &found)
{
    QString key;
    if (mode == QLatin1String("EditMode")) {
        if (auto *list = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_compList")))) {
            key = list->selectedKey(); // says so when no row is selected
            found = !key.isEmpty();
            return key;
        }
    } else {
        // The ticket window's list of linked items; no ticket window, no link.
        QWidget *ticket = ctl::findForm(QStringLiteral("frm_helpDeskDetail"));
        auto *links = ticket ? ticket->findChild<ctl::ListControl *>(QStringLiteral("lst_eventRemember")) : nullptr;
        if (links && links->currentRow() >= 0)
            key = links->cellText(links->currentRow(), 1);
    }
    found = !key.isEmpty();
    if (!found)
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
    return key;
}

// "EditMode" and "EventEditMode" open an existing computer, and any other word starts a new one.
// The key is settled before anything in the window changes, so a missing selection leaves an
// already open computer as it was.
void frm_compDetail::ShowMe(const QString &myOpenArgs)
{
    const bool editing = myOpenArgs == QLatin1String("EventEditMode") || myOpenArgs == QLatin1String("EditMode");
    QString key;
    if (editing) {
        bool found = false;
        key = keyOfMode(myOpenArgs, found);
        if (!found) {
            // A window made just for this call is given up, while one that already shows a
            // computer stays.
            if (!m_loaded)
                deleteLater();
            return;
        }
    }
    {
        ctl::WaitCursor wait;
        if (!m_loaded) {
            // Named only now, so a window given up above could never be found by its name. Other
            // windows, such as the drive dialog, look it up by this name.
            setObjectName(QLatin1String(WindowName));
            lists::placeInWorkspace(m_session, *this, m_frame, true);
        }
        bas_cvSQL::loadFormLayout(m_session, *this);
        setComputerCaptions();
        fillComputerCombos();
        try {
            dataControl().setConnectionString(m_session.dbConn.connectionString());
            // Lines queued for the computer shown before must not end up in the history of the
            // next one.
            newHist.clear();
            // This also sets the mode, since adding() reads the caption.
            cmd_close->setText(editing ? EditCaption : QStringLiteral("Add/Close"));
            cmd_add->setVisible(!editing);
            if (!editing)
                cmd_suggest->setEnabled(true);
            // For a new computer the condition serves to open the recordset without loading a
            // stored computer, because tagMissing refuses to save one without a tag. The recordset
            // must be open before addNew.
            dataControl().setRecordSource(editing ? QStringLiteral("SELECT * FROM Computer WHERE CompTag = '")
                                                        + bas_cvFunctions::fixQuotes(key) + QLatin1Char('\'')
                                                  : QStringLiteral("SELECT * FROM Computer WHERE CompTag Is Null"));
            dataControl().refresh();
            if (!editing)
                dataControl().recordset().addNew();
            // Comes before the refresh, which fills the software list according to the view chosen
            // here.
            m_lists->resetSoftwareView();
            refreshComputerDetail(!editing);
        } catch (const db::Error &e) {
            showError(e);
            if (!m_loaded) {
                // Takes back the name given above, so nothing finds the failed window while it
                // waits to be deleted.
                setObjectName(QString());
                deleteLater();
            }
            return;
        }
    }
    // Set only after the row has opened without error; until then a failure throws the window
    // away.
    m_loaded = true;
    lists::showInWorkspace(m_session, *this, m_frame, true);
    txt_compTag->setFocus(Qt::OtherFocusReason);
}

// Brings the parts that are not bound to a column into line with the current row. The lists read
// the tag from its box, so the recordset must already stand on the row. ShowMe uses it after
// opening, and cmd_add_Click after starting the next computer.
void frm_compDetail::refreshComputerDetail(bool newRow)
{
    showComputerWarrantyExpiry();
    fill_list_compDrives();
    fill_list_compPeripherals();
    fill_list_compSoftware();
    fill_list_compTickets();
    enableGotoPO();
    // Gives a new row a definite "no" where the column would otherwise start without a value.
    if (newRow)
        dataControl().recordset().field(QStringLiteral("compLease")).setValue(false);
    // On a first opening the window is not shown yet, and ShowMe sets the focus itself afterwards.
    if (isVisible())
        txt_compTag->setFocus(Qt::OtherFocusReason);
    tab_compDetail->setCurrentIndex(0);
}

// The fills live in CompDetailLists; these forwarders let other windows refill a list through the
// computer window, as the drive dialog does after a store.
void frm_compDetail::fill_list_compDrives() { m_lists->fill_list_compDrives(); }
void frm_compDetail::fill_list_compPeripherals() { m_lists->fill_list_compPeripherals(); }
void frm_compDetail::fill_list_compSoftware() { m_lists->fill_list_compSoftware(); }
void frm_compDetail::fill_list_compTickets() { m_lists->fill_list_compTickets(); }

// Adds the warranty months to the manufacturing date: 15 January 2020 and 36 give 15 January 2023.
// A day the target month lacks becomes its last day, so 31 January 2023 and 1 give 28 February
// 2023. An empty date or a length that is no number clears the box.
void frm_compDetail::showComputerWarrantyExpiry()
{
    const QString made = txt_compMfgDate->text();
    const std::optional<double> months = bas_cvFunctions::toNumber(txt_compWarrantyLength->text());
    if (made.isEmpty() || !months) {
        txt_warrantyExpires->clear();
        return;
    }
    // A date that cannot be read leaves the expiry as it was.
    const std::optional<QDateTime> date = bas_cvFunctions::toDate(made);
    if (!date)
        return;
    // Part months are cut off by the conversion: 12.5 counts as 12.
    const QDate expires = date->date().addMonths(int(*months));
    if (expires.isValid())
        txt_warrantyExpires->setText(QLocale().toString(expires, ctl::DateBoxEditor::shortDateFormat(QLocale())));
}

// Runs when a row is shown and when the focus leaves the purchase order box, not at each typed
// character, since it has to ask whether the number exists.
void frm_compDetail::enableGotoPO()
{
    cmd_gotoPO->setEnabled(bas_cvSQL::poNumberExists(m_session, cmb_compPONumber->currentText()));
}

void frm_compDetail::lookupNotInList(ctl::DropDown &combo, const QString &lookupKey, const QString &captionField, int limit,
                                     const QString &text)
{
    // The number of items before and after the call tells whether the value was really added; an
    // unchanged count means there is nothing to pass on.
    const int before = combo.count();
    QString value = text;
    const QLabel *label = findChild<QLabel *>(QStringLiteral("lbl_") + captionField);
    bas_cvSQL::addLookupValue(m_session, lookupKey, combo, label ? label->text() : QString(), limit, value);
    // Manufacturers and vendors come from the one Vendor table.
    if (combo.count() > before) {
        // A manufacturer added here is a vendor too, so the other list gets it at once and accepts
        // it without reading the table again.
        if (&combo == cmb_compManufacturer)
            cmb_compVendor->addItem(value);
        else if (&combo == cmb_compVendor)
            cmb_compManufacturer->addItem(value);
    }
}

bool frm_compDetail::adding() const
{
    // The mode has no variable of its own. ShowMe and storeBeforeChildWindow set it through the
    // caption, and storeRow chooses its way of saving by it.
    return cmd_close->text() != EditCaption;
}

// Both the row and the box must hold a tag. Call it after commitPendingEdits, so that the row
// already has what was typed.
bool frm_compDetail::tagMissing()
{
    const QVariant tag = dataControl().recordset().field(QStringLiteral("compTag")).value();
    if (!db::isNull(tag) && !tag.toString().isEmpty() && !txt_compTag->text().isEmpty())
        return false;
    const QLabel *label = findChild<QLabel *>(QStringLiteral("lbl_compTag"));
    m_session.ctx.messages.msgBox(label->text() + QStringLiteral(" is a required field."), ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Information);
    focusTag();
    return true;
}

// The common save of cmd_close_Click and storeBeforeChildWindow. Errors are left to the caller,
// which decides whether to offer dropping the edit.
void frm_compDetail::storeRow()
{
    db::Recordset &row = dataControl().recordset();
    bas_cvFunctions::blanksToNull(row);
    db::Field name = row.field(QStringLiteral("compName"));
    // Blanks are Null by this point, so a name the user emptied takes the tag as well. In
    // cmd_add_Click the two steps run the other way round, with a different result.
    if (name.isNull())
        name.setValue(txt_compTag->text());
    // A new row has no earlier tag to rename from and no values to compare with, so a plain update
    // is enough.
    if (adding())
        row.update();
    else
        storeEdit();
}

// Saves an edited computer. The statements run in a fixed order: copied references, history block,
// the row itself, cascaded references, then commit. Any error leaves before the commit and goes to
// the caller.
void frm_compDetail::storeEdit()
{
    db::Recordset &row = dataControl().recordset();
    db::Connection &conn = m_session.dbConn;
    // The tag as the database still holds it, which the conditions below must use to find the
    // stored rows.
    const QString oldTag = row.field(QStringLiteral("compTag")).originalValue().toString();
    const QString newTag = row.field(QStringLiteral("compTag")).value().toString();
    // Built from the row's values as read and the queued lines on every attempt, and
    // never kept in the row: a retry after a failed save writes one block, and the
    // history column is never compared with itself.
    const QString block = bas_changeHistory::block(
        newHist + bas_changeHistory::changeLines(row, m_session.translationRs, TableWord, QStringLiteral("compHistory")),
        QDateTime::currentDateTime(), m_session.state.txt_userID);
    // A change of letter case alone is a rename too.
    const bool renamed = oldTag != newTag;
    const QString oldLiteral = bas_cvFunctions::fixQuotes(oldTag);
    const QString newLiteral = bas_cvFunctions::fixQuotes(newTag);
    // Runs one update per table. Renaming PC-1 to PC-2 sends, for tickets, UPDATE Event SET
    // eventCompTag='PC-2' WHERE(eventCompTag='PC-1').
    auto rename = [&](const auto &references) {
        for (const Reference &r : references) {
            const QString column = QLatin1String(r.column);
            conn.execute(QStringLiteral("UPDATE ") + QLatin1String(r.table) + QStringLiteral(" SET ") + column
                         + QStringLiteral("='") + newLiteral + QStringLiteral("' WHERE(") + column + QStringLiteral("='")
                         + oldLiteral + QStringLiteral("')"));
        }
    };
    // The references, the history and the row go in together or not at all: a row
    // refused (the new tag taken, another workstation's change) leaves no ticket or
    // peripheral on a tag that was never stored.
    db::Transaction transaction(conn);
    if (renamed)
        rename(CopiedReferences);
    // Written before row.update() and under the old tag: once the row has its new tag, a search
    // for the old one would find nothing to append to.
    if (!block.isEmpty())
        bas_changeHistory::appendBlock(conn, QStringLiteral("Computer"), QStringLiteral("compHistory"),
                                       QStringLiteral("compTag"), oldTag, block);
    row.update();
    if (renamed)
        rename(CascadedReferences);
    transaction.commit();
    // Emptied only after the commit, so a failed save keeps the queued lines for the next attempt.
    newHist.clear();
}

void frm_compDetail::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

void frm_compDetail::showSaveError(const db::Error &e)
{
    // When the user chooses to give up, the edit is dropped and the window closes by the same path
    // as Cancel.
    if (bas_cvFunctions::cancelAfterSaveError(m_session, e)) {
        cmd_cancel_Click();
        return;
    }
    // The edit stays pending, to be corrected and saved again.
    focusTag();
}

void frm_compDetail::cmd_close_Click()
{
    try {
        // Moves text still sitting in a control into the row, which the tag check and the save
        // then work on.
        commitPendingEdits();
        if (tagMissing())
            return;
        // Created after the tag check, so its message appears without the wait cursor, and gone
        // again before showSaveError can ask anything.
        ctl::WaitCursor wait;
        storeRow();
    } catch (const db::Error &e) {
        showSaveError(e);
        return;
    }
    // Reached only after a successful save; a missing tag or an error has already returned and
    // left the window open.
    unloadMe();
}

// Stores the new computer and goes straight on to the next one. The button shows only while
// adding, so no rename and no history block are involved here.
void frm_compDetail::cmd_add_Click()
{
    db::Recordset &row = dataControl().recordset();
    try {
        commitPendingEdits();
        if (tagMissing())
            return;
        // The name is taken from the tag before blanks become Null, so a name emptied
        // by the user is stored as Null.
        db::Field name = row.field(QStringLiteral("compName"));
        if (name.isNull())
            name.setValue(txt_compTag->text());
        bas_cvFunctions::blanksToNull(row);
        row.update();
    } catch (const db::Error &e) {
        showError(e);
        focusTag();
        return;
    }
    // Comes after the store, so the computer list can already show the new row.
    refillListWindow();
    // A try of its own: the computer above is stored, and an error here concerns just the next,
    // still empty row.
    try {
        row.addNew();
        refreshComputerDetail(true);
    } catch (const db::Error &e) {
        showError(e);
    }
    // The next computer may ask for a suggested tag again.
    cmd_suggest->setEnabled(true);
    focusTag();
}

void frm_compDetail::cmd_cancel_Click()
{
    // Done before the window closes. unloadMe marks the close as decided, so closeEvent does not
    // ask about the dropped change.
    discardPendingEdit();
    unloadMe();
}

bool frm_compDetail::storeBeforeChildWindow()
{
    // The drive and peripheral windows need the computer stored. It is stored as its
    // save button stores it, with the rename of a changed tag and the history block,
    // so no change reaches the database without its history or its references.
    try {
        commitPendingEdits();
        // Nothing to store means no pending row and no queued lines. Queued lines alone still go
        // through storeRow, which writes them into the history. A new row is pending from addNew
        // on, so it never takes this early return.
        if (dataControl().editMode() == db::adEditNone && newHist.isEmpty())
            return true;
        if (tagMissing())
            return false;
        ctl::WaitCursor wait;
        storeRow();
    } catch (const db::Error &e) {
        showError(e);
        return false;
    }
    // Stored: from now on the window edits the stored row.
    cmd_close->setText(EditCaption);
    // With the edit caption in place adding() is false, so the next save goes through storeEdit.
    // Hiding Add matches what ShowMe does for a stored computer.
    cmd_add->hide();
    return true;
}

void frm_compDetail::cmd_suggest_Click()
{
    const QString tag = bas_cvSQL::suggestTagNumber(m_session, TableWord, QStringLiteral("compTag"));
    try {
        // Written to the row and not to the box; the box is bound to this column.
        dataControl().recordset().field(QStringLiteral("compTag")).setValue(tag);
    } catch (const db::Error &e) {
        showError(e);
    }
    cmd_suggest->setEnabled(false);
    cmb_compManufacturer->setFocus(Qt::OtherFocusReason);
}

void frm_compDetail::cmd_spell_Click()
{
    try {
        // The spell check is given both the box and the field, so the two have to agree before it
        // starts.
        commitPendingEdits();
        bas_cvFunctions::spellCheckField(m_session, *txt_compNotes,
                                         dataControl().recordset().field(QStringLiteral("compNotes")));
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_compDetail::cmd_userInfo_Click()
{
    const QString user = cmb_compUserID->currentText();
    // Without a user there is nobody to look up, so a message naming the field takes the place of
    // the other window.
    if (user.isEmpty()) {
        const QLabel *label = findChild<QLabel *>(QStringLiteral("lbl_compUserID"));
        m_session.ctx.messages.msgBox(QStringLiteral("No ") + label->text() + QStringLiteral(" was selected!"),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    m_session.openWindow(QStringLiteral("frm_userSnapshot"), {user});
}

void frm_compDetail::cmd_gotoPO_Click()
{
    if (bas_cvFunctions::show_form_ok(m_session, QStringLiteral("frm_poDetail")))
        m_session.openWindow(QStringLiteral("frm_poDetail"), {QStringLiteral("EditModeComp")});
}

void frm_compDetail::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1010);
}

QString frm_compDetail::compTag() const
{
    // The text in the box, which can be ahead of the row while the user is typing and ahead of the
    // database until the next save.
    return txt_compTag->text();
}

void frm_compDetail::appendPendingHistory(const QString &line)
{
    // Lines are simply joined, so each has to bring its own line end. They stay until storeEdit
    // commits them or ShowMe opens the window anew.
    newHist += line;
}

void frm_compDetail::focusTag()
{
    // The tag box is on the first page, so that page has to be in front before the focus is of any
    // use.
    tab_compDetail->setCurrentIndex(0);
    txt_compTag->setFocus(Qt::OtherFocusReason);
}

int frm_compDetail::currentPage() const
{
    return tab_compDetail->currentIndex();
}

void frm_compDetail::unloadMe()
{
    // Tells closeEvent that the close is already decided, so it asks nothing. It is lowered
    // afterwards, so a later click on the close box asks again.
    m_closing = true;
    lists::closeInWorkspace(*this, m_frame);
    m_closing = false;
}

void frm_compDetail::closeEvent(QCloseEvent *event)
{
    // The close box asks before it drops a change, as Esc does.
    if (!m_closing && !bas_cvFunctions::closeConfirmed(m_session, *this)) {
        event->ignore();
        return;
    }
    // Needed for the close box, which comes here directly; on the way from Cancel the edit has
    // already been dropped.
    discardPendingEdit();
    bas_cvSQL::saveFormLayout(m_session, *this);
    // Unloaded: no longer found by its name while it waits to be deleted.
    setObjectName(QString());
    // Should this object be opened again, ShowMe repeats the first-time steps, naming it and
    // placing it in the workspace.
    m_loaded = false;
    ctl::RecordWindow::closeEvent(event);
}

void frm_compDetail::mousePressEvent(QMouseEvent *event)
{
    // A click on the bare window puts the calendar away without picking a date.
    frame_cal->hide();
    ctl::RecordWindow::mousePressEvent(event);
}

void frm_compDetail::previewKeyPress(int &keyAscii, const QKeyEvent &)
{
    // 27 is Esc. With the calendar open it closes the calendar and nothing else; a second Esc
    // reaches detailKeyPress below.
    if (keyAscii == 27 && !frame_cal->isHidden()) {
        frame_cal->hide();
        keyAscii = 0;
        return;
    }
    if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, &dataControl()) == QLatin1String("close")) {
        keyAscii = 0;
        cmd_cancel_Click();
        return;
    }
    // 43 is "+" and 45 is "-"; other keys have nothing more to do here.
    if (keyAscii != 43 && keyAscii != 45)
        return;
    QWidget *focus = focusWidget();
    for (const Field &f : Fields) {
        // Only entries marked as stepping react. In any other box, or with no focus, the loop ends
        // without touching the key and the sign is typed as usual.
        if (!f.steps || !focus || focus->objectName() != QLatin1String(f.name))
            continue;
        // What was just typed is stepped, not the value the row held before it.
        if (ctl::FieldBinding *binding = bindings().bindingOf(focus))
            binding->tryCommit();
        bas_cvFunctions::stepFieldByKey(keyAscii, QLatin1String(f.column),
                                        f.kind == Kind::Date ? QStringLiteral("date") : QStringLiteral("number"),
                                        &dataControl());
        return;
    }
}

// Sees the events of the controls on which wireFields installed it: the drop-downs, the purchase
// order box, the notes and the text boxes other than the stamp.
bool frm_compDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *combo = qobject_cast<ctl::DropDown *>(watched)) {
            // Tabbing never stops in a drop-down of a page not shown.
            for (const Combo &c : Combos)
                if (this->*c.member == combo)
                    bas_cvFunctions::skipOtherTabControl(*tab_compDetail, c.page);
        } else if (auto *line = qobject_cast<QLineEdit *>(watched)) {
            QPointer<QLineEdit> box = line;
            // Delayed until the current event is finished: a mouse click that brings the focus
            // goes on to place the cursor, which would undo a selection made right now.
            QTimer::singleShot(0, box, [box] {
                if (box)
                    box->selectAll();
            });
        } else if (auto *note = qobject_cast<QPlainTextEdit *>(watched)) {
            QPointer<QPlainTextEdit> box = note;
            // Delayed for the same reason as for the one-line boxes.
            QTimer::singleShot(0, box, [box] {
                if (box)
                    box->selectAll();
            });
        }
    } else if (event->type() == QEvent::FocusOut && watched == cmb_compPONumber) {
        // The number may have been changed while the box had the focus, so the button is set again
        // for the text now in it.
        enableGotoPO();
    }
    // Passed on in each case; this filter only adds to the handling of the base class and holds no
    // event back.
    return ctl::RecordWindow::eventFilter(watched, event);
}
