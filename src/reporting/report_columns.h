#pragma once

#include "report_definition.h"
#include "data_source.h"

#include <QString>

#include <functional>
#include <vector>

namespace reporting {

// One printed column of a user-defined report.
struct ReportColumn {
    QString fieldName;
    int adoType = 0;
    int size = 0;          // character units, 10 to 40 before fitting
    QString displayFormat; // empty: the report's default
    int width = 0;         // twips: size x 120
    QString caption;
    QString tableName; // empty when the select list gave this column no item
    QString role;      // "PRIMARY", "JOIN" or empty (counts as primary)
    QString aggregate; // "Avg" … "Var", or "NA"

    bool isJoin() const { return role.compare(QLatin1String("JOIN"), Qt::CaseInsensitive) == 0; }
    bool hasAggregate() const { return aggregate != QLatin1String("NA"); }
};

// The column model and the flags the band builders read beside it. The flags and
// the master field only ever go from cleared to set while the preview is open.
struct ColumnModel {
    std::vector<ReportColumn> reportColumns;
    QString masterField;
    bool hasJoinColumns = false;
    bool joinAggregates = false;
    bool primaryAggregates = false;
};

constexpr int TwipsPerSizeUnit = 120;
constexpr int ColumnGap = 20;
constexpr int PrimaryIndent = 360;
constexpr int JoinIndent = 720;

// What a column model is built from.
struct ColumnSource {
    std::vector<rpt::FieldInfo> fields; // as the data source reports them
    QString sql;                        // the query in use
    QString repType;
    QString repGroupBy;      // empty when the report is not grouped
    FieldMatrix fieldMatrix; // "SINGLE" and "JOIN" reports
    double usableWidth = 0;  // twips
    // The caption of a table's field; empty when it has none.
    std::function<QString(const QString &table, const QString &field)> caption;
};

// The display format of a field type: "Yes/No", "Currency", "General Number",
// "Short Date" or empty.
QString displayFormatOf(int adoType);

// Builds the column model from the fields of the query and fits it between the
// margins. Returns false, leaving the model as it was, when there are no fields.
// Throws std::runtime_error when the only field is the grouping field. Items of the
// select list beyond the last column (a comma inside a function call of custom SQL)
// are ignored.
bool buildColumnModel(const ColumnSource &source, ColumnModel &model);

// Narrows the columns of one row (the joined or the primary ones) by the excess, in
// twips: first every column in turn down to 10 units, then whole passes over every
// column. A column never goes below one unit: when a pass cannot be made, the row
// stays as wide as it is.
void fitRow(std::vector<ReportColumn> &columns, bool joinRow, double excess);

}
