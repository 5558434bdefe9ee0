/*
 * Builds throwaway databases in the shapes of 4.00 and 5.00, on the PostgreSQL server or in an
 * SQLite file, and turns a database into sorted lines of text so that two states can be compared
 * as lists. The 4.00 shape is derived by taking today's schema and undoing the later changes. The
 * steps build on one another: make400 creates the tables and stock rows, fill400 adds records to
 * them, and addSiteObjects then hangs a foreign table and a trigger on the Computer table and its
 * PC-1 row. make500 starts from an empty database by itself. The describe functions and
 * siteObjectsPresent read without changing anything.
 */
#include "old_backends.h"

#include "dialect.h"
#include "error.h"
#include "program_services.h"
#include "recordset.h"
#include "seed.h"
#include "stock_definitions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace oldbackend {

using schema::Column;
using schema::ForeignKey;
using schema::Table;

namespace {

bool isServer(db::Connection &c)
{
    return c.dialect().kind() == db::Dialect::Kind::Postgres;
}

// The result carries its own quotes, so it is pasted into a statement as it stands. Values such as
// O'Reilly Suite depend on this.
QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// Table and column names are spelled in differing case across the schema, the text files and this
// code (eventType, EventType), so a plain comparison would miss matches.
bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Gives a value a fixed text form, so that equal contents compare equal as strings whatever the
// back-end.
QString cell(const QVariant &v)
{
    // Null is kept apart from an empty string, which comes out as empty text; a Null turned into
    // '' therefore shows as a difference.
    if (db::isNull(v))
        return QStringLiteral("<null>");
    // Bytes are written as hex because toString would decode them as text and could lose what is
    // not valid text.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    // The ISO form goes down to whole seconds; fractions of a second do not take part in a
    // comparison.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    // Fifteen significant digits are what a double holds reliably, so 99.95 comes out as 99.95 and
    // not with the noise of its binary form.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Reads the whole result into memory, in the order the query delivers it. No rows give an empty
// vector, so a caller that uses front() must send a query that is sure to return a row, such as a
// count(*).
std::vector<QStringList> rows(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    std::vector<QStringList> out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << cell(rs.field(i).value());
        out.push_back(row);
    }
    return out;
}

// What 4.00 lacked of each table, and the narrower widths it had.
const QHash<QString, QStringList> &laterColumns()
{
    // The keys must be in lower case, since tablesAt400 looks them up with the lowered table name;
    // the column names may have mixed case, as they are compared without regard to it. A table
    // with no entry loses no column here.
    static const QHash<QString, QStringList> columns{
        {QStringLiteral("computer"), {"compUserDrop1", "compUserDrop2", "compHistory"}},
        {QStringLiteral("peripheral"), {"periphUserDrop1", "periphUserDrop2", "periphHistory"}},
        {QStringLiteral("documentation"), {"docUserDrop1", "docUserDrop2", "docHistory"}},
        {QStringLiteral("sftproductitem"),
         {"spiUserDrop1", "spiUserDrop2", "spiHistory", "spiManufacturer", "spiCategory", "spiYear"}},
        {QStringLiteral("tbl_user"), {"userUserDrop1", "userUserDrop2", "userHistory"}},
        {QStringLiteral("event"), {"eventUserDrop1", "eventUserDrop2"}},
        {QStringLiteral("po"), {"poUserDrop1", "poUserDrop2", "poHistory"}},
        {QStringLiteral("disposed"), {"dispUserID"}},
        {QStringLiteral("eventtype"), {"eventTypeAssign"}},
        {QStringLiteral("cvinit"),
         {"CVauditAllocate", "CVauditDelete", "CVEventWarnDays", "CVEventLateDays", "CVPoWarnDays", "CVPoLateDays",
          "CVAllowDataSheet", "CVLineItemDropDownDays", "CVpoXMLFile", "CVcompanyLogo", "CVallowEventEdit",
          "CVwebHDmessage", "CVwebSessionLength", "CVwebDueDateAdd", "CVwebExitUrl", "CVwebFromEmail"}},
    };
    return columns;
}

const QHash<QString, int> &oldWidths()
{
    // The key is table, dot, column, both in lower case. A column that is not listed keeps the
    // width it has in today's schema, so a later widening of a column needs its old width entered
    // here.
    static const QHash<QString, int> widths{
        {QStringLiteral("tbl_listcolumns.lcuserid"), 15}, {QStringLiteral("detectablesoftware.dsexe"), 20},
        {QStringLiteral("detectablesoftware.dsproduct"), 50}, {QStringLiteral("computer.compuserid"), 15},
        {QStringLiteral("computer.compmodel"), 25},      {QStringLiteral("computer.compsn"), 25},
        {QStringLiteral("disposed.dispmodel"), 25},      {QStringLiteral("peripheral.periphmodel"), 25},
        {QStringLiteral("peripheral.periphclass"), 20},  {QStringLiteral("documentation.doccheckedoutto"), 15},
        {QStringLiteral("documentation.doccheckedoutby"), 15}, {QStringLiteral("sftproductitem.spicheckedoutto"), 15},
        {QStringLiteral("sftproductitem.spicheckedoutby"), 15}, {QStringLiteral("tbl_user.userid"), 15},
        {QStringLiteral("event.eventuserid"), 15},       {QStringLiteral("event.eventtech"), 15},
        {QStringLiteral("event.eventtype"), 15},         {QStringLiteral("po.powriter"), 15},
        {QStringLiteral("eventtype.eventtype"), 15},     {QStringLiteral("tbl_report.repsortby"), 25},
        {QStringLiteral("periphclass.periphclass"), 20}, {QStringLiteral("sftlicense.sftexe"), 20},
        {QStringLiteral("sftlicense.sftproduct"), 50},
    };
    return widths;
}

void exec(db::Connection &c, const QString &sql)
{
    c.execute(sql);
}

// An INSERT of the given column literals.
void insert(db::Connection &c, const QString &table, const QList<QPair<QString, QString>> &values)
{
    // The values are SQL text, not data: strings have to come through q(), flags and dates through
    // the dialect, and numbers or NULL as plain words. The two lists are filled in step, so a name
    // and its literal keep the same position.
    QStringList columns;
    QStringList literals;
    for (const auto &v : values) {
        columns << v.first;
        literals << v.second;
    }
    // The three texts are put in by one call of arg, which replaces the markers in a single pass.
    // With chained calls, a "%2" inside a value would be taken for a marker.
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1String(", ")),
                                                                     literals.join(QLatin1String(", "))));
}

}

