// The program module chart_drawing: a chart's line, bar, point, pie and radar series
// drawn by Qt Charts, radar on its polar chart. It is given plain data only, and links
// none of the program's own libraries.

#include "chart_drawing.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPolarChart>
#include <QScatterSeries>
#include <QSet>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace chart {

namespace {

// The value axis from below the lowest value to a little above the highest, its
// ticks a step of 1, 2 or 5 times a power of ten apart, never closer than the last
// decimal the labels write: so that no two labels read alike and the top one stands
// above the highest value.
struct ValueScale {
    double low;
    double high;
    int ticks;
};

ValueScale valueScale(double low, double high, int decimals)
{
    const double top = high + (high - low) * 0.1;
    // About four steps from the lowest value to the top.
    const double rough = (top - low) / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    step = std::max(step, std::pow(10.0, -std::max(0, decimals)));
    // Values that are whole steps already stay on their tick despite rounding.
    const double slack = step * 1e-9;
    const double first = std::floor((low + slack) / step) * step;
    const double last = std::ceil((top - slack) / step) * step;
    return {first, last, int(std::lround((last - first) / step)) + 1};
}

// The labels of the category axes. Qt Charts keeps one category per text and drops a
// null one, which would move every later value onto the next label and leave the last
// without one. A Null or empty label, or one met before, is followed by as many word
// joiners as make it a text of its own: they draw as nothing, so each value keeps its
// place and reads as its group's text, an empty one as nothing.
QStringList distinctLabels(const QList<DrawnPoint> &points)
{
    QStringList labels;
    QSet<QString> taken;
    for (const DrawnPoint &p : points) {
        QString label = p.label;
        while (label.isEmpty() || taken.contains(label))
            label += QChar(0x2060);
        taken.insert(label);
        labels << label;
    }
    return labels;
}

class QtChartDrawing : public QChartView, public ChartDrawing {
public:
    explicit QtChartDrawing(QWidget *parent) : QChartView(parent) { setRenderHint(QPainter::Antialiasing); }

