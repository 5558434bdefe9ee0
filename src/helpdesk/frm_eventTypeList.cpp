/*
 * Defines the ticket type list by data alone: a static function builds the list's definition, and
 * the constructor hands it to the base class together with the SQL for deleting and deactivating a
 * type.
 */
#include "frm_eventTypeList.h"

// Static because the constructor calls it for a base class argument, before any member of this
// object exists.
lists::ListDefinition frm_eventTypeList::eventTypeListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_eventTypeList");
    d.caption = QStringLiteral("Ticket Type List");
    d.table = QStringLiteral("eventType");
    d.defaultSort = QStringLiteral(" ORDER BY EventType");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::RecordCommands | lists::ListDefinition::MultiSelect);
    d.recordWindow = QStringLiteral("frm_eventTypeDetail");
    return d;
}

frm_eventTypeList::frm_eventTypeList(frm_control &session)
    : lists::RegisterList(session, eventTypeListDefinition(), QStringLiteral("eventTypeActive"), QStringLiteral("Inactive "),
                          {{
                               QStringLiteral("UPDATE Event SET EventType=Null WHERE (eventType = '%1')"),
                               QStringLiteral("DELETE FROM eventType WHERE (eventType = '%1')"),
                           },
                           QStringLiteral("UPDATE eventType SET eventTypeActive = 0 WHERE (eventType = '%1')")})
{
    setFixedBorder(7800, 3900);
}
