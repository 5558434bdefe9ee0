/*
 * Draws one stored graph definition as a chart. ShowMe reads the definition's row, splits its
 * query at the place where criteria belong and prepares the filter dialog; Refresh_GRAPH then puts
 * head, criteria and tail together, runs the result and fills the chart. The radio buttons decide
 * the series kind and the filter dialog the criteria, so both can change between drawings without
 * the row being read again. ShowMe has to come first, since a drawing relies on the query parts,
 * title and label column it stores. An opening that fails before the window is shown is discarded
 * by unload without passing through closeEvent.
 */
#include "frm_teeChart.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_filter.h"
#include "bas_cvSQL.h"
#include "custom_sql.h"
#include "window_size.h"
#include "chart_commander.h"
#include "error.h"
#include "frm_control.h"
#include "frm_listFilter.h"
#include "list_window.h"
#include "message_service.h"
#include "recordset.h"
#include "server_login.h"
#include "waiting.h"
#include "window_registry.h"
#include "workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace reporting {

namespace {

// The toolbar's commands, code 1 a separator.
const QList<int> CommanderButtons{0, 1, 2, 3, 4, 5, 11, 1, 7, 8, 9, 1, 10};

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A value of the definition's row; what cannot be read (no row, Null) stays empty.
QVariant rowValue(db::Recordset &rs, const char *column)
{
    // Callers convert the result directly: an invalid QVariant becomes an empty string or false,
    // so one unreadable column leaves its setting at that default and the other columns are still
    // read.
    try {
        if (rs.eof())
            return QVariant();
        const QVariant value = rs.value(QLatin1String(column));
        return db::isNull(value) ? QVariant() : value;
    } catch (const db::Error &) {
        return QVariant();
    }
}

}

frm_teeChart &frm_teeChart::open(frm_control &session)
{
    return ctl::loadedOrNew<frm_teeChart>(QLatin1String(WindowName), session);
}

void frm_teeChart::unloadLoaded()
{
    // qobject_cast gives null for a null pointer or a window of another class, so the call does
    // nothing when no graph is loaded.
    if (auto *loaded = qobject_cast<frm_teeChart *>(ctl::findForm(QLatin1String(WindowName))))
        loaded->unload();
}

