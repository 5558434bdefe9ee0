/*
 * Turns a Corvane 2002 back-end into one at 5.00, working through one connection and the editor on
 * it. The old cascades go first, so that keys and column types can change. Next the rows of
 * SftProduct are carried over into SftProductItem and spiAllocated, and only then are the old
 * table and column dropped. New tables, settings, stock reports and captions follow, and the
 * cascades are made again at the end. Column and table shapes come from the current schema
 * definition, not from this code. The shared error flag is read once, after the last stage, and
 * decides between undoing the step and finishing it.
 */
#include "bas_upgrade.h"

#include "app_context.h"
#include "dialect.h"
#include "error.h"
#include "frm_progress.h"
#include "recordset.h"
#include "stock_definitions.h"
#include "upgrade_host.h"

namespace schema {

namespace {

// Turns a value into a quoted SQL literal. Product names, computer tags and message texts are
// pasted into statements below, so they pass through here first.
QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// A column as the current schema defines it: every column the step adds or changes
// is made exactly as a new back-end has it.
Column defined(const char *table, const char *column)
{
    // The lookup of the column depends on the table being found, so an unknown table and an
    // unknown column both end as a null pointer and reach the same error.
    const Table *t = findTable(backEndTables(), QLatin1String(table));
    const Column *c = t ? t->column(QLatin1String(column)) : nullptr;
    // A misspelt name stops here instead of altering a column to an empty definition. The callers
    // in this step evaluate this inside the callable they hand to attempt, so the error is raised
    // there and not in the surrounding method.
    if (!c)
        throw db::Error(db::err::ItemNotFound, QStringLiteral("The schema defines no column %1.%2.").arg(table, column));
    return *c;
}

// A table as the current schema defines it, without its foreign keys (the step
// makes the cascades last) and without the columns later steps add.
Table definedTable(const char *name, const QStringList &laterColumns = {})
{
    // This is a copy, so the trimming below leaves the shared schema definition untouched.
    Table t = *findTable(backEndTables(), QLatin1String(name));
    t.foreignKeys.clear();
    // Names are compared without regard to case. With kbDisplay in the list, KnowledgeBase is made
    // without that column; with the default empty list, no column is removed.
    std::erase_if(t.columns, [&](const Column &c) { return laterColumns.contains(c.name, Qt::CaseInsensitive); });
    return t;
}

// The references the program's back-ends have enforced as cascades since 4.00,
// whatever their keys were named.
struct Cascade {
    // The first two names are the child side, which holds the reference, and the third is the
    // table it points to. The parent's column is not recorded and so plays no part in the match.
    const char *table;
    const char *column;
    const char *parentTable;
};
// Seven references are recognised for removal, but createCascades makes only six. The one from
// spiProduct to SftProduct has no successor, because cleanOldTables drops its parent table.
constexpr Cascade ProgramCascades[] = {
    {"SftProductItem", "spiProduct", "SftProduct"}, {"SftLicense", "compTag", "Computer"},
    {"POLine", "linePONumber", "PO"},               {"tbl_listColumns", "lcUserID", "tbl_user"},
    {"ComputerDisk", "cdCompTag", "Computer"},      {"spiAllocated", "compTagA", "Computer"},
    {"spiAllocated", "spiTagA", "SftProductItem"},
};

// All three names must match, ignoring case, since a back-end may spell them differently from this
// list. The key's own name is not looked at. A key from POLine.linePONumber to a table other than
// PO is therefore not taken for one of the program's.
bool isProgramCascade(const ForeignKeyInfo &key)
{
    for (const Cascade &c : ProgramCascades)
        if (key.table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0
            && key.column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0
            && key.parentTable.compare(QLatin1String(c.parentTable), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}

// Runs the stages in an order that the data depends on: old references off, keys and columns
// changed, products migrated, old tables cleaned, new tables and settings added, stock data
// imported, references back on. Moving a stage means checking what it reads and what a later one
// removes.
bool bas_upgrade::upgradeDb500()
{
    enterStep({QStringLiteral("!!!!! PLEASE READ CAREFULLY BEFORE PROCEEDING !!!!!"),
               QStringLiteral("A Corvane 2002 database has been detected."),
               QStringLiteral("Corvane needs to upgrade the database to version 2003.  To perform this operation, you must "
                              "have EXCLUSIVE access to the database %DATABASE%"),
               QStringLiteral("Make sure all users have exited Corvane!"),
               QStringLiteral("After the upgrade, users who are running an older version of Corvane will no longer be able "
                              "to access the database."),
               QStringLiteral("MAKE SURE YOU HAVE A BACKUP COPY BEFORE YOU PROCEED!!"),
               QStringLiteral("Finally, make sure you remember your user name and password."),
               QStringLiteral("Do you wish to proceed?")},
              false);

    showUpgradeStep(0, QStringLiteral("Removing Database Constraints"));
    openUpgradeConn();
    // This has to come before the key changes, because a database refuses to drop a primary key or
    // retype a column while a foreign key still relies on it.
    removeOldCascades();
    upgradeKeysAndWidths();
    showUpgradeStep(48, QStringLiteral("Adding Tables (spiAllocated)"));
    // Needs the item columns that upgradeKeysAndWidths has just added, and reads SftProduct and
    // SftLicense.SftProtect, which cleanOldTables is about to drop. It fits only between those two
    // calls.
    migrateSoftwareProducts();
    showUpgradeStep(52, QStringLiteral("Cleaning old tables"));
    cleanOldTables();
    addKnowledgeBase();
    showUpgradeStep(64, QStringLiteral("Upgrading Tables (tbl_report)"));
    // The column takes its current shape before importStockReports opens the same table to add
    // rows.
    attempt([&] { editor().alterColumn(QStringLiteral("tbl_report"), defined("tbl_report", "repSortBy")); });

    // The old primary key has a different name on the server than in a database file, so the kind
    // of back-end decides which name is dropped.
    const bool server = m_host.backEndIsServer();
    showUpgradeStep(68, QStringLiteral("Upgrading Tables (generic)"));
    attempt([&] {
        editor().dropPrimaryKey(QStringLiteral("periphClass"), server ? QStringLiteral("aaaaaPeriphClass_PK") : QStringLiteral("PrimaryKey"));
    });
    // The column is the whole primary key, so it is altered between dropping the old key and
    // adding the new one. From here on the key has the same name on both kinds of back-end.
    attempt([&] { editor().alterColumn(QStringLiteral("periphClass"), defined("periphClass", "periphClass")); });
    attempt([&] { editor().addPrimaryKey(QStringLiteral("periphClass"), QStringLiteral("periphClass_PK"), {QStringLiteral("periphClass")}); });

    showUpgradeStep(72, QStringLiteral("Upgrading Tables (SftLicense)"));
    attempt([&] {
        editor().dropPrimaryKey(QStringLiteral("SftLicense"),
                                m_host.backEndIsServer() ? QStringLiteral("aaaaaSftLicense_PK") : QStringLiteral("sftProduct_CompTag"));
    });
    // Only sftProduct belongs to the key; SftEXE is altered in the same gap while the table has no
    // primary key.
    attempt([&] { editor().alterColumn(QStringLiteral("SftLicense"), defined("SftLicense", "SftEXE")); });
    attempt([&] { editor().alterColumn(QStringLiteral("SftLicense"), defined("SftLicense", "sftProduct")); });
    attempt([&] {
        // The key pairs computer and product, so one computer can hold many products but the same
        // product only once.
        editor().addPrimaryKey(QStringLiteral("SftLicense"), QStringLiteral("sftLicense_PK"),
                               {QStringLiteral("compTag"), QStringLiteral("sftProduct")});
    });

    showUpgradeStep(76, QStringLiteral("Creating Tables (user definable)"));
    addDropDownTables();
    showUpgradeStep(80, QStringLiteral("Upgrading Tables (CVinit)"));
    upgradeSettings();
    showUpgradeStep(82, QStringLiteral("Importing Report Definitions"));
    // Comes after cleanOldTables, whose deletes and renames in tbl_report would otherwise act on
    // the freshly imported reports too.
    importStockReports();
    showUpgradeStep(84, QStringLiteral("Importing tbl_translation data"));
    importDefaultCaptions();
    showUpgradeStep(86, QStringLiteral("Updating User Settings"));
    reseedListColumns();
    // Left until the end so that the references are made over migrated rows and columns in their
    // final shape. Both ends of a reference must have matching types by now.
    createCascades();

    if (m_upgradeErrorFlag) {
        // A cascade could not be made: nothing of the step stays, and the user is
        // told which references hold values without their parent row.
        ctl::AppContext &ctx = m_host.appContext();
        // The rollback comes before the connection is closed, and the check avoids asking for one
        // when no transaction is open. An error here must not keep the user from seeing the
        // message below.
        try {
            if (m_upgradeConn.inTransaction())
                m_upgradeConn.rollbackTrans();
        } catch (const db::Error &) {
            // The transaction is gone with the broken connection.
        }
        m_upgradeConn.close();
        m_editor.reset();
        delete m_progress;
        QString errors = m_upgradeErrorText;
        // Strips trailing line ends only, so "A\r\n\r\n" is shown as "A" while breaks between
        // messages stay. An empty text ends the loop at once.
        while (errors.endsWith(QLatin1Char('\n')) || errors.endsWith(QLatin1Char('\r')))
            errors.chop(1);
        ctx.messages.msgBox(QStringLiteral("Database was not upgraded!\n\n") + errors, ctl::MsgButtons::OkOnly,
                            ctl::MsgIcon::Critical);
        ctx.programExit.endNow(0);
    }
    finishStep(QStringLiteral("5.00"));
    return true;
}

void bas_upgrade::removeOldCascades()
{
    // Only the program's own cascades go; keys and triggers that others added to
    // the database stay as they are.
    std::vector<ForeignKeyInfo> keys;
    // The whole list is read before anything is dropped, so the loop does not walk a catalogue
    // that is changing under it. If the read yields nothing, the list stays empty and no key is
    // dropped.
    attempt([&] { keys = editor().foreignKeys(); });
    for (const ForeignKeyInfo &key : keys)
        if (isProgramCascade(key))
            attempt([&] { editor().dropForeignKey(key); });
}

// Brings existing tables to their current columns, key names and widths. Where a key column
// changes, the sequence is drop the key, alter the column, add the key; an index on a column is
// likewise dropped before the column is altered. The small helpers wrap each operation in its own
// attempt and take column definitions from the schema.
void bas_upgrade::upgradeKeysAndWidths()
{
    const bool server = m_host.backEndIsServer();
    auto add = [&](const char *table, const char *column) {
        attempt([&] { editor().addColumn(QLatin1String(table), defined(table, column)); });
    };
    auto alter = [&](const char *table, const char *column) {
        attempt([&] { editor().alterColumn(QLatin1String(table), defined(table, column)); });
    };
    // Takes both old names and picks by back-end. For tbl_user that is UserID in a database file
    // and aaaaatbl_user_PK on the server.
    auto dropKey = [&](const char *table, const char *fileName, const char *serverName) {
        attempt([&] { editor().dropPrimaryKey(QLatin1String(table), QLatin1String(server ? serverName : fileName)); });
    };
    auto addKey = [&](const char *table, const char *name, const QStringList &columns) {
        attempt([&] { editor().addPrimaryKey(QLatin1String(table), QLatin1String(name), columns); });
    };
    auto dropIndex = [&](const char *table, const char *name) {
        attempt([&] { editor().dropIndex(QLatin1String(table), QLatin1String(name)); });
    };

    showUpgradeStep(4, QStringLiteral("Upgrading table (tbl_listColumns)"));
    dropKey("tbl_listColumns", "lc_PK", "aaaaatbl_listColumns_PK");
    // The server's old key to the users went with the other cascades above; the
    // index that served it stays until here.
    if (server)
        dropIndex("tbl_listColumns", "lcUserID_FK");
    // This column refers to tbl_user.userID, which is altered further down. The two must end with
    // compatible types, or the cascade made at the end of the step cannot be created.
    alter("tbl_listColumns", "lcUserID");
    // With the user in the key, the same field of the same table can be listed once for each user.
    addKey("tbl_listColumns", "tbl_listColumns_PK", {QStringLiteral("lcTable"), QStringLiteral("lcField"), QStringLiteral("lcUserID")});

    showUpgradeStep(8, QStringLiteral("Upgrading tables (DetectableSoftware)"));
    dropKey("DetectableSoftware", "dsEXE", "aaaaaDetectableSoftware_PK");
    alter("DetectableSoftware", "dsEXE");
    addKey("DetectableSoftware", "DetectableSoftware_PK", {QStringLiteral("dsEXE")});
    alter("DetectableSoftware", "dsProduct");

    showUpgradeStep(12, QStringLiteral("Upgrading Tables (Computer)"));
    add("Computer", "compUserDrop1");
    add("Computer", "compUserDrop2");
    add("Computer", "compHistory");
    // The index goes first because it would stand in the way of altering the column it covers.
    dropIndex("Computer", "CompUserID");
    alter("Computer", "CompUserID");
    alter("Computer", "compModel");
    alter("Computer", "compSN");

    showUpgradeStep(16, QStringLiteral("Upgrading Tables (Disposed)"));
    add("Disposed", "DispUserID");
    alter("Disposed", "DispModel");
    // Has to follow the adding of the column. There is no condition, so every row already in
    // Disposed gets this marker in place of a user, which tells it apart from later disposals.
    exec(QStringLiteral("UPDATE Disposed SET DispUserID = 'PRE VERSION 5'"));

    showUpgradeStep(20, QStringLiteral("Upgrading Tables (Peripheral)"));
    add("Peripheral", "PeriphUserDrop1");
    add("Peripheral", "PeriphUserDrop2");
    add("Peripheral", "periphHistory");
    alter("Peripheral", "periphModel");
    alter("Peripheral", "periphClass");

    showUpgradeStep(24, QStringLiteral("Upgrading Tables (Documentation)"));
    add("Documentation", "docUserDrop1");
    add("Documentation", "docUserDrop2");
    add("Documentation", "docHistory");
    alter("Documentation", "docCheckedOutTo");
    alter("Documentation", "docCheckedOutBy");

    showUpgradeStep(28, QStringLiteral("Upgrading Tables (SftProductItem)"));
    // The last three of these are filled by migrateSoftwareProducts from the product's vendor,
    // category and year, so they must exist before it runs.
    for (const char *column : {"spiUserDrop1", "spiUserDrop2", "spiHistory", "spiManufacturer", "spiCategory", "spiYear"})
        add("SftProductItem", column);
    alter("SftProductItem", "spiCheckedOutTo");
    alter("SftProductItem", "spiCheckedOutBy");

    showUpgradeStep(32, QStringLiteral("Upgrading Tables (tbl_user)"));
    add("tbl_user", "userUserDrop1");
    add("tbl_user", "userUserDrop2");
    add("tbl_user", "userHistory");
    // The reference from tbl_listColumns to this key was removed by removeOldCascades; without
    // that the drop would be refused.
    dropKey("tbl_user", "UserID", "aaaaatbl_user_PK");
    alter("tbl_user", "userID");
    addKey("tbl_user", "tbl_user_PK", {QStringLiteral("userID")});

    showUpgradeStep(36, QStringLiteral("Upgrading Tables (event)"));
    add("event", "eventUserDrop1");
    add("event", "eventUserDrop2");
    dropIndex("event", "eventUserID");
    alter("event", "eventUserID");
    alter("event", "eventTech");
    alter("event", "eventType");

    showUpgradeStep(40, QStringLiteral("Upgrading Tables (po)"));
    add("po", "poUserDrop1");
    add("po", "poUserDrop2");
    add("po", "poHistory");
    alter("po", "poWriter");

    showUpgradeStep(44, QStringLiteral("Upgrading Tables (EventType)"));
    add("EventType", "eventTypeAssign");
    dropKey("eventType", "PrimaryKey", "aaaaaEventType_PK");
    alter("EventType", "EventType");
    addKey("eventType", "eventType_PK", {QStringLiteral("eventType")});
}

// Walks SftProduct row by row. For each product it adds one item, turns the protected licences
// into allocations of that item, then copies maker, category and year to the product's items. With
// no products the loop does not run and only the empty spiAllocated table is made.
void bas_upgrade::migrateSoftwareProducts()
{
    attempt([&] { editor().createTable(definedTable("spiAllocated")); });

    db::Recordset products;
    products.setCursorLocation(db::adUseClient);
    attempt([&] { products.open(QStringLiteral("SELECT * FROM sftProduct"), m_upgradeConn, db::adOpenDynamic, db::adLockOptimistic); });
    int n = 0;
    while (!products.eof()) {
        ++n;
        // The tag comes from a running number, so the items made here are 1_upg, 2_upg and so on,
        // distinct from one another within this run. The allocations below use the same tag to
        // refer to the item.
        const QString tag = QString::number(n) + QStringLiteral("_upg");
        const QVariant product = products.value(QStringLiteral("sftProduct"));

        // The product becomes a software item of its own, beside the items it had.
        db::Recordset items;
        items.setCursorLocation(db::adUseClient);
        attempt([&] {
            items.open(QStringLiteral("SELECT * FROM SftProductItem WHERE (spiProduct = %1)").arg(q(product.toString())),
                       m_upgradeConn, db::adOpenDynamic, db::adLockOptimistic);
        });
        attempt([&] {
            items.addNew();
            items[QStringLiteral("spiTag")].setValue(tag);
            // The added item brings no licences of its own; it exists to carry the allocations.
            items[QStringLiteral("spiLicenses")].setValue(0);
            items[QStringLiteral("spiNotes")].setValue(
                QStringLiteral("This record was created during the upgrade from Corvane 2002 to Corvane 2003 -- Corvane 2003 "
                               "no longer uses the table 'SftProduct'"));
            items[QStringLiteral("spiProduct")].setValue(product);
            items.update();
        });

        // Its protected licences become allocations of the new item.
        db::Recordset licences;
        licences.setCursorLocation(db::adUseClient);
        // A true flag is stored as 1 on the server and as -1 in a database file, so testing for
        // both lets one statement serve either back-end.
        attempt([&] {
            licences.open(QStringLiteral("SELECT compTag FROM SftLicense WHERE (SftProtect IN(1,-1) AND SftProduct=%1)")
                              .arg(q(product.toString())),
                          m_upgradeConn, db::adOpenDynamic, db::adLockOptimistic);
        });
        while (!licences.eof()) {
            // If the second product has a protected licence on computer C7, the row written is
            // ('C7', '2_upg'). The item was saved above, so the tag already exists in
            // SftProductItem.
            exec(QStringLiteral("INSERT INTO spiAllocated (compTagA, spiTagA) VALUES  (%1,%2)")
                     .arg(q(licences.value(QStringLiteral("compTag")).toString()), q(tag)));
            attempt([&] { licences.moveNext(); });
        }
        licences.close();

        // Every item of the product takes its maker, category and year.
        attempt([&] {
            // Both ends being true at once means the set is empty, and moving to the first row of
            // an empty set is an error. Otherwise the move is needed because adding the item has
            // taken the cursor away from the start.
            if (!items.eof() || !items.bof())
                items.moveFirst();
        });
        while (!items.eof()) {
            attempt([&] {
                // The values come from the product row on which the outer loop still stands, so
                // products must not be moved until this inner loop is done.
                items[QStringLiteral("spiManufacturer")].setValue(products.value(QStringLiteral("sftVendor")));
                items[QStringLiteral("spiCategory")].setValue(products.value(QStringLiteral("sftCategory")));
                items[QStringLiteral("spiYear")].setValue(products.value(QStringLiteral("sftYear")));
                items.update();
            });
            attempt([&] { items.moveNext(); });
        }
        items.close();
        attempt([&] { products.moveNext(); });
    }
    products.close();
}

void bas_upgrade::cleanOldTables()
{
    // Captions and list columns that describe the departing column and table are removed along
    // with them, so that no setting names something that is gone.
    exec(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable='SftLicense' AND ttField='SftProtect'"));
    exec(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable='SftProduct'"));
    exec(QStringLiteral("DELETE FROM tbl_listColumns WHERE lcTable='SftProduct' OR lcField='SftProtect'"));
    // The old column and table go where they are still there. The server's old key
    // from the items to the products went with the other cascades at the start.
    ignoring([&] { editor().dropColumn(QStringLiteral("SftLicense"), QStringLiteral("SftProtect")); });
    // The migration has read the last of this table by now; running this earlier would lose the
    // vendor, category and year.
    ignoring([&] { editor().dropTable(QStringLiteral("SftProduct")); });
    // Reports that select from the dropped table could no longer run. The dot in the pattern
    // matters: text with sftProduct.sftYear matches, while sftProductItem.spiTag does not, so
    // reports on items survive.
    exec(QStringLiteral("DELETE FROM tbl_report WHERE repBuildString like '%sftProduct.%'"));
    // The misspelt word is the stored text being looked for. Correcting it in the condition would
    // leave the old rows unmatched.
    exec(QStringLiteral("UPDATE tbl_report SET repJoinString='Software Detected by Computer' "
                        "WHERE (repJoinString='Software Detected/Allcoated by Computer')"));
    exec(QStringLiteral("UPDATE tbl_report SET repJoinString='Software Detected by Software Product' "
                        "WHERE (repJoinString='Software Detected/Allocated by Software Product')"));
    exec(QStringLiteral("UPDATE tbl_report SET repTitle='Software Asset Report (by Software Product)' "
                        "WHERE (repTitle='Software Media Asset Report (by Software Product)')"));
    ignoring([&] { editor().dropIndex(QStringLiteral("Computer"), QStringLiteral("compName")); });
    // Here too the misspellings in the conditions are the stored captions to be replaced and must
    // stay as they are.
    exec(QStringLiteral("UPDATE tbl_translation SET ttTranslation='Extension' WHERE (ttTranslation='Extention')"));
    exec(QStringLiteral("UPDATE tbl_translation SET ttTranslation='Attention:' WHERE (ttTranslation='attnetnion')"));
}

void bas_upgrade::addKnowledgeBase()
{
    showUpgradeStep(56, QStringLiteral("Adding Tables (KnowledgeBase)"));
    // kbDisplay is left out because a later step adds it; creating it now would make that step add
    // a column that already exists.
    attempt([&] { editor().createTable(definedTable("KnowledgeBase", {QStringLiteral("kbDisplay")})); });
    showUpgradeStep(60, QStringLiteral("Adding Tables (kbType)"));
    attempt([&] { editor().createTable(definedTable("kbType")); });
    // The way to write true differs between back-ends, so the dialect supplies it.
    const QString active = m_upgradeConn.dialect().flagLiteral(true);
    for (const char *type : {"HOW TO", "INFO", "PROBLEM"})
        exec(QStringLiteral("INSERT INTO kbType (kbType, kbTypeActive) VALUES (%1,%2)").arg(q(QLatin1String(type)), active));
}

void bas_upgrade::addDropDownTables()
{
    // These are the tables behind the user-definable columns that upgradeKeysAndWidths added, two
    // each for computers, documentation, events, peripherals, purchase orders, software items and
    // users.
    for (const char *table : {"compUserDrop1", "compUserDrop2", "docUserDrop1", "docUserDrop2", "eventUserDrop1",
                              "eventUserDrop2", "periphUserDrop1", "periphUserDrop2", "poUserDrop1", "poUserDrop2",
                              "spiUserDrop1", "spiUserDrop2", "userUserDrop1", "userUserDrop2"})
        attempt([&] { editor().createTable(definedTable(table)); });
}

void bas_upgrade::upgradeSettings()
{
    // The columns must exist before the statement below names them. CVcompanyLogo and
    // CVwebFromEmail are added but given no value there.
    for (const char *column : {"CVauditAllocate", "CVauditDelete", "CVEventWarnDays", "CVEventLateDays", "CVPoWarnDays",
                               "CVPoLateDays", "CVAllowDataSheet", "CVLineItemDropDownDays", "CVpoXMLFile", "CVcompanyLogo",
                               "CVwebHDmessage", "CVwebSessionLength", "CVwebDueDateAdd", "CVwebExitUrl", "CVwebFromEmail"})
        attempt([&] { editor().addColumn(QStringLiteral("CVInit"), defined("CVInit", column)); });
    const db::Dialect &d = m_upgradeConn.dialect();
    // The first placeholder appears twice, so CVauditAllocate and CVAllowDataSheet both become
    // true, while CVauditDelete becomes false. Without a condition the values go to every row of
    // CVInit.
    exec(QStringLiteral("UPDATE CVInit SET CVwebDueDateAdd = 1, CVLineItemDropDownDays = 720, CVauditAllocate = %1, "
                        "CVauditDelete = %2, CVEventWarnDays = 0, CVEventLateDays = 1, CVPoWarnDays = 0, CVPoLateDays = 1, "
                        "CVAllowDataSheet = %1, CVpoXMLFile = 'Portrait', CVwebSessionLength = 20, "
                        "CVwebExitUrl = 'http://www.example.com/', CVwebHDmessage = %3")
             .arg(d.flagLiteral(true), d.flagLiteral(false),
                  q(QStringLiteral("<FONT COLOR=RED>Welcome to the self-service web page.  <BR><BR>There is no scheduled "
                                   "maintenace at this time.</FONT>"))));
}

void bas_upgrade::importStockReports()
{
    // Clears the reports that carry the edit warning, in either spelling of true, before the stock
    // definitions are read in. Reports without the flag are kept.
    exec(QStringLiteral("DELETE FROM tbl_report WHERE repEditWarning IN(1,-1)"));
    db::Recordset reports;
    reports.setCursorLocation(db::adUseClient);
    attempt([&] {
        // The condition leaves out titled reports, so the set serves for adding rows without
        // loading the ones that were kept.
        reports.open(QStringLiteral("SELECT * FROM tbl_report WHERE (repTitle Is Null)"), m_upgradeConn, db::adOpenDynamic,
                     db::adLockOptimistic);
    });
    // A user's report that bears a stock report's title keeps its place.
    attempt([&] { importStockDefinitions(reports, programFile(QStringLiteral("reports/tbl_report.txt")), RefusedRow::Skip); });
    reports.close();
}

// Makes the references again by one of two routes: triggers on the server, foreign keys in a
// database file. Both walk the same list, but the server uses only the trigger names and its own
// percentages, and the file route only the key names and the listed ones.
void bas_upgrade::createCascades()
{
    struct Step {
        int percentage;
        const char *parentTable;
        const char *parentColumn;
        const char *key;
        const char *trigger;
        const char *childTable;
        const char *childColumn;
    };
    static const Step steps[] = {
        {90, "Computer", "CompTag", "CompTag_FK", "TR_CompTag_CompTag", "SftLicense", "CompTag"},
        {91, "PO", "PONumber", "LinePONumber_FK", "TR_PONumber_LinePONumber", "POLine", "LinePONumber"},
        {92, "tbl_user", "userID", "lcUserID_FK", "TR_UserID_lcUserID", "tbl_listColumns", "lcUserID"},
        {94, "Computer", "CompTag", "cdCompTag_FK", "TR_CompTag_cdCompTag", "ComputerDisk", "cdCompTag"},
        {96, "Computer", "CompTag", "CompTag_sftLic_FK", "TR_CompTag_CompTagA", "spiAllocated", "CompTagA"},
        {98, "sftProductItem", "spiTag", "spiProduct_sftLic_FK", "TR_spiTag_spiTagA", "spiAllocated", "spiTagA"},
    };
    if (m_host.backEndIsServer()) {
        // The server's stages begin at 88 with the first pair, two points apart.
        const int serverPercentages[] = {88, 90, 92, 94, 96, 98};
        // The bound and the percentages above are written for six entries. A reference added to
        // the list needs both extended, or the server would not get its trigger, while the other
        // route would pick it up by itself.
        for (int i = 0; i < 6; ++i) {
            const Step &s = steps[i];
            showUpgradeStep(serverPercentages[i], i == 0 ? QStringLiteral("Creating Database Triggers")
                                                         : QStringLiteral("Creating Trigger (%1)").arg(QLatin1String(s.trigger)));
            createCascadeTriggers(QLatin1String(s.parentTable), QLatin1String(s.parentColumn), QLatin1String(s.trigger),
                                  QLatin1String(s.childTable), QLatin1String(s.childColumn));
        }
        return;
    }
    // This stage takes 88 for itself, which is why the listed percentages for the relationships
    // start at 90.
    showUpgradeStep(88, QStringLiteral("Setting Database Defaults and Compression"));
    clearColumnProperties();
    const QString connectionString = m_host.backEndConnection().connectionString();
    for (const Step &s : steps) {
        showUpgradeStep(s.percentage, QStringLiteral("Creating Database Relationships"));
        createForeignKey(connectionString, QLatin1String(s.childTable), QLatin1String(s.childColumn), QLatin1String(s.key),
                         QLatin1String(s.parentTable), QLatin1String(s.parentColumn), 1, 1, 5);
    }
}

}