// Works backwards from schema::backEndTables(): drops the tables that came later, removes later
// columns, narrows the widths, and puts back the old keys, relations and the product register. A
// change to today's schema therefore reaches this shape too, unless it is undone in one of the
// lists here.
std::vector<Table> tablesAt400(bool server)
{
    // Tables left out altogether. Columns added to tables that already existed belong in
    // laterColumns instead.
    static const QStringList newAt500{"spiAllocated", "KnowledgeBase", "kbType", "compUserDrop1", "compUserDrop2",
                                      "periphUserDrop1", "periphUserDrop2", "spiUserDrop1", "spiUserDrop2", "docUserDrop1",
                                      "docUserDrop2", "eventUserDrop1", "eventUserDrop2", "poUserDrop1", "poUserDrop2",
                                      "userUserDrop1", "userUserDrop2"};
    // The keys the 5.00 step rebuilds, under their names at 4.00 in the file; the
    // upsizing tool named every key "aaaaa" + table + "_PK" on the server.
    static const QHash<QString, QPair<const char *, QStringList>> oldKeys{
        {QStringLiteral("tbl_listcolumns"), {"lc_PK", {"lcTable", "lcField", "lcUserID"}}},
        {QStringLiteral("detectablesoftware"), {"dsEXE", {"dsEXE"}}},
        {QStringLiteral("tbl_user"), {"UserID", {"userID"}}},
        {QStringLiteral("eventtype"), {"PrimaryKey", {"eventType"}}},
        {QStringLiteral("periphclass"), {"PrimaryKey", {"periphClass"}}},
        {QStringLiteral("sftlicense"), {"sftProduct_CompTag", {"sftProduct", "compTag"}}},
    };
    // One relation: the child table and column, its constraint name in a file, and the parent
    // table and column it points to.
    struct OldKey {
        const char *table;
        const char *fileName;
        const char *column;
        const char *parent;
        const char *parentColumn;
    };
    // The complete set of relations at 4.00. A table appears here once at most, which the server's
    // naming below relies on.
    static const OldKey foreignKeys[] = {
        {"SftProductItem", "spiProduct_FK", "spiProduct", "SftProduct", "SftProduct"},
        {"SftLicense", "CompTag_FK", "compTag", "Computer", "compTag"},
        {"POLine", "LinePONumber_FK", "linePONumber", "PO", "poNumber"},
        {"tbl_listColumns", "lcUserID_FK", "lcUserID", "tbl_user", "userID"},
        {"ComputerDisk", "cdCompTag_FK", "cdCompTag", "Computer", "compTag"},
    };

    std::vector<Table> tables;
    // The loop variable is a copy, so the edits below leave the schema's own definition alone.
    for (Table t : schema::backEndTables()) {
        if (newAt500.contains(t.name, Qt::CaseInsensitive))
            continue;
        const QString lower = t.name.toLower();
        // Today's relations are all dropped first; a table gets one back just when it stands in
        // the list above.
        t.foreignKeys.clear();
        const QStringList later = laterColumns().value(lower);
        std::erase_if(t.columns, [&](const Column &c) { return later.contains(c.name, Qt::CaseInsensitive); });
        // The current width is the fallback of the lookup. For example, computer.compmodel becomes
        // 25, while a column without an entry is assigned the width it already has.
        for (Column &c : t.columns)
            c.width = oldWidths().value(lower + QLatin1Char('.') + c.name.toLower(), c.width);
        // Name and columns of the key are replaced together. For sftlicense the key becomes the
        // pair sftProduct and compTag, so one computer can hold several products but the same
        // product once.
        if (oldKeys.contains(lower)) {
            t.keyName = QLatin1String(oldKeys.value(lower).first);
            t.key = oldKeys.value(lower).second;
            t.keyNameOnServer = false;
        }
        // Added after the later columns are removed, so it stands last in the table. The caption
        // and the licence rows written further down need it.
        if (lower == QLatin1String("sftlicense"))
            t.columns.push_back({QStringLiteral("SftProtect"), db::ColumnType::Flag});
        for (const OldKey &k : foreignKeys) {
            if (!same(t.name, k.table))
                continue;
            // On the server the name is made from the table, as in POLine_FK00, where the file has
            // LinePONumber_FK. The number is fixed at 00, so a second relation on the same table
            // would get the same name.
            const QString name = server ? t.name + QStringLiteral("_FK00") : QLatin1String(k.fileName);
            t.foreignKeys.push_back({name, QLatin1String(k.column), QLatin1String(k.parent), QLatin1String(k.parentColumn)});
        }
        // The register goes into the list just before the table that refers to it, so the parent
        // comes ahead of its child.
        if (lower == QLatin1String("sftproductitem")) {
            // The register of products that 5.00 turns into software items.
            tables.push_back({QStringLiteral("SftProduct"), {QStringLiteral("SftProduct")}, QStringLiteral("SftProduct"), false,
                              {{QStringLiteral("SftProduct"), db::ColumnType::Text, 50, true},
                               {QStringLiteral("SftVendor"), db::ColumnType::Text, 25},
                               {QStringLiteral("SftCategory"), db::ColumnType::Text, 15},
                               {QStringLiteral("SftYear"), db::ColumnType::Text, 4},
                               {QStringLiteral("SftNotes"), db::ColumnType::LongText}},
                              {}});
        }
        tables.push_back(t);
    }
    return tables;
}

