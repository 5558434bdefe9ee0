#pragma once

#include <QDate>
#include <QString>

class frm_control;

// The check for new program versions and vendor messages through the update
// service, and the reminder at login when this workstation has not checked for more
// than 30 days. The date of the last check is kept in tbl_local.CVlastUpdate of the
// local settings file, as a date value.
namespace updateCheck {

// Asks whether the service can be reached; when it can, records today as the date of
// the last check and lets the service show what waits for the product, otherwise
// says that a connection is needed. Errors are shown as number and description.
void checkForUpdates(frm_control &session, const QDate &today = QDate::currentDate());

// At every login: when today is more than 30 days after the last check, asks
// whether to check now. Yes records today and checks; No records today less 15
// days, so the question comes back 15 days later. An empty date never asks. Every
// error ends the reminder silently.
void remindUpdateCheck(frm_control &session, const QDate &today = QDate::currentDate());

}
