#pragma once

#include "connection.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace schema {

// The records of the default-columns file tt.txt, each cut into its fields at every
// "::". The file's last line is never a record (the rule every reader of the file
// keeps). Throws db::Error 53 when the file cannot be read.
std::vector<QStringList> readDefaultColumnsFile(const QString &path);

// The rows a new back-end holds besides its tables: the settings row at the current
// version, the article types, the ticket e-mail template, the field captions from
// the default-columns file and, when a folder of stock definitions is given, the
// stock reports and graphs of its tbl_report.txt and tbl_graph.txt.
void seedBackEnd(db::Connection &connection, const QString &defaultColumnsPath,
                 const QString &stockDefinitionsFolder = QString());

// A few records of every kind, among them the user "guest", who logs on without a
// password and holds every right.
void addSampleData(db::Connection &connection);

}
