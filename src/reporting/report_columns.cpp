/*
 * Works out which columns a report prints, where each comes from, and how it is formatted and
 * sized. buildColumnModel pairs two lists by position: the select list gives table and role, and
 * the data source gives name, type and size. Both passes skip the grouping field, which keeps
 * their indexes in step. Stored aggregates are then attached by field name, and fitRow narrows the
 * primary and the joined row separately, because they are printed on different lines. Flags and
 * master field are set in the model along the way, the columns at the end.
 */
#include "report_columns.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace reporting {

namespace {

// The second word after a keyword: the text after it, split at blanks; the keyword
// is followed by a blank, so the first piece is empty.
QString wordAfter(const QString &sql, const QString &keyword)
{
    const qsizetype at = sql.indexOf(keyword, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // After "FROM" the text " orders WHERE x" splits into "", "orders", "WHERE" and "x", so index
    // 1 is the name. value() gives an empty string when there is no such piece.
    return sql.mid(at + keyword.size()).split(QLatin1Char(' ')).value(1).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}

QString displayFormatOf(int adoType)
{
    switch (adoType) {
    case 11:
        return QStringLiteral("Yes/No");
    case 6:
        return QStringLiteral("Currency");
    case 5:
    case 3:
        return QStringLiteral("General Number");
    case 7:
        return QStringLiteral("Short Date");
    default:
        return {};
    }
}

void fitRow(std::vector<ReportColumn> &columns, bool joinRow, double excess)
{
    std::vector<ReportColumn *> eligible;
    for (ReportColumn &column : columns) {
        if (column.isJoin() == joinRow)
            eligible.push_back(&column);
    }
    // Size and width change together, so that width stays size x 120 while the excess falls by the
    // same 120.
    auto shrink = [&excess](ReportColumn &column) {
        --column.size;
        column.width -= TwipsPerSizeUnit;
        excess -= TwipsPerSizeUnit;
    };
    // Phase 1: one unit at a time, column by column, none below 10.
    bool shrunk = true;
    // The flag ends the loop once every column is down to 10, when the excess could no longer
    // fall. Sizes 12 and 11 with an excess of 300 become 11 and 10, leaving 60, and then 10 and
    // 10, overshooting by 60.
    while (excess > 0 && shrunk) {
        shrunk = false;
        for (ReportColumn *column : eligible) {
            if (column->size > 10) {
                shrink(*column);
                shrunk = true;
                if (excess <= 0)
                    return;
            }
        }
    }
    // Phase 2: whole passes over every column, as long as each keeps a unit.
    while (excess > 0 && !eligible.empty()) {
        // Tested before the pass begins, so a pass either takes one unit from every column or does
        // not start; otherwise a column could reach zero width.
        for (const ReportColumn *column : eligible) {
            if (column->size <= 1)
                return;
        }
        for (ReportColumn *column : eligible)
            shrink(*column);
    }
}

bool buildColumnModel(const ColumnSource &source, ColumnModel &model)
{
    if (source.fields.empty())
        return false;
    const bool grouped = !source.repGroupBy.isEmpty();
    // The grouping field is printed as the group's head, not as a column, so it takes no place in
    // the model.
    const int count = int(source.fields.size()) - (grouped ? 1 : 0);
    if (count <= 0)
        throw std::runtime_error("The report has no column besides its grouping field.");
    std::vector<ReportColumn> columns(static_cast<size_t>(count));

    const QString &sql = source.sql;
    const QString baseTable = wordAfter(sql, QStringLiteral("FROM"));
    QString joinedTable;
    for (const char *keyword : {"INNER JOIN", "RIGHT JOIN", "LEFT JOIN"}) {
        if (sql.contains(QLatin1String(keyword), Qt::CaseInsensitive)) {
            joinedTable = wordAfter(sql, QLatin1String(keyword));
            break;
        }
    }
    const qsizetype fromAt = sql.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
    // The 7 is the length of "SELECT " with its blank, so the query has to begin with exactly that
    // word.
    QString selectList = fromAt < 0 ? QString() : sql.left(fromAt).mid(7);
    selectList.remove(QLatin1Char(' '));
    const QStringList items = selectList.split(QLatin1Char(','));

    int index = 0;
    for (const QString &item : items) {
        if (index >= count)
            break; // a comma inside a function call of custom SQL gives surplus items
        const qsizetype dot = item.indexOf(QLatin1Char('.'));
        const QString table = dot < 0 ? baseTable : item.left(dot);
        const QString field = dot < 0 ? item : item.mid(dot + 1);
        if (grouped && sameName(field, source.repGroupBy))
            continue;
        ReportColumn &column = columns[size_t(index++)];
        column.tableName = table;
        // A column is joined only if its item names the joined table: with "FROM orders INNER JOIN
        // lines", "lines.qty" is JOIN, while "orders.id" and a bare "qty" are PRIMARY.
        column.role = dot >= 0 && !joinedTable.isEmpty() && sameName(table, joinedTable) ? QStringLiteral("JOIN")
                                                                                          : QStringLiteral("PRIMARY");
        if (column.isJoin())
            model.hasJoinColumns = true;
    }

    double primaryTotal = 0;
    double joinedTotal = 0;
    index = 0;
    for (const rpt::FieldInfo &field : source.fields) {
        if (grouped && sameName(field.name, source.repGroupBy))
            continue;
        // If no field carries the grouping name, there is one more field than places; this keeps
        // the index inside the vector.
        if (index >= count)
            break;
        ReportColumn &column = columns[size_t(index++)];
        column.fieldName = field.name;
        // Calling an empty std::function throws, so an unset caption source is tested first and
        // the field name serves as caption.
        const QString caption = source.caption ? source.caption(column.tableName, column.fieldName) : QString();
        column.caption = caption.isEmpty() ? column.fieldName : caption;
        column.adoType = field.type;
        column.displayFormat = displayFormatOf(field.type);
        // A field of size 255 is cut to 40 units, 4800 twips; one of size 1 is raised to 10, 1200
        // twips.
        column.size = int(std::clamp<long>(field.size, 10, 40));
        column.width = column.size * TwipsPerSizeUnit;
        if (column.isJoin()) {
            joinedTotal += column.width;
        } else {
            primaryTotal += column.width;
            if (model.masterField.isEmpty())
                model.masterField = column.fieldName;
        }
    }

    const bool storedQuery = sameName(source.repType, QStringLiteral("SINGLE")) ||
                             sameName(source.repType, QStringLiteral("JOIN"));
    for (ReportColumn &column : columns) {
        column.aggregate = QStringLiteral("NA");
        if (!storedQuery)
            continue;
        for (int stored = 0; stored < source.fieldMatrix.columnCount(); ++stored) {
            const QString storedField = source.fieldMatrix.field(stored);
            if (!sameName(storedField.mid(storedField.indexOf(QLatin1Char('.')) + 1), column.fieldName))
                continue;
            // A column carries a single aggregate, so with several flags set the highest code
            // wins: 2 and 4 give "Sum", not "Avg".
            for (int code = 2; code <= 8; ++code) {
                if (source.fieldMatrix.hasAggregate(stored, code)) {
                    column.aggregate = aggregateName(code);
                    (column.isJoin() ? model.joinAggregates : model.primaryAggregates) = true;
                }
            }
        }
    }

    // The gaps of all columns are charged to each row, even to one that holds only some of them:
    // five columns cost 80 twips in both.
    const double gapTotal = double(count - 1) * ColumnGap;
    const double primaryNeed = gapTotal + primaryTotal + (model.hasJoinColumns ? PrimaryIndent : 0);
    if (primaryNeed > source.usableWidth)
        fitRow(columns, false, primaryNeed - source.usableWidth);
    if (model.hasJoinColumns) {
        const double joinedNeed = gapTotal + joinedTotal + JoinIndent;
        if (joinedNeed > source.usableWidth)
            fitRow(columns, true, joinedNeed - source.usableWidth);
    }
    model.reportColumns = std::move(columns);
    return true;
}

}
