/*
 * Lays out the sections of a user-defined report from a column model that has already been fitted
 * to the page. generateParsedReport takes one Bands object through a fixed series of steps, which
 * read the model and the settings and write only to the report. Each row is built by walking the
 * model's columns and moving x on by width plus gap, so a value, its heading and its aggregate
 * share a left edge. The footer steps find their group by name, so each must run after the header
 * step that adds it.
 */
#include "report_bands.h"

#include "bindings.h"
#include "report.h"

#include <QLocale>

#include <cmath>

namespace reporting {

namespace {

const Qt::Alignment RightCentred = Qt::AlignRight | Qt::AlignVCenter;

// The number is the column's index in the whole model, with skipped columns counted too. "lblFld
// 2" and "Fld 2" therefore belong to the same column even when column 1 is in the other row.
QString indexed(const char *prefix, size_t index)
{
    return QLatin1String(prefix) + QLatin1Char(' ') + QString::number(index);
}

// Keeps references to the report, the model and the settings, so all three must outlive it. The
// layout width is copied on construction; changing it afterwards has no effect on the bands.
class Bands {
public:
    Bands(rpt::Report &report, const ColumnModel &model, const BandSettings &settings)
        : m_report(report), m_model(model), m_s(settings), m_w(report.layout.width)
    {
    }

    void addReportHeader()
    {
        rpt::Section &header = m_report.section(rpt::Report::Header);
        header.height = 720;
        header.visible = true;
        header.backColor = QColor(200, 200, 200);
        double left = 0;
        // A logo takes the first 1800 twips and the title gets what is left of the width; without
        // one the title spans the whole line.
        if (!m_s.companyLogo.isNull()) {
            rpt::Field &logo = header.add(QStringLiteral("fLogo"), QStringLiteral("txt_logo"), 0, 0, 1800, 100);
            logo.canGrow = true;
            logo.picture = m_s.companyLogo;
            left = logo.width;
        }
        rpt::Field &title = header.add(QStringLiteral("fTitle"), m_s.repTitle, left, 0, m_w - left, 720);
        title.canGrow = true;
        title.align = RightCentred;
        title.fontSize = 16;
        title.bold = true;
        title.foreColor = QColor(0, 0, 100);
    }

    void addReportFooterTotals()
    {
        // Report totals are printed only for an ungrouped report without joined columns. With a
        // grouping field, addGroupFooter prints the same aggregates under each group instead.
        if (!m_model.primaryAggregates || m_model.hasJoinColumns || !m_s.repGroupBy.isEmpty())
            return;
        rpt::Section &footer = m_report.section(rpt::Report::Footer);
        footer.canGrow = true;
        addAggregates(footer, false, 0, "grp0CalcHead", "grp0Calc");
        footer.height = 200;
        footer.visible = true;
    }

    void addColumnHeaders()
    {
        rpt::Section &header = m_report.section(rpt::Report::PageHeader);
        header.visible = true;
        // This is the size of the report itself. Headings and page footer texts set none of their
        // own, while the title, group heads, values and aggregates do.
        m_report.fontSize = 8;
        // In a joined report the headings describe the primary row only, so they start at the same
        // indent as the fields of addMasterHeader. Joined columns are skipped and get no heading.
        double x = m_model.hasJoinColumns ? PrimaryIndent : 0;
        const rpt::Field *last = nullptr;
        for (size_t i = 0; i < m_model.reportColumns.size(); ++i) {
            const ReportColumn &column = m_model.reportColumns[i];
            if (column.isJoin())
                continue;
            rpt::Field &heading = header.add(indexed("lblFld", i), column.caption, x, 50, column.width, 300);
            heading.format = column.displayFormat;
            heading.align = RightCentred;
            heading.canGrow = true;
            last = &heading;
            x += column.width + ColumnGap;
        }
        // The rule goes just under the headings: they start at 50 and are 300 high, so it lies at
        // 350. With no heading it moves up to 65, and the section shrinks from 450 to 150.
        rpt::Field &rule = header.add(QStringLiteral("FldLine"), QString(), 0, last ? last->height + 50 : 65, m_w, 20);
        drawRule(rule, QColor(100, 100, 100), 50);
        header.height = last ? 450 : 150;
    }

