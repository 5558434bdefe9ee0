#pragma once

#include "name_spellings.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {
class Recordset;
}

namespace rpt {

// One field of a report's query: its name, type code and defined size, as the
// data layer reports them.
struct FieldInfo {
    QString name;
    int type = 202;
    long size = 255;
};

// The rows a report prints: fields and values, read whole before the layout starts,
// since groups sort them and totals go over them.
struct Table {
    std::vector<FieldInfo> fields;
    std::vector<std::vector<QVariant>> rows;
    int indexOf(const QString &name) const; // without regard to case; -1 when absent
};

// The fields of an open recordset and, with rows, every row left in it.
Table tableOf(db::Recordset &rs, bool rows = true);

class DataSource {
public:
    virtual ~DataSource() = default;
    // The fields of the query; empty when it has none or cannot be prepared. Throws
    // db::SetupError when the back-end runs no query of a report for the login.
    virtual std::vector<FieldInfo> fields() = 0;
    // Every row. Throws db::Error when the query fails.
    virtual Table read() = 0;
};

// Rows held in memory, given by the caller.
class MemorySource final : public DataSource {
public:
    explicit MemorySource(Table table) : m_table(std::move(table)) {}
    std::vector<FieldInfo> fields() override { return m_table.fields; }
    Table read() override { return m_table; }

private:
    Table m_table;
};

// A query on a back-end named by a connection string, opened for each read on a
// connection of its own, which knows the given spellings of the back-end's names,
// and closed again. A read-only source is a query typed by a user: it runs so that
// it cannot change the database (db::Recordset::openReadOnly), within timeLimit
// seconds on a server (0: the connection's own limit).
class QuerySource final : public DataSource {
public:
    QuerySource(QString connectionString, db::NameSpellings spellings, QString sql, bool readOnly = false,
                int timeLimit = 0)
        : m_connectionString(std::move(connectionString)), m_spellings(std::move(spellings)), m_sql(std::move(sql)),
          m_readOnly(readOnly), m_timeLimit(timeLimit) {}
    std::vector<FieldInfo> fields() override;
    Table read() override;

private:
    Table run(bool rows);
    QString m_connectionString;
    db::NameSpellings m_spellings;
    QString m_sql;
    bool m_readOnly;
    int m_timeLimit;
};

}
