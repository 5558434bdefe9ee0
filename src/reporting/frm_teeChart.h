#pragma once

#include "chart.h"
#include "filter_owner.h"
#include "graph_definition.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class QToolButton;
class frm_control;
class frm_listFilter;
namespace chart {
class ChartCommander;
class ChartPreviewer;
}
namespace db {
class Error;
}

namespace reporting {

// "Corvane Graph": one stored graph definition drawn as one series. ShowMe reads the
// definition by title, prepares the window's own filter dialog over the graph's
// table (and joined table), asks for the filter first when the graph says so, and
// draws; every drawing runs the graph's grouped query with the filter's WHERE clause
// put before its GROUP BY and replaces the previous drawing. The chart kind options
// and Reset redraw, Display Criteria shows or hides the criteria under the date in
// the footer without a query, and the command toolbar works on the drawing and opens
// the print preview "Corvane Graph Preview". One chart window exists at a time; it
// goes, with its filter dialog, when it closes.
class frm_teeChart : public QWidget, public lists::FilterOwner {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_teeChart";

    // The loaded window, or a new one (deleted when it closes).
    static frm_teeChart &open(frm_control &session);
    // Closes the chart window when one is loaded.
    static void unloadLoaded();

    explicit frm_teeChart(frm_control &session, QWidget *parent = nullptr);
    ~frm_teeChart() override;

    void ShowMe(const QString &myGraphTitle);
    void Refresh_GRAPH();

    // The filter dialog; null until first used.
    frm_listFilter *filterDialog() const { return m_filter; }
    // The WHERE clause of the last drawing, as it went into the query.
    const QString &criteria() const { return m_criteria; }

    QCheckBox *chk_showWhere;
    QGroupBox *frame_chartType;
    QRadioButton *opt_pie;
    QRadioButton *opt_bar;
    QRadioButton *opt_line;
    QRadioButton *opt_point;
    QRadioButton *opt_pyramid;
    QRadioButton *opt_radar;
    QToolButton *cmd_addFilters;
    QToolButton *cmd_removeFilters;
    QPushButton *cmd_reset;
    QPushButton *cmd_close;
    chart::ChartCommander *TeeCommander1;
    chart::Chart *TChart1;
    chart::ChartPreviewer *TeePreviewer1;

    // lists::FilterOwner
    QWidget *filterOwnerWindow() override { return this; }
    QAbstractButton *removeFiltersButton() override;
    void refillFromFilter() override { Refresh_GRAPH(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    chart::SeriesKind chosenKind() const;
    void selectChartType(const QString &chartType);
    void showFooter();
    void cmd_reset_Click();
    void cmd_addFilters_Click();
    void cmd_removeFilters_Click();
    frm_listFilter &filter();
    void unload();
    void showError(const db::Error &e);

    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;
    frm_listFilter *m_filter = nullptr;

    // From the definition.
    QString m_title;
    bool m_prompt = false;
    QString m_chartType;
    bool m_colorEach = false;
    QString m_labelColumn;
    QString m_calculation;
    QString m_calculatedOnType;
    QString m_query;
    graph::QueryParts m_parts;
    QString m_criteria;
};

}
