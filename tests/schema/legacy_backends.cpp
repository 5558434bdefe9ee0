/*
 * Builds test databases in the layouts of four old versions, 1.x, 2.00, 2.02 and 3.00, and turns
 * the structure and row counts of a database into text lines that can be compared. Each later
 * layout starts as a copy of the one before it and is then edited, so a change to the 1.x tables
 * reaches the later ones unless they replace the table or column. One set of sample rows serves
 * all versions: the writer looks at the layout and leaves out what it lacks. Building goes tables,
 * indexes, rows, relations. The describing functions query SQLite's own catalog and so work on
 * SQLite only.
 */
#include "legacy_backends.h"

#include "dialect.h"
#include "recordset.h"
#include "schema_editor.h"

#include <QDateTime>
#include <QRegularExpression>

namespace oldbackend {

using db::ColumnType;
using schema::Column;
using schema::Table;

namespace {

// One-letter shorthands that keep the table lists below readable. The text helper needs a width in
// characters; the others leave it out, and the counter gives 0.
Column T(const char *name, int width) { return {QLatin1String(name), ColumnType::Text, width}; }
Column L(const char *name) { return {QLatin1String(name), ColumnType::LongText}; }
Column F(const char *name) { return {QLatin1String(name), ColumnType::Flag}; }
Column I(const char *name) { return {QLatin1String(name), ColumnType::Integer}; }
Column R(const char *name) { return {QLatin1String(name), ColumnType::Real}; }
Column M(const char *name) { return {QLatin1String(name), ColumnType::Money}; }
Column D(const char *name) { return {QLatin1String(name), ColumnType::Date}; }
// The only helper that sets the fourth field of the column. The sample rows mostly leave counter
// columns out, so that the database numbers them itself.
Column C(const char *name) { return {QLatin1String(name), ColumnType::Counter, 0, true}; }

// A table whose key columns take no Nulls, as a primary index of the old format
// made them.
Table table(const char *name, const char *keyName, const QStringList &key, std::vector<Column> columns)
{
    // The vector was taken by value, so marking columns here does not touch the caller's list. The
    // comparison ignores case, so a key may be spelled differently from its column. With an empty
    // key, as for Disposed, no column is marked.
    for (Column &c : columns)
        if (key.contains(c.name, Qt::CaseInsensitive))
            c.required = true;
    // The columns are moved only now, after the loop above has finished changing them.
    return {QLatin1String(name), key, QLatin1String(keyName), true, std::move(columns), {}};
}

// Makes a one-column list of values in which the table, its column and its key share one name:
// lookup("Location", 15) gives the table Location with a required text column Location of width
// 15.
Table lookup(const char *name, int width)
{
    return table(name, "PrimaryKey", {QLatin1String(name)}, {T(name, width)});
}

// The result points into the vector, so it holds only until a table is added to or removed from
// the list. The callers use it without testing for null; the name therefore has to be in the
// layout already, though in any case of letters.
Table *find(std::vector<Table> &tables, const char *name)
{
    for (Table &t : tables)
        if (t.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Swaps the whole definition in place, so the table keeps its position in the list and pointers to
// other tables stay valid. The table must already exist; new ones go in with push_back. The
// temporary Latin-1 bytes live until the end of the full statement, which is long enough for the
// search.
void replace(std::vector<Table> &tables, const Table &t)
{
    *find(tables, t.name.toLatin1().constData()) = t;
}

// Compares whole names without regard to case and does nothing when no table matches. Removing
// Priority therefore leaves a table called EventPriority alone. Relations and indexes that mention
// the table are not touched, so the caller has to drop those as well.
void remove(std::vector<Table> &tables, const char *name)
{
    std::erase_if(tables, [&](const Table &t) { return t.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; });
}

// The base of all the other layouts. It is built afresh and returned by value, so the later
// versions can edit their copy freely.
LegacyShape shape1x()
{
    LegacyShape s;
    s.tables = {
        table("Department", "PrimaryKey", {"Dept"},
              {T("Dept", 30), T("DeptNo", 10), T("deptAdd1", 30), T("deptCity", 25), T("deptState", 2), T("deptZip", 10)}),
        lookup("Location", 15),
        lookup("CPUType", 30),
        lookup("EventType", 15),
        lookup("PeriphClass", 20),
        lookup("ShipVia", 20),
        lookup("SftCatagory", 15),
        lookup("Priority", 10),
        table("CostCenter", "PrimaryKey", {"CostCenter"},
              {T("CostCenter", 15), T("CostCenterDesc", 50), T("CostCardType", 25), T("CostCardNo", 25), T("CostCardExp", 8),
               T("CostNameOnCard", 30), F("CostCenterInactive")}),
        table("Vendor", "PrimaryKey", {"Vendor"},
              {T("Vendor", 25), T("VendContact", 25), T("VendContactExt", 8), T("VendAccountNo", 25), T("VendOfficePhone", 15),
               T("VendOfficeFax", 15), T("VendTechPhone", 15), T("VendAddress", 50), L("VendWebAddress"), L("VendNotes")}),
        table("CVInit", "PRIMARYKEY", {"AdminPassword"},
              {T("POCompanyName", 50), T("POCompanyAdd1", 50), T("POCompanyAdd2", 50), T("POCompanyAdd3", 50),
               T("POCompanyPhone", 20), T("POCompanyFax", 20), R("PODefaultTax"), T("POTaxExemptNo", 20), T("AdminPassword", 20),
               T("ConfirmPassword", 20), F("ShowTips")}),
        table("User", "PrimaryKey", {"UserID"},
              {T("UserID", 15), T("UserFName", 15), T("UserLName", 15), T("UserDept", 30), T("UserPhone", 15), T("UserExt", 8),
               T("UserEmail", 50), F("UserPurchaser"), F("UserTech"), T("UserDataLine", 50)}),
        table("Computer", "PrimaryKey", {"CompTag"},
              {T("CompTag", 8), T("CompName", 12), T("CompUserID", 15), T("CompModel", 25), T("CompSN", 25), T("CompVendor", 25),
               T("CompCPUType", 30), I("CompCPUSpeed"), I("CompRAM"), R("CompHD"), T("CompIPAddr", 15), D("CompMfgDate"),
               I("CompNetJack"), L("CompNotes"), T("CompPad1", 10), T("CompPad2", 10), T("CompPad3", 10), T("CompPad4", 10)}),
        table("Peripheral", "PrimaryKey", {"PeriphTag"},
              {T("PeriphTag", 8), T("PeriphCompTag", 8), T("PeriphClass", 20), T("PeriphModel", 25), T("PeriphSN", 30),
               T("PeriphVendor", 25), T("PeriphNotes", 255)}),
        table("SftProduct", "PrimaryKey", {"SftProduct"},
              {T("SftProduct", 50), T("SftVendor", 25), T("SftCatagory", 15), T("SftYear", 4), T("SftMedia", 15), R("SftPhysQty"),
               T("SftLocation", 15), T("SftInstallKey", 50), L("SftNotes")}),
        table("SftLicense", "PrimaryKey", {"SftProduct", "CompTag"}, {T("SftProduct", 50), T("CompTag", 8), I("Disks"), F("Manual")}),
        table("Disposed", "", {},
              {T("DispTagNumber", 8), D("DispDate"), M("DispSaleAmount"), T("DispSN", 25), T("DispModel", 25), T("DispVendor", 25),
               T("DispNotes", 255)}),
        table("Event", "PrimaryKey", {"EventNo"},
              {C("EventNo"), D("EventDate"), D("EventDueDate"), T("EventType", 15), T("EventPriority", 10), T("EventTech", 15),
               T("EventUserID", 15), T("EventDesc", 255), L("EventResolution"), R("EventHours"), F("EventComplete"),
               F("EventRemember"), T("EventPertain", 15), T("EventSubGroup", 50), T("Pad1", 10), T("Pad2", 10), T("Pad3", 10)}),
        table("PO", "PrimaryKey", {"PONumber"},
              {T("PONumber", 10), D("PODate"), D("POVendShipDate"), T("POWriter", 15), T("POVendor", 25), T("POVendInst", 55),
               T("POShipVia", 20), T("POShipCompany", 30), T("POShipAttention", 50), T("POShipAdd1", 30), T("POShipAdd2", 30),
               T("POShipAdd3", 30), T("POTerms", 12), T("POCostCenter", 15), R("POTaxRate"), T("POTaxNumber", 15),
               F("POTaxExempt"), R("POSubTotal"), R("POTaxPaid"), R("POShipCosts"), R("POTotal"), F("POClosed"),
               T("PONotes", 255), T("Pad1", 10), T("Pad2", 10), T("Pad3", 10)}),
        table("POLine", "PrimaryKey", {"LineNo"},
              {C("LineNo"), T("LinePONumber", 10), T("LineItemNo", 15), T("LineItemDesc", 255), R("LineItemQty"),
               R("LineItemPrice"), R("LineItemExtended"), F("LineItemTaxable"), F("LineItemReceived")}),
    };
    // The fields are index name, table and column, as makeLegacy reads them. The relations below
    // read name, child table, child column, parent table, parent column and, where given, whether
    // deleting the parent deletes the children: a licence goes with its computer.
    s.indexes = {{"CompUserID", "Computer", "CompUserID"}, {"EventUserID", "Event", "EventUserID"},
                 {"POTaxPaid", "PO", "POTaxPaid"}, {"SftInstallKey", "SftProduct", "SftInstallKey"},
                 {"SftProductSftCatagory", "SftProduct", "SftCatagory"}};
    // Relations of the first generation; none of them survives the upgrade to 2.00.
    s.relations = {{"UserComputer", "Computer", "CompUserID", "User", "UserID"},
                   {"ComputerSftLicense", "SftLicense", "CompTag", "Computer", "CompTag", true},
                   {"EventTypeEvent", "Event", "EventType", "EventType", "EventType"}};
    return s;
}

// Edits the 1.x layout in steps: lists dropped, tables added, tables replaced, single columns
// changed. All tables are added before the first pointer from find is taken, because a growing
// vector would leave such a pointer dangling. CPUType stays; it goes only with 3.00.
LegacyShape shape200()
{
    LegacyShape s = shape1x();
    std::vector<Table> &t = s.tables;
    // The old spelling differs from the sftCategory added below by more than letter case, so the
    // two count as different tables and this one has to be removed by name.
    remove(t, "SftCatagory");
    remove(t, "Priority");
    t.push_back(table("MediaType", "MediaType", {"MediaType"}, {T("MediaType", 15)}));
    t.push_back(table("docType", "docType", {"docType"}, {T("docType", 25)}));
    t.push_back(table("msgVendor", "msgVendor", {"msgVendor"}, {T("msgVendor", 55)}));
    t.push_back(table("poTerms", "poTerms", {"poTerms"}, {T("poTerms", 15)}));
    t.push_back(table("sftCategory", "sftCategory", {"sftCategory"}, {T("sftCategory", 15)}));
    // Takes over from Priority, with wider names (15 instead of 10) and a rank beside each name.
    t.push_back(table("EventPriority", "EventPriority", {"EventPriority"}, {T("EventPriority", 15), I("EventPriorityRank")}));
    t.push_back(table("CVAuditTrail", "atID", {"atID"},
                      {C("atID"), T("atCategory", 30), D("atDate"), T("atCVUserID", 15), T("atUserID", 15), T("atMessage", 255)}));
    // Holds the single copies of a product. Media, location and install key leave SftProduct for
    // this table, and the quantity there has its counterpart in spiLicenses here.
    t.push_back(table("SftProductItem", "spiTag", {"spiTag"},
                      {T("spiTag", 10), T("spiProduct", 50), T("spiLocation", 15), T("spiMediaType", 15), T("spiSN", 50),
                       T("spiInstallKey", 50), T("spiNotes", 255), T("spiCheckedOutTo", 15), M("spiValue"), R("spiLicenses"),
                       T("spiPONumber", 10), T("spiCheckedOutby", 15), D("spiCheckedDate")}));
    t.push_back(table("Documentation", "docTag", {"docTag"},
                      {T("docTag", 10), T("docVendor", 25), T("docLocation", 15), T("docType", 25), T("docDescription", 50),
                       T("docNotes", 255), T("docISBN", 50), T("docCheckedOutTo", 15), T("docCheckedOutBy", 15),
                       D("docCheckedOutDate")}));
    // The key constraint is called PeriphTag although the table is about licences. The name
    // matters as it stands, since describeShape prints constraint names. Disks and Manual
    // disappear, and CompTag grows from 8 to 10 along with the key of Computer.
    replace(t, table("SftLicense", "PeriphTag", {"SftProduct", "CompTag"}, {T("SftProduct", 50), T("CompTag", 10)}));
    // The key moves from AdminPassword to a counter, and both password columns and ShowTips go.
    // The sample row gives no CVinitID and so gets its number from the database.
    replace(t, table("CVInit", "CVinitID", {"CVinitID"},
                     {C("CVinitID"), T("POCompanyName", 50), T("POCompanyAdd1", 50), T("POCompanyAdd2", 50), T("POCompanyAdd3", 50),
                      T("POCompanyPhone", 20), T("POCompanyFax", 20), R("PODefaultTax"), T("POTaxExemptNo", 20),
                      I("CVDepreciationLength"), T("CVdbVersion", 10)}));
    // The tag grows from 8 to 10, while the net jack and the four pad columns are gone. CompHD is
    // still here; 3.00 replaces it with a table of drives.
    replace(t, table("Computer", "CompTag", {"CompTag"},
                     {T("CompTag", 10), T("CompName", 12), T("CompUserID", 15), T("CompModel", 25), T("CompSN", 25),
                      T("CompVendor", 25), T("CompCPUType", 30), I("CompCPUSpeed"), I("CompRAM"), R("CompHD"), T("CompIPAddr", 15),
                      D("CompMfgDate"), L("CompNotes"), I("CompWarrantyLength"), T("CompLocation", 15), T("CompPONumber", 10),
                      T("CompLeaseVendor", 25), F("CompLease"), D("CompLeaseReturnDate"), M("CompValue"), M("CompDeprValue"),
                      I("CompNoCPUs")}));
    replace(t, table("SftProduct", "PrimaryKey", {"SftProduct"},
                     {T("SftProduct", 50), T("SftVendor", 25), T("SftYear", 4), L("SftNotes"), T("SftCategory", 15)}));
    // The pointer stays good through the replace calls that follow, since they assign to existing
    // elements and do not resize the list of tables.
    Table *user = find(t, "User");
    for (Column c : {T("UserCellularNumber", 15), T("UserPagerNumber", 15), T("UserPagerService", 30), F("UserAdministrator"),
                     F("UserInventory"), T("UserPassword", 100)})
        user->columns.push_back(c);
    // Replaced as a whole because EventPriority both widens from 10 to 15, to fit the new list,
    // and moves to the end, and the three pad columns go.
    replace(t, table("Event", "PrimaryKey", {"EventNo"},
                     {C("EventNo"), D("EventDate"), D("EventDueDate"), T("EventType", 15), T("EventTech", 15), T("EventUserID", 15),
                      T("EventDesc", 255), L("EventResolution"), R("EventHours"), F("EventComplete"), F("EventRemember"),
                      T("EventPertain", 15), T("EventSubGroup", 50), T("EventPriority", 15)}));
    Table *po = find(t, "PO");
    // POCostCenter is taken out here and added again below with width 20 instead of 15, which
    // matches the widened key of CostCenter. The prefix test catches Pad1, Pad2 and Pad3.
    std::erase_if(po->columns, [](const Column &c) { return c.name.startsWith(QLatin1String("Pad")) || c.name == QLatin1String("POCostCenter"); });
    for (Column c : {T("PONotesNotPrinted", 255), T("POfob", 15), T("POrequester", 15), T("POrecquisitionNumber", 15), T("POCostCenter", 20)})
        po->columns.push_back(c);
    replace(t, table("CostCenter", "CostCenter", {"CostCenter"},
                     {T("CostCenter", 20), T("CostCenterDesc", 50), T("CostCardType", 25), T("CostCardNo", 25), T("CostCardExp", 8),
                      T("CostNameOnCard", 30), F("CostCenterInactive")}));
    Table *vendor = find(t, "Vendor");
    // The single address line gives way to two. The sample vendors carry both spellings, so each
    // version finds its own column.
    std::erase_if(vendor->columns, [](const Column &c) { return c.name == QLatin1String("VendAddress"); });
    for (Column c : {T("VendSupportEmail", 40), T("VendAddr1", 50), T("VendAddr2", 50)})
        vendor->columns.push_back(c);
    // No sample row gives a value for this column, so it stays Null in every order line.
    find(t, "POLine")->columns.push_back(I("LineItemIndex"));
    // PeriphTag grows to 10, but PeriphCompTag remains at 8 although the computer tags it refers
    // to may now have 10 characters. Closing that gap is all that 2.02 does.
    replace(t, table("Peripheral", "PeriphTag", {"PeriphTag"},
                     {T("PeriphTag", 10), T("PeriphCompTag", 8), T("PeriphClass", 20), T("PeriphModel", 25), T("PeriphSN", 30),
                      T("PeriphVendor", 25), T("PeriphNotes", 255), T("PeriphIPaddr", 15), T("PeriphLocation", 15),
                      D("PeriphMfgDate"), I("PeriphWarrantyLength"), T("PeriphPONumber", 10), T("PeriphLeaseVendor", 25),
                      F("PeriphLease"), D("PeriphLeaseReturnDate"), M("PeriphValue"), M("PeriphDeprValue")}));

    // Assigned anew instead of appended to. The two indexes on SftProduct cannot stay, because the
    // columns SftInstallKey and SftCatagory are no longer in that table.
    s.indexes = {{"CompUserID", "Computer", "CompUserID"}, {"EventUserID", "Event", "EventUserID"}, {"POTaxPaid", "PO", "POTaxPaid"}};
    // Also replaces the whole 1.x list. Some names differ in letter case from the tables above,
    // such as PORequester for the column POrequester; SQLite ignores case in identifiers, and
    // describeShape lowers them. Four relations delete the children with the parent: product
    // items, both sides of a licence, and order lines. The checked-out names in Documentation have
    // no relation, and the sample rows make use of that.
    s.relations = {
        {"UserDept_FK", "User", "UserDept", "Department", "Dept"},
        {"compLeaseVendor_FK", "Computer", "compLeaseVendor", "Vendor", "Vendor"},
        {"compLocation_FK", "Computer", "compLocation", "Location", "Location"},
        {"CompUserID_FK", "Computer", "CompUserID", "User", "UserID"},
        {"CompCPUType_FK", "Computer", "CompCPUType", "CPUType", "CPUType"},
        {"CompVendor_FK", "Computer", "CompVendor", "Vendor", "Vendor"},
        {"docVendor_FK", "Documentation", "docVendor", "Vendor", "Vendor"},
        {"docLocation_FK", "Documentation", "docLocation", "Location", "Location"},
        {"docType_FK", "Documentation", "docType", "docType", "docType"},
        {"EventPriority_FK", "Event", "EventPriority", "EventPriority", "EventPriority"},
        {"EventType_FK", "Event", "EventType", "EventType", "EventType"},
        {"EventTech_FK", "Event", "EventTech", "User", "UserID"},
        {"EventUserID_FK", "Event", "EventUserID", "User", "UserID"},
        {"PeriphLeaseVendor_FK", "Peripheral", "PeriphLeaseVendor", "Vendor", "Vendor"},
        {"PeriphLocation_FK", "Peripheral", "PeriphLocation", "Location", "Location"},
        {"PeriphClass_FK", "Peripheral", "PeriphClass", "PeriphClass", "PeriphClass"},
        {"PeriphCompTag_FK", "Peripheral", "PeriphCompTag", "Computer", "CompTag"},
        {"PeriphVendor_FK", "Peripheral", "PeriphVendor", "Vendor", "Vendor"},
        {"SftCategory_FK", "SftProduct", "SftCategory", "SftCategory", "SftCategory"},
        {"SftVendor_FK", "SftProduct", "SftVendor", "Vendor", "Vendor"},
        {"spiMediaType_FK", "SftProductItem", "spiMediaType", "MediaType", "MediaType"},
        {"spiLocation_FK", "SftProductItem", "spiLocation", "Location", "Location"},
        {"spiProduct_FK", "SftProductItem", "spiProduct", "SftProduct", "SftProduct", true},
        {"spiCheckedOutTo_FK", "SftProductItem", "spiCheckedOutTo", "User", "UserID"},
        {"spiCheckedOutBy_FK", "SftProductItem", "spiCheckedOutBy", "User", "UserID"},
        {"SftProduct_FK", "SftLicense", "SftProduct", "SftProduct", "SftProduct", true},
        {"CompTag_FK", "SftLicense", "CompTag", "Computer", "CompTag", true},
        {"POCostCenter_FK", "PO", "POCostCenter", "CostCenter", "CostCenter"},
        {"POShipVia_FK", "PO", "POShipVia", "ShipVia", "ShipVia"},
        {"POTerms_FK", "PO", "POTerms", "POTerms", "POTerms"},
        {"POWriter_FK", "PO", "POWriter", "User", "UserID"},
        {"POVendor_FK", "PO", "POVendor", "Vendor", "Vendor"},
        {"PORequester_FK", "PO", "PORequester", "User", "UserID"},
        {"POVendInst_FK", "PO", "POVendInst", "msgVendor", "msgVendor"},
        {"LinePONumber_FK", "POLine", "LinePONumber", "PO", "PONumber", true},
    };
    return s;
}

// Equals 2.00 but for one width: the computer tag of a peripheral goes from 8 to 10, the width of
// the tag in Computer.
LegacyShape shape202()
{
    LegacyShape s = shape200();
    for (Column &c : find(s.tables, "Peripheral")->columns)
        if (c.name == QLatin1String("PeriphCompTag"))
            c.width = 10;
    return s;
}

// Edits the 2.02 layout. Computer tags grow to 15, so each column that refers to one has to grow
// with them: in SftLicense, Peripheral and the new ComputerDisk. As in shape200, tables are added
// before any pointer from find is used.
LegacyShape shape300()
{
    LegacyShape s = shape202();
    std::vector<Table> &t = s.tables;
    // With the list gone, CompCPUType in Computer becomes free text of width 40, and its relation
    // has to be erased further down, or it would point to a missing table.
    remove(t, "CPUType");
    // The key spans two columns, so a computer may have many drives but each letter once. These
    // rows take the place of the single disk size CompHD.
    t.push_back(table("ComputerDisk", "ComputerDisk_PK", {"cdCompTag", "cdLetter"},
                      {T("cdCompTag", 15), T("cdLetter", 2), T("cdDriveType", 10), R("cdSpace"), R("cdFree"), T("cdFS", 15)}));
    t.push_back(table("DetectableSoftware", "dsEXE", {"dsEXE"},
                      {T("dsEXE", 25), T("dsProduct", 50), F("dsProtect"), F("dsIgnore"), F("dsOverride")}));
    replace(t, table("Computer", "CompTag", {"CompTag"},
                     {T("CompTag", 15), T("CompName", 15), T("CompUserID", 15), T("CompModel", 25), T("CompSN", 25),
                      T("CompVendor", 25), I("CompCPUSpeed"), I("CompRAM"), T("CompIPAddr", 15), D("CompMfgDate"), L("CompNotes"),
                      I("CompWarrantyLength"), T("CompLocation", 15), T("CompPONumber", 10), T("CompLeaseVendor", 25),
                      F("CompLease"), D("CompLeaseReturnDate"), M("CompValue"), M("CompDeprValue"), I("CompNoCPUs"),
                      T("CompOS", 50), F("CompFreeze"), D("CompUpdated"), T("CompCPUType", 40)}));
    Table *event = find(t, "Event");
    // Assigning a fresh column also resets the width and the required mark. That loses nothing
    // here, because EventDesc is not part of the key.
    for (Column &c : event->columns)
        if (c.name == QLatin1String("EventDesc"))
            c = L("EventDesc");
    for (Column c : {D("EventTime"), D("EventResolvedDate")})
        event->columns.push_back(c);
    // The tag columns change their spelling to a small p, and the key is given in the same
    // spelling. Both tags are 15 wide, and the notes turn from text of 255 characters into long
    // text.
    replace(t, table("Peripheral", "periphTag", {"periphTag"},
                     {T("PeriphClass", 20), T("PeriphModel", 25), T("PeriphSN", 30), T("PeriphVendor", 25), T("PeriphIPaddr", 15),
                      T("PeriphLocation", 15), D("PeriphMfgDate"), I("PeriphWarrantyLength"), T("PeriphPONumber", 10),
                      T("PeriphLeaseVendor", 25), F("PeriphLease"), D("PeriphLeaseReturnDate"), M("PeriphValue"),
                      M("PeriphDeprValue"), L("PeriphNotes"), T("periphCompTag", 15), T("periphTag", 15)}));
    // Columns are overwritten in place through the reference, so their order and number do not
    // change.
    for (Column &c : find(t, "PO")->columns) {
        if (c.name == QLatin1String("PONotesNotPrinted"))
            c = L("PONotesNotPrinted");
        // Four sums change from real to money. The tax rate is not among them and stays real.
        // After a match the column keeps its name, so no later round of the loop can change it
        // again.
        for (const char *money : {"POTaxPaid", "POShipCosts", "POSubTotal", "POTotal"})
            if (c.name == QLatin1String(money))
                c = M(money);
    }
    // Price and extended price become money, while the quantity stays real because it may be a
    // fraction, such as 2.5.
    for (Column &c : find(t, "POLine")->columns)
        for (const char *money : {"LineItemPrice", "LineItemExtended"})
            if (c.name == QLatin1String(money))
                c = M(money);
    // A disposed item keeps its old tag, so this column follows the tags of computers and
    // peripherals to width 15. Serial number and model go from 25 to 30.
    for (Column &c : find(t, "Disposed")->columns) {
        if (c.name == QLatin1String("DispTagNumber"))
            c.width = 15;
        if (c.name == QLatin1String("DispSN") || c.name == QLatin1String("DispModel"))
            c.width = 30;
    }
    // Only the width changes, from 10 to 15. The column keeps its required mark, which assigning a
    // fresh column would have cleared.
    for (Column &c : find(t, "SftProductItem")->columns)
        if (c.name == QLatin1String("spiTag"))
            c.width = 15;
    for (Column &c : find(t, "Documentation")->columns)
        if (c.name == QLatin1String("docTag"))
            c.width = 15;
    // Adds the program file and renames the key constraint; the key columns are the same two as
    // before.
    replace(t, table("SftLicense", "sftProduct_CompTag", {"SftProduct", "CompTag"}, {T("SftProduct", 50), T("SftEXE", 20), T("CompTag", 15)}));

    // The computer names repeat in the rows, so there is no unique index on them.
    s.indexes = {{"CompUserID", "Computer", "CompUserID"}, {"EventUserID", "Event", "EventUserID"}};
    // Four relations go and three come, so the 35 of 2.02 become 34. CompTag_FK and
    // PeriphCompTag_FK return below, at the end of the list. SftProduct_FK does not, so a licence
    // in 3.00 may name a product that is not in SftProduct, and deleting a product leaves its
    // licences.
    std::erase_if(s.relations, [](const Relation &r) {
        return r.name == QLatin1String("CompTag_FK") || r.name == QLatin1String("SftProduct_FK")
               || r.name == QLatin1String("PeriphCompTag_FK") || r.name == QLatin1String("CompCPUType_FK");
    });
    s.relations.push_back({"CompTag_FK", "SftLicense", "CompTag", "Computer", "CompTag", true});
    s.relations.push_back({"PeriphCompTag_FK", "Peripheral", "PeriphCompTag", "Computer", "CompTag", false});
    // The one relation new in 3.00: the drives are deleted together with their computer.
    s.relations.push_back({"cdCompTag_FK", "ComputerDisk", "cdCompTag", "Computer", "CompTag", true});
    return s;
}

// Turns UTF-8 text into an SQL literal ready to be pasted into a statement. Names with an
// apostrophe, such as O'Reilly, depend on going through here. Optional values are tested for a
// null pointer by the caller and do not reach this function.
QString q(const char *text)
{
    return db::Dialect::textLiteral(QString::fromUtf8(text));
}

// Writes one row; the columns the version's table lacks, and tables the version
// lacks altogether, are passed over.
class RowWriter {
public:
    // Keeps references only, so the connection and the layout must outlive the writer.
    RowWriter(db::Connection &c, const LegacyShape &shape) : m_c(c), m_shape(shape) {}

    // Takes column names paired with finished SQL literals, not raw text: strings go through q,
    // dates and flags through the dialect, and numbers as plain digits. At least one pair has to
    // be left after filtering, or the statement would have no columns. A misspelled table or
    // column is passed over without a message, just like one the version lacks.
    void put(const char *tableName, const QList<QPair<const char *, QString>> &values)
    {
        // The layout decides, not the database, so it has to be the one the tables were created
        // from.
        const Table *t = schema::findTable(m_shape.tables, QLatin1String(tableName));
        if (!t)
            return;
        QStringList columns;
        QStringList literals;
        for (const auto &[column, literal] : values) {
            // A null QString means "no value" and is different from an empty text, which would
            // still be written as a literal.
            if (!t->column(QLatin1String(column)) || literal.isNull())
                continue;
            // Both lists grow together, so the value at each position belongs to the column at the
            // same position.
            columns << QLatin1String(column);
            literals << literal;
        }
        // The form of arg with several arguments fills all places in one pass, so a percent sign
        // followed by a digit inside a value is not taken for another place.
        m_c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(t->name, columns.join(QLatin1String(", ")), literals.join(QLatin1String(", "))));
    }

private:
    db::Connection &m_c;
    const LegacyShape &m_shape;
};

// Offers the same rows to every version and leaves the choice to RowWriter, so a value may appear
// under its old and its new column name at once. The relations are made after the rows are in,
// hence a new row must name parents that exist here, such as a listed user or vendor, or the test
// against the relation fails.
void fill(db::Connection &c, const LegacyShape &shape, Legacy version)
{
    const db::Dialect &d = c.dialect();
    const QString yes = d.flagLiteral(true);
    const QString no = d.flagLiteral(false);
    // Parses ISO text and hands it to the dialect, which decides how a date is written in SQL.
    auto when = [&](const char *text) { return d.dateLiteral(QDateTime::fromString(QLatin1String(text), Qt::ISODate)); };
    const QString none; // a Null: the column is left out
    RowWriter w(c, shape);

    for (const char *v : {"HQ", "Branch"})
        w.put("Location", {{"Location", q(v)}});
    for (const char *v : {"Hardware", "Software"})
        w.put("EventType", {{"EventType", q(v)}});
    for (const char *v : {"Printer", "Scanner"})
        w.put("PeriphClass", {{"PeriphClass", q(v)}});
    for (const char *v : {"UPS", "FedEx"})
        w.put("ShipVia", {{"ShipVia", q(v)}});
    // The first name has 29 characters and nearly fills the 30 of its column. Both names are used
    // again by the computers, which need them as parents up to 2.02.
    for (const char *v : {"Pentium III Coppermine 933MHz", "486DX2"})
        w.put("CPUType", {{"CPUType", q(v)}});
    // Exactly one of the two inserts takes effect: the first in 1.x, the second from 2.00 on.
    for (const char *v : {"Office", "Utilities"}) {
        w.put("SftCatagory", {{"SftCatagory", q(v)}});
        w.put("sftCategory", {{"sftCategory", q(v)}});
    }
    for (const char *v : {"High", "Low", "Normal"})
        w.put("Priority", {{"Priority", q(v)}});
    // The counter is raised before use, so High gets 1, Low 2 and Normal 3. The ranks follow the
    // alphabetical order of the list, not urgency.
    int rank = 0;
    for (const char *v : {"High", "Low", "Normal"})
        w.put("EventPriority", {{"EventPriority", q(v)}, {"EventPriorityRank", QString::number(++rank)}});
    w.put("MediaType", {{"MediaType", q("CD")}});
    w.put("docType", {{"docType", q("Manual")}});
    w.put("msgVendor", {{"msgVendor", q("Deliver to dock 4")}});
    w.put("poTerms", {{"poTerms", q("Net 30")}});

    w.put("Department", {{"Dept", q("IT")}, {"DeptNo", q("10")}, {"deptAdd1", q("1 Main Street")}, {"deptCity", q("Springfield")},
                         {"deptState", q("IL")}, {"deptZip", q("62701")}});
    // The zip code has exactly 10 characters, the full width of deptZip.
    w.put("Department", {{"Dept", q("Sales")}, {"DeptNo", q("20")}, {"deptAdd1", q("200 Market St")},
                         {"deptCity", q("San Francisco Bay Area")}, {"deptState", q("CA")}, {"deptZip", q("94105-1234")}});
    // A department that bears the name of the company itself, the same one that CVInit holds and
    // order P100 ships to.
    w.put("Department", {{"Dept", q("Example Corp")}, {"DeptNo", q("30")}, {"deptAdd1", q("9 Side Street")},
                         {"deptCity", q("Springfield")}, {"deptState", q("IL")}, {"deptZip", q("62702")}});

    w.put("CostCenter", {{"CostCenter", q("IT")}, {"CostCenterDesc", q("Information technology")}, {"CostCardType", q("VISA")},
                         {"CostCardNo", q("4111")}, {"CostCardExp", q("12/05")}, {"CostNameOnCard", q("Ada Admin")},
                         {"CostCenterInactive", no}});
    // An inactive cost centre that is still in use: order P200 refers to it. The card columns are
    // left Null.
    w.put("CostCenter", {{"CostCenter", q("OLD")}, {"CostCenterDesc", q("Closed")}, {"CostCenterInactive", yes}});

    // VendAddress is for 1.x and VendAddr1 for the later versions, with the same text in both. The
    // second line and the support address exist only from 2.00 on.
    w.put("Vendor", {{"Vendor", q("Microsoft")}, {"VendContact", q("Bill")}, {"VendContactExt", q("12")},
                     {"VendAccountNo", q("MS-1")}, {"VendOfficePhone", q("555-0110")}, {"VendAddress", q("1 Microsoft Way")},
                     {"VendAddr1", q("1 Microsoft Way")}, {"VendAddr2", q("Redmond")}, {"VendSupportEmail", q("support@example.com")},
                     {"VendWebAddress", q("http://www.example.com/ms")}, {"VendNotes", q("Preferred")}});
    w.put("Vendor", {{"Vendor", q("Dell")}, {"VendContact", q("Mike")}, {"VendAddress", q("1 Dell Way")}, {"VendAddr1", q("1 Dell Way")}});
    // A key with an apostrophe, to which a product and a document refer, so quoting is tested in
    // parent and child rows alike.
    w.put("Vendor", {{"Vendor", q("O'Reilly")}, {"VendContact", q("Tim")}, {"VendAddress", q("1005 Gravenstein")},
                     {"VendAddr1", q("1005 Gravenstein")}});

    // For 1.x this yields "3.00" too, which does no harm: CVInit has no CVdbVersion column there,
    // and the writer drops the value.
    const char *versionText = version == Legacy::V200 ? "2.00" : version == Legacy::V202 ? "2.02" : "3.00";
    w.put("CVInit", {{"POCompanyName", q("Example Corp")}, {"POCompanyAdd1", q("1 Main Street")},
                     {"POCompanyAdd2", q("Springfield, IL  62701")}, {"POCompanyPhone", q("555-0100")},
                     {"POCompanyFax", q("555-0199")}, {"PODefaultTax", QStringLiteral("7.5")}, {"POTaxExemptNo", q("TX-123")},
                     {"AdminPassword", q("secret")}, {"ConfirmPassword", q("secret")}, {"ShowTips", yes},
                     {"CVDepreciationLength", QStringLiteral("36")}, {"CVdbVersion", q(versionText)}});

    // Technicians and purchasers hold the two rights that came with 2.00.
    w.put("User", {{"UserID", q("ADMIN")}, {"UserFName", q("Ada")}, {"UserLName", q("Admin")}, {"UserDept", q("IT")},
                   {"UserPhone", q("555-0100")}, {"UserExt", q("100")}, {"UserEmail", q("ada@example.com")},
                   {"UserPurchaser", yes}, {"UserTech", yes}, {"UserDataLine", q("555-0101")}, {"UserAdministrator", yes},
                   {"UserInventory", yes}, {"UserPagerService", q("SkyTel")}, {"UserCellularNumber", q("555-0102")}});
    // Holds the two rights for being a technician, although not a purchaser.
    w.put("User", {{"UserID", q("TECH")}, {"UserFName", q("Tom")}, {"UserLName", q("Tech")}, {"UserDept", q("IT")},
                   {"UserPurchaser", no}, {"UserTech", yes}, {"UserAdministrator", yes}, {"UserInventory", yes}});
    // The reverse case: the rights come from being a purchaser. Order P100 names this user as
    // requester, and P200 as writer.
    w.put("User", {{"UserID", q("BUYER")}, {"UserFName", q("Bea")}, {"UserLName", q("Buyer")}, {"UserDept", q("Sales")},
                   {"UserPurchaser", yes}, {"UserTech", no}, {"UserAdministrator", yes}, {"UserInventory", yes}});
    // Neither purchaser nor technician, and therefore without both rights. Still needed as a
    // parent, since a computer and two events belong to this user.
    w.put("User", {{"UserID", q("CONTACT")}, {"UserFName", q("Carl")}, {"UserLName", q("Contact")}, {"UserDept", q("Sales")},
                   {"UserPurchaser", no}, {"UserTech", no}, {"UserAdministrator", no}, {"UserInventory", no}});

    // The row with nearly all columns filled, old and new ones side by side. CompHD is stored up
    // to 2.02; in 3.00 the same 20 appears as drive C.
    w.put("Computer", {{"CompTag", q("PC-1")}, {"CompName", q("WS-ONE")}, {"CompUserID", q("ADMIN")}, {"CompModel", q("Optiplex GX1")},
                       {"CompSN", q("SN-1001")}, {"CompVendor", q("Dell")}, {"CompCPUType", q("Pentium III Coppermine 933MHz")},
                       {"CompCPUSpeed", QStringLiteral("933")}, {"CompRAM", QStringLiteral("256")}, {"CompHD", QStringLiteral("20")},
                       {"CompIPAddr", q("10.0.0.1")}, {"CompMfgDate", when("2001-05-06T00:00:00")},
                       {"CompNetJack", QStringLiteral("36")}, {"CompWarrantyLength", QStringLiteral("36")},
                       {"CompNotes", q("First computer")}, {"CompPad1", q("x")}, {"CompLocation", q("HQ")},
                       {"CompPONumber", q("P100")}, {"CompLeaseVendor", q("Microsoft")}, {"CompLease", no},
                       {"CompValue", QStringLiteral("1200.5")}, {"CompDeprValue", QStringLiteral("600.25")},
                       {"CompNoCPUs", QStringLiteral("1")}, {"CompOS", q("Windows 2000")}, {"CompFreeze", no},
                       {"CompUpdated", when("2002-06-01T12:00:00")}});
    // Has no disk size, and accordingly no drive row below.
    w.put("Computer", {{"CompTag", q("PC-2")}, {"CompName", q("SHARED")}, {"CompUserID", q("TECH")}, {"CompModel", q("Vectra")},
                       {"CompVendor", q("Dell")}, {"CompCPUType", q("486DX2")}, {"CompLocation", q("Branch")}});
    // Shares the name SHARED with PC-2, which is the repetition that rules out a unique index on
    // computer names. The fractional disk size 40.5 returns as its drive C.
    w.put("Computer", {{"CompTag", q("PC-3")}, {"CompName", q("SHARED")}, {"CompUserID", q("CONTACT")}, {"CompModel", q("Vectra")},
                       {"CompVendor", q("Microsoft")}, {"CompCPUType", q("486DX2")}, {"CompHD", QStringLiteral("40.5")},
                       {"CompNetJack", QStringLiteral("12")}, {"CompWarrantyLength", QStringLiteral("12")}});
    // The drives 3.00 made from the disk sizes, and one more.
    w.put("ComputerDisk", {{"cdCompTag", q("PC-1")}, {"cdLetter", q("C")}, {"cdSpace", QStringLiteral("20")}});
    // The additional drive, and the only one with free space and a file system. It shares the tag
    // PC-1 with drive C, which the two-column key allows.
    w.put("ComputerDisk", {{"cdCompTag", q("PC-1")}, {"cdLetter", q("D")}, {"cdSpace", QStringLiteral("10")},
                           {"cdFree", QStringLiteral("5")}, {"cdFS", q("NTFS")}});
    w.put("ComputerDisk", {{"cdCompTag", q("PC-3")}, {"cdLetter", q("C")}, {"cdSpace", QStringLiteral("40.5")}});
    // The same program file is named by the Office licence of PC-1 in 3.00.
    w.put("DetectableSoftware", {{"dsEXE", q("winword.exe")}, {"dsProduct", q("Office")}, {"dsProtect", no}, {"dsIgnore", no},
                                 {"dsOverride", no}});

    w.put("Peripheral", {{"PeriphTag", q("PR-1")}, {"PeriphCompTag", q("PC-1")}, {"PeriphClass", q("Printer")},
                         {"PeriphModel", q("LaserJet 4")}, {"PeriphSN", q("LJ-1")}, {"PeriphVendor", q("Dell")},
                         {"PeriphNotes", q("Second floor")}, {"PeriphLocation", q("HQ")}, {"PeriphLeaseVendor", q("Microsoft")},
                         {"PeriphValue", QStringLiteral("300")}});
    // Belongs to no computer: the tag is left out, and a Null satisfies the relation.
    w.put("Peripheral", {{"PeriphTag", q("PR-2")}, {"PeriphClass", q("Scanner")}, {"PeriphVendor", q("Microsoft")}});

    // Carries the category in both spellings. Media, quantity, location and install key are stored
    // in 1.x only; from 2.00 on the item OFF-1 holds the same values: CD, 5, HQ and KEY-1.
    w.put("SftProduct", {{"SftProduct", q("Office")}, {"SftVendor", q("Microsoft")}, {"SftCatagory", q("Office")},
                         {"SftCategory", q("Office")}, {"SftYear", q("2000")}, {"SftMedia", q("CD")}, {"SftPhysQty", QStringLiteral("5")},
                         {"SftLocation", q("HQ")}, {"SftInstallKey", q("KEY-1")}, {"SftNotes", q("Site licence")}});
    // A product without an install key and without a product item, so the later versions have no
    // row that holds its quantity or location.
    w.put("SftProduct", {{"SftProduct", q("O'Reilly Suite")}, {"SftVendor", q("O'Reilly")}, {"SftCatagory", q("Utilities")},
                         {"SftCategory", q("Utilities")}, {"SftYear", q("2001")}, {"SftPhysQty", QStringLiteral("2")},
                         {"SftLocation", q("Branch")}});
    w.put("SftLicense", {{"SftProduct", q("Office")}, {"CompTag", q("PC-1")}, {"Disks", QStringLiteral("1")}, {"Manual", yes},
                         {"SftEXE", q("winword.exe")}});
    // Only the key pair is given. Office appears twice and PC-2 twice, but each pair of product
    // and computer occurs once, as the key demands.
    w.put("SftLicense", {{"SftProduct", q("Office")}, {"CompTag", q("PC-2")}});
    w.put("SftLicense", {{"SftProduct", q("O'Reilly Suite")}, {"CompTag", q("PC-2")}});
    w.put("SftProductItem", {{"spiTag", q("OFF-1")}, {"spiProduct", q("Office")}, {"spiLocation", q("HQ")}, {"spiMediaType", q("CD")},
                             {"spiSN", q("SPI-SN")}, {"spiInstallKey", q("KEY-1")}, {"spiNotes", q("Boxed copy")},
                             {"spiCheckedOutTo", q("TECH")}, {"spiValue", QStringLiteral("299.99")}, {"spiLicenses", QStringLiteral("5")},
                             {"spiPONumber", q("P100")}, {"spiCheckedOutby", q("ADMIN")}, {"spiCheckedDate", when("2002-02-02T00:00:00")}});
    // GUEST is not among the users. The row is accepted because no relation covers the checked-out
    // columns of this table.
    w.put("Documentation", {{"docTag", q("DOC-1")}, {"docVendor", q("O'Reilly")}, {"docLocation", q("HQ")}, {"docType", q("Manual")},
                            {"docDescription", q("Network guide")}, {"docNotes", q("Chapter 3 missing")}, {"docISBN", q("1-56592")},
                            {"docCheckedOutTo", q("GUEST")}, {"docCheckedOutBy", q("ADMIN")},
                            {"docCheckedOutDate", when("2002-05-05T00:00:00")}});
    // Names the same borrower in small letters and has no vendor, location or type, so it covers
    // both a difference in case and Null parents.
    w.put("Documentation", {{"docTag", q("DOC-2")}, {"docDescription", q("Printer manual")}, {"docCheckedOutTo", q("guest")}});
    w.put("CVAuditTrail", {{"atCategory", q("Login")}, {"atDate", when("2002-01-01T08:00:00")}, {"atCVUserID", q("ADMIN")},
                           {"atUserID", q("ADMIN")}, {"atMessage", q("Logged in")}});

    w.put("Disposed", {{"DispTagNumber", q("OLD-1")}, {"DispDate", when("2001-12-24T00:00:00")}, {"DispSaleAmount", QStringLiteral("10")},
                       {"DispSN", q("SN-OLD")}, {"DispModel", q("486 tower")}, {"DispVendor", q("Dell")}, {"DispNotes", q("Sold")}});

    // Only the priority and the sub-group may be null pointers; the other fields are passed to q
    // or written without a test.
    struct Ticket {
        const char *no;
        const char *type;
        const char *priority;
        const char *tech;
        const char *user;
        const char *desc;
        const char *pertain;
        const char *subGroup;
    };
    // The numbers are given explicitly although EventNo is a counter, and they jump from 1004 to
    // 1500, so renumbering would show. Event 1004 names a product that does not exist, which is
    // possible since no relation covers EventSubGroup. Event 1003 writes its kind in small
    // letters, unlike the others, and 1500 has no priority. EventTime holds a time of day on the
    // date 1899-12-30 and repeats the 09:00 of EventDate.
    for (const Ticket &t : {Ticket{"1001", "Hardware", "High", "ADMIN", "TECH", "Printer jams", "Computer", nullptr},
                            Ticket{"1002", "Software", "Low", "ADMIN", "ADMIN", "Office crashes", "Application", "Office"},
                            Ticket{"1003", "Hardware", "Normal", "TECH", "ADMIN", "Toner", "peripheral", nullptr},
                            Ticket{"1004", "Software", "Low", "TECH", "CONTACT", "Old product", "Application", "Gone Product"},
                            Ticket{"1500", "Hardware", nullptr, "ADMIN", "CONTACT", "Slow", "Computer", nullptr}})
        w.put("Event", {{"EventNo", QLatin1String(t.no)}, {"EventDate", when("2002-01-02T09:00:00")},
                        {"EventDueDate", when("2002-01-03T00:00:00")}, {"EventType", q(t.type)},
                        {"EventPriority", t.priority ? q(t.priority) : none}, {"EventTech", q(t.tech)}, {"EventUserID", q(t.user)},
                        {"EventDesc", q(t.desc)}, {"EventResolution", q("Resolved")}, {"EventHours", QStringLiteral("1.5")},
                        {"EventComplete", yes}, {"EventRemember", no}, {"EventPertain", q(t.pertain)},
                        {"EventSubGroup", t.subGroup ? q(t.subGroup) : none}, {"EventTime", when("1899-12-30T09:00:00")}});

    // The sums fit together: 7.5 percent of 90.05 is 6.75 after rounding, and 90.05 + 6.75 + 12.5
    // = 109.3. Both dates carry a time of day, so a conversion that cuts it off can be noticed.
    w.put("PO", {{"PONumber", q("P100")}, {"PODate", when("2002-03-04T10:30:00")}, {"POVendShipDate", when("2002-03-10T08:15:00")},
                 {"POWriter", q("ADMIN")}, {"POVendor", q("Microsoft")}, {"POVendInst", q("Deliver to dock 4")},
                 {"POShipVia", q("UPS")}, {"POShipCompany", q("Example Corp")}, {"POShipAttention", q("Receiving")},
                 {"POShipAdd1", q("1 Main Street")}, {"POTerms", q("Net 30")}, {"POCostCenter", q("IT")},
                 {"POTaxRate", QStringLiteral("7.5")}, {"POTaxNumber", q("OLD-TAX")}, {"POTaxExempt", no},
                 {"POSubTotal", QStringLiteral("90.05")}, {"POTaxPaid", QStringLiteral("6.75")}, {"POShipCosts", QStringLiteral("12.5")},
                 {"POTotal", QStringLiteral("109.3")}, {"POClosed", no}, {"PONotes", q("Rush")},
                 {"PONotesNotPrinted", q("Internal")}, {"POfob", q("Origin")}, {"POrequester", q("BUYER")},
                 {"POrecquisitionNumber", q("R-1")}});
    // A closed order with few values: sub-total, tax and shipping are Null, and the total of 150
    // equals its single line.
    w.put("PO", {{"PONumber", q("P200")}, {"PODate", when("2002-04-01T00:00:00")}, {"POWriter", q("BUYER")}, {"POVendor", q("Dell")},
                 {"POCostCenter", q("OLD")}, {"POTotal", QStringLiteral("150")}, {"POClosed", yes}});
    // The numbers are kept as text and go into the statement unquoted. Only the order may be a
    // null pointer.
    struct Line {
        const char *no;
        const char *order;
        const char *item;
        const char *desc;
        const char *qty;
        const char *price;
        const char *extended;
    };
    for (const Line &l : {Line{"3", "P100", "M-1", "Mouse", "2.5", "9.5", "23.75"}, Line{"7", "p100", "C-1", "Cable", "1", "3", "3"},
                          Line{"9", "P100", "K-1", "Keyboard", "2", "20.25", "40.5"},
                          Line{"4", "P200", "MON", "Monitor", "1", "150", "150"},
                          Line{"5", nullptr, "X", "Line of no order", "1", "1", "1"}})
        w.put("POLine", {{"LineNo", QLatin1String(l.no)}, {"LinePONumber", l.order ? q(l.order) : none}, {"LineItemNo", q(l.item)},
                         {"LineItemDesc", q(l.desc)}, {"LineItemQty", QLatin1String(l.qty)}, {"LineItemPrice", QLatin1String(l.price)},
                         {"LineItemExtended", QLatin1String(l.extended)}, {"LineItemTaxable", yes}, {"LineItemReceived", no}});
}

}

// Builds a new layout on each call, so a caller may change the result without affecting others.
LegacyShape legacyShape(Legacy version)
{
    switch (version) {
    case Legacy::V1: return shape1x();
    case Legacy::V200: return shape200();
    case Legacy::V202: return shape202();
    case Legacy::V300: return shape300();
    }
    // Reached only for a value outside the four enumerators and then gives a layout without
    // tables.
    return {};
}

// Expects a database that does not yet hold tables of these names. The rows must go in under the
// same layout the tables were made from, which is why one shape is passed to both steps.
void makeLegacy(db::Connection &c, Legacy version)
{
    const LegacyShape shape = legacyShape(version);
    schema::createTables(c, shape.tables);
    {
        // Indexes and rows are committed together. The inner block ends the life of the
        // transaction object before the schema editor begins its work on the same connection.
        db::Transaction transaction(c);
        for (const Index &i : shape.indexes)
            c.execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, i.table, i.column));
        fill(c, shape, version);
        transaction.commit();
    }
    // The relations last: making one tests the rows against it.
    std::unique_ptr<schema::SchemaEditor> editor = schema::SchemaEditor::forConnection(c);
    // Follows the order of the list; a relation needs its two tables and the parent key, all of
    // which exist by now.
    for (const Relation &r : shape.relations)
        editor->addForeignKey(r.table, {r.name, r.column, r.parentTable, r.parentColumn}, true, r.cascadeDelete);
}