// Expects a database without these tables. The folder must hold tt.txt and reports/tbl_graph.txt,
// from which the captions and the graphs are read.
void make400(db::Connection &c, const QString &programFolder)
{
    const bool server = isServer(c);
    const db::Dialect &d = c.dialect();
    // The list is kept beyond the creation of the tables, because the captions below are checked
    // against it.
    const std::vector<Table> tables = tablesAt400(server);
    schema::createTables(c, tables);
    db::Transaction transaction(c);
    // Computer names must differ at this version, so the rows of fill400 give each computer its
    // own.
    exec(c, QStringLiteral("CREATE UNIQUE INDEX compName ON Computer (compName)"));
    exec(c, QStringLiteral("CREATE INDEX CompUserID ON Computer (compUserID)"));
    exec(c, QStringLiteral("CREATE INDEX eventUserID ON Event (EventUserID)"));
    // This index on the user column of the list settings is part of the server shape alone; the
    // file goes without it.
    if (server)
        exec(c, QStringLiteral("CREATE INDEX lcUserID_FK ON tbl_listColumns (lcUserID)"));

    // The version text in this row is what marks the database as 4.00.
    exec(c, QStringLiteral("INSERT INTO CVInit (CVdbVersion, POCompanyName, POCompanyAdd1, CVeventWarnColor, CVeventLateColor, "
                           "CVpoWarnColor, CVpoLateColor, CVsftFlagColor, PODefaultTax) VALUES ('4.00', 'Example Corp', "
                           "'1 Main Street', 8454143, 9999871, 8454143, 9999871, 9699219, 7.5)"));
    exec(c, QStringLiteral("INSERT INTO tbl_MAPIMessage (MAPItype, MAPIText, MAPIsubject, MAPIf1, MAPIf2, MAPIf3, MAPIf4, "
                           "MAPIf5, MAPIf6, MAPIf7) VALUES ('HD','Ticket Details...','Corvane Ticket','EventNo','EventTech',"
                           "'EventComplete','EventType','EventPriority','EventDesc','EventResolution')"));
    exec(c, QStringLiteral("INSERT INTO EventNo (EventNo) VALUES (1001)"));

    // The captions 4.00 imported: those of the columns it had, and of the old ones.
    for (const QStringList &r : schema::readDefaultColumnsFile(QDir(programFolder).filePath(QStringLiteral("tt.txt")))) {
        // Fields up to r[5] are read below, so a shorter line cannot be used and is passed over.
        if (r.size() < 6)
            continue;
        // A caption is taken over when its table and column both exist in the 4.00 list. One for
        // compHistory, for instance, is skipped, since that column was removed from Computer.
        const Table *t = schema::findTable(tables, r[0]);
        if (!t || !t->column(r[1]))
            continue;
        QString caption = r[2];
        // For two columns the caption from the file is replaced by the text 4.00 had. The odd
        // spellings are data and have to stay exactly as they are.
        if (same(r[0], "tbl_user") && same(r[1], "userExt"))
            caption = QStringLiteral("Extention");
        if (same(r[0], "PO") && same(r[1], "poShipAttention"))
            caption = QStringLiteral("attnetnion");
        insert(c, QStringLiteral("tbl_translation"),
               {{"ttTable", q(r[0])}, {"ttField", q(r[1])}, {"ttTranslation", q(caption)}, {"ttType", q(r[5])}});
    }
    // Two of the register's five columns get a caption here; the protect flag of the licences
    // follows separately because it belongs to another table.
    for (const auto &[field, caption, type] : {std::tuple{"SftProduct", "Software Product", "Text"},
                                               std::tuple{"SftVendor", "Vendor", "Text"}})
        insert(c, QStringLiteral("tbl_translation"),
               {{"ttTable", q(QStringLiteral("SftProduct"))}, {"ttField", q(QLatin1String(field))},
                {"ttTranslation", q(QLatin1String(caption))}, {"ttType", q(QLatin1String(type))}});
    insert(c, QStringLiteral("tbl_translation"),
           {{"ttTable", q(QStringLiteral("SftLicense"))}, {"ttField", q(QStringLiteral("SftProtect"))},
            {"ttTranslation", q(QStringLiteral("Protected"))}, {"ttType", q(QStringLiteral("Bool"))}});

    // The reports of the time: a stock one and users' ones, some naming the old
    // product table or the old titles.
    const QString yes = d.flagLiteral(true);
    const QString no = d.flagLiteral(false);
    // An empty join text makes the report SINGLE and stores NULL as its join; any other text makes
    // it JOIN. A stock report gets the edit warning and no owner, while the others belong to
    // ADMIN, a user whose row comes with fill400.
    auto report = [&](const char *title, const char *join, const char *build, bool stock) {
        insert(c, QStringLiteral("tbl_report"),
               {{"repTitle", q(QLatin1String(title))}, {"repCategory", q(QStringLiteral("Inventory"))},
                {"repType", q(QLatin1String(*join ? "JOIN" : "SINGLE"))},
                {"repJoinString", *join ? q(QLatin1String(join)) : QStringLiteral("NULL")},
                {"repBuildString", q(QLatin1String(build))}, {"repEditWarning", stock ? yes : no},
                {"repOwner", stock ? QStringLiteral("NULL") : q(QStringLiteral("ADMIN"))}});
    };
    report("Computer List", "", "SELECT Computer.compTag, Computer.compName FROM Computer", true);
    report("Software Product List", "", "SELECT SftProduct.SftProduct, SftProduct.SftVendor FROM SftProduct", true);
    report("My Products", "", "SELECT SftProduct.SftProduct FROM SftProduct", false);
    report("Software Media Asset Report (by Software Product)", "",
           "SELECT SftProductItem.spiProduct, SftProductItem.spiTag FROM SftProductItem", false);
    report("My Detected Software", "Software Detected/Allcoated by Computer",
           "SELECT Computer.compTag, SftLicense.sftProduct FROM Computer INNER JOIN SftLicense ON "
           "Computer.CompTag=SftLicense.CompTag",
           false);
    // The condition 1 = 0 fetches no rows but still gives the columns of the table, which is
    // enough for a recordset that is there to take new rows. It is opened with optimistic locking
    // because a read-only one could not be added to.
    db::Recordset graphs;
    graphs.open(QStringLiteral("SELECT * FROM tbl_graph WHERE 1 = 0"), c, db::adOpenDynamic, db::adLockOptimistic);
    schema::importStockDefinitions(graphs, QDir(programFolder).filePath(QStringLiteral("reports/tbl_graph.txt")));
    transaction.commit();
}

