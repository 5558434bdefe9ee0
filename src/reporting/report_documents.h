#pragma once

#include <QString>

class frm_control;

namespace rpt {
class Preview;
class Report;
}

namespace reporting {

// The fixed queries of the two built-in documents. The order's query joins its lines
// from the left, so that an order without lines still yields its one row and prints
// its header, and gives the lines in their order.
QString purchaseOrderQuery(const QString &poNumber);
QString ticketQuery(long ticketNumber);
// The ticket number as typed, read as a whole number: an empty one, or one that is
// not a number, is 0 and matches no ticket.
long ticketNumberOf(const QString &idNumber);

// Completes the loaded purchase-order layout (report "repPrintAPO") with what the
// file cannot know: the blank rows that carry the item table down to the foot of the
// page, the captions from the field translations, the company block from the
// settings, the ship-to company's name and the logo; an order without lines prints
// no empty line of its own, the blank rows taking the whole table. The report's rows
// (its record source on its connection string), the company block and the ship-to
// name are read in one state of the back-end, and the report is given those rows to
// print. Sets the preview's background and orientation from the session's layout
// choice. A failure while the rows are read or the filler rows made is shown in a box
// and ends the filling; the later steps each skip silently what they cannot do.
void fillPurchaseOrderLayout(rpt::Report &report, rpt::Preview &preview, frm_control &session, const QString &poNumber);

// Sets the ten captions of the loaded ticket layout (report "repEventDetail") from the
// field translations. Throws db::Error naming the first label the layout lacks.
void fillTicketLayout(rpt::Report &report, frm_control &session);

}
