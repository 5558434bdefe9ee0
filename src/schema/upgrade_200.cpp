/*
 * Brings an Access back-end file to version 2.00 in one transaction, once the user agrees.
 * Relations are removed first, then lookup tables are made and filled, columns are added, moved,
 * retyped or dropped, and the relations are made again last from a constant table. Old values are
 * copied before the columns or tables that held them go, so the order of the statements matters
 * throughout. Database work runs through one wrapper tied to this step, and a failed step surfaces
 * as StepFailed, which ends the upgrade with false.
 */
#include "bas_upgrade.h"

#include "app_context.h"
#include "dao_database.h"
#include "dialect.h"
#include "error.h"
#include "recordset.h"
#include "upgrade_host.h"

#include <optional>

namespace schema {

namespace {

// Turns a field's value into SQL text for the INSERT statements below. Null becomes the bare word
// NULL, and the three numeric types are written as numbers by way of double. Every other type is
// quoted as text in its toString() form, so a Null install key stays Null and does not become an
// empty text.
QString literal(const QVariant &value)
{
    if (db::isNull(value))
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return db::Dialect::numberLiteral(value.toDouble());
    default:
        return db::Dialect::textLiteral(value.toString());
    }
}

// One row of the relation table. It holds plain pointers to string literals, which lets the whole
// table be a compile-time constant.
struct Relation {
    const char *name;
    // The parent side: the table and the key field that the children refer to.
    const char *primaryTable;
    const char *primaryField;
    // The child side: the table and the field that hold the parent's key value.
    const char *foreignTable;
    const char *foreignField;
    // True where a child row has no meaning without its parent: deleting a PO deletes its POLine
    // rows, while deleting a Vendor does not carry to its computers.
    bool cascadeDelete;
};

// The relations of a 2.00 file, each cascading renames of its primary key.
constexpr Relation Relations200[] = {
    {"UserDept_FK", "Department", "Dept", "User", "UserDept", false},
    {"compLeaseVendor_FK", "Vendor", "Vendor", "Computer", "compLeaseVendor", false},
    {"compLocation_FK", "Location", "Location", "Computer", "compLocation", false},
    {"CompUserID_FK", "User", "UserID", "Computer", "CompUserID", false},
    {"CompCPUType_FK", "CPUType", "CPUType", "Computer", "CompCPUType", false},
    {"CompVendor_FK", "Vendor", "Vendor", "Computer", "CompVendor", false},
    {"docVendor_FK", "Vendor", "Vendor", "Documentation", "docVendor", false},
    {"docLocation_FK", "Location", "Location", "Documentation", "docLocation", false},
    {"docType_FK", "docType", "docType", "Documentation", "docType", false},
    {"EventPriority_FK", "EventPriority", "EventPriority", "Event", "EventPriority", false},
    {"EventType_FK", "EventType", "EventType", "Event", "EventType", false},
    {"EventTech_FK", "User", "UserID", "Event", "EventTech", false},
    {"EventUserID_FK", "User", "UserID", "Event", "EventUserID", false},
    {"PeriphLeaseVendor_FK", "Vendor", "Vendor", "Peripheral", "PeriphLeaseVendor", false},
    {"PeriphLocation_FK", "Location", "Location", "Peripheral", "PeriphLocation", false},
    {"PeriphClass_FK", "PeriphClass", "PeriphClass", "Peripheral", "PeriphClass", false},
    {"PeriphCompTag_FK", "Computer", "CompTag", "Peripheral", "PeriphCompTag", false},
    {"PeriphVendor_FK", "Vendor", "Vendor", "Peripheral", "PeriphVendor", false},
    {"SftCategory_FK", "SftCategory", "SftCategory", "SftProduct", "SftCategory", false},
    {"SftVendor_FK", "Vendor", "Vendor", "SftProduct", "SftVendor", false},
    {"spiMediaType_FK", "MediaType", "MediaType", "SftProductItem", "spiMediaType", false},
    {"spiLocation_FK", "Location", "Location", "SftProductItem", "spiLocation", false},
    {"spiProduct_FK", "SftProduct", "SftProduct", "SftProductItem", "spiProduct", true},
    {"spiCheckedOutTo_FK", "User", "UserID", "SftProductItem", "spiCheckedOutTo", false},
    {"spiCheckedOutBy_FK", "User", "UserID", "SftProductItem", "spiCheckedOutBy", false},
    {"SftProduct_FK", "SftProduct", "SftProduct", "SftLicense", "SftProduct", true},
    {"CompTag_FK", "Computer", "CompTag", "SftLicense", "CompTag", true},
    {"POCostCenter_FK", "CostCenter", "CostCenter", "PO", "POCostCenter", false},
    {"POShipVia_FK", "ShipVia", "ShipVia", "PO", "POShipVia", false},
    {"POTerms_FK", "POTerms", "POTerms", "PO", "POTerms", false},
    {"POWriter_FK", "User", "UserID", "PO", "POWriter", false},
    {"POVendor_FK", "Vendor", "Vendor", "PO", "POVendor", false},
    {"PORequester_FK", "User", "UserID", "PO", "PORequester", false},
    {"POVendInst_FK", "msgVendor", "msgVendor", "PO", "POVendInst", false},
    {"LinePONumber_FK", "PO", "PONumber", "POLine", "LinePONumber", true},
};

// A retyped key: the old primary index goes after the copy into the temporary
// column, and the new one is made last.
QStringList retypeKey(const QString &table, const QString &column, const QString &type, const QString &newKey)
{
    // Position 2 relies on retypeStatements() putting the new temporary column and the copy into
    // it first. The drop must come before the old column is removed, because Access does not drop
    // a column that an index still uses. If the order of that list changes, this position must
    // change with it.
    QStringList statements = retypeStatements(table, column, type, type);
    statements.insert(2, QStringLiteral("DROP INDEX PrimaryKey ON %1").arg(table));
    statements << newKey;
    return statements;
}

}