frm_teeChart::frm_teeChart(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Corvane Graph"));
    chk_showWhere = new QCheckBox(QStringLiteral("Display Criteria"), this);
    chk_showWhere->setObjectName(QStringLiteral("chk_showWhere"));
    chk_showWhere->setChecked(true);
    frame_chartType = new QGroupBox(QStringLiteral("Graph Type"), this);
    frame_chartType->setObjectName(QStringLiteral("frame_chartType"));
    auto *kinds = new QVBoxLayout(frame_chartType);
    // The shared parent makes the radio buttons exclude each other. They are connected to clicked,
    // which setChecked does not emit, so choosing a type from code moves the mark without running
    // the query; a user's click redraws.
    const auto option = [this, kinds](const char *name, const char *caption) {
        auto *button = new QRadioButton(QLatin1String(caption), frame_chartType);
        button->setObjectName(QLatin1String(name));
        kinds->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &frm_teeChart::cmd_reset_Click);
        return button;
    };
    opt_pie = option("opt_pie", "Pie");
    opt_bar = option("opt_bar", "Bar");
    opt_line = option("opt_line", "Line");
    opt_point = option("opt_point", "Point");
    opt_pyramid = option("opt_pyramid", "Pyramid");
    opt_radar = option("opt_radar", "Radar");
    opt_pie->setChecked(true);
    cmd_addFilters = lists::buttons::pictureButton(this, "cmd_addFilters", QStringLiteral("Add Filters"),
                                                   QStyle::SP_FileDialogContentsView);
    cmd_removeFilters = lists::buttons::pictureButton(this, "cmd_removeFilters", QStringLiteral("Remove Filters"),
                                                      QStyle::SP_DialogResetButton);
    cmd_removeFilters->setEnabled(false);
    cmd_reset = lists::buttons::commandButton(this, "cmd_reset", QStringLiteral("Rese&t"));
    cmd_close = lists::buttons::commandButton(this, "cmd_close", QStringLiteral("&Close"));

    TChart1 = new chart::Chart(this);
    TChart1->setObjectName(QStringLiteral("TChart1"));
    TeePreviewer1 = new chart::ChartPreviewer(m_session.ctx.modals, this);
    TeePreviewer1->setObjectName(QStringLiteral("TeePreviewer1"));
    TeeCommander1 = new chart::ChartCommander(m_session.ctx.messages, this);
    TeeCommander1->setObjectName(QStringLiteral("TeeCommander1"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(cmd_addFilters);
    filters->addWidget(cmd_removeFilters);
    filters->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(chk_showWhere);
    left->addWidget(frame_chartType);
    left->addLayout(filters);
    left->addWidget(cmd_reset);
    left->addWidget(cmd_close);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(TeeCommander1);
    right->addWidget(TChart1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    ctl::setDesignSize(*this, QSize(9000, 5445));
    ctl::setDesignPosition(*this, QPoint(3705, 3120));

    // The check box only rewrites the footer; the query is not run again for it.
    connect(chk_showWhere, &QCheckBox::clicked, this, &frm_teeChart::showFooter);
    connect(cmd_addFilters, &QToolButton::clicked, this, &frm_teeChart::cmd_addFilters_Click);
    connect(cmd_removeFilters, &QToolButton::clicked, this, &frm_teeChart::cmd_removeFilters_Click);
    connect(cmd_reset, &QPushButton::clicked, this, &frm_teeChart::cmd_reset_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_teeChart::unload);
}

frm_teeChart::~frm_teeChart() = default;

QAbstractButton *frm_teeChart::removeFiltersButton()
{
    return cmd_removeFilters;
}

void frm_teeChart::ShowMe(const QString &myGraphTitle)
{
    setObjectName(QLatin1String(WindowName));
    lists::placeInWorkspace(m_session, *this, m_frame, true);
    bas_cvSQL::loadFormLayout(m_session, *this);
    try {
        {
            // The inner block ends the recordset's life before the filter dialog is prepared and
            // before the graph's own query runs on the same connection.
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM tbl_graph WHERE (graphTitle = '")
                        + bas_cvFunctions::fixQuotes(myGraphTitle) + QStringLiteral("')"),
                    m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            m_title = rowValue(rs, "graphTitle").toString();
            m_prompt = rowValue(rs, "graphPrompt").toBool();
            m_chartType = rowValue(rs, "graphChartType").toString();
            m_colorEach = rowValue(rs, "graphColorEach").toBool();
            const QString groupBy = rowValue(rs, "graphGroupBy").toString();
            // The label column is what follows the first dot: "tbl_report.repTitle" has its dot at
            // 10, so mid(11) gives "repTitle". A text without a dot gives -1 and leaves the label
            // column empty.
            const qsizetype point = groupBy.indexOf(QLatin1Char('.'));
            m_labelColumn = point < 0 ? QString() : groupBy.mid(point + 1);
            m_calculation = rowValue(rs, "graphCalculation").toString();
            const QStringList calculatedOn = rowValue(rs, "graphCalculatedOn").toString().split(QLatin1Char('.'));
            // Just a table and a field, as in "tbl_report.repTitle", make two parts. An empty
            // value splits into one empty part, so the caption lookup is skipped and the type
            // keeps its earlier value.
            if (calculatedOn.size() == 2)
                m_calculatedOnType = bas_cvSQL::getCaptionType(
                    m_session.translationRs, calculatedOn[0],
                    bas_cvSQL::getFieldCaption(m_session.translationRs, calculatedOn[0], calculatedOn[1]));
            m_query = rowValue(rs, "graphBuildString").toString();
        }
        selectChartType(m_chartType);
        TeeCommander1->setButtons(CommanderButtons);
        TeeCommander1->setChart(TChart1);
        TeeCommander1->setPreviewer(TeePreviewer1);
        TeePreviewer1->setChart(TChart1);
        TeePreviewer1->setTitle(QStringLiteral("Corvane Graph Preview"));
        // A title with no row ends here too, because rowValue then returned empty for the query.
        if (m_query.isEmpty()) {
            m_session.ctx.messages.msgBox(QStringLiteral("The graph definition is incomplete."), ctl::MsgButtons::OkOnly,
                                          ctl::MsgIcon::Information);
            unload();
            return;
        }
        m_parts = graph::splitGraphQuery(m_query);
        // The dialog is loaded even when the definition asks for no prompt, as Refresh_GRAPH takes
        // its filter rows from it in either case.
        filter().ShowMe(m_parts.baseTable, QStringLiteral("teeChart"), m_parts.secondTable);
    } catch (const db::Error &e) {
        showError(e);
        unload();
        return;
    }
    // The prompt comes before the first query, so the first drawing already uses the criteria
    // chosen in it.
    if (m_prompt)
        m_session.ctx.modals.runModal(filter());
    // Refresh_GRAPH reports database errors itself and returns normally, so the window is still
    // shown after a failed query and the user can change the filters and reset.
    Refresh_GRAPH();
    lists::showInWorkspace(m_session, *this, m_frame, true);
}

void frm_teeChart::Refresh_GRAPH()
{
    ctl::WaitCursor wait;
    try {
        // Kept in a member because showFooter prints the same text, also when the check box calls
        // it later without a query.
        m_criteria = bas_cvFunctions::buildFilterWhere(m_session, filter().filterRows());
        // The query is text of the graph's row, as a stored report's is: it runs so
        // that it can only read the program's tables, whoever wrote the row.
        db::Recordset rs;
        // The query is opened before the chart is cleared, so if it fails, the previous drawing
        // stays on screen.
        rs.openReadOnly(m_parts.head + m_criteria + m_parts.tail, m_session.dbConn);
        TChart1->clear();
        TChart1->setPanelColor(Qt::white);
        TChart1->addSeries(chosenKind());
        TChart1->addHeaderLine(m_title);
        showFooter();
        TChart1->setColorEachPoint(m_colorEach);
        // The stored query has to return its values under the name CALCULATION; both the points
        // and the number format are taken from that column.
        TChart1->addPointsFrom(rs, QStringLiteral("CALCULATION"), m_labelColumn);
        TChart1->setValueFormat(
            graph::valueFormat(rs.field(QStringLiteral("CALCULATION")).type(), m_calculation, m_calculatedOnType));
    } catch (const db::SetupError &e) {
        // Handlers are tried in order, so a setup refusal gets its own message before the general
        // handler for database errors is considered.
        showSetupRefusal(m_session.ctx.messages, e);
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description());
    }
}

chart::SeriesKind frm_teeChart::chosenKind() const
{
    if (opt_pie->isChecked())
        return chart::SeriesKind::Pie;
    if (opt_bar->isChecked())
        return chart::SeriesKind::Bar;
    if (opt_line->isChecked())
        return chart::SeriesKind::Line;
    if (opt_point->isChecked())
        return chart::SeriesKind::Point;
    if (opt_pyramid->isChecked())
        return chart::SeriesKind::Pyramid;
    // Radar is what remains when none of the other five is marked; a new kind needs its own test
    // above this line.
    return chart::SeriesKind::Radar;
}

void frm_teeChart::selectChartType(const QString &chartType)
{
    // Case does not matter, so "BAR" marks Bar. An empty or unknown type falls through to Pie.
    QRadioButton *option = same(chartType, "Radar")     ? opt_radar
                           : same(chartType, "Bar")     ? opt_bar
                           : same(chartType, "Line")    ? opt_line
                           : same(chartType, "Point")   ? opt_point
                           : same(chartType, "Pyramid") ? opt_pyramid
                                                        : opt_pie;
    option->setChecked(true);
}

void frm_teeChart::showFooter()
{
    // Clearing first lets this run repeatedly on the same chart without piling up lines. The time
    // printed is that of this call, so toggling the check box renews it as well.
    TChart1->clearFooter();
    TChart1->setFooterFont(6, Qt::black);
    TChart1->addFooterLine(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    if (chk_showWhere->isChecked() && !m_criteria.isEmpty())
        TChart1->addFooterLine(m_criteria);
}

void frm_teeChart::cmd_reset_Click()
{
    // While the window is still hidden, ShowMe draws once itself.
    if (isVisible())
        Refresh_GRAPH();
}

void frm_teeChart::cmd_addFilters_Click()
{
    m_session.ctx.modals.runModal(filter());
}

void frm_teeChart::cmd_removeFilters_Click()
{
    filter().remove_filters();
}

frm_listFilter &frm_teeChart::filter()
{
    // Created on first use and then reused, so ShowMe, the drawing and both filter buttons work on
    // the same rows.
    if (!m_filter)
        m_filter = new frm_listFilter(m_session, this, this);
    return *m_filter;
}

void frm_teeChart::unload()
{
    // A visible frame closes the normal way. ShowMe also calls this when it gives up, at a point
    // where the frame has not been shown yet, and that case continues below.
    if (m_frame && m_frame->isVisible()) {
        lists::closeInWorkspace(*this, m_frame);
        return;
    }
    // Never shown: the window goes with the frame made for it.
    setObjectName(QString());
    // deleteLater waits for the event loop, so ShowMe can still return through this object after
    // calling unload. The name is cleared at once because the window lives on until then.
    if (m_frame)
        m_frame->deleteLater();
    else
        deleteLater();
}

void frm_teeChart::closeEvent(QCloseEvent *event)
{
    // Counterpart of loadFormLayout in ShowMe. A window discarded before it was shown gets no
    // close event, so its layout is not stored.
    bas_cvSQL::saveFormLayout(m_session, *this);
    // The window and its filter dialog go; the next graph starts afresh.
    setObjectName(QString());
    QWidget::closeEvent(event);
}

void frm_teeChart::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}
