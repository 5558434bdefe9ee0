#pragma once

#include "connection.h"
#include "schema.h"

#include <QString>
#include <QStringList>
#include <vector>

// File back-ends of the versions before 4.00 (1.x, 2.00, 2.02, 3.00), each built
// from the shape that version has: its tables with their keys as the file named
// them, its plain indexes and its relations, and rows in every table.
namespace oldbackend {

enum class Legacy { V1, V200, V202, V300 };

struct Relation {
    QString name;
    QString table;
    QString column;
    QString parentTable;
    QString parentColumn;
    bool cascadeDelete = false;
};

struct Index {
    QString name;
    QString table;
    QString column;
    bool unique = false;
};

struct LegacyShape {
    std::vector<schema::Table> tables;
    std::vector<Index> indexes;
    std::vector<Relation> relations;
};

LegacyShape legacyShape(Legacy version);

// Tables, indexes, relations and rows. The rows, the same records at every version
// in the columns that version has:
// - computers PC-1 (a disk of 20, a CPU type longer than 15 characters), PC-2 and
//   PC-3, the last two with the same name "SHARED";
// - users ADMIN (technician and purchaser, with a data line), TECH, BUYER and
//   CONTACT (no right);
// - orders P100 (shipping 12.5, three lines numbered 3, 7 and 9, one of them under
//   "p100", a quantity of 2.5) and P200 (no shipping cost, one line), and a line of
//   no order;
// - departments IT, Sales (a city, state and zip longer than a ship-to address
//   holds) and Example Corp (the company's own name);
// - five tickets whose old pertains-to fields name a computer, a product, a
//   peripheral and a product that does not exist;
// - from 2.00 on the item OFF-1 and two documents checked out to "GUEST" and
//   "guest", who is no user.
void makeLegacy(db::Connection &connection, Legacy version);

// Every table of a file back-end: columns (type, width, Null rule), keys with their
// names, relations with their rules, plain indexes; without rows.
QStringList describeShape(db::Connection &connection);

// The number of rows of every table, as "table|count", ordered.
QStringList rowCounts(db::Connection &connection);

}
