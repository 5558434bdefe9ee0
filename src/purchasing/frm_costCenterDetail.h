#pragma once

#include "register_window.h"

// "Cost Center Details": one row of CostCenter, with the payment card data that an
// order copies when its cost center is chosen. A rename rewrites the cost center on
// the orders and on every line item that names it, also where the line's order names
// another one; the card data already copied onto orders stays.
class frm_costCenterDetail : public lists::RegisterWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_costCenterDetail";

    explicit frm_costCenterDetail(frm_control &session, QWidget *parent = nullptr);

    static lists::RegisterDefinition costCenterDefinition();

    QLineEdit *txt_costCenter, *txt_costCenterDesc, *txt_costCardType, *txt_costCardNo, *txt_costCardExp;
    QLineEdit *txt_costNameOnCard;
    QCheckBox *chk_costCenterActive;
};
