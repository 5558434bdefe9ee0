/*
 * Shows the software items in an upper list and, under it, the computers to which the selected
 * item is allocated. The base window runs the upper list; the methods here that extend its fill,
 * click and selection handling call it first and then allocatedListBoxSource, which asks for the
 * current item again and reloads or empties ctList2. Assigning opens the computer list as a
 * picker, while unassigning deletes spiAllocated rows and refills the lower list. allocSort,
 * allocListIndex and allocTopIndex hold the lower list's order and position between fills.
 */
#include "frm_softwareList.h"

#include "bas_cvFunctions.h"
#include "bas_listBox.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace software {

namespace {

const QString NoSelection = QStringLiteral("No selection was made.");
const QString DeleteQuestion = QStringLiteral("Are you sure you wish to delete the selected item(s)?");
// Joined to the computer query so that its condition can test spiTagA, a column the Computer table
// does not supply.
const QString AllocationJoin = QStringLiteral(" INNER JOIN spiAllocated ON Computer.CompTag = spiAllocated.compTagA ");

// In a dialog, Qt lets Enter press an auto-default button; switching that off keeps a stray Enter
// from starting an assignment or a deletion.
QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}

// Runs as an argument of the base constructor, before this class's own members exist, so it may
// use constants only.
lists::ListDefinition frm_softwareList::spiListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QLatin1String(WindowName);
    // The filter dialog makes it "Software Asset List" when the window opens.
    d.caption = QStringLiteral("Software Assets");
    d.table = QStringLiteral("SftProductItem");
    d.defaultSort = QStringLiteral(" ORDER BY spiTag");
    d.filterTable = QStringLiteral("SftProductItem");
    d.filterKey = QStringLiteral("spiList");
    d.recordKind = QStringLiteral("Software Asset");
    // The full set is needed because the constructor renames the buttons of these commands,
    // Duplicate included.
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    d.recordWindow = QStringLiteral("frm_spiDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(8000, 4000);
    return d;
}

