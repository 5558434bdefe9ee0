#pragma once

#include "allocated_list_owner.h"
#include "list_window.h"

class QLabel;
class QPushButton;
class QToolButton;
namespace db {
class Error;
}

namespace software {

// The software asset register: the items the company owns above, and below them the
// computers the current item is allocated to. The upper list is a list window of the
// framework under the register's own control names; the lower list shows the
// computer list's columns of the computers holding the item. "Assign" opens the
// computer list as a picker, which writes the allocations for whatever item is
// current here when its Assign is pressed and then has this window show them;
// "Delete" under the lower list removes the selected allocations of the current item.
// Deleting an item takes its allocations with it by the cascade of spiAllocated.
class frm_softwareList : public lists::ListWindow, public hardware::AllocatedListOwner {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_softwareList";

    explicit frm_softwareList(frm_control &session, QWidget *parent = nullptr);
    ~frm_softwareList() override;

    static lists::ListDefinition spiListDefinition();

    // Refills the item list, then the allocation list.
    void ListBoxSource() override;
    // Refills the allocation list for the current item and enables the two
    // allocation buttons exactly while there is one.
    void allocatedListBoxSource() override;

    // Removes the current item's allocations to the computers selected in the lower
    // list, each by a statement of its own; an error ends the run and leaves those
    // before it removed.
    void unassignSoftware();
    // Deletes the selected items, each by a statement of its own, and refills both
    // lists.
    void cmd_spiDelete_Click();

    // State kept for the whole run, as the item list's own.
    QString allocSort; // empty: the allocations in the back-end's order
    int allocListIndex = 0;
    int allocTopIndex = 0;

    // The framework's controls under the register's names.
    QLabel *lbl_spiListInfo;
    QToolButton *cmd_spiAddFilters;
    QToolButton *cmd_spiRemoveFilters;
    QToolButton *cmd_spiDataSheetView;
    QToolButton *cmd_spiExportList;
    QToolButton *cmd_spiDuplicateRecord;
    QPushButton *cmd_spiAdd;
    QPushButton *cmd_spiDelete;
    QPushButton *cmd_spiEdit;

    // The allocation list and its controls. Their names are the framework's names of
    // the item list's count and Add and Delete, which this window shows as
    // lbl_spiListInfo, cmd_spiAdd and cmd_spiDelete.
    QLabel *pic_selectedAsset;
    ctl::ListControl *ctList2;
    QLabel *lbl_listInfo;    // the allocation count
    QPushButton *cmd_add;    // "A&ssign license to computer(s)"
    QPushButton *cmd_delete; // "&Delete": removes allocations

protected:
    void deleteSelected() override { cmd_spiDelete_Click(); }
    void ctList1_Click() override;
    void ctList1_SelChange(int row) override;

private:
    // Opens the computer list as the picker of computers for the current item.
    void assignSoftware();
    // Column 1 of the item list's current row; empty when there is none.
    QString currentItem() const;
    // An error of a command: its number, a blank line and its description, then the
    // focus back on the button that started it.
    void showError(const db::Error &e, QWidget *button);
};

}
