#pragma once

#include "list_window.h"

class QPushButton;
class QRadioButton;
class QToolButton;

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
    QToolButton *cmd_help;
    QPushButton *cmd_add;
    QPushButton *cmd_dispose;
    QPushButton *cmd_edit;
    QPushButton *cmd_close;

    void cmd_add_Click();
    void cmd_dispose_Click();
    void cmd_edit_Click();
    void cmd_close_Click();
    void cmd_help_Click();

protected:
    QStringList optionRows() const override;
    void editSelected() override;
    void deleteSelected() override;

private:
    // The buttons a picker hides: all but Assign and Close.
    QList<QWidget *> ordinaryButtons() const;
    // Back to the design state: "All", every button shown, Edit captioned "Edi&t".
    void resetControls();
    // Opens the computer window unless it holds changes the user keeps.
    void openCompDetail(const QString &mode);
    void assignSoftwareItem();
};

}
