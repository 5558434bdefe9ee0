/*
 * Edits one purchase order: a row of PO bound to boxes on four tabs, with its poLine rows in a
 * grid padded with free positions. ShowMe loads or adds the row and fills the lists; initPoRecord
 * then loads the lines, works out the totals and remembers the address and card fields. Deleting
 * or receiving lines stores the order first, changes poLine directly and reloads the grid, which
 * totals again. Saving totals once more, offers changed address or card data to the registers,
 * then stores order and history in one transaction. closeEvent keeps the layout and refreshes the
 * stored closed flag.
 */
#include "frm_poDetail.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_lookup.h"
#include "bas_cvSQL_numbers.h"
#include "bas_listBox.h"
#include "bindings.h"
#include "calendar_popup.h"
#include "data_control.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "po_totals.h"
#include "regional.h"
#include "text_case.h"
#include "waiting.h"
#include "window_registry.h"
#include "workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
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

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// The least number of rows the line grid is filled up to. An order with more stored lines than
// this still shows them all; it just gets no free rows after them.
constexpr int GridPositions = 30;

// The edit modes and where each finds its order number: the order list's current
// row, or the purchase-order box of the computer, peripheral or software window.
struct OpenMode {
    const char *word;
    const char *window;
    const char *box; // none: the list's current row
};
// ShowMe takes a word found here, in whatever letter case, as a request to edit; with another word
// it starts a new order. A window that is to open orders by its own box needs a row here.
const OpenMode editModes[] = {
    {"EditMode", "frm_poList", nullptr},
    {"EditModeComp", "frm_compDetail", "cmb_compPONumber"},
    {"EditModePeriph", "frm_periphDetail", "cmb_periphPONumber"},
    {"EditModeSPI", "frm_spiDetail", "cmb_spiPONumber"},
};

// The drop-down lists: statement and the column whose values (with a second column
// after ";") make the entries.
struct ComboSource {
    // A pointer to member, so that a table row can name the box without a window at hand;
    // this->*combo reaches it on the window being filled.
    ctl::DropDown *frm_poDetail::*combo;
    const char *sql;
    const char *column;
    const char *secondColumn;
};

}

// Gives null when no open window bears the name or when the one that does is of another class.
// closeEvent empties the name, so a closed window is not found here.
frm_poDetail *frm_poDetail::loaded()
{
    return qobject_cast<frm_poDetail *>(ctl::findForm(QLatin1String(WindowName)));
}

// Gives the window already open, or a new one. It does not load an order: that is the work of
// ShowMe, which has to follow.
frm_poDetail &frm_poDetail::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_poDetail>(QLatin1String(WindowName), session);
}

// The order of the steps matters. The pages come first because m_groups copies the pointers of
// their boxes; bindControls then fills m_checkedBoxes, which wireControls walks to connect the
// checks and which previewKeyPress reads later.
frm_poDetail::frm_poDetail(frm_control &session, QWidget *parent)
    : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_poDetail"), parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Purchase Order Details"));
    setListWindowName(QStringLiteral("frm_poList"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    tab_poDetail = new QTabWidget(this);
    tab_poDetail->setObjectName(QStringLiteral("tab_poDetail"));
    // The order of the captions fixes the page numbers: wireControls gives each drop-down the
    // index of its page, counted from 0, and saveFailed returns to page 0 for the order number. A
    // page put in between shifts them.
    const char *const pages[] = {"Purchase Order Fields", "Miscellaneous ", "Custom Fields", "History"};
    QWidget *page[4];
    for (int i = 0; i < 4; ++i) {
        page[i] = new QWidget(tab_poDetail);
        tab_poDetail->addTab(page[i], QLatin1String(pages[i]));
    }
    buildPage0(page[0]);
    buildPage1(page[1]);
    buildPage2(page[2]);
    txt_poHistory = new QPlainTextEdit(page[3]);
    txt_poHistory->setObjectName(QStringLiteral("txt_poHistory"));
    txt_poHistory->setReadOnly(true);
    txt_poHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The history box takes the window's own background, so that it looks unlike the notes that
    // can be typed in.
    QPalette grey = txt_poHistory->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    txt_poHistory->setPalette(grey);
    (new QVBoxLayout(page[3]))->addWidget(txt_poHistory);

    auto toolButton = [this](const char *name, const char *tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(tip));
        return b;
    };
    cmd_help = toolButton("cmd_help", "Help");
    cmd_help->setText(QStringLiteral("?"));
    cmd_preview = toolButton("cmd_preview", "Preview Purchase Order");
    cmd_preview->setText(QStringLiteral("Preview"));
    // The caption here is only a start value. ShowMe replaces it with Add/Close or Change/Close,
    // and savePurchaseOrder reads it back to tell a new order from a changed one.
    cmd_close = new QPushButton(QStringLiteral("autoDetect"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    setCausesValidation(cmd_cancel, false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addWidget(cmd_preview);
    buttons->addStretch();
    buttons->addWidget(cmd_close);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tab_poDetail);
    layout->addLayout(buttons);

    // Stays hidden until a calendar button asks for it. Esc, a click on a tab or on the bare
    // window, and the closing of the window hide it again.
    frame_cal = new ctl::CalendarPopup(this);
    setCalendarPopup(frame_cal, frame_cal->calendar());
    frame_cal->hide();

    // In a dialog, an auto-default button is pressed by Enter typed in a text box. The search
    // finds only buttons that exist by now, so it has to come after the pages and the button row
    // are built.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    const QStringList vendorColumns{QStringLiteral("poVendContact"), QStringLiteral("poVendAddr1"),
                                    QStringLiteral("poVendAddr2"), QStringLiteral("poVendAddr3")};
    // Each group ties four register columns, four order columns and four boxes together by index,
    // so the lists must keep the same order. Both statements stop inside the quoted key: pick and
    // offerWriteBack add the key and the closing quote and bracket. The order of the groups counts
    // too, since the close handlers take them as 0, 1 and 2 and m_remembered is laid out by it.
    m_groups = {
        {QStringLiteral("vendor"), cmb_poVendor, QStringLiteral("lbl_poVendor"),
         QStringLiteral("SELECT * FROM vendor WHERE (vendor='"), QStringLiteral("SELECT * FROM Vendor WHERE (Vendor = '"),
         QStringLiteral("poVendor"),
         {QStringLiteral("VendContact"), QStringLiteral("vendAddr1"), QStringLiteral("vendAddr2"), QStringLiteral("vendAddr3")},
         vendorColumns, {txt_poVendContact, txt_poVendAddr1, txt_poVendAddr2, txt_poVendAddr3},
         QStringLiteral(" address fields for '")},
        {QStringLiteral("shipTo"), cmb_poShipCompany, QStringLiteral("lbl_poShipCompany"),
         QStringLiteral("SELECT * FROM tbl_shipTo WHERE (shipID='"),
         QStringLiteral("SELECT * FROM tbl_shipTo WHERE (shipID = '"), QStringLiteral("poShipCompany"),
         {QStringLiteral("shipAttention"), QStringLiteral("shipAdd1"), QStringLiteral("shipAdd2"), QStringLiteral("shipAdd3")},
         {QStringLiteral("poShipAttention"), QStringLiteral("poShipAdd1"), QStringLiteral("poShipAdd2"),
          QStringLiteral("poShipAdd3")},
         {txt_poShipAttention, txt_poShipAdd1, txt_poShipAdd2, txt_poShipAdd3}, QStringLiteral(" address fields for '")},
        {QStringLiteral("costCenter"), cmb_poCostCenter, QStringLiteral("lbl_poCostCenter"),
         QStringLiteral("SELECT * FROM costCenter WHERE (costCenter = '"),
         QStringLiteral("SELECT * FROM costCenter WHERE (costCenter = '"), QStringLiteral("poCostCenter"),
         {QStringLiteral("costCardType"), QStringLiteral("costCardNo"), QStringLiteral("costCardExp"),
          QStringLiteral("costNameOnCard")},
         {QStringLiteral("poCardType"), QStringLiteral("poCardNo"), QStringLiteral("poCardExp"), QStringLiteral("poNameOnCard")},
         {txt_poCardType, txt_poCardNo, txt_poCardExp, txt_PONameOnCard}, QStringLiteral(" fields for '")},
    };
    // Three groups of four fields make twelve places. rememberPoLookupValues writes into them by
    // index and does not lengthen the list, so a fourth group needs sixteen.
    for (int i = 0; i < 12; ++i)
        m_remembered << QString();

    // Bound before wired: Qt runs the slots of a signal in the order they were connected, so what
    // the bindings connect runs ahead of this window's own handlers.
    bindControls();
    wireControls();
}

frm_poDetail::~frm_poDetail() = default;

// The name does more than identify the label: setPoCaptions cuts off its first four characters and
// asks for the caption of the PO column that remains. Until then the label is empty. Only labels
// made here are in m_labels, where label() looks.
QLabel *frm_poDetail::makeLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    m_labels << l;
    return l;
}

