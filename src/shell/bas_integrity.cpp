/*
 * Keeps a fixed list of references between tables and builds, for a given one, the SQL that counts
 * its dangling values or clears them. Both statements end in the condition from danglingCondition,
 * so they pick the same rows as long as the data does not change in between. Nothing is executed
 * here; the caller runs the text. Names go into the SQL unquoted and must be plain identifiers.
 */
#include "bas_integrity.h"

namespace bas_integrity {

const std::vector<Check> &checks()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. An entry without a fifth value has distinct false. No entry clears a column that
    // another reads as its key, so one repair cannot make another reference dangle.
    static const std::vector<Check> all{
        {"Computer", "compVendor", "vendor", "vendor"},
        {"Computer", "compManufacturer", "vendor", "vendor"},
        {"Computer", "compUserID", "tbl_user", "userID"},
        {"Computer", "compLocation", "location", "location"},
        {"Documentation", "docPublisher", "vendor", "vendor"},
        {"Documentation", "docType", "docType", "docType"},
        {"Documentation", "docLocation", "location", "location"},
        {"Documentation", "docCheckedOutTo", "tbl_user", "userID"},
        {"Documentation", "docCheckedOutBy", "tbl_user", "userID"},
        {"Event", "EventSftProduct", "SftProductItem", "spiProduct", true},
        {"Event", "EventCompTag", "Computer", "compTag"},
        {"Event", "EventPeriphTag", "peripheral", "periphTag"},
        {"Event", "EventPriority", "eventPriority", "eventPriority"},
        {"Event", "EventType", "EventType", "EventType"},
        {"Event", "EventTech", "tbl_user", "userID"},
        {"Event", "EventUserID", "tbl_user", "userID"},
        {"Peripheral", "periphVendor", "vendor", "vendor"},
        {"Peripheral", "periphManufacturer", "vendor", "vendor"},
        {"Peripheral", "periphCompTag", "computer", "compTag"},
        {"Peripheral", "periphLocation", "location", "location"},
        {"Peripheral", "periphClass", "periphClass", "periphClass"},
        {"PO", "poCostCenter", "costCenter", "costCenter"},
        {"PO", "poShipVia", "shipVia", "shipVia"},
        {"PO", "poTerms", "poTerms", "poTerms"},
        {"PO", "poWriter", "tbl_user", "userID"},
        {"PO", "poVendor", "vendor", "vendor"},
        {"PO", "poShipCompany", "tbl_shipTo", "shipID"},
        {"PO", "poVendInst", "msgVendor", "msgVendor"},
        {"SftProductItem", "spiCategory", "sftCategory", "sftCategory"},
        {"SftProductItem", "spiManufacturer", "vendor", "vendor"},
        {"SftProductItem", "spiMediaType", "MediaType", "MediaType"},
        {"SftProductItem", "spiLocation", "location", "location"},
        {"SftProductItem", "spiCheckedOutTo", "tbl_user", "userID"},
        {"SftProductItem", "spiCheckedOutBy", "tbl_user", "userID"},
        {"tbl_user", "UserDept", "Department", "Department"},
        {"Computer", "compUserDrop1", "compUserDrop1", "compUserDrop1"},
        {"Computer", "compUserDrop2", "compUserDrop2", "compUserDrop2"},
        {"Peripheral", "periphUserDrop1", "periphUserDrop1", "periphUserDrop1"},
        {"Peripheral", "periphUserDrop2", "periphUserDrop2", "periphUserDrop2"},
        {"Documentation", "docUserDrop1", "docUserDrop1", "docUserDrop1"},
        {"Documentation", "docUserDrop2", "docUserDrop2", "docUserDrop2"},
        {"Event", "eventUserDrop1", "eventUserDrop1", "eventUserDrop1"},
        {"Event", "eventUserDrop2", "eventUserDrop2", "eventUserDrop2"},
        {"PO", "poUserDrop1", "poUserDrop1", "poUserDrop1"},
        {"PO", "poUserDrop2", "poUserDrop2", "poUserDrop2"},
        {"SftProductItem", "spiUserDrop1", "spiUserDrop1", "spiUserDrop1"},
        {"SftProductItem", "spiUserDrop2", "spiUserDrop2", "spiUserDrop2"},
        {"tbl_user", "userUserDrop1", "userUserDrop1", "userUserDrop1"},
        {"tbl_user", "userUserDrop2", "userUserDrop2", "userUserDrop2"},
        {"KnowledgeBase", "kbType", "kbType", "kbType"},
    };
    return all;
}

namespace {

// The check's dangling references: not Null, and not among the keys.
QString danglingCondition(const Check &check)
{
    // For Computer.compVendor this gives "compVendor IS NOT NULL AND compVendor NOT IN (SELECT
    // vendor FROM vendor WHERE vendor IS NOT NULL)". DISTINCT brings its own trailing blank, so
    // nothing is left over without it; it does not change which rows match. With an empty lookup
    // table, every value that is not Null counts as dangling.
    return QStringLiteral("%1 IS NOT NULL AND %1 NOT IN (SELECT %2%3 FROM %4 WHERE %3 IS NOT NULL)")
        .arg(QLatin1String(check.column), check.distinct ? QStringLiteral("DISTINCT ") : QString(),
             QLatin1String(check.keyColumn), QLatin1String(check.lookupTable));
}

}

QString countStatement(const Check &check)
{
    // The condition is appended after arg() has filled in the table, so its text is not searched
    // for place markers again.
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(QLatin1String(check.table)) + danglingCondition(check);
}

QString repairStatement(const Check &check)
{
    // The column must accept Null. Cleared rows fail the IS NOT NULL test, so repeating the count
    // right after the update gives 0, and running the update again changes nothing.
    return QStringLiteral("UPDATE %1 Set %2=Null WHERE ").arg(QLatin1String(check.table), QLatin1String(check.column))
           + danglingCondition(check);
}

}
