/*
 * Fills a new back-end with a small set of linked demonstration rows: lookup values first, then
 * people and suppliers, then equipment, software, events and one purchase order. A helper class
 * turns C++ values into SQL literals through the connection's dialect and pastes them into INSERT
 * statements, so the same rows suit whichever database is behind the connection. The order of the
 * inserts matters, because disks, licences, allocations and order lines have foreign keys to rows
 * written before them. The keys are fixed and nothing looks for existing rows, so the tables must
 * not hold these keys yet. The whole set is written between one transaction's start and its
 * commit.
 */
#include "seed.h"

#include "dialect.h"

#include <QDate>

namespace schema {

namespace {

// Builds literals and sends INSERT statements over one connection. It holds only references, so it
// must not outlive the connection it was made from.
class Sample {
public:
    // m_d is taken from the parameter c rather than from m_c, so the order in which the two
    // members are declared does not matter.
    explicit Sample(db::Connection &c) : m_c(c), m_d(c.dialect()) {}

    // Text values have to pass through here instead of being quoted by hand, because some of them
    // contain an apostrophe, which would otherwise end the SQL string early.
    QString t(const char *text) const { return db::Dialect::textLiteral(QString::fromUtf8(text)); }
    QString yes() const { return m_d.flagLiteral(true); }
    QString no() const { return m_d.flagLiteral(false); }
    // Date literals are left to the dialect, so no date format is written into the rows below.
    // QDate does not correct an impossible day such as 30 February; it becomes an invalid date.
    QString day(int y, int m, int d) const { return m_d.dateLiteral(QDate(y, m, d)); }
    // Uses the QDateTime form of dateLiteral, which carries the time as well as the day. Seconds
    // are zero.
    QString at(int y, int m, int d, int h, int mi) const { return m_d.dateLiteral(QDateTime(QDate(y, m, d), QTime(h, mi))); }

    // The values must already be SQL literals, in the same number and order as the names in
    // columns; neither is checked here. A bare NULL or a plain number may be passed as it stands.
    void insert(const char *table, const char *columns, const QStringList &values)
    {
        // The three-argument arg() replaces all the markers in one pass. With chained arg() calls,
        // a "%1" inside an inserted text would be taken for a marker and replaced too.
        m_c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(QLatin1String(table), QLatin1String(columns), values.join(QLatin1String(", "))));
    }

    // Works only for tables whose value column has the table's own name and whose flag is that
    // name plus "Active". For "location" the statement is INSERT INTO location (location,
    // locationActive) with the value and a true flag. Columns beyond these two are not filled.
    void lookups(const char *table, std::initializer_list<const char *> values)
    {
        const QString active = QLatin1String(table) + QLatin1String("Active");
        for (const char *v : values)
            m_c.execute(QStringLiteral("INSERT INTO %1 (%1, %2) VALUES (%3, %4)").arg(QLatin1String(table), active, t(v), yes()));
    }

private:
    db::Connection &m_c;
    const db::Dialect &m_d;
};

}

