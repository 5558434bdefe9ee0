#pragma once

#include "asset_list_window.h"

namespace hardware {

// The peripheral list: the rows of Peripheral with the list framework, narrowed to all
// peripherals, those attached to a computer (Allocated) or those attached to none
// (Not Allocated). Add and Edit open the peripheral window, Dispose the disposal
// dialog.
//
// Opened with "allocate" by the computer window, it is a picker over the peripherals
// not allocated: the buttons a picker does not offer are hidden, Delete does nothing,
// and Allocate attaches each selected peripheral to the computer open in that window,
// queues a line for the computer's history and appends a block to the peripheral's
// own, then refills the computer's peripheral list and closes. The window stays a
// picker until it is closed.
class frm_periphList : public AssetListWindow {
    Q_OBJECT

public:
    explicit frm_periphList(frm_control &session, QWidget *parent = nullptr);
    ~frm_periphList() override;

    static lists::ListDefinition definitionOf();

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // "allocate" while the window serves the computer window as a picker.
    QString listMode;

protected:
    void resetControls() override;
    void pickSelected() override;
    void closeEvent(QCloseEvent *event) override;
};

}
