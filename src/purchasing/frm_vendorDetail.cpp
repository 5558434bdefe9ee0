/*
 * Describes the vendor record window as data for the register window base class, which builds the
 * controls from it. The definition also lists the columns elsewhere that hold a vendor's name, so
 * that a rename can reach them. The constructor only fetches the finished controls into named
 * members.
 */
#include "frm_vendorDetail.h"

lists::RegisterDefinition frm_vendorDetail::vendorDefinition()
{
    // The entries go by position: window and caption first, then the tables and the list window,
    // the text fields, the active flag, the notes and the columns a rename follows. Computer and
    // Peripheral appear twice in the last group because each holds a vendor and a manufacturer.
    // The same seven columns are cleared by the delete statements in frm_vendorList, so a new
    // column holding a vendor name belongs in both places.
    return {WindowName,
            "Vendor & Manufacturer Details",
            "ado_vendorDetail",
            "Vendor",
            "vendor",
            "frm_vendorList",
            {{"txt_vendor", "lbl_vendor", "vendor", 25, 2445},
             {"txt_vendAccountNo", "lbl_vendAccountNo", "vendAccountNo", 25, 2445},
             {"txt_vendOfficePhone", "lbl_vendOfficePhone", "vendOfficePhone", 15, 2445},
             {"txt_vendOfficeFax", "lbl_vendOfficeFax", "vendOfficeFax", 15, 2445},
             {"txt_vendTechPhone", "lbl_VendTechPhone", "vendTechPhone", 15, 2445},
             {"txt_vendContact", "lbl_vendContact", "vendContact", 25, 2445},
             {"txt_vendContactExt", "lbl_vendContactExt", "vendContactExt", 8, 1140},
             {"txt_vendAddr1", "lbl_vendAddr1", "vendAddr1", 50, 4065},
             {"txt_vendAddr2", "lbl_vendAddr2", "vendAddr2", 50, 4065},
             {"txt_vendAddr3", "lbl_vendAddr3", "vendAddr3", 50, 4065},
             {"txt_vendSupportEmail", "lbl_vendSupportEmail", "vendSupportEmail", 100, 4065},
             {"txt_vendWebAddress", "lbl_vendWebAddress", "vendWebAddress", 255, 4065}},
            {"chk_vendActive", nullptr, "vendActive", 0, 4065},
            false,
            {"txt_vendNotes", "lbl_vendNotes", "vendNotes", 0, 6090},
            {{"Documentation", "docPublisher"},
             {"Computer", "compManufacturer"},
             {"Computer", "compVendor"},
             {"Peripheral", "periphVendor"},
             {"Peripheral", "periphManufacturer"},
             {"SftProductItem", "spiManufacturer"},
             {"PO", "poVendor"}}};
}

// The lookups rely on the base class having built the boxes already. A name that differs from the
// definition would not find its box, so rename a field in both places.
frm_vendorDetail::frm_vendorDetail(frm_control &session, QWidget *parent)
    : lists::RegisterWindow(session, vendorDefinition(), parent), txt_vendor(textBox(QStringLiteral("txt_vendor"))),
      txt_vendAccountNo(textBox(QStringLiteral("txt_vendAccountNo"))),
      txt_vendOfficePhone(textBox(QStringLiteral("txt_vendOfficePhone"))),
      txt_vendOfficeFax(textBox(QStringLiteral("txt_vendOfficeFax"))),
      txt_vendTechPhone(textBox(QStringLiteral("txt_vendTechPhone"))),
      txt_vendContact(textBox(QStringLiteral("txt_vendContact"))),
      txt_vendContactExt(textBox(QStringLiteral("txt_vendContactExt"))),
      txt_vendAddr1(textBox(QStringLiteral("txt_vendAddr1"))), txt_vendAddr2(textBox(QStringLiteral("txt_vendAddr2"))),
      txt_vendAddr3(textBox(QStringLiteral("txt_vendAddr3"))),
      txt_vendSupportEmail(textBox(QStringLiteral("txt_vendSupportEmail"))),
      txt_vendWebAddress(textBox(QStringLiteral("txt_vendWebAddress"))), chk_vendActive(flagBox), txt_vendNotes(notesBox)
{
}