// Needs the tables of make400. Parents are written before the rows that refer to them: users
// before list settings, computers before disks and licences, products before their items, and the
// order before its line.
void fill400(db::Connection &c)
{
    const db::Dialect &d = c.dialect();
    const QString yes = d.flagLiteral(true);
    const QString no = d.flagLiteral(false);
    // One fixed moment serves for all the dates. Its day, month, hour, minute and second all
    // differ, so swapped parts or a lost time would be visible.
    const QString when = d.dateLiteral(QDateTime(QDate(2003, 4, 5), QTime(6, 7, 8)));
    db::Transaction transaction(c);
    // Works for tables whose value column has the table's own name and whose flag is that name
    // plus Active: location fills location and locationActive. Vendor, with its vendActive, does
    // not fit and is written out below.
    auto lookup = [&](const char *table, const char *value) {
        insert(c, QLatin1String(table), {{QLatin1String(table), q(QLatin1String(value))},
                                         {QLatin1String(table) + QStringLiteral("Active"), yes}});
    };
    lookup("location", "HQ");
    lookup("department", "Finance");
    lookup("periphClass", "Printer");
    lookup("MediaType", "CD-ROM");
    lookup("sftCategory", "Office");
    lookup("docType", "Manual");
    lookup("msgVendor", "Ship promptly");
    lookup("poTerms", "Net 30");
    lookup("shipVia", "Courier");
    // These tables take more than a value and a flag, or name their flag differently, so they are
    // inserted column by column.
    insert(c, QStringLiteral("EventPriority"), {{"EventPriority", q("High")}, {"EventPriorityActive", yes}, {"EventPriorityRank", "1"}});
    insert(c, QStringLiteral("eventType"), {{"eventType", q("Hardware")}, {"eventTypeActive", yes}, {"eventTypeEmail", q("hw@example.com")}});
    insert(c, QStringLiteral("Vendor"), {{"Vendor", q("Microsoft")}, {"vendContact", q("Sales")}, {"vendActive", yes}});
    insert(c, QStringLiteral("CostCenter"), {{"CostCenter", q("IT")}, {"costCenterDesc", q("Information technology")}, {"costCenterActive", yes}});
    insert(c, QStringLiteral("tbl_shipTo"), {{"ShipID", q("Example Corp")}, {"ShipCompany", q("Example Corp")}, {"ShipActive", yes}});

    // The three users cover the range of rights: ADMIN has all four, INV has inventory alone and
    // CONTACT has none. Other rows refer to ADMIN and INV by these IDs.
    insert(c, QStringLiteral("tbl_user"), {{"userID", q("ADMIN")}, {"userLname", q("Admin")}, {"userAdministrator", yes},
                                           {"userInventory", yes}, {"userPurchaser", yes}, {"userTech", yes}, {"userActive", yes}});
    insert(c, QStringLiteral("tbl_user"), {{"userID", q("INV")}, {"userLname", q("Inventory")}, {"userAdministrator", no},
                                           {"userInventory", yes}, {"userPurchaser", no}, {"userTech", no}, {"userActive", yes},
                                           {"userExt", q("42")}});
    insert(c, QStringLiteral("tbl_user"), {{"userID", q("CONTACT")}, {"userLname", q("Contact")}, {"userAdministrator", no},
                                           {"userInventory", no}, {"userPurchaser", no}, {"userTech", no}, {"userActive", yes}});

    // PC-1 has most of its fields filled, among them a date, a note and a value with a fraction.
    // PC-2 leaves these out, so both filled and unset columns occur.
    insert(c, QStringLiteral("Computer"), {{"compTag", q("PC-1")}, {"compName", q("PC-1")}, {"compUserID", q("ADMIN")},
                                           {"compModel", q("Optiplex")}, {"compLocation", q("HQ")}, {"compValue", "1200.5"},
                                           {"compMfgDate", when}, {"compNotes", q("First computer")}});
    insert(c, QStringLiteral("Computer"), {{"compTag", q("PC-2")}, {"compName", q("PC-2")}, {"compUserID", q("INV")},
                                           {"compModel", q("Vectra")}, {"compLease", yes}});
    insert(c, QStringLiteral("ComputerDisk"), {{"cdCompTag", q("PC-1")}, {"cdLetter", q("C:")}, {"cdSpace", "40000"},
                                               {"cdFree", "12000"}, {"cdProtect", no}});
    insert(c, QStringLiteral("DetectableSoftware"), {{"dsEXE", q("winword.exe")}, {"dsProduct", q("Office")}, {"dsFlag", no}});
    insert(c, QStringLiteral("Peripheral"), {{"PeriphTag", q("PR-1")}, {"periphCompTag", q("PC-1")}, {"periphClass", q("Printer")},
                                             {"periphModel", q("LaserJet")}});
    // The register holds one product that has an item, Office, and one that is known just from
    // here and from a licence. The second also has an apostrophe in its key, which tests the
    // quoting wherever the name is built into a statement.
    insert(c, QStringLiteral("SftProduct"), {{"SftProduct", q("Office")}, {"SftVendor", q("Microsoft")},
                                             {"SftCategory", q("Office")}, {"SftYear", q("2002")}});
    insert(c, QStringLiteral("SftProduct"), {{"SftProduct", q("O'Reilly Suite")}, {"SftVendor", q("O'Reilly")},
                                             {"SftCategory", q("Books")}, {"SftYear", q("2001")}});
    // The product name must match the register exactly in wording, since spiProduct refers to it.
    insert(c, QStringLiteral("SftProductItem"), {{"spiTag", q("OFF-1")}, {"spiProduct", q("Office")}, {"spiLicenses", "5"},
                                                 {"spiCheckedOutTo", q("INV")}});
    // Three licences with both values of the protect flag. PC-2 appears twice, which the key
    // allows because the products differ; its two rows have no program file name.
    insert(c, QStringLiteral("SftLicense"), {{"compTag", q("PC-1")}, {"sftProduct", q("Office")}, {"sftEXE", q("winword.exe")},
                                             {"SftProtect", yes}});
    insert(c, QStringLiteral("SftLicense"), {{"compTag", q("PC-2")}, {"sftProduct", q("Office")}, {"SftProtect", no}});
    insert(c, QStringLiteral("SftLicense"), {{"compTag", q("PC-2")}, {"sftProduct", q("O'Reilly Suite")}, {"SftProtect", yes}});
    insert(c, QStringLiteral("Documentation"), {{"docTag", q("DOC-1")}, {"docDescription", q("Network guide")},
                                                {"docCheckedOutTo", q("INV")}, {"docCheckedOutBy", q("ADMIN")}});
    insert(c, QStringLiteral("Disposed"), {{"DispTagNumber", q("OLD-1")}, {"dispDate", when}, {"DispModel", q("486")},
                                           {"dispSaleAmount", "10"}});
    // The number is the same 1001 that make400 puts into the EventNo table.
    insert(c, QStringLiteral("Event"), {{"EventNo", "1001"}, {"EventDate", when}, {"EventType", q("Hardware")},
                                        {"EventPriority", q("High")}, {"EventTech", q("ADMIN")}, {"EventUserID", q("INV")},
                                        {"EventDesc", q("Printer jams")}, {"EventComplete", no}, {"eventCompTag", q("PC-2")},
                                        {"EventHours", "1.5"}});
    insert(c, QStringLiteral("PO"), {{"poNumber", q("P100")}, {"poDate", when}, {"poWriter", q("ADMIN")}, {"poVendor", q("Microsoft")},
                                     {"poCostCenter", q("IT")}, {"poTotal", "99.95"}, {"poClosed", no}});
    // The line agrees with itself: 2 pieces at 9.5 make 19. It refers to P100, so the order has to
    // be there first.
    insert(c, QStringLiteral("POLine"), {{"poLineNo", "1"}, {"linePONumber", q("P100")}, {"lineItemDesc", q("Mouse")},
                                         {"lineItemQty", "2"}, {"lineItemPrice", "9.5"}, {"lineItemExtended", "19"}});
    // The inventory user has set two of the computer list's columns.
    insert(c, QStringLiteral("tbl_listColumns"), {{"lcTable", q("Computer")}, {"lcField", q("compTag")}, {"lcUserID", q("INV")},
                                                  {"lcOrder", "1"}, {"lcWidth", "777"}});
    // The same user and table as the row before; the key also contains the field, so the two do
    // not collide. The unusual numbers 999 and 555 are easy to recognise afterwards.
    insert(c, QStringLiteral("tbl_listColumns"), {{"lcTable", q("Computer")}, {"lcField", q("compName")}, {"lcUserID", q("INV")},
                                                  {"lcOrder", "999"}, {"lcWidth", "555"}});
    transaction.commit();
}

