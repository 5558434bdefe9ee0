#pragma once

#include "schema.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace schema {

// A foreign key as the database holds it.
struct ForeignKeyInfo {
    QString name; // empty when the database keeps no name for it
    QString table;
    QString column;
    QString parentTable;
    QString parentColumn;
    bool cascades = false; // renames and deletions of the parent carry to the children
};

// Changes to tables that keep their rows, on either engine. Column types come from
// the dialect, so a changed column is made exactly as a new back-end makes it (the
// width check and the comparison without regard to case included).
//
// PostgreSQL changes a table in place. SQLite cannot change a column or a key of an
// existing table, so there the table is made again under its own name with every
// row, index and trigger it had; the connection must then not enforce foreign keys
// (prepare() sees to it before a transaction begins), or dropping the old table
// would delete the rows that refer to it.
class SchemaEditor {
public:
    static std::unique_ptr<SchemaEditor> forConnection(db::Connection &connection);
    virtual ~SchemaEditor() = default;

    // Makes the connection ready for the changes; call before its transaction begins.
    virtual void prepare() {}

    void createTable(const Table &table);
    void dropTable(const QString &table);
    void addColumn(const QString &table, const Column &column);
    void dropColumn(const QString &table, const QString &column);
    // Gives the column the type, width and Null rule of the definition; the values stay.
    virtual void alterColumn(const QString &table, const Column &column) = 0;
    // Refused with err::NoSuchIndex when the table's key bears another name.
    virtual void dropPrimaryKey(const QString &table, const QString &keyName) = 0;
    // The key's columns refuse Nulls from then on, on both engines.
    virtual void addPrimaryKey(const QString &table, const QString &keyName, const QStringList &columns) = 0;
    // A counter column that becomes the table's key; the rows there are numbered.
    virtual void addCounterKey(const QString &table, const QString &column, const QString &keyName) = 0;
    // Refused with err::NoSuchIndex when the table has no index of that name.
    virtual void dropIndex(const QString &table, const QString &indexName) = 0;
    virtual std::vector<ForeignKeyInfo> foreignKeys() = 0;
    virtual void dropForeignKey(const ForeignKeyInfo &key) = 0;
    // Refused with err::Provider while a child row names a parent that does not exist.
    virtual void addForeignKey(const QString &table, const ForeignKey &key, bool cascadeUpdates, bool cascadeDeletes) = 0;

protected:
    explicit SchemaEditor(db::Connection &connection) : m_connection(connection) {}
    db::Connection &m_connection;
};

}
