#pragma once

#include "register_list.h"

// "Ticket Priorities": the active or the inactive ticket priorities in rank order, in
// a window of fixed size with only its options, the list and Add, Delete, Edit and
// Close. Deleting a priority leaves the tickets that carry it without one;
// deactivating it only withdraws it from the ticket window's choices.
class frm_eventPriorityList : public lists::RegisterList {
    Q_OBJECT

public:
    explicit frm_eventPriorityList(frm_control &session);

    static lists::ListDefinition eventPriorityListDefinition();
};
