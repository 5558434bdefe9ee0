/*
 * Shows and edits one row of the Peripheral table, or takes in new ones, on three pages. Each way
 * in ends in open, which takes the key from a list in another window, fills the drop-downs, binds
 * the row and refreshes what is computed from it. The boxes write into the recordset of
 * ado_periphDetail, and the save buttons store that recordset. Changing an existing peripheral
 * adds a block to its history and, for a new tag, moves its tickets along; a new row is stored
 * plainly. On closing, an open computer window is told to refill its peripherals.
 */
#include "frm_periphDetail.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_lookup.h"
#include "bas_cvSQL_numbers.h"
#include "bas_listBox.h"
#include "calendar_popup.h"
#include "window_size.h"
#include "bas_changeHistory.h"
#include "comp_detail_lists.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "record_controls.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hardware {

namespace {

// Both the caption and the sign of edit mode: cmd_close_Click compares the button's text with it
// to decide whether history and tickets are to be written, so the two have to stay the same
// string.
const QString ChangeClose = QStringLiteral("Change/Close");
const QString TableWord = QStringLiteral("peripheral");

using ctl::addRow;
using ctl::button;
using ctl::dropDown;
using ctl::named;
using ctl::pictureButton;
using ctl::textBox;

// The warranty's expiry: the manufacturing date plus the length in calendar months,
// a day the target month lacks becoming its last day (as QDate::addMonths does).
// Empty when either box is; nothing when either cannot be read.
std::optional<QString> expiryText(const QString &madeText, const QString &monthsText)
{
    // Two kinds of nothing are kept apart here: an empty box gives an empty string, which clears
    // the expiry shown, while an unreadable one gives nullopt, which leaves it.
    if (madeText.isEmpty() || monthsText.isEmpty())
        return QString();
    const std::optional<QDateTime> made = bas_cvFunctions::toDate(madeText);
    const std::optional<double> months = bas_cvFunctions::toNumber(monthsText);
    if (!made || !months)
        return std::nullopt;
    const QLocale locale;
    // A date of 31 January 2023 and a length of 1 give 28 February 2023. The cast drops a
    // fraction, so 12.9 months count as 12.
    return locale.toString(made->date().addMonths(int(*months)), ctl::DateBoxEditor::shortDateFormat(locale));
}

}

