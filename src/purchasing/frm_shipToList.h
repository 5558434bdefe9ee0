#pragma once

#include "register_list.h"

// The ship-to list: the active or the inactive addresses that purchase orders deliver
// to, in a window of fixed size with only its options, the list and Add, Delete, Edit
// and Close: no filters, sort, count, column settings, export, datasheet or help, and
// the rows in the order the back-end gives them. Deleting an address clears it from
// the orders that name it; they keep the address lines copied from it.
class frm_shipToList : public lists::RegisterList {
    Q_OBJECT

public:
    explicit frm_shipToList(frm_control &session);

    static lists::ListDefinition shipToListDefinition();
};
