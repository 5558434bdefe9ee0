/*
 * Shows one row of the table Event on tabbed pages, for a new ticket or one picked in another
 * window, and saves it with a running text history. ShowMe finds the ticket, fills the drop-downs,
 * binds the row and lets prepareTicket set a new row's defaults. Edits go from the boxes through
 * the bindings into the recordset, so the handlers call commitPendingEdits before they read or
 * store the row. Saving first settles an unappended resolution draft, then storeWithHistory adds a
 * creation line or the list of changes and updates the row. The caption of the close button tells
 * a new ticket from a stored one.
 */
#include "frm_helpDeskDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_lookup.h"
#include "bas_cvSQL_numbers.h"
#include "calendar_popup.h"
#include "window_size.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "record_controls.h"
#include "text_case.h"
#include "waiting.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace helpdesk {

namespace {

// These two captions are also state: adding() compares the close button's text with AddClose, and
// editStoredTicket() sets ChangeClose once the ticket is stored. A change of wording has to be
// made here, not at the button.
const QString AddClose = QStringLiteral("Add/Close");
const QString ChangeClose = QStringLiteral("Change/Close");
const QString CrLf = QStringLiteral("\r\n");
const QString History = QStringLiteral("eventHistory");

using ctl::addRow;
using ctl::button;
using ctl::named;
using ctl::pictureButton;
using ctl::textBox;

// The lists a mode word opens a ticket from: the window and its list of tickets.
struct ModeSource {
    // The word passed to ShowMe, matched without regard to case.
    const char *mode;
    // The name the window is found by; it has to be open when the ticket is looked up.
    const char *window;
    // The object name of the list control inside that window.
    const char *list;
};
// A further window that opens tickets for editing needs a row here; a word without one makes
// ShowMe start a new ticket.
const ModeSource ModeSources[] = {
    {"EditMode", "frm_helpDeskList", "ctList1"},
    {"EditModeComp", "frm_compDetail", "lst_problemHistory"},
    {"EditModeSoft", "frm_spiDetail", "lst_problemHistory"},
    {"EditModePeriph", "frm_periphDetail", "lst_problemHistory"},
};

// Returns the row for a mode word, or null when the word is not listed. ShowMe takes null to mean
// that a new ticket is wanted, so an empty argument also leads there.
const ModeSource *sourceOf(const QString &mode)
{
    for (const ModeSource &s : ModeSources)
        if (mode.compare(QLatin1String(s.mode), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The box's text as the history writes a new value.
QString shownText(const QWidget *control)
{
    if (auto *box = qobject_cast<const QLineEdit *>(control))
        return box->text();
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    // Other widgets yield an empty text. The description box is one of them, which is why
    // changeLines() writes its new value from the row and not through this function.
    return {};
}

// A draft typed in a box goes into the row with the CR LF line ends of stored notes.
QString storedLines(const QPlainTextEdit &box)
{
    // toPlainText() separates lines with a bare line feed, so each one becomes exactly one CR LF
    // pair: "a\nb" is stored as "a\r\nb".
    return box.toPlainText().replace(QLatin1Char('\n'), CrLf);
}

}

// The window may already be loaded and showing another ticket, so whatever ShowMe sets up has to
// work on a used window as well as on a new one.
frm_helpDeskDetail &frm_helpDeskDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_helpDeskDetail>(QLatin1String(WindowName), session);
}

// The order of the last three steps matters: wireEvents() uses the controls that buildPages()
// creates, and the links object is given the frame fra_links by reference, a pointer that is only
// set once the pages exist.
frm_helpDeskDetail::frm_helpDeskDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_eventDetail"), true, parent)
{
    setWindowTitle(QStringLiteral("Ticket Details"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ado_eventDetail = &dataControl();
    buildPages();
    wireEvents();
    m_links = new TicketLinks(session, *this, *fra_links);
}

frm_helpDeskDetail::~frm_helpDeskDetail() = default;

// Creates the controls and lays them out, without binding anything. The order of the addTab calls
// is relied on elsewhere: page 0 is the ticket itself, to which prepareTicket() and backToKey()
// return, and page 1 holds the resolution draft that draftSettled() brings up. A page inserted
// before these would send both to the wrong place. The column labels get their text later, from
// setTicketCaptions().
void frm_helpDeskDetail::buildPages()
{
    tab_helpDeskDetail = named(new QTabWidget(this), QStringLiteral("tab_helpDeskDetail"));
    const auto note = [](QWidget *page, const QString &name) { return named(new QPlainTextEdit(page), name); };

    // The pages are created without a parent; addTab() makes the tab widget their owner.
    auto *info = new QWidget;
    lbl_eventNo = ctl::columnLabel(info, QStringLiteral("eventNo"));
    lbl_eventNo->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0)"));
    txt_eventNo = textBox(info, QStringLiteral("txt_eventNo"));
    lbl_eventDate = ctl::columnLabel(info, QStringLiteral("eventDate"));
    txt_eventDate = textBox(info, QStringLiteral("txt_eventDate"));
    lbl_eventTime = ctl::columnLabel(info, QStringLiteral("eventTime"));
    txt_eventTime = textBox(info, QStringLiteral("txt_eventTime"));
    // Number, date and time are not for typing: prepareTicket() sets them once, when the ticket is
    // created.
    for (QLineEdit *stamp : {txt_eventNo, txt_eventDate, txt_eventTime})
        stamp->setEnabled(false);
    lbl_eventUserID = ctl::columnLabel(info, QStringLiteral("eventUserID"));
    cmb_eventUserID = ctl::dropDown(info, QStringLiteral("cmb_eventUserID"));
    lbl_eventTech = ctl::columnLabel(info, QStringLiteral("eventTech"));
    cmb_eventTech = ctl::dropDown(info, QStringLiteral("cmb_eventTech"));
    // Technician and priority can only be picked. The requester and the type stay open to typing,
    // and an unknown type is offered to the lookup table in wireEvents().
    cmb_eventTech->setPickOnly(true);
    lbl_eventType = ctl::columnLabel(info, QStringLiteral("eventType"));
    cmb_eventType = ctl::dropDown(info, QStringLiteral("cmb_eventType"));
    lbl_eventPriority = ctl::columnLabel(info, QStringLiteral("eventPriority"));
    cmb_eventPriority = ctl::dropDown(info, QStringLiteral("cmb_eventPriority"));
    cmb_eventPriority->setPickOnly(true);
    lbl_eventDueDate = ctl::columnLabel(info, QStringLiteral("eventDueDate"));
    txt_eventDueDate = textBox(info, QStringLiteral("txt_eventDueDate"));
    cmd_eventDueDateCal = ctl::calendarPictureButton(info, QStringLiteral("cmd_eventDueDateCal"));
    lbl_eventDesc = ctl::columnLabel(info, QStringLiteral("eventDesc"));
    txt_eventDesc = note(info, QStringLiteral("txt_eventDesc"));
    cmd_spellDesc = button(info, QStringLiteral("cmd_spellDesc"), QStringLiteral("S&pell Check"));
    auto *infoLeft = new QFormLayout;
    addRow(infoLeft, lbl_eventNo, txt_eventNo);
    addRow(infoLeft, lbl_eventDate, txt_eventDate);
    addRow(infoLeft, lbl_eventTime, txt_eventTime);
    addRow(infoLeft, lbl_eventUserID, cmb_eventUserID);
    addRow(infoLeft, lbl_eventTech, cmb_eventTech);
    addRow(infoLeft, lbl_eventType, cmb_eventType);
    addRow(infoLeft, lbl_eventPriority, cmb_eventPriority);
    addRow(infoLeft, lbl_eventDueDate, txt_eventDueDate, cmd_eventDueDateCal);
    auto *infoRight = new QVBoxLayout;
    infoRight->addWidget(lbl_eventDesc);
    infoRight->addWidget(txt_eventDesc, 1);
    infoRight->addWidget(cmd_spellDesc, 0, Qt::AlignRight);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->addLayout(infoLeft);
    infoLayout->addLayout(infoRight, 1);
    tab_helpDeskDetail->addTab(info, QStringLiteral("Ticket Info"));

    auto *work = new QWidget;
    lbl_eventHours = ctl::columnLabel(work, QStringLiteral("eventHours"));
    txt_eventHours = textBox(work, QStringLiteral("txt_eventHours"), 5);
    chk_eventComplete = named(new QCheckBox(work), QStringLiteral("chk_eventComplete"));
    txt_eventResolvedDate = textBox(work, QStringLiteral("txt_eventResolvedDate"));
    txt_eventResolvedDate->setEnabled(false);
    txt_eventResolvedDate->setFrame(false);
    lbl_eventResolution = ctl::columnLabel(work, QStringLiteral("eventResolution"));
    txt_eventResolution = note(work, QStringLiteral("txt_eventResolution"));
    // Locked to begin with; ShowMe unlocks it when the site's setting allows direct edits.
    txt_eventResolution->setReadOnly(true);
    // The draft box is not bound to any column. Its text reaches the row only through
    // cmd_append_Click(), so each way of saving has to ask about it first.
    txt_tmpResolution = note(work, QStringLiteral("txt_tmpResolution"));
    cmd_append = button(work, QStringLiteral("cmd_append"), QStringLiteral("&Append to Resolution"));
    cmd_spell = button(work, QStringLiteral("cmd_spell"), QStringLiteral("S&pell Check"));
    auto *workTop = new QHBoxLayout;
    workTop->addWidget(lbl_eventHours);
    workTop->addWidget(txt_eventHours);
    workTop->addWidget(chk_eventComplete);
    workTop->addWidget(txt_eventResolvedDate, 1);
    auto *draftButtons = new QVBoxLayout;
    draftButtons->addWidget(cmd_append);
    draftButtons->addWidget(cmd_spell);
    draftButtons->addStretch();
    auto *draft = new QHBoxLayout;
    draft->addWidget(txt_tmpResolution, 1);
    draft->addLayout(draftButtons);
    auto *workLayout = new QVBoxLayout(work);
    workLayout->addLayout(workTop);
    workLayout->addWidget(lbl_eventResolution);
    workLayout->addWidget(txt_eventResolution, 2);
    workLayout->addLayout(draft, 1);
    tab_helpDeskDetail->addTab(work, QStringLiteral("Work Info"));

    auto *user = new QWidget;
    auto *contact = new QFormLayout;
    // Each entry pairs a member pointer with the object name of its box and the column that names
    // its label, so one loop can create the box and store it in the right member. These boxes show
    // the requester's user record and are filled by lookupRequester(), not by a binding.
    const struct {
        QLineEdit *frm_helpDeskDetail::*box;
        const char *name;
        const char *label;
    } contactBoxes[] = {
        {&frm_helpDeskDetail::txt_userFname, "txt_userFname", "userFname"},
        {&frm_helpDeskDetail::txt_userLName, "txt_userLName", "userLname"},
        {&frm_helpDeskDetail::txt_userDept, "txt_userDept", "userDept"},
        {&frm_helpDeskDetail::txt_userEmail, "txt_userEmail", "userEmail"},
        {&frm_helpDeskDetail::txt_userPhone, "txt_userPhone", "userPhone"},
        {&frm_helpDeskDetail::txt_userExt, "txt_userExt", "userExt"},
        {&frm_helpDeskDetail::txt_userPagerNumber, "txt_userPagerNumber", "userPagerNumber"},
        {&frm_helpDeskDetail::txt_userCellularNumber, "txt_userCellularNumber", "userCellularNumber"},
    };
    for (const auto &c : contactBoxes) {
        QLineEdit *box = textBox(user, QLatin1String(c.name));
        box->setEnabled(false);
        // The links beside take what room is left; a name or address stays readable.
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 18);
        // The member pointer selects which of the window's box members receives the new box; for
        // the first entry this assigns txt_userFname.
        this->*c.box = box;
        addRow(contact, ctl::columnLabel(user, QLatin1String(c.label)), box);
    }
    // The asset links fill this frame; the link columns they set stay in the row.
    fra_links = named(new QWidget(user), QStringLiteral("fra_links"));
    // These three boxes are never seen, but they are needed: they are bound to the link columns,
    // link() reads them, and changeLines() takes the new value of a link from them.
    txt_eventCompTag = textBox(user, QStringLiteral("txt_eventCompTag"));
    txt_eventPeriphTag = textBox(user, QStringLiteral("txt_eventPeriphTag"));
    txt_eventSftProduct = textBox(user, QStringLiteral("txt_eventSftProduct"));
    for (QLineEdit *link : {txt_eventCompTag, txt_eventPeriphTag, txt_eventSftProduct}) {
        link->setEnabled(false);
        link->hide();
    }
    auto *userLayout = new QHBoxLayout(user);
    userLayout->addLayout(contact, 1);
    userLayout->addWidget(fra_links, 1);
    tab_helpDeskDetail->addTab(user, QStringLiteral("User Info"));

    customFields = new lists::CustomFieldsPage(QStringLiteral("event"));
    tab_helpDeskDetail->addTab(customFields, QStringLiteral("Custom Fields"));

    auto *history = new QWidget;
    txt_eventHistory = note(history, QStringLiteral("txt_eventHistory"));
    txt_eventHistory->setReadOnly(true);
    (new QVBoxLayout(history))->addWidget(txt_eventHistory);
    tab_helpDeskDetail->addTab(history, QStringLiteral("History"));

    // The callback adds this window's own three buttons to the row that the base class builds. The
    // members they are stored in have to be set before wireEvents() connects them.
    QHBoxLayout *bottom = makeButtonRow(1014, QStringLiteral("autoDetect"), [this](QHBoxLayout &row) {
        cmd_sendEmail = pictureButton(this, QStringLiteral("cmd_sendEmail"), QStringLiteral("E-mail Ticket Details"),
                                      QStyle::SP_DialogYesButton);
        cmd_preview = pictureButton(this, QStringLiteral("cmd_preview"), QStringLiteral("Preview Help Desk Ticket"),
                                    QStyle::SP_FileDialogContentsView);
        cmd_kbAdd = pictureButton(this, QStringLiteral("cmd_kbAdd"),
                                  QStringLiteral("Create Knowlege Base Article Based on This Ticket"), QStyle::SP_FileIcon);
        for (QToolButton *b : {cmd_sendEmail, cmd_preview, cmd_kbAdd})
            row.addWidget(b);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_helpDeskDetail, 1);
    layout->addLayout(bottom);
    ctl::setFixedDesignSize(*this, QSize(9900, 6600));

    // The calendar belongs to the window but is in no layout, so it takes no room on the pages.
    frame_cal = named(new ctl::CalendarPopup(this), QStringLiteral("frame_cal"));
    frame_cal->calendar()->setObjectName(QStringLiteral("msCal1"));
    setCalendarPopup(frame_cal, frame_cal->calendar());
}

// Ties each control to its column, then attaches field checks, drop-down behaviour and button
// handlers. It runs once per window, from the constructor; opening another ticket in the same
// window reuses these bindings and connections, so nothing that depends on a particular ticket
// belongs here.
void frm_helpDeskDetail::wireEvents()
{
    ctl::Bindings &b = bindings();
    b.bindText(txt_eventNo, QStringLiteral("EventNo"));
    b.bindDate(txt_eventDate, QStringLiteral("eventDate"));
    // The cast is unchecked and relies on bindDate() having installed a DateBoxEditor. The same
    // holds for the number and date casts below: a changed kind of binding needs its cast changed
    // too.
    auto &time = static_cast<ctl::DateBoxEditor &>(b.bindDate(txt_eventTime, QStringLiteral("eventTime")).editor());
    // "Medium time": hours and minutes of the twelve-hour clock.
    time.setFormatter([](const QVariant &v) {
        // The C locale keeps AM and PM in English whatever the system's language, so 14:05 shows
        // as "02:05 PM". The creation line in the history copies this text.
        return db::isNull(v) ? QString() : QLocale(QLocale::C).toString(v.toDateTime().time(), QStringLiteral("hh:mm AP"));
    });
    b.bind(*cmb_eventUserID, QStringLiteral("eventUserID"));
    b.bind(*cmb_eventTech, QStringLiteral("eventTech"));
    b.bind(*cmb_eventType, QStringLiteral("eventType"));
    b.bind(*cmb_eventPriority, QStringLiteral("eventPriority"));
    b.bindDate(txt_eventDueDate, QStringLiteral("eventDueDate"));
    b.bindNote(txt_eventDesc, QStringLiteral("eventDesc"));
    auto &hours = static_cast<ctl::NumberBoxEditor &>(b.bindNumber(txt_eventHours, QStringLiteral("eventHours")).editor());
    hours.setFormatter([](const QVariant &v) { return bas_cvFunctions::standardNumberText(v); });
    b.bindCheck(chk_eventComplete, QStringLiteral("eventComplete"));
    auto &resolved =
        static_cast<ctl::DateBoxEditor &>(b.bindDate(txt_eventResolvedDate, QStringLiteral("eventResolvedDate")).editor());
    resolved.setFormatter([](const QVariant &v) {
        // Follows the application's locale, unlike the time above: in English, 3 June 2024 reads
        // "Mon 3 June 2024". An unresolved ticket has Null here and shows nothing.
        return db::isNull(v) ? QString() : QLocale().toString(v.toDateTime().date(), QStringLiteral("ddd d MMMM yyyy"));
    });
    b.bindNote(txt_eventResolution, QStringLiteral("eventResolution"));
    b.bindText(txt_eventCompTag, QStringLiteral("eventCompTag"));
    b.bindText(txt_eventPeriphTag, QStringLiteral("eventPeriphTag"));
    b.bindText(txt_eventSftProduct, QStringLiteral("eventSftProduct"));
    b.bindNote(txt_eventHistory, History);
    customFields->wire(m_session, *this, *tab_helpDeskDetail);

    using bas_cvFunctions::dateOrNumberField;
    dateOrNumberField(m_session, *this, *txt_eventDueDate, QStringLiteral("eventDueDate"), QStringLiteral("date"));
    dateOrNumberField(m_session, *this, *txt_eventHours, QStringLiteral("eventHours"), QStringLiteral("number"));
    for (QPlainTextEdit *box : {txt_eventDesc, txt_eventResolution, txt_tmpResolution})
        selectAllOnFocus(box);
    // Lets the user cancel even while the box being left holds an entry that would not pass its
    // check.
    setCausesValidation(cmd_cancel, false);
    // Closing the window, saved or not, refills the ticket list.
    setListWindowName(QStringLiteral("frm_helpDeskList"));

    // Typing limits, the lookup tables a typed value is offered to, and the page each
    // drop-down passes the focus on from while another page shows.
    using bas_cvFunctions::lookupDropDown;
    lookupDropDown(m_session, *cmb_eventUserID, 25, QStringLiteral("user"), lbl_eventUserID, tab_helpDeskDetail, 0);
    lookupDropDown(m_session, *cmb_eventTech, 0, QString(), nullptr, tab_helpDeskDetail, 0);
    lookupDropDown(m_session, *cmb_eventPriority, 0, QString(), nullptr, tab_helpDeskDetail, 0);
    // A type is typed up to 20 characters, but the type table takes 15: that much of
    // a new one is offered and added.
    lookupDropDown(m_session, *cmb_eventType, 20, QString(), nullptr, tab_helpDeskDetail, 0);
    // The limit of 15 applies to the value added to the table, while the box itself accepts 20.
    // The text in the signal is constant, so a local copy is passed on.
    connect(cmb_eventType, &ctl::DropDown::notInList, this, [this](const QString &typed) {
        QString value = typed;
        bas_cvSQL::addLookupValue(m_session, QStringLiteral("eventType"), *cmb_eventType, lbl_eventType->text(), 15, value);
    });
    // Makes eventFilter() see the requester box lose the focus, which is when the contact block is
    // read again.
    cmb_eventUserID->installEventFilter(this);

    using bas_cvFunctions::calendarButton;
    calendarButton(m_session, *this, *cmd_eventDueDateCal, *txt_eventDueDate, QStringLiteral("eventDueDate"), 1);

    connect(cmd_close, &QPushButton::clicked, this, &frm_helpDeskDetail::cmd_close_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_helpDeskDetail::cmd_add_Click);
    connect(cmd_append, &QPushButton::clicked, this, &frm_helpDeskDetail::cmd_append_Click);
    // Must be clicked, not toggled: clicked comes from the user only, whereas toggled would also
    // fire when the binding ticks the box for a loaded row. The handler would then replace the
    // stored resolution date with the current moment each time a completed ticket was opened.
    connect(chk_eventComplete, &QCheckBox::clicked, this, &frm_helpDeskDetail::chk_eventComplete_Click);
    connect(cmd_preview, &QToolButton::clicked, this, &frm_helpDeskDetail::cmd_preview_Click);
    connect(cmd_sendEmail, &QToolButton::clicked, this, &frm_helpDeskDetail::cmd_sendEmail_Click);
    connect(cmd_kbAdd, &QToolButton::clicked, this, &frm_helpDeskDetail::cmd_kbAdd_Click);
    connect(cmd_spellDesc, &QPushButton::clicked, this, &frm_helpDeskDetail::cmd_spellDesc_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_helpDeskDetail::cmd_spell_Click);
}

// Reads the ticket number from the selected row of the list that the mode word names. The word
// must be one that sourceOf() knows, because its result is used unchecked; ShowMe tests that
// first. Returns 0 when the window or the list is not found or the cell holds no whole number, so
// 0 can never be used as a ticket number.
int frm_helpDeskDetail::ticketOfMode(const QString &mode) const
{
    const ModeSource *source = sourceOf(mode);
    QWidget *window = ctl::findForm(QLatin1String(source->window));
    auto *list = window ? window->findChild<ctl::ListControl *>(QLatin1String(source->list)) : nullptr;
    if (!list)
        return 0;
    // The key is written into the record source as a number, never as the text found.
    bool number = false;
    // Spaces around the number are dropped and anything else in the cell makes the conversion
    // fail: " 1042 " gives 1042, while "10x" gives 0.
    const int ticket = list->cellText(list->selectedRow(), 1).trimmed().toInt(&number);
    return number ? ticket : 0;
}

// Opens the window for the ticket selected in another window when the argument is a known mode
// word, and for a new ticket otherwise. The number is looked up before the window is touched, so a
// missing selection leaves a window that is already open as it was.
void frm_helpDeskDetail::ShowMe(const QString &myOpenArgs)
{
    const bool editing = sourceOf(myOpenArgs) != nullptr;
    const int ticket = editing ? ticketOfMode(myOpenArgs) : 0;
    if (editing && ticket == 0) {
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."));
        // A window created just for this call was never shown and would otherwise linger; one that
        // is already loaded belongs to the user and stays.
        if (!isLoaded())
            deleteLater();
        return;
    }
    // The steps run in this order for a reason: the drop-downs are filled before the row is bound,
    // so that its values find their entries, and prepareTicket() comes after addNew(), because it
    // writes into the new row. The callback captures locals by reference and may not be kept
    // beyond this call.
    const bool opened = openRow(QLatin1String(WindowName), [&] {
        setTicketCaptions();
        fillTicketCombos();
        setEditing(editing);
        // For a new ticket the condition picks no numbered ticket, which gives an open recordset
        // with all the columns of Event for addNew() to work on.
        bindRow(editing ? QStringLiteral("SELECT * FROM Event WHERE EventNo = ") + QString::number(ticket)
                        : QStringLiteral("SELECT * FROM Event WHERE EventNo Is Null"));
        if (!editing)
            ado_eventDetail->recordset().addNew();
        // Without a ticket number there is nothing to enter; the false result keeps the window
        // from being shown below.
        if (!prepareTicket(!editing))
            return false;
        // The resolution is a log grown by appending, unless the site lets it be edited.
        txt_eventResolution->setReadOnly(!SessionState::flag(m_session.state.chk_CVallowEventEdit));
        return true;
    });
    // A new ticket starts at the requester; an existing one opens without a particular box being
    // asked for.
    if (opened)
        showOpened(editing ? nullptr : cmb_eventUserID);
}

// Brings the window in line with the current row, and for a new row sets the defaults first seen
// by the user. Both ShowMe and cmd_add_Click() call it, the latter with the window already on
// screen. On false the pending row has been discarded, and the caller must not go on with the
// window.
bool frm_helpDeskDetail::prepareTicket(bool isNew)
{
    lookupRequester();
    m_links->showComputers();
    if (isNew) {
        db::Recordset &rs = ado_eventDetail->recordset();
        try {
            rs.field(QStringLiteral("EventTech")).setValue(m_session.state.txt_userID);
            // Drawn now and kept by the counter at once, saved or not; none, no ticket.
            const int number = bas_cvSQL::nextEventNo(m_session);
            if (number == 0) {
                discardPendingEdit();
                return false;
            }
            rs.field(QStringLiteral("EventNo")).setValue(number);
            rs.field(QStringLiteral("EventComplete")).setValue(false);
            // The clock is read once, so that date, time and due date agree even around midnight.
            // A ticket entered on 31 March at 14:05 gets 31 March as its date, 14:05 as its time
            // and 1 April as its due date, since addDays() carries over into the next month.
            const QDateTime now = QDateTime::currentDateTime();
            // A time alone is a moment of the time-only day.
            rs.field(QStringLiteral("EventTime")).setValue(QDateTime(QDate(1899, 12, 30), now.time()));
            rs.field(QStringLiteral("EventDate")).setValue(QDateTime(now.date(), QTime(0, 0)));
            rs.field(QStringLiteral("EventDueDate")).setValue(QDateTime(now.date().addDays(1), QTime(0, 0)));
        } catch (const db::Error &e) {
            showError(e);
            discardPendingEdit();
            return false;
        }
    }
    // True when the next ticket is started from an open window. On a first opening the window is
    // still hidden, and showOpened() places the focus instead.
    if (isVisible())
        cmb_eventUserID->setFocus(Qt::OtherFocusReason);
    tab_helpDeskDetail->setCurrentIndex(0);
    return true;
}

void frm_helpDeskDetail::setTicketCaptions()
{
    // Every label named after a column shows that column's caption; the history and
    // the messages name the fields by these captions.
    for (QLabel *label : findChildren<QLabel *>()) {
        // The object name minus its first four characters is the column: "lbl_eventNo" asks for
        // the caption of "eventNo". The prefix also decides which table is searched, so a label
        // whose name begins otherwise keeps its text.
        const QString name = label->objectName();
        if (name.startsWith(QLatin1String("lbl_event")))
            label->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("Event"), name.mid(4)));
        else if (name.startsWith(QLatin1String("lbl_user")))
            label->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("tbl_user"), name.mid(4)));
    }
    // A check box carries its own text, so the loop over the labels does not reach it.
    chk_eventComplete->setText(
        bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("Event"), QStringLiteral("EventComplete")));
}