frm_periphDetail::frm_periphDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_periphDetail"), false, parent)
{
    setWindowTitle(QStringLiteral("Peripheral Details"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    ado_periphDetail = &dataControl();
    // The widgets have to exist before wireEvents, which binds and connects them through the
    // member pointers that buildPages sets.
    buildPages();
    wireEvents();
}

frm_periphDetail::~frm_periphDetail() = default;

// The order of addTab fixes the page numbers: 0 for the peripheral, 1 for the custom fields, 2 for
// the history. Page 0 is counted on by the lookup drop-downs in wireEvents and by the calls that
// bring the tag into view, so a page added in front would need those changed.
void frm_periphDetail::buildPages()
{
    tab_periphDetail = named(new QTabWidget(this), QStringLiteral("tab_periphDetail"));

    // Peripheral Info: the left column, then the right one.
    auto *info = new QWidget;
    lbl_periphTag = ctl::columnLabel(info, QStringLiteral("periphTag"));
    lbl_periphTag->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    txt_periphTag = textBox(info, QStringLiteral("txt_periphTag"), 15);
    cmd_suggest = button(info, QStringLiteral("cmd_suggest"), QStringLiteral("Suggest"));
    lbl_periphManufacturer = ctl::columnLabel(info, QStringLiteral("periphManufacturer"));
    cmb_periphManufacturer = dropDown(info, QStringLiteral("cmb_periphManufacturer"));
    lbl_periphModel = ctl::columnLabel(info, QStringLiteral("periphModel"));
    cmb_periphModel = dropDown(info, QStringLiteral("cmb_periphModel"));
    // A model only suggests the models stored: any other is kept as typed.
    cmb_periphModel->setLimitToList(false);
    lbl_periphSN = ctl::columnLabel(info, QStringLiteral("periphSN"));
    txt_periphSN = textBox(info, QStringLiteral("txt_periphSN"), 30);
    lbl_periphClass = ctl::columnLabel(info, QStringLiteral("periphClass"));
    cmb_periphClass = dropDown(info, QStringLiteral("cmb_periphClass"));
    lbl_periphVendor = ctl::columnLabel(info, QStringLiteral("periphVendor"));
    cmb_periphVendor = dropDown(info, QStringLiteral("cmb_periphVendor"));
    lbl_periphPONumber = ctl::columnLabel(info, QStringLiteral("periphPONumber"));
    cmb_periphPONumber = named(new QComboBox(info), QStringLiteral("cmb_periphPONumber"));
    cmb_periphPONumber->setEditable(true);
    cmb_periphPONumber->setInsertPolicy(QComboBox::NoInsert);
    cmd_gotoPO = pictureButton(info, QStringLiteral("cmd_gotoPO"), QStringLiteral("View Purchase Order"),
                               QStyle::SP_FileDialogContentsView);
    lbl_periphValue = ctl::columnLabel(info, QStringLiteral("periphValue"));
    txt_periphValue = textBox(info, QStringLiteral("txt_periphValue"));
    lbl_periphLocation = ctl::columnLabel(info, QStringLiteral("periphLocation"));
    cmb_periphLocation = dropDown(info, QStringLiteral("cmb_periphLocation"));
    lbl_periphIPAddr = ctl::columnLabel(info, QStringLiteral("periphIPAddr"));
    txt_periphIPAddr = textBox(info, QStringLiteral("txt_periphIPAddr"), 15);
    lbl_periphCompTag = ctl::columnLabel(info, QStringLiteral("periphCompTag"));
    cmb_periphCompTag = dropDown(info, QStringLiteral("cmb_periphCompTag"));
    // The computer is picked and not typed, so the list needs its blank entry for no computer and,
    // through showRowComputer, a stored tag that Computer no longer has.
    cmb_periphCompTag->setPickOnly(true);
    cmd_userInfo = pictureButton(info, QStringLiteral("cmd_userInfo"),
                                 QStringLiteral("Click to View User Details Associated with this computer"),
                                 QStyle::SP_FileDialogInfoView);
    chk_periphLease = named(new QCheckBox(info), QStringLiteral("chk_periphLease"));
    lbl_periphLeaseReturnDate = ctl::columnLabel(info, QStringLiteral("periphLeaseReturnDate"));
    txt_periphLeaseReturnDate = textBox(info, QStringLiteral("txt_periphLeaseReturnDate"));
    cmd_periphLeaseReturnDateCal = ctl::calendarPictureButton(info, QStringLiteral("cmd_periphLeaseReturnDateCal"));
    lbl_periphMfgDate = ctl::columnLabel(info, QStringLiteral("periphMfgDate"));
    txt_periphMfgDate = textBox(info, QStringLiteral("txt_periphMfgDate"));
    cmd_periphMfgDateCal = ctl::calendarPictureButton(info, QStringLiteral("cmd_periphMfgDateCal"));
    lbl_periphWarrantyLength = ctl::columnLabel(info, QStringLiteral("periphWarrantyLength"));
    txt_periphWarrantyLength = textBox(info, QStringLiteral("txt_periphWarrantyLength"), 4);
    lbl_warrantyExpires = named(new QLabel(QStringLiteral("Expires"), info), QStringLiteral("lbl_warrantyExpires"));
    txt_warrantyExpires = textBox(info, QStringLiteral("txt_warrantyExpires"));
    // Worked out from the date and the length and bound to no column, so it cannot be edited.
    txt_warrantyExpires->setEnabled(false);
    lbl_periphNotes = ctl::columnLabel(info, QStringLiteral("periphNotes"));
    txt_periphNotes = named(new QPlainTextEdit(info), QStringLiteral("txt_periphNotes"));
    cmd_spell = button(info, QStringLiteral("cmd_spell"), QStringLiteral("S&pell Check"));

    auto *left = new QFormLayout;
    addRow(left, lbl_periphTag, txt_periphTag, cmd_suggest);
    addRow(left, lbl_periphManufacturer, cmb_periphManufacturer);
    addRow(left, lbl_periphModel, cmb_periphModel);
    addRow(left, lbl_periphSN, txt_periphSN);
    addRow(left, lbl_periphClass, cmb_periphClass);
    addRow(left, lbl_periphVendor, cmb_periphVendor);
    addRow(left, lbl_periphPONumber, cmb_periphPONumber, cmd_gotoPO);
    addRow(left, lbl_periphValue, txt_periphValue);
    addRow(left, lbl_periphLocation, cmb_periphLocation);
    auto *right = new QFormLayout;
    addRow(right, lbl_periphIPAddr, txt_periphIPAddr);
    addRow(right, lbl_periphCompTag, cmb_periphCompTag, cmd_userInfo);
    right->addRow(chk_periphLease);
    addRow(right, lbl_periphLeaseReturnDate, txt_periphLeaseReturnDate, cmd_periphLeaseReturnDateCal);
    addRow(right, lbl_periphMfgDate, txt_periphMfgDate, cmd_periphMfgDateCal);
    addRow(right, lbl_periphWarrantyLength, txt_periphWarrantyLength);
    addRow(right, lbl_warrantyExpires, txt_warrantyExpires);
    right->addRow(lbl_periphNotes);
    right->addRow(txt_periphNotes);
    right->addRow(cmd_spell);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->addLayout(left);
    infoLayout->addLayout(right);
    tab_periphDetail->addTab(info, QStringLiteral("Peripheral Info"));

    customFields = new lists::CustomFieldsPage(QStringLiteral("periph"));
    tab_periphDetail->addTab(customFields, QStringLiteral("Custom Fields"));

    // History: the tickets, then the change history.
    auto *history = new QWidget;
    lbl_eventHistory = named(new QLabel(QStringLiteral("Ticket History"), history), QStringLiteral("lbl_eventHistory"));
    lst_problemHistory = named(new ctl::ListControl(history), QStringLiteral("lst_problemHistory"));
    // Run by its access key Alt+M and by a double click on the tickets; not drawn.
    cmd_editTicket = button(history, QStringLiteral("cmd_editTicket"), QStringLiteral("c&md_editTicket"));
    ctl::pressOnlyByAccessKey(*cmd_editTicket, *this);
    lbl_periphHistory = ctl::columnLabel(history, QStringLiteral("periphHistory"));
    txt_periphHistory = named(new QPlainTextEdit(history), QStringLiteral("txt_periphHistory"));
    txt_periphHistory->setReadOnly(true);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(lbl_eventHistory);
    historyLayout->addWidget(lst_problemHistory, 1);
    historyLayout->addWidget(lbl_periphHistory);
    historyLayout->addWidget(txt_periphHistory, 1);
    tab_periphDetail->addTab(history, QStringLiteral("History"));

    QHBoxLayout *bottom = makeButtonRow(1015, ChangeClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_periphDetail, 1);
    layout->addLayout(bottom);
    ctl::setDesignSize(*this, QSize(9000, 5760));

    frame_cal = new ctl::CalendarPopup(this);
    frame_cal->setObjectName(QStringLiteral("frame_cal"));
    setCalendarPopup(frame_cal, frame_cal->calendar());
}

// Runs once, from the constructor, so bindings and connections last as long as the window, while
// open only exchanges the row beneath them.
void frm_periphDetail::wireEvents()
{
    ctl::Bindings &b = bindings();
    b.bindText(txt_periphTag, QStringLiteral("periphTag"));
    b.bind(*cmb_periphManufacturer, QStringLiteral("periphManufacturer"));
    b.bind(*cmb_periphModel, QStringLiteral("periphModel"));
    b.bindText(txt_periphSN, QStringLiteral("periphSN"));
    b.bind(*cmb_periphClass, QStringLiteral("periphClass"));
    b.bind(*cmb_periphVendor, QStringLiteral("periphVendor"));
    b.bindDropDown(cmb_periphPONumber, QStringLiteral("periphPONumber"));
    b.bindNumber(txt_periphValue, QStringLiteral("periphValue"));
    b.bind(*cmb_periphLocation, QStringLiteral("periphLocation"));
    b.bindText(txt_periphIPAddr, QStringLiteral("periphIPAddr"));
    b.bind(*cmb_periphCompTag, QStringLiteral("periphCompTag"));
    b.bindCheck(chk_periphLease, QStringLiteral("periphLease"));
    b.bindDate(txt_periphLeaseReturnDate, QStringLiteral("periphLeaseReturnDate"));
    b.bindDate(txt_periphMfgDate, QStringLiteral("periphMfgDate"));
    b.bindNumber(txt_periphWarrantyLength, QStringLiteral("periphWarrantyLength"));
    b.bindNote(txt_periphNotes, QStringLiteral("periphNotes"));
    b.bindNote(txt_periphHistory, QStringLiteral("periphHistory"));
    customFields->wire(m_session, *this, *tab_periphDetail);

    using bas_cvFunctions::dateOrNumberField;
    // bindingOf is used without a test, so a box listed here must have been bound above; its
    // column name then comes from the binding and is not repeated.
    for (QLineEdit *box : {txt_periphLeaseReturnDate, txt_periphMfgDate})
        dateOrNumberField(m_session, *this, *box, b.bindingOf(box)->field(), QStringLiteral("date"));
    for (QLineEdit *box : {txt_periphValue, txt_periphWarrantyLength})
        dateOrNumberField(m_session, *this, *box, b.bindingOf(box)->field(), QStringLiteral("number"), false);
    for (QLineEdit *box : {txt_periphTag, txt_periphSN, txt_periphIPAddr})
        selectAllOnFocus(box);
    selectAllOnFocus(txt_periphNotes);
    setCausesValidation(cmd_editTicket, false);
    // Closing the window, saved or not, refills the peripheral list.
    setListWindowName(QStringLiteral("frm_periphList"));

    // The typing limits, the lookup tables a typed value is offered to, and the page
    // each drop-down passes the focus on from while it is hidden. Manufacturers and
    // vendors are one lookup table, offered below.
    using bas_cvFunctions::lookupDropDown;
    lookupDropDown(m_session, *cmb_periphManufacturer, 25, QString(), lbl_periphManufacturer, tab_periphDetail, 0);
    lookupDropDown(m_session, *cmb_periphVendor, 25, QString(), lbl_periphVendor, tab_periphDetail, 0);
    lookupDropDown(m_session, *cmb_periphClass, 25, QStringLiteral("periphClass"), lbl_periphClass, tab_periphDetail, 0);
    lookupDropDown(m_session, *cmb_periphLocation, 15, QStringLiteral("location"), lbl_periphLocation, tab_periphDetail, 0);
    lookupDropDown(m_session, *cmb_periphModel, 35, QString(), lbl_periphModel, tab_periphDetail, 0);
    // This list is a plain QComboBox, outside lookupDropDown, so its limit of 10 characters is
    // applied again whenever the text changes, pasted text included.
    connect(cmb_periphPONumber, &QComboBox::editTextChanged, this,
            [this] { bas_cvFunctions::limitComboLength(*cmb_periphPONumber, 10); });
    // Each of the two drop-downs passes the other as the last argument, so that a name registered
    // from one becomes available in both. The model has no such connection, since it accepts
    // unknown text.
    connect(cmb_periphManufacturer, &ctl::DropDown::notInList, this, [this] {
        offerVendor(*cmb_periphManufacturer, *lbl_periphManufacturer, *cmb_periphVendor);
    });
    connect(cmb_periphVendor, &ctl::DropDown::notInList, this, [this] {
        offerVendor(*cmb_periphVendor, *lbl_periphVendor, *cmb_periphManufacturer);
    });

    // What the row takes as the boxes are left: the purchase order decides View
    // Purchase Order, the date and length the warranty's expiry.
    connect(ado_periphDetail, &db::DataControl::fieldChanged, this, [this](const QString &field) {
        if (field.compare(QLatin1String("periphPONumber"), Qt::CaseInsensitive) == 0)
            enableGotoPO();
        else if (field.compare(QLatin1String("periphMfgDate"), Qt::CaseInsensitive) == 0
                 || field.compare(QLatin1String("periphWarrantyLength"), Qt::CaseInsensitive) == 0)
            showPeripheralWarrantyExpiry();
    });

    connect(cmd_close, &QPushButton::clicked, this, &frm_periphDetail::cmd_close_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_periphDetail::cmd_add_Click);
    connect(cmd_suggest, &QPushButton::clicked, this, &frm_periphDetail::cmd_suggest_Click);
    connect(cmd_gotoPO, &QToolButton::clicked, this, &frm_periphDetail::cmd_gotoPO_Click);
    connect(cmd_userInfo, &QToolButton::clicked, this, &frm_periphDetail::cmd_userInfo_Click);
    connect(cmd_editTicket, &QPushButton::clicked, this, &frm_periphDetail::cmd_editTicket_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_periphDetail::cmd_spell_Click);
    connect(lst_problemHistory, &ctl::ListControl::rowDoubleClicked, this, [this] { cmd_editTicket_Click(); });

    using bas_cvFunctions::calendarButton;
    calendarButton(m_session, *this, *cmd_periphLeaseReturnDateCal, *txt_periphLeaseReturnDate,
                   QStringLiteral("periphLeaseReturnDate"), 1);
    calendarButton(m_session, *this, *cmd_periphMfgDateCal, *txt_periphMfgDate, QStringLiteral("periphMfgDate"), 1);
}

// The word chooses where the key is read and whether a new row is begun. Adding names
// PeripheralList too, yet the row that list points at is only queried, and open then starts a new
// one in the same recordset.
void frm_periphDetail::ShowMe(const QString &myOpenArgs)
{
    // The mode words are compared exactly: any other word, "editmode" too, adds.
    if (myOpenArgs == QLatin1String("EditMode"))
        open(Source::PeripheralList, false);
    else if (myOpenArgs == QLatin1String("EventEditMode"))
        open(Source::TicketWindow, false);
    else
        open(Source::PeripheralList, true);
}

// A way in of its own rather than a third mode word: the key is the current row among the
// peripherals listed in the computer window.
void frm_periphDetail::ShowMeFromCompDetail()
{
    open(Source::ComputerWindow, false);
}

// Reads column 1 of the current row. The ticket and computer windows are searched by object names,
// so renaming their lists would compile and quietly give no key; a missing window or list likewise
// yields an empty string.
QString frm_periphDetail::keyFrom(Source source) const
{
    const ctl::ListControl *list = nullptr;
    switch (source) {
    case Source::PeripheralList:
        if (auto *w = qobject_cast<lists::ListWindow *>(ctl::findForm(QStringLiteral("frm_periphList"))))
            list = w->ctList1;
        break;
    case Source::TicketWindow:
        if (QWidget *w = ctl::findForm(QStringLiteral("frm_helpDeskDetail")))
            list = w->findChild<ctl::ListControl *>(QStringLiteral("lst_eventRemember"));
        break;
    case Source::ComputerWindow:
        if (QWidget *w = ctl::findForm(QStringLiteral("frm_compDetail")))
            list = w->findChild<ctl::ListControl *>(QStringLiteral("lst_allocatedPeripherals"));
        break;
    }
    return list ? list->cellText(list->selectedRow(), 1) : QString();
}

void frm_periphDetail::open(Source source, bool adding)
{
    // The work goes to openRow as a function, and the window is shown only if that reports
    // success.
    const bool opened = openRow(QStringLiteral("frm_periphDetail"), [&] {
        setPeripheralCaptions();
        // Filling begins by clearing the drop-downs, so it comes before the row is bound and its
        // values are put into them.
        fillPeripheralCombos();
        pendingHist = QVariant();
        setEditing(!adding);
        cmd_suggest->setEnabled(adding);
        bindRow(QStringLiteral("SELECT * FROM Peripheral WHERE PeriphTag = '") + bas_cvFunctions::fixQuotes(keyFrom(source))
                + QLatin1Char('\''));
        if (adding)
            ado_periphDetail->recordset().addNew();
        // Comes last because it reads the tag, date, length and purchase order from boxes that the
        // binding has filled.
        refreshPeripheralDetail(adding);
        return true;
    });
    if (opened)
        showOpened(txt_periphTag);
}

void frm_periphDetail::setPeripheralCaptions()
{
    // The labels named after a column of the row; the two others keep their texts.
    bas_cvFunctions::captionColumnLabels(m_session, *this, QStringLiteral("periph"), TableWord);
    chk_periphLease->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, TableWord, QStringLiteral("periphLease")));
}

