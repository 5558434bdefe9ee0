/*
 * Keeps the date of the last update check and runs the check itself. remindUpdateCheck() compares
 * the stored date with today, saves the user's answer and, after a Yes, goes on to
 * checkForUpdates(), which can also be called directly. Both work on the session's local
 * connection and take today as a parameter.
 */
#include "update_check.h"

#include "frm_control.h"
#include "waiting.h"

#include <QDateTime>
#include <optional>
#include <stdexcept>

namespace updateCheck {

namespace {

// The stored date, whatever form the engine hands it back in; invalid for Null.
QDate dateOf(const QVariant &value)
{
    if (db::isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().date();
    case QMetaType::QDate: return value.toDate();
    // Text is cut to its date part, "2024-03-05 00:00:00" to "2024-03-05"; text that does not
    // parse gives an invalid date, for which no reminder appears.
    default: return QDate::fromString(value.toString().left(10), Qt::ISODate);
    }
}

}

void checkForUpdates(frm_control &session, const QDate &today)
{
    // Held in an optional so that it can be ended before a message appears, not only on return.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    auto report = [&](const QString &text) {
        // Does nothing when the wait has already ended, so an error from displayMessages() can
        // come through here too.
        wait.reset();
        session.ctx.messages.msgBox(text);
    };
    try {
        if (session.ctx.updates.isConnected()) {
            // The date is written as a date value, so it reads back the same whatever
            // the workstation's date format.
            session.localConn.execute(QStringLiteral("UPDATE tbl_local SET CVlastUpdate=")
                                      + session.localConn.dialect().dateLiteral(today));
            wait.reset();
            session.ctx.updates.displayMessages(ctl::productCode());
        } else {
            wait.reset();
            session.ctx.messages.msgBox(QStringLiteral("You must be connected to the internet to check for updates."),
                                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        }
    } catch (const db::Error &e) {
        report(QString::number(e.number()) + QStringLiteral("\r\n\r\n") + e.description());
    } catch (const std::exception &e) {
        // The update service's own failures carry no number.
        report(QString::fromLocal8Bit(e.what()));
    }
}

void remindUpdateCheck(frm_control &session, const QDate &today)
{
    bool checkNow = false;
    db::Recordset rs;
    try {
        rs.open(QStringLiteral("SELECT cvLastUpdate FROM tbl_local"), session.localConn, db::adOpenDynamic,
                db::adLockOptimistic);
        const QDate last = dateOf(rs.value(QStringLiteral("CVlastUpdate")));
        // The comparison is strict: a check on 1 March gives 31 March as the limit, so the
        // question first appears on 1 April.
        if (last.isValid() && today > last.addDays(30)) {
            const ctl::MsgAnswer answer =
                session.ctx.messages.msgBox(QStringLiteral("Would you like Corvane to check for program udpates now?"),
                                            ctl::MsgButtons::YesNo, ctl::MsgIcon::Question, ctl::MsgDefault::Button1);
            if (answer == ctl::MsgAnswer::Yes) {
                rs[QStringLiteral("CVlastUpdate")].setValue(today);
                rs.update();
                checkNow = true;
            } else {
                rs[QStringLiteral("CVlastUpdate")].setValue(today.addDays(-15));
                rs.update();
            }
        }
    } catch (const db::Error &) {
        // The reminder never stands in the way of the login.
    }
    // Closed before the check, which updates the same table through the same connection.
    rs.close();
    // Runs outside the try block above, so a failure of the check is reported to the user and not
    // swallowed with the reminder's own errors.
    if (checkNow)
        checkForUpdates(session, today);
}

}
