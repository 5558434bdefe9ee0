#pragma once

#include <QString>

namespace db {
class Recordset;
}

namespace schema {

// What to do with a line whose row the table refuses when it is saved (a title
// that is already there, for instance).
enum class RefusedRow { Fail, Skip };

// Adds the rows of a stock definition file (reports/tbl_report.txt or
// reports/tbl_graph.txt of the program folder) to an open, updatable recordset over
// the target table. The first line names the columns, separated by "@", matched to
// the table's columns without regard to case; every later line, the last one
// included, is a row whose values belong to those names by position. An empty value
// leaves its column unset; values beyond the last name are ignored. There is no
// quoting: a value holds neither "@" nor a line break.
//
// Errors, as db::Error: 53 when the file cannot be read, 62 when it is empty, 9 for
// a line with fewer values than names (an empty line among them), and the
// recordset's own errors for an unknown column or a value the column cannot take.
// Rows saved before an error stay.
void importStockDefinitions(db::Recordset &target, const QString &path, RefusedRow refused = RefusedRow::Fail);

}
