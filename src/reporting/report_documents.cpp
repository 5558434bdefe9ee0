#include "report_documents.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "connection.h"
#include "data_source.h"
#include "error.h"
#include "frm_control.h"
#include "preview.h"
#include "read_transaction.h"
#include "recordset.h"
#include "report.h"
#include "server_login.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace reporting {

using bas_cvFunctions::fixQuotes;
using bas_cvSQL::getFieldCaption;

namespace {

// The error the layout gives for a field or group it lacks: the object the routine
// reaches for is not there.
constexpr long MissingObject = 91;

rpt::Field &fieldOf(rpt::Report &report, const QString &name)
{
    rpt::Field *f = report.field(name);
    if (!f)
        throw db::Error(MissingObject, QStringLiteral("The report layout has no field \"%1\".").arg(name));
    return *f;
}

// Runs one step of the filling that may fail on its own: a field the layout lacks, a
// query that cannot run or a Null value leaves that step undone, and the next runs.
template <typename Step>
void quietly(Step step)
{
    try {
        step();
    } catch (const db::Error &) {
    }
}

QString textOf(const QVariant &v)
{
    if (v.isNull())
        throw db::Error(94, QStringLiteral("Invalid use of Null"));
    return v.toString();
}

struct Caption {
    const char *label, *table, *field;
};

// The purchase order's labels and the translation keys they show, as the keys have
// always been written.
constexpr Caption poCaptions[] = {
    {"lbl_poNumber", "PO", "poNumber"},
    {"lbl_poDate", "PO", "poDate"},
    {"lbl_poVendShipDate", "PO", "poVendShipDate"},
    {"lbl_poShipCompany", "PO", "poShipCompany"},
    {"lbl_poVendor", "PO", "poVendor"},
    {"lbl_poTaxExempt", "PO", "poTaxExempt"},
    {"lbl_poTerms", "PO", "poTerms"},
    {"lbl_poVendInst", "PO", "poVendInst"},
    {"lbl_poShipVia", "PO", "poShipVia"},
    {"lbl_poSubTotal", "PO", "poSubTotal"},
    {"lbl_poTaxPaid", "PO", "poTaxPaid"},
    {"lbl_poTotal", "PO", "poTotal"},
    {"lbl_poWriter", "PO", "poWriter"},
    {"lbl_poCostCenter", "PO", "poCostCenter"},
    {"lbl_poTaxRate", "PO", "poTaxRate"},
    {"lbl_poNotesNotPrinted", "PO", "poNotesNotPrinted"},
    {"lbl_poTaxNumber", "PO", "poTaxNumber"},
    {"lbl_poUserTxt1", "PO", "poUserTxt1"},
    {"lbl_poUserTxt2", "PO", "poUserTxt2"},
    {"lbl_poUserTxt3", "PO", "poUserTxt3"},
    {"lbl_poUserTxt4", "PO", "poUserTxt4"},
    {"lbl_poUserNum1", "PO", "poUserNum1"},
    {"lbl_poUserNum2", "PO", "poUserNum2"},
    {"lbl_poUserDate1", "PO", "poUserDate1"},
    {"lbl_poUserDate2", "PO", "poUserDate2"},
    {"lbl_poCardType", "PO", "poCardType"},
    {"lbl_poCardNo", "PO", "poCardNo"},
    {"lbl_poCardExp", "PO", "poCardExp"},
    {"lbl_poNameOnCard", "PO", "poNameOnCard"},
    {"lbl_poVendContact", "PO", "poVendContact"},
    {"lbl_poShipAttention", "PO", "poShipAttention"},
    {"lbl_poCompany", "PO", "poCompany"},
    {"lbl_poLineItemQty", "poLine", "lineItemQty"},
    {"lbl_poLineItemNo", "poLine", "lineItemNo"},
    {"lbl_poLineItemDesc", "poLine", "lineItemDesc"},
    {"lbl_poLineItemPrice", "poLine", "lineItemPrice"},
    {"lbl_poLineItemExtended", "poLine", "LineItemExtended"},
    {"lbl_poCompanyPhone", "CVInit", "POCompanyPhone"},
    {"lbl_poCompanyFax", "CVInit", "POCompanyFax"},
    {"lbl_poLineItemCostCenter", "poLine", "lineItemCostCenter"},
};

constexpr Caption ticketCaptions[] = {
    {"lbl_eventNo", "event", "eventNo"},
    {"lbl_eventTech", "event", "eventTech"},
    {"lbl_eventDate", "event", "eventDate"},
    {"lbl_eventDueDate", "event", "eventDueDate"},
    {"lbl_eventPriority", "event", "eventPriority"},
    {"lbl_eventType", "event", "eventType"},
    {"lbl_eventDesc", "event", "eventDesc"},
    {"lbl_eventResolution", "event", "eventResolution"},
    {"lbl_eventComplete", "event", "eventComplete"},
    {"lbl_eventUserID", "event", "eventuserId"},
};

QString captionOf(frm_control &session, const Caption &c)
{
    return getFieldCaption(session.translationRs, QLatin1String(c.table), QLatin1String(c.field));
}

// The cells of one blank row of the item table, left to right, in twips.
struct Cell {
    const char *prefix;
    double left, width;
};
constexpr Cell portraitCells[] = {
    {"grpBlankQty", 30, 780},
    {"grpBlankLineItemNo", 810, 1740},
    {"grpBlankLineItemDesc", 2550, 5820},
    {"grpBlankLineItemPrice", 8370, 1260},
    {"grpBlankLineItemExtended", 9628, 1262},
};
constexpr Cell landscapeCells[] = {
    {"grpBlankQty", 30, 780},
    {"grpBlankLineItemNo", 810, 1725},
    {"grpBlankCostCenter", 2535, 2355},
    {"grpBlankLineItemDesc", 4890, 6960},
    {"grpBlankLineItemPrice", 11850, 1260},
    {"grpBlankLineItemExtended", 13110, 1260},
};

constexpr double RowHeight = 450;
// The page the layout takes besides the item rows: its headers above and its totals
// and notes below.
constexpr double LayoutAbove = 4095, LayoutBelow = 2475;

// Adds the blank rows that fill the page below the order's lines.
void addFillerRows(rpt::Report &report, rpt::Preview &preview, long lines, bool portrait)
{
    // An order without lines prints no empty line of its own: the blank rows fill
    // the whole item table.
    report.section(rpt::Report::Detail).visible = lines > 0;
    preview.backColor = QColor(255, 255, 255);
    preview.setOrientation(portrait ? 1 : 2);
    const double free = std::round(preview.pageHeight() - LayoutAbove - LayoutBelow - RowHeight * lines -
                                   preview.marginTop - preview.marginBottom);
    const int rows = std::max(0, int(std::floor(free / RowHeight)));

    rpt::Group *group = report.group(QStringLiteral("Group 2"));
    if (!group)
        throw db::Error(MissingObject, QStringLiteral("The report layout has no group \"Group 2\"."));
    rpt::Section &footer = group->footer;
    footer.height = rows * RowHeight;
    footer.visible = true;
    for (int i = 1; i <= rows; ++i) {
        const auto add = [&](const Cell &c) {
            rpt::Field &f = footer.add(QLatin1String(c.prefix) + QString::number(i), QString(), c.left,
                                       (i - 1) * RowHeight, c.width, RowHeight);
            f.borderStyle = 1;
            f.lineWidth = 20;
        };
        if (portrait)
            for (const Cell &c : portraitCells)
                add(c);
        else
            for (const Cell &c : landscapeCells)
                add(c);
    }
}

}

