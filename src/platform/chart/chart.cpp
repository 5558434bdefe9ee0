/*
 * Holds a chart's content as plain fields and turns them into widgets. Each change to that content
 * stores its fields and ends in rebuild, which rewrites the header and footer and picks one page
 * of a stack: an empty one, the pyramid, the loaded drawing, or the reason it could not be loaded.
 * The drawing receives a DrawnSeries copy with colours and texts already worked out, while the
 * pyramid reads the chart itself as it paints. Printing and copying go through renderImage, which
 * must settle the layout before it renders.
 */
#include "chart.h"

#include "program_module.h"
#include "recordset.h"

#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace chart {

// The pyramid: one layer per point, stacked from the broad base (the first point) to
// the apex, each layer as high as its share of the total of the values.
class PyramidView : public QWidget {
public:
    explicit PyramidView(Chart &chart, QWidget *parent) : QWidget(parent), m_chart(chart)
    {
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_chart.panelColor());
        // Negative values count as zero both here and in the shares below, so the shares add up to
        // one and the layers fill the height.
        double total = 0;
        for (int i = 0; i < m_chart.pointCount(); ++i)
            total += std::max(0.0, m_chart.point(i).value);
        // With no points, or none above zero, only the panel colour is painted; going on would
        // divide by zero.
        if (total <= 0)
            return;
        // The pyramid on the left two thirds, its labels beside each layer.
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        const double baseWidth = area.width() * 2.0 / 3.0;
        const double apexX = area.left() + baseWidth / 2.0;
        // The width grows evenly from nothing at the top of the area to baseWidth at its bottom,
        // so halfway down the half width is a quarter of baseWidth.
        const auto halfWidthAt = [&](double y) { return (y - area.top()) / area.height() * baseWidth / 2.0; };
        double bottom = area.bottom();
        // Each layer's top becomes the next one's bottom. Values 3 and 1 give shares of 0.75 and
        // 0.25: the first fills the lower three quarters, the second the tip.
        for (int i = 0; i < m_chart.pointCount(); ++i) {
            const double share = std::max(0.0, m_chart.point(i).value) / total;
            const double top = bottom - share * area.height();
            QPainterPath layer;
            layer.moveTo(apexX - halfWidthAt(bottom), bottom);
            layer.lineTo(apexX + halfWidthAt(bottom), bottom);
            layer.lineTo(apexX + halfWidthAt(top), top);
            layer.lineTo(apexX - halfWidthAt(top), top);
            layer.closeSubpath();
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(m_chart.pointColor(i));
            p.drawPath(layer);
            p.drawText(QRectF(area.left() + baseWidth + 8, top, area.width() - baseWidth - 8, bottom - top),
                       Qt::AlignVCenter | Qt::AlignLeft,
                       m_chart.point(i).label + QLatin1Char(' ') + m_chart.valueText(i));
            bottom = top;
        }
    }

private:
    // Read afresh at each paint and never copied, so after a change rebuild only has to ask for an
    // update.
    Chart &m_chart;
};

Chart::Chart(QWidget *parent) : QWidget(parent)
{
    m_headerLabel = new QLabel(this);
    m_headerLabel->setAlignment(Qt::AlignCenter);
    QFont headerFont = m_headerLabel->font();
    headerFont.setBold(true);
    m_headerLabel->setFont(headerFont);
    m_footerLabel = new QLabel(this);
    m_footerLabel->setAlignment(Qt::AlignCenter);
    m_pyramid = new PyramidView(*this, this);
    m_empty = new QWidget(this);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_pyramid);
    QString error;
    // The error text filled in by a failed load becomes part of the message shown in place of the
    // drawing.
    if (const auto newDrawing = reinterpret_cast<NewChartDrawing>(ctl::moduleEntry(QLatin1String(DrawingModule), NewChartDrawingEntry, &error))) {
        m_drawing = newDrawing(m_stack);
        m_stack->addWidget(m_drawing->widget());
    } else {
        m_unavailable = new QLabel(QStringLiteral("The chart cannot be drawn. ") + error, this);
        m_unavailable->setObjectName(QStringLiteral("drawingUnavailable"));
        m_unavailable->setAlignment(Qt::AlignCenter);
        m_unavailable->setWordWrap(true);
        m_stack->addWidget(m_unavailable);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_footerLabel);
    setAutoFillBackground(true);
    // Comes last because it uses the labels, the stack and its pages, all of which must exist by
    // then.
    rebuild();
}