// Adds things that are not part of the program's schema but depend on its Computer table. Call it
// after fill400, because the audit row refers to PC-1.
void addSiteObjects(db::Connection &c)
{
    if (isServer(c)) {
        // The column has the domain text_ci_15 as its type, so the domain must already exist in
        // the database.
        exec(c, QStringLiteral("CREATE TABLE siteAudit (auditID integer PRIMARY KEY, compTag text_ci_15 "
                               "CONSTRAINT siteAudit_computer REFERENCES Computer (compTag))"));
        // The function has to exist before the trigger that names it. It returns the new row
        // unchanged, so updates of Computer go through as usual.
        exec(c, QStringLiteral("CREATE FUNCTION site_stamp() RETURNS trigger AS $$ BEGIN RETURN NEW; END $$ LANGUAGE plpgsql"));
        exec(c, QStringLiteral("CREATE TRIGGER site_stamp BEFORE UPDATE ON Computer FOR EACH ROW EXECUTE FUNCTION site_stamp()"));
    } else {
        exec(c, QStringLiteral("CREATE TABLE siteAudit (auditID INTEGER PRIMARY KEY, compTag VARCHAR(15) "
                               "CONSTRAINT siteAudit_computer REFERENCES Computer (compTag))"));
        // SQLite has no separate trigger functions, so the body stands in the statement itself; it
        // selects a constant and changes nothing.
        exec(c, QStringLiteral("CREATE TRIGGER site_stamp AFTER UPDATE ON Computer BEGIN SELECT 1; END"));
    }
    exec(c, QStringLiteral("INSERT INTO siteAudit (auditID, compTag) VALUES (1, 'PC-1')"));
}

