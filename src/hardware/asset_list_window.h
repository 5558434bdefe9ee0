#pragma once

#include "list_window.h"

class QPushButton;
class QRadioButton;

namespace hardware {

// What the computer list and the peripheral list share: the choice among all items,
// those allocated and those not allocated (by whether a column of the item is Null),
// the framework's Delete as "Dis&pose", which opens the disposal dialog for the
// item's kind, and a picker mode for another window.
//
// A picker's Edit carries another caption and runs pickSelected() on the selected
// rows (Enter and a double click too); the buttons a picker does not offer are
// hidden and Delete does nothing. A window loaded anew starts from its design state;
// one still loaded keeps its mode, so a picker stays a picker until it is closed.
class AssetListWindow : public lists::ListWindow {
    Q_OBJECT

public:
    ~AssetListWindow() override;

    QRadioButton *opt_all;
    QRadioButton *opt_allocated;
    QRadioButton *opt_notAllocated;
    // The framework's Delete, captioned "Dis&pose".
    QPushButton *cmd_dispose;

    void cmd_dispose_Click();

    // Edit carries a picker's caption.
    bool isPicking() const;

protected:
    AssetListWindow(frm_control &session, lists::ListDefinition definition, const QString &allocationColumn,
                    const QString &disposalKind, QWidget *parent);

    // Back to the design state: every button shown, Edit captioned "Edi&t".
    virtual void resetControls();
    // Makes the window a picker: Edit takes the caption, the buttons are hidden.
    void startPicking(const QString &editCaption, const QList<QWidget *> &hidden);
    // What the picker's Edit does once a row is selected.
    virtual void pickSelected() = 0;

    void cmd_edit_Click() override;
    void editSelected() override;
    void deleteSelected() override;

private:
    QString m_disposalKind;
};

}
