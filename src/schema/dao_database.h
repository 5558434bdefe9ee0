#pragma once

#include "schema.h"
#include "schema_editor.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
class PartialFile;
}

namespace schema {

// The back-end file as the oldest upgrade steps work on it: opened by its path,
// shared or exclusively, changed one statement at a time in the table language of
// the old file format, with its relations and table definitions at hand.
//
// execute() carries out the old format's table changes on the file (CREATE TABLE
// with its type words and named keys, ALTER TABLE ... ADD COLUMN / DROP COLUMN /
// DROP CONSTRAINT, CREATE [UNIQUE] INDEX ... [WITH PRIMARY], DROP INDEX ... ON,
// DROP TABLE, SELECT t.* INTO); SQLite lacks most of them, so the table is made
// again with its rows where needed. Any other statement runs as written. Errors
// carry the numbers the steps branch on (3010 table exists, 3380 field exists,
// 3381 no such field, 3372 no such index, 3022 duplicate, 3265 no such relation).
//
// The connection is handed in, so a step can keep its work in the transaction of a
// connection it owns; open() readies it for table changes, which must happen
// before its transaction begins.
class DaoDatabase {
public:
    explicit DaoDatabase(db::Connection &connection);
    ~DaoDatabase();
    DaoDatabase(const DaoDatabase &) = delete;
    DaoDatabase &operator=(const DaoDatabase &) = delete;

    // Opens the file at path. Exclusively, no other connection may have it open
    // (err::ExclusiveRefused while one has); shared, it goes with the others.
    void open(const QString &path, bool exclusive);
    void close();
    bool isOpen() const;
    const QString &path() const { return m_path; }
    db::Connection &connection() { return m_connection; }
    SchemaEditor &editor();

    void execute(const QString &sql);

    // The relations (foreign keys) of every table.
    std::vector<ForeignKeyInfo> relations();
    // By name, without regard to case; err::ItemNotFound when there is none.
    void deleteRelation(const QString &name);
    void deleteRelation(const ForeignKeyInfo &relation);

    // A table's columns (type, width, Null rule) and key as the file holds them.
    Table tableDef(const QString &table);
    bool tableExists(const QString &table);

    // The format of the file held open: 4 for the format every file is written in
    // now, below 4 for the older formats, which compaction rewrites in the current one.
    double version() const;

    // Whether another connection has the file open, so that exclusive use would be
    // refused.
    static bool isInUse(const QString &path);
    // Writes a compacted copy of the file held open, in the current format, into
    // destination, which it makes with the file's mode, owner and group and holds
    // (db::compactInto); refused (err::Provider) when a file is under destination's
    // name. The file stays held; whatever its name names meanwhile is not read.
    void compactInto(db::PartialFile &destination);

private:
    db::Connection &m_connection;
    QString m_path;
    std::unique_ptr<SchemaEditor> m_editor;
};

// The work of one step on the file: one transaction, begun when made. Unless it is
// committed it is rolled back when it goes, and the file stays as it was.
class DaoTransaction {
public:
    explicit DaoTransaction(DaoDatabase &database);
    ~DaoTransaction();
    DaoTransaction(const DaoTransaction &) = delete;
    DaoTransaction &operator=(const DaoTransaction &) = delete;
    void commit();

private:
    DaoDatabase &m_database;
    bool m_committed = false;
};

// The six statements that give a column a new type through a temporary column
// (column + "_tmp" unless named): add it, copy the column into it, drop the column,
// add the column again with the new type, copy back, drop the temporary column. The
// column ends up last in its table.
QStringList retypeStatements(const QString &table, const QString &column, const QString &newType,
                             const QString &tmpType, const QString &tmpName = QString());

// A column type of the old file format's table language ("TEXT(15)", "LONGTEXT",
// "YESNO", "CURRENCY", "COUNTER", ...) as a column of the schema; throws
// err::CommandText for a word it does not know.
Column columnOfType(const QString &name, const QString &typeWords);

}