void frm_periphDetail::fillPeripheralCombos()
{
    for (ctl::DropDown *combo : findChildren<ctl::DropDown *>())
        combo->clear();
    cmb_periphPONumber->clear();
    const auto fill = [this](const QString &sql, const std::function<void(const QString &)> &add) {
        bas_cvFunctions::fillFromQuery(m_session, sql, add);
    };
    try {
        // One query feeds two lists. Both 1 and -1 count as active, because databases differ in
        // the number that stands for true.
        fill(QStringLiteral("SELECT DISTINCT Vendor FROM Vendor WHERE(VendActive IN(1,-1)) ORDER BY Vendor"),
             [this](const QString &v) {
                 cmb_periphManufacturer->addItem(v);
                 cmb_periphVendor->addItem(v);
             });
        fill(QStringLiteral("SELECT DISTINCT PeriphClass FROM PeriphClass WHERE (PeriphClassActive IN(1,-1)) ORDER BY "
                            "PeriphClass"),
             [this](const QString &v) { cmb_periphClass->addItem(v); });
        fill(QStringLiteral("SELECT DISTINCT PONumber FROM PO ORDER BY PONumber"),
             [this](const QString &v) { ctl::DropDownEditor::addEntry(*cmb_periphPONumber, v); });
        fill(QStringLiteral("SELECT DISTINCT Location FROM Location WHERE (LocationActive IN(1,-1)) ORDER BY Location"),
             [this](const QString &v) { cmb_periphLocation->addItem(v); });
        // Put in ahead of the tags so that a peripheral can be taken off its computer by picking
        // the blank.
        cmb_periphCompTag->addItem(QString());
        fill(QStringLiteral("SELECT DISTINCT compTag FROM Computer ORDER BY compTag"),
             [this](const QString &v) { cmb_periphCompTag->addItem(v); });
        fill(QStringLiteral("SELECT DISTINCT periphModel FROM Peripheral WHERE (periphModel Is Not Null) ORDER BY "
                            "periphModel"),
             [this](const QString &v) { cmb_periphModel->addItem(v); });
        customFields->fillDropDowns(m_session);
    } catch (const db::Error &e) {
        // The window opens with the lists as far as they were filled.
        showError(e);
    }
}

