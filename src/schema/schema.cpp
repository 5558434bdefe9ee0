/*
 * Holds the database schema as data and turns it into SQL. Small builder functions describe
 * columns and tables, two functions assemble them into the back-end and local lists, and accessors
 * build each list on first use and keep it until the program ends. createStatements() renders one
 * table for a given dialect, and createTables() runs the results in list order inside a
 * transaction. Foreign keys are written inside CREATE TABLE, so a parent table must stand before
 * its children in the list. Name lookups ignore case, and the spellings used here are also
 * collected for the database layer.
 */
#include "schema.h"

#include "dialect.h"
#include "error.h"

namespace schema {

using db::ColumnType;

namespace {

// The width is handed on to the dialect for both the type setup and the column definition. Columns
// repeated from another table should keep its width, or a value that fits there may not fit here.
Column text(const char *name, int width, bool required = false)
{
    return {QLatin1String(name), ColumnType::Text, width, required};
}
Column longText(const char *name) { return {QLatin1String(name), ColumnType::LongText}; }
Column flag(const char *name) { return {QLatin1String(name), ColumnType::Flag}; }
// The 0 only fills the width position so that required can be given after it; the builders for the
// other types without a width leave both to Column's defaults.
Column integer(const char *name, bool required = false) { return {QLatin1String(name), ColumnType::Integer, 0, required}; }
Column real(const char *name) { return {QLatin1String(name), ColumnType::Real}; }
Column money(const char *name) { return {QLatin1String(name), ColumnType::Money}; }
Column date(const char *name) { return {QLatin1String(name), ColumnType::Date}; }
Column picture(const char *name) { return {QLatin1String(name), ColumnType::Picture}; }
// Required from the start. When such a column is the sole key, createStatements() lets the dialect
// define column and key together.
Column counter(const char *name) { return {QLatin1String(name), ColumnType::Counter, 0, true}; }

// The ten user-definable columns and the history column that each of the seven
// main tables carries under its prefix.
std::vector<Column> userFieldsAndHistory(const QString &prefix)
{
    // Gives eleven columns in a fixed order. With the prefix "comp" they run from compUserTxt1 to
    // compUserTxt4, then compUserNum1, compUserNum2 and so on, to compHistory.
    std::vector<Column> c;
    for (int i = 1; i <= 4; ++i)
        c.push_back({prefix + QStringLiteral("UserTxt%1").arg(i), ColumnType::Text, 50});
    for (int i = 1; i <= 2; ++i)
        c.push_back({prefix + QStringLiteral("UserNum%1").arg(i), ColumnType::Real});
    for (int i = 1; i <= 2; ++i)
        c.push_back({prefix + QStringLiteral("UserDate%1").arg(i), ColumnType::Date});
    // These have the same names and the same width of 50 as the lookup tables that makeBackEnd()
    // creates in a loop, so compUserDrop1 is both a column of Computer and a table.
    for (int i = 1; i <= 2; ++i)
        c.push_back({prefix + QStringLiteral("UserDrop%1").arg(i), ColumnType::Text, 50});
    c.push_back({prefix + QStringLiteral("History"), ColumnType::LongText});
    return c;
}

// Takes the first list by value, so the caller's own list is unchanged. A braced list cannot be an
// operand of +, which is why the tables that append the user fields write out
// std::vector<Column>{...}.
std::vector<Column> operator+(std::vector<Column> a, const std::vector<Column> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An empty key list means a table without a primary key, and its keyName is then "".
// keyNameOnServer tells whether the server may use keyName as it stands or gets the name made by
// serverKeyName(). Foreign keys are optional, and their parent tables must already be in the list.
Table table(const char *name, QStringList key, const char *keyName, bool keyNameOnServer, std::vector<Column> columns,
            std::vector<ForeignKey> foreignKeys = {})
{
    return {QLatin1String(name), std::move(key), QLatin1String(keyName), keyNameOnServer, std::move(columns),
            std::move(foreignKeys)};
}

// A simple lookup table: the value is its own key, with an active flag.
Table lookup(const char *name, int width, const char *keyName, bool keyNameOnServer, bool required = false,
             std::vector<Column> further = {})
{
    // The table's name also names its value column, so "location" yields the columns location and
    // locationActive.
    const QString value = QLatin1String(name);
    std::vector<Column> columns{{value, ColumnType::Text, width, true}};
    Q_UNUSED(required); // a key column is required anyway
    columns.push_back({value + QLatin1String("Active"), ColumnType::Flag});
    // The further columns follow the flag, as EventPriorityRank does. A lookup table never has
    // foreign keys here.
    return {value, {value}, QLatin1String(keyName), keyNameOnServer, columns + further, {}};
}

// The order of the push_back calls is the order of creation. Computer, SftProductItem, PO and
// tbl_user are parents of foreign keys and must stay ahead of the tables that refer to them.
std::vector<Table> makeBackEnd()
{
    std::vector<Table> t;

    // The only table with a counter column. As that column is the whole key, no separate PRIMARY
    // KEY constraint is written for it.
    t.push_back(table("CVInit", {"CVinitID"}, "CVinitID", false, {
        counter("CVinitID"), text("CVdbVersion", 10), integer("CVDepreciationLength"),
        text("POCompanyName", 50), text("POCompanyAdd1", 50), text("POCompanyAdd2", 50), text("POCompanyAdd3", 50),
        text("POCompanyPhone", 20), text("POCompanyFax", 20), real("PODefaultTax"), text("POTaxExemptNo", 20),
        integer("CVeventWarnColor"), integer("CVeventLateColor"), integer("CVpoWarnColor"), integer("CVpoLateColor"),
        integer("CVsftFlagColor"), real("CVEventWarnDays"), real("CVEventLateDays"), real("CVPoWarnDays"),
        real("CVPoLateDays"), flag("CVauditAllocate"), flag("CVauditDelete"), flag("CVAllowDataSheet"),
        real("CVLineItemDropDownDays"), text("CVpoXMLFile", 10), picture("CVcompanyLogo"), flag("CVallowEventEdit"),
        longText("CVwebHDmessage"), real("CVwebSessionLength"), real("CVwebDueDateAdd"), text("CVwebExitUrl", 255),
        text("CVwebFromEmail", 50),
    }));

    // Lookup tables, before the tables whose values they hold.
    t.push_back(lookup("location", 15, "PrimaryKey", false));
    t.push_back(lookup("department", 30, "department", false));
    t.push_back(lookup("periphClass", 25, "periphClass_PK", true, true));
    // The key has the same name as its table. That cannot stand where keys and tables share a
    // namespace, so the flag is false and the server's key becomes aaaaaMediaType_PK.
    t.push_back(lookup("MediaType", 15, "MediaType", false));
    t.push_back(lookup("sftCategory", 15, "sftCategory", false));
    t.push_back(lookup("docType", 25, "docType", false));
    t.push_back(lookup("msgVendor", 55, "msgVendor", false));
    t.push_back(lookup("poTerms", 15, "poTerms", false));
    // "PrimaryKey" names the key of several tables, location and Vendor among them. With false
    // here the server gets aaaaashipVia_PK, which stays distinct from theirs.
    t.push_back(lookup("shipVia", 20, "PrimaryKey", false));
    t.push_back(lookup("EventPriority", 15, "EventPriority", false, false, {integer("EventPriorityRank")}));
    // The width of 20 matches the EventType column of Event, which holds these values. The two
    // names differ in case, which the name lookups below ignore.
    t.push_back(lookup("eventType", 20, "eventType_PK", true, true,
                       {text("eventTypeEmail", 255), text("eventTypeAssign", 25)}));
    t.push_back(lookup("kbType", 20, "kbType_PK", true));
    // Creates fourteen tables, two for each prefix. The prefixes must match those passed to
    // userFieldsAndHistory(), or a drop-down column would have no table of its name.
    for (const char *prefix : {"comp", "periph", "spi", "doc", "event", "po", "user"}) {
        for (int i = 1; i <= 2; ++i) {
            const QByteArray name = QByteArray(prefix) + "UserDrop" + QByteArray::number(i);
            // The pointers stay valid long enough: name lives to the end of the loop body and the
            // temporary key name to the end of the statement, while lookup() copies both into
            // QStrings.
            t.push_back(lookup(name.constData(), 50, QByteArray(name + "_PK").constData(), true));
        }
    }

    // The vendor name is its own key, and compVendor, periphVendor and poVendor store it as text
    // of the same width, 25. No foreign key links them, so the database does not carry a renamed
    // vendor over to those rows.
    t.push_back(table("Vendor", {"Vendor"}, "PrimaryKey", false, {
        text("Vendor", 25, true), text("vendContact", 25), text("vendContactExt", 8), text("vendAccountNo", 25),
        text("vendOfficePhone", 15), text("vendOfficeFax", 15), text("vendTechPhone", 15), text("vendSupportEmail", 100),
        text("vendAddr1", 50), text("vendAddr2", 50), text("vendAddr3", 50), text("vendWebAddress", 255),
        longText("vendNotes"), flag("vendActive"),
    }));
    t.push_back(table("CostCenter", {"CostCenter"}, "CostCenter", false, {
        text("CostCenter", 20, true), text("costCenterDesc", 50), text("costCardType", 25), text("costCardNo", 25),
        text("costCardExp", 8), text("costNameOnCard", 30), flag("costCenterActive"),
    }));
    // The address parts have the same widths as the poShip columns of PO, so a destination fits
    // into an order without being cut.
    t.push_back(table("tbl_shipTo", {"ShipID"}, "ShipID", false, {
        text("ShipID", 30, true), text("ShipCompany", 30), text("ShipAttention", 50), text("ShipAdd1", 30),
        text("ShipAdd2", 30), text("ShipAdd3", 30), flag("ShipActive"),
    }));
    // A userID has 25 characters here and in the columns that refer to it, such as compUserID and
    // EventTech. Only tbl_listColumns has a foreign key to this table, so deleting a user leaves
    // the other references as they are.
    t.push_back(table("tbl_user", {"userID"}, "tbl_user_PK", true, std::vector<Column>{
        text("userID", 25, true), text("userFname", 15), text("userLname", 15), text("userDept", 30),
        text("userPhone", 15), text("userExt", 8), text("userPagerNumber", 15), text("userCellularNumber", 15),
        text("userEmail", 100), text("userPassword", 100), flag("userAdministrator"), flag("userInventory"),
        flag("userPurchaser"), flag("userTech"), flag("userActive"), longText("userNotes"),
    } + userFieldsAndHistory(QStringLiteral("user"))));

    // The parent of disks, software licences and software allocations, whose tag columns are also
    // 15 wide. User, vendor and location are plain text without a foreign key, so the database
    // accepts values that are in none of those tables.
    t.push_back(table("Computer", {"compTag"}, "CompTag", false, std::vector<Column>{
        text("compTag", 15, true), text("compName", 15), text("compUserID", 25), text("compModel", 35),
        text("compSN", 30), text("compVendor", 25), text("compManufacturer", 25), text("compLocation", 15),
        text("compPONumber", 10), text("compCPUType", 40), integer("compCPUSpeed"), integer("compNoCPUs"),
        integer("compRAM"), text("compIPAddr", 15), text("compMACaddr", 25), text("compOS", 50), text("compOSsn", 50),
        date("compMfgDate"), integer("compWarrantyLength"), flag("compLease"), date("compLeaseReturnDate"),
        money("compValue"), money("CompDeprValue"), date("compUpdated"), text("compBIOSManufacturer", 100),
        text("compBiosVersion", 100), date("compBiosDate"), text("compNIC", 100), text("compDispAdapter", 100),
        text("compModem", 100), text("compMouse", 100), text("compKeyboard", 100), longText("compNotes"),
    } + userFieldsAndHistory(QStringLiteral("comp"))));
    // One row for each computer and drive letter; two characters are enough for "C:". Because the
    // foreign key cascades, deleting a computer removes its disks and changing its tag changes
    // theirs.
    t.push_back(table("ComputerDisk", {"cdCompTag", "cdLetter"}, "ComputerDisk_PK", false, {
        text("cdCompTag", 15, true), text("cdLetter", 2, true), text("cdDriveType", 10), real("cdSpace"),
        real("cdFree"), text("cdFS", 15), flag("cdProtect"),
    }, {{"cdCompTag_FK", "cdCompTag", "Computer", "compTag"}}));
    // The key covers tag and product, so a product is listed at most once for a computer, whatever
    // executable it has.
    t.push_back(table("SftLicense", {"compTag", "sftProduct"}, "sftLicense_PK", true, {
        text("compTag", 15, true), text("sftProduct", 70, true), text("sftEXE", 30),
    }, {{"CompTag_FK", "compTag", "Computer", "compTag"}}));
    // Keyed by the executable alone, so one file name can stand for only one product.
    t.push_back(table("DetectableSoftware", {"dsEXE"}, "DetectableSoftware_PK", true, {
        text("dsEXE", 30, true), text("dsProduct", 70), flag("dsProtect"), flag("dsIgnore"), flag("dsOverride"),
        flag("dsFlag"),
    }));
    // periphCompTag is optional and has no foreign key: a peripheral may stand alone, and it
    // remains when its computer is deleted.
    t.push_back(table("Peripheral", {"PeriphTag"}, "periphTag", false, std::vector<Column>{
        text("PeriphTag", 15, true), text("periphCompTag", 15), text("periphClass", 25), text("periphModel", 35),
        text("periphSN", 30), text("periphVendor", 25), text("periphManufacturer", 25), text("periphIPAddr", 15),
        text("periphLocation", 15), date("periphMfgDate"), integer("periphWarrantyLength"), text("periphPONumber", 10),
        flag("periphLease"), date("periphLeaseReturnDate"), money("periphValue"), money("PeriphDeprValue"),
        longText("periphNotes"),
    } + userFieldsAndHistory(QStringLiteral("periph"))));
    t.push_back(table("SftProductItem", {"spiTag"}, "spiTag", false, std::vector<Column>{
        text("spiTag", 15, true), text("spiProduct", 50), text("spiManufacturer", 25), text("spiCategory", 15),
        text("spiYear", 4), real("spiLicenses"), text("spiSN", 50), text("spiInstallKey", 50), text("spiMediaType", 15),
        text("spiLocation", 15), text("spiPONumber", 10), money("spiValue"), text("spiCheckedOutTo", 25),
        text("spiCheckedOutBy", 25), date("spiCheckedDate"), longText("spiNotes"),
    } + userFieldsAndHistory(QStringLiteral("spi"))));
    // Links software items to computers. Deleting either parent removes the link, and the
    // two-column key prevents the same item from being allocated twice to one computer.
    t.push_back(table("spiAllocated", {"spiTagA", "compTagA"}, "spia_PK", true, {
        text("spiTagA", 15, true), text("compTagA", 15, true),
    }, {{"spiProduct_sftLic_FK", "spiTagA", "SftProductItem", "spiTag"},
        {"CompTag_sftLic_FK", "compTagA", "Computer", "compTag"}}));
    t.push_back(table("Documentation", {"docTag"}, "docTag", false, std::vector<Column>{
        text("docTag", 15, true), text("docDescription", 50), text("docPublisher", 25), text("docType", 25),
        text("docISBN", 50), text("docLocation", 15), text("docCheckedOutTo", 25), text("docCheckedOutBy", 25),
        date("docCheckedOutDate"), longText("docNotes"),
    } + userFieldsAndHistory(QStringLiteral("doc"))));
    // Without a key, the same tag number can be recorded more than once. The rows have no foreign
    // key either, so they do not depend on the disposed item still being in its own table.
    t.push_back(table("Disposed", {}, "", false, {
        text("DispTagNumber", 15), date("dispDate"), money("dispSaleAmount"), text("dispUserID", 25), text("DispSN", 30),
        text("DispModel", 35), text("DispVendor", 25), text("DispNotes", 255),
    }));

    // The date and the time of an event are two Date columns. The computer, peripheral and
    // software references have no foreign keys, so an event stays on record when the item it
    // concerns is deleted.
    t.push_back(table("Event", {"EventNo"}, "PrimaryKey", false, std::vector<Column>{
        integer("EventNo", true), date("EventDate"), date("EventTime"), date("eventDueDate"), text("EventType", 20),
        text("EventPriority", 15), text("EventTech", 25), text("EventUserID", 25), longText("EventDesc"),
        longText("EventResolution"), real("EventHours"), flag("EventComplete"), date("eventResolvedDate"),
        text("eventCompTag", 15), text("eventPeriphTag", 15), text("eventSftProduct", 50),
    } + userFieldsAndHistory(QStringLiteral("event"))));
    // A one-column table that shares its name with the key column of Event. findTable() and
    // Table::column() search separately, so the two do not get in each other's way.
    t.push_back(table("EventNo", {"EventNo"}, "PrimaryKey", false, {integer("EventNo", true)}));
    t.push_back(table("KnowledgeBase", {"kbID"}, "kbID_PK", true, {
        text("kbID", 10, true), integer("kbEventNo"), date("kbDate"), text("kbTitle", 255), longText("kbDesc"),
        longText("kbResolution"), text("kbType", 20), flag("kbPublic"), flag("kbDisplay"),
    }));
    // Built in a variable first because the ten MAPIf columns come from a loop. Their names run
    // from MAPIf1 to MAPIf10, without a leading zero.
    std::vector<Column> mapi{text("MAPItype", 2, true), longText("MAPIText"), text("MAPIsubject", 100), text("MAPIcc", 100)};
    for (int i = 1; i <= 10; ++i)
        mapi.push_back({QStringLiteral("MAPIf%1").arg(i), ColumnType::Text, 50});
    t.push_back(table("tbl_MAPIMessage", {"MAPItype"}, "MAPItype", false, mapi));

    // Vendor and delivery details have columns of their own here instead of a link to Vendor or
    // tbl_shipTo, so a later change in those tables leaves an existing order as it was written.
    t.push_back(table("PO", {"poNumber"}, "PrimaryKey", false, std::vector<Column>{
        text("poNumber", 10, true), date("poDate"), date("poDateStamp"), date("poVendShipDate"), text("poWriter", 25),
        text("poVendor", 25), text("poVendContact", 25), text("poVendAddr1", 50), text("poVendAddr2", 50),
        text("poVendAddr3", 50), text("poVendInst", 55), text("poShipVia", 20), text("poShipCompany", 30),
        text("poShipAttention", 50), text("poShipAdd1", 30), text("poShipAdd2", 30), text("poShipAdd3", 30),
        text("poTerms", 15), text("poCostCenter", 20), text("poCardType", 25), text("poCardNo", 25),
        text("poCardExp", 8), text("poNameOnCard", 30), real("poTaxRate"), text("poTaxNumber", 20), flag("poTaxExempt"),
        money("poSubTotal"), money("poTaxPaid"), money("poTotal"), flag("poClosed"), text("PONotes", 255),
        longText("poNotesNotPrinted"),
    } + userFieldsAndHistory(QStringLiteral("po"))));
    // Line numbers may repeat from order to order, since the key also includes the order number.
    // Deleting an order deletes its lines, and renumbering it renumbers linePONumber.
    t.push_back(table("POLine", {"poLineNo", "linePONumber"}, "PrimaryKey", false, {
        integer("poLineNo", true), text("linePONumber", 10, true), text("lineItemNo", 15), text("lineItemDesc", 255),
        real("lineItemQty"), money("lineItemPrice"), money("lineItemExtended"), flag("lineItemTaxable"),
        flag("lineItemReceived"), text("lineItemCostCenter", 20), integer("LineItemIndex"),
    }, {{"LinePONumber_FK", "linePONumber", "PO", "poNumber"}}));

    t.push_back(table("tbl_translation", {"ttTable", "ttField"}, "tt_PK", false, {
        text("ttTable", 50, true), text("ttField", 50, true), text("ttTranslation", 50), text("ttType", 10),
    }));
    // Keeps one entry for each table, field and user. Deleting a user deletes these entries with
    // it, so tbl_user has to be created earlier in the list.
    t.push_back(table("tbl_listColumns", {"lcTable", "lcField", "lcUserID"}, "tbl_listColumns_PK", true, {
        text("lcTable", 50, true), text("lcField", 50, true), text("lcUserID", 25, true), integer("lcOrder"),
        integer("lcWidth"),
    }, {{"lcUserID_FK", "lcUserID", "tbl_user", "userID"}}));
    t.push_back(table("tbl_report", {"repTitle"}, "repTitle", false, {
        text("repTitle", 100, true), text("repCategory", 15), text("repType", 6), text("repBaseTable", 50),
        text("repJoinString", 100), text("repJoinType", 10), longText("repBuildString"), text("repDevice", 100),
        real("repMarginLeft"), real("repMarginRight"), real("repMarginTop"), real("repMarginBottom"),
        real("repOrientation"), real("repPaperSize"), real("repPaperBin"), real("repTrueType"),
        real("repPrintQuality"), real("repDuplex"), real("repColorMode"), text("repOwner", 15), longText("repSQL"),
        flag("repEditWarning"), flag("repPrompt"), text("repGroupBy", 50), flag("repGroupByFirst"),
        flag("repShowCalcHeads"), text("repSortBy", 40),
    }));
    t.push_back(table("tbl_graph", {"graphTitle"}, "graphTitle", false, {
        text("graphTitle", 100, true), text("graphCategory", 15), text("graphType", 6), text("graphBaseTable", 50),
        text("graphJoinString", 100), text("graphJoinType", 10), text("graphChartType", 10), text("graphOwner", 15),
        flag("graphEditWarning"), flag("graphPrompt"), flag("graphColorEach"), text("graphCalculatedOn", 50),
        text("graphCalculation", 10), text("graphGroupBy", 50), longText("graphBuildString"),
    }));
    return t;
}

// These tables are a list of their own, so they can be created on a different connection from the
// back-end's. Neither has a key or refers to another table, which makes their order free.
std::vector<Table> makeLocal()
{
    std::vector<Table> t;
    // The schema does not limit this to one row. The server settings page adds a row only when it
    // finds none and otherwise changes the existing one, setting cvAccess and cvSQL to opposite
    // values.
    t.push_back(table("tbl_local", {}, "", false, {
        text("CVdataPath", 255), text("CVauditPath", 255), flag("cvAccess"), flag("cvSQL"), flag("CVuseAccessDefault"),
        text("CVaccessProvider", 100), longText("CVaccessCustomStr"), flag("cvUseSQLDefault"), text("CVsqlDriver", 100),
        text("CVsqlServer", 100), text("CVsqlDatabase", 100), text("CVsqlUID", 100), text("CVsqlPWD", 100),
        longText("CVsqlCustomStr"), date("CVlastUpdate"), text("CVlastLoginID", 25), flag("CVrememberPassword"),
        text("CVrememberPasswordTxt", 100),
    }));
    // Form name and user are not declared as a key, so the database does not stop a second row for
    // the same pair.
    t.push_back(table("tbl_formLayout", {}, "", false, {
        text("formName", 50), text("formUserID", 25), integer("formState"), real("formWidth"), real("formHeight"),
        real("formTop"), real("formLeft"),
    }));
    return t;
}

}

QString Table::serverKeyName() const
{
    // Location's key "PrimaryKey" becomes aaaaalocation_PK, while periphClass_PK is used
    // unchanged. The result depends only on the table's own description, so it can be worked out
    // again later for the same table.
    return keyNameOnServer ? keyName : QStringLiteral("aaaaa") + name + QStringLiteral("_PK");
}

// The result points into this table's column list and is valid only while the table exists and
// that list is unchanged. An unknown name gives null, so callers have to test it.
const Column *Table::column(const QString &columnName) const
{
    for (const Column &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const std::vector<Table> &backEndTables()
{
    // Built on the first call and shared from then on. C++ makes this initialisation safe between
    // threads, and pointers into the constant list stay valid until the program ends.
    static const std::vector<Table> tables = makeBackEnd();
    return tables;
}

const std::vector<Table> &localTables()
{
    static const std::vector<Table> tables = makeLocal();
    return tables;
}

// Returns a pointer into the list passed in, or null when no name matches. The list must outlive
// the pointer, so pass backEndTables() or localTables() rather than a temporary copy.
const Table *findTable(const std::vector<Table> &tables, const QString &name)
{
    for (const Table &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const db::NameSpellings &nameSpellings()
{
    // The lambda runs once, on the first call, and builds both table lists if they do not exist
    // yet.
    static const db::NameSpellings spellings = [] {
        db::NameSpellings s;
        // The lists are visited through pointers because a braced list cannot hold references, and
        // holding the vectors themselves would copy every table.
        for (const std::vector<Table> *tables : {&backEndTables(), &localTables()})
            for (const Table &t : *tables) {
                QStringList columns;
                for (const Column &c : t.columns)
                    columns << c.name;
                s.addTable(t.name, columns);
            }
        return s;
    }();
    return spellings;
}

// Type setup statements come first and CREATE TABLE last, and they must run in that order because
// the table may use types that the setup creates.
QStringList createStatements(const Table &table, const db::Dialect &dialect)
{
    // The server names its indexes after the keys, in one namespace with the
    // tables, so there the keys carry names of their own (see serverKeyName).
    const bool server = dialect.kind() == db::Dialect::Kind::Postgres;
    const QString keyName = server ? table.serverKeyName() : table.keyName;
    QStringList statements;
    QStringList defs;
    // True only for a key of one column whose type is Counter. column() returns null for an
    // unknown name, so the middle test has to come before the type is read.
    const bool counterKey = table.key.size() == 1 && table.column(table.key.front())
                            && table.column(table.key.front())->type == ColumnType::Counter;
    for (const Column &c : table.columns) {
        statements << dialect.typeSetup(c.type, c.width);
        // Unlike column(), this comparison respects case. A counter key must be spelled exactly
        // like its column, or the table would get neither the counter definition nor, because of
        // the test below, a key constraint.
        if (counterKey && c.name == table.key.front())
            defs << dialect.counterKeyDefinition(c.name, keyName);
        else
            defs << dialect.columnDefinition(c.name, c.type, c.width, c.required);
    }
    // For spiAllocated this gives CONSTRAINT spia_PK PRIMARY KEY (spiTagA, compTagA). A counter
    // key is left out because keyName has already gone into its column definition, and a second
    // primary key would be an error.
    if (!table.key.isEmpty() && !counterKey)
        defs << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(keyName, table.key.join(QLatin1String(", ")));
    // Foreign keys keep their names on both back-ends. PostgreSQL creates no index for them, so
    // they do not compete with table names as primary keys do. Both actions cascade: a changed
    // parent key is carried into the children, and a deleted parent takes its children with it.
    for (const ForeignKey &fk : table.foreignKeys)
        defs << QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4) ON UPDATE CASCADE ON DELETE CASCADE")
                    .arg(fk.name, fk.column, fk.parentTable, fk.parentColumn);
    // Columns of the same type and width can ask for the same setup. The first occurrence is kept,
    // so the order does not change, and CREATE TABLE is added afterwards to stay last.
    statements.removeDuplicates();
    statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, defs.join(QLatin1String(", ")));
    return statements;
}

void createTables(db::Connection &connection, const std::vector<Table> &tables)
{
    // Begins before the first statement, so the database setup, the types and the tables are
    // committed together. If a statement throws, commit() is not reached.
    db::Transaction transaction(connection);
    const db::Dialect &dialect = connection.dialect();
    for (const QString &sql : dialect.databaseSetup())
        connection.execute(sql);
    // Lasts for one call and covers all its tables, comparing whole statements. A second call
    // begins with an empty list and sends the type setup again.
    QStringList done;
    // Follows the given order without sorting by foreign keys, so the caller's list must already
    // have parents before children.
    for (const Table &t : tables) {
        for (const QString &sql : createStatements(t, dialect)) {
            // The width domains are shared by many tables; each is made once.
            if (done.contains(sql))
                continue;
            connection.execute(sql);
            done << sql;
        }
    }
    transaction.commit();
}

}
