/*
 * Configures the vendor list for the register list base class: its table, sort order and saved
 * filter key, the column that tells active from inactive, and the statements that remove or retire
 * a vendor. The statements carry %1 where the vendor's name goes.
 */
#include "frm_vendorList.h"

lists::ListDefinition frm_vendorList::vendorListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_vendorList");
    d.caption = QStringLiteral("Vendor & Manufacturer List");
    d.table = QStringLiteral("Vendor");
    d.defaultSort = QStringLiteral(" ORDER BY vendor");
    d.filterTable = QStringLiteral("Vendor");
    d.filterKey = QStringLiteral("vendorList");
    d.recordWindow = QStringLiteral("frm_vendorDetail");
    d.designTwips = QSize(8205, 5475);
    // The window gets what familyDefinition returns, not d as it stands here.
    return familyDefinition(d);
}

// Seven updates clear the name from the tables that refer to it, and the vendor's own row goes
// last. For a vendor ABC the first one ends in WHERE(compVendor='ABC').
frm_vendorList::frm_vendorList(frm_control &session)
    : lists::RegisterList(session, vendorListDefinition(), QStringLiteral("vendActive"), QStringLiteral("Inactive"),
                   {{
                        QStringLiteral("UPDATE Computer SET compVendor=Null WHERE(compVendor='%1')"),
                        QStringLiteral("UPDATE Computer SET compManufacturer=Null WHERE(compManufacturer='%1')"),
                        QStringLiteral("UPDATE Peripheral SET periphVendor=Null WHERE(periphVendor='%1')"),
                        QStringLiteral("UPDATE Peripheral SET periphManufacturer=Null WHERE(periphManufacturer='%1')"),
                        QStringLiteral("UPDATE SftProductItem SET spiManufacturer=Null WHERE(spiManufacturer='%1')"),
                        QStringLiteral("UPDATE PO SET poVendor=Null WHERE(poVendor='%1')"),
                        QStringLiteral("UPDATE Documentation SET docPublisher=Null WHERE(docPublisher='%1')"),
                        QStringLiteral("DELETE FROM Vendor WHERE (Vendor = '%1')"),
                    },
                    QStringLiteral("UPDATE Vendor SET VendActive = 0 WHERE (Vendor = '%1')")})
{
}