// Counts rows from 0, so the grid must still be empty. A null name leaves the first column blank,
// as for the second and third address lines. The result is the next free row: five rows, 0 to 4,
// give 5.
int frm_poDetail::addLabelledRows(QGridLayout &grid, QWidget *page,
                                  std::initializer_list<std::pair<const char *, QWidget *>> rows)
{
    int r = 0;
    for (const auto &[name, control] : rows) {
        if (name)
            grid.addWidget(makeLabel(page, QLatin1String(name)), r, 0);
        grid.addWidget(control, r++, 1);
    }
    return r;
}

// Letter case is ignored, as the names mix "po" and "PO". A name that makeLabel was not given
// yields null, and the callers use the text of the result at once, so a new caller must ask for a
// label that exists.
QLabel *frm_poDetail::label(const QString &name) const
{
    for (QLabel *l : m_labels)
        if (l->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return l;
    return nullptr;
}

namespace {

// A maxLength of 0 sets no limit of its own and leaves the one Qt gives a line edit. The dates,
// user numbers and totals are made that way.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

ctl::DropDown *dropDown(QWidget *parent, const char *name)
{
    auto *box = new ctl::DropDown(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QToolButton *calendarButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QStringLiteral("Calendar Control"));
    b->setText(QStringLiteral("..."));
    return b;
}

}

// All controls are made first and laid out afterwards. Qt's Tab key follows the order in which
// widgets are created, so moving one of the creation lines also moves that box in the keyboard
// order.
void frm_poDetail::buildPage0(QWidget *page)
{
    lbl_poCompanyFax = new QLabel(QStringLiteral("PURCHASE ORDER"), page);
    lbl_poCompanyFax->setObjectName(QStringLiteral("lbl_poCompanyFax"));
    QFont heading = lbl_poCompanyFax->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 4);
    lbl_poCompanyFax->setFont(heading);

    txt_poNumber = lineEdit(page, "txt_poNumber", 10);
    txt_poDate = lineEdit(page, "txt_poDate");
    cmd_poDateCal = calendarButton(page, "cmd_poDateCal");
    txt_poVendShipDate = lineEdit(page, "txt_poVendShipDate");
    cmd_poVendShipDateCal = calendarButton(page, "cmd_poVendShipDateCal");
    cmb_poVendor = dropDown(page, "cmb_poVendor");
    txt_poVendContact = lineEdit(page, "txt_poVendContact", 25);
    txt_poVendAddr1 = lineEdit(page, "txt_poVendAddr1", 50);
    txt_poVendAddr2 = lineEdit(page, "txt_poVendAddr2", 50);
    txt_poVendAddr3 = lineEdit(page, "txt_poVendAddr3", 50);
    cmb_poShipCompany = dropDown(page, "cmb_poShipCompany");
    txt_poShipAttention = lineEdit(page, "txt_poShipAttention", 50);
    txt_poShipAdd1 = lineEdit(page, "txt_poShipAdd1", 30);
    txt_poShipAdd2 = lineEdit(page, "txt_poShipAdd2", 30);
    txt_poShipAdd3 = lineEdit(page, "txt_poShipAdd3", 30);
    chk_poTaxExempt = new QCheckBox(page);
    chk_poTaxExempt->setObjectName(QStringLiteral("chk_poTaxExempt"));
    txt_poTaxNumber = lineEdit(page, "txt_poTaxNumber", 20);
    cmb_poTerms = dropDown(page, "cmb_poTerms");
    cmb_POVendInst = dropDown(page, "cmb_POVendInst");
    cmb_poShipVia = dropDown(page, "cmb_poShipVia");
    ctList1 = new ctl::ListControl(page);
    ctList1->setObjectName(QStringLiteral("ctList1"));
    // Several rows may be selected at once: changeSelectedLines deletes or receives all selected
    // lines in one go.
    ctList1->setMultiSelect(true);
    txt_poNotes = new QPlainTextEdit(page);
    txt_poNotes->setObjectName(QStringLiteral("txt_poNotes"));
    txt_poNotes->setMaximumHeight(70);
    txt_poSubTotal = lineEdit(page, "txt_poSubTotal");
    txt_poTaxPaid = lineEdit(page, "txt_poTaxPaid");
    txt_poTotal = lineEdit(page, "txt_poTotal");
    // The three totals are results. updateTotals writes them to the row and the bindings show
    // them, so the boxes accept no typing and are passed over by the Tab key.
    for (QLineEdit *total : {txt_poSubTotal, txt_poTaxPaid, txt_poTotal}) {
        total->setReadOnly(true);
        total->setFrame(false);
        total->setAlignment(Qt::AlignRight);
        total->setFocusPolicy(Qt::NoFocus);
    }
    cmd_receiveLine = new QPushButton(QStringLiteral("&Mark Received"), page);
    cmd_receiveLine->setObjectName(QStringLiteral("cmd_receiveLine"));
    cmd_editLine = new QPushButton(QStringLiteral("Edi&t Item"), page);
    cmd_editLine->setObjectName(QStringLiteral("cmd_editLine"));
    cmd_deleteLine = new QPushButton(QStringLiteral("De&lete Item"), page);
    cmd_deleteLine->setObjectName(QStringLiteral("cmd_deleteLine"));

    auto *grid = new QGridLayout(page);
    // The page is six columns wide: heading, vendor and notes take the left three, order keys and
    // ship-to the right three, while the terms, the lines and their buttons run across all six.
    grid->addWidget(lbl_poCompanyFax, 0, 0, 1, 3);
    auto *keyBlock = new QGridLayout;
    keyBlock->addWidget(makeLabel(page, QStringLiteral("lbl_poNumber")), 0, 0);
    keyBlock->addWidget(txt_poNumber, 0, 1);
    keyBlock->addWidget(makeLabel(page, QStringLiteral("lbl_poDate")), 1, 0);
    keyBlock->addWidget(txt_poDate, 1, 1);
    keyBlock->addWidget(cmd_poDateCal, 1, 2);
    keyBlock->addWidget(makeLabel(page, QStringLiteral("lbl_poVendShipDate")), 2, 0);
    keyBlock->addWidget(txt_poVendShipDate, 2, 1);
    keyBlock->addWidget(cmd_poVendShipDateCal, 2, 2);
    grid->addLayout(keyBlock, 0, 3, 1, 3);

    auto *vendor = new QGridLayout;
    addLabelledRows(*vendor, page, {{"lbl_poVendor", cmb_poVendor}, {"lbl_poVendContact", txt_poVendContact},
                                    {nullptr, txt_poVendAddr1}, {nullptr, txt_poVendAddr2}, {nullptr, txt_poVendAddr3}});
    grid->addLayout(vendor, 1, 0, 1, 3);
    auto *shipTo = new QGridLayout;
    addLabelledRows(*shipTo, page, {{"lbl_poShipCompany", cmb_poShipCompany}, {"lbl_POShipAttention", txt_poShipAttention},
                                    {nullptr, txt_poShipAdd1}, {nullptr, txt_poShipAdd2}, {nullptr, txt_poShipAdd3}});
    grid->addLayout(shipTo, 1, 3, 1, 3);

    auto *terms = new QGridLayout;
    const std::pair<const char *, QWidget *> row[] = {{"lbl_poTaxExempt", chk_poTaxExempt},
                                                      {"lbl_poTaxNumber", txt_poTaxNumber},
                                                      {"lbl_poTerms", cmb_poTerms},
                                                      {"lbl_POVendInst", cmb_POVendInst},
                                                      {"lbl_poShipVia", cmb_poShipVia}};
    for (int i = 0; i < 5; ++i) {
        terms->addWidget(makeLabel(page, QLatin1String(row[i].first)), 0, i);
        terms->addWidget(row[i].second, 1, i);
    }
    grid->addLayout(terms, 2, 0, 1, 6);
    grid->addWidget(ctList1, 3, 0, 1, 6);
    // The line grid takes whatever height is left over when the window grows; the other rows keep
    // theirs.
    grid->setRowStretch(3, 1);
    // The notes span rows 4 to 6, beside the three totals placed one to a row below, which is why
    // the line buttons start at row 7.
    grid->addWidget(txt_poNotes, 4, 0, 3, 3);
    const std::pair<const char *, QLineEdit *> totals[] = {
        {"lbl_poSubTotal", txt_poSubTotal}, {"lbl_poTaxPaid", txt_poTaxPaid}, {"lbl_poTotal", txt_poTotal}};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(makeLabel(page, QLatin1String(totals[i].first)), 4 + i, 4);
        grid->addWidget(totals[i].second, 4 + i, 5);
    }
    auto *lineButtons = new QHBoxLayout;
    lineButtons->addStretch();
    lineButtons->addWidget(cmd_receiveLine);
    lineButtons->addWidget(cmd_editLine);
    lineButtons->addWidget(cmd_deleteLine);
    grid->addLayout(lineButtons, 7, 0, 1, 6);
}

