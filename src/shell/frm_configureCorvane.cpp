/*
 * Edits the settings row of CVinit in a tabbed window and copies what was saved into the running
 * session. The constructor builds the pages and ties the controls to columns without reading data;
 * ShowMe then opens the row, fills combos and captions, shows the logo and fits the window to the
 * workspace. Edits gather in the pending row, through the bindings, the colour picks and the logo
 * buttons. Change/Close checks the number boxes, commits, updates the row and touches the session
 * after that has succeeded; Cancel drops the pending row. The lookup buttons hand over to the main
 * window.
 */
#include "frm_configureCorvane.h"

#include "bas_blob.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_domainUsers.h"
#include "color_combo.h"
#include "error.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "message_service.h"
#include "pictures.h"
#include "shell_workspace.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The constructor gives the window this object name, open() searches by it and closeEvent clears
// it, so the three must stay in step.
const QString WindowName = QStringLiteral("frm_configureCorvane");
constexpr qint64 LogoThreshold = 1048576;
constexpr double LongestWebSession = 1440; // minutes: one day

const QColor DarkBlue(0, 0, 128);

// The number, an empty line, then the description: error 5 with the text "Failed" reads "5", a
// blank line and "Failed".
QString errorText(const db::Error &e)
{
    return QString::number(e.number()) + QStringLiteral("\n\n") + e.description();
}

// Hands back the same pointer with its own type, so a control can be created, named and assigned
// to a typed member in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption = QString())
{
    return named(new QLabel(caption, parent), name);
}

// The limit also cuts text that code puts into the box, not just typing and pasting: with a limit
// of 20, a longer stored value would be shown with its first 20 characters.
QLineEdit *textBox(QWidget *parent, const char *name, int maxLength)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setMaxLength(maxLength);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption = QString())
{
    return named(new QPushButton(caption, parent), name);
}

ctl::ColorCombo *colorBox(QWidget *parent, const char *name)
{
    return named(new ctl::ColorCombo(parent), name);
}

QCheckBox *checkBox(QWidget *parent, const char *name)
{
    return named(new QCheckBox(parent), name);
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QGroupBox(caption, parent), name);
}

// Works on a copy of the palette and replaces the text colour alone, so the label keeps the other
// colours of the application's style.
void colour(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The pages: wanted whole, scrolled when the workspace shows less of them.
class PageArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // A plain scroll area caps its hint at a size derived from the font, however large its
    // content. fitToWorkspace takes the window's sizeHint as the size that shows the pages whole,
    // so the content's full hint is passed on here. The frame counts on both sides: a width of 1
    // adds 2 pixels, and with NoFrame, as the constructor sets it, nothing is added.
    QSize sizeHint() const override
    {
        const int f = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(f, f) : QScrollArea::sizeHint();
    }
};

// Every button of a frame of lookup tables, one under the other.
void stack(QGroupBox *box, std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QVBoxLayout(box);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The stretch takes up spare height, so the buttons stay together at the top when a
    // neighbouring frame makes this one taller.
    layout->addStretch();
}

}

// A number box of the dialog: its column, the label whose caption names it in the
// required-field message (or a fixed caption), and whether it holds the web session's
// length, which is at most a day.
struct frm_configureCorvane::NumberBox {
    // numberBoxOf finds the entry by comparing this address with the control in hand.
    QLineEdit *box;
    QString column;
    // Null for a box whose caption is fixed. Where it is set, the message uses the label's text at
    // that moment, thus the translated caption that setSettingCaptions put there.
    QLabel *label;
    // Read when label is null; left empty for the other boxes.
    QString caption;
    // Makes checkNumberBox bring a larger value down to LongestWebSession.
    bool sessionLength = false;
};

