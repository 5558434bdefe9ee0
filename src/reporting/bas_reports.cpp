/*
 * Holds the fixed catalogue of joins and base tables that reports can draw on, and turns a join
 * title into SQL text. A title is looked up to get its clause, the clause is cut at its ON to find
 * the two tables, and joinedFrom puts the pieces together with the join type. Separately, the
 * offered lists pass the same tables through the user's rights and fill the two combo boxes.
 * Nothing here runs a query or keeps state.
 */
#include "bas_reports.h"

#include "session_state.h"

#include <QComboBox>

namespace bas_reports {

namespace {

// The right a user must hold for an entry to be offered; holds maps each one to a session flag.
enum class Right { Inventory, Technician, Purchaser, Administrator };

// The clause begins with the joined table and, after ON, names the left table first. joinedTable
// and leftTable depend on that order, so a new clause has to keep it.
struct JoinTitle {
    const char *title;
    const char *clause;
    Right right;
};

// The catalogue, in the order titles are compared. Titles are keys of stored
// definitions and clauses are written as stored, letter case included.
const JoinTitle Catalogue[] = {
    {"Computer Disks Details by Computer", "ComputerDisk ON Computer.CompTag=ComputerDisk.cdCompTag", Right::Inventory},
    {"Computers by Manufacturer", "Computer ON vendor.vendor=computer.compManufacturer", Right::Inventory},
    {"Computers by User", "Computer ON tbl_user.UserID=Computer.compUserID", Right::Inventory},
    {"Computers by Vendor", "Computer ON vendor.vendor=computer.compVendor", Right::Inventory},
    {"Computers Purchased by Purchase Order", "Computer ON PO.PONumber=Computer.compPONumber", Right::Inventory},
    {"Documentation by Publisher", "Documentation ON vendor.vendor=documentation.docPublisher", Right::Inventory},
    {"Documentation Checked Out by Inventory User", "Documentation ON tbl_user.UserID=documentation.docCheckedOutBy",
     Right::Inventory},
    {"Documentation Checked Out by User", "Documentation ON tbl_user.UserID=documentation.docCheckedOutTo",
     Right::Inventory},
    {"Help Desk Tickets by Computer", "Event ON Computer.CompTag=Event.eventCompTag", Right::Technician},
    {"Help Desk Tickets by Peripheral", "Event ON Peripheral.periphTag=Event.eventPeriphTag", Right::Technician},
    {"Help Desk Tickets by Requester", "Event ON tbl_user.UserID=Event.eventUserID", Right::Technician},
    {"Help Desk Tickets by Technician", "Event ON tbl_user.UserID=Event.eventTech", Right::Technician},
    {"Peripherals Allocated by Computer", "Peripheral ON Computer.CompTag=Peripheral.periphCompTag", Right::Inventory},
    {"Peripherals by Vendor", "peripheral ON vendor.vendor=peripheral.periphVendor", Right::Inventory},
    {"Peripherals by Manufacturer", "peripheral ON vendor.vendor=peripheral.periphManufacturer", Right::Inventory},
    {"Peripherals Purchased by Purchase Order", "Peripheral ON PO.PONumber=Peripheral.periphPONumber", Right::Inventory},
    {"Purchase Orders by Cost Center", "PO ON CostCenter.CostCenter=PO.POCostCenter", Right::Purchaser},
    {"Purchase Orders by Purchaser", "PO ON tbl_user.UserID=PO.POWriter", Right::Purchaser},
    {"Purchase Orders by Ship to Address", "PO ON tbl_shipTo.shipID=PO.POShipCompany", Right::Purchaser},
    {"Purchase Orders by Vendor", "PO ON vendor.vendor=PO.POVendor", Right::Purchaser},
    {"PO Line Items by Cost Center", "poLine ON CostCenter.CostCenter=poLine.lineItemCostCenter", Right::Purchaser},
    {"PO Line Items by Purchase Order", "poLine ON PO.PONumber=poLine.linePONumber", Right::Purchaser},
    {"Software Detected by Computer", "SftLicense ON Computer.CompTag=SftLicense.CompTag", Right::Inventory},
    {"Software Detected by Software Product", "Computer ON SftLicense.compTag=Computer.CompTag", Right::Inventory},
    {"Software Asset Allocation by Software Product", "spiAllocated ON SftProductItem.spiTag=spiAllocated.spiTagA",
     Right::Inventory},
    {"Software Assets Checked Out by Inventory User", "SftProductItem ON tbl_user.UserID=sftProductItem.spiCheckedOutBy",
     Right::Inventory},
    {"Software Assets Checked Out by User", "SftProductItem ON tbl_user.UserID=sftProductItem.spiCheckedOutTo",
     Right::Inventory},
    {"Software Assets Purchased by Purchase Order", "SftProductItem ON PO.PONumber=SftProductItem.spiPONumber",
     Right::Inventory},
    {"Software Products by Manufacturer", "SftProductItem ON vendor.vendor=SftProductItem.spiManufacturer",
     Right::Inventory},
};

// The editors offer the allocation title (25th) after the purchase-order one (28th).
constexpr int OfferedOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 24, 28};

// A table a report can start from, with the right needed to see it offered.
struct BaseTable {
    const char *table;
    Right right;
};

const BaseTable BaseTables[] = {
    {"Computer", Right::Inventory},       {"ComputerDisk", Right::Inventory}, {"CostCenter", Right::Purchaser},
    {"DetectableSoftware", Right::Inventory}, {"Disposed", Right::Inventory}, {"Documentation", Right::Inventory},
    {"Event", Right::Technician},         {"KnowledgeBase", Right::Technician}, {"Peripheral", Right::Inventory},
    {"PO", Right::Purchaser},             {"POline", Right::Purchaser},      {"SftLicense", Right::Inventory},
    {"SftProductItem", Right::Inventory}, {"tbl_shipTo", Right::Purchaser},  {"tbl_user", Right::Administrator},
    {"vendor", Right::Administrator},
};

// Each right is tested by its own flag and none implies another: a user with only the
// administrator flag is offered tbl_user and vendor, but not Computer.
bool holds(const SessionState &state, Right right)
{
    switch (right) {
    case Right::Inventory: return SessionState::flag(state.chk_inventory);
    case Right::Technician: return SessionState::flag(state.chk_tech);
    case Right::Purchaser: return SessionState::flag(state.chk_purchaser);
    case Right::Administrator: return SessionState::flag(state.chk_admin);
    }
    // Reached only by a value outside the enumeration, which counts as not held.
    return false;
}

// The spaces keep the letters ON inside a name such as PONumber from being taken for the keyword.
const QString On = QStringLiteral(" ON ");

}

