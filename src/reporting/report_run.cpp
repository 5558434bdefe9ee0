/*
 * Takes a report from its row in tbl_report to a laid-out report. The row is read into a
 * definition, which is prepared into a query text plus the settings a run needs; that preparation
 * touches neither the database nor the report. The page setup goes from the definition to the
 * preview and from there to the report, so applyPageSetup has to come before startReport, and
 * startReport before buildUserReport, which takes its column width from the report's layout. No
 * state is kept here between calls: what lasts from run to run is the caller's prepared report and
 * column model.
 */
#include "report_run.h"

#include "report_documents.h"

#include "bas_cvFunctions.h"
#include "connection.h"
#include "error.h"
#include "preview.h"
#include "recordset.h"
#include "report.h"

namespace reporting {

namespace {

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Null, empty and blanks-only all count as not set, so a sort column holding only spaces never
// yields an ORDER BY with nothing after it.
bool isBlank(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

double required(db::Recordset &rs, const char *name)
{
    const QVariant value = rs.value(QLatin1String(name));
    if (value.isNull())
        throw db::Error(94, QStringLiteral("Invalid use of Null"));
    return value.toDouble();
}

// Null stays distinct from 0, so that applyPageSetup can leave that code of the preview alone. A
// fraction is cut off, not rounded: 2.7 gives 2.
std::optional<int> wholeNumber(db::Recordset &rs, const char *name)
{
    const QVariant value = rs.value(QLatin1String(name));
    if (value.isNull())
        return std::nullopt;
    return int(value.toDouble());
}

}

ReportDefinition readReportDefinition(db::Connection &connection, const QString &title)
{
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    rs.open(QStringLiteral("SELECT * FROM tbl_report WHERE(repTitle='") + bas_cvFunctions::fixQuotes(title) +
                QStringLiteral("')"),
            connection, db::adOpenStatic, db::adLockReadOnly);
    ReportDefinition d;
    d.repTitle = rs.value(QStringLiteral("repTitle")).toString();
    const QVariant type = rs.value(QStringLiteral("repType"));
    if (type.isNull())
        throw db::Error(94, QStringLiteral("Invalid use of Null"));
    d.repType = type.toString();
    d.repBuildString = rs.value(QStringLiteral("repBuildString"));
    d.repSQL = rs.value(QStringLiteral("repSQL"));
    d.repPrompt = rs.value(QStringLiteral("repPrompt")).toBool();
    d.repGroupBy = rs.value(QStringLiteral("repGroupBy"));
    d.repGroupByFirst = rs.value(QStringLiteral("repGroupByFirst")).toBool();
    d.repShowCalcHeads = rs.value(QStringLiteral("repShowCalcHeads")).toBool();
    d.repSortBy = rs.value(QStringLiteral("repSortBy"));
    d.repDevice = rs.value(QStringLiteral("repDevice")).toString();
    d.repMarginLeft = required(rs, "repMarginLeft");
    d.repMarginRight = required(rs, "repMarginRight");
    d.repMarginTop = required(rs, "repMarginTop");
    d.repMarginBottom = required(rs, "repMarginBottom");
    d.repOrientation = int(required(rs, "repOrientation"));
    const QVariant paper = rs.value(QStringLiteral("repPaperSize"));
    // Unlike the optional codes below, the paper size is set whenever the printer is found, so a
    // Null needs a value here.
    d.repPaperSize = paper.isNull() ? 1 : paper.toInt();
    d.repPaperBin = wholeNumber(rs, "repPaperBin");
    d.repDuplex = wholeNumber(rs, "repDuplex");
    d.repTrueType = wholeNumber(rs, "repTrueType");
    d.repPrintQuality = wholeNumber(rs, "repPrintQuality");
    d.repColorMode = wholeNumber(rs, "repColorMode");
    rs.close();
    return d;
}

// Blanks around the type are not trimmed: "po" is a purchase order, "PO " is Unknown.
ReportKind reportKindOf(const QString &repType)
{
    if (same(repType, "SINGLE") || same(repType, "JOIN"))
        return ReportKind::Stored;
    if (same(repType, "SQL"))
        return ReportKind::CustomSql;
    if (same(repType, "PO"))
        return ReportKind::PurchaseOrder;
    if (same(repType, "Event"))
        return ReportKind::Ticket;
    return ReportKind::Unknown;
}

PreparedReport prepareReport(const ReportDefinition &definition, const QString &idNumber)
{
    PreparedReport p;
    p.kind = reportKindOf(definition.repType);
    p.repTitle = definition.repTitle;
    p.repType = definition.repType;
    p.documentName = QStringLiteral("Corvane Report");
    switch (p.kind) {
    case ReportKind::Stored: {
        // Only Null is caught here. An empty text goes on to the parser, whose BuildStringError
        // becomes the same IncompleteDefinition, so callers handle one exception for both.
        if (definition.repBuildString.isNull())
            throw IncompleteDefinition("The report has no chosen field.");
        try {
            ParsedBuildString parsed = parseBuildString(definition.repBuildString.toString());
            p.fieldMatrix = std::move(parsed.fieldMatrix);
            p.reportSQL = parsed.query;
            p.reportBaseTable = parsed.baseTable;
            p.reportJoinTable = parsed.joinedTable;
        } catch (const BuildStringError &e) {
            throw IncompleteDefinition(e.what());
        }
        p.repPrompt = definition.repPrompt;
        p.repShowCalcHeads = definition.repShowCalcHeads;
        p.repGroupByFirst = definition.repGroupByFirst;
        if (!isBlank(definition.repGroupBy))
            p.repGroupBy = definition.repGroupBy.toString();
        // The clause brings its own leading blank because recordSourceOf joins the pieces without
        // a separator.
        if (!isBlank(definition.repSortBy))
            p.reportOrderBy = QStringLiteral(" ORDER BY ") + definition.repSortBy.toString();
        break;
    }
    case ReportKind::CustomSql:
        if (definition.repSQL.isNull())
            throw IncompleteDefinition("The report has no SQL.");
        // Each line break becomes a blank so that words on either side stay apart: "SELECT
        // a\r\nFROM b" becomes "SELECT a FROM b". Only the pair is replaced; a lone "\n" stays in
        // the text.
        p.reportSQL = definition.repSQL.toString().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        break;
    case ReportKind::PurchaseOrder:
        p.reportSQL = purchaseOrderQuery(idNumber);
        p.documentName = QStringLiteral("Purchase Order");
        break;
    case ReportKind::Ticket:
        p.reportSQL = ticketQuery(ticketNumberOf(idNumber));
        p.documentName = QStringLiteral("Help Desk Ticket");
        break;
    // Not an error at this point: the result carries the kind Unknown and an empty query, and the
    // caller has to look at the kind.
    case ReportKind::Unknown:
        break;
    }
    return p;
}

void applyPageSetup(rpt::Preview &preview, const ReportDefinition &definition)
{
    preview.marginLeft = definition.repMarginLeft;
    preview.marginRight = definition.repMarginRight;
    preview.marginTop = definition.repMarginTop;
    preview.marginBottom = definition.repMarginBottom;
    preview.setOrientation(definition.repOrientation);
    // The margins and the orientation are set before this step, so they hold even when the printer
    // is missing. The paper size and the codes follow it because they belong to that printer.
    try {
        preview.setDevice(definition.repDevice);
    } catch (const db::Error &) {
        return; // another workstation's printer: the preview keeps its own setup
    }
    preview.setPaperSize(definition.repPaperSize);
    // The pairs hold references, so assigning to the second member in the loop writes straight
    // into the preview.
    const std::pair<const std::optional<int> &, int &> codes[] = {
        {definition.repPaperBin, preview.paperBin},         {definition.repDuplex, preview.duplex},
        {definition.repTrueType, preview.trueType},         {definition.repPrintQuality, preview.printQuality},
        {definition.repColorMode, preview.colorMode},
    };
    for (const auto &[stored, code] : codes)
        if (stored)
            code = *stored;
}

void startReport(rpt::Report &report, const rpt::Preview &preview)
{
    report.clear();
    report.fontName = QStringLiteral("Tahoma");
    report.fontSize = 9;
    report.layout.paperSize = preview.paperSize();
    report.layout.marginLeft = preview.marginLeft;
    report.layout.marginRight = preview.marginRight;
    report.layout.marginTop = preview.marginTop;
    report.layout.marginBottom = preview.marginBottom;
    report.layout.orientation = 0;
    // The width left for columns: a page 12240 wide with side margins of 720 each gives 10800.
    // buildUserReport hands it to the column model as the usable width.
    report.layout.width = preview.pageWidth() - preview.marginLeft - preview.marginRight;
}

QStringList qualifyFilterFields(const QStringList &rows, const PreparedReport &prepared,
                                const std::function<bool(const QString &table, const QString &field)> &hasField)
{
    if (prepared.reportJoinTable.isEmpty())
        return rows;
    QStringList qualified;
    for (const QString &row : rows) {
        // Only the first part is changed and the rest is joined again with the same separator, so
        // a value that itself contains "::" comes through intact. An empty row splits into one
        // empty part, so first() always has something to return.
        QStringList parts = row.split(QStringLiteral("::"));
        const QString field = parts.first();
        // A field that already has a dot counts as qualified and is left alone, so a second pass
        // changes nothing.
        if (!field.isEmpty() && !field.contains(QLatin1Char('.'))) {
            // For a field both tables have, the base table wins. The joined table is the fallback
            // without being asked, so a field neither table has is named with it too.
            const QString &table =
                hasField(prepared.reportBaseTable, field) ? prepared.reportBaseTable : prepared.reportJoinTable;
            parts.first() = table + QLatin1Char('.') + field;
        }
        qualified << parts.join(QStringLiteral("::"));
    }
    return qualified;
}

QString recordSourceOf(const PreparedReport &prepared, const QString &filterWhere)
{
    // Filter and sort order apply to the stored kind alone; for the others a filter passed in is
    // ignored.
    if (prepared.kind != ReportKind::Stored)
        return prepared.reportSQL;
    return prepared.reportSQL + filterWhere + prepared.reportOrderBy;
}

BuildResult buildUserReport(rpt::Report &report, const PreparedReport &prepared, ColumnModel &model,
                            const RunInputs &inputs)
{
    report.connectionString = inputs.connectionString;
    report.nameSpellings = inputs.nameSpellings;
    report.recordSource = recordSourceOf(prepared, inputs.filterWhere);
    // A stored query is text of the report's row as much as a custom one is: both run
    // so that they can only read.
    report.readOnlySource = true;
    report.queryTimeLimit = inputs.queryTimeLimit;

    ColumnSource source;
    // Asked for only now that the connection, the query and its limits are set on the report,
    // since the fields are those of that query.
    source.fields = report.dataFields();
    source.sql = report.recordSource;
    source.repType = prepared.repType;
    source.repGroupBy = prepared.repGroupBy;
    source.fieldMatrix = prepared.fieldMatrix;
    source.usableWidth = report.layout.width;
    source.caption = inputs.caption;
    const bool found = buildColumnModel(source, model);
    // Tested before `found`, so a query without fields and a model without columns give NoColumns.
    // With columns left from an earlier run the bands are still generated, and NoFields is
    // returned at the end.
    if (model.reportColumns.empty())
        return BuildResult::NoColumns;

    BandSettings settings;
    settings.repTitle = prepared.repTitle;
    settings.repGroupBy = prepared.repGroupBy;
    settings.repShowCalcHeads = prepared.repShowCalcHeads;
    settings.repGroupByFirst = prepared.repGroupByFirst;
    settings.reportJoinTable = prepared.reportJoinTable;
    settings.detailFontSize = inputs.detailFontSize;
    settings.companyLogo = inputs.companyLogo;
    settings.printedAt = inputs.printedAt;
    generateParsedReport(report, model, settings);
    return found ? BuildResult::Built : BuildResult::NoFields;
}

}
