#include "frm_docList.h"

#include <QPushButton>

namespace people {

lists::ListDefinition frm_docList::docListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_docList");
    d.caption = QStringLiteral("Documentation List");
    d.table = QStringLiteral("Documentation");
    d.defaultSort = QStringLiteral(" ORDER BY docTag");
    d.filterTable = QStringLiteral("Documentation");
    d.filterKey = QStringLiteral("docList");
    d.recordKind = QStringLiteral("Documentation");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    d.recordWindow = QStringLiteral("frm_docDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(6050, 2400);
    return d;
}

frm_docList::frm_docList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, docListDefinition(), parent)
{
}

void frm_docList::cmd_delete_Click()
{
    // Each item by a statement of its own, without a transaction: an error ends the
    // run and leaves the items before it deleted.
    deleteSelectedRows(QStringLiteral("DELETE FROM Documentation WHERE (docTag = '"),
                       QStringLiteral("Are you sure you want to delete the selected item(s)?"));
}

}
