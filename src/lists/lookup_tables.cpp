/*
 * Keeps one registry of which columns of which tables store the text of each lookup value, and
 * turns it into UPDATE statements that null or rewrite a value there. Both statement builders find
 * the table by name and walk its columns in registry order. They return SQL text and run nothing,
 * so executing the statements, and any transaction around them, is the caller's part.
 */
#include "lookup_tables.h"

#include "bas_cvFunctions.h"

namespace lists {

namespace {

std::vector<LookupTable> makeTables()
{
    std::vector<LookupTable> t{
        {QStringLiteral("department"), 30, {{QStringLiteral("tbl_user"), QStringLiteral("userDept")}}},
        {QStringLiteral("docType"), 25, {{QStringLiteral("Documentation"), QStringLiteral("docType")}}},
        {QStringLiteral("kbType"), 20, {{QStringLiteral("KnowledgeBase"), QStringLiteral("kbType")}}},
        {QStringLiteral("location"), 15,
         {{QStringLiteral("Computer"), QStringLiteral("compLocation")},
          {QStringLiteral("Documentation"), QStringLiteral("docLocation")},
          {QStringLiteral("Peripheral"), QStringLiteral("periphLocation")},
          {QStringLiteral("SftProductItem"), QStringLiteral("spiLocation")}}},
        {QStringLiteral("mediaType"), 15, {{QStringLiteral("SftProductItem"), QStringLiteral("spiMediaType")}}},
        {QStringLiteral("periphClass"), 25, {{QStringLiteral("Peripheral"), QStringLiteral("periphClass")}}},
        {QStringLiteral("poTerms"), 15, {{QStringLiteral("PO"), QStringLiteral("poTerms")}}},
        {QStringLiteral("sftCategory"), 15, {{QStringLiteral("SftProductItem"), QStringLiteral("spiCategory")}}},
        {QStringLiteral("msgVendor"), 55, {{QStringLiteral("PO"), QStringLiteral("poVendInst")}}},
        {QStringLiteral("shipVia"), 20, {{QStringLiteral("PO"), QStringLiteral("poShipVia")}}},
    };
    // The user drop-downs: the column of the same name in the record kind's table.
    const std::pair<const char *, const char *> kinds[] = {
        {"comp", "Computer"},  {"periph", "Peripheral"}, {"doc", "Documentation"}, {"user", "tbl_user"},
        {"spi", "SftProductItem"}, {"po", "PO"},         {"event", "Event"},
    };
    // Seven prefixes times two numbers give the fourteen drop-down tables. For "comp" and 1 the
    // name is "compUserDrop1", and its single storing column is Computer.compUserDrop1, so one
    // string serves as table name and column name.
    for (const auto &[prefix, table] : kinds) {
        for (int i = 1; i <= 2; ++i) {
            const QString name = QLatin1String(prefix) + QStringLiteral("UserDrop%1").arg(i);
            t.push_back({name, 50, {{QLatin1String(table), name}}});
        }
    }
    return t;
}

}

const std::vector<LookupTable> &lookupTables()
{
    // Built on the first call and constant from then on. The vector never grows afterwards, so the
    // pointers findLookupTable hands out stay valid until the program ends.
    static const std::vector<LookupTable> tables = makeTables();
    return tables;
}

const LookupTable *findLookupTable(const QString &name)
{
    // The loop variable has to stay a reference, because its address is returned; a copy would
    // leave the caller with a dangling pointer.
    for (const LookupTable &t : lookupTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList nullingStatements(const QString &lookupTable, const QString &value)
{
    QStringList statements;
    // An unknown name yields an empty list, so a caller that runs the result in a loop writes
    // nothing and gets no error.
    const LookupTable *t = findLookupTable(lookupTable);
    if (!t)
        return statements;
    // The caller passes the raw value; one already escaped would be doubled again and match no
    // record.
    const QString v = bas_cvFunctions::fixQuotes(value);
    // For "location" and the value Lab this gives four statements, the first being UPDATE Computer
    // SET compLocation=Null WHERE(compLocation='Lab').
    for (const StoringColumn &c : t->columns)
        statements << QStringLiteral("UPDATE ") + c.table + QStringLiteral(" SET ") + c.column + QStringLiteral("=Null WHERE(")
                          + c.column + QStringLiteral("='") + v + QStringLiteral("')");
    return statements;
}

QStringList renameStatements(const QString &lookupTable, const QString &newValue, const QString &oldValue)
{
    QStringList statements;
    const LookupTable *t = findLookupTable(lookupTable);
    if (!t)
        return statements;
    // The new value comes first in the parameter list, as in the SET part, and the old one second,
    // as in the WHERE part. Both are QStrings, so swapped arguments would compile and rename in
    // the wrong direction.
    const QString n = bas_cvFunctions::fixQuotes(newValue);
    const QString o = bas_cvFunctions::fixQuotes(oldValue);
    for (const StoringColumn &c : t->columns)
        statements << QStringLiteral("UPDATE ") + c.table + QStringLiteral(" SET ") + c.column + QStringLiteral("='") + n
                          + QStringLiteral("' WHERE(") + c.column + QStringLiteral("='") + o + QStringLiteral("')");
    return statements;
}

}