// The order of the steps matters: the pages create the controls, the number box table copies their
// pointers, bindControls walks that table, and the event filters go on last so that they stand in
// front of filters installed earlier.
frm_configureCorvane::frm_configureCorvane(frm_control &session, QWidget *parent)
    : ctl::RecordWindow(session.sharedConnections(), QStringLiteral("ado_Init"), parent), m_session(session)
{
    setObjectName(WindowName);
    setWindowTitle(QStringLiteral("Configure Corvane"));
    // CustomizeWindowHint switches off the default title bar buttons, so just the title and the
    // close button named here remain. There is nothing to maximize or resize with, in keeping with
    // the fixed size that fitToWorkspace sets.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    tab_configure = named(new QTabWidget(this), "tab_configure");
    buildAdministrativePage();
    buildInventoryPage();
    buildHelpDeskPage();
    buildPurchasingPage();
    buildWebPage();

    cmd_close = button(this, "cmd_close", QStringLiteral("Change/Close"));
    cmd_cancel = button(this, "cmd_cancel", QStringLiteral("Cancel"));
    cmd_help = named(new QToolButton(this), "cmd_help");
    cmd_help->setIcon(ctl::helpIcon());
    cmd_help->setToolTip(QStringLiteral("Help"));
    // Cancel drops everything: nothing typed is checked or written on the way to it.
    setCausesValidation(cmd_cancel, false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_close);
    buttons->addWidget(cmd_cancel);
    m_pages = new PageArea(this);
    m_pages->setFrameShape(QFrame::NoFrame);
    // Lets the tab widget grow to fill the viewport when there is room; it scrolls once the
    // viewport is smaller than the pages' minimum size.
    m_pages->setWidgetResizable(true);
    m_pages->setWidget(tab_configure);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The pointers are copied, so this has to come after the pages are built. The list decides
    // which boxes are required and in which order Change/Close checks them. The tax rate is bound
    // as a number too but is not listed, so it may be left empty.
    m_numberBoxes = {
        {txt_CVEventWarnDays, QStringLiteral("CVEventWarnDays"), lbl_CVEventWarnDays, {}},
        {txt_CVEventLateDays, QStringLiteral("CVEventLateDays"), lbl_CVEventLateDays, {}},
        {txt_CVPoWarnDays, QStringLiteral("CVPoWarnDays"), lbl_CVPoWarnDays, {}},
        {txt_cvPoLateDays, QStringLiteral("CVPoLateDays"), lbl_CVPoLateDays, {}},
        {txt_CVLineItemDropDownDays, QStringLiteral("CVLineItemDropDownDays"), lbl_CVLineItemDropDownDays, {}},
        {txt_CVwebDueDateAdd, QStringLiteral("CVwebDueDateAdd"), nullptr, QStringLiteral("Suggested Due Date Offset")},
        {txt_CVwebSessionLength, QStringLiteral("CVwebSessionLength"), nullptr, QStringLiteral("Session Length (minutes)"), true},
    };
    bindControls();

    // The colour boxes have no entry in bindControls: picks are written by the connection below
    // and the stored colours are shown by fillSettingCombos. The names are string literals, which
    // live as long as the program, so the copies captured in the slots stay valid after this array
    // is gone.
    const std::pair<ctl::ColorCombo *, const char *> colourColumns[] = {
        {cmb_CVsftFlagColor, "CVsftFlagColor"}, {cmb_CVeventWarnColor, "CVeventWarnColor"},
        {cmb_CVeventLateColor, "CVeventLateColor"}, {cmb_CVpoWarnColor, "CVpoWarnColor"},
        {cmb_CVpoLateColor, "CVpoLateColor"},
    };
    for (const auto &[box, column] : colourColumns) {
        // A picked colour goes into the pending row at once; only Change/Close saves it.
        connect(box, &ctl::ColorCombo::colorPicked, this, [this, name = QLatin1String(column)](long colour) {
            try {
                dataControl().recordset().field(name).setValue(qint64(colour));
            } catch (const db::Error &e) {
                m_session.ctx.messages.msgBox(errorText(e), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
            }
        });
    }

    // Looked up at each click rather than once here. When the session has no main window, or one
    // of another class, the cast gives null and the click does nothing.
    auto mainWindow = [this] { return dynamic_cast<frm_MDI *>(m_session.mainWindow()); };
    // Pairs a button with the menu handler it stands for. The handlers share one signature, so a
    // single loop can connect them; a handler with other parameters needs its own connection, as
    // cmd_dsList has.
    const std::pair<QPushButton *, void (frm_MDI::*)(int)> lookups[] = {
        {cmd_location, &frm_MDI::mnu_dataGenLocations_Click},
        {cmd_department, &frm_MDI::mnu_dataGenDepartments_Click},
        {cmd_periphClass, &frm_MDI::mnu_dataGenPeriphClass_Click},
        {cmd_sftCategory, &frm_MDI::mnu_dataGenSftCategory_Click},
        {cmd_docType, &frm_MDI::mnu_dataGenDocType_Click},
        {cmd_mediaType, &frm_MDI::mnu_dataGenMediaType_Click},
        {cmd_eventType, &frm_MDI::mnu_dataGenEventType_Click},
        {cmd_eventPriority, &frm_MDI::mnu_dataGenEventPriority_Click},
        {cmd_costCenter, &frm_MDI::mnu_dataGenCostCenters_Click},
        {cmd_msgVendor, &frm_MDI::mnu_dataGenMsgVendor_Click},
        {cmd_POterms, &frm_MDI::mnu_dataGenPOTerms_Click},
        {cmd_shipVia, &frm_MDI::mnu_dataGenShipVia_Click},
        {cmd_shipID, &frm_MDI::mnu_dataGenShipToAddresses_Click},
        {cmd_vendor, &frm_MDI::mnu_dataGenVendors_Click},
    };
    for (const auto &[b, handler] : lookups) {
        connect(b, &QPushButton::clicked, this, [mainWindow, handler = handler] {
            if (frm_MDI *mdi = mainWindow())
                (mdi->*handler)(0);
        });
    }
    // This command is a menu action of the main window, not a handler taking an index, so the
    // action itself is triggered.
    connect(cmd_dsList, &QPushButton::clicked, this, [mainWindow] {
        if (frm_MDI *mdi = mainWindow())
            mdi->mnu_dataDetectableSoftware->trigger();
    });
    connect(cmd_Browse, &QPushButton::clicked, this, &frm_configureCorvane::cmd_Browse_Click);
    connect(cmd_clearLogo, &QPushButton::clicked, this, &frm_configureCorvane::cmd_clearLogo_Click);
    connect(cmd_importUserList, &QPushButton::clicked, this, &frm_configureCorvane::cmd_importUserList_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_configureCorvane::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_configureCorvane::cmd_cancel_Click);
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(1000); });

    // Text boxes select their whole text as they get the focus; number boxes check
    // what was typed as they are left, before their binding writes it.
    for (QLineEdit *box : findChildren<QLineEdit *>())
        box->installEventFilter(this);
    // Not a QLineEdit, so the loop above does not reach it; it needs the filter for selecting its
    // text on focus.
    txt_CVwebHDmessage->installEventFilter(this);
}

// Defined here because NumberBox is complete in this file: destroying m_numberBoxes needs the full
// type, and elsewhere it is just a declared name.
frm_configureCorvane::~frm_configureCorvane() = default;

// Controls created without a caption, here and on the other pages, stay blank until ShowMe has run
// setSettingCaptions. A new one needs an entry in that table or a caption of its own.
void frm_configureCorvane::buildAdministrativePage()
{
    // Created without a parent: addTab takes the page over, and with it the controls on it, so
    // nothing here is deleted by hand.
    auto *page = new QWidget;
    tab_configure->addTab(page, QStringLiteral("Administrative"));
    chk_CVAllowDataSheet = checkBox(page, "chk_CVAllowDataSheet");
    fra_adminTables = frame(page, "fra_adminTables", QStringLiteral("Administrative Related Tables"));
    cmd_location = button(fra_adminTables, "cmd_location");
    cmd_department = button(fra_adminTables, "cmd_department");
    stack(fra_adminTables, {cmd_location, cmd_department});

    lbl_CVcompanyLogo = label(page, "lbl_CVcompanyLogo");
    pic_CVcompanyLogo = label(page, "pic_CVcompanyLogo");
    pic_CVcompanyLogo->setFixedSize(96, 96); // one inch
    pic_CVcompanyLogo->setFrameShape(QFrame::Panel);
    pic_CVcompanyLogo->setFrameShadow(QFrame::Sunken);
    // The picture is not scaled. Aligned to the top left, one larger than the label shows its
    // upper left part.
    pic_CVcompanyLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmd_Browse = button(page, "cmd_Browse", QStringLiteral("Browse..."));
    cmd_Browse->setToolTip(QStringLiteral("Click to Select Your Company's Logo"));
    cmd_clearLogo = button(page, "cmd_clearLogo", QStringLiteral("Clear Logo"));
    cmd_clearLogo->setToolTip(QStringLiteral("Click to Clear Your Company's Logo"));
    lbl_logoInfo = label(page, "lbl_logoInfo",
                         QStringLiteral("Logo must be in Bitmap *.bmp format with  a maximum size of 100 x 100 measured in "
                                        "pixels (100 pixels ~ 1 inch).  This logo will appear on Purchase Orders, Reports, "
                                        "and Graphs. "));
    // Without wrapping, the note would be one very long line, and its width would widen the page
    // and, through the size hint, the whole window.
    lbl_logoInfo->setWordWrap(true);
    lbl_logoInfo->setMaximumWidth(260);
    colour(lbl_logoInfo, DarkBlue);
    auto *separator = new QFrame(page);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    cmd_importUserList = button(page, "cmd_importUserList", QStringLiteral("Populate Corvane User List from a Windows Domain..."));
    lbl_importing = label(page, "lbl_importing", QStringLiteral("IMPORTING"));
    colour(lbl_importing, QColor(0, 128, 0));
    QFont bold = lbl_importing->font();
    bold.setBold(true);
    lbl_importing->setFont(bold);
    // Stays out of sight until a user import, which is handed this label by
    // cmd_importUserList_Click.
    lbl_importing->hide();

    auto *logoButtons = new QVBoxLayout;
    logoButtons->addWidget(cmd_Browse);
    logoButtons->addWidget(cmd_clearLogo);
    logoButtons->addStretch();
    auto *logo = new QGridLayout;
    logo->addWidget(lbl_CVcompanyLogo, 0, 0, 1, 3);
    logo->addWidget(pic_CVcompanyLogo, 1, 0);
    logo->addLayout(logoButtons, 1, 1);
    logo->addWidget(lbl_logoInfo, 1, 2);
    auto *grid = new QGridLayout(page);
    grid->addWidget(chk_CVAllowDataSheet, 0, 0);
    grid->addLayout(logo, 1, 0);
    // Spans rows 0 and 1, so the frame stands beside both the check box and the logo block.
    grid->addWidget(fra_adminTables, 0, 1, 2, 1);
    grid->addWidget(separator, 2, 0, 1, 2);
    grid->addWidget(cmd_importUserList, 3, 0, 1, 2);
    grid->addWidget(lbl_importing, 4, 0, 1, 2);
    // Row 5 holds nothing and takes the spare height, which keeps the rows above it together at
    // the top.
    grid->setRowStretch(5, 1);
}