void frm_poDetail::buildPage1(QWidget *page)
{
    cmb_poCostCenter = dropDown(page, "cmb_poCostCenter");
    // The card fields take what their columns hold, as wide as the cost center's.
    txt_poCardType = lineEdit(page, "txt_poCardType", 25);
    txt_poCardNo = lineEdit(page, "txt_poCardNo", 25);
    txt_poCardExp = lineEdit(page, "txt_poCardExp", 8);
    txt_PONameOnCard = lineEdit(page, "txt_PONameOnCard", 30);
    txt_poTaxRate = lineEdit(page, "txt_poTaxRate", 8);
    cmb_poWriter = dropDown(page, "cmb_poWriter");
    cmd_userInfo = new QToolButton(page);
    cmd_userInfo->setObjectName(QStringLiteral("cmd_userInfo"));
    cmd_userInfo->setToolTip(QStringLiteral("Click to View User Details"));
    cmd_userInfo->setText(QStringLiteral("..."));
    txt_poNotesNotPrinted = new QPlainTextEdit(page);
    txt_poNotesNotPrinted->setObjectName(QStringLiteral("txt_poNotesNotPrinted"));
    cmd_spell = new QPushButton(QStringLiteral("S&pell Check"), page);
    cmd_spell->setObjectName(QStringLiteral("cmd_spell"));

    auto *grid = new QGridLayout(page);
    // Seven rows make r 7, so r - 1 puts the user button in row 6, beside the writer's box. That
    // box must stay last in the list. The notes label then takes row 7, the notes row 8 and the
    // spell button row 9.
    int r = addLabelledRows(*grid, page,
                            {{"lbl_poCostCenter", cmb_poCostCenter}, {"lbl_poCardType", txt_poCardType},
                             {"lbl_poCardNo", txt_poCardNo}, {"lbl_poCardExp", txt_poCardExp},
                             {"lbl_poNameOnCard", txt_PONameOnCard}, {"lbl_poTaxRate", txt_poTaxRate},
                             {"lbl_poWriter", cmb_poWriter}});
    grid->addWidget(cmd_userInfo, r - 1, 2);
    grid->addWidget(makeLabel(page, QStringLiteral("lbl_poNotesNotPrinted")), r++, 0);
    grid->addWidget(txt_poNotesNotPrinted, r++, 0, 1, 3);
    grid->addWidget(cmd_spell, r, 2);
}

void frm_poDetail::buildPage2(QWidget *page)
{
    cmb_poUserDrop1 = dropDown(page, "cmb_poUserDrop1");
    cmb_poUserDrop2 = dropDown(page, "cmb_poUserDrop2");
    txt_poUserTxt1 = lineEdit(page, "txt_poUserTxt1", 50);
    txt_poUserTxt2 = lineEdit(page, "txt_poUserTxt2", 50);
    txt_poUserTxt3 = lineEdit(page, "txt_poUserTxt3", 50);
    txt_poUserTxt4 = lineEdit(page, "txt_poUserTxt4", 50);
    txt_poUserNum1 = lineEdit(page, "txt_poUserNum1");
    txt_poUserNum2 = lineEdit(page, "txt_poUserNum2");
    txt_poUserDate1 = lineEdit(page, "txt_poUserDate1");
    cmd_poUserDate1Cal = calendarButton(page, "cmd_poUserDate1Cal");
    txt_poUserDate2 = lineEdit(page, "txt_poUserDate2");
    cmd_poUserDate2Cal = calendarButton(page, "cmd_poUserDate2Cal");

    auto *grid = new QGridLayout(page);
    const int r = addLabelledRows(
        *grid, page,
        {{"lbl_poUserDrop1", cmb_poUserDrop1}, {"lbl_poUserDrop2", cmb_poUserDrop2}, {"lbl_poUserTxt1", txt_poUserTxt1},
         {"lbl_poUserTxt2", txt_poUserTxt2}, {"lbl_poUserTxt3", txt_poUserTxt3}, {"lbl_poUserTxt4", txt_poUserTxt4},
         {"lbl_poUserNum1", txt_poUserNum1}, {"lbl_poUserNum2", txt_poUserNum2}, {"lbl_poUserDate1", txt_poUserDate1},
         {"lbl_poUserDate2", txt_poUserDate2}});
    // Ten rows make r 10, and the two dates are the last of them, in rows 8 and 9; r - 2 and r - 1
    // set their calendar buttons beside them. A row added after the dates would shift the buttons.
    grid->addWidget(cmd_poUserDate1Cal, r - 2, 2);
    grid->addWidget(cmd_poUserDate2Cal, r - 1, 2);
    // Row 10 is empty and takes the spare height, which keeps the fields together at the top.
    grid->setRowStretch(r, 1);
}

// Ties each control to a column of the order's row. From then on, code that changes an order's
// data writes to the row and leaves it to the bindings to show the value, as pick, initPoRecord
// and updateTotals do.
void frm_poDetail::bindControls()
{
    ctl::Bindings &b = bindings();
    const std::pair<QLineEdit *, const char *> texts[] = {
        {txt_poNumber, "poNumber"},           {txt_poVendContact, "poVendContact"}, {txt_poVendAddr1, "poVendAddr1"},
        {txt_poVendAddr2, "poVendAddr2"},     {txt_poVendAddr3, "poVendAddr3"},     {txt_poShipAttention, "poShipAttention"},
        {txt_poShipAdd1, "poShipAdd1"},       {txt_poShipAdd2, "poShipAdd2"},       {txt_poShipAdd3, "poShipAdd3"},
        {txt_poTaxNumber, "poTaxNumber"},     {txt_poCardType, "poCardType"},       {txt_poCardNo, "poCardNo"},
        {txt_poCardExp, "poCardExp"},         {txt_PONameOnCard, "PONameOnCard"},   {txt_poUserTxt1, "poUserTxt1"},
        {txt_poUserTxt2, "poUserTxt2"},       {txt_poUserTxt3, "poUserTxt3"},       {txt_poUserTxt4, "poUserTxt4"}};
    for (const auto &[box, field] : texts)
        b.bindText(box, QLatin1String(field));
    b.bindNote(txt_poNotes, QStringLiteral("poNotes"));
    b.bindNote(txt_poNotesNotPrinted, QStringLiteral("poNotesNotPrinted"));
    b.bindNote(txt_poHistory, QStringLiteral("poHistory"));
    b.bindCheck(chk_poTaxExempt, QStringLiteral("poTaxExempt"));
    const std::pair<ctl::DropDown *, const char *> combos[] = {
        {cmb_poVendor, "poVendor"},     {cmb_poShipCompany, "poShipCompany"}, {cmb_poTerms, "poTerms"},
        {cmb_POVendInst, "POVendInst"}, {cmb_poShipVia, "poShipVia"},         {cmb_poCostCenter, "poCostCenter"},
        {cmb_poWriter, "poWriter"},     {cmb_poUserDrop1, "poUserDrop1"},     {cmb_poUserDrop2, "poUserDrop2"}};
    for (const auto &[combo, field] : combos)
        b.bind(*combo, QLatin1String(field));

    // The kind decides between a date and a number binding below, and goes to the check on leaving
    // the box and to the key stepping. The last value tells whether keys may step the value in
    // previewKeyPress; the tax rate is the one box where they may not.
    m_checkedBoxes = {
        {txt_poDate, QStringLiteral("poDate"), QStringLiteral("date"), true},
        {txt_poVendShipDate, QStringLiteral("poVendShipDate"), QStringLiteral("date"), true},
        {txt_poTaxRate, QStringLiteral("poTaxRate"), QStringLiteral("number"), false},
        {txt_poUserNum1, QStringLiteral("poUserNum1"), QStringLiteral("number"), true},
        {txt_poUserNum2, QStringLiteral("poUserNum2"), QStringLiteral("number"), true},
        {txt_poUserDate1, QStringLiteral("poUserDate1"), QStringLiteral("date"), true},
        {txt_poUserDate2, QStringLiteral("poUserDate2"), QStringLiteral("date"), true},
    };
    for (const CheckedBox &c : m_checkedBoxes) {
        if (c.kind == QLatin1String("date"))
            b.bindDate(c.box, c.column);
        else
            b.bindNumber(c.box, c.column);
    }
    // The rate shows four decimals; the user numbers in the standard number format.
    const QLocale locale;
    // The cast relies on the box having been bound with bindNumber, so the kind of poTaxRate in
    // the table above must stay "number". A rate of 7.5 shows as 7.5 with three zeros behind it,
    // in the locale's decimal sign, and a null as an empty box.
    auto *rate = static_cast<ctl::NumberBoxEditor *>(&b.bindingOf(txt_poTaxRate)->editor());
    rate->setFormatter([locale](const QVariant &v) {
        return db::isNull(v) ? QString() : locale.toString(v.toDouble(), 'f', 4);
    });
    for (QLineEdit *number : {txt_poUserNum1, txt_poUserNum2}) {
        // The same condition holds here: both boxes have the kind "number" in the table, so their
        // editors are number editors.
        auto *editor = static_cast<ctl::NumberBoxEditor *>(&b.bindingOf(number)->editor());
        editor->setFormatter([](const QVariant &v) { return bas_cvFunctions::standardNumberText(v); });
    }
    b.bindingOf(txt_poTaxRate)->refresh();
    const std::pair<QLineEdit *, const char *> totals[] = {
        {txt_poSubTotal, "poSubTotal"}, {txt_poTaxPaid, "poTaxPaid"}, {txt_poTotal, "poTotal"}};
    for (const auto &[box, field] : totals) {
        auto &binding = b.bindNumber(box, QLatin1String(field));
        static_cast<ctl::NumberBoxEditor &>(binding.editor()).setFormatter([locale](const QVariant &v) {
            return db::isNull(v) ? QString() : ctl::currencyText(v.toDouble(), locale);
        });
        binding.refresh();
    }
}

