/*
 * Converts between a field matrix and the single text that stores a report's query: the SQL,
 * followed by one "::field||code" entry for each aggregate, as in "SELECT t.a, t.b FROM
 * t::t.b||4". Reading fills the matrix from the select list first, because an entry can only flag
 * a field that is already there. Both directions throw BuildStringError instead of returning a
 * partial result.
 */
#include "report_definition.h"

#include <QStringList>

namespace reporting {

QString aggregateName(int code)
{
    static const char *const names[] = {"Avg", "Count", "Sum", "Max", "Min", "StDev", "Var"};
    // Codes start at 2, so 4 picks names[2], "Sum". Any code outside 2 to 8 gives an empty name.
    return code >= 2 && code <= 8 ? QLatin1String(names[code - 2]) : QString();
}

QString FieldMatrix::at(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 1 || row > 8)
        return {};
    // Each column has nine slots and slot 0 stays unused, so row numbers serve as indexes without
    // an offset.
    return m_columns[size_t(column)][size_t(row)];
}

void FieldMatrix::addField(const QString &field)
{
    std::array<QString, 9> column;
    column[1] = field;
    for (int row = 2; row <= 8; ++row)
        column[size_t(row)] = QStringLiteral("0");
    m_columns.push_back(column);
}

void FieldMatrix::setAggregate(int column, int code)
{
    // Row 1 holds the field itself, so only the aggregate rows take a flag.
    if (column >= 0 && column < columnCount() && code >= 2 && code <= 8)
        m_columns[size_t(column)][size_t(code)] = QStringLiteral("1");
}

namespace {

QString firstWordAfter(const QString &text, QLatin1String separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {};
    const QString rest = text.mid(at + separator.size()).trimmed();
    // When the word ends the text, indexOf gives -1, and left(-1) returns the whole string, so the
    // last word is still found.
    return rest.left(rest.indexOf(QLatin1Char(' '))).trimmed();
}

}

ParsedBuildString parseBuildString(const QString &buildString)
{
    const QLatin1String from(" FROM ");
    const QLatin1String select("SELECT");
    const QStringList parts = buildString.split(QStringLiteral("::"));
    const QString &queryPart = parts.first();

    ParsedBuildString parsed;
    parsed.query = queryPart.trimmed();
    const qsizetype fromAt = queryPart.indexOf(from);
    if (fromAt < 0)
        throw BuildStringError("The stored query has no FROM.");
    parsed.baseTable = firstWordAfter(queryPart, from);
    parsed.joinedTable = firstWordAfter(queryPart, QLatin1String(" JOIN "));

    // Commas are turned into blanks before the list is split at blanks, so "t.a,t.b" and "t.a,
    // t.b" read alike. A name containing a blank would come out as two fields.
    QStringList pieces = queryPart.left(fromAt).split(QLatin1Char(','));
    for (QString &piece : pieces)
        piece = piece.trimmed();
    const QString selectList = pieces.join(QLatin1Char(' '));
    const qsizetype selectAt = selectList.indexOf(select);
    if (selectAt < 0)
        throw BuildStringError("The stored query has no SELECT.");
    const QStringList fields =
        selectList.mid(selectAt + select.size()).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &field : fields)
        parsed.fieldMatrix.addField(field);

    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &entry = parts[i];
        if (entry.isEmpty())
            throw BuildStringError("The stored query has an empty aggregate entry.");
        const qsizetype bar = entry.indexOf(QStringLiteral("||"));
        const QString field = bar < 0 ? entry : entry.left(bar);
        std::vector<int> columns;
        // A field may be selected more than once; every matching column is collected and gets the
        // flag.
        for (int column = 0; column < parsed.fieldMatrix.columnCount(); ++column) {
            if (parsed.fieldMatrix.field(column).compare(field, Qt::CaseInsensitive) == 0)
                columns.push_back(column);
        }
        // An entry without a code is an error only when it names a selected field; for an unknown
        // field it is ignored.
        if (bar < 0) {
            if (!columns.empty())
                throw BuildStringError("An aggregate entry of the stored query has no code.");
            continue;
        }
        bool ok = false;
        const int code = entry.mid(bar + 2).toInt(&ok);
        // Code 1 is accepted but has no effect, since setAggregate takes only 2 to 8. The code is
        // checked even when no column matches the entry.
        if (!ok || code < 1 || code > 8)
            throw BuildStringError("An aggregate entry of the stored query has a code that is not 1 to 8.");
        for (int column : columns)
            parsed.fieldMatrix.setAggregate(column, code);
    }
    return parsed;
}

QString writeBuildString(const FieldMatrix &fields, const QString &fromClause)
{
    if (fields.columnCount() == 0)
        throw BuildStringError("The report has no field.");
    if (fromClause.trimmed().isEmpty())
        throw BuildStringError("The report has no source table.");
    QStringList selected;
    QString aggregates;
    for (int column = 0; column < fields.columnCount(); ++column) {
        const QString field = fields.field(column);
        // These are the separators parseBuildString cuts at; a field containing one would be read
        // back as something else, so it is refused before anything is stored.
        for (const char *breaks : {" ", ",", "::", "||"}) {
            if (field.isEmpty() || field.contains(QLatin1String(breaks)))
                throw BuildStringError(QStringLiteral("The field \"%1\" cannot be stored in a report.").arg(field).toStdString());
        }
        selected << field;
        // Each flag gets its own entry, in code order, so a field with both Avg and Sum adds
        // "::t.b||2::t.b||4".
        for (int code = 2; code <= 8; ++code) {
            if (fields.hasAggregate(column, code))
                aggregates += QStringLiteral("::") + field + QStringLiteral("||") + QString::number(code);
        }
    }
    return QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + fromClause
           + aggregates;
}

}
