/*
 * Configures the ship-to list for the register list base class: which table it shows, which column
 * tells active from inactive, and which statements remove or retire an address. The base class
 * gets all of this in its constructor; only captions and size are set afterwards.
 */
#include "frm_shipToList.h"

#include <QPushButton>

lists::ListDefinition frm_shipToList::shipToListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_shipToList");
    d.caption = QStringLiteral(" Ship to List");
    d.table = QStringLiteral("tbl_shipTo");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::RecordCommands | lists::ListDefinition::MultiSelect);
    d.recordWindow = QStringLiteral("frm_shipToDetail");
    return d;
}

// The %1 marks the place of the address key. The orders are cleared before the row is deleted, so
// none is left naming an address that is gone.
frm_shipToList::frm_shipToList(frm_control &session)
    : lists::RegisterList(session, shipToListDefinition(), QStringLiteral("shipActive"), QStringLiteral("Inactive "),
                   {{
                        QStringLiteral("UPDATE PO SET poShipCompany=Null WHERE(poShipCompany='%1')"),
                        QStringLiteral("DELETE FROM tbl_shipTo WHERE (shipID='%1')"),
                    },
                    QStringLiteral("UPDATE tbl_shipTo SET shipActive = 0 WHERE (shipID = '%1')")})
{
    // No caption carries an access key: Enter and a double click reach Edit by its
    // handler.
    cmd_add->setText(QStringLiteral("Add"));
    cmd_delete->setText(QStringLiteral("Delete"));
    cmd_edit->setText(QStringLiteral("Edit"));
    cmd_close->setText(QStringLiteral("Close"));
    setFixedBorder(8325, 3390);
}
