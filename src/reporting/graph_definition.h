#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A graph definition (a row of tbl_graph) and its query: the category field, the
// aggregate over the calculated-on field, and one source, a table or a join title.
namespace graph {

// What the graph editor has chosen, as the row holds it; fields are references
// "table.field".
struct Choices {
    bool joined = false;
    QString baseTable;
    QString joinTitle;
    QString joinType;
    QString groupBy;
    QString calculation;
    QString calculatedOn;
};

// The graph's query: "SELECT <groupBy>, <calculation>(<calculatedOn>) AS CALCULATION
// FROM <source> GROUP BY <groupBy>". Nothing while the definition is incomplete: no
// source at all, no calculation or field, or a chosen source option whose box is
// empty or names no known join title.
std::optional<QString> buildGraphString(const Choices &choices);

// The calculations a field of that translation type may take, in the order offered,
// and the one preselected: all seven for "Long" and "Currency", otherwise "Count".
QStringList calculationsFor(const QString &fieldType);
QString preselectedCalculation(const QString &fieldType);

// A stored query split as the chart window uses it: the first table after " FROM ",
// everything before " GROUP BY " (where a WHERE clause goes), " GROUP BY " and what
// follows, and the first word after " JOIN " (the joined table) when there is one.
struct QueryParts {
    QString baseTable;
    QString head;
    QString tail;
    QString secondTable;
};
QueryParts splitGraphQuery(const QString &query);

// The display format of the values by the type of the CALCULATION column: money
// "#,##0.00", a double "#,###.##", anything else (a count) "0". The engines type a
// sum, average, maximum or minimum of a money column as a plain number; such an
// aggregate over a field translated as "Currency" is money, as it always was.
QString valueFormat(int columnType, const QString &calculation, const QString &calculatedOnType);

}
