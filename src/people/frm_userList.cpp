/*
 * Shows the users of tbl_user in a list and removes or deactivates the selected ones. The base
 * list window is built from the definition given here and asks whereClause for its filter, which
 * the three option buttons steer. deleteUsers puts one question, then works through the selected
 * ids in order, each in its own transaction, and refills the list at the end. The ids go into the
 * SQL as text, so the opening quote in a statement and the closing one in the shared ending must
 * stay paired.
 */
#include "frm_userList.h"

#include "bas_cvFunctions.h"
#include "connection.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "user_ids.h"
#include "waiting.h"

#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace people {

namespace {

// Ends inside an open quote and parenthesis: the id and the closing "')" are appended at the call.
// The rights are cleared in the same statement as the active flag, so no row is left inactive with
// rights.
const char *const Deactivate = "UPDATE tbl_user SET userActive=0, userAdministrator=0, userTech=0, userInventory=0, "
                               "userPurchaser=0 WHERE (userID = '";

}

// Static, because the constructor passes the result to the base class before this object's own
// members exist.
lists::ListDefinition frm_userList::userListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_userList");
    d.caption = QStringLiteral("User List");
    d.table = QStringLiteral("tbl_user");
    d.defaultSort = QStringLiteral(" ORDER BY userID");
    d.filterTable = QStringLiteral("tbl_user");
    d.filterKey = QStringLiteral("userList");
    d.recordKind = QStringLiteral("User");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    d.recordWindow = QStringLiteral("frm_userDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(6050, 2400);
    return d;
}

frm_userList::frm_userList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, userListDefinition(), parent)
{
    // The last argument is the filter row as column, type, operator and value, joined by "::".
    opt_active = addOption(QStringLiteral("opt_active"), QStringLiteral("Active "), QStringLiteral("userActive::Bool::=::true"));
    opt_inActive
        = addOption(QStringLiteral("opt_inActive"), QStringLiteral("Inactive"), QStringLiteral("userActive::Bool::=::false"));
    // No filter row: this choice writes its own WHERE clause.
    opt_cvUsers = addOption(QStringLiteral("opt_cvUsers"), QStringLiteral("Users with Corvane Access"), QString());
}

frm_userList::~frm_userList() = default;

// With opt_cvUsers ticked the rows passed in are ignored, so inactive users appear too. A right
// counts as held when its column is 1 or -1. The button pointer is set last in the constructor, so
// no fill may run before that.
QString frm_userList::whereClause(const QStringList &rows)
{
    if (opt_cvUsers->isChecked())
        return QStringLiteral(" WHERE (UserAdministrator IN(1,-1) OR UserTech IN(1,-1) OR UserPurchaser IN(1,-1) OR "
                              "UserInventory IN(1,-1))");
    return lists::ListWindow::whereClause(rows);
}

void frm_userList::deleteUsers()
{
    frm_control &s = session();
    ctl::MessageService &messages = s.ctx.messages;
    // An empty key cell in the current row counts as no selection and ends here, before the
    // question is asked.
    if (ctList1->cellText(ctList1->currentRow(), 1).isEmpty()) {
        messages.msgBox(QStringLiteral("No selection was made."), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    // The second button, No, is the default, so pressing Enter deactivates instead of deleting.
    const ctl::MsgAnswer answer = messages.msgBox(
        QStringLiteral("Are you sure you wish to delete the selected users(s)?\r\n\r\n"
                       "Select 'No' to only deactivate the selected user(s)."),
        ctl::MsgButtons::YesNoCancel, ctl::MsgIcon::Question, ctl::MsgDefault::Button2);
    if (answer == ctl::MsgAnswer::Cancel) {
        ListBoxSource();
        return;
    }
    const bool deleting = answer == ctl::MsgAnswer::Yes;
    // Held in an optional so that reset() can end the wait cursor early, before a message box or
    // the refill.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    try {
        for (const QString &id : selectedKeys()) {
            if (isLoggedOnUser(s, id)) {
                // The users before it stay done; the list shows them until its next fill.
                wait.reset();
                messages.msgBox(deleting ? QStringLiteral("You cannot delete the currently logged on userID.  If you wish "
                                                          "to change your user ID, you will need to rename it.")
                                         : QStringLiteral("You cannot deactivate the currently logged on userID."),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
                return;
            }
            const QString quoted = bas_cvFunctions::fixQuotes(id) + QStringLiteral("')");
            // One user at a time: its references and its row change together or not at all.
            db::Transaction transaction(s.dbConn);
            if (deleting) {
                // Every reference set to Null, then the user; the user's list columns go
                // with the row through the schema's cascade.
                for (const auto &[table, column] : UserIDCopies) {
                    // For the id smith the first pass gives UPDATE Computer SET compUserID=Null
                    // WHERE(compUserID='smith').
                    const QString c = QLatin1String(column);
                    s.dbConn.execute(QStringLiteral("UPDATE ") + QLatin1String(table) + QStringLiteral(" SET ") + c
                                     + QStringLiteral("=Null WHERE(") + c + QStringLiteral("='") + quoted);
                }
                s.dbConn.execute(QStringLiteral("DELETE FROM tbl_user WHERE (userID = '") + quoted);
            } else {
                s.dbConn.execute(QLatin1String(Deactivate) + quoted);
            }
            transaction.commit();
        }
    } catch (const db::Error &e) {
        // The failing user's transaction has rolled back as it went out of scope.
        wait.reset();
        // If the second of three users fails, the first stays done, the third is not tried and the
        // list is not refilled.
        messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
        cmd_delete->setFocus(Qt::OtherFocusReason);
        return;
    }
    wait.reset();
    ListBoxSource();
}

}
