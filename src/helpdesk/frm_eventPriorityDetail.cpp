/*
 * Describes the priority window as data: the definition names the table, the fields and the ticket
 * column tied to them, and the base class builds the controls from it. The constructor then only
 * looks those controls up.
 */
#include "frm_eventPriorityDetail.h"

lists::RegisterDefinition frm_eventPriorityDetail::eventPriorityDefinition()
{
    using Field = lists::RegisterDefinition::Field;
    // The last entry names the ticket column that a rename must carry along.
    lists::RegisterDefinition d{WindowName,
                                "Ticket Priority Details",
                                "ado_eventPriorityDetail",
                                "eventPriority",
                                "eventPriority",
                                "frm_eventPriorityList",
                                {{"txt_eventPriority", "lbl_eventPriority", "eventPriority", 15, 2085},
                                 {"txt_eventPriorityRank", "lbl_eventPriorityRank", "eventPriorityRank", 4, 735, Field::Number}},
                                {"chk_eventPriorityActive", nullptr, "eventPriorityActive", 0, 2085},
                                false,
                                {},
                                {{"Event", "eventPriority"}}};
    d.modeWordCase = Qt::CaseSensitive;
    return d;
}

// The base class is initialised first, so the boxes exist when they are looked up. The names must
// match those in the definition.
frm_eventPriorityDetail::frm_eventPriorityDetail(frm_control &session, QWidget *parent)
    : lists::RegisterWindow(session, eventPriorityDefinition(), parent),
      txt_eventPriority(textBox(QStringLiteral("txt_eventPriority"))),
      txt_eventPriorityRank(textBox(QStringLiteral("txt_eventPriorityRank"))), chk_eventPriorityActive(flagBox)
{
}
