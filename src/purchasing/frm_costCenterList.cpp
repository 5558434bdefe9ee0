/*
 * Sets up the shared register list for cost centers: the definition names its table, sorting,
 * filter and record window, and the constructor adds the statements for deleting or deactivating
 * one.
 */
#include "frm_costCenterList.h"

lists::ListDefinition frm_costCenterList::costCenterListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_costCenterList");
    d.caption = QStringLiteral(" Cost Center List");
    d.table = QStringLiteral("CostCenter");
    d.defaultSort = QStringLiteral(" ORDER BY costCenter");
    d.filterTable = QStringLiteral("costCenter");
    d.filterKey = QStringLiteral("costCenterList");
    d.recordWindow = QStringLiteral("frm_costCenterDetail");
    return familyDefinition(d);
}

// The statements empty the references in poLine and PO before the row itself is deleted, so no
// order is left naming a missing cost center.
frm_costCenterList::frm_costCenterList(frm_control &session)
    : lists::RegisterList(session, costCenterListDefinition(), QStringLiteral("costcenterActive"), QStringLiteral("Inactive"),
                   {{
                        QStringLiteral("UPDATE poLine SET lineItemCostCenter=Null WHERE(lineItemCostCenter = '%1')"),
                        QStringLiteral("UPDATE PO SET poCostCenter=Null WHERE(poCostCenter = '%1')"),
                        QStringLiteral("DELETE FROM CostCenter WHERE (CostCenter = '%1')"),
                    },
                    QStringLiteral("UPDATE CostCenter SET CostCenterActive = 0 WHERE (CostCenter = '%1')")})
{
}
