#pragma once

#include "register_list.h"

// The vendor list: the active or the inactive vendors, manufacturers and publishers.
// Deleting a vendor clears it from the computers, peripherals, software items,
// purchase orders and documentation that name it; disposal records keep its name.
class frm_vendorList : public lists::RegisterList {
    Q_OBJECT

public:
    explicit frm_vendorList(frm_control &session);

    static lists::ListDefinition vendorListDefinition();
};