void addSampleData(db::Connection &connection)
{
    // Opened before the first insert. commit() is the last statement of the function, so an
    // exception from any insert leaves without reaching it.
    db::Transaction transaction(connection);
    Sample s(connection);

    // The rows below repeat these values as plain text. The schema has no foreign key from them to
    // the lookup tables, so a value spelled differently there would be accepted without an error.
    // Each value must also fit the width of its column, 15 characters for location.
    s.lookups("location", {"HQ 1st Floor", "HQ 2nd Floor", "Server Room", "Warehouse"});
    s.lookups("department", {"Accounting", "Information Technology", "Sales", "Shipping"});
    s.lookups("periphClass", {"Monitor", "Printer", "Scanner", "Switch"});
    s.lookups("MediaType", {"CD-ROM", "DVD", "Download"});
    s.lookups("sftCategory", {"Office", "Graphics", "Utilities", "System"});
    s.lookups("docType", {"Manual", "Book", "Licence"});
    s.lookups("msgVendor", {"Please confirm the ship date by e-mail."});
    s.lookups("poTerms", {"Net 30", "Credit Card"});
    s.lookups("shipVia", {"Ground", "Next Day Air"});
    // Written with insert() because lookups() cannot fill the rank. The first entry names
    // std::pair so that the compiler can deduce the list's element type; the bare braces after it
    // could not supply that type on their own.
    for (auto [priority, rank] : {std::pair{"High", 1}, {"Medium", 2}, {"Low", 3}})
        s.insert("EventPriority", "EventPriority, EventPriorityActive, EventPriorityRank",
                 {s.t(priority), s.yes(), QString::number(rank)});
    for (const char *type : {"Hardware", "Software", "Network", "Account"})
        s.insert("eventType", "eventType, eventTypeActive", {s.t(type), s.yes()});

    // The five flags that end each row follow this order: administrator, inventory, purchaser,
    // tech, active. The second user's no, yes, no, yes, yes therefore means inventory and tech
    // rights without the administrator or purchaser ones.
    const char *userColumns = "userID, userFname, userLname, userDept, userPhone, userEmail, userAdministrator, "
                              "userInventory, userPurchaser, userTech, userActive";
    s.insert("tbl_user", userColumns, {s.t("guest"), s.t("Guest"), s.t("User"), s.t("Information Technology"),
                                       s.t("555-0100"), s.t("guest@example.com"), s.yes(), s.yes(), s.yes(), s.yes(), s.yes()});
    s.insert("tbl_user", userColumns, {s.t("jsmith"), s.t("Jane"), s.t("Smith"), s.t("Information Technology"),
                                       s.t("555-0101"), s.t("jsmith@example.com"), s.no(), s.yes(), s.no(), s.yes(), s.yes()});
    s.insert("tbl_user", userColumns, {s.t("mjones"), s.t("Mark"), s.t("Jones"), s.t("Accounting"), s.t("555-0142"),
                                       s.t("mjones@example.com"), s.no(), s.no(), s.no(), s.no(), s.yes()});
    // The last name has an apostrophe, so this row also exercises the quoting done by t(). Its
    // userID has none and is reused as it stands in the computer, documentation and event rows.
    s.insert("tbl_user", userColumns, {s.t("aobrien"), s.t("Ann"), s.t("O'Brien"), s.t("Sales"), s.t("555-0177"),
                                       s.t("aobrien@example.com"), s.no(), s.no(), s.no(), s.no(), s.yes()});

    // The vendor name is the key, and later rows repeat it in their vendor and manufacturer
    // columns. The purchase order also repeats the first vendor's contact and address, so a change
    // to that row has to be made there as well.
    const char *vendorColumns = "Vendor, vendContact, vendOfficePhone, vendSupportEmail, vendAddr1, vendAddr2, vendWebAddress, vendActive";
    s.insert("Vendor", vendorColumns, {s.t("Northwind Computers"), s.t("Pat Lee"), s.t("555-0199"), s.t("support@northwind.example"),
                                       s.t("12 Harbour Road"), s.t("Springfield"), s.t("http://northwind.example"), s.yes()});
    s.insert("Vendor", vendorColumns, {s.t("Contoso Software"), s.t("Sam Diaz"), s.t("555-0123"), s.t("help@contoso.example"),
                                       s.t("400 Main Street"), s.t("Riverton"), s.t("http://contoso.example"), s.yes()});
    s.insert("Vendor", vendorColumns, {s.t("Fabrikam Printers"), s.t("Lee Chen"), s.t("555-0166"), s.t("care@fabrikam.example"),
                                       s.t("9 Mill Lane"), s.t("Lakeside"), s.t("http://fabrikam.example"), s.yes()});
    // This code is the one used by the purchase order and both of its lines.
    s.insert("CostCenter", "CostCenter, costCenterDesc, costCenterActive", {s.t("IT-100"), s.t("IT operations"), s.yes()});
    s.insert("tbl_shipTo", "ShipID, ShipCompany, ShipAttention, ShipAdd1, ShipAdd2, ShipActive",
             {s.t("Head Office"), s.t("Example Corp."), s.t("IT Department"), s.t("1 Example Plaza"), s.t("Springfield"), s.yes()});

    // Speed, processor count, memory and warranty length are integer columns, yet their values are
    // passed as quoted text. PostgreSQL gives such a literal the type of the column it goes into,
    // so it must read as a valid number.
    const char *compColumns = "compTag, compName, compUserID, compModel, compSN, compVendor, compManufacturer, compLocation, "
                              "compCPUType, compCPUSpeed, compNoCPUs, compRAM, compIPAddr, compOS, compMfgDate, "
                              "compWarrantyLength, compLease, compValue";
    s.insert("Computer", compColumns, {s.t("PC-0001"), s.t("ACCT01"), s.t("mjones"), s.t("OptiDesk 7"), s.t("SN7781"),
                                       s.t("Northwind Computers"), s.t("Northwind Computers"), s.t("HQ 1st Floor"),
                                       s.t("Pentium 4"), s.t("2400"), s.t("1"), s.t("512"), s.t("10.0.0.21"),
                                       s.t("Windows XP Professional"), s.day(2003, 3, 14), s.t("36"), s.no(), s.t("899.00")});
    s.insert("Computer", compColumns, {s.t("PC-0002"), s.t("SALES01"), s.t("aobrien"), s.t("OptiDesk 7"), s.t("SN7782"),
                                       s.t("Northwind Computers"), s.t("Northwind Computers"), s.t("HQ 2nd Floor"),
                                       s.t("Pentium 4"), s.t("2400"), s.t("1"), s.t("512"), s.t("10.0.0.22"),
                                       s.t("Windows XP Professional"), s.day(2003, 3, 14), s.t("36"), s.yes(), s.t("899.00")});
    s.insert("Computer", compColumns, {s.t("PC-0003"), s.t("IT01"), s.t("jsmith"), s.t("ProBook 12"), s.t("NB5512"),
                                       s.t("Northwind Computers"), s.t("Northwind Computers"), s.t("HQ 2nd Floor"),
                                       s.t("Pentium M"), s.t("1600"), s.t("1"), s.t("1024"), s.t("10.0.0.30"),
                                       s.t("Windows XP Professional"), s.day(2004, 1, 20), s.t("24"), s.no(), s.t("1499.00")});
    // The server belongs to no user. NULL is passed directly, because t("NULL") would store the
    // four-letter word instead of leaving the column empty.
    s.insert("Computer", compColumns, {s.t("SRV-0001"), s.t("FILESRV"), QStringLiteral("NULL"), s.t("RackServ 2"), s.t("RS0042"),
                                       s.t("Northwind Computers"), s.t("Northwind Computers"), s.t("Server Room"),
                                       s.t("Xeon"), s.t("3000"), s.t("2"), s.t("4096"), s.t("10.0.0.2"),
                                       s.t("Windows Server 2003"), s.day(2003, 9, 1), s.t("60"), s.no(), s.t("4200.00")});
    // These rows need their computers to exist already, because cdCompTag is a foreign key. Tag
    // and drive letter together form the key, so the same "C:" can be used for each computer.
    for (const char *tag : {"PC-0001", "PC-0002", "PC-0003"})
        s.insert("ComputerDisk", "cdCompTag, cdLetter, cdDriveType, cdSpace, cdFree, cdFS, cdProtect",
                 {s.t(tag), s.t("C:"), s.t("Fixed"), s.t("40000"), s.t("18500"), s.t("NTFS"), s.no()});
    s.insert("ComputerDisk", "cdCompTag, cdLetter, cdDriveType, cdSpace, cdFree, cdFS, cdProtect",
             {s.t("SRV-0001"), s.t("D:"), s.t("Fixed"), s.t("250000"), s.t("120000"), s.t("NTFS"), s.yes()});
    // The executable name is the key here. The first product and its executable are spelled as in
    // the SftLicense rows below, so the two tables can be matched; the second product has dsFlag
    // set and appears in no licence row.
    s.insert("DetectableSoftware", "dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag",
             {s.t("WINWORD.EXE"), s.t("Contoso Office Writer"), s.yes(), s.no(), s.no(), s.no()});
    s.insert("DetectableSoftware", "dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, dsFlag",
             {s.t("GAMES.EXE"), s.t("Unlicensed Games Pack"), s.yes(), s.no(), s.no(), s.yes()});
    for (const char *tag : {"PC-0001", "PC-0002", "PC-0003"})
        s.insert("SftLicense", "compTag, sftProduct, sftEXE", {s.t(tag), s.t("Contoso Office Writer"), s.t("WINWORD.EXE")});

    const char *periphColumns = "PeriphTag, periphCompTag, periphClass, periphModel, periphSN, periphVendor, "
                                "periphManufacturer, periphLocation, periphMfgDate, periphWarrantyLength, periphLease, periphValue";
    // The printer is attached to no computer, so periphCompTag is NULL. The two monitors name a
    // computer and share its location.
    s.insert("Peripheral", periphColumns, {s.t("PR-0001"), QStringLiteral("NULL"), s.t("Printer"), s.t("LaserPro 40"),
                                           s.t("LP4001"), s.t("Fabrikam Printers"), s.t("Fabrikam Printers"),
                                           s.t("HQ 1st Floor"), s.day(2003, 5, 2), s.t("12"), s.no(), s.t("650.00")});
    s.insert("Peripheral", periphColumns, {s.t("MN-0001"), s.t("PC-0001"), s.t("Monitor"), s.t("View 17"), s.t("V17-118"),
                                           s.t("Northwind Computers"), s.t("Northwind Computers"), s.t("HQ 1st Floor"),
                                           s.day(2003, 3, 14), s.t("36"), s.no(), s.t("199.00")});
    s.insert("Peripheral", periphColumns, {s.t("MN-0002"), s.t("PC-0003"), s.t("Monitor"), s.t("View 19"), s.t("V19-007"),
                                           s.t("Northwind Computers"), s.t("Northwind Computers"), s.t("HQ 2nd Floor"),
                                           s.day(2004, 1, 20), s.t("36"), s.no(), s.t("279.00")});

    const char *spiColumns = "spiTag, spiProduct, spiManufacturer, spiCategory, spiYear, spiLicenses, spiSN, spiMediaType, "
                             "spiLocation, spiValue";
    // Five licences are held and three are allocated below, which leaves two free. The second item
    // has one licence and no allocation.
    s.insert("SftProductItem", spiColumns, {s.t("SW-0001"), s.t("Contoso Office Writer"), s.t("Contoso Software"),
                                            s.t("Office"), s.t("2003"), s.t("5"), s.t("CW-5512-AX"), s.t("CD-ROM"),
                                            s.t("Server Room"), s.t("1250.00")});
    // A download has no disc to keep, so the location is NULL.
    s.insert("SftProductItem", spiColumns, {s.t("SW-0002"), s.t("Contoso Image Studio"), s.t("Contoso Software"),
                                            s.t("Graphics"), s.t("2004"), s.t("1"), s.t("IS-0091-BQ"), s.t("Download"),
                                            QStringLiteral("NULL"), s.t("399.00")});
    // Both columns are foreign keys, so this has to follow the SftProductItem and the Computer
    // rows.
    for (const char *tag : {"PC-0001", "PC-0002", "PC-0003"})
        s.insert("spiAllocated", "spiTagA, compTagA", {s.t("SW-0001"), s.t(tag)});

    // The check-out columns are left out of this row and so stay NULL. The next document fills
    // them, which gives one document on the shelf and one on loan.
    s.insert("Documentation", "docTag, docDescription, docPublisher, docType, docLocation",
             {s.t("DOC-0001"), s.t("RackServ 2 Installation Guide"), s.t("Northwind Computers"), s.t("Manual"), s.t("Server Room")});
    s.insert("Documentation", "docTag, docDescription, docPublisher, docType, docLocation, docCheckedOutTo, docCheckedOutBy, docCheckedOutDate",
             {s.t("DOC-0002"), s.t("Office Writer Made Easy"), s.t("Contoso Software"), s.t("Book"), s.t("HQ 2nd Floor"),
              s.t("aobrien"), s.t("jsmith"), s.day(2004, 6, 1)});

    const char *eventColumns = "EventNo, EventDate, EventTime, eventDueDate, EventType, EventPriority, EventTech, EventUserID, "
                               "EventDesc, EventResolution, EventHours, EventComplete, eventResolvedDate, eventCompTag";
    // The time of day is stored in a date column on 30 December 1899, the zero day of OLE
    // Automation dates, so 9:15 is just the fraction 9.25 / 24, about 0.385. The resolved date at
    // the end is an ordinary moment, with its real day. EventHours is entered separately and is
    // not the gap between the two times.
    s.insert("Event", eventColumns, {s.t("1000"), s.day(2004, 6, 7), s.at(1899, 12, 30, 9, 15), s.day(2004, 6, 8),
                                     s.t("Hardware"), s.t("High"), s.t("jsmith"), s.t("mjones"),
                                     s.t("The computer does not start after the power cut."),
                                     s.t("06/07/2004 jsmith: replaced the power supply."), s.t("1.5"), s.yes(),
                                     s.at(2004, 6, 7, 11, 40), s.t("PC-0001")});
    // An open event: resolution, hours and resolved date are NULL and the complete flag is false.
    // These four belong together, as the completed event before it fills them all.
    s.insert("Event", eventColumns, {s.t("1001"), s.day(2004, 6, 9), s.at(1899, 12, 30, 14, 5), s.day(2004, 6, 10),
                                     s.t("Software"), s.t("Medium"), s.t("jsmith"), s.t("aobrien"),
                                     s.t("Office Writer asks for its licence key again."), QStringLiteral("NULL"),
                                     QStringLiteral("NULL"), s.no(), QStringLiteral("NULL"), s.t("PC-0002")});
    s.insert("Event", eventColumns, {s.t("1002"), s.day(2004, 6, 10), s.at(1899, 12, 30, 8, 30), s.day(2004, 6, 11),
                                     s.t("Network"), s.t("Low"), s.t("guest"), s.t("mjones"),
                                     s.t("The printer on the first floor prints slowly."), QStringLiteral("NULL"),
                                     QStringLiteral("NULL"), s.no(), QStringLiteral("NULL"), QStringLiteral("NULL")});
    // Equals the highest event number inserted above. A further sample event needs this value
    // raised with it.
    s.insert("EventNo", "EventNo", {s.t("1002")});
    // The article refers to event 1000, the one completed event. kbEventNo has no foreign key, so
    // the database does not check the number.
    s.insert("KnowledgeBase", "kbID, kbEventNo, kbDate, kbTitle, kbDesc, kbResolution, kbType, kbPublic, kbDisplay",
             {s.t("KB-1000"), s.t("1000"), s.day(2004, 6, 7), s.t("Computer does not start after a power cut"),
              s.t("A desktop stays dark after the building's power returns."),
              s.t("Check the power supply's fuse; replace the power supply if it is blown."), s.t("PROBLEM"), s.yes(), s.yes()});

    // The amounts agree with the lines below: 1499.00 + 279.00 = 1778.00, times 0.07 is 124.46
    // tax, and the total is 1902.46. Nothing is calculated here, so a changed price or quantity
    // means working out all three again. The order is left open, as its second line has not been
    // received.
    s.insert("PO", "poNumber, poDate, poDateStamp, poWriter, poVendor, poVendContact, poVendAddr1, poVendAddr2, poShipVia, "
                   "poShipCompany, poShipAttention, poShipAdd1, poShipAdd2, poTerms, poCostCenter, poTaxRate, poTaxExempt, "
                   "poSubTotal, poTaxPaid, poTotal, poClosed",
             {s.t("1000"), s.day(2004, 1, 12), s.at(2004, 1, 12, 10, 0), s.t("guest"), s.t("Northwind Computers"), s.t("Pat Lee"),
              s.t("12 Harbour Road"), s.t("Springfield"), s.t("Ground"), s.t("Head Office"), s.t("IT Department"),
              s.t("1 Example Plaza"), s.t("Springfield"), s.t("Net 30"), s.t("IT-100"), s.t("0.07"), s.no(),
              s.t("1778.00"), s.t("124.46"), s.t("1902.46"), s.no()});
    const char *lineColumns = "poLineNo, linePONumber, lineItemNo, lineItemDesc, lineItemQty, lineItemPrice, lineItemExtended, "
                              "lineItemTaxable, lineItemReceived, lineItemCostCenter";
    // Order lines come after their order because linePONumber is a foreign key to it. Line numbers
    // need to be unique only within one order. The extended price is quantity times price, here 1
    // x 1499.00.
    s.insert("POLine", lineColumns, {s.t("1"), s.t("1000"), s.t("PB-12"), s.t("ProBook 12 notebook"), s.t("1"),
                                     s.t("1499.00"), s.t("1499.00"), s.yes(), s.yes(), s.t("IT-100")});
    s.insert("POLine", lineColumns, {s.t("2"), s.t("1000"), s.t("V19"), s.t("View 19 monitor"), s.t("1"), s.t("279.00"),
                                     s.t("279.00"), s.yes(), s.no(), s.t("IT-100")});
    transaction.commit();
}

}
