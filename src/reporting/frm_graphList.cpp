/*
 * Gives the shared list window its graph wording, table and window names, and opens the chart
 * window with the picked title as its argument.
 */
#include "frm_graphList.h"

#include "frm_control.h"
#include "frm_teeChart.h"

namespace reporting {

namespace {

// These texts are taken by position, so their order must follow the members of DefinitionListKind.
const DefinitionListKind GraphList = {
    frm_graphList::WindowName,
    "Graph List",
    "tbl_graph",
    "graph",
    "Are you sure you wish to delete the selected graphs(s)?",
    "You can't delete a built-in graph.",
    "frm_graphDetail",
    "&View Graph",
    "&Add",
    "De&lete",
    "Desig&n",
    "&Close",
};

}

frm_graphList::frm_graphList(frm_control &session, QWidget *parent) : DefinitionList(session, GraphList, parent) {}

frm_graphList::~frm_graphList() = default;

void frm_graphList::view(const QString &title)
{
    // One chart window at a time: one left open for another graph goes first.
    frm_teeChart::unloadLoaded();
    session().openWindow(QLatin1String(frm_teeChart::WindowName), {title});
}

}
