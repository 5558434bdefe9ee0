#pragma once

class QAbstractButton;
class QWidget;

namespace lists {

// A window filtered through its own filter dialog: a list window, the software
// allocation dialog, the report preview or the graph window. The dialog captions the
// owner's window, enables its Remove Filters button while a filter row is active and
// makes it refill itself after OK and after the filters were removed.
class FilterOwner {
public:
    virtual ~FilterOwner() = default;
    // The window whose caption the dialog sets.
    virtual QWidget *filterOwnerWindow() = 0;
    // Its Remove Filters button (cmd_removeFilters, cmd_spiRemoveFilters); may be null.
    virtual QAbstractButton *removeFiltersButton() = 0;
    // ListBoxSource of a list window, Refresh_VSR of the report preview, Refresh_GRAPH
    // of the graph window.
    virtual void refillFromFilter() = 0;
};

}
