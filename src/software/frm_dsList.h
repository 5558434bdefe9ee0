#pragma once

#include "list_window.h"

class QPushButton;

namespace software {

// The detectable-software list: the signatures that tell the audit import which
// executable belongs to which product. Add and Edit open the signature window, Delete
// removes the selected signatures (protected ones too), and "Update Signatures"
// replaces the unprotected signatures by those of a signature file, all of them or,
// when the file yields none or the back-end refuses one, none.
//
// Closing the window after its signatures changed requeries the session's signature
// recordset when it is open, so that the audit import and the computer window see
// the change from then on.
class frm_dsList : public lists::ListWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_dsList";

    explicit frm_dsList(frm_control &session, QWidget *parent = nullptr);
    ~frm_dsList() override;

    static lists::ListDefinition dsListDefinition();

    // True once the signatures were changed through this window or its record window
    // while it was loaded; read and cleared when it closes.
    bool pubNeedRequery = false;

    QPushButton *cmd_updateSigs;

    // "Update Signatures": the file is chosen, the user confirms, the whole file is
    // read and checked, and only then the table changes, in one transaction. Reports
    // the signatures imported and the lines skipped.
    void importSignatureFile();
    // Each selected signature deleted by a statement of its own; an error ends the run
    // and leaves the signatures before it deleted.
    void cmd_delete_Click();
    // The window's unload: requeries the session's signature recordset when this
    // window changed the signatures and the recordset is open; errors are ignored and
    // the flag is cleared in any case.
    void resyncSignatures();

protected:
    void deleteSelected() override { cmd_delete_Click(); }
    void closeEvent(QCloseEvent *event) override;
};

}
