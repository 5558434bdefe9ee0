#include "error.h"
#include "engine.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace db {

Error::Error(long number, QString description, Busy busy, Scope scope)
    : m_number(number), m_busy(busy), m_scope(scope), m_description(std::move(description)),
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

bool isMissingIndex(const QString &serverMessage)
{
    return serverMessage.startsWith(QLatin1String("index ")) || serverMessage.startsWith(QLatin1String("constraint "));
}

Error::Busy sqliteBusy(int extendedCode)
{
    const int primary = extendedCode & 0xff;
    // A connection only reading a file in the write-ahead log's mode that finds the
    // log's index to be rebuilt (a writer ended while it wrote it) is refused so: a
    // connection that may write the index rebuilds it at its next statement. That is
    // another connection's moment, as the refusals while it rebuilds the index are.
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || extendedCode == SQLITE_READONLY_RECOVERY
               ? Error::Busy::Yes
               : Error::Busy::No;
}

Error::Busy postgresBusy(const QByteArray &sqlState)
{
    // lock not available, too many connections, the server starting up or shutting down
    for (const char *state : {"55P03", "53300", "57P03"})
        if (sqlState == state)
            return Error::Busy::Yes;
    return Error::Busy::No;
}

Error::Scope sqliteScope(int extendedCode)
{
    // A constraint, a value of the wrong kind or size, a fault of the statement's
    // text: the engine undoes that statement alone. A lock, a read or write of the
    // file, memory, a damaged file or an interruption is the database's failure.
    switch (extendedCode & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_ERROR:
        return Error::Scope::Statement;
    default:
        return Error::Scope::Other;
    }
}

Error::Scope postgresScope(const QByteArray &sqlState)
{
    // The classes of a data exception (22), an integrity constraint (23), a fault of
    // the text or a right refused (42) and an exception raised by a function or
    // trigger (P0); every other class (a connection, resources such as the disk,
    // an operator's intervention, a transaction rolled back or aborted, the system)
    // is not the statement's alone.
    for (const char *cls : {"22", "23", "42", "P0"})
        if (sqlState.startsWith(cls))
            return Error::Scope::Statement;
    return Error::Scope::Other;
}

Error textWithNul()
{
    return Error(err::MultipleStep,
                 QStringLiteral("The text holds the character 0 (NUL), which no field can store. Enter the text without it."),
                 Error::Busy::No, Error::Scope::Statement);
}