// The button for detectable software sits among the audit defaults and has its caption written
// here, as it belongs to no entry of setSettingCaptions. The other buttons of the page get theirs
// from the translation table.
void frm_configureCorvane::buildInventoryPage()
{
    auto *page = new QWidget;
    tab_configure->addTab(page, QStringLiteral("Inventory"));
    auto *audit = frame(page, "fra_auditDefaults", QStringLiteral("Import Audit Defaults"));
    chk_CVauditAllocate = checkBox(audit, "chk_CVauditAllocate");
    chk_CVauditDelete = checkBox(audit, "chk_CVauditDelete");
    cmd_dsList = button(audit, "cmd_dsList", QStringLiteral("Detectable Software List"));
    stack(audit, {chk_CVauditAllocate, chk_CVauditDelete, cmd_dsList});
    auto *tables = frame(page, "fra_inventoryTables", QStringLiteral("Inventory Related Tables"));
    cmd_periphClass = button(tables, "cmd_periphClass");
    cmd_sftCategory = button(tables, "cmd_sftCategory");
    cmd_docType = button(tables, "cmd_docType");
    cmd_mediaType = button(tables, "cmd_mediaType");
    stack(tables, {cmd_periphClass, cmd_sftCategory, cmd_docType, cmd_mediaType});
    lbl_softwareFlagColor = label(page, "lbl_softwareFlagColor");
    cmb_CVsftFlagColor = colorBox(page, "cmb_CVsftFlagColor");

    auto *flag = new QHBoxLayout;
    flag->addWidget(lbl_softwareFlagColor);
    flag->addWidget(cmb_CVsftFlagColor);
    flag->addStretch();
    auto *grid = new QGridLayout(page);
    grid->addWidget(audit, 0, 0);
    // The frame covers rows 0 and 1, next to the audit defaults and the flag colour; row 2 is
    // empty and absorbs spare height.
    grid->addWidget(tables, 0, 1, 2, 1);
    grid->addLayout(flag, 1, 0);
    grid->setRowStretch(2, 1);
}

// The two day counts are number boxes and so are required; their labels also supply the name used
// in the required-field message. The colours beside them take another path, straight into the
// pending row on a pick.
void frm_configureCorvane::buildHelpDeskPage()
{
    auto *page = new QWidget;
    tab_configure->addTab(page, QStringLiteral("Help Desk"));
    chk_CVallowEventEdit = checkBox(page, "chk_CVallowEventEdit");
    auto *colours = frame(page, "fra_helpDeskColors", QStringLiteral("Help Desk List Colors"));
    lbl_CVEventWarnDays = label(colours, "lbl_CVEventWarnDays");
    txt_CVEventWarnDays = textBox(colours, "txt_CVEventWarnDays", 20);
    lbl_CVeventWarnColor = label(colours, "lbl_CVeventWarnColor");
    cmb_CVeventWarnColor = colorBox(colours, "cmb_CVeventWarnColor");
    lbl_CVEventLateDays = label(colours, "lbl_CVEventLateDays");
    txt_CVEventLateDays = textBox(colours, "txt_CVEventLateDays", 20);
    lbl_CVeventLateColor = label(colours, "lbl_CVeventLateColor");
    cmb_CVeventLateColor = colorBox(colours, "cmb_CVeventLateColor");
    auto *colourGrid = new QGridLayout(colours);
    colourGrid->addWidget(lbl_CVEventWarnDays, 0, 0);
    colourGrid->addWidget(txt_CVEventWarnDays, 0, 1);
    colourGrid->addWidget(lbl_CVeventWarnColor, 0, 2);
    colourGrid->addWidget(cmb_CVeventWarnColor, 0, 3);
    colourGrid->addWidget(lbl_CVEventLateDays, 1, 0);
    colourGrid->addWidget(txt_CVEventLateDays, 1, 1);
    colourGrid->addWidget(lbl_CVeventLateColor, 1, 2);
    colourGrid->addWidget(cmb_CVeventLateColor, 1, 3);
    auto *tables = frame(page, "fra_helpDeskTables", QStringLiteral("Help Desk Related Tables"));
    cmd_eventType = button(tables, "cmd_eventType");
    cmd_eventPriority = button(tables, "cmd_eventPriority");
    stack(tables, {cmd_eventType, cmd_eventPriority});

    auto *grid = new QGridLayout(page);
    grid->addWidget(chk_CVallowEventEdit, 0, 0);
    grid->addWidget(colours, 1, 0);
    grid->addWidget(tables, 0, 1, 2, 1);
    grid->setRowStretch(2, 1);
}

