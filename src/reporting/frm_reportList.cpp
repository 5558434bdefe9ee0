#include "frm_reportList.h"

#include "frm_control.h"
#include "frm_vsPrint.h"

namespace reporting {

namespace {

const DefinitionListKind ReportList = {
    frm_reportList::WindowName,
    "Report List",
    "tbl_report",
    "rep",
    "Are you sure you wish to delete the selected report(s)?",
    "You can't delete a built-in report.",
    "frm_reportDetail",
    "&View Report",
    "Add",
    "Delete",
    "Design",
    "Close",
};

}

frm_reportList::frm_reportList(frm_control &session, QWidget *parent) : DefinitionList(session, ReportList, parent) {}

frm_reportList::~frm_reportList() = default;

void frm_reportList::view(const QString &title)
{
    // One preview at a time: one left open for another report goes first, with its
    // filter dialog. A user-defined report takes no number.
    frm_vsPrint::unloadLoaded();
    session().openWindow(QLatin1String(frm_vsPrint::WindowName), {title, QString()});
}

}
