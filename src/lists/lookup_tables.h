#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The simple lookup tables: a table T holds the value column T (the value and the key
// at once) and the flag T + "Active"; the records of other tables store the value
// text itself, in the columns listed here. Deleting a value sets these columns to
// Null, renaming it rewrites them.
namespace lists {

struct StoringColumn {
    QString table;
    QString column;
};

struct LookupTable {
    QString name;      // as the main window passes it: "location", "mediaType", "compUserDrop1"
    int maxLength = 0; // of a value
    std::vector<StoringColumn> columns; // in the order they are rewritten
};

// The 24 tables: the ten miscellaneous ones and the fourteen user drop-downs.
const std::vector<LookupTable> &lookupTables();

// The table of that name, compared without regard to case; nullptr for any other name.
const LookupTable *findLookupTable(const QString &name);

// "UPDATE <table> SET <column>=Null WHERE(<column>='<value>')" for each storing column,
// the value with its apostrophes doubled here.
QStringList nullingStatements(const QString &lookupTable, const QString &value);

// "UPDATE <table> SET <column>='<new>' WHERE(<column>='<old>')" for each storing
// column; none for a table that is not a lookup table.
QStringList renameStatements(const QString &lookupTable, const QString &newValue, const QString &oldValue);

}
