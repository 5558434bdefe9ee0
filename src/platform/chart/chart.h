#pragma once

#include "chart_drawing.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPainter;
class QStackedWidget;
namespace db {
class Recordset;
}

namespace chart {

struct Point {
    QString label;
    double value = 0;
};

class PyramidView;

// A chart of one series: a header above, the drawing, and footer lines below in a
// font of their own. Line, bar, point, pie and radar are drawn by the chart drawing
// module (chart_drawing.h), loaded when the first chart is made; the pyramid, which
// Qt Charts lacks, is painted here. When the module cannot be loaded, those kinds show
// the reason in its place. The series keeps its points as data (labels, values,
// colours and value texts), so what is drawn can be read back without looking at
// pixels.
class Chart : public QWidget {
    Q_OBJECT

public:
    explicit Chart(QWidget *parent = nullptr);
    ~Chart() override;

    // Removes the series and the header lines; the footer stays.
    void clear();
    void setPanelColor(const QColor &colour);
    QColor panelColor() const { return m_panel; }

    // The one series; a second call replaces the first.
    void addSeries(SeriesKind kind);
    bool hasSeries() const { return m_hasSeries; }
    SeriesKind seriesKind() const { return m_kind; }

    void addHeaderLine(const QString &text);
    QStringList headerLines() const { return m_header; }
    void clearFooter();
    void setFooterFont(int pointSize, const QColor &colour);
    void addFooterLine(const QString &text);
    QStringList footerLines() const { return m_footer; }

    // Each point a colour of its own, or the series' one colour.
    void setColorEachPoint(bool each);
    bool colorEachPoint() const { return m_colorEach; }
    // Copies every row of the result from the current one on as a point: its value from the value column (Null
    // counts as 0), its label from the label column. Throws db::Error when a column is
    // not in the result; the series then keeps what it had.
    void addPointsFrom(db::Recordset &rs, const QString &valueColumn, const QString &labelColumn);
    void addPoint(const QString &label, double value);
    // The display format of the values: "0", "#,##0.00", "#,###.##" ...
    void setValueFormat(const QString &format);
    QString valueFormat() const { return m_format; }

    int pointCount() const { return int(m_points.size()); }
    Point point(int index) const { return m_points.value(index); }
    QColor pointColor(int index) const;
    QString valueText(int index) const { return formatValue(point(index).value, m_format); }

    // The chart drawn into an image of that size, as it would be printed.
    QImage renderImage(const QSize &size);
    // Draws the chart into the painter's whole device.
    void paintOn(QPainter &painter, const QRect &area);

    // A number written by a format of "0", "#" and "," and "." (the program's value
    // formats): "," anywhere in the integer part groups thousands, each "0" after
    // the point is a decimal always written and each "#" one written only when it is
    // not a trailing zero; an empty format writes the number as it is.
    static QString formatValue(double value, const QString &format);
    // The colours of the points when each has its own, in turn: the palette less any
    // colour too near the panel's to be seen on it.
    static QColor paletteColor(int index, const QColor &panel);

    // The drawing of every kind but the pyramid, for the changes of view the toolbar
    // makes; null when the drawing module could not be loaded.
    ChartDrawing *drawing() const { return m_drawing; }

private:
    void rebuild();
    DrawnSeries drawnSeries() const;

    QStackedWidget *m_stack;
    // Null, with the reason shown by m_unavailable, when the module could not be loaded.
    ChartDrawing *m_drawing = nullptr;
    QLabel *m_unavailable = nullptr;
    PyramidView *m_pyramid;
    QWidget *m_empty;
    QLabel *m_headerLabel;
    QLabel *m_footerLabel;
    QColor m_panel = Qt::white;
    bool m_hasSeries = false;
    SeriesKind m_kind = SeriesKind::Pie;
    QStringList m_header;
    QStringList m_footer;
    int m_footerSize = 8;
    QColor m_footerColour = Qt::black;
    bool m_colorEach = false;
    QList<Point> m_points;
    QString m_format;
};

}
