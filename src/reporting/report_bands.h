#pragma once

#include "report_columns.h"

#include <QDateTime>
#include <QImage>
#include <QString>

namespace rpt {
class Report;
}

namespace reporting {

// What the bands of a user-defined report are built from besides the column model.
struct BandSettings {
    QString repTitle;
    QString repGroupBy; // empty when the report is not grouped
    bool repShowCalcHeads = false;
    bool repGroupByFirst = false;
    QString reportJoinTable; // empty for a single-table or custom-SQL report
    int detailFontSize = 6;
    QImage companyLogo; // null when no logo is loaded
    QDateTime printedAt;
};

// Adds every generated section of a user-defined report to a cleared report whose
// layout width is set: header, totals, column headings, page footer, detail and the
// two groups, the group added first enclosing the other.
void generateParsedReport(rpt::Report &report, const ColumnModel &model, const BandSettings &settings);

// The page footer's left text: "Printed on " and the moment in the general format.
QString printedOnText(const QDateTime &moment);

}
