/*
 * Builds and runs the window in which one row of SftProductItem is added or changed. The
 * constructor first creates the controls and then binds them to column names and connects their
 * signals; no row is involved until ShowMe selects one. ShowMe refills the captions and lists,
 * binds the row, and settles whatever depends on the values now showing. From then on the
 * bindings, the check-out stamp and the two storing commands all work on the one recordset of
 * ado_spiDetail. Both commands pass the same check for a tag and a product; one then stores and
 * closes, the other stores and starts the next item.
 */
#include "frm_spiDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_lookup.h"
#include "bas_cvSQL_numbers.h"
#include "bas_listBox.h"
#include "calendar_popup.h"
#include "window_size.h"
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

#include <QComboBox>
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

namespace software {

namespace {

// The word by which the captions, the suggested key and the change history know this table. It
// differs from the table name used in the SQL, SftProductItem, in the case of its first letter,
// and cmd_close_Click passes both side by side, so keep the two spellings apart.
const QString TableWord = QStringLiteral("sftProductItem");
// Names the window whose current row ShowMe opens and which is refilled on closing. It has to stay
// equal to frm_softwareList::WindowName, as nothing ties the two strings together at compile time.
const QString ListWindowName = QStringLiteral("frm_softwareList");

using ctl::addRow;
using ctl::button;
using ctl::named;
using ctl::pictureButton;
using ctl::textBox;

}

frm_spiDetail &frm_spiDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_spiDetail>(QLatin1String(WindowName), session);
}

