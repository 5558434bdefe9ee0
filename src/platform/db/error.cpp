#include "error.h"
#include "engine.h"

#include <sqlite3.h>

namespace db {

Error::Error(long number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what((QString::number(number) + QLatin1String(": ") + m_description).toUtf8())
{
}

long mapSqliteError(int extendedCode, const QString &message, const QString &sql)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return err::DuplicateKey;
    case SQLITE_CONSTRAINT_CHECK:
        return err::MultipleStep; // the width checks are the only CHECK constraints
    case SQLITE_CONSTRAINT_NOTNULL:
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return err::Provider;
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CONSTRAINT:
        return err::Provider;
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return err::MultipleStep;
    default:
        break;
    }
    // SQLITE_ERROR covers every fault of the statement itself; its text tells which.
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such view")))
        return err::NoSuchObject;
    if (message.startsWith(QLatin1String("no such index")))
        return err::NoSuchIndex;
    if (message.startsWith(QLatin1String("no such column")))
        return detail::isDdl(sql) ? err::NoSuchField : err::NoValueGiven;
    if (message.startsWith(QLatin1String("duplicate column name")))
        return err::FieldExists;
    if (message.contains(QLatin1String("already exists")))
        return message.startsWith(QLatin1String("index")) ? err::DuplicateKey : err::TableExists;
    if (message.contains(QLatin1String("syntax error")) || message.startsWith(QLatin1String("incomplete input"))
        || message.startsWith(QLatin1String("unrecognized token")) || message.startsWith(QLatin1String("no such function"))
        || message.startsWith(QLatin1String("wrong number of arguments")))
        return err::CommandText;
    return err::Provider;
}

long mapPostgresError(const QByteArray &sqlState, const QString &sql)
{
    struct Entry { const char *state; long number; };
    static const Entry table[] = {
        {"23505", err::DuplicateKey},
        {"23514", err::MultipleStep},   // width checks
        {"22001", err::MultipleStep},   // string too long
        {"22003", err::MultipleStep},   // number out of range
        {"22007", err::MultipleStep},   // bad date
        {"22008", err::MultipleStep},
        {"22P02", err::MultipleStep},   // text that is not a number
        {"23502", err::Provider},       // not null
        {"23503", err::Provider},       // foreign key
        {"42P01", err::NoSuchObject},
        {"42P07", err::TableExists},
        {"42701", err::FieldExists},
        {"42710", err::RelationExists},
        {"42704", err::NoSuchIndex},
        {"42601", err::CommandText},
        {"42883", err::CommandText},    // no such function or operator
        {"42803", err::CommandText},    // grouping error
        {"42804", err::CommandText},    // datatype mismatch in the text
        {"42846", err::CommandText},
        {"55P03", err::Provider},       // lock not available
        {"57014", err::Provider},       // statement cancelled
    };
    if (sqlState == "42703")
        return detail::isDdl(sql) ? err::NoSuchField : err::NoValueGiven;
    for (const Entry &e : table)
        if (sqlState == e.state)
            return e.number;
    return err::Provider;
}

}
