#pragma once

#include "list_window.h"

class QPushButton;
class QRadioButton;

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
class frm_periphList : public lists::ListWindow {
    Q_OBJECT

public:
    explicit frm_periphList(frm_control &session, QWidget *parent = nullptr);
    ~frm_periphList() override;

    static lists::ListDefinition definitionOf();

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // "allocate" while the window serves the computer window as a picker.
    QString listMode;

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
    void closeEvent(QCloseEvent *event) override;

private:
    bool isAllocating() const;
    // The buttons a picker hides: all but Allocate, Close and Help.
    QList<QWidget *> ordinaryButtons() const;
    // Back to the design state: every button shown, Edit captioned "Edi&t".
    void resetControls();
    void allocatePeripherals();
};

}
