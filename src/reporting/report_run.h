#pragma once

#include "report_definition.h"
#include "report_bands.h"
#include "report_columns.h"
#include "name_spellings.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

namespace db {
class Connection;
}
namespace rpt {
class Preview;
class Report;
}

namespace reporting {

// The columns of a tbl_report row that running a report reads.
struct ReportDefinition {
    QString repTitle;
    QString repType;
    QVariant repBuildString;
    QVariant repSQL;
    bool repPrompt = false;
    QVariant repGroupBy;
    bool repGroupByFirst = false;
    bool repShowCalcHeads = false;
    QVariant repSortBy;
    QString repDevice;
    double repMarginLeft = 0, repMarginRight = 0, repMarginTop = 0, repMarginBottom = 0;
    int repOrientation = 0;
    int repPaperSize = 1;
    // Codes of the preview component; a Null one is not applied.
    std::optional<int> repPaperBin, repDuplex, repTrueType, repPrintQuality, repColorMode;
};

// Reads the definition of that title. Throws db::Error when there is none, or when
// its type, a margin or the orientation is Null.
ReportDefinition readReportDefinition(db::Connection &connection, const QString &title);

enum class ReportKind { Stored, CustomSql, PurchaseOrder, Ticket, Unknown };
// "SINGLE" and "JOIN" run alike; the type is compared without regard to case.
ReportKind reportKindOf(const QString &repType);

// A definition that cannot be run ("Report definition is incomplete!").
class IncompleteDefinition : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a run of a report is built from, prepared once when the report is opened.
struct PreparedReport {
    ReportKind kind = ReportKind::Unknown;
    QString repTitle;
    QString repType;
    FieldMatrix fieldMatrix;
    QString reportSQL; // without WHERE and ORDER BY
    QString reportBaseTable;
    QString reportJoinTable;
    QString reportOrderBy;
    QString repGroupBy;
    bool repShowCalcHeads = false;
    bool repGroupByFirst = false;
    bool repPrompt = false;
    QString documentName;
};

// Prepares a definition of a known type; the number is the purchase order's or the
// ticket's and is ignored by the other types. Throws IncompleteDefinition.
PreparedReport prepareReport(const ReportDefinition &definition, const QString &idNumber);

// The filter rows (field::type::operator::value) of a joined report, each field named
// with its table: the filter dialog encodes the bare field, which leaves a field both
// tables have, such as the key they are joined on, ambiguous to the back-end. A field
// is the base table's when that table has it, the joined table's otherwise; a report
// without a joined table keeps its rows as they are.
QStringList qualifyFilterFields(const QStringList &rows, const PreparedReport &prepared,
                                const std::function<bool(const QString &table, const QString &field)> &hasField);

// The query a run of a stored or custom-SQL report reads: the stored SELECT, the
// filter's WHERE and the ORDER BY; custom SQL runs as it is.
QString recordSourceOf(const PreparedReport &prepared, const QString &filterWhere);

// Gives the preview the definition's margins and orientation, and its printer with
// its paper size, bin, duplex, TrueType, quality and colour codes when that printer is
// there (an empty name is the workstation's default printer); a missing printer keeps
// the preview's own printer and codes.
void applyPageSetup(rpt::Preview &preview, const ReportDefinition &definition);
// Clears the report and gives it the default font and the preview's page: paper,
// margins and the usable width between the margins.
void startReport(rpt::Report &report, const rpt::Preview &preview);

enum class BuildResult { Built, NoFields, NoColumns };

struct RunInputs {
    QString connectionString;
    db::NameSpellings nameSpellings;
    // The seconds the report's query may run on a server; 0 for the default.
    int queryTimeLimit = 0;
    QString filterWhere;
    std::function<QString(const QString &table, const QString &field)> caption;
    int detailFontSize = 6;
    QImage companyLogo;
    QDateTime printedAt;
};

// Builds a stored or custom-SQL report into a report whose layout is set: its data
// source, the column model (kept across runs in `model`) and every band. NoFields:
// the query has no fields, the model is left as it was and, when it holds columns
// of an earlier run, the report is still laid out from them; NoColumns: there is
// nothing to lay out. Throws db::Error or std::runtime_error on a fault of the query
// or the model.
BuildResult buildUserReport(rpt::Report &report, const PreparedReport &prepared, ColumnModel &model,
                            const RunInputs &inputs);

}