// Connects buttons, drop-downs, checked boxes and the line grid to their handlers. The Close
// button leads to savePurchaseOrder, not to a plain close, so the window goes only after the order
// is stored.
void frm_poDetail::wireControls()
{
    connect(cmd_close, &QPushButton::clicked, this, &frm_poDetail::savePurchaseOrder);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_poDetail::cmd_cancel_Click);
    connect(cmd_deleteLine, &QPushButton::clicked, this, &frm_poDetail::cmd_deleteLine_Click);
    connect(cmd_receiveLine, &QPushButton::clicked, this, &frm_poDetail::cmd_receiveLine_Click);
    connect(cmd_editLine, &QPushButton::clicked, this, &frm_poDetail::cmd_editLine_Click);
    connect(cmd_preview, &QToolButton::clicked, this, &frm_poDetail::cmd_preview_Click);
    connect(cmd_userInfo, &QToolButton::clicked, this, &frm_poDetail::cmd_userInfo_Click);
    connect(cmd_spell, &QPushButton::clicked, this, &frm_poDetail::cmd_spell_Click);
    connect(cmd_help, &QToolButton::clicked, this, &frm_poDetail::cmd_help_Click);

    // The binding has written the box's state into the row before this runs.
    connect(chk_poTaxExempt, &QCheckBox::clicked, this, [this] {
        // A row being added can belong to a recordset that is at its end, since a new order starts
        // from a query without orders. The edit mode is therefore asked before eof; with eof
        // alone, a new order would seem to have no row.
        db::Recordset &row = dataControl().recordset();
        if (row.isOpen() && (row.editMode() == db::adEditAdd || !row.eof()))
            update_line_items();
    });
    // A new rate is the order's tax at once (the binding has shown it in the box), so
    // the window never shows, nor the save stores, a tax worked out at another rate.
    connect(&dataControl(), &db::DataControl::fieldChanged, this, [this](const QString &field) {
        // Other fields are let pass on purpose: updateTotals itself writes the three totals and
        // the closed flag, and answering those changes as well could call it again from within
        // itself.
        if (field.compare(QLatin1String("poTaxRate"), Qt::CaseInsensitive) == 0)
            updateTotals();
    });
    connect(cmb_poVendor, &ctl::DropDown::closeUp, this, &frm_poDetail::cmb_poVendor_Close);
    connect(cmb_poShipCompany, &ctl::DropDown::closeUp, this, &frm_poDetail::cmb_poShipCompany_Close);
    connect(cmb_poCostCenter, &ctl::DropDown::closeUp, this, &frm_poDetail::cmb_poCostCenter_Close);

    // Drop-downs: the length limit, the offer to register a value not in the list
    // (under the caption of the field's label), and the skip past a hidden page.
    struct Offer {
        ctl::DropDown *combo;
        int page;
        int length; // 0: no limit and no offer
        const char *key;
        const char *label;
    };
    const Offer offers[] = {
        {cmb_poVendor, 0, 25, "vendor", "lbl_poVendor"},
        {cmb_poShipCompany, 0, 30, "tbl_shipTo", "lbl_poShipCompany"},
        {cmb_poShipVia, 0, 20, "shipVia", "lbl_poShipVia"},
        {cmb_poTerms, 0, 15, "poTerms", "lbl_poTerms"},
        {cmb_POVendInst, 0, 55, "msgVendor", "lbl_POVendInst"},
        {cmb_poWriter, 1, 0, "", ""},
        {cmb_poCostCenter, 1, 20, "costCenter", "lbl_poCostCenter"},
        {cmb_poUserDrop1, 2, 50, "poUserDrop1", "lbl_poUserDrop1"},
        {cmb_poUserDrop2, 2, 50, "poUserDrop2", "lbl_poUserDrop2"},
    };
    for (const Offer &o : offers) {
        // Serves eventFilter twice: being in this map marks an object as one of the drop-downs,
        // and the value is the page it belongs to.
        m_pageOf.insert(o.combo, o.page);
        o.combo->installEventFilter(this);
        // The writer's box goes this way. It accepts a name that is not in its list, and skips
        // both the length limit and the offer to register the value.
        if (o.length == 0) {
            o.combo->setLimitToList(false);
            continue;
        }
        // The handlers below run long after this function has returned and its table is gone, so
        // they capture copies of the entry's values and not the entry.
        ctl::DropDown *combo = o.combo;
        const int length = o.length;
        const QString key = QLatin1String(o.key);
        const QString labelName = QLatin1String(o.label);
        connect(combo, &ctl::DropDown::change, this, [combo, length] { bas_cvFunctions::limitDbComboLength(*combo, length); });
        connect(combo, &ctl::DropDown::notInList, this, [this, combo, length, key, labelName](const QString &typed) {
            QString value = typed;
            // The label's text is read when the offer is made, not when it is wired: at wiring
            // time the labels are still empty, as setPoCaptions has yet to run.
            bas_cvSQL::addLookupValue(m_session, key, *combo, label(labelName)->text(), length, value);
        });
    }

    // Date and number boxes: checked as they are left; the date boxes' calendars.
    for (const CheckedBox &c : m_checkedBoxes)
        bas_cvFunctions::checkFieldOnLeave(m_session, *c.box, c.kind);
    const std::tuple<QToolButton *, QLineEdit *, const char *, int> calendars[] = {
        {cmd_poDateCal, txt_poDate, "poDate", 1},
        {cmd_poVendShipDateCal, txt_poVendShipDate, "poVendShipDate", 1},
        {cmd_poUserDate1Cal, txt_poUserDate1, "poUserDate1", 2},
        {cmd_poUserDate2Cal, txt_poUserDate2, "poUserDate2", 2}};
    for (const auto &[button, box, field, position] : calendars) {
        // Before C++20 a lambda cannot capture the names of a structured binding, so each value is
        // first copied into a variable of its own.
        QLineEdit *dateBox = box;
        const QString column = QLatin1String(field);
        const int where = position;
        QToolButton *pressed = button;
        connect(button, &QToolButton::clicked, this, [this, dateBox, column, where, pressed] {
            // The picked date arrives later, as a bare date through frame_cal. The session
            // therefore has to know beforehand which box and which column asked for it.
            m_session.currentDateBox = dateBox;
            m_session.currentDateField = column;
            bas_cvFunctions::showCalendar(m_session, *this, where, pressed);
        });
    }
    connect(frame_cal, &ctl::CalendarPopup::picked, this,
            [this](const QDate &date) { bas_cvFunctions::calendarPicked(m_session, *this, dataControl(), date); });
    connect(tab_poDetail, &QTabWidget::tabBarClicked, this, [this] { hideCalendar(); });

    // Every text box selects its whole text as it gets the focus.
    for (QLineEdit *box : findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(box->parentWidget()))
            box->installEventFilter(this);
    // The notes are plain text edits, which the search for line edits above does not find, so they
    // are added by hand.
    txt_poNotes->installEventFilter(this);
    txt_poNotesNotPrinted->installEventFilter(this);

    connect(ctList1, &ctl::ListControl::selectionMoved, this, [this](int row) {
        // Both are kept for later: update_line_items scrolls the reloaded grid back to
        // lastTopIndex, and the key search gets both positions.
        lastListIndex = row;
        lastTopIndex = ctList1->topRow();
    });
    // The press goes through the button and not straight to its handler, because a disabled button
    // ignores click(). A row of -1, a double click beside the lines, does nothing.
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1)
            cmd_editLine->click();
    });
    connect(ctList1, &ctl::ListControl::keyTyped, this, [this](int keyCode, int shift) {
        // Code 13, Enter, is left to the keyDown handler, which opens the line; the search must
        // not take it as a typed character.
        if (keyCode == 13)
            return;
        bas_listBox::listKeySearch(keyCode, shift, *ctList1, lastTopIndex, lastListIndex);
    });
    connect(ctList1, &ctl::ListControl::keyDown, this, [this](int keyCode, int) {
        // Without a current row there is no line to edit or delete, so the keys are dropped here
        // and no message about a missing selection appears.
        if (ctList1->currentRow() < 0)
            return;
        if (keyCode == 13)
            cmd_editLine->click();
        else if (keyCode == 46)
            cmd_deleteLine_Click();
    });
}