// Brings everything that is not a bound column into line with the row: the tickets, the expiry,
// the state of View Purchase Order and the offered computer tag. Used when a row is opened and
// again by cmd_add_Click for the row after a stored one.
void frm_periphDetail::refreshPeripheralDetail(bool adding)
{
    try {
        fill_list_periphTickets();
        showPeripheralWarrantyExpiry();
        enableGotoPO();
        // A new row starts with a definite no, so that the lease box does not stand for a null.
        if (adding)
            ado_periphDetail->recordset().field(QStringLiteral("periphLease")).setValue(false);
        else
            showRowComputer();
    } catch (const db::Error &e) {
        showError(e);
    }
    tab_periphDetail->setCurrentIndex(0);
    // While the window is still hidden the focus is left to showOpened, which open calls
    // afterwards.
    if (isVisible())
        txt_periphTag->setFocus(Qt::OtherFocusReason);
}

void frm_periphDetail::showRowComputer()
{
    db::Recordset &rs = ado_periphDetail->recordset();
    // Nothing to offer when the query found no peripheral, for instance one deleted meanwhile on
    // another workstation.
    if (!rs.isOpen() || rs.eof())
        return;
    const QVariant compTag = rs.value(QStringLiteral("periphCompTag"));
    // A computer deleted, or given another tag, while the peripheral kept the old one
    // is still offered, so that the list shows the stored tag and leaving it keeps it.
    if (!db::isNull(compTag) && cmb_periphCompTag->findRow(compTag.toString()) < 0)
        cmb_periphCompTag->addItem(compTag.toString());
    // The binding put the tag into the box before the entry existed, so it is asked to show the
    // value again.
    if (ctl::FieldBinding *binding = bindings().bindingOf(cmb_periphCompTag))
        binding->refresh();
}