QString purchaseOrderQuery(const QString &poNumber)
{
    return QStringLiteral(
               "SELECT PO.PONumber, PO.POTaxRate, PO.PODate, PO.POWriter, PO.POShipVia, PO.POVendor, PO.PONotes, "
               "PO.POClosed, PO.POShipCompany, PO.POShipAttention, PO.POShipAdd1, PO.POShipAdd2, PO.POShipAdd3, "
               "PO.POVendInst, PO.POVendShipDate, PO.POTaxExempt, PO.PONotesNotPrinted, PO.POCostCenter, PO.POTaxPaid, "
               "PO.POSubTotal, PO.POTotal, PO.poDateStamp, PO.poUserTxt1, PO.poUserTxt2, PO.poUserTxt3, PO.poUserTxt4, "
               "PO.poUserNum1, PO.poUserNum2, PO.poUserDate1, PO.poUserDate2, PO.poVendAddr1, PO.poVendAddr2, "
               "PO.poVendAddr3, PO.poVendContact, PO.poCardType, PO.poCardNo, PO.poCardExp, PO.poNameOnCard, "
               "PO.poTaxNumber, PO.poTerms, POLine.LinePONumber, POLine.LineItemNo, POLine.LineItemDesc, "
               "POLine.LineItemTaxable, POLine.LineItemReceived, POLine.LineItemPrice, POLine.LineItemExtended, "
               "POLine.poLineNo, POLine.lineItemQty, POLine.lineItemCostCenter FROM PO LEFT JOIN POLine ON "
               "PO.PONumber = POLine.LinePONumber WHERE(PO.PONumber='") +
           fixQuotes(poNumber) + QStringLiteral("') ORDER BY POLine.poLineNo");
}

