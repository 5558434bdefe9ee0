#pragma once

#include <QString>

// Making back-ends: the installed templates, the local settings file, a server
// back-end, and moving a file back-end's rows to a server. Every function either
// completes or leaves nothing behind, and reports failure as db::Error.
namespace schema {

// A new SQLite back-end file at the current version, with sample data or without,
// and the stock reports and graphs of the reports folder beside the default-columns
// file. Refuses a path that exists.
void createFileBackEnd(const QString &path, const QString &defaultColumnsPath, bool withSampleData);

// A new, empty local settings file (tbl_local and tbl_formLayout). Refuses a path that exists.
void createLocalFile(const QString &path);

// The back-end tables and their first rows (the stock definitions as above) in an
// empty PostgreSQL database.
void createServerBackEnd(const QString &connectionString, const QString &defaultColumnsPath);

// Makes the tables in an empty PostgreSQL database and copies every row of the
// SQLite back-end into them.
void copyFileBackEndToServer(const QString &path, const QString &connectionString);

}