Chart::~Chart() = default;

// The kind, panel colour and footer stay. seriesKind therefore still answers the former kind, and
// only hasSeries tells that there is no series.
void Chart::clear()
{
    m_hasSeries = false;
    m_points.clear();
    m_colorEach = false;
    m_format.clear();
    m_header.clear();
    rebuild();
}

void Chart::setPanelColor(const QColor &colour)
{
    m_panel = colour;
    rebuild();
}

void Chart::addSeries(SeriesKind kind)
{
    m_kind = kind;
    m_hasSeries = true;
    m_points.clear();
    rebuild();
}

void Chart::addHeaderLine(const QString &text)
{
    m_header << text;
    rebuild();
}

void Chart::clearFooter()
{
    m_footer.clear();
    rebuild();
}

void Chart::setFooterFont(int pointSize, const QColor &colour)
{
    m_footerSize = pointSize;
    m_footerColour = colour;
    rebuild();
}

void Chart::addFooterLine(const QString &text)
{
    m_footer << text;
    rebuild();
}

void Chart::setColorEachPoint(bool each)
{
    m_colorEach = each;
    rebuild();
}

void Chart::addPointsFrom(db::Recordset &rs, const QString &valueColumn, const QString &labelColumn)
{
    // Both columns are looked up first, so a missing one leaves the series as it was.
    rs.field(valueColumn);
    rs.field(labelColumn);
    // Rows are gathered aside and joined to the series in one step, so an exception while reading
    // leaves the points untouched, and the chart is rebuilt once rather than per row.
    QList<Point> points;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant value = rs.value(valueColumn);
        const QVariant label = rs.value(labelColumn);
        points.append({db::isNull(label) ? QString() : label.toString(), db::isNull(value) ? 0.0 : value.toDouble()});
    }
    m_points += points;
    rebuild();
}

void Chart::addPoint(const QString &label, double value)
{
    m_points.append({label, value});
    rebuild();
}

void Chart::setValueFormat(const QString &format)
{
    m_format = format;
    rebuild();
}

QColor Chart::pointColor(int index) const
{
    return paletteColor(m_colorEach ? index : 0, m_panel);
}

QColor Chart::paletteColor(int index, const QColor &panel)
{
    static const QColor colours[] = {
        QColor(255, 0, 0),   QColor(0, 128, 0),     QColor(255, 255, 0), QColor(0, 0, 255),
        QColor(128, 64, 0),  QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128),
        QColor(0, 0, 128),   QColor(128, 0, 0),     QColor(0, 255, 0),   QColor(128, 128, 0),
        QColor(128, 0, 128), QColor(192, 192, 192), QColor(0, 255, 255), QColor(255, 128, 64),
    };
    // A colour whose every channel lies this near the panel's does not show on it.
    const auto onPanel = [&panel](const QColor &c) {
        return std::abs(c.red() - panel.red()) < 32 && std::abs(c.green() - panel.green()) < 32
               && std::abs(c.blue() - panel.blue()) < 32;
    };
    QList<QColor> shown;
    for (const QColor &c : colours)
        if (!onPanel(c))
            shown << c;
    // Never zero: two palette colours differ by at least 63 in some channel, so no panel lies
    // within 31 of both. At most one colour drops out, leaving 15 or 16.
    const int count = int(shown.size());
    // The second remainder keeps a negative index in range: with 16 colours, -1 gives 15.
    return shown.at(((index % count) + count) % count);
}

