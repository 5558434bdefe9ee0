#pragma once

#include "connection.h"
#include "program_services.h"
#include "recordset.h"
#include "stock_definitions.h"
#include "window_registry.h"

#include <QDir>
#include <QWidget>

// The installed stock graphs, as the schema's upgrade imports them, added to a test
// back-end.
inline void addStockGraphs(db::Connection &c)
{
    db::Recordset rows;
    rows.open(QStringLiteral("SELECT * FROM tbl_graph WHERE 1 = 0"), c, db::adOpenDynamic, db::adLockOptimistic);
    schema::importStockDefinitions(rows, QDir(ctl::programFolder()).filePath(QStringLiteral("reports/tbl_graph.txt")));
}

// The chart window and the graph editor live beyond one test's session: they go with it.
inline void closeGraphWindows()
{
    for (const char *name : {"frm_graphDetail", "frm_teeChart"})
        delete ctl::findForm(QLatin1String(name));
}

struct GraphWindowsGuard {
    GraphWindowsGuard() = default;
    GraphWindowsGuard(const GraphWindowsGuard &) = delete;
    GraphWindowsGuard &operator=(const GraphWindowsGuard &) = delete;
    ~GraphWindowsGuard() { closeGraphWindows(); }
};
