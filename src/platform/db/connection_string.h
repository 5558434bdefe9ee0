#pragma once

#include "dialect.h"

#include <QString>

namespace db {

// What a connection string names: the SQLite file or the PostgreSQL server.
struct ConnectionTarget {
    Dialect::Kind kind = Dialect::Kind::Sqlite;
    QString path;     // the SQLite file
    QString conninfo; // libpq connection parameters
};

// Reads the three forms the program writes: "provider=SQLite;Data Source=<path>",
// "driver={PostgreSQL};server=<host>[:port];uid=…;pwd=…;database=…" and a custom
// libpq key=value text or URI. In the first two forms a value in braces may hold ";"
// ("pwd={a;b}"), with "}}" standing for "}". A text is taken for the form it will be
// read in: one the client library reads whole as its own parameters and that names no
// connection as name=value;… pairs is the client library's ("password=se;cret=x
// host=h"), and a URI is one as the client library tells it, its scheme in small
// letters. White space before the text, of any kind, is no part of it; the rest of a
// parameter text or URI is handed to the client library as written, white space at its
// end included (an escaped blank ends a password: "password=Secret\ "). Throws
// err::Provider for anything else; the message never holds the password.
ConnectionTarget parseConnectionString(const QString &connectionString);

// The connection string with each secret ("pwd=", "password=", "sslpassword=", a URI's
// password, or the rest of any value after such a name as its reader reads it: escapes
// taken off, a URI's hosts one list, the options' words as the server parts them) as
// "****", in every form the text may be read in: as name=value;… pairs and as a libpq
// parameter text whichever it is taken for (the other as far as its reader reads it),
// names in any letter case, the names of a URI's query also percent-encoded; read in
// the text as parseConnectionString reads it and hands it on. Every text that shows a
// connection string to a user or writes it to a log goes through this.
QString maskPassword(const QString &connectionString);

// A message about connecting with the connection string, with the password masked
// wherever the message holds it: an echoed connection string shown masked; each quoted
// part (the client library quotes what it could not use) that is a password as written
// or as read, or a piece the client library cut from one at a blank, as "****". A
// password inside another value the client library reads (a host "h password=…", from
// the text, its URI decoding or the environment, PGHOST and the like), or inside a word
// the server reads in its options (options=, PGOPTIONS), makes that value or word secret
// from the password's key on: hidden wherever the message holds it after the key, as
// read or written (another parameter named after the password stays in sight), with each
// piece cut from it (a host or port parted at a comma or the server's last ":", quoted,
// with a socket's name, or after an abstract socket's) and a URI's value still encoded.
// Nothing else is masked: a host, user, address or the placeholder of a command the
// message names that shares letters with a password stays whole.
QString maskPasswordIn(const QString &message, const QString &connectionString);

// A value as a name=value;… connection string holds it: unchanged, or in braces
// ("}" doubled) when it holds ";", "{" or "}" or begins or ends with a blank, which
// the plain form would cut or trim.
QString connectionStringValue(const QString &value);

// The default string of a server back-end: "driver=" + driver + ";server=" + server +
// ";uid=" + uid + ";pwd=" + pwd + ";database=" + database, the login, password and
// database written by connectionStringValue.
QString serverConnectionString(const QString &driver, const QString &server, const QString &uid, const QString &pwd,
                               const QString &database);

}
