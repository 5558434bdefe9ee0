#pragma once

#include "connection.h"
#include "types.h"

#include <QString>
#include <QStringList>
#include <vector>

// The back-end schema at version 5.02 and the tables of the local settings file,
// defined once; each engine's tables are made from this definition through its
// dialect.
namespace schema {

inline constexpr const char *CurrentVersion = "5.02";

struct Column {
    QString name;
    db::ColumnType type;
    int width = 0;
    bool required = false;
};

// A reference the back-end enforces: renaming the parent key renames the children's
// copies, deleting the parent deletes the children.
struct ForeignKey {
    QString name;
    QString column;
    QString parentTable;
    QString parentColumn;
};

struct Table {
    QString name;
    QStringList key;        // empty: no primary key
    QString keyName;        // the key's name on the file back-end
    bool keyNameOnServer;   // the server keeps that name; otherwise "aaaaa" + table + "_PK"
    std::vector<Column> columns;
    std::vector<ForeignKey> foreignKeys;

    QString serverKeyName() const;
    const Column *column(const QString &name) const;
};

// In an order in which every parent table comes before its children.
const std::vector<Table> &backEndTables();
const std::vector<Table> &localTables();
const Table *findTable(const std::vector<Table> &tables, const QString &name);

// How the tables above and their columns are spelled, for every connection the
// program opens on a back-end or a local settings file.
const db::NameSpellings &nameSpellings();

// The statements that make one table on the connection's engine.
QStringList createStatements(const Table &table, const db::Dialect &dialect);

// Makes the tables in an empty database, all or nothing.
void createTables(db::Connection &connection, const std::vector<Table> &tables);

}
