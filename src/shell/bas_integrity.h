#pragma once

#include <QString>
#include <vector>

// The stored references that the integrity repair checks: a column of a table holds a
// copy of a key of a lookup table (or of another record). A value no longer among the
// keys is dangling and is set to Null.
namespace bas_integrity {

struct Check {
    const char *table;
    const char *column;
    const char *lookupTable;
    const char *keyColumn;
    bool distinct = false; // the keys are read as distinct values
};

// The 50 checks, in the order they run.
const std::vector<Check> &checks();

// The SELECT that counts a check's dangling references (one row, one column), and the
// one UPDATE that repairs them, changing as many rows as the count found. A Null among
// the keys would make NOT IN match nothing, so Nulls are left out of the keys.
QString countStatement(const Check &check);
QString repairStatement(const Check &check);

}