long mapPostgresError(const QByteArray &sqlState, const QString &sql, const QString &message)
{
    // "Undefined object" covers every kind of object the server can miss (a type, a
    // role, a setting, a large object); only a missing index or key constraint, which
    // the file back-end's upgrades drop as indexes, is the index error.
    if (sqlState == "42704")
        return isMissingIndex(message) ? err::NoSuchIndex : err::Provider;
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

namespace describe {

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

QString quotedList(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << quoted(n);
    return out.join(QLatin1String(", "));
}

QString duplicateKey(const QStringList &d)
{
    QStringList fields, values;
    for (qsizetype i = 1; i + 1 < d.size(); i += 2) {
        fields << d.at(i);
        values << d.at(i + 1);
    }
    if (fields.size() == 1)
        return QStringLiteral("The value %1 is already used in the field %2 of the table %3, whose records each need "
                              "their own value there. Enter another value.")
            .arg(quoted(values.first()), quoted(fields.first()), quoted(d.value(0)));
    return QStringLiteral("The values %1 are already used together in the fields %2 of the table %3, whose records "
                          "each need their own values there. Enter other values.")
        .arg(quotedList(values), quotedList(fields), quoted(d.value(0)));
}

QString tooLong(const QStringList &d)
{
    const QStringList fields = d.mid(2);
    const QString where = fields.size() == 1 ? QStringLiteral("the field %1").arg(quoted(fields.first()))
                        : fields.isEmpty()   ? QStringLiteral("a field")
                                             : QStringLiteral("one of the fields %1").arg(quotedList(fields));
    return QStringLiteral("The text is too long for %1 of the table %2, which holds at most %3 characters. Enter a "
                          "shorter text.")
        .arg(where, quoted(d.value(0)), d.value(1));
}

// The details with the tables and fields among them spelled: a field of the
// table the details name first, where they name one, else a field of any table.
QStringList spelled(Kind kind, QStringList d, const NameSpellings &names)
{
    if (d.isEmpty())
        return d;
    auto fieldsFrom = [&](qsizetype first, qsizetype step) {
        for (qsizetype i = first; i < d.size(); i += step)
            d[i] = names.column(d.first(), d[i]);
        d.first() = names.table(d.first());
    };
    switch (kind) {
    case Kind::DuplicateKey: fieldsFrom(1, 2); break;
    case Kind::TooLong: fieldsFrom(2, 1); break;
    case Kind::Required: fieldsFrom(1, 1); break;
    case Kind::RelatedRecordRequired:
    case Kind::RelatedRecordsExist:
    case Kind::NoSuchTable:
    case Kind::TableExists: d.first() = names.table(d.first()); break;
    case Kind::NoSuchField:
    case Kind::FieldExists: d.first() = names.column(d.first()); break;
    default: break;
    }
    return d;
}

}

QString text(Kind kind, const QStringList &details, const NameSpellings &names)
{
    const QStringList d = spelled(kind, details, names);
    switch (kind) {
    case Kind::DuplicateKey: return duplicateKey(d);
    case Kind::TooLong: return tooLong(d);
    case Kind::Required:
        return QStringLiteral("The field %1 of the table %2 cannot be left empty. Enter a value in this field.")
            .arg(quoted(d.value(1)), quoted(d.value(0)));
    case Kind::RelatedRecordRequired:
        return QStringLiteral("You cannot add or change a record because a related record is required in table %1.")
            .arg(quoted(d.value(0)));
    case Kind::RelatedRecordsExist:
        return QStringLiteral("The record cannot be deleted or changed because table %1 includes related records.")
            .arg(quoted(d.value(0)));
    case Kind::NoSuchTable:
        return QStringLiteral("The table or query %1 cannot be found. Make sure it exists and that its name is spelled "
                              "correctly.")
            .arg(quoted(d.value(0)));
    case Kind::NoSuchField:
        return QStringLiteral("The field %1 cannot be found. Make sure it exists and that its name is spelled correctly.")
            .arg(quoted(d.value(0)));
    case Kind::NoSuchIndex: return QStringLiteral("The index %1 cannot be found.").arg(quoted(d.value(0)));
    case Kind::TableExists: return QStringLiteral("The table %1 already exists.").arg(quoted(d.value(0)));
    case Kind::FieldExists: return QStringLiteral("The field %1 already exists.").arg(quoted(d.value(0)));
    case Kind::RelationExists: return QStringLiteral("The relationship %1 already exists.").arg(quoted(d.value(0)));
    case Kind::Syntax:
        return d.value(0).isEmpty() ? QStringLiteral("Syntax error in the SQL statement: it ends too early.")
                                    : QStringLiteral("Syntax error in the SQL statement near %1.").arg(quoted(d.value(0)));
    case Kind::UndefinedFunction:
        return QStringLiteral("Undefined function %1 in expression.").arg(quoted(d.value(0)));
    case Kind::NotOfItsType:
        return QStringLiteral("The value %1 is not a valid %2 for its field.").arg(quoted(d.value(0)), d.value(1));
    case Kind::OutOfRange: return QStringLiteral("A value is out of the range its field can hold.");
    case Kind::Locked:
        return QStringLiteral("The data is locked by another user. Try again in a moment.");
    }
    return {};
}

QString targetTable(const QString &sql)
{
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:INSERT(?:\\s+OR\\s+\\w+)?\\s+INTO|REPLACE\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)"
                       "\\s+(?:\\w+\\.)?\"?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = target.match(sql);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString wordAt(const QString &sql, qsizetype offset)
{
    if (offset < 0 || offset >= sql.size())
        return {};
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    qsizetype end = offset;
    while (end < sql.size() && isWord(sql.at(end)))
        ++end;
    return sql.mid(offset, qMax<qsizetype>(end - offset, 1));
}

}

}