// This page is itself a tab widget, so its boxes lie two tab levels deep. That is why
// checkNumberBox climbs through all the parents of a box instead of switching a single tab.
void frm_configureCorvane::buildPurchasingPage()
{
    tab_po = named(new QTabWidget, "tab_po");
    tab_configure->addTab(tab_po, QStringLiteral("Purchasing"));

    auto *companyPage = new QWidget;
    tab_po->addTab(companyPage, QStringLiteral("PO Company Information"));
    auto *company = frame(companyPage, "fra_poCompany", QStringLiteral("Purchase Order Company Information"));
    auto *form = new QFormLayout(company);
    // Takes the member pointers by reference, because it creates the label and the box and stores
    // both in the members passed in. The form then shows them as one row, in the order of the
    // calls.
    auto row = [&](QLabel *&l, const char *labelName, QLineEdit *&box, const char *boxName, int maxLength) {
        l = label(company, labelName);
        box = textBox(company, boxName, maxLength);
        form->addRow(l, box);
    };
    row(lbl_POCompanyName, "lbl_POCompanyName", txt_POCompanyName, "txt_POCompanyName", 50);
    row(lbl_POCompanyAdd1, "lbl_POCompanyAdd1", txt_POCompanyAdd1, "txt_POCompanyAdd1", 50);
    row(lbl_POCompanyAdd2, "lbl_POCompanyAdd2", txt_POCompanyAdd2, "txt_POCompanyAdd2", 50);
    row(lbl_POCompanyAdd3, "lbl_POCompanyAdd3", txt_POCompanyAdd3, "txt_POCompanyAdd3", 50);
    row(lbl_POCompanyPhone, "lbl_POCompanyPhone", txt_POCompanyPhone, "txt_POCompanyPhone", 20);
    row(lbl_POCompanyFax, "lbl_POCompanyFax", txt_POCompanyFax, "txt_POCompanyFax", 20);
    row(lbl_POTaxExemptNo, "lbl_POTaxExemptNo", txt_POTaxExemptNo, "txt_POTaxExemptNo", 20);
    row(lbl_PODefaultTaxRate, "lbl_PODefaultTaxRate", txt_PODefaultTax, "txt_PODefaultTax", 20);
    lbl_CVpoXMLFile = label(companyPage, "lbl_CVpoXMLFile");
    cmb_CVpoXMLFile = named(new QComboBox(companyPage), "cmb_CVpoXMLFile");
    // Limits the choice to the entries of the list. They are added by fillSettingCombos after the
    // row is open, so the box is still empty when bindControls ties it to its column.
    cmb_CVpoXMLFile->setEditable(false);
    auto *note = label(companyPage, "lbl_poXMLNote",
                       QStringLiteral("Note: The Lanscape formatted PO includes cost centers on the line items as well as a "
                                      "larger area for the item description.  The Portrait PO has space for more line items "
                                      "per page."));
    note->setWordWrap(true);
    colour(note, DarkBlue);
    auto *layoutRow = new QHBoxLayout;
    layoutRow->addWidget(lbl_CVpoXMLFile);
    layoutRow->addWidget(cmb_CVpoXMLFile);
    layoutRow->addStretch();
    auto *companyLayout = new QVBoxLayout(companyPage);
    companyLayout->addWidget(company);
    companyLayout->addLayout(layoutRow);
    companyLayout->addWidget(note);
    companyLayout->addStretch();

    auto *listPage = new QWidget;
    tab_po->addTab(listPage, QStringLiteral("PO List Preferences"));
    auto *colours = frame(listPage, "fra_poColors", QStringLiteral("Purchase Order List Colors"));
    lbl_CVpoWarnColor = label(colours, "lbl_CVpoWarnColor");
    cmb_CVpoWarnColor = colorBox(colours, "cmb_CVpoWarnColor");
    lbl_CVPoWarnDays = label(colours, "lbl_CVPoWarnDays");
    txt_CVPoWarnDays = textBox(colours, "txt_CVPoWarnDays", 20);
    lbl_CVpoLateColor = label(colours, "lbl_CVpoLateColor");
    cmb_CVpoLateColor = colorBox(colours, "cmb_CVpoLateColor");
    lbl_CVPoLateDays = label(colours, "lbl_CVPoLateDays");
    // The member and object name are spelled with a small cv, while the column in m_numberBoxes is
    // CVPoLateDays.
    txt_cvPoLateDays = textBox(colours, "txt_cvPoLateDays", 20);
    auto *colourGrid = new QGridLayout(colours);
    colourGrid->addWidget(lbl_CVPoWarnDays, 0, 0);
    colourGrid->addWidget(txt_CVPoWarnDays, 0, 1);
    colourGrid->addWidget(lbl_CVpoWarnColor, 0, 2);
    colourGrid->addWidget(cmb_CVpoWarnColor, 0, 3);
    colourGrid->addWidget(lbl_CVPoLateDays, 1, 0);
    colourGrid->addWidget(txt_cvPoLateDays, 1, 1);
    colourGrid->addWidget(lbl_CVpoLateColor, 1, 2);
    colourGrid->addWidget(cmb_CVpoLateColor, 1, 3);
    lbl_CVLineItemDropDownDays = label(listPage, "lbl_CVLineItemDropDownDays");
    txt_CVLineItemDropDownDays = textBox(listPage, "txt_CVLineItemDropDownDays", 20);
    auto *dropDown = new QHBoxLayout;
    dropDown->addWidget(lbl_CVLineItemDropDownDays);
    dropDown->addWidget(txt_CVLineItemDropDownDays);
    dropDown->addStretch();
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(colours);
    listLayout->addLayout(dropDown);
    listLayout->addStretch();

    auto *tablesPage = new QWidget;
    tab_po->addTab(tablesPage, QStringLiteral("PO Tables"));
    auto *tables = frame(tablesPage, "fra_poTables", QStringLiteral("Purchase Order Related Tables"));
    cmd_costCenter = button(tables, "cmd_costCenter");
    cmd_msgVendor = button(tables, "cmd_msgVendor");
    cmd_POterms = button(tables, "cmd_POterms");
    cmd_shipVia = button(tables, "cmd_shipVia");
    cmd_shipID = button(tables, "cmd_shipID");
    cmd_vendor = button(tables, "cmd_vendor");
    auto *tableGrid = new QGridLayout(tables);
    tableGrid->addWidget(cmd_costCenter, 0, 0);
    tableGrid->addWidget(cmd_msgVendor, 0, 1);
    tableGrid->addWidget(cmd_POterms, 1, 0);
    tableGrid->addWidget(cmd_shipVia, 1, 1);
    tableGrid->addWidget(cmd_shipID, 2, 0);
    tableGrid->addWidget(cmd_vendor, 2, 1);
    auto *tablesLayout = new QVBoxLayout(tablesPage);
    tablesLayout->addWidget(tables);
    tablesLayout->addStretch();
}

