/*
 * Builds and drives the form on which one row of Documentation is added or changed. The
 * constructor makes the pages once and ties the controls to their columns; ShowMe then fills the
 * drop-downs, binds a row and sets the mode, so a loaded window can be opened again on another
 * item. What is typed travels through the bindings into the data control's recordset, and both
 * save handlers flush pending typing with tagGiven before they write that recordset. Beside the
 * row runs m_borrower, set when a row is shown and compared when the borrower drop-down loses the
 * focus, which decides whether a check-out is stamped.
 */
#include "frm_docDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_numbers.h"
#include "calendar_popup.h"
#include "window_size.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_window.h"
#include "message_service.h"
#include "record_controls.h"
#include "text_case.h"
#include "waiting.h"
#include "window_registry.h"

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

namespace people {

namespace {

// Used for two things that must name the same window: ShowMe takes the selected key from this
// list, and wireEvents hands the name on as the list to refill.
const QString ListWindowName = QStringLiteral("frm_docList");

using ctl::addRow;
using ctl::button;
using ctl::named;
using ctl::pictureButton;
using ctl::textBox;

}

// The caller gets a reference only and owns nothing. It must not be kept beyond the window's
// closing, as the window is deleted then.
frm_docDetail &frm_docDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_docDetail>(QLatin1String(WindowName), session);
}