// Yields one line per column, key, relation and index, with the fields separated by bars. Names
// are lowered, since SQLite ignores their case and the layouts spell them unevenly. The position
// of a column is not printed, so two databases that differ only in column order give the same
// result.
QStringList describeShape(db::Connection &c)
{
    QStringList out;
    static const QRegularExpression keyName(QStringLiteral("CONSTRAINT (\\w+) PRIMARY KEY"));
    static const QRegularExpression fkName(QStringLiteral("CONSTRAINT (\\w+) FOREIGN KEY \\((\\w+)\\)"));
    // The name filter leaves out SQLite's internal tables, such as sqlite_sequence, which appears
    // as soon as a table uses AUTOINCREMENT.
    for (const QStringList &t : db::textRows(c, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                       "AND name NOT LIKE 'sqlite%'"))) {
        const QString table = t.value(0).toLower();
        const QString quoted = db::Dialect::textLiteral(t.value(0));
        // Sorted by position in the key, so the columns come out in key order even if the table
        // lists them otherwise.
        QMap<int, QString> key;
        for (const QStringList &col : db::textRows(c, QStringLiteral("PRAGMA table_info(%1)").arg(quoted))) {
            // From table_info, field 1 is the name, 2 the declared type and 3 is 1 for a column
            // that takes no Nulls.
            out << QStringLiteral("column|%1|%2|%3|%4").arg(table, col.value(1).toLower(), col.value(2).toLower(), col.value(3));
            // Field 5 is 0 for a column outside the primary key and otherwise its place in it,
            // counted from 1.
            if (col.value(5).toInt() > 0)
                key.insert(col.value(5).toInt(), col.value(1).toLower());
        }
        // The drives of 3.00 give "key|computerdisk|computerdisk_pk|cdcomptag,cdletter|", with the
        // last field empty because there is no counter. A table without a key, such as Disposed,
        // gets no such line.
        if (!key.isEmpty())
            out << QStringLiteral("key|%1|%2|%3|%4")
                       .arg(table, keyName.match(t.value(1)).captured(1).toLower(), key.values().join(QLatin1Char(',')),
                            t.value(1).contains(QLatin1String("AUTOINCREMENT")) ? QStringLiteral("counter") : QString());
        QHash<QString, QString> fkNames;
        for (auto it = fkName.globalMatch(t.value(1)); it.hasNext();) {
            const auto m = it.next();
            fkNames.insert(m.captured(2).toLower(), m.captured(1).toLower());
        }
        // The column names are quoted because from, table and to are SQL keywords. An order line
        // gives "relation|poline|lineponumber_fk|lineponumber|po|ponumber" followed by the update
        // and delete actions in SQLite's own spelling.
        for (const QStringList &f : db::textRows(c, QStringLiteral("SELECT \"from\", \"table\", \"to\", on_update, on_delete "
                                                           "FROM pragma_foreign_key_list(%1)").arg(quoted)))
            out << QStringLiteral("relation|%1|%2|%3|%4|%5|%6|%7")
                       .arg(table, fkNames.value(f.value(0).toLower()), f.value(0).toLower(), f.value(1).toLower(),
                            f.value(2).toLower(), f.value(3), f.value(4));
        // Origin c stands for indexes made by CREATE INDEX. Those SQLite creates itself to back a
        // primary key or a unique constraint are left out.
        for (const QStringList &i : db::textRows(c, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(%1) WHERE origin = 'c'")
                                                .arg(quoted))) {
            QStringList columns;
            for (const QStringList &ic : db::textRows(c, QStringLiteral("SELECT name FROM pragma_index_info(%1)")
                                                     .arg(db::Dialect::textLiteral(i.value(0)))))
                columns << ic.value(0).toLower();
            out << QStringLiteral("index|%1|%2|%3|%4").arg(table, i.value(0).toLower(), i.value(1), columns.join(QLatin1Char(',')));
        }
    }
    // Sorting makes the result independent of the order in which tables, relations and indexes
    // were created.
    out.sort();
    return out;
}

// Gives lines such as "computer|3" or "poline|5", lowered and sorted like those of describeShape.
// A table without rows still appears, with 0. The table name goes into the query unquoted and so
// has to be a plain identifier. Taking the first row needs no test, because count(*) without
// grouping returns exactly one.
QStringList rowCounts(db::Connection &c)
{
    QStringList out;
    for (const QStringList &t : db::textRows(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")))
        out << t.value(0).toLower() + QLatin1Char('|')
                   + db::textRows(c, QStringLiteral("SELECT count(*) FROM %1").arg(t.value(0))).front().value(0);
    out.sort();
    return out;
}

}