    QWidget *widget() override { return this; }
    void draw(const DrawnSeries &series) override;
    void layOut(const QSize &size) override
    {
        resize(size);
        chart()->resize(size);
    }
    void changeView(ViewChange change) override;
    void setLegendVisible(bool visible) override { chart()->legend()->setVisible(visible); }
    void setSmooth(bool smooth) override { setRenderHint(QPainter::Antialiasing, smooth); }
};

void QtChartDrawing::draw(const DrawnSeries &series)
{
    QChart *old = chart();
    QChart *c = series.kind == SeriesKind::Radar ? new QPolarChart : new QChart;
    c->setBackgroundBrush(series.panel);
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setVisible(false);

    const QList<DrawnPoint> &points = series.points;
    const int count = int(points.size());
    const QStringList labels = distinctLabels(points);
    double low = 0;
    double high = 0;
    for (const DrawnPoint &p : points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    if (high <= low)
        high = low + 1;
    const auto valueAxis = [&] {
        const ValueScale scale = valueScale(low, high, series.axisDecimals);
        auto *axis = new QValueAxis;
        axis->setRange(scale.low, scale.high);
        axis->setTickCount(scale.ticks);
        axis->setLabelFormat(QStringLiteral("%.%1f").arg(series.axisDecimals));
        return axis;
    };
    // The labels along the bottom, the values up the left.
    const auto addLabelAndValueAxes = [&] {
        auto *categories = new QBarCategoryAxis;
        categories->append(labels);
        QValueAxis *values = valueAxis();
        c->addAxis(categories, Qt::AlignBottom);
        c->addAxis(values, Qt::AlignLeft);
        return std::pair{categories, values};
    };
    // Markers of their own colours over a line, or the points of a point series.
    const auto addColouredMarkers = [&](QAbstractAxis *x, QAbstractAxis *y) {
        for (int i = 0; i < count; ++i) {
            auto *marker = new QScatterSeries;
            marker->setColor(points.at(i).colour);
            marker->setMarkerSize(12);
            marker->append(i, points.at(i).value);
            c->addSeries(marker);
            marker->attachAxis(x);
            marker->attachAxis(y);
        }
    };

    switch (series.kind) {
    case SeriesKind::Pie: {
        auto *pie = new QPieSeries;
        for (const DrawnPoint &p : points) {
            QPieSlice *slice = pie->append(p.label + QLatin1Char(' ') + p.valueText, std::max(0.0, p.value));
            slice->setColor(p.colour);
            slice->setBorderColor(Qt::black);
            slice->setLabelVisible(true);
        }
        c->addSeries(pie);
        break;
    }
    case SeriesKind::Bar: {
        const auto [categories, values] = addLabelAndValueAxes();
        QAbstractBarSeries *bars = nullptr;
        if (series.colourEach) {
            // One set per point, each holding only its own bar, so each bar has its colour.
            auto *stacked = new QStackedBarSeries;
            for (int i = 0; i < count; ++i) {
                auto *set = new QBarSet(points.at(i).label);
                for (int j = 0; j < count; ++j)
                    *set << (i == j ? points.at(i).value : 0.0);
                set->setColor(points.at(i).colour);
                stacked->append(set);
            }
            bars = stacked;
        } else {
            auto *plain = new QBarSeries;
            auto *set = new QBarSet(QString());
            for (const DrawnPoint &p : points)
                *set << p.value;
            set->setColor(series.seriesColour);
            plain->append(set);
            bars = plain;
        }
        c->addSeries(bars);
        bars->attachAxis(categories);
        bars->attachAxis(values);
        break;
    }
    case SeriesKind::Line:
    case SeriesKind::Point: {
        const auto [categories, values] = addLabelAndValueAxes();
        if (series.kind == SeriesKind::Line) {
            auto *line = new QLineSeries;
            for (int i = 0; i < count; ++i)
                line->append(i, points.at(i).value);
            line->setColor(series.seriesColour);
            c->addSeries(line);
            line->attachAxis(categories);
            line->attachAxis(values);
        }
        addColouredMarkers(categories, values);
        break;
    }
    case SeriesKind::Radar: {
        auto *polar = static_cast<QPolarChart *>(c);
        auto *angles = new QCategoryAxis;
        angles->setRange(0, std::max(1, count));
        angles->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (int i = 0; i < count; ++i)
            angles->append(labels.at(i), i);
        QValueAxis *values = valueAxis();
        polar->addAxis(angles, QPolarChart::PolarOrientationAngular);
        polar->addAxis(values, QPolarChart::PolarOrientationRadial);
        auto *line = new QLineSeries;
        for (int i = 0; i < count; ++i)
            line->append(i, points.at(i).value);
        // The web closes on the first point again, one turn on.
        if (count > 0)
            line->append(count, points.at(0).value);
        line->setColor(series.seriesColour);
        polar->addSeries(line);
        line->attachAxis(angles);
        line->attachAxis(values);
        addColouredMarkers(angles, values);
        break;
    }
    case SeriesKind::Pyramid:
        break;
    }
    setChart(c);
    delete old;
}

void QtChartDrawing::changeView(ViewChange change)
{
    QChart *c = chart();
    switch (change) {
    case ViewChange::Reset:
        c->zoomReset();
        break;
    case ViewChange::ZoomIn:
        c->zoomIn();
        break;
    case ViewChange::ZoomOut:
        c->zoomOut();
        break;
    case ViewChange::ScrollLeft:
        c->scroll(-c->plotArea().width() / 10, 0);
        break;
    case ViewChange::ScrollRight:
        c->scroll(c->plotArea().width() / 10, 0);
        break;
    }
}

}

}

extern "C" __attribute__((visibility("default"))) chart::ChartDrawing *corvane_new_chart_drawing(QWidget *parent)
{
    return new chart::QtChartDrawing(parent);
}
