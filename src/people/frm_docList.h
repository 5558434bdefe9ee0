#pragma once

#include "list_window.h"

namespace people {

// The documentation list: the manuals, books and media of the register, filtered by
// the filter dialog alone (no option buttons). Add and Edit open the documentation
// window; Delete removes the selected items outright, one statement each, borrowed or
// not: no other table names an item.
class frm_docList : public lists::ListWindow {
    Q_OBJECT

public:
    explicit frm_docList(frm_control &session, QWidget *parent = nullptr);

    static lists::ListDefinition docListDefinition();

    void cmd_delete_Click();

protected:
    void deleteSelected() override { cmd_delete_Click(); }
};

}
