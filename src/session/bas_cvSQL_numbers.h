#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

class frm_control;
namespace ctl {
class MessageService;
}
namespace db {
class Connection;
}

// The next keys the record windows suggest, the ticket numbers, and the checks of
// purchase orders and administrators, all on the session's back-end connection.
namespace bas_cvSQL {

// The key after a key: its numeric tail (its trailing digits, at most tailLimit of
// them) plus 1, written without leading zeros after the rest of the key: PC0099 gives
// PC100, PC-0012 gives PC-13. A key that does not end in a digit but begins with a
// number above 0 gives that number plus 1 followed by the rest of the key: 12AB gives
// 13AB. Otherwise, and for a key without either, the empty text.
QString incrementKey(const QString &key, int tailLimit, const QLocale &locale = QLocale());

// The key after the greatest key of the table ("1000" for an empty table), for the
// Suggest buttons. A suggestion that names an existing record is raised again until
// it names none. When no key of at most 15 characters can be formed, the user is told
// and the result is empty; so is it after an error, which is shown.
QString suggestTagNumber(frm_control &session, const QString &table, const QString &column);

// The number after that of the order written last ("1000" when there is none), for a
// new order; empty, without a message, when it would be longer than 10 characters or
// names an existing order. An error is shown and gives the empty text.
QString suggestPoNumber(frm_control &session);

// Issues the next ticket number from the counter table EventNo, which always holds
// the last number issued (an empty counter starts at 1000). The counter row is read
// and raised under the database's lock, in a transaction of its own, so no number is
// ever issued twice, whatever the number of workstations drawing at once, and a
// number is returned only once the counter has stored it. On any failure the error is
// shown and the result is 0, which is no ticket number: the caller must not save a
// ticket with it.
//
// Called inside a transaction already begun on the connection, the lock and the new
// counter value belong to that transaction, and the number is the caller's to keep
// only if the caller commits.
int nextEventNo(frm_control &session);
int nextEventNo(db::Connection &connection, ctl::MessageService &messages);

// Whether the number names a purchase order. Null and the empty text do not; for a
// user without the purchaser right no order counts as existing. Errors give False.
bool poNumberExists(frm_control &session, const QVariant &number);

// Sets the order's closed flag from its lines: closed when none is left unreceived
// (an order without lines too). With the order window open, in its bound row (saved
// with the window); otherwise in the database at once, by one statement that reads
// the stored lines as it writes. Errors leave the flag alone.
void updatePoClosed(frm_control &session, const QString &number, bool windowOpen);

// The number of administrators (with False, of the users who hold any right). An
// error is shown and counts as one, so the guard on the last administrator holds.
long countLoginUsers(frm_control &session, bool administratorsOnly = true);

}