frm_spiDetail::frm_spiDetail(frm_control &session, QWidget *parent)
    : lists::DetailWindow(session, QStringLiteral("ado_spiDetail"), false, parent)
{
    setWindowTitle(QStringLiteral("Software Product Item Details"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // Points at the data control the base class holds; this class neither creates nor deletes it.
    ado_spiDetail = &dataControl();
    // The order is fixed: wireEvents dereferences the controls that buildPages creates.
    buildPages();
    wireEvents();
}

frm_spiDetail::~frm_spiDetail() = default;

// Creates the controls and lays them out, without touching data. Each page starts as a widget
// without a parent and is owned by the tab widget once addTab has taken it. No tab order is set
// here, so Qt's default applies, the order of creation: a new control belongs at the place where
// the Tab key should reach it, whatever its place in the layouts below.
void frm_spiDetail::buildPages()
{
    tab_spiDetail = named(new QTabWidget(this), QStringLiteral("tab_spiDetail"));

    auto *info = new QWidget;
    lbl_spiTag = ctl::columnLabel(info, QStringLiteral("spiTag"));
    lbl_spiTag->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    txt_spiTag = textBox(info, QStringLiteral("txt_spiTag"), 15);
    cmd_suggest = button(info, QStringLiteral("cmd_suggest"), QStringLiteral("Suggest"));
    lbl_spiProduct = ctl::columnLabel(info, QStringLiteral("spiProduct"));
    cmb_spiProduct = ctl::dropDown(info, QStringLiteral("cmb_spiProduct"));
    // The products in use are only suggestions: any other is kept as typed.
    cmb_spiProduct->setLimitToList(false);
    lbl_spiLicenses = ctl::columnLabel(info, QStringLiteral("spiLicenses"));
    txt_spiLicenses = textBox(info, QStringLiteral("txt_spiLicenses"));
    // The icon beside the box tells of its keys.
    img_spiLicenses = named(new QLabel(info), QStringLiteral("img_spiLicenses"));
    const int iconSide = info->style()->pixelMetric(QStyle::PM_SmallIconSize);
    img_spiLicenses->setPixmap(info->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSide, iconSide));
    img_spiLicenses->setToolTip(QStringLiteral("Press + or - to quickly adjust this field."));
    lbl_spiManufacturer = ctl::columnLabel(info, QStringLiteral("spiManufacturer"));
    cmb_spiManufacturer = ctl::dropDown(info, QStringLiteral("cmb_spiManufacturer"));
    lbl_spiCategory = ctl::columnLabel(info, QStringLiteral("spiCategory"));
    cmb_spiCategory = ctl::dropDown(info, QStringLiteral("cmb_spiCategory"));
    lbl_spiSN = ctl::columnLabel(info, QStringLiteral("spiSN"));
    txt_spiSN = textBox(info, QStringLiteral("txt_spiSN"), 50);
    lbl_spiInstallKey = ctl::columnLabel(info, QStringLiteral("spiInstallKey"));
    txt_spiInstallKey = textBox(info, QStringLiteral("txt_spiInstallKey"), 50);
    lbl_spiMediaType = ctl::columnLabel(info, QStringLiteral("spiMediaType"));
    cmb_spiMediaType = ctl::dropDown(info, QStringLiteral("cmb_spiMediaType"));
    lbl_spiLocation = ctl::columnLabel(info, QStringLiteral("spiLocation"));
    cmb_spiLocation = ctl::dropDown(info, QStringLiteral("cmb_spiLocation"));
    lbl_spiPONumber = ctl::columnLabel(info, QStringLiteral("spiPONumber"));
    // A plain QComboBox, unlike the other drop-downs of this page, which is why it is cleared,
    // limited in length and bound by calls of its own further down. NoInsert keeps a typed number
    // from becoming an entry of the list when Enter is pressed.
    cmb_spiPONumber = named(new QComboBox(info), QStringLiteral("cmb_spiPONumber"));
    cmb_spiPONumber->setEditable(true);
    cmb_spiPONumber->setInsertPolicy(QComboBox::NoInsert);
    cmd_gotoPO = pictureButton(info, QStringLiteral("cmd_gotoPO"), QStringLiteral("View Purchase Order"),
                               QStyle::SP_FileDialogContentsView);
    lbl_spiValue = ctl::columnLabel(info, QStringLiteral("spiValue"));
    txt_spiValue = textBox(info, QStringLiteral("txt_spiValue"));
    lbl_spiYear = ctl::columnLabel(info, QStringLiteral("spiYear"));
    txt_spiYear = textBox(info, QStringLiteral("txt_spiYear"), 4);
    lbl_spiCheckedOutTo = ctl::columnLabel(info, QStringLiteral("spiCheckedOutTo"));
    cmb_spiCheckedOutTo = ctl::dropDown(info, QStringLiteral("cmb_spiCheckedOutTo"));
    cmd_userInfo = pictureButton(info, QStringLiteral("cmd_userInfo"), QStringLiteral("Click to View User Details"),
                                 QStyle::SP_FileDialogInfoView);
    lbl_spiCheckedDate = ctl::columnLabel(info, QStringLiteral("spiCheckedDate"));
    txt_spiCheckedDate = textBox(info, QStringLiteral("txt_spiCheckedDate"));
    cmd_spiCheckedDateCal = ctl::calendarPictureButton(info, QStringLiteral("cmd_spiCheckedDateCal"));
    lbl_spiCheckedOutBy = ctl::columnLabel(info, QStringLiteral("spiCheckedOutBy"));
    txt_spiCheckedOutBy = textBox(info, QStringLiteral("txt_spiCheckedOutBy"));
    // Not for typing: stampCheckOut writes the column this box is bound to.
    txt_spiCheckedOutBy->setEnabled(false);
    lbl_spiNotes = ctl::columnLabel(info, QStringLiteral("spiNotes"));
    txt_spiNotes = named(new QPlainTextEdit(info), QStringLiteral("txt_spiNotes"));
    cmd_spell = button(info, QStringLiteral("cmd_spell"), QStringLiteral("S&pell Check"));

    auto *left = new QFormLayout;
    addRow(left, lbl_spiTag, txt_spiTag, cmd_suggest);
    addRow(left, lbl_spiProduct, cmb_spiProduct);
    addRow(left, lbl_spiLicenses, txt_spiLicenses, img_spiLicenses);
    addRow(left, lbl_spiManufacturer, cmb_spiManufacturer);
    addRow(left, lbl_spiCategory, cmb_spiCategory);
    addRow(left, lbl_spiSN, txt_spiSN);
    addRow(left, lbl_spiInstallKey, txt_spiInstallKey);
    addRow(left, lbl_spiMediaType, cmb_spiMediaType);
    addRow(left, lbl_spiLocation, cmb_spiLocation);
    auto *right = new QFormLayout;
    addRow(right, lbl_spiPONumber, cmb_spiPONumber, cmd_gotoPO);
    addRow(right, lbl_spiValue, txt_spiValue);
    addRow(right, lbl_spiYear, txt_spiYear);
    addRow(right, lbl_spiCheckedOutTo, cmb_spiCheckedOutTo, cmd_userInfo);
    addRow(right, lbl_spiCheckedDate, txt_spiCheckedDate, cmd_spiCheckedDateCal);
    addRow(right, lbl_spiCheckedOutBy, txt_spiCheckedOutBy);
    // A row given as a single widget spans both the label and the field column, so the notes get
    // the full width of the right half.
    right->addRow(lbl_spiNotes);
    right->addRow(txt_spiNotes);
    right->addRow(cmd_spell);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->addLayout(left);
    infoLayout->addLayout(right);
    tab_spiDetail->addTab(info, QStringLiteral("&Software Asset Info"));

    // The second calendar button has always been named without "Cal".
    customFields = new lists::CustomFieldsPage(QStringLiteral("spi"),
                                               {QStringLiteral("cmd_spiUserDate1Cal"), QStringLiteral("cmd_spiUserDate2")});
    // The page has to be inside the tab widget before a window is shown: fillSoftwareAssetCombos
    // finds drop-downs by walking the children of this window, and addTab is what makes the page
    // one of them.
    tab_spiDetail->addTab(customFields, QStringLiteral("Custom Fields"));

    auto *history = new QWidget;
    lbl_eventHistory = named(new QLabel(QStringLiteral("Ticket History"), history), QStringLiteral("lbl_eventHistory"));
    lst_problemHistory = named(new ctl::ListControl(history), QStringLiteral("lst_problemHistory"));
    // Run by its access key Alt+M and by a double click on the tickets; not drawn.
    cmd_editTicket = button(history, QStringLiteral("cmd_editTicket"), QStringLiteral("c&md_editTicket"));
    ctl::pressOnlyByAccessKey(*cmd_editTicket, *this);
    lbl_spiHistory = ctl::columnLabel(history, QStringLiteral("spiHistory"));
    txt_spiHistory = named(new QPlainTextEdit(history), QStringLiteral("txt_spiHistory"));
    // The text is bound like any other note but is only read here; new blocks are added when
    // cmd_close_Click stores the row.
    txt_spiHistory->setReadOnly(true);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(lbl_eventHistory);
    // The tickets and the change history have the same stretch factor, so they share the spare
    // height of the page equally.
    historyLayout->addWidget(lst_problemHistory, 1);
    historyLayout->addWidget(lbl_spiHistory);
    historyLayout->addWidget(txt_spiHistory, 1);
    tab_spiDetail->addTab(history, QStringLiteral("History"));

    QHBoxLayout *bottom = makeButtonRow(1018, QStringLiteral("Change/Close"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_spiDetail, 1);
    layout->addLayout(bottom);
    ctl::setDesignSize(*this, QSize(9000, 5175));

    frame_cal = new ctl::CalendarPopup(this);
    frame_cal->setObjectName(QStringLiteral("frame_cal"));
    setCalendarPopup(frame_cal, frame_cal->calendar());
}

// Ties the controls to their columns and the signals to their handlers. It runs once, from the
// constructor, so a window that is shown again keeps these connections and must not be wired a
// second time, or each click would run its handler twice.
void frm_spiDetail::wireEvents()
{
    // Only column names are given here; the values arrive when ShowMe calls bindRow. The kind of
    // binding follows the kind of value: text, number, date, note or drop-down.
    ctl::Bindings &b = bindings();
    b.bindText(txt_spiTag, QStringLiteral("spiTag"));
    b.bind(*cmb_spiProduct, QStringLiteral("spiProduct"));
    b.bindNumber(txt_spiLicenses, QStringLiteral("spiLicenses"));
    b.bind(*cmb_spiManufacturer, QStringLiteral("spiManufacturer"));
    b.bind(*cmb_spiCategory, QStringLiteral("spiCategory"));
    b.bindText(txt_spiSN, QStringLiteral("spiSN"));
    b.bindText(txt_spiInstallKey, QStringLiteral("spiInstallKey"));
    b.bind(*cmb_spiMediaType, QStringLiteral("spiMediaType"));
    b.bind(*cmb_spiLocation, QStringLiteral("spiLocation"));
    b.bindDropDown(cmb_spiPONumber, QStringLiteral("spiPONumber"));
    b.bindNumber(txt_spiValue, QStringLiteral("spiValue"));
    b.bindText(txt_spiYear, QStringLiteral("spiYear"));
    b.bind(*cmb_spiCheckedOutTo, QStringLiteral("spiCheckedOutTo"));
    b.bindDate(txt_spiCheckedDate, QStringLiteral("spiCheckedDate"));
    b.bindText(txt_spiCheckedOutBy, QStringLiteral("spiCheckedOutBy"));
    b.bindNote(txt_spiNotes, QStringLiteral("spiNotes"));
    b.bindNote(txt_spiHistory, QStringLiteral("spiHistory"));
    customFields->wire(m_session, *this, *tab_spiDetail);

    using bas_cvFunctions::dateOrNumberField;
    dateOrNumberField(m_session, *this, *txt_spiCheckedDate, QStringLiteral("spiCheckedDate"), QStringLiteral("date"));
    // The column name is read back from the binding made above, so these boxes must be bound
    // first; bindingOf's result is used without a check. For txt_spiYear, for example, it gives
    // "spiYear".
    for (QLineEdit *box : {txt_spiLicenses, txt_spiYear})
        dateOrNumberField(m_session, *this, *box, b.bindingOf(box)->field(), QStringLiteral("number"));
    dateOrNumberField(m_session, *this, *txt_spiValue, QStringLiteral("spiValue"), QStringLiteral("number"), false);
    for (QLineEdit *box : {txt_spiTag, txt_spiSN, txt_spiInstallKey})
        selectAllOnFocus(box);
    selectAllOnFocus(txt_spiNotes);
    setCausesValidation(cmd_editTicket, false);
    // Closing the window, saved or not, refills the software list.
    setListWindowName(ListWindowName);

    // The typing limits, the lookup tables a typed value is offered to, and the page
    // each drop-down passes the focus on from while it is hidden.
    using bas_cvFunctions::lookupDropDown;
    lookupDropDown(m_session, *cmb_spiProduct, 50, QString(), lbl_spiProduct);
    lookupDropDown(m_session, *cmb_spiManufacturer, 25, QStringLiteral("vendor"), lbl_spiManufacturer);
    lookupDropDown(m_session, *cmb_spiCategory, 15, QStringLiteral("sftCategory"), lbl_spiCategory);
    lookupDropDown(m_session, *cmb_spiMediaType, 15, QStringLiteral("mediaType"), lbl_spiMediaType, tab_spiDetail, 0);
    lookupDropDown(m_session, *cmb_spiLocation, 15, QStringLiteral("location"), lbl_spiLocation, tab_spiDetail, 0);
    lookupDropDown(m_session, *cmb_spiCheckedOutTo, 25, QStringLiteral("user"), lbl_spiCheckedOutTo, tab_spiDetail, 0);
    // Runs on each change of the text, typed or set by code, and holds a purchase order number to
    // 10 characters.
    connect(cmb_spiPONumber, &QComboBox::editTextChanged, this,
            [this] { bas_cvFunctions::limitComboLength(*cmb_spiPONumber, 10); });
    // The filter sits on the combo itself, not on its line edit: an editable QComboBox is the
    // focus proxy of its line edit, so the focus events arrive at the combo.
    cmb_spiPONumber->installEventFilter(this);
    cmb_spiCheckedOutTo->installEventFilter(this);

    connect(cmd_close, &QPushButton::clicked, this, &frm_spiDetail::cmd_close_Click);
    connect(cmd_add, &QPushButton::clicked, this, &frm_spiDetail::cmd_add_Click);
    connect(cmd_suggest, &QPushButton::clicked, this, &frm_spiDetail::cmd_suggest_Click);
    connect(cmd_gotoPO, &QToolButton::clicked, this, &frm_spiDetail::cmd_gotoPO_Click);
    connect(cmd_userInfo, &QToolButton::clicked, this, &frm_spiDetail::cmd_userInfo_Click);
    connect(cmd_editTicket, &QPushButton::clicked, this, &frm_spiDetail::cmd_editTicket_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_spiDetail::cmd_spell_Click);
    connect(lst_problemHistory, &ctl::ListControl::rowDoubleClicked, this, [this] { cmd_editTicket_Click(); });

    using bas_cvFunctions::calendarButton;
    calendarButton(m_session, *this, *cmd_spiCheckedDateCal, *txt_spiCheckedDate, QStringLiteral("spiCheckedDate"), 1);
}

// Shows the window for the list's current row or for a new item. It can run on a window that is
// already loaded, as open() hands that one back, so each step replaces what an earlier showing
// left behind instead of adding to it.
void frm_spiDetail::ShowMe(const QString &myOpenArgs)
{
    // The mode word is compared exactly: any other word, "editmode" too, adds.
    const bool editing = myOpenArgs == QLatin1String("EditMode");
    // The steps depend on their order. The lists are refilled before the row is bound, because
    // clearing an editable combo also empties its text and would wipe a value already shown. The
    // purchase order button and the ticket list come after it, as both read the text the bound row
    // has put into the controls.
    const bool opened = openRow(QLatin1String(WindowName), [&] {
        setSoftwareAssetCaptions();
        fillSoftwareAssetCombos();
        // The same statement serves both modes. When adding, it provides the recordset in which
        // addNew then starts the new row, so the selected item itself is not the one being filled
        // in.
        bindRow(QStringLiteral("SELECT * FROM SftProductItem WHERE spiTag = '")
                + bas_cvFunctions::fixQuotes(lists::selectedKeyOf(ListWindowName)) + QLatin1Char('\''));
        setEditing(editing);
        // An item being changed already has its tag, so a suggestion is offered for a new one
        // only.
        cmd_suggest->setEnabled(!editing);
        if (!editing)
            ado_spiDetail->recordset().addNew();
        initSoftwareAssetForm();
        fill_list_spiTickets();
        return true;
    });
    if (opened)
        showOpened(txt_spiTag);
}

// The labels were created with nothing but their column names. Their captions are set on each
// showing, before requiredFieldsGiven can build a message from the product's label.
void frm_spiDetail::setSoftwareAssetCaptions()
{
    bas_cvFunctions::captionColumnLabels(m_session, *this, QStringLiteral("spi"), TableWord);
}

// Empties and refills the drop-downs on all pages. Without the clearing, a window shown twice
// would list each entry twice.
void frm_spiDetail::fillSoftwareAssetCombos()
{
    // The search goes through all levels of children and so takes in the drop-downs of the custom
    // fields page, which fillDropDowns refills below. It matches ctl::DropDown alone, so the
    // purchase order combo needs the separate clear().
    for (ctl::DropDown *combo : findChildren<ctl::DropDown *>())
        combo->clear();
    cmb_spiPONumber->clear();
    const auto fill = [this](const QString &sql, const std::function<void(const QString &)> &add) {
        bas_cvFunctions::fillFromQuery(m_session, sql, add);
    };
    // Makes the function that receives the values of one query and appends each to the given
    // drop-down. The pointer is captured by value because the inner function is used after the
    // call that made it has returned.
    const auto into = [](ctl::DropDown *combo) { return [combo](const QString &v) { combo->addItem(v); }; };
    // An empty entry first, so that an item can be returned to nobody by a pick.
    cmb_spiCheckedOutTo->addItem(QString());
    // One try covers all queries, so the first error skips those after it. If the Location query
    // fails, for example, media types and purchase orders are listed, while users, custom fields,
    // categories, manufacturers and products are not.
    try {
        // Both 1 and -1 count as active. A row with 0 or Null in the flag is not offered, though
        // an item may still hold its value from earlier.
        fill(QStringLiteral("SELECT DISTINCT MediaType FROM MediaType WHERE (MediaTypeActive IN(1,-1)) ORDER BY MediaType"),
             into(cmb_spiMediaType));
        fill(QStringLiteral("SELECT DISTINCT PONumber FROM PO ORDER BY PONumber"),
             [this](const QString &v) { ctl::DropDownEditor::addEntry(*cmb_spiPONumber, v); });
        fill(QStringLiteral("SELECT DISTINCT Location FROM Location WHERE (LocationActive IN(1,-1)) ORDER BY Location"),
             into(cmb_spiLocation));
        fill(QStringLiteral("SELECT DISTINCT UserID FROM tbl_user WHERE (UserActive IN(1,-1)) ORDER BY UserID"),
             into(cmb_spiCheckedOutTo));
        customFields->fillDropDowns(m_session);
        fill(QStringLiteral("SELECT DISTINCT SftCategory FROM SftCategory WHERE (SftCategoryActive IN(1,-1)) ORDER BY "
                            "SftCategory"),
             into(cmb_spiCategory));
        fill(QStringLiteral("SELECT DISTINCT Vendor FROM Vendor WHERE (vendActive IN (1,-1)) ORDER BY Vendor"),
             into(cmb_spiManufacturer));
        // The entries come from the items themselves, not from a lookup table, so there is no
        // active flag to test. A product name typed for the first time joins the list when a later
        // showing fills it again.
        fill(QStringLiteral("SELECT DISTINCT spiProduct FROM SftProductItem WHERE (spiProduct Is Not Null) ORDER BY "
                            "spiProduct"),
             into(cmb_spiProduct));
    } catch (const db::Error &e) {
        // The window opens with the lists as far as they were filled.
        showError(e);
    }
}

// Settles the controls for the row now showing. It serves both a window just opened and the next
// new item after cmd_add_Click, and must run after the row has changed, since enableGotoPO reads
// the text on screen.
void frm_spiDetail::initSoftwareAssetForm()
{
    enableGotoPO();
    backToKey();
}

// Goes by the text in the combo, which may be typed and not yet stored. The check asks for the
// number when a row is shown and when the focus leaves the combo, not at each keystroke; in
// between the button keeps its last state.
void frm_spiDetail::enableGotoPO()
{
    cmd_gotoPO->setEnabled(bas_cvSQL::poNumberExists(m_session, cmb_spiPONumber->currentText()));
}

void frm_spiDetail::fill_list_spiTickets()
{
    // The tickets of the item's product, as it was when the window opened.
    QString sql;
    // The condition and the order are passed as two pieces, and the leading space of the second
    // keeps them apart: WHERE (EventSftProduct = 'X') ORDER BY eventDate DESC, the newest ticket
    // first. The tickets are matched by product, so items of the same product show the same ones.
    // The call requires the last argument, but its content is not used here.
    bas_listBox::loadListBox(m_session, *lst_problemHistory, QStringLiteral("event"),
                             QStringLiteral("WHERE (EventSftProduct = '")
                                 + bas_cvFunctions::fixQuotes(cmb_spiProduct->currentText()) + QStringLiteral("')"),
                             QStringLiteral(" ORDER BY eventDate DESC"), sql);
}

// Runs from eventFilter when the focus leaves cmb_spiCheckedOutTo. It writes to the fields of the
// recordset, not to the boxes, and the stamp is stored together with the rest of the row.
void frm_spiDetail::stampCheckOut()
{
    db::Recordset &rs = ado_spiDetail->recordset();
    // Without a current row there are no fields to set, and a change of focus is no occasion for a
    // message.
    if (!rs.isOpen() || rs.eof())
        return;
    try {
        // Whoever leaves the drop-down holding a user is recorded, changed or not; the
        // date alone, never the time of day.
        const bool given = !cmb_spiCheckedOutTo->currentText().isEmpty();
        // With a user chosen, the date becomes today and the second field the session's own user,
        // the one handing the item out. With the drop-down empty, both get an invalid QVariant,
        // which stands for Null, so no date or name outlives the return of the item.
        rs.field(QStringLiteral("spiCheckedDate")).setValue(given ? QVariant(QDate::currentDate()) : QVariant());
        rs.field(QStringLiteral("spiCheckedOutBy"))
            .setValue(given ? QVariant(m_session.state.txt_userID) : QVariant());
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Reacts to the focus leaving one of the two watched combos and then hands the event on, so the
// base class still sees it. Qt also sends FocusOut when the window is deactivated or a popup
// opens, so the handlers can run several times during one visit; stamping the same user again on
// the same day writes the same values.
bool frm_spiDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == cmb_spiPONumber)
            enableGotoPO();
        else if (watched == cmb_spiCheckedOutTo)
            stampCheckOut();
    }
    return ctl::RecordWindow::eventFilter(watched, event);
}

// Fills in a tag and moves on to the next thing to enter. The button stays off afterwards, so one
// item gets one suggestion, until cmd_add_Click starts another item and turns it on again.
void frm_spiDetail::cmd_suggest_Click()
{
    suggestKey(TableWord, QStringLiteral("spiTag"));
    cmd_suggest->setEnabled(false);
    txt_spiLicenses->setFocus(Qt::OtherFocusReason);
}

void frm_spiDetail::cmd_gotoPO_Click()
{
    openPurchaseOrder(QStringLiteral("EditModeSPI"));
}

void frm_spiDetail::cmd_userInfo_Click()
{
    showUserCard(cmb_spiCheckedOutTo->currentText(), *lbl_spiCheckedOutTo);
}

void frm_spiDetail::cmd_editTicket_Click()
{
    openHistoryTicket(*lst_problemHistory, QStringLiteral("EditModeSoft"));
}

void frm_spiDetail::cmd_spell_Click()
{
    spellCheckNote(*txt_spiNotes, QStringLiteral("spiNotes"));
}

bool frm_spiDetail::requiredFieldsGiven()
{
    // What is still being typed must reach the row first, because the button can be pressed by its
    // access key without the box losing the focus. The checks then stop at the first gap: with
    // both tag and product missing, only the tag is reported.
    commitPendingEdits();
    return fieldGiven(QStringLiteral("spiTag"), *txt_spiTag, *lbl_spiTag)
        && fieldGiven(QStringLiteral("spiProduct"), cmb_spiProduct->currentText(), *cmb_spiProduct,
                      requiredMessage(*lbl_spiProduct));
}

// Stores the row with its history block and closes. The window is unloaded only after a successful
// store; a missing field or an error leaves it open with the entries in place.
void frm_spiDetail::cmd_close_Click()
{
    db::Recordset &rs = ado_spiDetail->recordset();
    try {
        // Inside the try because writing the pending entries into the row can throw as well.
        if (!requiredFieldsGiven())
            return;
        // Created after the check, so a message about a missing field appears under the normal
        // cursor. On an error the object is destroyed before the catch block runs, so the refusal
        // does too.
        ctl::WaitCursor wait;
        // A new tag is stored with the row alone: the allocations follow it through the
        // schema's cascade.
        bas_changeHistory::storeWithBlock(m_session.dbConn, rs, m_session.translationRs,
                                          {QStringLiteral("SftProductItem"), TableWord, QStringLiteral("spiTag"),
                                           QStringLiteral("spiHistory")},
                                          m_session.state.txt_userID);
    } catch (const db::Error &e) {
        saveRefused(e);
        return;
    }
    unload();
}

// Stores the new item by a plain update, without a history block, and stays open for the next one.
// After a refusal the same row remains to be corrected, as startNextRow is not reached.
void frm_spiDetail::cmd_add_Click()
{
    db::Recordset &rs = ado_spiDetail->recordset();
    try {
        if (!requiredFieldsGiven())
            return;
        // Has to come before update(), which stores the fields as they then stand.
        bas_cvFunctions::blanksToNull(rs);
        rs.update();
    } catch (const db::Error &e) {
        addRefused(e);
        return;
    }
    // The next row must be in place before the form is initialised; otherwise the purchase order
    // button would be set by the number of the item just stored.
    startNextRow();
    initSoftwareAssetForm();
    cmd_suggest->setEnabled(true);
}

// Returns to the first page before giving the focus, since a box on a hidden page cannot take it
// at once. While ShowMe is still preparing a window that is not visible, the focus is left alone;
// showOpened is given the tag box for that.
void frm_spiDetail::backToKey()
{
    tab_spiDetail->setCurrentIndex(0);
    if (isVisible())
        txt_spiTag->setFocus(Qt::OtherFocusReason);
}

}