// The order of the last two calls matters: wireEvents binds, connects and dereferences the
// controls that buildPages creates, and before that their pointers are not set.
frm_docDetail::frm_docDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_docDetail"), false, parent)
{
    setWindowTitle(QStringLiteral("Documentation Details"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // Points at the base class's own data control, not at a second one, so the handlers below and
    // the bindings work on the same row.
    ado_docDetail = &dataControl();
    buildPages();
    wireEvents();
}

frm_docDetail::~frm_docDetail() = default;

void frm_docDetail::buildPages()
{
    tab_docDetail = named(new QTabWidget(this), QStringLiteral("tab_docDetail"));

    auto *info = new QWidget;
    lbl_docTag = ctl::columnLabel(info, QStringLiteral("docTag"));
    lbl_docTag->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    txt_docTag = textBox(info, QStringLiteral("txt_docTag"), 15);
    cmd_suggest = button(info, QStringLiteral("cmd_suggest"), QStringLiteral("Suggest"));
    // Off until ShowMe finds that a new item is being added; a stored item is not offered another
    // tag.
    cmd_suggest->setEnabled(false);
    lbl_docPublisher = ctl::columnLabel(info, QStringLiteral("docPublisher"));
    cmb_docPublisher = ctl::dropDown(info, QStringLiteral("cmb_docPublisher"));
    lbl_docLocation = ctl::columnLabel(info, QStringLiteral("docLocation"));
    cmb_docLocation = ctl::dropDown(info, QStringLiteral("cmb_docLocation"));
    lbl_docType = ctl::columnLabel(info, QStringLiteral("docType"));
    cmb_docType = ctl::dropDown(info, QStringLiteral("cmb_docType"));
    lbl_docISBN = ctl::columnLabel(info, QStringLiteral("docISBN"));
    txt_docISBN = textBox(info, QStringLiteral("txt_docISBN"), 50);
    lbl_docDescription = ctl::columnLabel(info, QStringLiteral("docDescription"));
    txt_docDescription = textBox(info, QStringLiteral("txt_docDescription"), 50);
    lbl_docCheckedOutTo = ctl::columnLabel(info, QStringLiteral("docCheckedOutTo"));
    cmb_docCheckedOutTo = ctl::dropDown(info, QStringLiteral("cmb_docCheckedOutTo"));
    cmd_userInfo = pictureButton(info, QStringLiteral("cmd_userInfo"), QStringLiteral("Click to View User Details"),
                                 QStyle::SP_FileDialogInfoView);
    lbl_docCheckedOutDate = ctl::columnLabel(info, QStringLiteral("docCheckedOutDate"));
    txt_docCheckedOutDate = textBox(info, QStringLiteral("txt_docCheckedOutDate"));
    cmd_docCheckedOutDateCal = ctl::calendarPictureButton(info, QStringLiteral("cmd_docCheckedOutDateCal"));
    lbl_docCheckedOutBy = ctl::columnLabel(info, QStringLiteral("docCheckedOutBy"));
    txt_docCheckedOutBy = textBox(info, QStringLiteral("txt_docCheckedOutBy"));
    // Nobody types here: stampCheckOut writes the user into the row, and the binding shows it.
    txt_docCheckedOutBy->setEnabled(false);
    lbl_docNotes = ctl::columnLabel(info, QStringLiteral("docNotes"));
    txt_docNotes = named(new QPlainTextEdit(info), QStringLiteral("txt_docNotes"));
    cmd_spell = button(info, QStringLiteral("cmd_spell"), QStringLiteral("S&pell Check"));

    auto *left = new QFormLayout;
    addRow(left, lbl_docTag, txt_docTag, cmd_suggest);
    addRow(left, lbl_docPublisher, cmb_docPublisher);
    addRow(left, lbl_docLocation, cmb_docLocation);
    addRow(left, lbl_docType, cmb_docType);
    addRow(left, lbl_docISBN, txt_docISBN);
    addRow(left, lbl_docDescription, txt_docDescription);
    auto *right = new QFormLayout;
    addRow(right, lbl_docCheckedOutTo, cmb_docCheckedOutTo, cmd_userInfo);
    addRow(right, lbl_docCheckedOutDate, txt_docCheckedOutDate, cmd_docCheckedOutDateCal);
    addRow(right, lbl_docCheckedOutBy, txt_docCheckedOutBy);
    // A form row made of a single widget spans both columns, so the notes get the full width below
    // their label instead of the narrow field column.
    right->addRow(lbl_docNotes);
    right->addRow(txt_docNotes);
    right->addRow(cmd_spell);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->addLayout(left);
    infoLayout->addLayout(right);
    // Has to stay the first page: backToKey selects index 0, and the lookupDropDown calls in
    // wireEvents pass 0 for the drop-downs that stand on it.
    tab_docDetail->addTab(info, QStringLiteral("Documentation Info"));

    customFields = new lists::CustomFieldsPage(QStringLiteral("doc"));
    tab_docDetail->addTab(customFields, QStringLiteral("Custom Fields"));

    auto *history = new QWidget;
    lbl_docHistory = ctl::columnLabel(history, QStringLiteral("docHistory"));
    txt_docHistory = named(new QPlainTextEdit(history), QStringLiteral("txt_docHistory"));
    // Bound like the other notes but closed to typing. New text reaches the column when
    // cmd_close_Click names docHistory to storeWithBlock.
    txt_docHistory->setReadOnly(true);
    txt_docHistory->setStyleSheet(QStringLiteral("background-color: palette(window)"));
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(lbl_docHistory);
    historyLayout->addWidget(txt_docHistory, 1);
    tab_docDetail->addTab(history, QStringLiteral("History"));

    QHBoxLayout *bottom = makeButtonRow(1012, QStringLiteral("Change/Close"));
    auto *layout = new QVBoxLayout(this);
    // The stretch of 1 gives the extra height to the pages, while the button row below keeps its
    // own.
    layout->addWidget(tab_docDetail, 1);
    layout->addLayout(bottom);
    ctl::setDesignSize(*this, QSize(9000, 4785));

    frame_cal = new ctl::CalendarPopup(this);
    frame_cal->setObjectName(QStringLiteral("frame_cal"));
    setCalendarPopup(frame_cal, frame_cal->calendar());
}

// Runs once for each window, from the constructor. A second run would connect every button again,
// and one click would then run its handler twice.
void frm_docDetail::wireEvents()
{
    ctl::Bindings &b = bindings();
    b.bindText(txt_docTag, QStringLiteral("docTag"));
    b.bind(*cmb_docPublisher, QStringLiteral("docPublisher"));
    b.bind(*cmb_docLocation, QStringLiteral("docLocation"));
    b.bind(*cmb_docType, QStringLiteral("docType"));
    b.bindText(txt_docISBN, QStringLiteral("docISBN"));
    b.bindText(txt_docDescription, QStringLiteral("docDescription"));
    b.bind(*cmb_docCheckedOutTo, QStringLiteral("docCheckedOutTo"));
    b.bindDate(txt_docCheckedOutDate, QStringLiteral("docCheckedOutDate"));
    b.bindText(txt_docCheckedOutBy, QStringLiteral("docCheckedOutBy"));
    b.bindNote(txt_docNotes, QStringLiteral("docNotes"));
    b.bindNote(txt_docHistory, QStringLiteral("docHistory"));
    customFields->wire(m_session, *this, *tab_docDetail);

    bas_cvFunctions::dateOrNumberField(m_session, *this, *txt_docCheckedOutDate, QStringLiteral("docCheckedOutDate"),
                                       QStringLiteral("date"));
    for (QLineEdit *box : {txt_docTag, txt_docISBN, txt_docDescription})
        selectAllOnFocus(box);
    selectAllOnFocus(txt_docNotes);
    // Closing the window, saved or not, refills the documentation list.
    setListWindowName(ListWindowName);

    // The typing limits, the lookup tables a typed value is offered to, and the page
    // each drop-down passes the focus on from while it is hidden.
    using bas_cvFunctions::lookupDropDown;
    lookupDropDown(m_session, *cmb_docPublisher, 25, QStringLiteral("vendor"), lbl_docPublisher, tab_docDetail, 0);
    lookupDropDown(m_session, *cmb_docLocation, 15, QStringLiteral("location"), lbl_docLocation, tab_docDetail, 0);
    lookupDropDown(m_session, *cmb_docType, 25, QStringLiteral("docType"), lbl_docType, tab_docDetail, 0);
    lookupDropDown(m_session, *cmb_docCheckedOutTo, 25, QStringLiteral("user"), lbl_docCheckedOutTo, tab_docDetail, 0);
    // Lets eventFilter see this drop-down lose the focus, the moment at which a changed borrower
    // is stamped.
    cmb_docCheckedOutTo->installEventFilter(this);

    connect(cmd_close, &QPushButton::clicked, this, &frm_docDetail::cmd_close_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_docDetail::cmd_add_Click);
    connect(cmd_suggest, &QPushButton::clicked, this, &frm_docDetail::cmd_suggest_Click);
    connect(cmd_userInfo, &QToolButton::clicked, this, &frm_docDetail::cmd_userInfo_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_docDetail::cmd_spell_Click);

    using bas_cvFunctions::calendarButton;
    calendarButton(m_session, *this, *cmd_docCheckedOutDateCal, *txt_docCheckedOutDate, QStringLiteral("docCheckedOutDate"), 1);
}

void frm_docDetail::ShowMe(const QString &myOpenArgs)
{
    // The mode word is compared exactly: any other word, "editmode" too, adds.
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    // The steps build on each other: the lists are filled before a row is bound to them, addNew
    // needs the recordset that bindRow opens, and the borrower is read last, from the row that is
    // then current. The window is shown only if openRow reports success.
    const bool opened = openRow(QLatin1String(WindowName), [&] {
        bas_cvFunctions::captionColumnLabels(m_session, *this, QStringLiteral("doc"), QStringLiteral("Documentation"));
        fillDocumentationCombos();
        // Both modes run this query; when adding, it serves to open the recordset, and addNew then
        // leaves the selected item for a blank row. With the key AB-1 selected the condition reads
        // docTag = 'AB-1'.
        bindRow(QStringLiteral("SELECT * FROM Documentation WHERE docTag = '")
                + bas_cvFunctions::fixQuotes(lists::selectedKeyOf(ListWindowName)) + QLatin1Char('\''));
        setEditing(editing);
        cmd_suggest->setEnabled(!editing);
        if (!editing)
            ado_docDetail->recordset().addNew();
        // Has to follow addNew: for a new item, later choices are compared with the blank row's
        // borrower, not with that of the item selected in the list.
        rememberBorrower();
        backToKey();
        return true;
    });
    if (opened)
        showOpened(txt_docTag);
}

void frm_docDetail::fillDocumentationCombos()
{
    // Emptied first, so that opening the loaded window again does not list every
    // value twice.
    for (ctl::DropDown *combo : findChildren<ctl::DropDown *>())
        combo->clear();
    // The empty entry first, through which the item is returned by nobody's name.
    cmb_docCheckedOutTo->addItem(QString());
    // An entry counts as active with 1 as well as with -1; one whose flag is 0 or null is left out
    // of its list.
    const std::pair<ctl::DropDown *, const char *> lists[] = {
        {cmb_docType, "SELECT DISTINCT docType FROM docType WHERE (docTypeActive IN(1,-1)) ORDER BY docType"},
        {cmb_docLocation, "SELECT DISTINCT Location FROM Location WHERE (LocationActive IN(1,-1)) ORDER BY Location"},
        {cmb_docPublisher, "SELECT DISTINCT Vendor FROM Vendor WHERE (vendActive IN(1,-1)) ORDER BY Vendor"},
        {cmb_docCheckedOutTo, "SELECT DISTINCT UserID FROM tbl_user WHERE (UserActive IN(1,-1)) ORDER BY UserID"},
    };
    // One try covers all the queries, so the first error ends the filling. If the Location query
    // fails, the types are listed, while locations, publishers and custom fields stay unfilled and
    // the borrower list holds its empty entry alone.
    try {
        for (const auto &[combo, sql] : lists)
            bas_cvFunctions::fillFromQuery(m_session, QLatin1String(sql), [combo](const QString &v) { combo->addItem(v); });
        customFields->fillDropDowns(m_session);
    } catch (const db::Error &e) {
        // The window opens with the lists as far as they were filled.
        showError(e);
    }
}

void frm_docDetail::rememberBorrower()
{
    db::Recordset &rs = ado_docDetail->recordset();
    // Read from the row, not from the drop-down. A closed recordset, no current row and a null
    // column all give the empty string, which stands for nobody.
    m_borrower = rs.isOpen() && !rs.eof() ? rs.value(QStringLiteral("docCheckedOutTo")).toString() : QString();
}

// Changes the row in memory only; the stamp is stored with the rest when the user saves. Without
// an open recordset and a current row there is nothing to stamp, and the remembered borrower stays
// as it was.
void frm_docDetail::stampCheckOut()
{
    db::Recordset &rs = ado_docDetail->recordset();
    if (!rs.isOpen() || rs.eof())
        return;
    const QString borrower = cmb_docCheckedOutTo->currentText();
    // Only another borrower is stamped: tabbing through the drop-down keeps who
    // checked the item out and when, and a date put right by hand. User ids compare
    // as the keys do, without regard to case.
    if (db::sameText(borrower, m_borrower))
        return;
    // From here on the new name is the one compared with, so passing through the drop-down again
    // without another choice returns above.
    m_borrower = borrower;
    try {
        db::Field date = rs.field(QStringLiteral("docCheckedOutDate"));
        db::Field by = rs.field(QStringLiteral("docCheckedOutBy"));
        // Say ANN is stored with a date of last week. Choosing BOB takes the other branch and
        // stamps today and the session's user; choosing ann again comes here and puts last week's
        // date and its user back. The test uses the value as read, so it does not depend on
        // whether the new choice has reached the row.
        if (db::sameText(borrower, rs.field(QStringLiteral("docCheckedOutTo")).originalValue().toString())) {
            // Back to the borrower as stored: the stored stamp is still true.
            date.setValue(date.originalValue());
            by.setValue(by.originalValue());
        } else {
            // The date alone, never the time of day; no borrower, no stamp.
            const bool given = !borrower.isEmpty();
            // An emptied borrower clears the date and the user to null together, so a returned
            // item keeps no trace of a loan in either column.
            date.setValue(given ? QVariant(QDate::currentDate()) : QVariant());
            by.setValue(given ? QVariant(m_session.state.txt_userID) : QVariant());
        }
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Only looks on: the event is passed to the base class, so the drop-down still does its own work
// on losing the focus. The reason for the loss is not examined, as stampCheckOut itself leaves an
// unchanged borrower alone.
bool frm_docDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cmb_docCheckedOutTo && event->type() == QEvent::FocusOut)
        stampCheckOut();
    return ctl::RecordWindow::eventFilter(watched, event);
}

// Gives one suggestion for each new item: the button stays off until ShowMe or cmd_add_Click
// begins another row.
void frm_docDetail::cmd_suggest_Click()
{
    suggestKey(QStringLiteral("documentation"), QStringLiteral("docTag"));
    cmd_suggest->setEnabled(false);
    // A disabled button cannot keep the focus, so its next place is chosen here: the first field
    // after the tag.
    cmb_docPublisher->setFocus(Qt::OtherFocusReason);
}

void frm_docDetail::cmd_userInfo_Click()
{
    // The card of the borrower, not of the user who checked the item out.
    showUserCard(cmb_docCheckedOutTo->currentText(), *lbl_docCheckedOutTo);
}

void frm_docDetail::cmd_spell_Click()
{
    spellCheckNote(*txt_docNotes, QStringLiteral("docNotes"));
}

// Pending typing is committed first, so that the check and the save after it both meet what was
// typed last. That step can throw, which is why both callers call this inside their try blocks.
bool frm_docDetail::tagGiven()
{
    commitPendingEdits();
    return fieldGiven(QStringLiteral("docTag"), *txt_docTag, *lbl_docTag);
}

// Serves new and changed items alike: both are stored with a history block. The window goes only
// after a successful store; a missing tag or an error leaves by an early return.
void frm_docDetail::cmd_close_Click()
{
    db::Recordset &rs = ado_docDetail->recordset();
    try {
        if (!tagGiven())
            return;
        // Made after the tag check, so no message about a missing tag appears under it, and
        // destroyed on leaving the try block, before the handler reports an error.
        ctl::WaitCursor wait;
        bas_changeHistory::storeWithBlock(m_session.dbConn, rs, m_session.translationRs,
                                          {QStringLiteral("Documentation"), QStringLiteral("documentation"),
                                           QStringLiteral("docTag"), QStringLiteral("docHistory")},
                                          m_session.state.txt_userID);
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    unload();
}

void frm_docDetail::cmd_add_Click()
{
    db::Recordset &rs = ado_docDetail->recordset();
    try {
        if (!tagGiven())
            return;
        // Works on the row itself, so it comes after tagGiven has written the last typing there
        // and before update sends it.
        bas_cvFunctions::blanksToNull(rs);
        rs.update();
    } catch (const db::Error &e) {
        // A tag in use, to be corrected.
        addRefused(e);
        return;
    }
    startNextRow();
    // The last item's borrower must not carry over. With BOB still remembered, lending the next
    // item to BOB too would count as no change and go unstamped.
    rememberBorrower();
    cmd_suggest->setEnabled(true);
    backToKey();
}

// Brings the user back to the tag, for a window just opened and for the next new item. While the
// window is not yet visible only the page is chosen; ShowMe then hands the tag box to showOpened.
void frm_docDetail::backToKey()
{
    tab_docDetail->setCurrentIndex(0);
    if (isVisible())
        txt_docTag->setFocus(Qt::OtherFocusReason);
}

}