    void addPageFooter()
    {
        rpt::Section &footer = m_report.section(rpt::Report::PageFooter);
        footer.height = 200;
        footer.visible = true;
        // Rounding down keeps both halves at whole twips: a width of 10001 gives 5000 each and
        // leaves one twip unused at the right.
        const double half = std::floor(m_w / 2);
        rpt::Field &left = footer.add(QStringLiteral("FldFtrLeft"), printedOnText(m_s.printedAt), 0, 0, half, 300);
        left.canGrow = true;
        left.calculated = true;
        // This is an expression, not plain text: the quoted parts are literal, and Page and Pages
        // are names the report resolves. It depends on calculated being set below.
        rpt::Field &right = footer.add(QStringLiteral("FldFtrRight"),
                                       QStringLiteral("\"Page \" & Page & \" of \" & Pages"), half, 0, half, 300);
        right.calculated = true;
        right.align = Qt::AlignRight | Qt::AlignTop;
        rpt::Field &rule = footer.add(QStringLiteral("FldLine"), QString(), 0, 0, m_w, 20);
        drawRule(rule, QColor(0, 0, 100), 0);
    }

    void addDetailFields()
    {
        rpt::Section &detail = m_report.section(rpt::Report::Detail);
        detail.height = 150;
        detail.visible = true;
        // In a joined report the detail band repeats for the joined rows and holds joined columns
        // only; the primary ones are printed by addMasterHeader. Otherwise every column belongs
        // here.
        const bool joined = m_model.hasJoinColumns;
        double x = joined ? JoinIndent : 0;
        double lastHeight = 0;
        for (size_t i = 0; i < m_model.reportColumns.size(); ++i) {
            const ReportColumn &column = m_model.reportColumns[i];
            if (joined && !column.isJoin())
                continue;
            rpt::Field &field = detail.add(indexed("Fld", i), column.fieldName, x, 0, column.width, 150);
            field.calculated = true;
            field.format = column.displayFormat;
            field.canGrow = true;
            field.fontSize = m_s.detailFontSize;
            field.align = RightCentred;
            lastHeight = field.height;
            x += column.width + ColumnGap;
        }
        // Fields start at 0, so the last one's height is also its lower edge and the rule lies 50
        // below it, at 200. In a joined report it starts at the indent and is shortened by the
        // same amount, so it still ends at the right margin.
        rpt::Field &rule = detail.add(QStringLiteral("FldLine"), QString(), joined ? JoinIndent : 0, lastHeight + 50,
                                      joined ? m_w - JoinIndent : m_w, 50);
        rule.canGrow = true;
        rule.lineSlant = true;
        rule.borderStyle = 1;
        rule.borderColor = QColor(100, 100, 100);
    }

    void addGroupHeader()
    {
        if (m_s.repGroupBy.isEmpty())
            return;
        rpt::Group &group = m_report.addGroup(QStringLiteral("grp0"), m_s.repGroupBy, true);
        group.keepTogether = true;
        group.header.height = 500;
        group.header.visible = true;
        // The text is the name of the grouping field and is evaluated as an expression, so the
        // head shows the value of each group rather than the name.
        rpt::Field &head = group.header.add(QStringLiteral("Ctlgrp0Head1"), m_s.repGroupBy, 0, 0, m_w, 500);
        head.calculated = true;
        head.fontSize = 12;
        head.bold = true;
        head.align = RightCentred;
        head.opaque = true;
        head.backColor = QColor(150, 150, 220);
        head.marginLeft = 100;
    }

    void addGroupFooter()
    {
        // addGroupHeader adds no group when the report has no grouping field, hence the null
        // check. The remaining conditions match those of the report totals, apart from the
        // grouping.
        rpt::Group *group = m_report.group(QStringLiteral("grp0"));
        if (!group || !m_model.primaryAggregates || m_model.hasJoinColumns)
            return;
        group->footer.height = 200;
        group->footer.visible = true;
        addAggregates(group->footer, false, 0, "grp0CalcHead", "grp0Calc");
    }

