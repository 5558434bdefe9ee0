#pragma once

#include "list_fixture.h"
#include "recordset.h"
#include "stock_definitions.h"

#include <QDir>

// The sample back-end, logged in as a user of every right, with the stock report
// definitions the program ships.
inline void logInWithStockReports(StartUp &s)
{
    logInAsGuest(s);
    db::Recordset rows;
    rows.open(QStringLiteral("SELECT * FROM tbl_report WHERE 1 = 0"), s.session->dbConn, db::adOpenDynamic,
              db::adLockOptimistic);
    schema::importStockDefinitions(rows, QDir(qEnvironmentVariable("CORVANE_HOME")).filePath(
                                             QStringLiteral("reports/tbl_report.txt")));
}
