#pragma once

#include "connection.h"
#include "schema.h"

#include <QString>
#include <QStringList>
#include <vector>

// Back-ends of the older schema versions the upgrade starts from, built on either
// engine from the shape those versions have: 4.00 (a file as the template and the
// earlier steps left it; on the server as the upsizing tool named its keys and
// indexes) and 5.00 (the current shape without what 5.02 adds).
namespace oldbackend {

// The tables of a 4.00 back-end on the given engine.
std::vector<schema::Table> tablesAt400(bool server);

// Tables, indexes and first rows (settings at 4.00, captions of tt.txt for the
// columns that exist, the stock reports and graphs, the ticket template and counter).
void make400(db::Connection &connection, const QString &programFolder);
// One row in every table of a 4.00 back-end, among them three users: "ADMIN" (every
// right, no password), "INV" (the inventory right) and "CONTACT" (no right).
void fill400(db::Connection &connection);
// A table and a trigger of the site's own: the upgrade must leave them alone.
void addSiteObjects(db::Connection &connection);
bool siteObjectsPresent(db::Connection &connection);

void make500(db::Connection &connection, const QString &programFolder);

// Everything a database holds, as comparable text: its tables, columns, keys,
// indexes and triggers, then every row of every table in a fixed order.
QStringList describeDatabase(db::Connection &connection);
// The shape of the program's tables only (columns with type, width and Null rule;
// keys with their names; foreign keys with their rules; indexes), without rows.
QStringList describeProgramTables(db::Connection &connection);
// The rows of one table, each as its values joined by "|", ordered.
QStringList tableRows(db::Connection &connection, const QString &table, const QStringList &columns = {});

// Copies tt.txt and the reports folder of the installed program into a folder.
void installProgramFiles(const QString &folder);

}
