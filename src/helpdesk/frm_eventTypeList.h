#pragma once

#include "register_list.h"

// "Ticket Type List": the active or the inactive ticket types in name order, in a
// window of fixed size with only its options, the list and Add, Delete, Edit and
// Close. Deleting a type leaves the tickets that carry it without one; deactivating it
// only withdraws it from the ticket window's choices.
class frm_eventTypeList : public lists::RegisterList {
    Q_OBJECT

public:
    explicit frm_eventTypeList(frm_control &session);

    static lists::ListDefinition eventTypeListDefinition();
};