// The captions of this page are written here and have no entry in setSettingCaptions. That is also
// why its two number boxes carry a fixed caption in m_numberBoxes instead of a label.
void frm_configureCorvane::buildWebPage()
{
    auto *page = new QWidget;
    tab_configure->addTab(page, QStringLiteral("IIS Help Desk Interface"));
    auto *settings = frame(page, "fra_webSettings", QStringLiteral("Settings"));
    lbl_CVwebSessionLength = label(settings, "lbl_CVwebSessionLength", QStringLiteral("Session Length (minutes)"));
    // Five characters leave room for 99999; checkNumberBox brings a value above 1440 down to 1440.
    txt_CVwebSessionLength = textBox(settings, "txt_CVwebSessionLength", 5);
    lbl_CVwebDueDateAdd = label(settings, "lbl_CVwebDueDateAdd", QStringLiteral("Suggested Due Date Offset"));
    txt_CVwebDueDateAdd = textBox(settings, "txt_CVwebDueDateAdd", 4);
    lbl_CVwebExitUrl = label(settings, "lbl_CVwebExitUrl", QStringLiteral("Exit URL (http://intranet.example.com)"));
    txt_CVwebExitUrl = textBox(settings, "txt_CVwebExitUrl", 255);
    lbl_CVwebFromEmail = label(settings, "lbl_CVwebFromEmail", QStringLiteral("From Email (helpdesk@example.com)"));
    txt_CVwebFromEmail = textBox(settings, "txt_CVwebFromEmail", 50);
    lbl_CVwebHDmessage = label(settings, "lbl_CVwebHDmessage",
                               QStringLiteral("Help Desk Message (displayed after user login) -- HTML Tags OK"));
    txt_CVwebHDmessage = named(new QPlainTextEdit(settings), "txt_CVwebHDmessage");
    txt_CVwebHDmessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *grid = new QGridLayout(settings);
    grid->addWidget(lbl_CVwebSessionLength, 0, 0);
    grid->addWidget(txt_CVwebSessionLength, 0, 1);
    grid->addWidget(lbl_CVwebDueDateAdd, 1, 0);
    grid->addWidget(txt_CVwebDueDateAdd, 1, 1);
    grid->addWidget(lbl_CVwebExitUrl, 2, 0);
    grid->addWidget(txt_CVwebExitUrl, 2, 1);
    grid->addWidget(lbl_CVwebFromEmail, 3, 0);
    grid->addWidget(txt_CVwebFromEmail, 3, 1);
    grid->addWidget(lbl_CVwebHDmessage, 4, 0, 1, 2);
    grid->addWidget(txt_CVwebHDmessage, 5, 0, 1, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(settings);
}

// Runs once from the constructor, before ShowMe names a record source, and after m_numberBoxes is
// filled, since the closing loop binds what that list holds. The colour boxes and the logo are not
// bound; their handlers write the fields themselves.
void frm_configureCorvane::bindControls()
{
    ctl::Bindings &b = bindings();
    b.bindCheck(chk_CVAllowDataSheet, QStringLiteral("CVAllowDataSheet"));
    b.bindCheck(chk_CVauditAllocate, QStringLiteral("CVauditAllocate"));
    b.bindCheck(chk_CVauditDelete, QStringLiteral("CVauditDelete"));
    b.bindCheck(chk_CVallowEventEdit, QStringLiteral("CVallowEventEdit"));
    b.bindText(txt_POCompanyName, QStringLiteral("POCompanyName"));
    b.bindText(txt_POCompanyAdd1, QStringLiteral("POCompanyAdd1"));
    b.bindText(txt_POCompanyAdd2, QStringLiteral("POCompanyAdd2"));
    b.bindText(txt_POCompanyAdd3, QStringLiteral("POCompanyAdd3"));
    b.bindText(txt_POCompanyPhone, QStringLiteral("POCompanyPhone"));
    b.bindText(txt_POCompanyFax, QStringLiteral("POCompanyFax"));
    b.bindText(txt_POTaxExemptNo, QStringLiteral("POTaxExemptNo"));
    // Bound as a number, but absent from m_numberBoxes: leaving it neither runs checkNumberBox's
    // checks nor insists on a value.
    b.bindNumber(txt_PODefaultTax, QStringLiteral("PODefaultTax"));
    b.bindDropDown(cmb_CVpoXMLFile, QStringLiteral("CVpoXMLFile"));
    b.bindText(txt_CVwebExitUrl, QStringLiteral("CVwebExitUrl"));
    b.bindText(txt_CVwebFromEmail, QStringLiteral("CVwebFromEmail"));
    b.bindNote(txt_CVwebHDmessage, QStringLiteral("CVwebHDmessage"));
    for (const NumberBox &n : m_numberBoxes)
        b.bindNumber(n.box, n.column);
}

// Needs the open row, so ShowMe calls it after refresh(). Boxes are emptied before they are
// filled, so a second call would not double the entries.
void frm_configureCorvane::fillSettingCombos()
{
    // This array and the one below run in parallel: position i in one belongs to position i in the
    // other, and the loop further down counts to 5. A new colour box means changing all three, and
    // the constructor's table as well.
    ctl::ColorCombo *const boxes[] = {cmb_CVsftFlagColor, cmb_CVeventWarnColor, cmb_CVeventLateColor, cmb_CVpoWarnColor,
                                      cmb_CVpoLateColor};
    const char *const columns[] = {"CVsftFlagColor", "CVeventWarnColor", "CVeventLateColor", "CVpoWarnColor",
                                   "CVpoLateColor"};
    for (ctl::ColorCombo *box : boxes)
        box->clear();
    for (long colour : palette())
        for (ctl::ColorCombo *box : boxes)
            box->addColor(colour);
    // A Null column, or a colour the palette does not hold, leaves the box without a
    // selection; Change/Close then leaves the session's colour as it is.
    for (int i = 0; i < 5; ++i) {
        boxes[i]->setCurrentIndex(-1);
        // Guarded for each column separately: one that cannot be read leaves its own box
        // unselected, and the loop goes on to the next colour.
        try {
            const QVariant stored = dataControl().recordset().value(QLatin1String(columns[i]));
            if (!db::isNull(stored))
                boxes[i]->setSelectedColor(long(stored.toLongLong()));
        } catch (const db::Error &) {
        }
    }
    cmb_CVpoXMLFile->clear();
    cmb_CVpoXMLFile->addItem(QStringLiteral("Portrait"));
    cmb_CVpoXMLFile->addItem(QStringLiteral("Landscape"));
    // The items came after the row was shown: show the stored layout again.
    if (ctl::FieldBinding *layout = bindings().bindingOf(cmb_CVpoXMLFile))
        layout->refresh();
}

// Replaces the captions with those of the session's translation recordset, looked up by table and
// field name. Labels and buttons are handled, check boxes being buttons too; a control of another
// kind would be passed over without notice. The label texts set here also end up in the
// required-field messages.
void frm_configureCorvane::setSettingCaptions()
{
    struct Caption {
        QWidget *control;
        const char *table;
        const char *field;
    };
    const Caption captions[] = {
        {cmd_location, "location", "location"},
        {cmd_department, "department", "department"},
        {lbl_softwareFlagColor, "cvInit", "CVsftFlagColor"},
        {cmd_periphClass, "periphClass", "periphClass"},
        {cmd_sftCategory, "sftCategory", "sftCategory"},
        {cmd_docType, "docType", "docType"},
        {cmd_mediaType, "mediaType", "mediaType"},
        {lbl_CVeventWarnColor, "cvInit", "CVeventWarnColor"},
        {lbl_CVeventLateColor, "cvInit", "CVeventLateColor"},
        {cmd_eventType, "eventType", "eventType"},
        {cmd_eventPriority, "eventPriority", "eventPriority"},
        {lbl_POCompanyName, "cvInit", "POCompanyName"},
        {lbl_POCompanyAdd1, "cvInit", "POCompanyAdd1"},
        {lbl_POCompanyAdd2, "cvInit", "POCompanyAdd2"},
        {lbl_POCompanyAdd3, "cvInit", "POCompanyAdd3"},
        {lbl_POCompanyPhone, "cvInit", "POCompanyPhone"},
        {lbl_POCompanyFax, "cvInit", "POCompanyFax"},
        {lbl_POTaxExemptNo, "cvInit", "POTaxExemptNo"},
        {lbl_PODefaultTaxRate, "cvInit", "PODefaultTax"},
        {lbl_CVpoWarnColor, "cvInit", "CVpoWarnColor"},
        {lbl_CVpoLateColor, "cvInit", "CVpoLateColor"},
        {cmd_costCenter, "costCenter", "costCenter"},
        {cmd_shipVia, "shipVia", "shipVia"},
        {cmd_msgVendor, "msgVendor", "msgVendor"},
        {cmd_shipID, "tbl_shipTo", "shipID"},
        {cmd_POterms, "poTerms", "poTerms"},
        {cmd_vendor, "vendor", "vendor"},
        {chk_CVAllowDataSheet, "cvInit", "CVAllowDataSheet"},
        {chk_CVauditAllocate, "cvInit", "CVAuditAllocate"},
        {chk_CVauditDelete, "cvInit", "CVauditDelete"},
        {lbl_CVEventWarnDays, "cvInit", "CVEventWarnDays"},
        {lbl_CVEventLateDays, "cvInit", "CVEventLateDays"},
        {lbl_CVPoWarnDays, "cvInit", "CVPoWarnDays"},
        {lbl_CVPoLateDays, "cvInit", "CVPoLateDays"},
        {lbl_CVLineItemDropDownDays, "cvInit", "CVLineItemDropDownDays"},
        {lbl_CVcompanyLogo, "cvInit", "CVcompanyLogo"},
        {lbl_CVpoXMLFile, "cvInit", "CVpoXMLFile"},
        {chk_CVallowEventEdit, "cvInit", "CVallowEventEdit"},
    };
    for (const Caption &c : captions) {
        const QString caption = bas_cvSQL::getFieldCaption(m_session.translationRs, QLatin1String(c.table), QLatin1String(c.field));
        if (auto *l = qobject_cast<QLabel *>(c.control))
            l->setText(caption);
        else if (auto *b = qobject_cast<QAbstractButton *>(c.control))
            b->setText(caption);
    }
}

// Within this class the name hides QWidget::palette(), so an unqualified palette() means this list
// of colour numbers. The list is built at the first call and shared from then on. Its order is the
// order of the entries in the colour boxes, and the numbers are what a pick writes into the row.
const QList<long> &frm_configureCorvane::palette()
{
    static const QList<long> colours{16777215, 65535,    8454143,  13828093, 255,     9999871,  14211071,
                                     16733024, 16752551, 16770792, 3538741,  9699219, 15138790};
    return colours;
}

// Hands back the window already loaded, with whatever is being edited in it, or else a new one
// that has not been loaded or shown: the caller goes on to ShowMe. The window owns itself through
// WA_DeleteOnClose, so the reference is good until it is closed and must not be deleted. A closed
// window has lost its name and is not found again here.
frm_configureCorvane &frm_configureCorvane::open(frm_control &session)
{
    if (auto *loaded = qobject_cast<frm_configureCorvane *>(ctl::findForm(WindowName)))
        return *loaded;
    auto *window = new frm_configureCorvane(session);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return *window;
}

// The first call loads and lays out the window; later calls just show it again, leaving pending
// edits and the chosen page alone.
void frm_configureCorvane::ShowMe()
{
    if (m_shown) {
        shell_workspace::show(m_session, *this, m_frame);
        return;
    }
    shell_workspace::place(m_session, *this, m_frame);
    bas_cvSQL::loadFormLayout(m_session, *this);
    try {
        // The connection and the query have to be in place before refresh() runs, and the combos
        // read the row that refresh() opens.
        dataControl().setConnectionString(m_session.dbConn.connectionString());
        dataControl().setRecordSource(QStringLiteral("SELECT * FROM CVinit"));
        dataControl().refresh();
        fillSettingCombos();
        setSettingCaptions();
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(errorText(e), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        // Nothing can be edited without the row, so the window closes. As open() set
        // WA_DeleteOnClose, this also leads to its deletion, and a caller must not count on the
        // reference after a failed load.
        unloadMe();
        return;
    }
    // Takes the picture the session already holds instead of reading the row again. It also
    // becomes m_logo, so Change/Close hands the same picture back when the logo was not touched.
    showLogo(m_session.state.pic_companyLogo);
    tab_configure->setCurrentIndex(0);
    tab_po->setCurrentIndex(0);
    // Set once the load has succeeded; from here on ShowMe takes the short way at its top.
    m_shown = true;
    // The controls of pages not shown yet take their final sizes only once polished.
    for (QWidget *w : findChildren<QWidget *>())
        w->ensurePolished();
    fitToWorkspace();
    shell_workspace::show(m_session, *this, m_frame);
    // Shown, the frame has its title bar and borders, which the workspace must hold too.
    fitToWorkspace();
    // Resizing the workspace now reaches eventFilter, which fits the window anew. Qt drops the
    // filter by itself when this window is destroyed.
    if (m_frame && m_frame->mdiArea())
        m_frame->mdiArea()->viewport()->installEventFilter(this);
}

void frm_configureCorvane::fitToWorkspace()
{
    // One size, as a window with a fixed border has: the pages whole where the room
    // allows, else as much as the workspace (or the screen) shows, the pages scrolling
    // and the buttons staying in view.
    QSize room = screen()->availableGeometry().size();
    QMdiArea *area = m_frame ? m_frame->mdiArea() : nullptr;
    if (area) {
        // The frame's contents margins are its title bar and borders. Taking them off gives the
        // room left for this window itself; they are added back when the frame is sized below.
        const QMargins decoration = m_frame->contentsMargins();
        room = area->viewport()->size().shrunkBy(decoration);
    }
    // Height is looked at first, because the width added for a vertical bar can be what makes a
    // horizontal one necessary.
    QSize wanted = sizeHint();
    // A scroll bar takes room of its own beside the pages.
    if (wanted.height() > room.height())
        wanted.rwidth() += m_pages->verticalScrollBar()->sizeHint().width();
    if (wanted.width() > room.width())
        wanted.rheight() += m_pages->horizontalScrollBar()->sizeHint().height();
    // With 16-pixel bars, a wish of 700 x 900 in a room of 800 x 600 becomes 716 wide and is cut
    // to 716 x 600. In a room 710 wide, 716 no longer fits, a horizontal bar is allowed for as
    // well, and the result is 710 x 600.
    setFixedSize(wanted.boundedTo(room));
    // Outside a workspace the window keeps its position; just its size has been set.
    if (!area)
        return;
    m_frame->resize(size().grownBy(m_frame->contentsMargins()));
    // Where the workspace holds it whole: a frame restored to, or left at, a place
    // partly outside it comes back in, its title bar first.
    const QRect inside = area->viewport()->rect();
    QPoint at = m_frame->pos();
    // In a workspace 800 wide, a frame 716 wide at x = 200 moves to 84, the last place where it
    // fits. Were it 900 wide, the inner result would be -100, and the outer qMax makes that 0, so
    // the left edge stays visible.
    at.setX(qMax(0, qMin(at.x(), inside.width() - m_frame->width())));
    at.setY(qMax(0, qMin(at.y(), inside.height() - m_frame->height())));
    m_frame->move(at);
}

// Changes the display and m_logo, not the row: callers write the field first and call this once
// that has worked. Change/Close later passes m_logo to the session. A null picture stands for no
// logo.
void frm_configureCorvane::showLogo(const QPixmap &picture)
{
    m_logo = picture;
    if (picture.isNull())
        pic_CVcompanyLogo->clear();
    else
        pic_CVcompanyLogo->setPixmap(picture);
    // Paints at once instead of waiting for the event loop to get round to it.
    pic_CVcompanyLogo->repaint();
}

void frm_configureCorvane::cmd_Browse_Click()
{
    ctl::MessageService &messages = m_session.ctx.messages;
    const std::optional<QString> file = messages.openFile(QString(), QStringLiteral("Bitmap File (*.bmp)|*.bmp"));
    // The dialog was cancelled: the row and the picture shown stay as they are.
    if (!file)
        return;
    // The file dialog lists bitmaps whatever the letter case of their ending, so the
    // ending is accepted in any case too.
    if (!file->endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        messages.msgBox(QStringLiteral("You must select a Bitmap File (*.bmp)"), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
        return;
    }
    try {
        db::Field logo = dataControl().recordset().field(QStringLiteral("CVcompanyLogo"));
        // A file no logo can be is refused before a byte of it is read; one that is
        // missing or no file is the transfer's error.
        if (const QFileInfo info(*file); info.isFile())
            checkLogoFileSize(info.size());
        // Kept so that the row can be put back if the bytes loaded next turn out not to be a
        // picture.
        const QVariant before = logo.value();
        bas_blob::fileToBlob(*file, logo, LogoThreshold);
        // Shown from the bytes the row now holds, as the settings load shows them. A
        // file that is no bitmap must not be saved as the logo, where every printed
        // order and report would meet it.
        QPixmap picture;
        try {
            picture = logoPicture(logo.value().toByteArray(), "BMP");
        } catch (const db::Error &) {
            // The field already holds the new bytes at this point, and a later Change/Close would
            // save them. The old value goes back in, then the error travels on to the outer
            // handler, which reports it.
            logo.setValue(before);
            throw;
        }
        // Reached when both the transfer and the decoding have worked, so the picture on screen
        // and the bytes in the row belong together.
        showLogo(picture);
    } catch (const db::Error &e) {
        messages.msgBox(errorText(e), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
    }
}

// Puts Null into the pending row, and clears the picture once that has worked. As with a new logo,
// the database changes at Change/Close, and Cancel takes it back.
void frm_configureCorvane::cmd_clearLogo_Click()
{
    try {
        dataControl().recordset().field(QStringLiteral("CVcompanyLogo")).setValue(QVariant());
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(errorText(e), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }
    showLogo(QPixmap());
}

void frm_configureCorvane::cmd_importUserList_Click()
{
    bas_domainUsers::importDomainUsers(m_session, *this, *lbl_importing);
}

// Saves in a strict order: check the boxes, commit the edits, update the row, read the saved
// values back, and then fill the session. A failure at one of the steps before the last returns
// early, so the session does not take over settings that were not stored.
void frm_configureCorvane::cmd_close_Click()
{
    // A number box left empty or holding no number is refused here as when it is left.
    for (const NumberBox &n : m_numberBoxes) {
        // Stops at the first box that fails, so the user gets one message at a time and the focus
        // returns to that box.
        if (!checkNumberBox(*n.box))
            return;
    }
    // The numbers as saved, not as the boxes show them in the locale: the session
    // holds them as the settings load gives them.
    static const char *const savedColumns[] = {"PODefaultTax",    "POTaxExemptNo",   "CVPoLateDays",          "CVPoWarnDays",
                                               "CVEventLateDays", "CVEventWarnDays", "CVLineItemDropDownDays"};
    // Filled in the order of savedColumns; the loop further down relies on the same index naming
    // column and value.
    QVariantList saved;
    try {
        // A control still being edited may hold text its binding has not written yet. This comes
        // before blanksToNull so that what was just typed is covered by it too.
        commitPendingEdits();
        db::Recordset &row = dataControl().recordset();
        bas_cvFunctions::blanksToNull(row);
        row.update();
        for (const char *column : savedColumns)
            saved << row.value(QLatin1String(column));
    } catch (const db::Error &e) {
        // Button2 makes No the default, so pressing Enter keeps the form open with the edits in
        // it. Yes closes the form; either way the session is left as it was.
        const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
            errorText(e) + QStringLiteral("\n\nDo you wish to cancel this update and close the form?"), ctl::MsgButtons::YesNo,
            ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2);
        if (answer == ctl::MsgAnswer::Yes)
            unloadMe();
        return;
    }
    SessionState &state = m_session.state;
    // The session keeps colours as decimal text: 255 becomes "255". Without a selection the target
    // is not touched.
    auto copyColour = [](ctl::ColorCombo *box, QString &target) {
        if (const std::optional<long> colour = box->selectedColor())
            target = QString::number(*colour);
    };
    copyColour(cmb_CVeventLateColor, state.txt_late);
    copyColour(cmb_CVeventWarnColor, state.txt_warn);
    copyColour(cmb_CVpoLateColor, state.txt_poLate);
    copyColour(cmb_CVpoWarnColor, state.txt_poWarn);
    copyColour(cmb_CVsftFlagColor, state.txt_sftFlag);
    for (int i = 0; i < saved.size(); ++i)
        m_session.takeSetting(QLatin1String(savedColumns[i]), saved[i]);
    // The session holds these switches as the texts "1" and "0", not as booleans.
    auto checked = [](const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    state.chk_CVauditAllocate = checked(chk_CVauditAllocate);
    state.chk_CVauditDelete = checked(chk_CVauditDelete);
    state.chk_CVAllowDataSheet = checked(chk_CVAllowDataSheet);
    state.pic_companyLogo = m_logo;
    // An empty text means that no layout is selected; the session then keeps the one it has.
    if (!cmb_CVpoXMLFile->currentText().isEmpty())
        state.txt_poXMLFile = cmb_CVpoXMLFile->currentText();
    state.chk_CVallowEventEdit = checked(chk_CVallowEventEdit);
    unloadMe();
}

// Discards the pending row as a whole, with typed text, picked colours and the logo. An error
// while doing so is ignored on purpose of closing: the window goes away even when there is no row
// to cancel.
void frm_configureCorvane::cmd_cancel_Click()
{
    try {
        dataControl().recordset().cancelUpdate();
    } catch (const db::Error &) {
    }
    unloadMe();
}

// Closing the frame closes this window inside it, so both branches arrive at closeEvent. Closing
// just the inner window would not be the same as closing its frame.
void frm_configureCorvane::unloadMe()
{
    if (m_frame)
        m_frame->close();
    else
        close();
}

// Gives null for a control that is not a number box, and for a null pointer as well, since the
// entries hold real boxes. previewKeyPress depends on that when nothing has the focus.
const frm_configureCorvane::NumberBox *frm_configureCorvane::numberBoxOf(const QObject *box) const
{
    for (const NumberBox &n : m_numberBoxes)
        if (n.box == box)
            return &n;
    return nullptr;
}

// The due date box has no label in its entry, so its message reads "Suggested Due Date Offset is a
// required field."
QString frm_configureCorvane::requiredText(const QLineEdit *box) const
{
    const NumberBox *n = numberBoxOf(box);
    const QString caption = n && n->label ? n->label->text() : (n ? n->caption : QString());
    return caption + QStringLiteral(" is a required field.");
}

// True means the box may be left. Controls outside m_numberBoxes pass unchecked; an empty box or
// one that validateField turns down gives false and gets the focus back. Both eventFilter and
// Change/Close rely on this answer, so the rules are the same on either way out.
bool frm_configureCorvane::checkNumberBox(QLineEdit &box)
{
    const NumberBox *n = numberBoxOf(&box);
    if (!n)
        return true;
    auto keepFocus = [this, &box] {
        // The box's page is brought forward so that the box can take the focus back.
        for (QWidget *w = &box; w && w != this; w = w->parentWidget()) {
            // A page's parent is the tab widget's inner stack, and the tab widget is the parent of
            // that, hence two steps up. From txt_cvPoLateDays the climb first meets its page in
            // tab_po and selects index 1, then meets tab_po in tab_configure and selects index 3.
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
                const int page = tabs->indexOf(w);
                if (page >= 0)
                    tabs->setCurrentIndex(page);
            }
        }
        QPointer<QLineEdit> target = &box;
        // Put off until the events in progress are done: this can run in the middle of a focus
        // change, which would otherwise carry the focus on to the next control. The box is both
        // context and guarded pointer, so nothing runs if it is deleted first.
        QTimer::singleShot(0, target, [target] {
            target->setFocus(Qt::OtherFocusReason);
            target->selectAll();
        });
    };
    if (box.text().isEmpty()) {
        m_session.ctx.messages.msgBox(requiredText(&box), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        keepFocus();
        return false;
    }
    bool cancel = false;
    // Reports through cancel, which therefore has to start as false.
    bas_cvFunctions::validateField(m_session, box, QStringLiteral("number"), cancel);
    if (cancel) {
        keepFocus();
        return false;
    }
    if (n->sessionLength) {
        const std::optional<double> minutes = bas_cvFunctions::toNumber(box.text());
        // A session length of 2000 is replaced by 1440 without a message, and the box still counts
        // as valid. When called as the box is left, this happens before the binding writes the
        // value.
        if (minutes && *minutes > LongestWebSession)
            box.setText(QString::number(LongestWebSession));
    }
    return true;
}

// Does three things: refits the window when the workspace changes size, selects the text of a box
// that gets the focus, and checks a number box as it is left. What is not held back here goes on
// to the base class.
bool frm_configureCorvane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_frame && m_frame->mdiArea() && watched == m_frame->mdiArea()->viewport()) {
        fitToWorkspace();
        // False lets the viewport handle its own resize as usual.
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto *line = qobject_cast<QLineEdit *>(watched)) {
            QPointer<QLineEdit> box = line;
            // Selecting right away would be undone by the mouse: the press that brings the focus
            // sets the cursor after this event. Run from the event loop, the selection comes last.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            // Stays the first to see the box being left, ahead of its binding.
            if (numberBoxOf(line)) {
                // Qt calls the filter installed last before the others, so taking this one off and
                // putting it on again moves it to the front each time the box gets the focus.
                line->removeEventFilter(this);
                line->installEventFilter(this);
            }
        } else if (auto *note = qobject_cast<QPlainTextEdit *>(watched)) {
            QPointer<QPlainTextEdit> box = note;
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
    } else if (event->type() == QEvent::FocusOut) {
        auto *line = qobject_cast<QLineEdit *>(watched);
        const auto *focus = static_cast<QFocusEvent *>(event);
        // Opening a popup such as the context menu, or switching to another window, does not count
        // as leaving the box, so a half-typed number is not complained about then.
        if (line && numberBoxOf(line) && focus->reason() != Qt::PopupFocusReason
            && focus->reason() != Qt::ActiveWindowFocusReason) {
            // Qt has already moved the application's focus when the box hears of losing it, so
            // this is the control being entered, or null if there is none.
            QWidget *next = QApplication::focusWidget();
            // A control without this property gives an invalid value and is treated as one that
            // causes the check; just an explicit false skips it.
            const QVariant causes = next ? next->property("causesValidation") : QVariant();
            // Change/Close checks every box itself; Cancel checks nothing.
            const bool skip = next == cmd_close || (causes.isValid() && !causes.toBool());
            if (!skip && !checkNumberBox(*line))
                return true;
        }
    }
    return ctl::RecordWindow::eventFilter(watched, event);
}

// Sees a key before the focused control does. Setting keyAscii to 0 marks the key as used up,
// which is also how detailKeyPress tells that it has dealt with one.
void frm_configureCorvane::previewKeyPress(int &keyAscii, const QKeyEvent &)
{
    // Esc cancels, as the Cancel button does.
    if (keyAscii == 27) {
        keyAscii = 0;
        cmd_cancel_Click();
        return;
    }
    // Enter moves on to the next control except in the message box.
    bas_cvFunctions::detailKeyPress(m_session, keyAscii, nullptr);
    if (keyAscii == 0)
        return;
    // Having no focused control is fine here: numberBoxOf answers null and the key is left alone.
    if (const NumberBox *n = numberBoxOf(focusWidget())) {
        // A number just typed is stepped, not the one the row held before it.
        if (keyAscii == 43 || keyAscii == 45) {
            if (ctl::FieldBinding *binding = bindings().bindingOf(n->box))
                binding->tryCommit();
        }
        bas_cvFunctions::stepFieldByKey(keyAscii, n->column, QStringLiteral("number"), &dataControl());
    }
}

// Change/Close, Cancel and the title bar's close button all end here, so the layout is saved
// whichever way the window is left, and while it still has its name.
void frm_configureCorvane::closeEvent(QCloseEvent *event)
{
    bas_cvSQL::saveFormLayout(m_session, *this);
    // Unloaded: no longer found by its name while it waits to be deleted.
    setObjectName(QString());
    ctl::RecordWindow::closeEvent(event);
}
