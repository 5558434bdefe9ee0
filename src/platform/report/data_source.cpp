/*
 * Runs a report's query and copies its result into a table in memory, so that nothing of the
 * back-end is needed afterwards. Asking for the fields and reading the rows each open a connection
 * and run the query anew. A failed query reaches the caller as an exception when rows are read,
 * but mostly as an empty list when only fields are asked for.
 */
#include "data_source.h"

#include "connection.h"
#include "error.h"
#include "recordset.h"
#include "server_login.h"

namespace rpt {

int Table::indexOf(const QString &name) const
{
    // The first match wins: with fields "ID" and "id", either spelling gives 0.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Table tableOf(db::Recordset &rs, bool rows)
{
    Table table;
    const int n = rs.fieldCount();
    table.fields.reserve(n);
    for (int i = 0; i < n; ++i) {
        db::Field f = rs.field(i);
        table.fields.push_back({f.name(), f.type(), f.definedSize()});
    }
    if (rows) {
        // Starts at the current row without moving to the first, and leaves the recordset at its
        // end.
        for (; !rs.eof(); rs.moveNext()) {
            std::vector<QVariant> row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.push_back(rs.field(i).value());
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

Table QuerySource::run(bool rows)
{
    db::Connection connection;
    connection.setNameSpellings(m_spellings);
    connection.open(m_connectionString);
    if (m_timeLimit > 0)
        connection.setUserQueryTimeLimit(m_timeLimit);
    // Declared after the connection, so it is destroyed before the connection it reads from.
    db::Recordset rs;
    if (m_readOnly)
        rs.openReadOnly(m_sql, connection);
    else
        rs.open(m_sql, connection, db::adOpenForwardOnly, db::adLockReadOnly);
    return tableOf(rs, rows);
}

std::vector<FieldInfo> QuerySource::fields()
{
    try {
        return run(false).fields;
    } catch (const db::SetupError &) {
        throw; // no query can run: that is no fault of this one
    } catch (const db::Error &) {
        return {};
    }
}

Table QuerySource::read()
{
    return run(true);
}

}
