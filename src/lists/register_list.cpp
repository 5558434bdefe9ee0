/*
 * Supplies what the register lists share: two option buttons that filter on the active flag,
 * common window values, and the delete command. A derived list passes in its SQL as templates,
 * which the constructor stores and cmd_delete_Click fills with one selected key at a time. A
 * database error from any of those statements lands in a single handler, which reports it and
 * skips the refill that otherwise ends the command.
 */
#include "register_list.h"

#include "bas_cvFunctions.h"
#include "connection.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_size.h"

#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace lists {

namespace {

const QString DeleteQuestion = QStringLiteral(
    "Are you sure you want to Delete?\r\n\r\n"
    "Deleting the item(s) will set this field to Null in related Records.  Deactivating the item will remove it from "
    "the list of choices while preserving the values in the related table(s).\r\n\r\n"
    "Select 'No' to only deactivate the selected item(s).  Select 'Yes' to delete the item(s).");

}

RegisterList::RegisterList(frm_control &session, ListDefinition definition, const QString &activeFlag,
                           const QString &inactiveCaption, Statements statements)
    : ListWindow(session, std::move(definition), nullptr), m_statements(std::move(statements))
{
    // The filter text is the flag's name followed by type, operator and value, so "vendActive"
    // becomes vendActive::Bool::=::true.
    opt_active = addOption(QStringLiteral("opt_active"), QStringLiteral("Active"), activeFlag + QStringLiteral("::Bool::=::true"));
    opt_inActive = addOption(QStringLiteral("opt_inActive"), inactiveCaption, activeFlag + QStringLiteral("::Bool::=::false"));
}

ListDefinition RegisterList::familyDefinition(ListDefinition definition)
{
    // Overwrites the features, help topic and minimum size of the definition passed in and leaves
    // its other values alone. Taking one bit out of FullFamily means a feature added to that set
    // later reaches these lists too.
    definition.features = ListDefinition::Features(ListDefinition::FullFamily) & ~ListDefinition::DuplicateRecord;
    definition.helpContext = 1007;
    definition.minimumTwips = QSize(6650, 2400);
    return definition;
}

void RegisterList::setFixedBorder(int widthTwips, int heightTwips)
{
    // CustomizeWindowHint turns off the default title bar hints, so just the title, system menu
    // and close button named here remain. In Qt, changing the flags hides a window that is already
    // visible, so this belongs before showing.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ctl::setFixedDesignSize(*this, QSize(widthTwips, heightTwips));
}

void RegisterList::cmd_delete_Click()
{
    frm_control &s = session();
    // An empty first cell in the current row counts as no selection: the question is not asked and
    // nothing is written.
    if (ctList1->cellText(ctList1->currentRow(), 1).isEmpty()) {
        s.ctx.messages.msgBox(QStringLiteral("No selection was made."), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    // Button2 is No, so pressing Enter at once deactivates the rows instead of deleting them.
    const ctl::MsgAnswer answer
        = s.ctx.messages.msgBox(DeleteQuestion, ctl::MsgButtons::YesNoCancel, ctl::MsgIcon::Question, ctl::MsgDefault::Button2);
    // Declared outside the try block and left empty, so that no wait cursor shows before an answer
    // calls for work and the handler can end it before its message box opens.
    std::optional<ctl::WaitCursor> wait;
    try {
        if (answer == ctl::MsgAnswer::Yes) {
            wait.emplace();
            for (const QString &key : selectedKeys()) {
                const QString k = bas_cvFunctions::fixQuotes(key);
                // Created anew for each key. With keys A, B and C and an error at B, A stays
                // deleted, B is rolled back and C is not tried.
                db::Transaction transaction(s.dbConn);
                for (const QString &statement : m_statements.clearAndDelete)
                    s.dbConn.execute(statement.arg(k));
                transaction.commit();
            }
        } else if (answer == ctl::MsgAnswer::No) {
            // No transaction is needed here, as each row takes a single statement.
            wait.emplace();
            for (const QString &key : selectedKeys())
                s.dbConn.execute(m_statements.deactivate.arg(bas_cvFunctions::fixQuotes(key)));
        }
    } catch (const db::Error &e) {
        // The failing row's transaction has rolled back as it went out of scope.
        wait.reset();
        s.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly,
                              ctl::MsgIcon::Exclamation);
        cmd_delete->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Cancel gets here as well, so the list is read again even when nothing was written.
    ListBoxSource();
}

}
