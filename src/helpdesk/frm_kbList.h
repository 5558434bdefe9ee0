#pragma once

#include "list_window.h"

class QRadioButton;

namespace helpdesk {

// The knowledge-base list: the articles, all of them or only the public or the private
// ones, through the list machinery with its own filter dialog. Add and Edit open the
// article window, Delete removes every selected article, one statement each, and
// Duplicate copies the selected article under a new id.
class frm_kbList : public lists::ListWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_kbList";

    explicit frm_kbList(frm_control &session, QWidget *parent = nullptr);
    ~frm_kbList() override;

    static lists::ListDefinition kbListDefinition();

    QRadioButton *opt_all;
    QRadioButton *opt_public;
    QRadioButton *opt_private;

    void cmd_delete_Click();

protected:
    void deleteSelected() override { cmd_delete_Click(); }
};

}
