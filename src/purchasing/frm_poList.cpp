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
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <optional>

namespace {

// The whole number a setting text begins with ("9999871", "8454143 "), as the site's
// colour settings are read; nothing when it does not begin with one.
std::optional<long> leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const long value = m.captured(1).toLong(&ok);
    return ok ? std::optional<long>(value) : std::nullopt;
}

void showError(frm_control &session, const db::Error &e)
{
    session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}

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
    d.minimumTwips = QSize(6500, 2400);
    return d;
}

frm_poList::frm_poList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, poListDefinition(), parent)
{
    opt_opened = addOption(QStringLiteral("opt_opened"), QStringLiteral("Open"), QStringLiteral("poClosed::Bool::=::false"));
    opt_closed = addOption(QStringLiteral("opt_closed"), QStringLiteral("Closed"), QStringLiteral("poClosed::Bool::=::true"));
    // All adds no condition.
    opt_all = addOption(QStringLiteral("opt_all"), QStringLiteral("All"), QString());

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
    // Closed orders are never coloured, nor is anything when the ship date is not
    // shown. A value that does not read (a ship date, a day count, a colour) sets no
    // colour; nothing here stops the fill.
    if (opt_closed->isChecked())
        return;
    int shipColumn = 0;
    try {
        shipColumn = shownColumn(QStringLiteral("poVendShipDate"));
    } catch (const db::Error &) {
        return;
    }
    if (shipColumn == 0)
        return;
    const SessionState &state = session().state;
    const std::optional<double> lateDays = bas_cvFunctions::toNumber(state.txt_PoLateDays);
    const std::optional<double> warnDays = bas_cvFunctions::toNumber(state.txt_PoWarnDays);
    const std::optional<long> lateColour = leadingNumber(state.txt_poLate);
    const std::optional<long> warnColour = leadingNumber(state.txt_poWarn);
    const QDate today = QDate::currentDate();
    // An order is late when it should have shipped before the limit day.
    auto limit = [&today](const std::optional<double> &days) -> std::optional<QDate> {
        if (!days)
            return std::nullopt;
        return today.addDays(1 - qint64(*days));
    };
    const std::optional<QDate> lateLimit = limit(lateDays);
    const std::optional<QDate> warnLimit = limit(warnDays);

    for (int row = 0; row < ctList1->rowCount(); ++row) {
        if (ctList1->rowTag(row).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<QDateTime> shipped = bas_cvFunctions::toDate(ctList1->cellText(row, shipColumn));
        if (!shipped)
            continue;
        const QDate ship = shipped->date();
        if (lateLimit && lateColour && ship < *lateLimit)
            ctList1->setRowColour(row, *lateColour);
        else if (warnLimit && warnColour && ship < *warnLimit)
            ctList1->setRowColour(row, *warnColour);
    }
}

void frm_poList::cmd_receiveItems_Click()
{
    frm_control &s = session();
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
            s.dbConn.execute(QStringLiteral("UPDATE poLine SET lineItemReceived = 1 WHERE(linePONumber = '")
                             + bas_cvFunctions::fixQuotes(number) + QStringLiteral("')"));
            bas_cvSQL::updatePoClosed(s, number, false);
        }
    } catch (const db::Error &e) {
        showError(s, e);
        return;
    }
    ListBoxSource();
}

void frm_poList::cmd_delete_Click()
{
    // The order's lines go with it through the schema's cascade.
    deleteSelectedRows(QStringLiteral("DELETE FROM po WHERE (ponumber = '"));
}