frm_softwareList::frm_softwareList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, spiListDefinition(), parent)
{
    // The base's widgets get second names first, because lbl_listInfo, cmd_add and cmd_delete,
    // unqualified, stand for the allocation list's widgets in this class. The qualified names
    // reach the base's own.
    lbl_spiListInfo = lists::ListWindow::lbl_listInfo;
    cmd_spiAddFilters = cmd_addFilters;
    cmd_spiRemoveFilters = cmd_removeFilters;
    cmd_spiDataSheetView = cmd_datasheetView;
    cmd_spiExportList = cmd_exportList;
    cmd_spiDuplicateRecord = cmd_duplicateRecord;
    cmd_spiAdd = lists::ListWindow::cmd_add;
    cmd_spiDelete = lists::ListWindow::cmd_delete;
    cmd_spiEdit = cmd_edit;
    const std::pair<QWidget *, const char *> renamed[] = {
        {lbl_spiListInfo, "lbl_spiListInfo"},     {cmd_spiAddFilters, "cmd_spiAddFilters"},
        {cmd_spiRemoveFilters, "cmd_spiRemoveFilters"}, {cmd_spiDataSheetView, "cmd_spiDataSheetView"},
        {cmd_spiExportList, "cmd_spiExportList"}, {cmd_spiDuplicateRecord, "cmd_spiDuplicateRecord"},
        {cmd_spiAdd, "cmd_spiAdd"},               {cmd_spiDelete, "cmd_spiDelete"},
        {cmd_spiEdit, "cmd_spiEdit"},
    };
    // The object names change as well, since the lower widgets take "lbl_listInfo", "cmd_add" and
    // "cmd_delete" further down and a lookup by name must stay unambiguous.
    for (const auto &[widget, name] : renamed)
        widget->setObjectName(QLatin1String(name));

    pic_selectedAsset = new QLabel(QStringLiteral("Selected Asset assigned to \u2193"), this);
    pic_selectedAsset->setObjectName(QStringLiteral("pic_selectedAsset"));
    pic_selectedAsset->setStyleSheet(QStringLiteral("color: blue"));
    ctList2 = new ctl::ListControl(this);
    ctList2->setObjectName(QStringLiteral("ctList2"));
    ctList2->setMultiSelect(true);
    lbl_listInfo = new QLabel(QStringLiteral("updating list..."), this);
    lbl_listInfo->setObjectName(QStringLiteral("lbl_listInfo"));
    cmd_add = commandButton(this, "cmd_add", QStringLiteral("A&ssign license to computer(s)"));
    cmd_delete = commandButton(this, "cmd_delete", QStringLiteral("&Delete"));

    // The item commands move from the bottom row to the row under the item list; the
    // bottom row keeps Help and Close and takes the allocation count and commands.
    auto *bottom = qobject_cast<QBoxLayout *>(bottomBar()->parent());
    auto *itemRow = new QHBoxLayout;
    itemRow->addWidget(pic_selectedAsset);
    itemRow->addStretch();
    for (QPushButton *b : {cmd_spiAdd, cmd_spiDelete, cmd_spiEdit}) {
        bottom->removeWidget(b);
        itemRow->addWidget(b);
    }
    // Positions are counted from the item count label, wherever the base put it. With the label at
    // index 3, the button row goes in at 4 and the allocation list at 5.
    const int afterCount = windowLayout()->indexOf(lbl_spiListInfo) + 1;
    windowLayout()->insertLayout(afterCount, itemRow);
    windowLayout()->insertWidget(afterCount + 1, ctList2, 1);
    bottomBar()->addWidget(lbl_listInfo);
    bottomBar()->addWidget(cmd_add);
    bottomBar()->addWidget(cmd_delete);

    connect(ctList2, &ctl::ListControl::listClicked, this, [this] { ctList2->setFocus(Qt::MouseFocusReason); });
    // Keeps the selection and scroll position for the next fill of the lower list, apart from
    // those of the item list.
    connect(ctList2, &ctl::ListControl::selectionMoved, this, [this](int row) {
        allocListIndex = row;
        allocTopIndex = ctList2->topRow();
    });
    // The whole selection is unassigned, not just the row double-clicked, and only after the
    // question in unassignSoftware.
    connect(ctList2, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1)
            unassignSoftware();
    });
    // With no computer selected the key does nothing, whereas the Delete button reports the
    // missing selection.
    connect(ctList2, &ctl::ListControl::keyDown, this, [this](int key, int) {
        if (key == 46 && ctList2->selectedRow() != -1)
            unassignSoftware();
    });
    connect(ctList2, &ctl::ListControl::keyTyped, this, [this](int key, int shift) {
        bas_listBox::listKeySearch(key, shift, *ctList2, allocTopIndex, allocListIndex);
    });
    // Sorting touches the lower list alone, so the item list keeps its selection. The top index
    // returns to 0 to show the start of the new order.
    connect(ctList2, &ctl::ListControl::headerClicked, this, [this](int column) {
        allocSort = bas_listBox::sortByColumn(this->session(), ctList2->columnTitle(column), QStringLiteral("Computer"), allocSort);
        allocTopIndex = 0;
        allocatedListBoxSource();
    });
    // The allocation list shows the computer list's columns, so its widths are theirs.
    connect(ctList2, &ctl::ListControl::columnResized, this, [this](int column, int width) {
        bas_listBox::saveColumnWidth(this->session(), QStringLiteral("Computer"), ctList2->columnTitle(column), width);
    });
    connect(cmd_add, &QPushButton::clicked, this, &frm_softwareList::assignSoftware);
    connect(cmd_delete, &QPushButton::clicked, this, &frm_softwareList::unassignSoftware);
    // Both stay disabled until allocatedListBoxSource finds a selected item.
    cmd_add->setEnabled(false);
    cmd_delete->setEnabled(false);
}

frm_softwareList::~frm_softwareList() = default;

// Reads column 1 of the selected row at the moment of the call and keeps no copy, so callers get
// the item as selected now.
QString frm_softwareList::currentItem() const
{
    return ctList1->cellText(ctList1->selectedRow(), 1);
}

// The items have to be filled first, because the lower list depends on which item is selected
// after that fill.
void frm_softwareList::ListBoxSource()
{
    lists::ListWindow::ListBoxSource();
    allocatedListBoxSource();
}

