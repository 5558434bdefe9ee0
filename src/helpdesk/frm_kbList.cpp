/*
 * Describes the knowledge-base list as data for the shared list machinery: the definition names
 * the table, sort, filter and record window, and the constructor hands it to the base class before
 * adding the options that narrow the rows.
 */
#include "frm_kbList.h"

#include <QPushButton>
#include <QRadioButton>

namespace helpdesk {

lists::ListDefinition frm_kbList::kbListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QLatin1String(WindowName);
    // The filter dialog gives the window its caption when the list first opens.
    d.caption = QStringLiteral(" Knowledge Base List");
    d.table = QStringLiteral("KnowledgeBase");
    d.defaultSort = QStringLiteral(" ORDER BY kbID");
    d.filterTable = QStringLiteral("KnowledgeBase");
    d.filterKey = QStringLiteral("kbList");
    d.recordKind = QStringLiteral("Knowledge Base");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    // Written out as text, so it has to be kept equal to frm_kbDetail::WindowName by hand.
    d.recordWindow = QStringLiteral("frm_kbDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(6050, 2400);
    return d;
}

frm_kbList::frm_kbList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, kbListDefinition(), parent)
{
    // All adds no condition; an article whose flag is empty is listed under All only.
    opt_all = addOption(QStringLiteral("opt_all"), QStringLiteral("All"), QString());
    // The condition has four parts separated by double colons: column, type, operator and value.
    opt_public = addOption(QStringLiteral("opt_public"), QStringLiteral("Public"), QStringLiteral("kbPublic::Bool::=::True"));
    opt_private =
        addOption(QStringLiteral("opt_private"), QStringLiteral("Private"), QStringLiteral("kbPublic::Bool::=::False"));
    cmd_delete->setText(QStringLiteral("&Delete"));
}

frm_kbList::~frm_kbList() = default;

void frm_kbList::cmd_delete_Click()
{
    // The statement stops inside an open quote and bracket, so deleteSelectedRows has to add the
    // key and close both.
    deleteSelectedRows(QStringLiteral("DELETE FROM KnowledgeBase WHERE (kbID = '"),
                       QStringLiteral("Are you sure you want to delete the selected item(s)?"));
}

}