QString Chart::formatValue(double value, const QString &format)
{
    QLocale locale;
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    if (format.isEmpty())
        return locale.toString(value, 'g', 15);
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? format : format.left(point);
    const QString decimalPart = point < 0 ? QString() : format.mid(point + 1);
    // By "#,##0.0#" two decimals are written and one must stay. With English separators 1234.5 is
    // first "1,234.50", then loses one zero and ends as "1,234.5".
    const int always = int(decimalPart.count(QLatin1Char('0')));
    const int decimals = int(decimalPart.size());
    if (!integerPart.contains(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > always) {
        // The optional decimals go when they are trailing zeros, and the point with them.
        const QChar decimalPoint = locale.decimalPoint().at(0);
        qsizetype end = text.size();
        const qsizetype pointAt = text.lastIndexOf(decimalPoint);
        while (end > pointAt + 1 + always && text.at(end - 1) == QLatin1Char('0'))
            --end;
        // No decimal is left, so the point goes too: 2 by "0.##" passes from "2.00" through "2."
        // to "2".
        if (end == pointAt + 1)
            --end;
        text.truncate(end);
    }
    // "#" before the point writes no lone zero: 0.5 by "#,###.##" is ".5".
    if (!integerPart.contains(QLatin1Char('0'))) {
        // Zero itself by "#,###.##" has been cut to "0" by now and ends as an empty text, while by
        // "#.00" it becomes ".00".
        const QString zero = QStringLiteral("0") + locale.decimalPoint();
        if (text.startsWith(zero))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1Char('-') + zero))
            text.remove(1, 1);
        else if (text == QLatin1String("0"))
            text.clear();
    }
    return text;
}

// Brings the widgets in line with the fields, whichever of them changed, so a new setter needs
// only to store its value and call this.
void Chart::rebuild()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, m_panel);
    setPalette(palette);
    m_headerLabel->setText(m_header.join(QLatin1Char('\n')));
    m_headerLabel->setVisible(!m_header.isEmpty());
    QFont footerFont = m_footerLabel->font();
    footerFont.setPointSize(m_footerSize);
    m_footerLabel->setFont(footerFont);
    QPalette footerPalette = m_footerLabel->palette();
    footerPalette.setColor(QPalette::WindowText, m_footerColour);
    m_footerLabel->setPalette(footerPalette);
    m_footerLabel->setText(m_footer.join(QLatin1Char('\n')));
    m_footerLabel->setVisible(!m_footer.isEmpty());
    // The pyramid is tested before the drawing, so it still shows when the module could not be
    // loaded.
    if (!m_hasSeries) {
        m_stack->setCurrentWidget(m_empty);
    } else if (m_kind == SeriesKind::Pyramid) {
        m_stack->setCurrentWidget(m_pyramid);
        m_pyramid->update();
    } else if (m_drawing) {
        // Drawing starts from a new Qt chart with its legend hidden, so any zoom, scroll or legend
        // set from the toolbar ends with the next rebuild.
        m_drawing->draw(drawnSeries());
        m_stack->setCurrentWidget(m_drawing->widget());
    } else {
        m_stack->setCurrentWidget(m_unavailable);
    }
}

DrawnSeries Chart::drawnSeries() const
{
    DrawnSeries series;
    series.kind = m_kind;
    for (int i = 0; i < pointCount(); ++i)
        series.points.append({m_points.at(i).label, m_points.at(i).value, valueText(i), pointColor(i)});
    series.colourEach = m_colorEach;
    series.seriesColour = pointColor(0);
    series.panel = m_panel;
    // Counts every place after the point, optional or not: "#,##0.00" has 8 characters with the
    // point at index 5, which gives 2 decimals.
    const qsizetype point = m_format.indexOf(QLatin1Char('.'));
    series.axisDecimals = point < 0 ? 0 : int(m_format.size() - point - 1);
    return series;
}

QImage Chart::renderImage(const QSize &size)
{
    // This resizes the chart itself, which keeps the new size afterwards.
    resize(size);
    // The order matters: the layout gives the stack its size, and the drawing is then laid out to
    // that size before anything is rendered.
    if (layout())
        layout()->activate();
    if (m_drawing)
        m_drawing->layOut(m_stack->size());
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before rendering.
    image.fill(m_panel);
    render(&image);
    return image;
}

void Chart::paintOn(QPainter &painter, const QRect &area)
{
    // A chart without a usable size of its own is rendered at 800 by 600.
    const QSize size = this->size().isEmpty() ? QSize(800, 600) : this->size();
    const QImage image = renderImage(size);
    // The picture keeps its proportions and sits in the area's top left corner: 800 by 600 in an
    // area of 1600 by 900 becomes 1200 by 900.
    const QSize fitted = size.scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(area.topLeft(), fitted), image);
}

}