    void addMasterHeader()
    {
        if (!m_model.hasJoinColumns)
            return;
        // Grouping on the first primary column makes the primary row a header above its joined
        // rows, instead of repeating it beside each of them.
        rpt::Group &group = m_report.addGroup(QStringLiteral("Grp1"), m_model.masterField, true);
        group.keepTogether = true;
        group.header.height = 150;
        group.header.visible = true;
        double x = PrimaryIndent;
        for (size_t i = 0; i < m_model.reportColumns.size(); ++i) {
            const ReportColumn &column = m_model.reportColumns[i];
            if (column.isJoin())
                continue;
            // Only model column 0 is stretched to the right margin, giving the row a coloured bar.
            // x still advances by the column's own width, so the later fields lie on top of it:
            // with a width of 1200 the next one starts at 360 + 1200 + 20 = 1580.
            const double width = i == 0 ? m_w - PrimaryIndent : column.width;
            rpt::Field &field = group.header.add(indexed("Fld", i), column.fieldName, x, 0, width, 150);
            field.calculated = true;
            field.format = column.displayFormat;
            field.canGrow = true;
            field.fontSize = 8;
            field.align = RightCentred;
            field.opaque = true;
            field.backColor = QColor(200, 200, 220);
            x += column.width + ColumnGap;
        }
    }

    void addMasterFooter()
    {
        rpt::Group *group = m_report.group(QStringLiteral("Grp1"));
        if (!group || !m_model.hasJoinColumns || !m_model.joinAggregates)
            return;
        group->footer.height = 200;
        group->footer.visible = true;
        // Starting at JoinIndent and walking the joined columns repeats the positions of the
        // detail fields, which puts each aggregate under its values.
        addAggregates(group->footer, true, JoinIndent, "grp1CalcHead", "grp1Calc");
    }

private:
    // The aggregate of each column of the row that carries one, under its column;
    // every column of the row moves the position on, aggregated or not.
    void addAggregates(rpt::Section &section, bool joinRow, double x, const char *headPrefix, const char *valuePrefix)
    {
        for (size_t i = 0; i < m_model.reportColumns.size(); ++i) {
            const ReportColumn &column = m_model.reportColumns[i];
            if (column.isJoin() != joinRow)
                continue;
            if (column.hasAggregate()) {
                // The same opening, such as "Sum(", serves two fields. The head completes it with
                // the caption and is printed as it stands; the value completes it with the field
                // name and is calculated. Without heads the value moves up from 150 to 0.
                const QString open = column.aggregate + QLatin1Char('(');
                if (m_s.repShowCalcHeads) {
                    rpt::Field &head = section.add(indexed(headPrefix, i), open + column.caption + QLatin1Char(')'),
                                                   x, 0, column.width, 150);
                    styleAggregate(head, column);
                    head.align = RightCentred;
                }
                rpt::Field &value = section.add(indexed(valuePrefix, i), open + column.fieldName + QLatin1Char(')'),
                                                x, m_s.repShowCalcHeads ? 150 : 0, column.width, 150);
                styleAggregate(value, column);
                value.calculated = true;
            }
            x += column.width + ColumnGap;
        }
    }

    void styleAggregate(rpt::Field &field, const ReportColumn &column) const
    {
        field.format = column.displayFormat;
        field.canGrow = true;
        field.fontSize = m_s.detailFontSize;
        field.bold = true;
    }

    static void drawRule(rpt::Field &rule, const QColor &color, double lineWidth)
    {
        rule.lineSlant = true;
        rule.borderStyle = 1;
        rule.borderColor = color;
        rule.lineWidth = lineWidth;
    }

    rpt::Report &m_report;
    const ColumnModel &m_model;
    const BandSettings &m_s;
    double m_w;
};

}

QString printedOnText(const QDateTime &moment)
{
    const QLocale locale;
    return QStringLiteral("Printed on ") +
           locale.toString(moment, ctl::DateBoxEditor::shortDateFormat(locale) + QLatin1Char(' ') +
                                       ctl::DateBoxEditor::longTimeFormat(locale));
}

void generateParsedReport(rpt::Report &report, const ColumnModel &model, const BandSettings &settings)
{
    Bands bands(report, model, settings);
    bands.addReportHeader();
    bands.addReportFooterTotals();
    bands.addColumnHeaders();
    bands.addPageFooter();
    bands.addDetailFields();
    // The order decides the nesting. With a join table and repGroupByFirst off, the primary row
    // encloses the grouping; otherwise the grouping is outermost. Custom SQL with joined columns
    // has no join table set and so takes the first branch. Within each branch a header must
    // precede its footer.
    if (settings.reportJoinTable.isEmpty() || settings.repGroupByFirst) {
        bands.addGroupHeader();
        bands.addGroupFooter();
        bands.addMasterHeader();
        bands.addMasterFooter();
    } else {
        bands.addMasterHeader();
        bands.addMasterFooter();
        bands.addGroupHeader();
        bands.addGroupFooter();
    }
}

}