// True when the relation, the trigger and the single audit row are all still there after work on
// the Computer table.
bool siteObjectsPresent(db::Connection &c)
{
    const QString key = isServer(c)
                            ? QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'siteaudit_computer' AND contype = 'f'")
                            : QStringLiteral("SELECT count(*) FROM pragma_foreign_key_list('siteAudit') WHERE \"table\" = 'Computer'");
    const QString trigger = isServer(c)
                                ? QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'site_stamp'")
                                : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'site_stamp'");
    // The order matters: if siteAudit is gone, the relation count is 0 and the evaluation stops,
    // so the last query is not sent to a table that does not exist. A count of 2 fails as well as
    // a count of 0.
    return rows(c, key).front().value(0) == QLatin1String("1") && rows(c, trigger).front().value(0) == QLatin1String("1")
           && rows(c, QStringLiteral("SELECT count(*) FROM siteAudit")).front().value(0) == QLatin1String("1");
}

// Creates and seeds today's shape, then takes back what came after 5.00. A column added to the
// schema later has to be dropped here as well, or this database would already have it.
void make500(db::Connection &c, const QString &programFolder)
{
    schema::createTables(c, schema::backEndTables());
    schema::seedBackEnd(c, QDir(programFolder).filePath(QStringLiteral("tt.txt")), QDir(programFolder).filePath(QStringLiteral("reports")));
    db::Transaction transaction(c);
    // The columns are dropped after the seeding, which thus runs on the complete tables.
    exec(c, QStringLiteral("ALTER TABLE KnowledgeBase DROP COLUMN kbDisplay"));
    exec(c, QStringLiteral("ALTER TABLE CVInit DROP COLUMN CVallowEventEdit"));
    // Written last, over the version that the seeding left in the row.
    exec(c, QStringLiteral("UPDATE CVInit SET CVdbVersion = '5.00'"));
    transaction.commit();
}

