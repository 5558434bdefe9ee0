/*
 * Lets the user rename the captions of a table's fields. The list is filled from the session's
 * shared translation recordset, while an edit is written straight to tbl_translation and then
 * patched into the one visible row. The shared recordset catches up when the Close button
 * requeries it, so until then it can lag behind the database. A caller gets the window from open()
 * and then calls ShowMe(), which names it, places it in the workspace and fills it; closeEvent
 * takes the name away again.
 */
#include "frm_fldTranslations.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "pictures.h"
#include "recordset.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using bas_cvFunctions::fixQuotes;
using db::FilterGuard;

// ShowMe gives the window this object name and open() searches for it, so the name marks a window
// as loaded.
const QString WindowName = QStringLiteral("frm_fldTranslations");

// The longest caption this window sets.
constexpr int CaptionLength = 25;

// The separator of the list's cells: a character no caption holds.
constexpr QChar CellSeparator(20);

// Each pair is a table name and the text shown for it. ShowMe joins the two with a semicolon into
// one drop-down entry and chosenTable reads the first part back, so a table name must not contain
// a semicolon.
const char *const Tables[][2] = {
    {"Computer", "Computers"},
    {"ComputerDisk", "Computer Disks"},
    {"DetectableSoftware", "Detectable Software"},
    {"Disposed", "Disposed Equipment"},
    {"Documentation", "Documentation"},
    {"Event", "Help Desk Tickets"},
    {"KnowledgeBase", "Knowledge Base"},
    {"Peripheral", "Peripherals"},
    {"PO", "Purchase Orders"},
    {"POLine", "Purchase Order Line Items"},
    {"sftLicense", "Software Licenses"},
    {"sftProductItem", "Software Assets"},
    {"tbl_shipTo", "Ship to Addresses"},
    {"tbl_user", "Users"},
    {"vendor", "Vendors/Manufacturers"},
};

// Fields that store a lookup value under another name than the lookup table's value
// column; a new caption for one is the lookup table's caption too.
const char *const LinkedFields[][2] = {
    {"spiMediaType", "mediaType"}, {"poMsgVendor", "msgVendor"}, {"poShipVia", "shipVia"},
    {"userDept", "department"},    {"poCostCenter", "costCenter"},
};


}

