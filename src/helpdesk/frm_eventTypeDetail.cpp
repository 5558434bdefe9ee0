/*
 * Describes the ticket type window as data for the base class, which builds the controls, and then
 * looks them up by name for the typed members.
 */
#include "frm_eventTypeDetail.h"

lists::RegisterDefinition frm_eventTypeDetail::eventTypeDefinition()
{
    using Field = lists::RegisterDefinition::Field;
    // The technician query accepts both 1 and -1 in UserTech, since databases differ in how they
    // store true.
    lists::RegisterDefinition d{
        WindowName,
        "Ticket Type Details",
        "ado_eventTypeDetail",
        "eventType",
        "eventType",
        "frm_eventTypeList",
        {{"txt_eventType", "lbl_eventType", "eventType", 20, 2085},
         {"cmb_eventTypeAssign", "lbl_eventTypeAssign", "eventTypeAssign", 25, 2085, Field::Choice,
          "SELECT DISTINCT UserID FROM tbl_user WHERE (UserTech IN(1,-1)) ORDER BY UserID"},
         {"txt_eventTypeEmail", "lbl_eventTypeEmail", "eventTypeEmail", 255, 4155, Field::Memo}},
        {"chk_eventTypeActive", nullptr, "eventTypeActive", 0, 2085},
        false,
        {},
        {{"Event", "eventType"}}};
    d.memoNote = "Note:  If multiple email addresses are entered, they must be separated by semicolons.";
    d.modeWordCase = Qt::CaseSensitive;
    return d;
}

// The lookup has to suit the kind given in the definition: choiceBox for Field::Choice, memoBox
// for Field::Memo and textBox for a plain field.
frm_eventTypeDetail::frm_eventTypeDetail(frm_control &session, QWidget *parent)
    : lists::RegisterWindow(session, eventTypeDefinition(), parent), txt_eventType(textBox(QStringLiteral("txt_eventType"))),
      cmb_eventTypeAssign(choiceBox(QStringLiteral("cmb_eventTypeAssign"))),
      txt_eventTypeEmail(memoBox(QStringLiteral("txt_eventTypeEmail"))), chk_eventTypeActive(flagBox)
{
}