bool frm_poDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // The drop-downs are asked for first, since they only need the jump past a hidden page;
        // the line edits and the notes get their text selected instead.
        if (m_pageOf.contains(watched)) {
            bas_cvFunctions::skipOtherTabControl(*tab_poDetail, m_pageOf.value(watched));
        } else if (auto *line = qobject_cast<QLineEdit *>(watched)) {
            // The selection waits for the next turn of the event loop: when a click brings the
            // focus, the mouse press is handled after this event and would set the cursor and undo
            // a selection made now. With the box as context, the call is dropped if the box is
            // deleted in the meantime.
            QPointer<QLineEdit> box = line;
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        } else if (auto *note = qobject_cast<QPlainTextEdit *>(watched)) {
            QPointer<QPlainTextEdit> box = note;
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
    }
    // The event is passed on in all cases, so the control still gets its focus and the base class
    // its own look at it.
    return ctl::RecordWindow::eventFilter(watched, event);
}

// ---- opening ----

QString frm_poDetail::orderNumberFor(const QString &mode) const
{
    // The result is empty when the word is unknown, the window is not open or the named box is not
    // in it. ShowMe then searches for an empty order number and normally finds no row, a case
    // updateTotals allows for.
    for (const OpenMode &m : editModes) {
        if (mode.compare(QLatin1String(m.word), Qt::CaseInsensitive) != 0)
            continue;
        // A window that is not open names no order.
        QWidget *window = ctl::findForm(QLatin1String(m.window));
        if (!window)
            return {};
        if (!m.box) {
            auto *list = qobject_cast<lists::ListWindow *>(window);
            // The number is taken from column 1 of the list's current row, so the order list has
            // to keep it in that column.
            return list ? list->ctList1->cellText(list->ctList1->currentRow(), 1) : QString();
        }
        // A window may hold its order number in a drop-down or in a plain text box; both are
        // looked for under the same name, the drop-down first.
        if (auto *combo = window->findChild<QComboBox *>(QLatin1String(m.box)))
            return combo->currentText();
        if (auto *line = window->findChild<QLineEdit *>(QLatin1String(m.box)))
            return line->text();
        return {};
    }
    return {};
}

// Serves a fresh window and one that is open already. The lists, captions and row are loaded first
// and the window is shown last. If loading fails, the message appears and the rest is skipped, so
// neither the defaults nor the focus are set on a missing row.
void frm_poDetail::ShowMe(const QString &myOpenArgs)
{
    ctl::WaitCursor wait;
    bool editing = false;
    for (const OpenMode &m : editModes)
        editing = editing || myOpenArgs.compare(QLatin1String(m.word), Qt::CaseInsensitive) == 0;
    try {
        // Opened again on another order: the caller has asked about the unsaved edit.
        if (dataControl().editMode() != db::adEditNone)
            dataControl().recordset().cancelUpdate();
        // closeEvent empties the name, so a window used again must take it back before others look
        // for it by name.
        setObjectName(QLatin1String(WindowName));
        // Left over from an earlier close, the flag would make closeEvent skip its question and
        // drop unsaved changes without a word.
        m_unloading = false;
        lists::placeInWorkspace(m_session, *this, m_frame, true);
        bas_cvSQL::loadFormLayout(m_session, *this);
        setPoCaptions();
        fillPoCombos();
        dataControl().setConnectionString(m_session.dbConn.connectionString());
        // Notes on deleted or received lines belong to the order shown before; kept, they would
        // enter the history of this one.
        newHist.clear();
        if (editing) {
            cmd_close->setText(QStringLiteral("Change/Close"));
            dataControl().setRecordSource(QStringLiteral("SELECT * FROM PO WHERE poNumber = '")
                                          + bas_cvFunctions::fixQuotes(orderNumberFor(myOpenArgs)) + QLatin1Char('\''));
            dataControl().refresh();
        } else {
            cmd_close->setText(QStringLiteral("Add/Close"));
            // Order numbers are required, so this query brings the columns of PO without an order.
            // That is all addNew needs to start a row.
            dataControl().setRecordSource(QStringLiteral("SELECT * FROM PO WHERE poNumber Is Null"));
            dataControl().refresh();
            dataControl().recordset().addNew();
        }
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    // Stands outside the try block because it reports its own errors; the window is still shown
    // after one.
    initPoRecord(!editing);
    lists::showInWorkspace(m_session, *this, m_frame, true);
    txt_poNumber->setFocus(Qt::OtherFocusReason);
}

void frm_poDetail::initPoRecord(bool isNew)
{
    // For a new order this runs before a number is suggested, so the lines are looked up with no
    // number set yet. The defaults written below come after it, and a change of poTaxRate among
    // them leads back to updateTotals.
    update_line_items();
    try {
        if (isNew) {
            db::Recordset &row = dataControl().recordset();
            const QDate today = QDate::currentDate();
            row.field(QStringLiteral("poNumber")).setValue(bas_cvSQL::suggestPoNumber(m_session));
            row.field(QStringLiteral("poWriter")).setValue(m_session.state.txt_userID);
            // The stamp keeps the time of day, while the order and ship dates below are stored at
            // midnight as plain days.
            row.field(QStringLiteral("poDateStamp")).setValue(QDateTime::currentDateTime());
            row.field(QStringLiteral("poDate")).setValue(QDateTime(today, QTime(0, 0)));
            // The ship date starts one day after the order date and rolls over month ends: an
            // order of 31 January gets 1 February.
            row.field(QStringLiteral("poVendShipDate")).setValue(QDateTime(today.addDays(1), QTime(0, 0)));
            // A default tax that is missing or is not a number counts as 0, so the rate is not
            // left null.
            row.field(QStringLiteral("poTaxRate"))
                .setValue(SessionState::number(m_session.state.txt_PODefaultTax).value_or(0.0));
            row.field(QStringLiteral("poTaxNumber")).setValue(m_session.state.txt_POTaxExemptNo);
            row.field(QStringLiteral("poTaxExempt")).setValue(false);
        }
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    // Has to follow the loading and the defaults. The values kept here are what offerWriteBack
    // compares the boxes with; without them, an order whose addresses nobody touched would seem
    // changed and the user would be asked at every save.
    rememberPoLookupValues(QStringLiteral("all"));
    tab_poDetail->setCurrentIndex(0);
    // While the window is hidden the focus is left alone; ShowMe sets it after showing the window.
    if (isVisible())
        txt_poNumber->setFocus(Qt::OtherFocusReason);
}

void frm_poDetail::rememberPoLookupValues(const QString &group)
{
    // A word that names no group ("all") takes all three.
    const auto named = [&group](const Group &g) { return group.compare(g.word, Qt::CaseInsensitive) == 0; };
    const bool all = std::none_of(m_groups.begin(), m_groups.end(), named);
    db::Recordset &row = dataControl().recordset();
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (!all && !named(m_groups[g]))
            continue;
        for (int i = 0; i < 4; ++i) {
            try {
                // The vendor's fields take places 0 to 3, the ship-to's 4 to 7 and the cost
                // center's 8 to 11; the third card field, for instance, is 2 * 4 + 2 = 10. A null
                // is remembered as an empty text.
                m_remembered[int(g) * 4 + i] = row.field(m_groups[g].orderColumns[i]).value().toString();
            } catch (const db::Error &) {
                // A field that cannot be read keeps what was remembered.
            }
        }
    }
}

void frm_poDetail::setPoCaptions()
{
    for (QLabel *l : m_labels) {
        // Drops the prefix "lbl_", so that lbl_poDate asks for the caption of the column poDate. A
        // label with another prefix length would ask for the wrong column.
        const QString column = l->objectName().mid(4);
        l->setText(bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("PO"), column));
    }
    // The check box carries its caption itself, so the separate label is hidden. The label has to
    // stay, since its text is the source here, and the line must follow the loop that fills it.
    chk_poTaxExempt->setText(label(QStringLiteral("lbl_poTaxExempt"))->text());
    label(QStringLiteral("lbl_poTaxExempt"))->hide();
}

