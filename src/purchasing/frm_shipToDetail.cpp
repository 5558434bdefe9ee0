/*
 * Describes the ship-to record window as data and leaves its behaviour to the register window base
 * class. The definition names the table, the fields and the order column that a rename must
 * follow; the constructor then picks up the finished controls by name.
 */
#include "frm_shipToDetail.h"

lists::RegisterDefinition frm_shipToDetail::shipToDefinition()
{
    // The entries go by position. The nullptr stands where the text fields name their label.
    return {WindowName,
            "Ship to Details",
            "ado_shipToDetail",
            "tbl_shipTo",
            "tbl_shipTo",
            "frm_shipToList",
            {{"txt_shipID", "lbl_shipID", "shipID", 30, 3345},
             {"txt_shipCompany", "lbl_ShipCompany", "shipCompany", 30, 3345},
             {"txt_shipAttention", "lbl_shipAttention", "shipAttention", 50, 3345},
             {"txt_shipAdd1", "lbl_shipAdd1", "shipAdd1", 30, 3345},
             {"txt_shipAdd2", "lbl_shipAdd2", "shipAdd2", 30, 3345},
             {"txt_shipAdd3", "lbl_shipAdd3", "shipAdd3", 30, 3345}},
            {"chk_shipActive", nullptr, "shipActive", 0, 3345},
            false,
            {},
            {{"PO", "poShipCompany"}}};
}

// The base class is constructed first, so the boxes exist when textBox looks them up; each name
// must match one in the definition.
frm_shipToDetail::frm_shipToDetail(frm_control &session, QWidget *parent)
    : lists::RegisterWindow(session, shipToDefinition(), parent), txt_shipID(textBox(QStringLiteral("txt_shipID"))),
      txt_shipCompany(textBox(QStringLiteral("txt_shipCompany"))),
      txt_shipAttention(textBox(QStringLiteral("txt_shipAttention"))), txt_shipAdd1(textBox(QStringLiteral("txt_shipAdd1"))),
      txt_shipAdd2(textBox(QStringLiteral("txt_shipAdd2"))), txt_shipAdd3(textBox(QStringLiteral("txt_shipAdd3"))),
      chk_shipActive(flagBox)
{
}