// Compares whole titles without regard to case and returns the clause of the first match. An
// unknown title gives an empty string, which the functions below pass on as an empty result.
QString getJoinClause(const QString &title)
{
    for (const JoinTitle &entry : Catalogue)
        if (title.compare(QLatin1String(entry.title), Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.clause);
    return QString();
}

// The part before ON: "Computer ON PO.PONumber=Computer.compPONumber" gives Computer. A clause
// without ON gives an empty string.
QString joinedTable(const QString &clause)
{
    const qsizetype on = clause.indexOf(On);
    return on < 0 ? QString() : clause.left(on).trimmed();
}

// The table name before the first point after ON. In the same clause ON is found at 8, the rest
// from 12 is "PO.PONumber=Computer.compPONumber", and the result is PO.
QString leftTable(const QString &clause)
{
    const qsizetype on = clause.indexOf(On);
    if (on < 0)
        return QString();
    const QString rest = clause.mid(on + On.size());
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    // Without a point there is no table name to take, so the result is empty, as it is without ON.
    return point < 0 ? QString() : rest.left(point).trimmed();
}

// Puts the left table and the join type in front of the clause. "Computers Purchased by Purchase
// Order" with INNER JOIN gives "PO INNER JOIN Computer ON PO.PONumber=Computer.compPONumber". The
// join type is inserted as passed.
QString joinedFrom(const QString &title, const QString &joinType)
{
    const QString clause = getJoinClause(title);
    const QString left = leftTable(clause);
    // Covers an unknown title too, since its empty clause has no left table.
    if (left.isEmpty())
        return QString();
    return left + QLatin1Char(' ') + joinType + QLatin1Char(' ') + clause;
}

QStringList offeredBaseTables(const SessionState &state)
{
    // The list starts with a blank entry, which is there even for a user who holds none of the
    // rights.
    QStringList tables{QString()};
    for (const BaseTable &entry : BaseTables)
        if (holds(state, entry.right))
            tables << QLatin1String(entry.table);
    return tables;
}

QStringList offeredJoinTitles(const SessionState &state)
{
    QStringList titles{QString()};
    // The numbers are positions in Catalogue, so inserting or moving an entry there means
    // renumbering OfferedOrder; a title missing from it would still resolve in getJoinClause but
    // never be offered.
    for (int index : OfferedOrder)
        if (holds(state, Catalogue[index].right))
            titles << QLatin1String(Catalogue[index].title);
    return titles;
}

void fill_list_reportSources(const SessionState &state, QComboBox &baseTables, QComboBox &joinTitles)
{
    // addItems appends and nothing is cleared first, so the boxes should be empty on entry; a
    // second call would list the entries twice.
    baseTables.addItems(offeredBaseTables(state));
    joinTitles.addItems(offeredJoinTitles(state));
}

}