// Builds the controls and wires the signals but loads no data: the drop-down and the list stay
// empty until ShowMe.
frm_fldTranslations::frm_fldTranslations(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Database Field Translations"));
    lbl_selectTable = new QLabel(QStringLiteral("Select Table"), this);
    lbl_selectTable->setObjectName(QStringLiteral("lbl_selectTable"));
    cmb_table = new ctl::DropDown(this);
    cmb_table->setObjectName(QStringLiteral("cmb_table"));
    cmb_table->setPickOnly(true);
    cmb_table->setMinimumWidth(200);
    ctList1 = new ctl::ListControl(this);
    ctList1->setObjectName(QStringLiteral("ctList1"));
    // cmd_edit_Click joins the cells of a renamed row with this same character, so the two places
    // must agree.
    ctList1->setSeparator(CellSeparator);
    ctList1->addColumn(QStringLiteral("Translation"), 180, 1);
    ctList1->addColumn(QStringLiteral("Field"), 150, 2);
    ctList1->addColumn(QStringLiteral("Table"), 120, 3);
    ctList1->setMinimumSize(460, 300);
    cmd_edit = new QPushButton(QStringLiteral("Edi&t"), this);
    cmd_edit->setObjectName(QStringLiteral("cmd_edit"));
    cmd_edit->setAutoDefault(false);
    cmd_close = new QPushButton(QStringLiteral("&Close"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_help = new QPushButton(this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_help->setIcon(ctl::helpIcon());
    cmd_help->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(lbl_selectTable);
    top->addWidget(cmb_table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_edit);
    buttons->addWidget(cmd_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ctList1, 1);
    layout->addLayout(buttons);
    // Close is both the default and the cancel button.
    ctl::setDefaultButton(*this, cmd_close);
    ctl::setCancelButton(*this, cmd_close);

    // QComboBox raises activated for a user's choice and not for one made in code, which is why
    // ShowMe calls fillList itself after setting the first table.
    connect(cmb_table, &QComboBox::activated, this, [this] { fillList(); });
    connect(cmd_edit, &QPushButton::clicked, this, &frm_fldTranslations::cmd_edit_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_fldTranslations::cmd_close_Click);
    connect(cmd_help, &QPushButton::clicked, this, &frm_fldTranslations::cmd_help_Click);
    // The row number is dropped because cmd_edit_Click reads the list's current row itself.
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this](int) { cmd_edit_Click(); });
    connect(ctList1, &ctl::ListControl::listClicked, this, [this] { ctList1->setFocus(Qt::MouseFocusReason); });
}

frm_fldTranslations::~frm_fldTranslations() = default;

// A new window has no name until ShowMe runs, so ShowMe should follow before open() is called
// again. The reference is good only until the window closes, because WA_DeleteOnClose then deletes
// the window.
frm_fldTranslations &frm_fldTranslations::open(frm_control &session)
{
    if (auto *loaded = qobject_cast<frm_fldTranslations *>(ctl::findForm(WindowName)))
        return *loaded;
    auto *window = new frm_fldTranslations(session);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return *window;
}

// m_loaded tells the first call from a later one. A later call returns early, so the table entries
// are not added twice and the user's chosen table stays as it is.
void frm_fldTranslations::ShowMe()
{
    if (m_loaded) {
        lists::showInWorkspace(m_session, *this, m_frame, true);
        return;
    }
    setObjectName(WindowName);
    m_loaded = true;
    lists::placeInWorkspace(m_session, *this, m_frame, true);
    bas_cvSQL::loadFormLayout(m_session, *this);
    for (const auto &entry : Tables)
        cmb_table->addItem(QLatin1String(entry[0]) + QLatin1Char(';') + QLatin1String(entry[1]));
    cmb_table->setText(QStringLiteral("Computer"));
    lists::showInWorkspace(m_session, *this, m_frame, true);
    fillList();
}

// Gives column 0 of the chosen entry, the table name and not the text beside it: for "PO;Purchase
// Orders" that is "PO". The filter, the clash query and the clash message are built from it.
QString frm_fldTranslations::chosenTable() const
{
    return cmb_table->currentColumnText(0);
}

// Narrows the shared recordset to the chosen table, sorts it by caption and copies its rows into
// the list. The guard stands before setFilter because other windows look up captions in the same
// recordset, and a filter left on it would hide their rows.
void frm_fldTranslations::fillList()
{
    try {
        db::Recordset &rs = m_session.translationRs;
        ctl::WaitCursor wait;
        FilterGuard unfiltered(rs);
        rs.setFilter(QStringLiteral("ttTable = '") + fixQuotes(chosenTable()) + QLatin1Char('\''));
        rs.setSort(QStringLiteral("ttTranslation"));
        ctList1->removeAllRows();
        // The cells follow the column order of the constructor: 1 is the caption, 2 the field, 3
        // the table. cmd_edit_Click reads them back by these numbers.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            ctList1->addRowCells({rs.value(QStringLiteral("ttTranslation")).toString(),
                                  rs.value(QStringLiteral("ttField")).toString(),
                                  rs.value(QStringLiteral("ttTable")).toString()});
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
}

