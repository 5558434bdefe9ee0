/*
 * Sets up the priority list from a list definition and the SQL for deleting and deactivating, and
 * leaves the running of both to the base class.
 */
#include "frm_eventPriorityList.h"

lists::ListDefinition frm_eventPriorityList::eventPriorityListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_eventPriorityList");
    d.caption = QStringLiteral("Ticket Priorities");
    d.table = QStringLiteral("eventPriority");
    // The leading space keeps the clause apart from the statement text before it.
    d.defaultSort = QStringLiteral(" ORDER BY EventPriorityRank");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::RecordCommands | lists::ListDefinition::MultiSelect);
    d.recordWindow = QStringLiteral("frm_eventPriorityDetail");
    return d;
}

// The order of the two delete statements matters: tickets let go of the priority before its row is
// removed, so none is left naming a missing one.
frm_eventPriorityList::frm_eventPriorityList(frm_control &session)
    : lists::RegisterList(session, eventPriorityListDefinition(), QStringLiteral("eventPriorityActive"),
                          QStringLiteral("Inactive "),
                          {{
                               QStringLiteral("UPDATE Event SET EventPriority=Null WHERE (eventPriority = '%1')"),
                               QStringLiteral("DELETE FROM eventPriority WHERE (eventPriority = '%1')"),
                           },
                           QStringLiteral("UPDATE eventPriority SET eventPriorityActive = 0 WHERE (eventPriority = '%1')")})
{
    setFixedBorder(4800, 3900);
}
