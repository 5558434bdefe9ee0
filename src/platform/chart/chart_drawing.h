#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QSize;
class QWidget;

// What a chart asks of its drawing. The drawing of line, bar, point, pie and radar
// series needs Qt Charts, a large library the program's start-up does without: it
// lives in the program module chart_drawing, loaded when the first chart is made,
// and is reached only through this header, which names no Qt Charts type.
namespace chart {

// The kinds of series a chart draws, numbered as the program has always named them.
enum class SeriesKind { Line = 0, Bar = 1, Point = 4, Pie = 5, Radar = 20, Pyramid = 35 };

// One point as it is drawn.
struct DrawnPoint {
    QString label;
    double value = 0;
    // The value written in the chart's format.
    QString valueText;
    QColor colour;
};

// Everything one drawing shows.
struct DrawnSeries {
    SeriesKind kind = SeriesKind::Pie;
    QList<DrawnPoint> points;
    // Each point in a colour of its own rather than the series' one colour.
    bool colourEach = false;
    QColor seriesColour;
    QColor panel;
    // Decimals of the labels of the value axis.
    int axisDecimals = 0;
};

// The changes of the view the chart's toolbar asks for.
enum class ViewChange { Reset, ZoomIn, ZoomOut, ScrollLeft, ScrollRight };

// A chart's drawing: a widget made in the chart, a child of it, deleted with it.
class ChartDrawing {
public:
    virtual ~ChartDrawing() = default;

    virtual QWidget *widget() = 0;
    // Draws the series, replacing what was drawn.
    virtual void draw(const DrawnSeries &series) = 0;
    // Lays the drawing out at that size now: a hidden widget does it only when shown,
    // and a chart is rendered into an image or onto a page without being shown.
    virtual void layOut(const QSize &size) = 0;
    virtual void changeView(ViewChange change) = 0;
    virtual void setLegendVisible(bool visible) = 0;
    virtual void setSmooth(bool smooth) = 0;
};

// The module's one entry point: a new drawing, made in the parent.
using NewChartDrawing = ChartDrawing *(*)(QWidget *parent);
inline constexpr const char *DrawingModule = "chart_drawing";
inline constexpr const char *NewChartDrawingEntry = "corvane_new_chart_drawing";

}
