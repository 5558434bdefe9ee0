/*
 * Lists SftProductItem rows and inserts one spiAllocated row for each selected item, paired with
 * the tag held by the computer window. ShowMe is the entry: it checks the tag, makes the filter
 * dialog, restores the layout and stays in the modal loop. Activation or showing then fills the
 * list through ListBoxSource, which header clicks and refillFromFilter call again. listSort,
 * lastListIndex and lastTopIndex carry the order and position from one fill to the next.
 * m_computer is a guarded pointer, so it turns null if that window is destroyed.
 */
#include "frm_allocateSft.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_filter.h"
#include "bas_cvSQL.h"
#include "bas_listBox.h"
#include "calendar_popup.h"
#include "connection.h"
#include "error.h"
#include "frm_compDetail.h"
#include "frm_control.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "pictures.h"
#include "waiting.h"
#include "window_registry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace software {

namespace {

// Passed to the fill, the sort and the width saving alike, so a column width is stored under the
// same table name the list is loaded with.
const QString Table = QStringLiteral("SftProductItem");
constexpr int HelpContext = 1007;

}

frm_allocateSft::frm_allocateSft(frm_control &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QLatin1String(WindowName));
    setWindowTitle(QStringLiteral(" Allocate Software"));
    // A twip is 1/1440 inch, so the smallest size is about 4.2 by 1.7 inches before conversion to
    // pixels.
    setMinimumSize(ctl::CalendarPopup::twipsToPixels(6050), ctl::CalendarPopup::twipsToPixels(2400));

    ctList1 = new ctl::ListControl(this);
    ctList1->setObjectName(QStringLiteral("ctList1"));
    ctList1->setMultiSelect(true);
    lbl_listInfo = new QLabel(QStringLiteral("updating list..."), this);
    lbl_listInfo->setObjectName(QStringLiteral("lbl_listInfo"));
    lbl_listInfo->setAlignment(Qt::AlignCenter);
    using lists::buttons::commandButton;
    using lists::buttons::pictureButton;
    cmd_addFilters = pictureButton(this, "cmd_addFilters", QStringLiteral("Add Filters"), QStyle::SP_FileDialogContentsView);
    cmd_removeFilters = pictureButton(this, "cmd_removeFilters", QStringLiteral("Remove Filters"),
                                      QStyle::SP_DialogResetButton);
    cmd_removeFilters->setEnabled(false);
    cmd_help = pictureButton(this, "cmd_help", QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    cmd_help->setIcon(ctl::helpIcon());
    cmd_allocate = commandButton(this, "cmd_allocate", QStringLiteral("&Allocate"));
    cmd_cancel = commandButton(this, "cmd_cancel", QStringLiteral("&Cancel"));

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(lbl_listInfo);
    top->addWidget(cmd_addFilters);
    top->addWidget(cmd_removeFilters);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmd_help);
    bottom->addStretch();
    bottom->addWidget(cmd_allocate);
    bottom->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ctList1, 1);
    layout->addLayout(bottom);

    // Both values are noted on each move so that ListBoxSource can put the selection and the
    // scroll position back after a refill.
    connect(ctList1, &ctl::ListControl::selectionMoved, this, [this](int row) {
        lastListIndex = row;
        lastTopIndex = ctList1->topRow();
    });
    connect(ctList1, &ctl::ListControl::keyTyped, this, [this](int key, int shift) {
        bas_listBox::listKeySearch(key, shift, *ctList1, lastTopIndex, lastListIndex);
    });
    // With no row selected the key does nothing, whereas the Allocate button would report the
    // empty selection and close the dialog.
    connect(ctList1, &ctl::ListControl::keyDown, this, [this](int key, int) {
        if (key == 13 && ctList1->selectedRow() != -1)
            cmd_allocate_Click();
    });
    // A double-click allocates the whole selection, not just the row under the mouse, because
    // cmd_allocate_Click walks all selected rows.
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1)
            cmd_allocate_Click();
    });
    connect(ctList1, &ctl::ListControl::headerClicked, this, [this](int column) { ctList1_HeaderClick(column); });
    connect(ctList1, &ctl::ListControl::columnResized, this, [this](int column, int width) {
        bas_listBox::saveColumnWidth(m_session, Table, ctList1->columnTitle(column), width);
    });
    // m_filter is null until ShowMe creates it, so both filter buttons do nothing before then.
    connect(cmd_addFilters, &QToolButton::clicked, this, [this] {
        if (m_filter)
            m_session.ctx.modals.runModal(*m_filter);
    });
    connect(cmd_removeFilters, &QToolButton::clicked, this, [this] {
        if (m_filter)
            m_filter->remove_filters();
    });
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(HelpContext); });
    connect(cmd_allocate, &QPushButton::clicked, this, [this] { cmd_allocate_Click(); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

frm_allocateSft::~frm_allocateSft() = default;

QAbstractButton *frm_allocateSft::removeFiltersButton()
{
    return cmd_removeFilters;
}

// The window is looked up by name only while m_computer is null, but its tag is read afresh on
// each call. ShowMe asks before opening and the allocation asks again, so a window or tag that
// went away in between is noticed. On an empty result the user has already been told, and callers
// just return.
QString frm_allocateSft::computerTag()
{
    if (!m_computer)
        m_computer = qobject_cast<frm_compDetail *>(ctl::findForm(QLatin1String(frm_compDetail::WindowName)));
    const QString tag = m_computer ? m_computer->compTag() : QString();
    if (tag.isEmpty())
        m_session.ctx.messages.msgBox(QStringLiteral("There is no computer to allocate the software to. Open the "
                                                     "computer in its window and give it a tag, then allocate again."),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    return tag;
}

void frm_allocateSft::ShowMe()
{
    if (computerTag().isEmpty())
        return;
    // The filter dialog has to exist before the modal loop starts, because the first fill takes
    // its conditions from filterRows.
    m_filter = new frm_listFilter(m_session, this, this);
    m_filter->ShowMe(QStringLiteral("sftProductItem"), QStringLiteral("allocateList"));
    bas_cvSQL::loadFormLayout(m_session, *this);
    m_session.ctx.modals.runModal(*this);
    // Reached only once the dialog has closed, so the layout saved is the one the user left, after
    // Allocate and Cancel alike.
    bas_cvSQL::saveFormLayout(m_session, *this);
}

void frm_allocateSft::ListBoxSource()
{
    lbl_listInfo->setText(QStringLiteral("updating list..."));
    // Draws the text at once; the load below holds up the event loop, so an ordinary update would
    // show only after it.
    lbl_listInfo->repaint();
    // The default is stored in the member rather than used just once, so that a later header click
    // has a present order to work from.
    if (listSort.isEmpty())
        listSort = QStringLiteral(" ORDER BY spiTag");
    // The filter dialog's five rows alone: this list offers no option rows.
    const QString where = bas_cvFunctions::buildFilterWhere(m_session, m_filter ? m_filter->filterRows() : QStringList());
    QString sql;
    bas_listBox::loadListBox(m_session, *ctList1, Table, where,
                             bas_listBox::orderForEngine(m_session, listSort, QStringLiteral("spiTag"), Table), sql);
    // The dialog grows to show the user's columns of the items side by side.
    ctList1->widenToColumns();
    lbl_listInfo->setText(QString::number(ctList1->rowCount()) + QStringLiteral(" record(s)"));
    // The position can be restored only now that the rows exist.
    bas_listBox::restoreListIndex(*ctList1, lastListIndex);
    ctList1->setTopRow(lastTopIndex);
}

// The new order is derived from the clicked column and the present order. The top index goes back
// to 0 so that the reordered list shows its beginning.
void frm_allocateSft::ctList1_HeaderClick(int column)
{
    listSort = bas_listBox::sortByColumn(m_session, ctList1->columnTitle(column), Table, listSort);
    lastTopIndex = 0;
    ListBoxSource();
}

// Each statement stands on its own, as the computer list's assign mode writes its
// rows: what another workstation allocated meanwhile is simply passed over.
void frm_allocateSft::cmd_allocate_Click()
{
    ctl::MessageService &messages = m_session.ctx.messages;
    // Column 1 is the cell written as spiTagA below. Finding it empty counts as no selection, and
    // control then passes to the refill and accept at the end.
    if (ctList1->cellText(ctList1->selectedRow(), 1).isEmpty()) {
        messages.msgBox(QStringLiteral("No selection was made."));
    } else {
        // Taken once before the loop, so one run writes all its rows for the same computer.
        const QString compTag = computerTag();
        if (compTag.isEmpty())
            return;
        // Held in an optional so that the wait cursor can be ended before an error message appears
        // instead of at the end of the block.
        std::optional<ctl::WaitCursor> wait(std::in_place);
        const int rows = ctList1->rowCount();
        // With rows 2, 5 and 7 selected and 5 allocated already, 2 and 7 are written. If 5 is
        // refused for another reason, only 2 is written and 7 is not tried.
        for (int row = 0; row < rows; ++row) {
            if (!ctList1->isRowSelected(row))
                continue;
            try {
                m_session.dbConn.execute(QStringLiteral("INSERT INTO spiAllocated (spiTagA, compTagA) VALUES ('")
                                         + bas_cvFunctions::fixQuotes(ctList1->cellText(row, 1)) + QStringLiteral("','")
                                         + bas_cvFunctions::fixQuotes(compTag) + QStringLiteral("')"));
            } catch (const db::Error &e) {
                if (e.number() == db::err::DuplicateKey)
                    continue;
                wait.reset();
                messages.msgBox(e.description() + QStringLiteral("\n\n"), ctl::MsgButtons::OkOnly,
                                ctl::MsgIcon::Exclamation);
                return;
            }
        }
    }
    // The pointer is tested here because the path through the empty selection comes without a
    // fresh computerTag call.
    if (m_computer)
        m_computer->fill_list_compSoftware();
    accept();
}

// A list that has rows is left alone, so coming back from a message or the filter dialog keeps the
// selection. A filter that matches nothing leaves the list empty, and each later activation
// queries again.
void frm_allocateSft::fillWhenEmpty()
{
    if (ctList1->rowCount() <= 0)
        ListBoxSource();
}

bool frm_allocateSft::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        fillWhenEmpty();
    return QDialog::event(event);
}

void frm_allocateSft::showEvent(QShowEvent *event)
{
    // When showing and activation both occur, whichever comes second finds the rows and does
    // nothing.
    QDialog::showEvent(event);
    // Shown without being activated (by a window system that keeps the focus
    // elsewhere), the dialog still shows its items.
    fillWhenEmpty();
}

}
