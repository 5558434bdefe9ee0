#pragma once

#include "error.h"

#include <QString>
#include <QStringList>

// What a server back-end asks of the logins that use it, beyond its tables.
namespace db {

class Connection;

// The server back-end is not set up for the login, so that no query of a report can
// run on it, or the work asked for cannot be done by it: no fault of a query or of
// the data. Its description says why and what the database's administrator runs, and
// is shown as it stands wherever a report's query is refused.
class SetupError : public Error {
public:
    using Error::Error;
};

// The connection of the database's owner or of a superuser is refused before any
// statement runs in the program's schema: another role may make objects there, or
// in the schema of the citext extension, or has made some, which the server could
// run as that login. Its description names the statements that end it.
class UnsafeSchema : public SetupError {
public:
    using SetupError::SetupError;
};

// The database holds the program's tables, but another role than the database's
// owner owns them, so they are no back-end: refused as UnsafeSchema is. Its
// description names the statement that gives the database to their owner, which
// makes them the back-end.
class TablesOfAnotherOwner : public UnsafeSchema {
public:
    using UnsafeSchema::UnsafeSchema;
};

// The server asks for a password that the connection gives nowhere: not in its
// text, nor in PGPASSWORD or the client library's password file, which the client
// library reads by itself. Its description is the client library's; login() is the
// login the server asked it of.
class PasswordNeeded : public Error {
public:
    PasswordNeeded(long number, QString description, QString login)
        : Error(number, std::move(description)), m_login(std::move(login))
    {
    }
    const QString &login() const { return m_login; }

private:
    QString m_login;
};

// What the connection's login has not yet been given of what a workstation needs on
// the server (the program's tables; the locks, where they are reserved), naming the
// login and the command that gives it all; empty when it lacks neither, and always
// for a file. A login refused the reserved locks is told the same by
// Connection::open, as a SetupError.
QString workstationRightsProblem(Connection &connection);

// What other roles than their owners may do, or have done, in the schemas where the
// program's statements run (Engine::schemaRightsProblem), told to a workstation's
// login, with the statements that end it; empty when nothing, and always for a file.
QString schemaRightsProblem(Connection &connection);

// Why a back-end made now on the connection would be refused by the start and every
// later step (Engine::newBackEndProblem), with the statement that ends it; empty when
// nothing, and always for a file.
QString newBackEndProblem(Connection &connection);

// The rights of a login (the connection's own when none is named) beyond what a
// workstation needs, which a report's author could turn against the server:
// "SUPERUSER", "CREATEROLE" (a role that may make roles, including one the login may
// take on), "pg_read_server_files", "pg_write_server_files",
// "pg_execute_server_program". Empty for a file.
QStringList loginRisks(Connection &connection, const QString &login = {});

// Gives another login of the server the reading and writing of the program's own
// tables and the use of their numberings: those of the program's schema that the
// owner of its tables owns. A table or numbering the site keeps in that schema under
// a role of its own gains nothing. Throws when the server gave less, as to a login
// that may not grant them. Nothing for a file.
void grantProgramTables(Connection &connection, const QString &login);

// Makes another login of the server a member of the role of report queries, allowed
// its function. Throws SetupError when that role is not ready.
void grantUserQueries(Connection &connection, const QString &login);

// The server's schema that holds the program's back-end: every session works in it
// alone, whatever the login's search path puts first. In a database that holds no
// back-end yet, the schema the login makes its tables in; empty when there is none,
// and for a file.
QString programSchema(Connection &connection);

// The name of the role of report queries that is the connection's database's own,
// which the database's administrator makes where it is missing (a back-end whose
// function of report queries another role owns keeps that role). Empty for a file.
QString reportRoleName(Connection &connection);

// A name (of a role, a schema, a database) as every text the program prints for an
// administrator holds it: quoted as a statement takes it, and in the Unicode escape
// form (U&"…") where it holds a line break or another control or format
// character, so that no printed line is ended or continued by what it holds.
QString printedName(Connection &connection, const QString &name);

// A text as a word of a shell command printed for an administrator, quoted as the
// shell takes it whole; the placeholder stands in for one that no printed line may
// hold (printedName).
QString shellWord(Connection &connection, const QString &word, const QString &placeholder);

}