void frm_periphDetail::fill_list_periphTickets()
{
    QString sql;
    // The tag is read from the box, so the row has to be bound by then. The newest tickets come
    // first.
    bas_listBox::loadListBox(m_session, *lst_problemHistory, QStringLiteral("event"),
                             QStringLiteral("WHERE (EventPeriphTag = '") + bas_cvFunctions::fixQuotes(txt_periphTag->text())
                                 + QStringLiteral("')"),
                             QStringLiteral(" ORDER BY eventDate DESC"), sql);
}

void frm_periphDetail::showPeripheralWarrantyExpiry()
{
    // A date or length that cannot be read leaves the expiry as it was.
    if (const std::optional<QString> expires = expiryText(txt_periphMfgDate->text(), txt_periphWarrantyLength->text()))
        txt_warrantyExpires->setText(*expires);
}

void frm_periphDetail::enableGotoPO()
{
    // Looks at the text in the box against the stored orders, so a number typed for an order that
    // does not exist leaves the button off.
    cmd_gotoPO->setEnabled(bas_cvSQL::poNumberExists(m_session, cmb_periphPONumber->currentText()));
}

void frm_periphDetail::offerVendor(ctl::DropDown &combo, QLabel &label, ctl::DropDown &other)
{
    // The length of the list shows whether the offer was taken up: 40 entries before and 41 after
    // mean the value was registered and the other list gets it too, unless it has it already; 40
    // and 40 leave the other list alone.
    const int before = combo.listCount();
    QString value = combo.currentText();
    bas_cvSQL::addLookupValue(m_session, QStringLiteral("vendor"), combo, label.text(), 25, value);
    // Manufacturers and vendors are one lookup table: a value registered joins both lists.
    if (combo.listCount() > before && other.findRow(value) < 0)
        other.addItem(value);
}