void frm_softwareList::allocatedListBoxSource()
{
    lbl_listInfo->setText(QStringLiteral("updating list..."));
    lbl_listInfo->repaint();
    const QString item = currentItem();
    const bool hasItem = !item.isEmpty();
    // Both buttons follow the item, not the allocations: Delete is enabled even when the item has
    // no computers, so unassignSoftware checks for a selected computer itself.
    cmd_add->setEnabled(hasItem);
    cmd_delete->setEnabled(hasItem);
    if (!hasItem) {
        // Emptied rather than left as it was, so that the previous item's computers do not stay on
        // show with no item selected.
        ctList2->removeAllRows();
        lbl_listInfo->setText(QStringLiteral("0 record(s)"));
        return;
    }
    // Written here rather than as a filter row: a filter row is split at "::", so a
    // tag holding it would drop the condition and list every item's allocations.
    const QString where = QStringLiteral(" WHERE (spiTagA='") + bas_cvFunctions::fixQuotes(item) + QStringLiteral("')");
    QString sql;
    // For item A-1 the condition reads (spiTagA='A-1'), and with the join only computers holding
    // an allocation of A-1 are listed.
    bas_listBox::loadListBox(session(), *ctList2, QStringLiteral("computer"), where,
                             bas_listBox::orderForEngine(session(), allocSort, QString(), QStringLiteral("Computer")),
                             sql, AllocationJoin);
    lbl_listInfo->setText(QString::number(ctList2->rowCount()) + QStringLiteral(" record(s)"));
    bas_listBox::restoreListIndex(*ctList2, allocListIndex);
    ctList2->setTopRow(allocTopIndex);
}

void frm_softwareList::ctList1_Click()
{
    lists::ListWindow::ctList1_Click();
    allocatedListBoxSource();
}

// The row goes to the base only; the lower list takes its item from currentItem, after the base
// has handled the change.
void frm_softwareList::ctList1_SelChange(int row)
{
    lists::ListWindow::ctList1_SelChange(row);
    allocatedListBoxSource();
}

void frm_softwareList::assignSoftware()
{
    // The picker reads the current item when its Assign is pressed, not now.
    try {
        session().openWindow(QStringLiteral("frm_compList"), {QStringLiteral("SPI")});
    } catch (const db::Error &e) {
        // Covers a failure to open the window; the focus then returns to the assign button.
        showError(e, cmd_add);
    }
}

void frm_softwareList::unassignSoftware()
{
    frm_control &s = session();
    // Taken before the question, so all deletions of one run concern the same item.
    const QString item = currentItem();
    if (ctList2->cellText(ctList2->selectedRow(), 1).isEmpty()) {
        s.ctx.messages.msgBox(NoSelection);
        return;
    }
    if (s.ctx.messages.msgBox(DeleteQuestion, ctl::MsgButtons::YesNo, ctl::MsgIcon::Question) != ctl::MsgAnswer::Yes)
        return;
    try {
        ctl::WaitCursor wait;
        // Each computer has its own statement, and testing both tags leaves other items and other
        // computers untouched. With five rows selected and the third refused, the first two are
        // gone and the last two are not tried.
        for (int row : ctList2->selectedRows())
            s.dbConn.execute(QStringLiteral("DELETE FROM spiAllocated WHERE (spiTagA='") + bas_cvFunctions::fixQuotes(item)
                             + QStringLiteral("' And compTagA='")
                             + bas_cvFunctions::fixQuotes(ctList2->cellText(row, 1)) + QStringLiteral("')"));
        // Inside the try block, so a failed refill is reported like a failed deletion. The wait
        // cursor ends with the block, before the message appears.
        allocatedListBoxSource();
    } catch (const db::Error &e) {
        showError(e, cmd_delete);
    }
}

// The statement text passed on ends inside an open quote and bracket, so deleteSelectedRows has to
// complete it with each tag; its result is the number of items deleted.
void frm_softwareList::cmd_spiDelete_Click()
{
    // The items' allocations go with them by the cascade of spiAllocated. When
    // nothing was deleted (no item, No, or the first statement refused) both lists
    // are filled again too, so that they show the register as it is now.
    if (deleteSelectedRows(QStringLiteral("DELETE FROM SftProductItem WHERE (SpiTag = '")) == 0)
        ListBoxSource();
}

// Shared by assigning and unassigning. The caller names the button of the failed command, which
// gets the focus once the message is closed, so the command can be repeated from the keyboard.
void frm_softwareList::showError(const db::Error &e, QWidget *button)
{
    session().ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    button->setFocus(Qt::OtherFocusReason);
}

}