void frm_helpDeskDetail::fillTicketCombos()
{
    // Filled afresh on every opening, so that a window bound again offers each value once.
    const struct {
        ctl::DropDown *combo;
        // Set for the two boxes that can only be picked from: the blank entry is what lets the
        // user take a chosen technician or priority back.
        bool blankFirst;
        // The active flags are tested against both 1 and -1, so a true value counts in either
        // form. The first column of the result is the one shown.
        const char *sql;
    } lists[] = {
        {cmb_eventTech, true, "SELECT DISTINCT UserID FROM tbl_user WHERE (UserTech IN(1,-1)) ORDER BY UserID"},
        {cmb_eventUserID, false, "SELECT DISTINCT UserID FROM tbl_user WHERE (UserActive IN(1,-1)) ORDER BY UserID"},
        {cmb_eventType, false,
         "SELECT DISTINCT EventType FROM EventType WHERE (EventTypeActive IN(1,-1)) ORDER BY EventType"},
        {cmb_eventPriority, true,
         "SELECT EventPriority FROM EventPriority WHERE (EventPriorityActive IN(1,-1)) ORDER BY EventPriorityRank"},
    };
    for (const auto &l : lists)
        l.combo->clear();
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    try {
        for (const auto &l : lists) {
            if (l.blankFirst)
                l.combo->addItem(QString());
            // One recordset serves the four queries in turn, so each has to be closed before the
            // next is opened.
            rs.open(QLatin1String(l.sql), m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            for (; !rs.eof(); rs.moveNext())
                l.combo->addItem(rs.field(0).value().toString());
            rs.close();
        }
        customFields->fillDropDowns(m_session);
    } catch (const db::Error &e) {
        // The window opens with the lists as far as they were filled.
        showError(e);
    }
}

// Reads the user named in the requester box and shows the contact details, then refreshes the list
// of assets. It uses the text in the box, not the value in the row, so it also works for an id
// just typed and not yet committed.
void frm_helpDeskDetail::lookupRequester()
{
    // The boxes and the column names below are matched by position, so a change to one array needs
    // the same change at the same place in the other.
    QLineEdit *const boxes[] = {txt_userFname, txt_userLName, txt_userDept,        txt_userEmail,
                                txt_userPhone, txt_userExt,   txt_userPagerNumber, txt_userCellularNumber};
    const char *const columns[] = {"userFName", "userLName", "userDept", "userEmail",
                                   "userPhone", "userExt",   "userPagerNumber", "userCellularNumber"};
    const QString requester = cmb_eventUserID->currentText();
    // Starts as eight empty texts. With no requester nothing overwrites them, and the loop at the
    // end clears the boxes of the previous user.
    QStringList values(std::size(columns));
    if (!requester.isEmpty()) {
        // An id that names nobody, or a user that cannot be read, shows an empty block.
        try {
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            // The id can be typed by hand, and one with an apostrophe, such as O'Neil, would end
            // the quoted text early, so it goes through fixQuotes() first.
            rs.open(QStringLiteral("SELECT * FROM tbl_user WHERE (userID='") + bas_cvFunctions::fixQuotes(requester)
                        + QStringLiteral("')"),
                    m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            // The recordset is never moved on: the loop steps through the columns of the first
            // record, and checks for the end so that an unknown id reads nothing.
            for (size_t i = 0; !rs.eof() && i < std::size(columns); ++i)
                values[qsizetype(i)] = bas_changeHistory::valueText(rs.value(QLatin1String(columns[i])));
        } catch (const db::Error &) {
        }
    }
    for (size_t i = 0; i < std::size(boxes); ++i)
        boxes[i]->setText(values.at(qsizetype(i)));
    if (!requester.isEmpty())
        fill_list_eventRemember();
}

void frm_helpDeskDetail::fill_list_eventRemember()
{
    m_links->fill_list_eventRemember();
}

QString frm_helpDeskDetail::requesterID() const
{
    return cmb_eventUserID->currentText();
}

// Maps a link column to its hidden box. The names are compared with regard to case, and any name
// other than the first two gives the software box, so callers must pass one of the three link
// columns exactly as spelled here.
QLineEdit *frm_helpDeskDetail::linkBox(const QString &column) const
{
    if (column == QLatin1String("eventCompTag"))
        return txt_eventCompTag;
    if (column == QLatin1String("eventPeriphTag"))
        return txt_eventPeriphTag;
    return txt_eventSftProduct;
}

QString frm_helpDeskDetail::link(const QString &column) const
{
    return linkBox(column)->text();
}

void frm_helpDeskDetail::setLink(const QString &column, const QString &value)
{
    // The row first: a refusal leaves the box showing what the row holds.
    dataControl().recordset().field(column).setValue(value);
    linkBox(column)->setText(value);
}

int frm_helpDeskDetail::currentPage() const
{
    return tab_helpDeskDetail->currentIndex();
}

// True until the ticket has been stored once, judged by the caption of the close button.
// saveTicket() must ask before editStoredTicket() changes that caption, or a new ticket would get
// no creation line.
bool frm_helpDeskDetail::adding() const
{
    return cmd_close->text().compare(AddClose, Qt::CaseInsensitive) == 0;
}

void frm_helpDeskDetail::editStoredTicket()
{
    // Stored: its next save writes changes, never a second creation line.
    cmd_close->setText(ChangeClose);
    cmd_add->hide();
}

// Takes date and time as the boxes show them, so the line matches what the user saw, for example
// "Ticket Created by anna on ..." followed by the two texts and a line end.
QString frm_helpDeskDetail::creationLine() const
{
    return QStringLiteral("Ticket Created by ") + m_session.state.txt_userID + QStringLiteral(" on ") + txt_eventDate->text()
        + QStringLiteral(" at ") + txt_eventTime->text() + CrLf;
}

// Builds one history entry for each watched column whose value in the row differs from its
// original value, and returns an empty text when none does. Pending input has to be committed
// beforehand, because the comparison looks at the row and not at the boxes.
QString frm_helpDeskDetail::changeLines()
{
    // How a column is compared and written: Text by its history text, Number by its numeric value,
    // Flag as true or false, and Description like Text but with old and new value on lines of
    // their own.
    enum class Rule { Text, Number, Flag, Description };
    struct Watched {
        const char *column;
        QString caption;
        const QWidget *control;
        Rule rule;
    };
    // A column without a label of the expected name gets an empty caption, which would leave its
    // history line without a name.
    const auto caption = [this](const char *column) {
        const QLabel *label = findChild<QLabel *>(QStringLiteral("lbl_") + QLatin1String(column));
        return label ? label->text() : QString();
    };
    // The link boxes have no labels of their own, so their lines use the column name as it stands.
    const auto fixed = [](const char *column) { return QLatin1String(column); };
    // Only the columns listed here leave a trace through this method. The resolution is absent
    // because cmd_append_Click() writes its own history entry when it adds text.
    const Watched watched[] = {
        {"eventUserID", caption("eventUserID"), cmb_eventUserID, Rule::Text},
        {"eventTech", caption("eventTech"), cmb_eventTech, Rule::Text},
        {"eventDueDate", caption("eventDueDate"), txt_eventDueDate, Rule::Text},
        {"eventType", caption("eventType"), cmb_eventType, Rule::Text},
        {"eventPriority", caption("eventPriority"), cmb_eventPriority, Rule::Text},
        {"eventDesc", caption("eventDesc"), txt_eventDesc, Rule::Description},
        {"eventHours", caption("eventHours"), txt_eventHours, Rule::Number},
        {"eventComplete", chk_eventComplete->text(), chk_eventComplete, Rule::Flag},
        {"eventCompTag", fixed("eventCompTag"), txt_eventCompTag, Rule::Text},
        {"eventPeriphTag", fixed("eventPeriphTag"), txt_eventPeriphTag, Rule::Text},
        {"eventSftProduct", fixed("eventSftProduct"), txt_eventSftProduct, Rule::Text},
        {"eventUserTxt1", caption("eventUserTxt1"), customFields->txt_userTxt[0], Rule::Text},
        {"eventUserTxt2", caption("eventUserTxt2"), customFields->txt_userTxt[1], Rule::Text},
        {"eventUserTxt3", caption("eventUserTxt3"), customFields->txt_userTxt[2], Rule::Text},
        {"eventUserTxt4", caption("eventUserTxt4"), customFields->txt_userTxt[3], Rule::Text},
        // The custom numbers show two decimals: compared as numbers, 1.50 is still 1.5.
        {"eventUserNum1", caption("eventUserNum1"), customFields->txt_userNum[0], Rule::Number},
        {"eventUserNum2", caption("eventUserNum2"), customFields->txt_userNum[1], Rule::Number},
        {"eventUserDate1", caption("eventUserDate1"), customFields->txt_userDate[0], Rule::Text},
        {"eventUserDate2", caption("eventUserDate2"), customFields->txt_userDate[1], Rule::Text},
        {"eventUserDrop1", caption("eventUserDrop1"), customFields->cmb_userDrop[0], Rule::Text},
        {"eventUserDrop2", caption("eventUserDrop2"), customFields->cmb_userDrop[1], Rule::Text},
    };
    db::Recordset &rs = ado_eventDetail->recordset();
    QString lines;
    for (const Watched &w : watched) {
        const db::Field field = rs.field(QLatin1String(w.column));
        const QVariant before = field.originalValue();
        const QVariant now = field.value();
        // Read and written values are compared, both as the history writes them, an
        // empty text counting as Null; the new value is written as the box shows it.
        const QString old = bas_changeHistory::valueText(before);
        const QString current = bas_changeHistory::valueText(now);
        bool changed = false;
        switch (w.rule) {
        case Rule::Flag:
            // Null counts as false, so a Null that becomes False is no change, while Null to True
            // is one.
            changed = (!db::isNull(before) && before.toBool()) != (!db::isNull(now) && now.toBool());
            break;
        case Rule::Number:
            // Emptiness is compared separately so that going from no value to 0 is recorded,
            // although both may count as zero in the numeric comparison.
            changed = old.isEmpty() != current.isEmpty()
                || bas_cvFunctions::numOrZero(before) != bas_cvFunctions::numOrZero(now);
            break;
        case Rule::Text:
        case Rule::Description:
            changed = !db::sameText(old, current);
            break;
        }
        if (!changed)
            continue;
        // With the caption "Done", ticking the box gives "Done: False --> True". An original value
        // of Null is written as False, to match the comparison above.
        if (w.rule == Rule::Flag)
            lines += w.caption + QStringLiteral(": ") + (old.isEmpty() ? QStringLiteral("False") : old)
                + QStringLiteral(" --> ") + shownText(w.control) + CrLf;
        else if (w.rule == Rule::Description)
            lines += w.caption + QStringLiteral(": ") + old + CrLf + QStringLiteral(" --> ") + CrLf + current + CrLf;
        else
            lines += w.caption + QStringLiteral(": ") + old + QStringLiteral(" --> ") + shownText(w.control) + CrLf;
    }
    return lines;
}

// Adds to the history of the current row and stores both in a single update, so the history cannot
// be saved without the change it describes. The caller must have committed pending input and has
// to handle db::Error, which is passed on when the update is refused.
void frm_helpDeskDetail::storeWithHistory(bool created)
{
    db::Recordset &rs = ado_eventDetail->recordset();
    db::Field history = rs.field(History);
    const QVariant before = history.value();
    const QString text = bas_changeHistory::valueText(before);
    if (created) {
        // The text already present is kept: appending to the resolution before the first save has
        // written to the history too.
        history.setValue(text + creationLine());
    } else {
        const QString lines = changeLines();
        // Without changes the history stays as it is and gets no bare header. Otherwise a line end
        // separates the new block from an older one, and the very first block starts without it.
        if (!lines.isEmpty())
            history.setValue((text.isEmpty() ? QString() : text + CrLf)
                             + bas_changeHistory::header(QDateTime::currentDateTime(), m_session.state.txt_userID)
                             + lines);
    }
    try {
        bas_cvFunctions::blanksToNull(rs);
        rs.update();
    } catch (const db::Error &) {
        // The row stays pending with the history it had: the next attempt writes its
        // line or block once.
        try {
            // Putting the old value back may fail as well. That error is swallowed here, so that
            // the rethrow below still reports why the update was refused.
            history.setValue(before);
        } catch (const db::Error &) {
        }
        throw;
    }
}

// Asks what to do with text in the draft box that has not been appended. Returns false only when
// the user backs out, and the callers then stop before anything is stored. It has to come before
// the row is saved, because Yes writes the draft into that row.
bool frm_helpDeskDetail::draftSettled()
{
    if (txt_tmpResolution->toPlainText().isEmpty())
        return true;
    // Brings up the Work Info page, so the user can see the text the question is about.
    tab_helpDeskDetail->setCurrentIndex(1);
    switch (m_session.ctx.messages.msgBox(
        QStringLiteral("You typed in text that has not been appended to the resolution.\n\n"
                       "Would you like save this in the ticket's resolution?"),
        ctl::MsgButtons::YesNoCancel, ctl::MsgIcon::Question, ctl::MsgDefault::Button1)) {
    case ctl::MsgAnswer::Yes:
        cmd_append_Click();
        return true;
    // The save goes ahead without the draft, and the text is left in its box.
    case ctl::MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

// Stores the ticket and, if asked, closes the window. Returns false when the user cancels at the
// draft or the database refuses; the window then stays open with the input. cmd_sendEmail_Click()
// passes false, since it goes on working with the stored ticket.
bool frm_helpDeskDetail::saveTicket(bool closeAfter)
{
    if (!draftSettled())
        return false;
    try {
        commitPendingEdits();
        // Lives inside the try block, so the wait cursor is released before the handler shows a
        // message.
        ctl::WaitCursor wait;
        storeWithHistory(adding());
    } catch (const db::Error &e) {
        saveRefused(e);
        return false;
    }
    // Needed even if the window closes next: from here on the ticket exists, and a further save
    // has to count as a change.
    editStoredTicket();
    if (closeAfter)
        unload();
    return true;
}

void frm_helpDeskDetail::cmd_close_Click()
{
    saveTicket(true);
}

// Stores the ticket being entered and starts another in the same window. The creation line is
// always written, as this button is hidden once a ticket has been stored.
void frm_helpDeskDetail::cmd_add_Click()
{
    if (!draftSettled())
        return;
    try {
        commitPendingEdits();
        ctl::WaitCursor wait;
        storeWithHistory(true);
    } catch (const db::Error &e) {
        // The ticket being entered stays, to be corrected or cancelled.
        showError(e);
        return;
    }
    // The ticket just entered is already stored at this point, so if no further row can be started
    // the window carries on with it as an existing ticket.
    if (!startNextRow()) {
        editStoredTicket();
        return;
    }
    // No number could be drawn or a default was refused. The new row has been discarded, which
    // leaves nothing to show.
    if (!prepareTicket(true))
        unload();
}

void frm_helpDeskDetail::backToKey()
{
    tab_helpDeskDetail->setCurrentIndex(0);
}

// Moves the draft into the resolution under a line with time and user, and notes the same in the
// history. Both changes are made to the row only; the next save writes them to the database. An
// empty draft does nothing.
void frm_helpDeskDetail::cmd_append_Click()
{
    const QString draft = storedLines(*txt_tmpResolution);
    if (draft.isEmpty())
        return;
    try {
        // A direct edit of an unlocked resolution is part of the text appended to.
        commitPendingEdits();
        db::Recordset &rs = ado_eventDetail->recordset();
        // Built once, so the resolution and the history carry the same moment.
        const QString stamp = QStringLiteral("Time Stamp: ") + bas_changeHistory::momentText(QDateTime::currentDateTime())
            + QStringLiteral(" added by ") + m_session.state.txt_userID;
        const QString resolution = bas_changeHistory::valueText(rs.value(QStringLiteral("eventResolution")));
        // A first entry is the stamp, a line end and the draft. A later one follows the older text
        // after two line ends, which leaves a blank line between entries.
        rs.field(QStringLiteral("eventResolution"))
            .setValue(resolution.isEmpty() ? stamp + CrLf + draft : resolution + CrLf + CrLf + stamp + CrLf + draft);
        const QString history = bas_changeHistory::valueText(rs.value(History));
        rs.field(History).setValue(history.isEmpty() ? stamp + CrLf + draft
                                                     : history + CrLf + CrLf + stamp + CrLf + QStringLiteral("Appended to ")
                                                           + lbl_eventResolution->text() + QStringLiteral(" --> ") + draft);
        // Reached only when both columns have taken the text. An error above jumps past this line,
        // and the draft stays in its box.
        txt_tmpResolution->clear();
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_helpDeskDetail::chk_eventComplete_Click()
{
    db::Recordset &rs = ado_eventDetail->recordset();
    // A row being added may be at the end of its recordset and still take values, so the end only
    // matters for a row that is not new.
    if (!rs.isOpen() || (rs.editMode() != db::adEditAdd && rs.eof()))
        return;
    // The moment the ticket was marked resolved; cleared, it has none.
    rs.field(QStringLiteral("eventResolvedDate"))
        .setValue(chk_eventComplete->isChecked() ? QVariant(QDateTime::currentDateTime()) : QVariant());
}

void frm_helpDeskDetail::cmd_preview_Click()
{
    try {
        // The report reads the ticket from the database: it is stored as it stands,
        // without a history line, which the next save still writes.
        commitPendingEdits();
        // Updates only if something is pending. For a ticket still being entered this stores the
        // row but leaves the close button's caption alone, so adding() stays true and the next
        // save writes the creation line.
        if (ado_eventDetail->editMode() != db::adEditNone)
            ado_eventDetail->recordset().update();
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    m_session.openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Help Desk Ticket"), txt_eventNo->text()});
}

void frm_helpDeskDetail::cmd_sendEmail_Click()
{
    // Three places can hold unsaved work: the draft box, the row in the recordset, and boxes whose
    // input has not reached the row yet. All are checked, because none of them shows up in the
    // others.
    if (!txt_tmpResolution->toPlainText().isEmpty() || ado_eventDetail->editMode() != db::adEditNone
        || bindings().hasPending()) {
        if (m_session.ctx.messages.msgBox(
                QStringLiteral("The record must first be saved.\n\nWould you like to save the record now?"),
                ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
            != ctl::MsgAnswer::Yes)
            return;
        // The mail is only ever about a stored ticket.
        if (!saveTicket(false))
            return;
    }
    m_session.openWindow(QStringLiteral("frm_email"));
}

// Opens the knowledge base window to write an article from this ticket. If an article with this
// ticket number exists, the user is asked first, but may still create another one.
void frm_helpDeskDetail::cmd_kbAdd_Click()
{
    ctl::WaitCursor wait;
    if (!bas_cvFunctions::show_form_ok(m_session, QStringLiteral("frm_kbDetail")))
        return;
    const QString number = txt_eventNo->text();
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        // The number is taken from the row and turned into an integer before it enters the query;
        // the text from the box serves only for the message.
        rs.open(QStringLiteral("SELECT kbEventNo FROM KnowledgeBase WHERE (kbEventNo = ")
                    + QString::number(ado_eventDetail->recordset().value(QStringLiteral("EventNo")).toLongLong())
                    + QStringLiteral(")"),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        if (!rs.eof()
            && m_session.ctx.messages.msgBox(QStringLiteral("There is already a Knowledge Base Article Based on ")
                                                 + lbl_eventNo->text() + QLatin1Char(' ') + number
                                                 + QStringLiteral(".\n\nDo you wish to create another record based on "
                                                                  "this ticket?"),
                                             ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
                   != ctl::MsgAnswer::Yes)
            return;
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    // Only the mode word is passed on, not the ticket number.
    m_session.openWindow(QStringLiteral("frm_kbDetail"), {QStringLiteral("BasedOnTicket")});
}

// Input is committed first, so that the field handed to the spell check holds the same text as the
// box beside it.
void frm_helpDeskDetail::cmd_spellDesc_Click()
{
    try {
        commitPendingEdits();
        bas_cvFunctions::spellCheckField(m_session, *txt_eventDesc,
                                         ado_eventDetail->recordset().field(QStringLiteral("eventDesc")));
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_helpDeskDetail::cmd_spell_Click()
{
    // An empty result means there is no corrected text to take over, and the draft stays as typed.
    // Being unbound, the box is set directly, with no row involved.
    if (const std::optional<QString> corrected = bas_cvFunctions::spellCheckText(m_session, *txt_tmpResolution))
        txt_tmpResolution->setPlainText(*corrected);
}

// Refreshes the contact block when the requester box loses the focus. The event is not consumed:
// it is passed to the base class, whose answer is returned, so the normal handling of the focus
// change still takes place.
bool frm_helpDeskDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cmb_eventUserID && event->type() == QEvent::FocusOut)
        lookupRequester();
    return ctl::RecordWindow::eventFilter(watched, event);
}

}
