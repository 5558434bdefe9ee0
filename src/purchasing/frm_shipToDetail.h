#pragma once

#include "register_window.h"

// "Ship to Details": one row of tbl_shipTo, a delivery address that purchase orders
// name by its ShipID. A rename rewrites the ShipID on the orders; the address lines
// already copied onto them stay.
class frm_shipToDetail : public lists::RegisterWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_shipToDetail";

    explicit frm_shipToDetail(frm_control &session, QWidget *parent = nullptr);

    static lists::RegisterDefinition shipToDefinition();

    QLineEdit *txt_shipID, *txt_shipCompany, *txt_shipAttention, *txt_shipAdd1, *txt_shipAdd2, *txt_shipAdd3;
    QCheckBox *chk_shipActive;
};
