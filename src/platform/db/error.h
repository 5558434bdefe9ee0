#pragma once

#include "name_spellings.h"

#include <QString>
#include <QByteArray>
#include <QStringList>
#include <exception>

namespace db {

// The error numbers the program branches on. They are the numbers the program
// has always tested (provider, DAO and runtime numbers), so the windows and the
// upgrade steps can keep their decisions by number whichever engine is in use.
namespace err {
constexpr long Provider = -2147467259;          // cannot open, locked, held exclusively, constraint refused
constexpr long NoSuchObject = -2147217865;      // table or view does not exist
constexpr long MultipleStep = -2147217887;      // value does not fit the column (too long, wrong type)
constexpr long CommandText = -2147217900;       // syntax error in the command text
constexpr long NoValueGiven = -2147217904;      // unknown column in a query
constexpr long RowNotLocated = -2147217864;     // row to update or delete no longer found
constexpr long TransactionActive = -2147168237; // only one transaction per connection
constexpr long NoTransaction = -2147168242;     // commit or rollback without a transaction
constexpr long TableExists = 3010;
constexpr long ObjectNotFound = 3011;
constexpr long DuplicateKey = 3022;
constexpr long BofOrEof = 3021;
constexpr long NotSupported = 3251;
constexpr long ItemNotFound = 3265;
constexpr long ExclusiveRefused = 3356;         // exclusive use refused: the database is in use elsewhere
constexpr long NoSuchIndex = 3372;
constexpr long RelationExists = 3378;
constexpr long FieldExists = 3380;
constexpr long NoSuchField = 3381;
constexpr long ObjectClosed = 3704;
constexpr long InvalidUseOfNull = 94;
constexpr long TypeMismatch = 13;
}

class Error : public std::exception {
public:
    // A busy error: the database is there and sound, but another connection holds it
    // (locked for a long change, or opened exclusively), so trying again later can
    // succeed. It keeps the number the program has always seen for it.
    enum class Busy { No, Yes };
    // What failed: the statement, which the engine refused for what it says or the
    // values it was given (a key taken, a text too long, a check or a trigger that
    // turned the row away), leaving the connection and its transaction as they were
    // before it; or anything else (a connection lost, a full disk, a lock not granted,
    // a transaction the engine ended), which the next statement would not escape.
    enum class Scope { Other, Statement };

    Error(long number, QString description, Busy busy = Busy::No, Scope scope = Scope::Other);

    long number() const { return m_number; }
    const QString &description() const { return m_description; }
    Busy busy() const { return m_busy; }
    bool isBusy() const { return m_busy == Busy::Yes; }
    bool isStatementRefused() const { return m_scope == Scope::Statement; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    long m_number;
    Busy m_busy;
    Scope m_scope;
    QString m_description;
    QByteArray m_what;
};

// A file back-end whose name names nothing, while the database stands aside under a
// name that a restore ended before it was done gave it ("<name>.replaced-…"). Its
// description names every such file and says what to do: only a person can give the
// database its name back, and pointing the workstation at another back-end would not.
class SetAsideBackEnd : public Error {
public:
    using Error::Error;
};

// One table from the engines' error codes to the numbers above. The statement text
// settles the few codes whose meaning depends on the kind of statement.
long mapSqliteError(int extendedCode, const QString &message, const QString &sql);
long mapPostgresError(const QByteArray &sqlState, const QString &sql, const QString &message = {});
// Whether the server's message of an undefined object (42704) names an index or a key
// constraint, rather than a type, role, setting or large object.
bool isMissingIndex(const QString &serverMessage);
// Whether an engine's error means that another connection holds the database for now
// (a lock not granted in time, no connection slot free): a busy error.
Error::Busy sqliteBusy(int extendedCode);
Error::Busy postgresBusy(const QByteArray &sqlState);
// Whether an engine's error refuses the statement alone (Error::Scope).
Error::Scope sqliteScope(int extendedCode);
Error::Scope postgresScope(const QByteArray &sqlState);
// The refusal of a text value holding the character 0, which the server cannot store
// and the file back-end would store where no lookup finds it: both refuse it alike.
Error textWithNul();

// The descriptions of the errors mapped above, the same whichever engine raised them,
// each naming what the engine tells of the table, field or value concerned. Tables
// and fields are named as the connection's spellings spell them; names they do not
// know are given in lower case, as the server keeps them, so that both engines say
// the same.
namespace describe {
enum class Kind {
    DuplicateKey,          // table, then the key's fields and their values, in pairs
    TooLong,               // table, width, then the field or the fields it may be
    Required,              // table, field
    RelatedRecordRequired, // the related table, whose record is missing
    RelatedRecordsExist,   // the related table, whose records refer to the row
    NoSuchTable,           // name
    NoSuchField,           // name
    NoSuchIndex,           // name
    TableExists,           // name
    FieldExists,           // name
    RelationExists,        // name
    Syntax,                // the word at which the statement could not be read; none at its end
    UndefinedFunction,     // name
    NotOfItsType,          // value, the type's word ("number", "date")
    OutOfRange,
    Locked,
};
QString text(Kind kind, const QStringList &details = {}, const NameSpellings &names = {});
// The table a statement writes to (INSERT, UPDATE, DELETE); empty for other statements.
QString targetTable(const QString &sql);
// The word of the statement at a character offset, for a syntax error.
QString wordAt(const QString &sql, qsizetype offset);
}

}