void frm_periphDetail::cmd_suggest_Click()
{
    suggestKey(TableWord, QStringLiteral("periphTag"));
    // One suggestion per new row; cmd_add_Click turns the button on again for the next one. The
    // focus then moves on, as a disabled button cannot hold it.
    cmd_suggest->setEnabled(false);
    cmb_periphManufacturer->setFocus(Qt::OtherFocusReason);
}

void frm_periphDetail::cmd_gotoPO_Click()
{
    openPurchaseOrder(QStringLiteral("EditModePeriph"));
}

void frm_periphDetail::cmd_userInfo_Click()
{
    ctl::MessageService &messages = m_session.ctx.messages;
    // Goes by the computer picked in the box, whether or not the row has been saved with it.
    const QString compTag = cmb_periphCompTag->currentText();
    if (compTag.isEmpty()) {
        messages.msgBox(QStringLiteral("No ") + lbl_periphCompTag->text() + QStringLiteral(" was selected!"),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    QVariant userID;
    try {
        // The recordset lives only inside the try block, so it is released before the user's
        // window is opened.
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(QStringLiteral("SELECT compUserID FROM Computer WHERE (compTag='") + bas_cvFunctions::fixQuotes(compTag)
                    + QStringLiteral("')"),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        // The list can offer a tag without a computer, namely the one showRowComputer added, so an
        // empty result is a real case and not only a race with another workstation.
        if (rs.eof()) {
            messages.msgBox(QStringLiteral("Discrepancy error!  The selected computer tag was not found in the database.\n\n"
                                           "Have your Corvane administrator run the discrepancy check.  This is located "
                                           "in the Tools menu under Prune Tables."),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
            return;
        }
        userID = rs.value(QStringLiteral("compUserID"));
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    if (db::isNull(userID)) {
        messages.msgBox(QStringLiteral("The selected computer does not have an associated UserID."),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    m_session.openWindow(QStringLiteral("frm_userSnapshot"), {userID.toString()});
}

void frm_periphDetail::cmd_editTicket_Click()
{
    openHistoryTicket(*lst_problemHistory, QStringLiteral("EditModePeriph"));
}

void frm_periphDetail::cmd_spell_Click()
{
    spellCheckNote(*txt_periphNotes, QStringLiteral("periphNotes"));
}

bool frm_periphDetail::readyToStore()
{
    // The box with the focus may hold text that the row has not taken yet; it goes in first, so
    // that the check of the tag and the save see it.
    commitPendingEdits();
    if (!fieldGiven(QStringLiteral("periphTag"), *txt_periphTag, *lbl_periphTag))
        return false;
    // Done after the tag is known to be there and just before the save, so that empty boxes are
    // stored as null and not as empty strings.
    bas_cvFunctions::blanksToNull(ado_periphDetail->recordset());
    return true;
}

// The block is made against the row as it was read, on every attempt: after a failed
// save the history the row holds is the stored one again before the lines are
// compared, so a second attempt writes one block and never lists the history itself.
void frm_periphDetail::appendPeripheralHistory()
{
    db::Recordset &rs = ado_periphDetail->recordset();
    db::Field history = rs.field(QStringLiteral("periphHistory"));
    // originalValue is unaffected by the setValue below, which is what lets a repeated attempt
    // start from the same text.
    const QVariant stored = history.originalValue();
    const QString block = bas_changeHistory::block(
        bas_changeHistory::changeLines(rs, m_session.translationRs, TableWord, QStringLiteral("periphHistory")),
        QDateTime::currentDateTime(), m_session.state.txt_userID);
    // No changed columns, for example after a failed save whose edits were then undone by hand:
    // the history set by that attempt is put back. The comparison avoids marking the column as
    // changed when it already holds the stored text.
    if (block.isEmpty()) {
        pendingHist = QVariant();
        if (history.value() != stored)
            history.setValue(stored);
        return;
    }
    const QString before = stored.toString();
    // A null history reads as an empty string and the block then stands alone; otherwise CR LF
    // parts the two, so A and B become A, CR LF, B. pendingHist keeps the same full text, not just
    // the block.
    const QString text = before + (before.isEmpty() ? QString() : QStringLiteral("\r\n")) + block;
    pendingHist = text;
    history.setValue(text);
}

// Stores the row and closes. A missing tag returns with the window open and the edit still
// pending; a database error goes to saveRefused and does not reach unload.
void frm_periphDetail::cmd_close_Click()
{
    db::Recordset &rs = ado_periphDetail->recordset();
    try {
        if (!readyToStore())
            return;
        // A new peripheral has no earlier values to record and no old tag to replace, so one
        // update is enough.
        if (cmd_close->text() != ChangeClose) {
            rs.update();
        } else {
            appendPeripheralHistory();
            // Read before update, after which the original value would no longer be the old tag.
            const QString oldTag = rs.field(QStringLiteral("periphTag")).originalValue().toString();
            const QString newTag = rs.value(QStringLiteral("periphTag")).toString();
            if (oldTag != newTag) {
                // The tickets follow the tag and the row is stored, together or not at all.
                db::Transaction transaction(m_session.dbConn);
                // An exception here or in update leaves the block without a commit, so tickets
                // never carry a tag whose peripheral was not saved.
                m_session.dbConn.execute(QStringLiteral("UPDATE Event SET eventPeriphTag='")
                                         + bas_cvFunctions::fixQuotes(newTag) + QStringLiteral("' WHERE(eventPeriphTag='")
                                         + bas_cvFunctions::fixQuotes(oldTag) + QStringLiteral("')"));
                rs.update();
                transaction.commit();
            } else {
                rs.update();
            }
        }
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    unload();
}

// Stores the row and stays open for another. When the next row cannot be started, the method stops
// before the refresh and the Suggest button, which apply to a new row only.
void frm_periphDetail::cmd_add_Click()
{
    db::Recordset &rs = ado_periphDetail->recordset();
    try {
        if (!readyToStore())
            return;
        rs.update();
    } catch (const db::Error &e) {
        addRefused(e);
        return;
    }
    if (!startNextRow()) {
        backToKey();
        return;
    }
    refreshPeripheralDetail(true);
    cmd_suggest->setEnabled(true);
    backToKey();
}

void frm_periphDetail::backToKey()
{
    // The page is changed first, since a box on a hidden page would not show the focus.
    tab_periphDetail->setCurrentIndex(0);
    txt_periphTag->setFocus(Qt::OtherFocusReason);
}

void frm_periphDetail::unloaded()
{
    // The record window's own closing refills the peripheral list.
    try {
        // CompDetailHost is an interface and not a QObject class, hence dynamic_cast; without an
        // open computer window it gives null and nothing happens. An error while refilling is
        // swallowed so that it cannot escape from the closing.
        if (auto *computer = dynamic_cast<CompDetailHost *>(ctl::findForm(QStringLiteral("frm_compDetail"))))
            computer->refillPeripherals();
    } catch (const db::Error &) {
    }
}

}