void frm_poDetail::fillPoCombos()
{
    // The lists take rows whose flag is 1 or -1, as both stand for yes. The ship-to list is sorted
    // by company, but its entries start with ShipID, the value that pick later looks for in
    // tbl_shipTo.
    const ComboSource sources[] = {
        {&frm_poDetail::cmb_poWriter,
         "SELECT DISTINCT UserID FROM tbl_user WHERE (UserPurchaser IN(1,-1)) ORDER BY UserID", "userID", nullptr},
        {&frm_poDetail::cmb_poVendor, "SELECT DISTINCT Vendor FROM Vendor WHERE (vendActive IN(1,-1)) ORDER BY Vendor",
         "Vendor", nullptr},
        {&frm_poDetail::cmb_poShipCompany,
         "SELECT ShipCompany, ShipID FROM tbl_shipTo WHERE (ShipActive IN(1,-1)) ORDER BY ShipCompany, ShipID", "ShipID",
         "ShipCompany"},
        {&frm_poDetail::cmb_poTerms, "SELECT DISTINCT POTerms FROM POTerms WHERE (POTermsActive IN(1,-1)) ORDER BY POTerms",
         "poTerms", nullptr},
        {&frm_poDetail::cmb_POVendInst,
         "SELECT msgVendor FROM msgVendor WHERE (msgVendorActive IN(1,-1)) ORDER BY msgVendor", "msgVendor", nullptr},
        {&frm_poDetail::cmb_poShipVia, "SELECT shipVia FROM shipVia WHERE (shipViaActive IN(1,-1)) ORDER BY shipVia",
         "shipVia", nullptr},
        {&frm_poDetail::cmb_poCostCenter,
         "SELECT costCenter FROM costCenter WHERE (costCenterActive IN(1,-1)) ORDER BY costCenter", "CostCenter", nullptr},
        {&frm_poDetail::cmb_poUserDrop1,
         "SELECT DISTINCT poUserDrop1 FROM poUserDrop1 WHERE (poUserDrop1Active IN(1,-1)) ORDER BY poUserDrop1",
         "poUserDrop1", nullptr},
        {&frm_poDetail::cmb_poUserDrop2,
         "SELECT DISTINCT poUserDrop2 FROM poUserDrop2 WHERE (poUserDrop2Active IN(1,-1)) ORDER BY poUserDrop2",
         "poUserDrop2", nullptr},
    };
    // A window opened again starts its lists afresh.
    for (const ComboSource &s : sources)
        (this->*s.combo)->clear();
    // One try block holds all the lists: the first error ends the filling with one message, the
    // lists filled by then stay, and the rest remain empty.
    try {
        for (const ComboSource &s : sources) {
            ctl::DropDown *combo = this->*s.combo;
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            rs.open(QLatin1String(s.sql), m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                QString entry = rs.value(QLatin1String(s.column)).toString();
                // A ship-to with the ID 12 and the company Main Plant becomes "12;Main Plant"; the
                // other lists have one column and no separator.
                if (s.secondColumn)
                    entry += QLatin1Char(';') + rs.value(QLatin1String(s.secondColumn)).toString();
                combo->addItem(entry);
            }
            rs.close();
        }
    } catch (const db::Error &e) {
        showError(e);
    }
}

// ---- totals, tax and closing ----