QString ticketQuery(long ticketNumber)
{
    // The requester's columns stay empty when the requester has no user row.
    return QStringLiteral("SELECT Event.EventNo, Event.EventTech, Event.EventUserID, Event.EventType, Event.EventDate, "
                          "Event.EventDueDate, Event.EventDesc, Event.EventResolution, Event.EventPriority, "
                          "Event.EventComplete, Event.EventHours, tbl_user.* FROM Event LEFT JOIN tbl_user ON "
                          "tbl_user.UserID = Event.EventUserID WHERE (Event.EventNo = ") +
           QString::number(ticketNumber) + QStringLiteral(")");
}

long ticketNumberOf(const QString &idNumber)
{
    bool ok = false;
    const long number = idNumber.trimmed().toLong(&ok);
    return ok ? number : 0;
}

void fillPurchaseOrderLayout(rpt::Report &report, rpt::Preview &preview, frm_control &session, const QString &poNumber)
{
    const bool portrait = session.state.txt_poXMLFile.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0;
    // The order's rows, the company block and the ship-to name are read in one read
    // transaction, on a connection of its own as the report's rows always are, and the
    // report prints the rows read here: another workstation's save between two reads
    // would otherwise print lines the blank rows left no room for, or totals of
    // another moment than the lines.
    db::Connection connection;
    std::optional<db::ReadTransaction> oneState;
    try {
        connection.setNameSpellings(report.nameSpellings);
        connection.open(report.connectionString);
        oneState.emplace(connection);
        db::Recordset rs;
        rs.open(report.recordSource, connection, db::adOpenForwardOnly, db::adLockReadOnly);
        rpt::Table rows = rpt::tableOf(rs);
        // The lines joined from the left: an order without lines has one row without one.
        const int line = rows.indexOf(QStringLiteral("LinePONumber"));
        const long lines = line < 0 ? 0 : std::count_if(rows.rows.begin(), rows.rows.end(), [line](const auto &row) {
            return !db::isNull(row[line]);
        });
        report.setSource(std::make_unique<rpt::MemorySource>(std::move(rows)));
        addFillerRows(report, preview, lines, portrait);
    } catch (const db::SetupError &) {
        throw; // no query of a report runs for the login: the running report says so
    } catch (const db::Error &e) {
        // The document still renders, with the layout's own texts and no blank rows. No
        // read is held while the box waits: other workstations save meanwhile.
        oneState.reset();
        session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description());
        return;
    }

    for (const Caption &c : poCaptions)
        quietly([&] { fieldOf(report, QLatin1String(c.label)).text = captionOf(session, c); });

    quietly([&] {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM CVinit"), connection);
        for (const char *column : {"POCompanyName", "POCompanyAdd1", "POCompanyAdd2", "POCompanyAdd3", "POCompanyPhone",
                                   "POCompanyFax"}) {
            const QString name = QLatin1String(column);
            quietly([&] { fieldOf(report, QStringLiteral("txt_po") + name.mid(2)).text = textOf(rs.value(name)); });
        }
    });

    quietly([&] {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT tbl_shipTo.shipCompany FROM tbl_shipTo INNER JOIN PO ON tbl_shipTo.ShipID = "
                               "PO.POShipCompany WHERE(PO.PONumber = '") +
                    fixQuotes(poNumber) + QStringLiteral("')"),
                connection);
        rpt::Field &ship = fieldOf(report, QStringLiteral("txt_poShipCompany"));
        if (!rs.eof())
            quietly([&] { ship.text = textOf(rs.value(QStringLiteral("ShipCompany"))); });
        // The name prints as written, and an order without a ship-to row prints the
        // layout's text as written too, never as a name of the query's fields.
        ship.calculated = false;
    });

    const QPixmap &logo = session.state.pic_companyLogo;
    if (!logo.isNull()) {
        quietly([&] { fieldOf(report, QStringLiteral("txt_CVcompanyLogo")).picture = logo.toImage(); });
        return;
    }
    // Without a logo the company block moves into its place.
    for (const char *name : {"txt_poCompanyName", "txt_poCompanyAdd1", "txt_poCompanyAdd2", "txt_poCompanyAdd3",
                             "lbl_poCompanyPhone", "lbl_poCompanyFax"})
        quietly([&] { fieldOf(report, QLatin1String(name)).left = 30; });
    for (const char *name : {"txt_poCompanyPhone", "txt_poCompanyFax"})
        quietly([&] { fieldOf(report, QLatin1String(name)).left = 675; });
    quietly([&] { fieldOf(report, QStringLiteral("txt_CVcompanyLogo")).visible = false; });
}

void fillTicketLayout(rpt::Report &report, frm_control &session)
{
    for (const Caption &c : ticketCaptions)
        fieldOf(report, QLatin1String(c.label)).text = captionOf(session, c);
}

}
