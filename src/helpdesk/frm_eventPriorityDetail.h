#pragma once

#include "register_window.h"

// "Ticket Priority Details": one row of EventPriority, its name, its rank (the order
// of the ticket window's choices; "+" and "-" step it, never below 0) and its active
// flag. A rename rewrites the priority on every ticket that carries it, in the same
// transaction as the row's own save.
class frm_eventPriorityDetail : public lists::RegisterWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_eventPriorityDetail";

    explicit frm_eventPriorityDetail(frm_control &session, QWidget *parent = nullptr);

    static lists::RegisterDefinition eventPriorityDefinition();

    QLineEdit *txt_eventPriority, *txt_eventPriorityRank;
    QCheckBox *chk_eventPriorityActive;
};
