#pragma once

#include "asset_list_window.h"

namespace hardware {

// The computer list: the rows of Computer with the list framework, narrowed to all
// computers, those with a user (Allocated) or those without (Not Allocated). Add and
// Edit open the computer window, Dispose the disposal dialog.
//
// Opened with "SPI" by the software list, it is a picker: every button but Assign
// and Close is hidden, Delete does nothing, and Assign allocates the software list's
// current item to each selected computer. The window stays a picker until it is
// closed.
class frm_compList : public AssetListWindow {
    Q_OBJECT

public:
    explicit frm_compList(frm_control &session, QWidget *parent = nullptr);
    ~frm_compList() override;

    static lists::ListDefinition definitionOf();

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // The picker mode: exactly while Edit is captioned "&Assign".
    bool isAssignMode() const { return isPicking(); }

protected:
    void pickSelected() override;
};

}