// Asks for a new caption, makes sure it is free, stores it and then updates the row. An empty
// answer, or one that differs from the present caption in letter case alone, ends the edit with
// nothing written.
void frm_fldTranslations::cmd_edit_Click()
{
    const int row = ctList1->currentRow();
    if (row < 0)
        return;
    const QString current = ctList1->cellText(row, 1);
    const QString field = ctList1->cellText(row, 2);
    const QString answer = m_session.ctx.messages.inputBox(QStringLiteral("Edit Translation"), QString(), current);
    if (answer.isEmpty() || answer.compare(current, Qt::CaseInsensitive) == 0)
        return;
    // Cut before the checks, so that the text compared is the text stored. An answer of 30
    // characters loses its last five, and two answers alike in their first 25 count as the same
    // caption.
    const QString caption = answer.left(CaptionLength);
    bool taken = false;
    // The rows on screen already carry the edits made since the list was filled. The edited row is
    // skipped, and the search stops at the first match.
    for (int other = 0; other < ctList1->rowCount() && !taken; ++other)
        taken = other != row && ctList1->cellText(other, 1).compare(caption, Qt::CaseInsensitive) == 0;
    try {
        // The list is filled from the session's translations, which are read again
        // only at Close: after an edit, choosing another table and coming back shows
        // the captions as they were. The table's rows are asked too, so that two
        // fields of a table never share a caption (lists, filters and sorting find a
        // field by its caption).
        if (!taken) {
            // The field's own row is left out of the query, so its present caption is no clash; a
            // single row found is enough. If the query fails the edit ends, since nothing is then
            // known about the caption being free.
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT ttField FROM tbl_translation WHERE (ttTable = '") + fixQuotes(chosenTable())
                        + QStringLiteral("' AND ttField <> '") + fixQuotes(field) + QStringLiteral("' AND ttTranslation = '")
                        + fixQuotes(caption) + QStringLiteral("')"),
                    m_session.dbConn);
            taken = !rs.eof();
        }
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
        return;
    }
    if (taken) {
        m_session.ctx.messages.msgBox(QStringLiteral("There is already a '") + caption
                                      + QStringLiteral("' description for one of the fields in the ") + chosenTable()
                                      + QStringLiteral(" table."));
        return;
    }
    try {
        db::Transaction transaction(m_session.dbConn);
        // The text stops inside the quoted caption, and each use adds the closing quote with its
        // own WHERE. With caption "Media" and field spiMediaType, the first statement sets
        // ttTranslation = 'Media' where ttField = 'mediaType' and the second does the same for
        // spiMediaType. Both belong to one transaction, so the linked captions cannot drift apart
        // when one update fails.
        const QString set = QStringLiteral("UPDATE tbl_translation SET ttTranslation = '") + fixQuotes(caption);
        for (const auto &linked : LinkedFields) {
            if (field.compare(QLatin1String(linked[0]), Qt::CaseInsensitive) == 0) {
                m_session.dbConn.execute(set + QStringLiteral("' WHERE (ttField = '") + QLatin1String(linked[1])
                                         + QStringLiteral("')"));
                break;
            }
        }
        // By the field name alone: a field that several tables share keeps one caption.
        m_session.dbConn.execute(set + QStringLiteral("' WHERE (ttField = '") + fixQuotes(field) + QStringLiteral("')"));
        transaction.commit();
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
        return;
    }
    // Reached only after the commit, so a refused caption does not appear in the list. The row is
    // rewritten where it stands and is not sorted again.
    ctList1->setRowText(row, QStringList{caption, field, ctList1->cellText(row, 3)}.join(CellSeparator));
}

// Requeries the shared translations so that the new captions become visible elsewhere, then
// closes. A failed requery is reported but does not keep the window open. closeEvent does no
// requery of its own.
void frm_fldTranslations::cmd_close_Click()
{
    try {
        ctl::WaitCursor wait;
        m_session.translationRs.requery();
    } catch (const db::Error &e) {
        showError(e.number(), e.description());
    }
    lists::closeInWorkspace(*this, m_frame);
}

void frm_fldTranslations::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1003);
}

// m_loaded makes the layout be saved once per load, and not at all for a window that ShowMe never
// loaded. The save comes before the name is cleared because the layout was also loaded under that
// name.
void frm_fldTranslations::closeEvent(QCloseEvent *event)
{
    if (m_loaded) {
        bas_cvSQL::saveFormLayout(m_session, *this);
        m_loaded = false;
        // Unloaded: no longer found by its name while it waits to be deleted.
        setObjectName(QString());
    }
    event->accept();
}

void frm_fldTranslations::showError(long number, const QString &description)
{
    m_session.ctx.messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description, ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Exclamation);
}