void frm_poDetail::update_line_items()
{
    // Rebuilds the grid from the stored lines, numbers and pads its rows, restores the scroll
    // position and then totals the order. Other methods call it after the lines have changed in
    // the database, since the grid does not follow poLine by itself.
    try {
        const QString number = bas_cvFunctions::fixQuotes(txt_poNumber->text());
        QString sql;
        bas_listBox::loadListBox(m_session, *ctList1, QStringLiteral("poLine"),
                                 QStringLiteral("WHERE (linePoNumber = '") + number + QStringLiteral("')"),
                                 QStringLiteral(" ORDER BY poLineNo"), sql);
        // Each row keeps in its tag the line number it stands for, read from the
        // poLineNo column wherever the user placed it; a user who does not show it
        // gets the numbers of the lines in the grid's order.
        const int numberColumn = bas_listBox::columnOfField(sql, QStringLiteral("poLineNo"));
        QStringList numbers;
        if (numberColumn > 0) {
            for (int row = 0; row < ctList1->rowCount(); ++row)
                numbers << ctList1->cellText(row, numberColumn);
        } else {
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            rs.open(QStringLiteral("SELECT poLineNo FROM poLine WHERE (linePoNumber = '") + number
                        + QStringLiteral("') ORDER BY poLineNo"),
                    m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            for (; !rs.eof(); rs.moveNext())
                numbers << rs.field(0).value().toString();
        }
        // Should the second query bring fewer numbers than the grid has rows, value() gives an
        // empty text instead of failing, and linePosition reads that tag as 0, no line.
        for (int row = 0; row < ctList1->rowCount(); ++row)
            ctList1->setRowTag(row, numbers.value(row));
        // The grid always shows the positions 1 to 30: a row for each stored line and
        // a row holding only its number, in the line-number column, for each free
        // position.
        const QString cellsBefore(std::max(numberColumn - 1, 0), QChar(bas_listBox::Separator));
        // Puts in a row for position n. With the line number in column 3, cellsBefore is two
        // separators, so n lands in the third cell; with that column not shown, it is empty and n
        // stands in the first. The tag is set as well, so a free row answers linePosition like a
        // stored one.
        const auto insertFree = [&](int row, int n) {
            ctList1->insertRow(row, cellsBefore + QString::number(n));
            ctList1->setRowTag(row, QString::number(n));
        };
        // Covers the grid without lines, where linePosition(0) is 0: the loop below inserts only
        // in front of a greater number and would do nothing.
        if (linePosition(0) < 1)
            insertFree(0, 1);
        for (int n = 1; n < GridPositions; ++n) {
            if (linePosition(n - 1) > n)
                insertFree(n - 1, n);
        }
        for (int n = ctList1->rowCount() + 1; n <= GridPositions; ++n)
            insertFree(ctList1->rowCount(), n);
        // Loading the list again loses the scroll position; this puts back the one kept at the
        // last move of the selection.
        ctList1->setTopRow(lastTopIndex);
        // Every column of a line shows beside the others: the window opens, or grows,
        // as wide as the user's columns for the lines.
        ctList1->widenToColumns();
    } catch (const db::Error &e) {
        showError(e);
        // After a failed load the totals stay as they were, since the grid no longer shows the
        // lines they would be judged by.
        return;
    }
    updateTotals();
}

// Works out the totals from the stored lines, not from the grid, so the user's choice of columns
// has no effect on them. The results go into the order's row and reach the database only when that
// row is stored.
void frm_poDetail::updateTotals()
{
    try {
        // An edit mode that found no order has no row to total.
        db::Recordset &row = dataControl().recordset();
        // A row being added counts even though its recordset may be at its end. Without an add,
        // eof or bof means that no order was found and there is no field to write to.
        if (!row.isOpen() || (row.editMode() != db::adEditAdd && (row.eof() || row.bof())))
            return;
        const QString number = bas_cvFunctions::fixQuotes(txt_poNumber->text());
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(QStringLiteral("SELECT LineItemExtended, LineItemTaxable, LineItemReceived FROM POLine WHERE (LinePONumber = '")
                    + number + QStringLiteral("')"),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        std::vector<purchasing::PoLineAmount> lines;
        for (; !rs.eof(); rs.moveNext())
            lines.push_back({rs.field(0).value(), rs.field(1).value(), rs.field(2).value()});
        rs.close();

        // The rate comes from the box and counts as 0 when that is empty. The third value of each
        // line, whether it was received, is there for the closed flag that comes back with the
        // amounts.
        const purchasing::PoTotals totals = purchasing::poTotals(
            lines, bas_cvFunctions::numOrZero(txt_poTaxRate->text()), chk_poTaxExempt->isChecked());
        // Only what differs is written, so an order whose totals are current is not
        // marked as edited by being opened.
        const std::pair<const char *, purchasing::Money> amounts[] = {
            {"poSubTotal", totals.subTotal}, {"poTaxPaid", totals.taxPaid}, {"poTotal", totals.total}};
        for (const auto &[field, amount] : amounts) {
            db::Field f = row.field(QLatin1String(field));
            // Both sides are compared as Money, so a stored amount that differs only in how the
            // database hands it over does not count as a change. A null is always replaced, even
            // by a zero total.
            if (f.isNull() || purchasing::moneyOf(f.value()) != amount)
                f.setValue(purchasing::moneyValue(amount));
        }
        // The flag follows the same rule as the amounts: written when it is null or differs, so
        // opening an order whose flag is current does not start an edit.
        db::Field closed = row.field(QStringLiteral("poClosed"));
        if (closed.isNull() || closed.value().toBool() != totals.closed)
            closed.setValue(totals.closed);
    } catch (const db::Error &e) {
        showError(e);
    }
}

// ---- the vendor, ship-to and cost-center picks ----

void frm_poDetail::pick(const Group &group)
{
    try {
        db::Recordset &row = dataControl().recordset();
        // The key is the text shown in the drop-down, so a ship-to is looked up by its ID. With an
        // empty key the query is not run, rs stays closed and found becomes false.
        const QString key = group.combo->text().toString();
        db::Recordset rs;
        if (!key.isEmpty()) {
            bas_cvFunctions::setCacheSize(rs);
            rs.open(group.pickSql + bas_cvFunctions::fixQuotes(key) + QStringLiteral("')"), m_session.dbConn,
                    db::adOpenForwardOnly, db::adLockReadOnly);
        }
        // No key, or a key without a register row (one just added through the
        // not-in-list offer), empties the group.
        const bool found = rs.isOpen() && !rs.eof();
        // Only the row is written and the bindings bring the values into the boxes. An empty
        // QVariant stores null, which clears the address or card data of the key chosen before.
        for (int i = 0; i < 4; ++i)
            row.field(group.orderColumns[i]).setValue(found ? rs.value(group.sourceColumns[i]) : QVariant());
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    // The values just fetched become the new basis for comparison. Without this, offerWriteBack
    // would take the register's own data for a change by the user and ask to write it back.
    rememberPoLookupValues(group.word);
}

// The three handlers name their group by its place in m_groups: 0 vendor, 1 ship-to, 2 cost
// center. Reordering the list in the constructor would fill the wrong fields.
void frm_poDetail::cmb_poVendor_Close() { pick(m_groups[0]); }
void frm_poDetail::cmb_poShipCompany_Close() { pick(m_groups[1]); }
void frm_poDetail::cmb_poCostCenter_Close() { pick(m_groups[2]); }

// ---- saving ----

void frm_poDetail::savePurchaseOrder()
{
    db::Recordset &row = dataControl().recordset();
    QString block;
    try {
        // A text still being typed in the box with the focus is not in the row yet. It has to be
        // brought over before the number is checked and the changes are gathered.
        commitPendingEdits();
        const QVariant number = row.field(QStringLiteral("poNumber")).value();
        // Both the row and the box are asked, so an order does not pass with a number on one side
        // only. The window stays open and the user is put into the box to fill it.
        if (db::isNull(number) || number.toString().isEmpty() || txt_poNumber->text().isEmpty()) {
            m_session.ctx.messages.msgBox(label(QStringLiteral("lbl_poNumber"))->text() + QStringLiteral(" is a required field."),
                                          ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
            txt_poNumber->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The stored totals follow the lines as they are stored now and the rate as it
        // is saved, whatever changed since they were last worked out.
        updateTotals();
        bas_cvFunctions::blanksToNull(row);
        // Only a changed order gets a history block. It is built here, ahead of the update,
        // because the changes are read from the row while it is still being edited.
        if (cmd_close->text() == QLatin1String("Change/Close"))
            block = poHistoryBlock();
    } catch (const db::Error &e) {
        saveFailed(e);
        return;
    }
    // The registers are offered the order's changed data before the order is stored,
    // each in its own statement: a write-back the user confirmed stays even when the
    // order's own update then fails.
    for (const Group &g : m_groups)
        offerWriteBack(g);
    try {
        // The order, its lines and its history go in together or not at all: a changed
        // order number carries the lines with it by the schema's cascade, in the
        // statement that stores the order, and the history block is added to what the
        // order's history holds by then, in the same transaction.
        db::Transaction transaction(m_session.dbConn);
        row.update();
        if (!block.isEmpty())
            bas_changeHistory::appendBlock(m_session.dbConn, QStringLiteral("PO"), QStringLiteral("poHistory"),
                                           QStringLiteral("poNumber"), row.value(QStringLiteral("poNumber")).toString(), block);
        // Reached only when both the order and its history were written. An error before this line
        // leaves the transaction uncommitted and the window open for another attempt.
        transaction.commit();
    } catch (const db::Error &e) {
        saveFailed(e);
        return;
    }
    // Only a stored order closes the window; each failure above has returned before this.
    unload();
}

// Two ways out: if the user gives up after the message, the edit is discarded and the window
// closes; otherwise the window stays open with its data, back on the first page at the order
// number.
void frm_poDetail::saveFailed(const db::Error &e)
{
    if (bas_cvFunctions::cancelAfterSaveError(m_session, e)) {
        cmd_cancel_Click();
        return;
    }
    tab_poDetail->setCurrentIndex(0);
    txt_poNumber->setFocus(Qt::OtherFocusReason);
}

// Puts the notes on deleted and received lines first and the changed fields after them, and passes
// the present time and the user's ID along with them.
QString frm_poDetail::poHistoryBlock()
{
    // Built afresh from the row as read at every attempt and never kept in the row, so
    // a save repeated after a failed update writes one block, with the changes as they
    // are now. A change of letter case alone is not an order's change.
    return bas_changeHistory::block(
        newHist
            + bas_changeHistory::changeLines(dataControl().recordset(), m_session.translationRs, QStringLiteral("po"),
                                             QStringLiteral("poHistory"), Qt::CaseInsensitive),
        QDateTime::currentDateTime(), m_session.state.txt_userID);
}

void frm_poDetail::offerWriteBack(const Group &group)
{
    // The group's place is found from its address, so the argument must be an element of m_groups
    // itself; a copy would give a meaningless index. The cost center, at place 2, gives 2 * 4 = 8.
    const int first = int(&group - m_groups.data()) * 4;
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        changed = changed || !db::sameText(group.boxes[i]->text(), m_remembered[first + i]);
    if (!changed)
        return;
    // Asks once for the whole group, however many of its fields changed. With No, the order keeps
    // the new data and the register keeps the old.
    const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
        QStringLiteral("You have changed some of the ") + label(group.label)->text() + group.question
            + group.combo->text().toString() + QStringLiteral("'\n\nWould you like to have this new information appear next time?"),
        ctl::MsgButtons::YesNo, ctl::MsgIcon::Question, ctl::MsgDefault::Button1);
    if (answer != ctl::MsgAnswer::Yes)
        return;
    try {
        db::Recordset &row = dataControl().recordset();
        db::Recordset source;
        // The register row is looked up by the key in the order's row and opened for writing,
        // unlike the read-only query in pick, because its fields are changed below.
        source.open(group.writeBackSql + bas_cvFunctions::fixQuotes(row.field(group.keyColumn).value().toString())
                        + QStringLiteral("')"),
                    m_session.dbConn, db::adOpenDynamic, db::adLockOptimistic);
        // An order without the register row (no key, or one no longer registered)
        // writes nothing back.
        if (!source.eof()) {
            // The values come from the row and not from the boxes, so a field blanked by the user
            // goes to the register the way blanksToNull has left it in the order.
            for (int i = 0; i < 4; ++i)
                source.field(group.sourceColumns[i]).setValue(row.field(group.orderColumns[i]).value());
            source.update();
        }
        source.close();
    } catch (const db::Error &e) {
        // The user asked for the register to change: a refusal must not pass unseen.
        showError(e);
    }
}

// ---- cancel and unload ----

void frm_poDetail::cmd_cancel_Click()
{
    // The edit has to be dropped before unload, which sets m_unloading; closeEvent then skips its
    // own question and its own discard.
    discardPendingEdit();
    unload();
}

void frm_poDetail::unload()
{
    // Closed by its own Close or Cancel, which settled the order: nothing is asked.
    m_unloading = true;
    lists::closeInWorkspace(*this, m_frame);
}

void frm_poDetail::storeClosedFlag()
{
    // The save or the cancel has run; the flag follows the lines stored at this
    // moment, whatever the window read of them or of the flag, and is stored alone,
    // so another workstation's change of the order's other fields stays. Errors leave
    // the flag as stored.
    bas_cvSQL::updatePoClosed(m_session, txt_poNumber->text(), false);
}

void frm_poDetail::closeEvent(QCloseEvent *event)
{
    if (!m_unloading) {
        // The window's own close box asks as Esc does while the order has changes.
        if (!bas_cvFunctions::closeConfirmed(m_session, *this)) {
            // The user chose to stay: the ignored event keeps the window open, and returning here
            // leaves its layout, flag and name as they are.
            event->ignore();
            return;
        }
        // Closing was confirmed, so the unsaved edit is dropped, just as the Cancel button does
        // it.
        discardPendingEdit();
    }
    // Set for the window's own close box too, so that a further close event does not ask again.
    m_unloading = true;
    hideCalendar();
    // Both calls run before the name is emptied below, and storeClosedFlag still finds the order
    // number in its box.
    bas_cvSQL::saveFormLayout(m_session, *this);
    storeClosedFlag();
    // Unloaded: the window answers to its name no more.
    setObjectName(QString());
    // Empties the twelve texts but keeps the twelve places, since a window opened again writes
    // into them by index.
    for (QString &value : m_remembered)
        value.clear();
    ctl::RecordWindow::closeEvent(event);
}

// ---- keys and clicks ----

void frm_poDetail::previewKeyPress(int &keyAscii, const QKeyEvent &)
{
    // While the calendar is open, Esc closes only the calendar. Setting the key to 0 uses it up;
    // otherwise the same key press would go on and cancel the whole order.
    if (keyAscii == 27 && !frame_cal->isHidden()) {
        hideCalendar();
        keyAscii = 0;
        return;
    }
    if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, &dataControl()) == QLatin1String("close")) {
        // The key is used up before the cancel closes the window, so nothing else acts on it
        // afterwards.
        keyAscii = 0;
        cmd_cancel_Click();
        return;
    }
    // A key of 0 has already been dealt with, so it must not step a date or a number as well.
    if (keyAscii == 0)
        return;
    QWidget *focus = focusWidget();
    // Only the box with the focus is stepped, and only if its entry allows it: in poDate a key may
    // change the date, in the tax rate it is just typed.
    for (const CheckedBox &c : m_checkedBoxes)
        if (c.box == focus && c.stepKeys)
            bas_cvFunctions::stepFieldByKey(keyAscii, c.column, c.kind, &dataControl());
}

// Gets the clicks that no control has taken for itself, mostly those on bare parts of the window,
// and takes them as leaving the calendar.
void frm_poDetail::mousePressEvent(QMouseEvent *event)
{
    hideCalendar();
    ctl::RecordWindow::mousePressEvent(event);
}

void frm_poDetail::hideCalendar()
{
    frame_cal->hide();
}

void frm_poDetail::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1016);
}