// Gives true only after the commit, and false when the user declines or a step fails.
bool bas_upgrade::upgradeDb200(QString &dataPath)
{
    ctl::MessageService &messages = m_host.appContext().messages;
    // Stands outside the try block, so whatever it throws goes to the caller and is not turned
    // into false. It also runs before the file is opened.
    stopIfUpsizedEarly();

    // Declared before dao, which refers to it, and both before the transaction inside the try
    // block. Destruction runs the other way round, so the transaction ends while its database and
    // connection still exist.
    db::Connection connection;
    DaoDatabase dao(connection);
    // Every action on the file goes through this wrapper, so that failures are handled in one
    // place under the To200 step. A database call made outside it would let its db::Error pass the
    // StepFailed handler below.
    auto run = [&](const std::function<void()> &statement) { fileStatement(FileStep::To200, statement); };
    auto exec = [&](const QString &sql) { run([&] { dao.execute(sql); }); };
    auto execAll = [&](const QStringList &statements) {
        for (const QString &sql : statements)
            exec(sql);
    };
    auto flag = [&](bool value) { return connection.dialect().flagLiteral(value); };

    try {
        run([&] { dao.open(dataPath, false); });
        // Asked before the transaction begins, so a refusal leaves with no statement run on the
        // file.
        if (!askFileStep({QStringLiteral("You just received the previous error message because an older database version has "
                                         "been detected."),
                          QStringLiteral("Corvane needs to upgrade the database to version 2.0.  To perform this operation, you "
                                         "must have EXCLUSIVE access to the corvanbe.mdb database.  Make sure all users have "
                                         "exited Corvane!"),
                          QStringLiteral("ALSO, MAKE SURE YOU HAVE A BACKUP COPY OF YOUR CORVANBE.MDB DATABASE"),
                          QStringLiteral("Do you wish to proceed?"),
                          QStringLiteral("Also I want to thank you for your continuing to use Corvane as your asset tracking & "
                                         "help desk solution."),
                          QStringLiteral("Corvane Support\nDevloper of Corvane")}))
            return false;
        // The transaction is constructed inside the lambda given to run() but must live on until
        // the commit; the optional lets it outlast the lambda.
        std::optional<DaoTransaction> work;
        run([&] { work.emplace(dao); });

        // Every relation goes first: columns that take part in one cannot change.
        for (int pass = 0; pass < 12; ++pass) {
            // The list is read afresh in each pass, so a relation that is still there after one
            // pass is tried again in the next. Once none are left, the remaining passes find an
            // empty list and do nothing.
            std::vector<ForeignKeyInfo> relations;
            run([&] { relations = dao.relations(); });
            for (const ForeignKeyInfo &r : relations)
                run([&] { dao.deleteRelation(r); });
        }

        // New lookup tables, filled from the values in use: one row per value.
        auto copyValues = [&](const QString &sourceSql, const QString &target, bool ranked) {
            // Copies one column of a query into a lookup table whose only or first column bears
            // the table's own name, which is why %1 serves for both. With ranked set, rows are
            // numbered from 1 in the order the query returns them: three priorities get the ranks
            // 1, 2 and 3.
            db::Recordset source;
            run([&] { source.open(sourceSql, connection); });
            int rank = 1;
            // The isOpen() test keeps the loop from reading a recordset that was not opened,
            // should run() return without having opened it.
            while (source.isOpen() && !source.eof()) {
                const QString value = literal(source.field(0).value());
                exec(ranked ? QStringLiteral("INSERT INTO %1 (%1, %1Rank) VALUES (%2, %3)").arg(target, value, QString::number(rank))
                            : QStringLiteral("INSERT INTO %1 (%1) VALUES (%2)").arg(target, value));
                ++rank;
                run([&] { source.moveNext(); });
            }
        };
        // MediaType and docType start empty; the other lookup tables made here take their rows
        // from existing data.
        exec(QStringLiteral("CREATE TABLE MediaType (MediaType TEXT(15) CONSTRAINT MediaType PRIMARY KEY)"));
        exec(QStringLiteral("CREATE TABLE docType (docType TEXT(25) CONSTRAINT docType PRIMARY KEY)"));
        exec(QStringLiteral("CREATE TABLE msgVendor (msgVendor TEXT(55) CONSTRAINT msgVendor PRIMARY KEY)"));
        // These rows must exist before POVendInst_FK is made at the end, since each vendor
        // instruction in PO then needs its parent row. Nulls are left out because a primary key
        // cannot hold them.
        copyValues(QStringLiteral("SELECT DISTINCT POVendInst FROM PO Where (POVendInst Is Not Null)"), QStringLiteral("msgVendor"), false);
        exec(QStringLiteral("CREATE TABLE poTerms (poTerms TEXT(15) CONSTRAINT poTerms PRIMARY KEY)"));
        copyValues(QStringLiteral("SELECT DISTINCT POTerms FROM PO WHERE (POTerms Is Not Null)"), QStringLiteral("poTerms"), false);
        exec(QStringLiteral("CREATE TABLE sftCategory (sftCategory TEXT(15) CONSTRAINT sftCategory PRIMARY KEY)"));
        copyValues(QStringLiteral("SELECT DISTINCT sftCatagory FROM sftCatagory"), QStringLiteral("sftCategory"), false);
        // The old table is spelled SftCatagory and the new one sftCategory, so both can exist side
        // by side while the values are copied. Only then can the old one go.
        exec(QStringLiteral("DROP TABLE SftCatagory"));
        // The rows of Priority are not read. The table that replaces it is filled from the
        // priorities found in Event, so one that no event uses is not carried over.
        exec(QStringLiteral("DROP TABLE Priority"));
        exec(QStringLiteral("CREATE TABLE EventPriority (EventPriority TEXT(15) CONSTRAINT EventPriority PRIMARY KEY, "
                            "EventPriorityRank INTEGER)"));
        copyValues(QStringLiteral("SELECT DISTINCT EventPriority FROM Event WHERE (EventPriority Is Not Null)"),
                   QStringLiteral("EventPriority"), true);

        exec(QStringLiteral("CREATE TABLE CVAuditTrail (atID COUNTER CONSTRAINT atID PRIMARY KEY, atCategory TEXT(30), "
                            "atDate DATETIME, atCVUserID TEXT(15), atUserID TEXT(15), atMessage TEXT(255))"));
        // Must exist before the loop over the software products further down, which adds its first
        // rows.
        exec(QStringLiteral("CREATE TABLE SftProductItem (spiTag TEXT(10) CONSTRAINT spiTag PRIMARY KEY, spiProduct TEXT(50), "
                            "spiLocation TEXT(15), spiMediaType TEXT(15), spiSN TEXT(50), spiInstallKey TEXT(50), "
                            "spiNotes TEXT(255), spiCheckedOutTo TEXT(15), spiValue CURRENCY, spiLicenses NUMBER, "
                            "spiPONumber TEXT(10), spiCheckedOutby TEXT(15), spiCheckedDate DATETIME)"));
        exec(QStringLiteral("CREATE TABLE Documentation (docTag TEXT(10) CONSTRAINT docTag PRIMARY KEY, docVendor TEXT(25), "
                            "docLocation TEXT(15), docType TEXT(25), docDescription TEXT(50), docNotes TEXT(255), "
                            "docISBN TEXT(50), docCheckedOutTo TEXT(15), docCheckedOutBy TEXT(15), docCheckedOutDate DATETIME)"));

        exec(QStringLiteral("ALTER TABLE SftLicense DROP COLUMN Disks"));
        exec(QStringLiteral("ALTER TABLE SftLicense DROP COLUMN Manual"));
        // CompTag is part of this table's key, so the old key has to make way while the column is
        // remade. The new key covers both columns: a product may appear once for each computer.
        // TEXT(10) matches the computer key that CompTag_FK refers to.
        execAll(retypeKey(QStringLiteral("SftLicense"), QStringLiteral("CompTag"), QStringLiteral("TEXT(10)"),
                          QStringLiteral("CREATE INDEX PeriphTag ON SftLicense (SftProduct,CompTag) WITH PRIMARY")));

        // A table has one primary key at most, so the old one goes before the counter CVinitID
        // takes its place below.
        exec(QStringLiteral("DROP INDEX PRIMARYKEY ON CVInit"));
        for (const char *column : {"AdminPassword", "ConfirmPassword", "ShowTips"})
            exec(QStringLiteral("ALTER TABLE CVinit DROP COLUMN %1").arg(QLatin1String(column)));
        exec(QStringLiteral("ALTER TABLE CVinit ADD COLUMN CVinitID COUNTER CONSTRAINT CVinitID PRIMARY KEY"));
        exec(QStringLiteral("ALTER TABLE CVinit ADD COLUMN CVDepreciationLength INTEGER"));
        exec(QStringLiteral("ALTER TABLE CVinit ADD COLUMN CVdbVersion TEXT(10)"));
        // Written within the same transaction as the other changes, so the file bears the new
        // version together with the new structure.
        exec(QStringLiteral("UPDATE CVinit SET CVdbVersion = '2.00'"));

        for (const char *column : {"CompPad1", "CompPad2", "CompPad3", "CompPad4"})
            exec(QStringLiteral("ALTER TABLE Computer DROP COLUMN %1").arg(QLatin1String(column)));
        for (const char *column : {"CompWarrantyLength INTEGER", "CompLocation TEXT(15)", "CompPONumber TEXT(10)",
                                   "CompLeaseVendor TEXT(25)", "CompLease YESNO", "CompLeaseReturnDate DATETIME",
                                   "CompValue CURRENCY", "CompDeprValue CURRENCY", "CompNoCPUs INTEGER"})
            exec(QStringLiteral("ALTER TABLE Computer ADD COLUMN %1").arg(QLatin1String(column)));
        // The warranty length was kept in the network jack column.
        exec(QStringLiteral("UPDATE Computer SET CompNetJack = Null, CompWarrantyLength = CompNetJack"));
        exec(QStringLiteral("ALTER TABLE Computer DROP COLUMN CompNetJack"));
        // The computer key can be remade because no relation refers to it any longer; those that
        // do are made again at the end.
        execAll(retypeKey(QStringLiteral("Computer"), QStringLiteral("CompTag"), QStringLiteral("TEXT(10)"),
                          QStringLiteral("CREATE INDEX CompTag ON Computer (CompTag) WITH PRIMARY")));

        // Each software product's stock becomes one software item.
        {
            // The loop has to run before the columns it reads (SftInstallKey, SftPhysQty,
            // SftLocation) are dropped below. The enclosing block ends the recordset first, as
            // Access does not alter a table that is in use.
            db::Recordset products;
            run([&] { products.open(QStringLiteral("SELECT * FROM SftProduct"), connection); });
            // Numbers the new items to make their tags unique: the first is "upgr_ 1". The prefix
            // takes six of the ten characters of spiTag, which leaves room for numbers up to 9999.
            int counter = 0;
            while (products.isOpen() && !products.eof()) {
                ++counter;
                exec(QStringLiteral("INSERT INTO SftProductItem (spiTag, spiProduct, spiInstallKey, spiNotes, spiLicenses, "
                                    "spiLocation) VALUES (%1, %2, %3, %4, %5, %6)")
                         .arg(db::Dialect::textLiteral(QStringLiteral("upgr_ ") + QString::number(counter)),
                              literal(products.value(QStringLiteral("SftProduct"))),
                              literal(products.value(QStringLiteral("SftInstallKey"))),
                              db::Dialect::textLiteral(QStringLiteral(
                                  "This record was created as a result of an upgrade from version 1.x.  This record shows "
                                  "the licenses accounted for under the Software Product List")),
                              literal(products.value(QStringLiteral("SftPhysQty"))),
                              literal(products.value(QStringLiteral("SftLocation")))));
                run([&] { products.moveNext(); });
            }
        }

        // Quantity and location now live in the software items made above. SftMedia is dropped
        // without being copied.
        for (const char *column : {"SftMedia", "SftPhysQty", "SftLocation"})
            exec(QStringLiteral("ALTER TABLE SftProduct DROP COLUMN %1").arg(QLatin1String(column)));
        // The index goes before its column, because Access refuses to drop a column that is still
        // indexed.
        exec(QStringLiteral("DROP INDEX SftInstallKey ON SftProduct"));
        exec(QStringLiteral("ALTER TABLE SftProduct DROP COLUMN SftInstallKey"));
        // The correctly spelled column is added and filled while the old one still exists; after
        // that the old index and the old column can go, in that order.
        exec(QStringLiteral("ALTER TABLE SftProduct ADD COLUMN SftCategory TEXT(15)"));
        exec(QStringLiteral("UPDATE SftProduct SET SftCategory = SftCatagory"));
        exec(QStringLiteral("DROP INDEX SftProductSftCatagory ON SftProduct"));
        exec(QStringLiteral("ALTER TABLE SftProduct DROP COLUMN SftCatagory"));

        // User is a reserved word in Access SQL, hence the brackets. The two rights have to exist
        // before the UPDATE below sets them.
        for (const char *column : {"UserCellularNumber TEXT(15)", "UserPagerNumber TEXT(15)", "UserPagerService TEXT(30)",
                                   "UserAdministrator YESNO", "UserInventory YESNO", "UserPassword TEXT(100)"})
            exec(QStringLiteral("ALTER TABLE [User] ADD COLUMN %1").arg(QLatin1String(column)));
        // Technicians and purchasers take the two new rights.
        exec(QStringLiteral("UPDATE [User] SET UserAdministrator = %1, UserInventory = %1 WHERE (%2 OR %3)")
                 .arg(flag(true), db::Dialect::flagTest(QStringLiteral("UserTech"), true),
                      db::Dialect::flagTest(QStringLiteral("UserPurchaser"), true)));

        // Gathers one user ID per line for the message below.
        QString logons;
        {
            // Picks everyone who holds at least one of the four rights. The two new ones were just
            // given to technicians and purchasers alone, so these are the same users that the
            // UPDATE above reached.
            db::Recordset users;
            run([&] {
                users.open(QStringLiteral("SELECT * FROM [User] WHERE (%1 or %2 or %3 or %4)")
                               .arg(db::Dialect::flagTest(QStringLiteral("UserAdministrator"), true),
                                    db::Dialect::flagTest(QStringLiteral("UserInventory"), true),
                                    db::Dialect::flagTest(QStringLiteral("UserPurchaser"), true),
                                    db::Dialect::flagTest(QStringLiteral("UserTech"), true)),
                           connection);
            });
            while (users.isOpen() && !users.eof()) {
                run([&] { logons += users.value(QStringLiteral("userID")).toString() + QLatin1Char('\n'); });
                run([&] { users.moveNext(); });
            }
        }
        // Shown while the transaction is still open; the remaining changes and the commit follow
        // once the user has pressed OK.
        messages.msgBox(QStringLiteral("IMPORTANT!!!!\n\nThe following user IDs are valid logons to version 2002.\n\n") + logons
                            + QStringLiteral("\nPasswords for all user IDs are intitially blank.\n\nMake sure you copy down "
                                             "these userID's before you press OK!"),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);

        for (const char *column : {"Pad1", "Pad2", "Pad3"})
            exec(QStringLiteral("ALTER TABLE Event DROP COLUMN %1").arg(QLatin1String(column)));
        // Gives the column the width of the new EventPriority key, which EventPriority_FK ties it
        // to. It is not part of the table's key, so the plain statements do without the key
        // handling of retypeKey().
        execAll(retypeStatements(QStringLiteral("Event"), QStringLiteral("EventPriority"), QStringLiteral("TEXT(15)"),
                                 QStringLiteral("TEXT(15)")));

        for (const char *column : {"Pad1", "Pad2", "Pad3"})
            exec(QStringLiteral("ALTER TABLE PO DROP COLUMN %1").arg(QLatin1String(column)));
        // POrequester must be here before the relations are made, as PORequester_FK uses it;
        // Access does not tell the two spellings apart.
        for (const char *column : {"PONotesNotPrinted TEXT(255)", "POfob TEXT(15)", "POrequester TEXT(15)",
                                   "POrecquisitionNumber TEXT(15)"})
            exec(QStringLiteral("ALTER TABLE PO ADD COLUMN %1").arg(QLatin1String(column)));
        // Both ends of POCostCenter_FK get TEXT(20): the child column here and the parent key in
        // the next statements. Change one width only together with the other.
        execAll(retypeStatements(QStringLiteral("PO"), QStringLiteral("POCostCenter"), QStringLiteral("TEXT(20)"),
                                 QStringLiteral("TEXT(20)")));

        execAll(retypeKey(QStringLiteral("CostCenter"), QStringLiteral("CostCenter"), QStringLiteral("TEXT(20)"),
                          QStringLiteral("CREATE INDEX CostCenter ON CostCenter (CostCenter) WITH PRIMARY")));

        // The old single address becomes the first of two lines, so it is copied into VendAddr1
        // before VendAddress goes. VendAddr2 gets no value.
        for (const char *column : {"VendSupportEmail TEXT(40)", "VendAddr1 TEXT(50)", "VendAddr2 TEXT(50)"})
            exec(QStringLiteral("ALTER TABLE Vendor ADD COLUMN %1").arg(QLatin1String(column)));
        exec(QStringLiteral("UPDATE Vendor SET VendAddr1 = VendAddress"));
        exec(QStringLiteral("ALTER TABLE Vendor DROP COLUMN VendAddress"));

        // Existing order lines get no number here; the column stays Null for them.
        exec(QStringLiteral("ALTER TABLE POLine ADD COLUMN LineItemIndex INTEGER"));

        // PeriphLocation and PeriphLeaseVendor are child columns of relations made below, so they
        // have to be added before that point.
        for (const char *column : {"PeriphIPaddr TEXT(15)", "PeriphLocation TEXT(15)", "PeriphMfgDate DATETIME",
                                   "PeriphWarrantyLength INTEGER", "PeriphPONumber TEXT(10)", "PeriphLeaseVendor TEXT(25)",
                                   "PeriphLease YESNO", "PeriphLeaseReturnDate DATETIME", "PeriphValue CURRENCY",
                                   "PeriphDeprValue CURRENCY"})
            exec(QStringLiteral("ALTER TABLE Peripheral ADD COLUMN %1").arg(QLatin1String(column)));
        // The peripheral's own key is remade here; its reference to a computer, PeriphCompTag,
        // keeps its type in this step.
        execAll(retypeKey(QStringLiteral("Peripheral"), QStringLiteral("PeriphTag"), QStringLiteral("TEXT(10)"),
                          QStringLiteral("CREATE INDEX PeriphTag ON Peripheral (PeriphTag) WITH PRIMARY")));

        // Made last, when the tables, parent keys and child columns they name are all in place
        // with their final types.
        for (const Relation &r : Relations200)
            run([&] {
                // The arguments run child first, then parent, the reverse of the order in
                // Relation. CompTag_FK is passed as SftLicense, CompTag, CompTag_FK, Computer,
                // CompTag, with cascading deletion on.
                createDaoRelation(QLatin1String(r.foreignTable), QLatin1String(r.foreignField), QLatin1String(r.name),
                                  QLatin1String(r.primaryTable), QLatin1String(r.primaryField), connection, r.cascadeDelete);
            });
        // The commit runs through the wrapper as well, so a failure here also ends in false and
        // the closing message is not shown.
        run([&] { work->commit(); });
    } catch (const StepFailed &) {
        // Only StepFailed is turned into false; other exceptions go on to the caller. The
        // transaction object is already gone here, as it belonged to the try block.
        return false;
    }
    showFileStepDone(QStringLiteral("2.0"));
    return true;
}

}
