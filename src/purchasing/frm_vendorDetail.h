#pragma once

#include "register_window.h"

// "Vendor & Manufacturer Details": one row of Vendor. A vendor serves as vendor,
// manufacturer and publisher at once, so a rename rewrites its name on documentation,
// computers, peripherals, software items and purchase orders; a disposal record keeps
// the name it was written with.
class frm_vendorDetail : public lists::RegisterWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_vendorDetail";

    explicit frm_vendorDetail(frm_control &session, QWidget *parent = nullptr);

    static lists::RegisterDefinition vendorDefinition();

    QLineEdit *txt_vendor, *txt_vendAccountNo, *txt_vendOfficePhone, *txt_vendOfficeFax, *txt_vendTechPhone;
    QLineEdit *txt_vendContact, *txt_vendContactExt, *txt_vendAddr1, *txt_vendAddr2, *txt_vendAddr3;
    QLineEdit *txt_vendSupportEmail, *txt_vendWebAddress;
    QCheckBox *chk_vendActive;
    QPlainTextEdit *txt_vendNotes;
};
