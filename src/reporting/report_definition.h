#pragma once

#include <QString>

#include <array>
#include <stdexcept>
#include <vector>

namespace reporting {

// The aggregate codes of a stored query: 2 "Avg" to 8 "Var".
QString aggregateName(int code);

// The fields of a stored query with the aggregates recorded for each: column i
// holds the field as the select list writes it (row 1) and "1" or "0" in rows 2
// to 8 for the aggregate codes.
class FieldMatrix {
public:
    int columnCount() const { return int(m_columns.size()); }
    // Row 1: the field; rows 2 to 8: "1" or "0". Empty for anything outside.
    QString at(int row, int column) const;
    QString field(int column) const { return at(1, column); }
    bool hasAggregate(int column, int code) const { return at(code, column) == QLatin1String("1"); }

    void addField(const QString &field);
    void setAggregate(int column, int code);

private:
    std::vector<std::array<QString, 9>> m_columns;
};

// A stored query that cannot be read; the running report shows its own message.
class BuildStringError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParsedBuildString {
    QString query;
    QString baseTable;
    QString joinedTable;
    FieldMatrix fieldMatrix;
};

// Reads a stored query: "SELECT " fields " FROM " source, then for each ticked
// aggregate "::" field "||" code. Throws BuildStringError when the query part lacks
// " FROM " or "SELECT", an entry is empty, an entry naming a selected field has no
// code, or a code is not a whole number from 1 to 8.
ParsedBuildString parseBuildString(const QString &buildString);

// Writes a stored query in the form parseBuildString reads: "SELECT " and the fields
// of the matrix joined by ", ", " FROM " and the FROM clause, then "::" field "||"
// code for every aggregate recorded, codes rising within a field. Throws
// BuildStringError when there is no field or no FROM clause, or when a field would
// not read back as the same one field (it holds a blank, a comma, "::" or "||"), so
// that a stored query never reads back as another one.
QString writeBuildString(const FieldMatrix &fields, const QString &fromClause);

}
