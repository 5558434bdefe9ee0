#pragma once

#include "list_window.h"

#include <QStringList>

class QRadioButton;

namespace lists {

// A list window of one of the registers that other records copy their keys from
// (vendors, ship-to addresses, cost centers, ticket priorities and types): the active
// or the inactive rows, and a delete that asks whether to delete or only deactivate.
//
// Yes clears every column that holds a copy of each selected row's key and deletes
// the row, each row in a transaction of its own, so that a row and its copies change
// together or not at all; No only clears the rows' active flags; Cancel writes
// nothing. The list is refilled after each answer. An error ends the run: the rows
// before it stay done, the failing row stays whole and the list is not refilled.
class RegisterList : public ListWindow {
    Q_OBJECT

public:
    // What the delete writes; "%1" stands for the key with its apostrophes doubled.
    struct Statements {
        QStringList clearAndDelete; // in their order, inside the row's transaction
        QString deactivate;
    };

    QRadioButton *opt_active;
    QRadioButton *opt_inActive;

    void cmd_delete_Click();

    // The window values of a register list that is a full member of the list-window
    // family (the vendor and cost-center lists): every common button but Duplicate,
    // the help topic of the lists, and at least 6650 by 2400 twips.
    static ListDefinition familyDefinition(ListDefinition definition);

protected:
    // activeFlag names the flag the option buttons test ("vendActive").
    RegisterList(frm_control &session, ListDefinition definition, const QString &activeFlag,
                 const QString &inactiveCaption, Statements statements);

    void deleteSelected() override { cmd_delete_Click(); }

    // A fixed border of that size: the workspace gives the window a frame that cannot
    // be resized, minimized or maximized, and a restored layout only moves it.
    void setFixedBorder(int widthTwips, int heightTwips);

private:
    Statements m_statements;
};

}
