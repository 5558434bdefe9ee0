/*
 * Sets up the purchase-order list and the two commands that change orders from it. The constructor
 * passes the definition to the base window, and afterFill colours the rows by due date once they
 * are in place. Receiving walks the selected keys, writes an order's lines before its closed flag,
 * and refills the list only when no statement failed. Deletion hands the base class a statement
 * for this table.
 */
#include "frm_poList.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL_numbers.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Number and description are separated by an empty line; the box has only an OK button, so there
// is no answer to act on.
void showError(frm_control &session, const db::Error &e)
{
    session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}

// Static because the constructor passes the result to the base class before any member of this
// class exists.
lists::ListDefinition frm_poList::poListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_poList");
    d.caption = QStringLiteral("Purchase Order List");
    d.table = QStringLiteral("PO");
    d.defaultSort = QStringLiteral(" ORDER BY poNumber");
    d.filterTable = QStringLiteral("PO");
    d.filterKey = QStringLiteral("poList");
    d.recordKind = QStringLiteral("Purchase Order");
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily);
    d.recordWindow = QStringLiteral("frm_poDetail");
    d.helpContext = 1007;
    // Twips are 1440 to the inch, so at 96 dots per inch 8205 by 4710 is 547 by 314 pixels.
    d.designTwips = QSize(8205, 4710);
    d.minimumTwips = QSize(6500, 2400);
    return d;
}

frm_poList::frm_poList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, poListDefinition(), parent)
{
    // A condition is written as column, type, operator and value, joined by double colons.
    opt_opened = addOption(QStringLiteral("opt_opened"), QStringLiteral("Open"), QStringLiteral("poClosed::Bool::=::false"));
    opt_closed = addOption(QStringLiteral("opt_closed"), QStringLiteral("Closed"), QStringLiteral("poClosed::Bool::=::true"));
    // All adds no condition.
    opt_all = addOption(QStringLiteral("opt_all"), QStringLiteral("All"), QString());

    // Created with the window as parent, so Qt deletes the button together with it.
    cmd_receiveItems = new QToolButton(this);
    cmd_receiveItems->setObjectName(QStringLiteral("cmd_receiveItems"));
    cmd_receiveItems->setToolTip(QStringLiteral("Receive All Items and Mark Purchase Order as Closed"));
    cmd_receiveItems->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    cmd_receiveItems->setAutoRaise(true);
    bottomBar()->addWidget(cmd_receiveItems);
    connect(cmd_receiveItems, &QToolButton::clicked, this, &frm_poList::cmd_receiveItems_Click);
}

frm_poList::~frm_poList() = default;

void frm_poList::afterFill()
{
    // Closed orders are never coloured.
    if (opt_closed->isChecked())
        return;
    const SessionState &state = session().state;
    // The settings go by position, late before warning in both pairs: first the two day counts,
    // then the two colours.
    paintDueRows(QStringLiteral("poVendShipDate"), QDate::currentDate(),
                 {state.txt_PoLateDays, state.txt_PoWarnDays, state.txt_poLate, state.txt_poWarn});
}

void frm_poList::cmd_receiveItems_Click()
{
    frm_control &s = session();
    // Row -1 means that the list has no current row; the question below is then not asked.
    if (ctList1->currentRow() == -1) {
        s.ctx.messages.msgBox(QStringLiteral("No items were selected"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    const ctl::MsgAnswer answer = s.ctx.messages.msgBox(
        QStringLiteral("Are you sure you want to receive all items for the selected purchase order(s)?\n\n"
                       "Proceeding will set the purchase order status to closed for the selected items"),
        ctl::MsgButtons::YesNo, ctl::MsgIcon::Question);
    if (answer != ctl::MsgAnswer::Yes)
        return;
    try {
        ctl::WaitCursor wait;
        for (const QString &number : selectedKeys()) {
            // The number stands inside a quoted literal, so it goes through fixQuotes: an
            // apostrophe in it would otherwise end the literal early.
            s.dbConn.execute(QStringLiteral("UPDATE poLine SET lineItemReceived = 1 WHERE(linePONumber = '")
                             + bas_cvFunctions::fixQuotes(number) + QStringLiteral("')"));
            // Has to follow the update above, since the flag is worked out from the lines as
            // stored.
            bas_cvSQL::updatePoClosed(s, number, false);
        }
    } catch (const db::Error &e) {
        showError(s, e);
        return;
    }
    // Reads the rows again, so that under Open the orders just closed drop out.
    ListBoxSource();
}

// The statement is passed unfinished, up to the opening quote; the key, the closing quote and the
// parenthesis have to follow it for each row.
void frm_poList::cmd_delete_Click()
{
    // The order's lines go with it through the schema's cascade.
    deleteSelectedRows(QStringLiteral("DELETE FROM po WHERE (ponumber = '"));
}
