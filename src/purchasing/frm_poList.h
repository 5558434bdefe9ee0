#pragma once

#include "list_window.h"

class QRadioButton;
class QToolButton;

// The purchase-order list: the open, the closed or all orders (Open, Closed, All),
// opened filtered to the logged-in user's own orders. Open orders whose vendor ship
// date has come or passed are coloured with the site's warning or late colour. Receive
// All marks every line of the selected orders received, which closes them; Delete
// removes the selected orders, their lines going with them by the schema's cascade.
// Add and Edit open the order window.
class frm_poList : public lists::ListWindow {
    Q_OBJECT

public:
    explicit frm_poList(frm_control &session, QWidget *parent = nullptr);
    ~frm_poList() override;

    static lists::ListDefinition poListDefinition();

    QRadioButton *opt_opened;
    QRadioButton *opt_closed;
    QRadioButton *opt_all;
    QToolButton *cmd_receiveItems;

    // Each selected order, from the first row to the last: its lines received, then its
    // closed flag set from its lines. No transaction: an error ends the run, leaving
    // the orders before it received and the list as it was.
    void cmd_receiveItems_Click();
    // Each selected order deleted by a statement of its own; an error ends the run
    // and leaves the orders before it deleted.
    void cmd_delete_Click();

protected:
    void afterFill() override;
    void deleteSelected() override { cmd_delete_Click(); }
};