// An empty column list reads all columns in the order of the table. Naming the columns allows a
// comparison between tables that hold the same data in a different column order.
QStringList tableRows(db::Connection &c, const QString &table, const QStringList &columns)
{
    QStringList out;
    for (const QStringList &r : rows(c, QStringLiteral("SELECT %1 FROM %2")
                                            .arg(columns.isEmpty() ? QStringLiteral("*") : columns.join(QLatin1String(", ")), table)))
        out << r.join(QLatin1Char('|'));
    // The query has no ORDER BY, so the rows are sorted here; where a row happens to be stored
    // then makes no difference.
    out.sort();
    return out;
}

// The strict description: the whole schema, including objects the program does not know, and the
// contents of the tables. Two equal lists taken before and after an operation show that it left
// the database as it was.
QStringList describeDatabase(db::Connection &c)
{
    QStringList out;
    QStringList tables;
    if (isServer(c)) {
        const QString schemaFilter = QStringLiteral("table_schema = current_schema()");
        // The position is included, so a column that was dropped and added again shows up. The
        // domain name is preferred to the base type, since different domains can share one type.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT table_name::text, column_name::text, ordinal_position::int, "
                                                           "coalesce(domain_name, data_type)::text, is_nullable::text, is_identity::text "
                                                           "FROM information_schema.columns WHERE ") + schemaFilter))
            out << QStringLiteral("column|") + r.join(QLatin1Char('|'));
        // The definition is PostgreSQL's own text of the constraint, so columns, parent and rules
        // are compared together.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT conname::text, conrelid::regclass::text, pg_get_constraintdef(oid) "
                                                           "FROM pg_constraint WHERE connamespace = current_schema()::regnamespace")))
            out << QStringLiteral("constraint|") + r.join(QLatin1Char('|'));
        for (const QStringList &r : rows(c, QStringLiteral("SELECT indexname::text, indexdef FROM pg_indexes WHERE schemaname = current_schema()")))
            out << QStringLiteral("index|") + r.join(QLatin1Char('|'));
        // PostgreSQL enforces foreign keys with internal triggers of its own; those are left out,
        // because the constraints above already stand for them.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT tgname::text, tgrelid::regclass::text FROM pg_trigger WHERE NOT tgisinternal")))
            out << QStringLiteral("trigger|") + r.join(QLatin1Char('|'));
        for (const QStringList &r : rows(c, QStringLiteral("SELECT tablename::text FROM pg_tables WHERE schemaname = current_schema()")))
            tables << r.value(0);
    } else {
        // Takes the CREATE text as stored, so a table rebuilt with different wording counts as
        // changed even when its columns are the same. The indexes SQLite makes for itself have no
        // text and show as <null>.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
            out << QStringLiteral("master|") + r.join(QLatin1Char('|'));
        // Leaves out SQLite's internal tables, such as the counter behind AUTOINCREMENT.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")))
            tables << r.value(0);
    }
    // The row lines begin with the table name in lower case, so equal rows in two tables stay
    // distinct.
    for (const QString &t : std::as_const(tables))
        for (const QString &r : tableRows(c, t))
            out << t.toLower() + QLatin1Char('|') + r;
    out.sort();
    return out;
}