void frm_poDetail::cmd_spell_Click()
{
    try {
        // Gets both the box and its field in the order's row, and is wrapped for database errors
        // because reaching the field can fail.
        bas_cvFunctions::spellCheckField(m_session, *txt_poNotesNotPrinted,
                                         dataControl().recordset().field(QStringLiteral("poNotesNotPrinted")));
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_poDetail::cmd_userInfo_Click()
{
    const QString writer = cmb_poWriter->text().toString();
    // Without a writer there is no user to show. The message names the field by its caption, so it
    // follows the translation.
    if (writer.isEmpty()) {
        m_session.ctx.messages.msgBox(QStringLiteral("No ") + label(QStringLiteral("lbl_poWriter"))->text()
                                          + QStringLiteral(" was selected!"),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    m_session.openWindow(QStringLiteral("frm_userSnapshot"), {writer});
}

// ---- the line commands ----

int frm_poDetail::linePosition(int row) const
{
    // Turns a grid row into the line number it stands for, with 0 for none. Rows outside the grid,
    // such as the -1 of a missing current row, are allowed, and the filling loops count on that.
    if (row < 0 || row >= ctList1->rowCount())
        return 0;
    const std::optional<double> n = bas_cvFunctions::toNumber(ctList1->rowTag(row));
    // Only whole numbers from 1 up are taken: the tag "7" gives 7, while "2.5", "0" and an empty
    // tag give 0. The upper bound keeps the conversion to int in range.
    return n && std::trunc(*n) == *n && *n >= 1 && *n < 1e9 ? int(*n) : 0;
}

// Looks at the current row, not at the marked ones. A free position passes too, as its tag holds a
// number; deleting or receiving it then changes no stored line.
bool frm_poDetail::selectionMade()
{
    if (linePosition(ctList1->currentRow()) > 0)
        return true;
    m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."), ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Information);
    return false;
}

void frm_poDetail::storePendingRow()
{
    // Brings the typed text into the row first, since only that can tell whether there is an edit
    // to store; an untouched order is not updated. Errors go to the caller, which reports them.
    commitPendingEdits();
    if (dataControl().editMode() != db::adEditNone)
        dataControl().recordset().update();
}

void frm_poDetail::lineCommandFailed(const db::Error &e)
{
    showError(e);
    txt_poNumber->setFocus(Qt::OtherFocusReason);
    tab_poDetail->setCurrentIndex(0);
}

// The statement must have %1 for the line number and end inside the open quote of the order
// number, which is added here with the closing bracket. Each line is changed in the database at
// once, so cancelling the order later does not bring it back.
void frm_poDetail::changeSelectedLines(const QString &statement, const QString &historyWord)
{
    try {
        // The order is stored first: its lines refer to it.
        storePendingRow();
        const QString number = bas_cvFunctions::fixQuotes(txt_poNumber->text());
        bool changed = false;
        // The grid is left as it is until the loop is done: a reload in between would move the
        // rows and lose the selection being walked.
        const int rows = ctList1->rowCount();
        for (int i = 0; i < rows; ++i) {
            const int position = linePosition(i);
            if (!ctList1->isRowSelected(i) || position < 1)
                continue;
            long long affected = 0;
            // The line number is put in before the order number is attached, so a percent sign in
            // an order number cannot be mistaken for a place to fill.
            m_session.dbConn.execute(statement.arg(position) + number + QStringLiteral("')"), &affected);
            if (affected > 0) {
                newHist += historyWord + QString::number(position) + CrLf;
                changed = true;
            }
        }
        // One reload after the loop serves all changed lines and also renews the totals; if
        // nothing was changed, the grid and its selection stay.
        if (changed)
            update_line_items();
    } catch (const db::Error &e) {
        lineCommandFailed(e);
    }
}

void frm_poDetail::cmd_deleteLine_Click()
{
    if (!selectionMade())
        return;
    if (m_session.ctx.messages.msgBox(QStringLiteral("Are you sure you want to delete the select line item(s)?"),
                                      ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
        != ctl::MsgAnswer::Yes)
        return;
    // The deleted numbers become free positions in the grid; the lines after them keep their own
    // numbers.
    changeSelectedLines(QStringLiteral("DELETE FROM poLine WHERE (poLineNo = %1 AND linePONumber = '"),
                        QStringLiteral("Deleted Line Item "));
}

void frm_poDetail::cmd_receiveLine_Click()
{
    if (!selectionMade())
        return;
    // Marks the lines as received. The reload that follows totals the order again, and with that
    // the closed flag in its row follows the lines.
    changeSelectedLines(QStringLiteral("UPDATE poLine SET lineItemReceived = 1 WHERE (poLineNo = %1 AND linePONumber = '"),
                        QStringLiteral("Received Line Item "));
}

void frm_poDetail::cmd_editLine_Click()
{
    // Lets events that are already waiting be handled first, so that the current row is up to date
    // when it is read below.
    QCoreApplication::processEvents();
    if (!selectionMade())
        return;
    try {
        // The typed text has to be in the row before blanks are turned to null there, so it is
        // committed here although storePendingRow does so again. The order is stored before the
        // line window opens, as its lines refer to it.
        commitPendingEdits();
        bas_cvFunctions::blanksToNull(dataControl().recordset());
        storePendingRow();
        ctl::WaitCursor wait;
        m_session.openWindow(QStringLiteral("frm_poLineDetail"), {QStringLiteral("EditMode")});
    } catch (const db::Error &e) {
        lineCommandFailed(e);
    }
}

void frm_poDetail::cmd_preview_Click()
{
    try {
        // The preview reads the order from the database.
        storePendingRow();
        // Runs only after the order has been stored; if that fails, the message appears and no
        // preview opens.
        m_session.openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Purchase Order"), txt_poNumber->text()});
    } catch (const db::Error &e) {
        lineCommandFailed(e);
    }
}

// Shows the error's number above its description, so that a user can pass on both.
void frm_poDetail::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}
