/*
 * Tells the shared register window which table, columns, labels and field lengths make up a cost
 * center, and gives its boxes names of their own. The definition also lists the PO and poLine
 * columns that hold a cost center.
 */
#include "frm_costCenterDetail.h"

lists::RegisterDefinition frm_costCenterDetail::costCenterDefinition()
{
    // The expiry is kept as typed: no date check.
    return {WindowName,
            "Cost Center Details",
            "ado_costCenterDetail",
            "CostCenter",
            "costCenter",
            "frm_costCenterList",
            {{"txt_costCenter", "lbl_costCenter", "costCenter", 20, 2085},
             {"txt_costCenterDesc", "lbl_costCenterDesc", "costCenterDesc", 50, 4155},
             {"txt_costCardType", "lbl_costCardType", "costCardType", 25, 2085},
             {"txt_costCardNo", "lbl_costCardNo", "costCardNo", 25, 2085},
             {"txt_costCardExp", "lbl_costCardExp", "costCardExp", 8, 2085},
             {"txt_costNameOnCard", "lbl_costNameOnCard", "costNameOnCard", 30, 2085}},
            {"chk_costCenterActive", nullptr, "costCenterActive", 0, 4110},
            true,
            {},
            {{"PO", "poCostCenter"}, {"poLine", "lineItemCostCenter"}}};
}

// The base class is constructed before these members, from the definition above, so the boxes are
// there to be found by name; a name changed in the definition has to change here too.
frm_costCenterDetail::frm_costCenterDetail(frm_control &session, QWidget *parent)
    : lists::RegisterWindow(session, costCenterDefinition(), parent),
      txt_costCenter(textBox(QStringLiteral("txt_costCenter"))),
      txt_costCenterDesc(textBox(QStringLiteral("txt_costCenterDesc"))),
      txt_costCardType(textBox(QStringLiteral("txt_costCardType"))), txt_costCardNo(textBox(QStringLiteral("txt_costCardNo"))),
      txt_costCardExp(textBox(QStringLiteral("txt_costCardExp"))),
      txt_costNameOnCard(textBox(QStringLiteral("txt_costNameOnCard"))), chk_costCenterActive(flagBox)
{
}