// The looser description, for comparing a converted database with a newly made one: it covers the
// structure of the program's tables, without rows, column positions or objects of the site. Names
// are lowered, so their case does not matter.
QStringList describeProgramTables(db::Connection &c)
{
    QStringList names;
    for (const Table &t : schema::backEndTables())
        names << t.name.toLower();
    // The old product register is added to the names, so one that is left over after a conversion
    // appears in the result.
    names << QStringLiteral("sftproduct");
    QStringList out;
    if (isServer(c)) {
        // The column position is not asked for, since a column added later stands at the end of
        // its table and would otherwise count as different.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT lower(table_name), lower(column_name), coalesce(domain_name, data_type)::text, "
                                                           "is_nullable::text, is_identity::text FROM information_schema.columns "
                                                           "WHERE table_schema = current_schema()")))
            if (names.contains(r.value(0)))
                out << QStringLiteral("column|") + r.join(QLatin1Char('|'));
        // The columns of a key are joined in the order of the key, not of the table, so sftProduct
        // and compTag give "sftproduct,comptag". The left join keeps primary keys in the result;
        // they have no parent table and get an empty text there.
        const QString keys = QStringLiteral(
            "SELECT lower(t.relname), c.contype::text, lower(c.conname), "
            "(SELECT string_agg(lower(a.attname), ',' ORDER BY k.n) FROM unnest(c.conkey) WITH ORDINALITY k(att, n) "
            " JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.att), "
            "coalesce(lower(p.relname), ''), c.confupdtype::text, c.confdeltype::text "
            "FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid LEFT JOIN pg_class p ON p.oid = c.confrelid "
            "WHERE c.contype IN ('p', 'f') AND t.relnamespace = current_schema()::regnamespace");
        for (const QStringList &r : rows(c, keys))
            if (names.contains(r.value(0)))
                out << QStringLiteral("key|") + r.join(QLatin1Char('|'));
        // An index that bears the name of a constraint is left out, because it is already covered
        // by that key's line.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT lower(tablename), lower(indexname) FROM pg_indexes i WHERE schemaname = current_schema() "
                                                           "AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE lower(c.conname) = lower(i.indexname))")))
            if (names.contains(r.value(0)))
                out << QStringLiteral("index|") + r.join(QLatin1Char('|'));
    } else {
        // Finds the column definitions in the CREATE TABLE text. "compTag VARCHAR(15) COLLATE
        // NOCASE NOT NULL" is matched as a whole, so type, width, collation and Null rule are
        // compared at once. The types are matched in capitals, and a new column type has to be
        // added to this list to be described.
        static const QRegularExpression definition(
            QStringLiteral("(\\w+) (VARCHAR\\(\\d+\\)|LONGTEXT|BIT|INTEGER|FLOAT|MONEY|DATETIME|IMAGE)( COLLATE NOCASE)?( NOT NULL)?"
                           "( CHECK\\(length\\(\\w+\\) <= \\d+\\))?"));
        // Covers a key on the table, with its columns in brackets, and one written at a column,
        // where the second capture stays empty. The key needs a name to be matched.
        static const QRegularExpression keyName(QStringLiteral("CONSTRAINT (\\w+) PRIMARY KEY(?: AUTOINCREMENT)?(?: \\(([^)]*)\\))?"));
        for (const QStringList &t : rows(c, QStringLiteral("SELECT lower(name), sql FROM sqlite_master WHERE type = 'table'"))) {
            if (!names.contains(t.value(0)))
                continue;
            for (auto it = definition.globalMatch(t.value(1)); it.hasNext();)
                out << QStringLiteral("column|") + t.value(0) + QLatin1Char('|') + it.next().captured(0).toLower();
            for (auto it = keyName.globalMatch(t.value(1)); it.hasNext();) {
                const auto m = it.next();
                // Blanks are removed from the column list, so "lcTable, lcField" and
                // "lcTable,lcField" give the same line.
                out << QStringLiteral("key|") + t.value(0) + QStringLiteral("|p|") + m.captured(1).toLower() + QLatin1Char('|')
                           + m.captured(2).remove(QLatin1Char(' ')).toLower();
            }
            static const QRegularExpression fkName(QStringLiteral("CONSTRAINT (\\w+) FOREIGN KEY \\((\\w+)\\)"));
            QHash<QString, QString> fkNames;
            for (auto it = fkName.globalMatch(t.value(1)); it.hasNext();) {
                const auto m = it.next();
                fkNames.insert(m.captured(2).toLower(), m.captured(1).toLower());
            }
            // A relation lineponumber_fk from poline to po gives
            // "key|poline|f|lineponumber_fk|lineponumber|po|", followed by the update rule and the
            // delete rule. If no name was found for the column, that field is empty.
            for (const QStringList &f : rows(c, QStringLiteral("SELECT lower(\"from\"), lower(\"table\"), on_update, on_delete "
                                                               "FROM pragma_foreign_key_list(%1)").arg(q(t.value(0)))))
                out << QStringLiteral("key|") + t.value(0) + QStringLiteral("|f|") + fkNames.value(f.value(0)) + QLatin1Char('|')
                           + f.value(0) + QLatin1Char('|') + f.value(1) + QLatin1Char('|') + f.value(2) + QLatin1Char('|') + f.value(3);
        }
        // Indexes without a stored text are those SQLite made for a key or a unique rule; they are
        // skipped, and what remains was created by a statement.
        for (const QStringList &r : rows(c, QStringLiteral("SELECT lower(tbl_name), lower(name) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
            if (names.contains(r.value(0)))
                out << QStringLiteral("index|") + r.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// Fills a folder with the definition files, so that it can be passed to make400 and make500 as the
// program folder.
void installProgramFiles(const QString &folder)
{
    const QDir installed(ctl::programFolder());
    QDir target(folder);
    // Makes the folder itself too if it does not exist yet, and accepts one that does.
    target.mkpath(QStringLiteral("reports"));
    for (const char *file : {"tt.txt", "reports/tbl_report.txt", "reports/tbl_graph.txt"}) {
        // QFile::copy does not overwrite, so an earlier file, perhaps changed since, has to be
        // removed for the installed one to take its place.
        QFile::remove(target.filePath(QLatin1String(file)));
        QFile::copy(installed.filePath(QLatin1String(file)), target.filePath(QLatin1String(file)));
    }
}

}
