#pragma once

#include <QString>
#include <QStringList>

// Making back-ends: the installed templates, the local settings file, a server
// back-end, and moving a file back-end's rows to a server. Every function either
// completes or leaves nothing behind, and reports failure as db::Error.
namespace schema {

// A new SQLite back-end file at the current version, with sample data or without,
// and the stock reports and graphs of the reports folder beside the default-columns
// file. Refuses a path that exists.
void createFileBackEnd(const QString &path, const QString &defaultColumnsPath, bool withSampleData);

// The mode bits by which every other account may use a file. The local settings
// file, which holds the server login's password, never has them, nor has a back-end
// the wizard makes, which holds every user's password and record.
constexpr unsigned OtherAccountsMode = 07;

// A new, empty local settings file (tbl_local and tbl_formLayout), readable by its
// owner and group only. Refuses a path that exists.
void createLocalFile(const QString &path);

// Whether the local settings file at path is damaged: it is there for this
// workstation to read and write, but no settings table can be read from it (not a
// database, a damaged one, or one without tbl_local). A missing file, one this
// workstation may not use, or one another program holds, is not damaged.
bool isDamagedLocalFile(const QString &path);

// Renames a damaged local settings file to "<name>.damaged-<yyyyMMdd-HHmmss>" beside it,
// so that a new one can take its place and nothing is lost; returns the new name.
QString setDamagedLocalFileAside(const QString &path);

// The back-end tables and their first rows (the stock definitions as above) in an
// empty PostgreSQL database, with the role a query of a report runs under
// (db::Connection::prepareUserQueries), which the login must be allowed to make.
void createServerBackEnd(const QString &connectionString, const QString &defaultColumnsPath);

// Makes the tables in an empty PostgreSQL database and copies every row of the
// SQLite back-end into them; the role of report queries as above.
void copyFileBackEndToServer(const QString &path, const QString &connectionString);

// Makes or repairs the role of report queries in an existing PostgreSQL back-end.
void prepareServerForReports(const QString &connectionString);

// Reserves the server's advisory locks in an existing PostgreSQL back-end for the
// workstations' logins named (db::Connection::reserveLocks); the connection is a
// superuser's.
void reserveServerLocks(const QString &connectionString, const QStringList &logins);

// Gives another login of the server what a workstation needs of a PostgreSQL
// back-end made by create-server: reading and writing the program's tables and
// numberings (also those an upgrade by the tables' owner makes later) and running
// the queries of reports. The connection is an administrator's (a superuser, or a
// login that may grant all of it); everything is granted or nothing.
void grantWorkstationLogin(const QString &connectionString, const QString &login);

}
