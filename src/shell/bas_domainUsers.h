#pragma once

#include <QString>

class QLabel;
class QWidget;
class frm_control;

// Fills the user table from a Windows domain's user list: every account the table
// does not hold yet becomes an active user without rights (a contact), with first and
// last name taken from the account's full name; existing users are never changed.
namespace bas_domainUsers {

// The import as the settings dialog runs it: asks for the domain's name, shows its
// progress in `progress` (hidden at rest) and the hourglass over `dialog`, and reports
// how many accounts were added and how many were already there.
void importDomainUsers(frm_control &session, QWidget &dialog, QLabel &progress);

// First and last name of a new user from a full name split at every single space:
// one part gives the first name, two the first and last, three the first and the last
// two joined by a space; none, or four and more, give neither. Each is cut to 15
// characters; a name that would be empty is Null.
struct Names {
    QString first;
    QString last;
};
Names namesOf(const QString &fullName);

}
