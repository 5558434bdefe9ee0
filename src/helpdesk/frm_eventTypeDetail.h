#pragma once

#include "register_window.h"

// "Ticket Type Details": one row of eventType, its name, its default technician
// (picked from the users with the technician right), the e-mail addresses of the type
// and its active flag. A rename rewrites the type on every ticket that carries it, in
// the same transaction as the row's own save.
class frm_eventTypeDetail : public lists::RegisterWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_eventTypeDetail";

    explicit frm_eventTypeDetail(frm_control &session, QWidget *parent = nullptr);

    static lists::RegisterDefinition eventTypeDefinition();

    QLineEdit *txt_eventType;
    ctl::DropDown *cmb_eventTypeAssign;
    QPlainTextEdit *txt_eventTypeEmail;
    QCheckBox *chk_eventTypeActive;
};
