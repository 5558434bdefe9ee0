#pragma once

#include <QString>
#include <QVariant>

class frm_control;
namespace ctl {
class DropDown;
}

namespace bas_cvSQL {

// A lookup kind: the table a drop-down's values come from, its value column (as the
// reactivation and the insertion write it) and its active flag.
struct LookupKind {
    QString key;
    QString table;
    QString valueColumn;
    QString insertColumn;
    QString activeColumn;
};

// The kind a key names, compared without regard to case; nullptr for a key that names
// none. The keys are those the record windows pass: "user", "vendor", "location",
// "tbl_shipTo", "costCenter", the user-defined drop-downs ("compUserDrop1", …) and the
// other lookup tables by their names.
const LookupKind *lookupKind(const QString &key);

// The drop-down's not-in-list offer: a typed value that is not in the list is cut to
// the maximum length (and to the width of the table's value column), then the user is
// asked whether to register it. Yes makes an inactive row of that value active again
// ("… was reactivated.") or adds it as an active row, adds it to the drop-down's list
// and moves the focus out of the drop-down and back, so that the value is taken. No
// empties the drop-down and leaves the focus in it. An error is shown as its number,
// a blank line and its description, and ends as No does; a statement already run
// stays done. The last argument is accepted for the callers that pass one, and unused.
void addLookupValue(frm_control &session, const QString &key, ctl::DropDown &combo, const QString &caption, int maxLength,
                    QString &value, const QVariant &response = QVariant());

}
