/*
 * Turns the graph editor's choices into one aggregate query, and takes a stored query apart again
 * for display. Nothing keeps state: one function composes the text, another cuts it at keywords
 * that have a blank on either side, and the rest choose calculations and number formats by
 * comparing type names without regard to case.
 */
#include "graph_definition.h"

#include "bas_reports.h"
#include "types.h"

namespace graph {

namespace {

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The first word of a text, up to a blank.
QString firstWord(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

}

std::optional<QString> buildGraphString(const Choices &c)
{
    if (c.baseTable.isEmpty() && c.joinTitle.isEmpty())
        return std::nullopt;
    if (c.calculation.isEmpty() || c.groupBy.isEmpty() || c.calculatedOn.isEmpty())
        return std::nullopt;
    // The option chosen decides the source; its own box must name one.
    const QString source = c.joined ? bas_reports::joinedFrom(c.joinTitle, c.joinType) : c.baseTable;
    // Stops a definition whose chosen option names no source although the other box is filled:
    // joined with only a base table passes the first check and ends here.
    if (source.isEmpty())
        return std::nullopt;
    return QStringLiteral("SELECT ") + c.groupBy + QStringLiteral(", ") + c.calculation + QLatin1Char('(')
           + c.calculatedOn + QStringLiteral(") AS CALCULATION FROM ") + source + QStringLiteral(" GROUP BY ")
           + c.groupBy;
}

QStringList calculationsFor(const QString &fieldType)
{
    if (same(fieldType, "Long") || same(fieldType, "Currency"))
        return {QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("Sum"), QStringLiteral("Max"),
                QStringLiteral("Min"), QStringLiteral("StDev"), QStringLiteral("Var")};
    return {QStringLiteral("Count")};
}

QString preselectedCalculation(const QString &fieldType)
{
    return calculationsFor(fieldType).size() > 1 ? QStringLiteral("Sum") : QStringLiteral("Count");
}

QueryParts splitGraphQuery(const QString &query)
{
    QueryParts parts;
    const QString from = QStringLiteral(" FROM ");
    const qsizetype fromAt = query.indexOf(from, 0, Qt::CaseInsensitive);
    if (fromAt >= 0)
        parts.baseTable = firstWord(query.mid(fromAt + from.size()));
    const QString groupBy = QStringLiteral(" GROUP BY ");
    const qsizetype groupAt = query.indexOf(groupBy, 0, Qt::CaseInsensitive);
    parts.head = groupAt < 0 ? query : query.left(groupAt);
    // The tail keeps its leading blank, so a condition can go between the two parts. " FROM a
    // GROUP BY a.x" ends the head after "a"; an ungrouped query is all head.
    parts.tail = groupAt < 0 ? QString() : query.mid(groupAt);
    const QString join = QStringLiteral(" JOIN ");
    const qsizetype joinAt = query.indexOf(join);
    if (joinAt >= 0)
        parts.secondTable = firstWord(query.mid(joinAt + join.size()));
    return parts;
}

QString valueFormat(int columnType, const QString &calculation, const QString &calculatedOnType)
{
    const bool keepsMoney = same(calculation, "Sum") || same(calculation, "Avg") || same(calculation, "Max")
                            || same(calculation, "Min");
    // Count is left out of keepsMoney on purpose: counting a "Currency" field gives a number of
    // rows, so an integer result falls through to "0".
    if (columnType == db::adType::Currency || (keepsMoney && same(calculatedOnType, "Currency")))
        return QStringLiteral("#,##0.00");
    if (columnType == db::adType::Double)
        return QStringLiteral("#,###.##");
    return QStringLiteral("0");
}

}
