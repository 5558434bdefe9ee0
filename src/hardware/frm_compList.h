#pragma once

#include "list_window.h"

class QPushButton;
class QRadioButton;

namespace hardware {

// The computer list: the rows of Computer with the list framework, narrowed to all
// computers, those with a user (Allocated) or those without (Not Allocated). Add and
// Edit open the computer window, Dispose the disposal dialog.
//
// Opened with "SPI" by the software list, it is a picker: every button but Assign
// and Close is hidden, Delete does nothing, and Assign allocates the software list's
// current item to each selected computer. The window stays a picker until it is
// closed.
class frm_compList : public lists::ListWindow {
    Q_OBJECT

public:
    explicit frm_compList(frm_control &session, QWidget *parent = nullptr);
    ~frm_compList() override;

    static lists::ListDefinition definitionOf();

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // The picker mode: exactly while Edit is captioned "&Assign".
    bool isAssignMode() const;

    QRadioButton *opt_all;
    QRadioButton *opt_allocated;
    QRadioButton *opt_notAllocated;
    // The framework's Delete, captioned "Dis&pose".
    QPushButton *cmd_dispose;

    void cmd_dispose_Click();

protected:
    void cmd_edit_Click() override;
    void editSelected() override;
    void deleteSelected() override;

private:
    // The buttons a picker hides: all but Assign and Close.
    QList<QWidget *> ordinaryButtons() const;
    // Back to the design state: every button shown, Edit captioned "Edi&t".
    void resetControls();
    void assignSoftwareItem();
};

}
