#pragma once

#include "register_list.h"

// The cost-center list: the active or the inactive cost centers. Deleting a cost
// center clears it from the order lines and the orders charged to it; the orders keep
// the card data copied from it.
class frm_costCenterList : public lists::RegisterList {
    Q_OBJECT

public:
    explicit frm_costCenterList(frm_control &session);

    static lists::ListDefinition costCenterListDefinition();
};
