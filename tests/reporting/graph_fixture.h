/*
 * Lets a test put graph rows into the back-end and reach the windows that list, edit and draw
 * them. A test fills in a StoredGraph, hands it to a GraphSession built on its StartUp, then opens
 * the list with a title selected and looks up the chart or editor form by name. What ended up
 * stored is read back as column values, and what was drawn as a map from label to value.
 */
#pragma once

#include "dialect.h"
#include "frm_graphDetail.h"
#include "frm_graphList.h"
#include "frm_teeChart.h"
#include "list_control.h"
#include "list_fixture.h"
#include "reporting_fixture.h"
#include "recordset.h"
#include "reporting_windows.h"
#include "stock_graphs.h"
#include "window_registry.h"

#include <QMap>
#include <QTest>
#include <QVariantList>

// A graph row as the tests store it; the query is what the editor would build.
struct StoredGraph {
    QString title;
    QString category = QStringLiteral("Inventory");
    QString chartType = QStringLiteral("Bar");
    // Without a buildString, groupBy and calculatedOn are pasted into a query that reads from
    // Computer alone, so both must name columns of that table.
    QString groupBy = QStringLiteral("Computer.compLocation");
    QString calculation = QStringLiteral("Count");
    QString calculatedOn = QStringLiteral("Computer.compTag");
    // Left empty, store() composes the query from the three fields above; any other text except
    // "-" is stored as given.
    QString buildString; // "-" for Null
    QString owner;       // empty for Null
    // Written to graphEditWarning as 1 or 0.
    bool builtIn = false;
    bool prompt = false;
};

// A session logged in as guest (every right) on the sample back-end with the graph
// windows registered.
struct GraphSession {
    explicit GraphSession(StartUp &s) : s(s)
    {
        logInAsGuest(s);
        addStockGraphs(s.backEndConnection());
        reporting::registerWindows(*s.session);
    }

    void store(const StoredGraph &g)
    {
        // Empty text becomes an unquoted NULL, so a StoredGraph cannot store an empty string.
        const auto text = [](const QString &t) { return t.isEmpty() ? QStringLiteral("NULL") : db::Dialect::textLiteral(t); };
        // With the default fields this gives SELECT Computer.compLocation, Count(Computer.compTag)
        // AS CALCULATION FROM Computer GROUP BY Computer.compLocation. For "-" the query stays
        // empty, which text() then turns into NULL.
        const QString query = g.buildString == QLatin1String("-")
                                  ? QString()
                                  : !g.buildString.isEmpty()
                                        ? g.buildString
                                        : QStringLiteral("SELECT %1, %2(%3) AS CALCULATION FROM Computer GROUP BY %1")
                                              .arg(g.groupBy, g.calculation, g.calculatedOn);
        // The first arg call fills %1 to %9; the second fills the marker left over, %10, with the
        // query.
        s.backEnd(QStringLiteral("INSERT INTO tbl_graph (graphTitle, graphCategory, graphType, graphBaseTable, "
                                 "graphChartType, graphOwner, graphEditWarning, graphPrompt, graphColorEach, "
                                 "graphCalculatedOn, graphCalculation, graphGroupBy, graphBuildString) VALUES "
                                 "(%1, %2, 'SINGLE', 'Computer', %3, %4, %5, %6, 1, %7, %8, %9, %10)")
                      .arg(text(g.title), text(g.category), text(g.chartType), text(g.owner), g.builtIn ? "1" : "0",
                           g.prompt ? "1" : "0", text(g.calculatedOn), text(g.calculation), text(g.groupBy))
                      .arg(text(query)));
    }

    reporting::frm_graphList &list(const QString &selected = QString())
    {
        s.session->openWindow(QStringLiteral("frm_graphList"));
        auto *w = qobject_cast<reporting::frm_graphList *>(ctl::findForm(QStringLiteral("frm_graphList")));
        // The method returns a reference, so a missing window has to end the run here instead of
        // being reported as null.
        if (!w)
            qFatal("the graph list did not open");
        select(*w, selected);
        return *w;
    }

    static void select(reporting::frm_graphList &w, const QString &title)
    {
        // An empty title selects row -1 without searching the list.
        w.ctList1->setSelectedRow(title.isEmpty() ? -1 : w.ctList1->findRow(title, -1, 1, false, true));
    }

    // Null when the form found is not of this type, so check the result before using it.
    static reporting::frm_teeChart *chart()
    {
        return qobject_cast<reporting::frm_teeChart *>(ctl::findForm(QStringLiteral("frm_teeChart")));
    }

    static reporting::frm_graphDetail *editor()
    {
        return qobject_cast<reporting::frm_graphDetail *>(ctl::findForm(QStringLiteral("frm_graphDetail")));
    }

    // The stored values of a graph's columns; empty when there is no such graph.
    QVariantList graph(const QString &title, const QString &columns)
    {
        return storedRow(s.backEndConnection(), QStringLiteral("tbl_graph"), QStringLiteral("graphTitle"), title, columns);
    }

    // Held by reference: the StartUp must outlive this object.
    StartUp &s;
    GraphWindowsGuard closeAfter;
};

// The points of the drawn series by label.
inline QMap<QString, double> drawnPoints(const chart::Chart &c)
{
    // Sorted by label, so the drawn order is lost. A repeated label keeps its last value: IT with
    // 2, then IT with 5, leaves one entry of 5, so compare pointCount() where duplicates matter.
    QMap<QString, double> points;
    for (int i = 0; i < c.pointCount(); ++i)
        points.insert(c.point(i).label, c.point(i).value);
    return points;
}
