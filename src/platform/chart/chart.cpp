#include "chart.h"

#include "recordset.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLayout>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QPolarChart>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QValueAxis>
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
        double total = 0;
        for (int i = 0; i < m_chart.pointCount(); ++i)
            total += std::max(0.0, m_chart.point(i).value);
        if (total <= 0)
            return;
        // The pyramid on the left two thirds, its labels beside each layer.
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        const double baseWidth = area.width() * 2.0 / 3.0;
        const double apexX = area.left() + baseWidth / 2.0;
        const auto halfWidthAt = [&](double y) { return (y - area.top()) / area.height() * baseWidth / 2.0; };
        double bottom = area.bottom();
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
    m_view = new QChartView(this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_pyramid = new PyramidView(*this, this);
    m_empty = new QWidget(this);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_pyramid);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_footerLabel);
    setAutoFillBackground(true);
    rebuild();
}

Chart::~Chart() = default;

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
    return m_colorEach ? paletteColor(index) : paletteColor(0);
}

QColor Chart::paletteColor(int index)
{
    static const QColor colours[] = {
        QColor(255, 0, 0),     QColor(0, 128, 0),   QColor(255, 255, 0), QColor(0, 0, 255),
        QColor(255, 255, 255), QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128),
        QColor(0, 0, 128),     QColor(128, 0, 0),   QColor(0, 255, 0),   QColor(128, 128, 0),
        QColor(128, 0, 128),   QColor(192, 192, 192), QColor(0, 255, 255), QColor(255, 128, 64),
    };
    constexpr int count = int(sizeof(colours) / sizeof(colours[0]));
    return colours[((index % count) + count) % count];
}

QString Chart::formatValue(double value, const QString &format)
{
    QLocale locale;
    if (format.isEmpty())
        return locale.toString(value, 'g', 15);
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? format : format.left(point);
    const QString decimalPart = point < 0 ? QString() : format.mid(point + 1);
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
        if (end == pointAt + 1)
            --end;
        text.truncate(end);
    }
    // "#" before the point writes no lone zero: 0.5 by "#,###.##" is ".5".
    if (!integerPart.contains(QLatin1Char('0'))) {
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
    if (!m_hasSeries) {
        m_stack->setCurrentWidget(m_empty);
    } else if (m_kind == SeriesKind::Pyramid) {
        m_stack->setCurrentWidget(m_pyramid);
        m_pyramid->update();
    } else {
        buildQtChart();
        m_stack->setCurrentWidget(m_view);
    }
}

void Chart::buildQtChart()
{
    QChart *old = m_view->chart();
    QChart *c = m_kind == SeriesKind::Radar ? new QPolarChart : new QChart;
    c->setBackgroundBrush(m_panel);
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setVisible(false);

    QStringList labels;
    double low = 0;
    double high = 0;
    for (const Point &p : std::as_const(m_points)) {
        labels << p.label;
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    if (high <= low)
        high = low + 1;
    const auto valueAxis = [&] {
        auto *axis = new QValueAxis;
        axis->setRange(low, high + (high - low) * 0.1);
        const qsizetype point = m_format.indexOf(QLatin1Char('.'));
        axis->setLabelFormat(QStringLiteral("%.%1f").arg(point < 0 ? 0 : m_format.size() - point - 1));
        return axis;
    };
    // Markers of their own colours over a line, or the points of a point series.
    const auto addColouredMarkers = [&](QAbstractAxis *x, QAbstractAxis *y) {
        for (int i = 0; i < pointCount(); ++i) {
            auto *marker = new QScatterSeries;
            marker->setColor(pointColor(i));
            marker->setMarkerSize(12);
            marker->append(i, m_points.at(i).value);
            c->addSeries(marker);
            marker->attachAxis(x);
            marker->attachAxis(y);
        }
    };

    switch (m_kind) {
    case SeriesKind::Pie: {
        auto *pie = new QPieSeries;
        for (int i = 0; i < pointCount(); ++i) {
            QPieSlice *slice = pie->append(m_points.at(i).label + QLatin1Char(' ') + valueText(i),
                                           std::max(0.0, m_points.at(i).value));
            slice->setColor(pointColor(i));
            slice->setBorderColor(Qt::black);
            slice->setLabelVisible(true);
        }
        c->addSeries(pie);
        break;
    }
    case SeriesKind::Bar: {
        auto *categories = new QBarCategoryAxis;
        categories->append(labels);
        QValueAxis *values = valueAxis();
        c->addAxis(categories, Qt::AlignBottom);
        c->addAxis(values, Qt::AlignLeft);
        QAbstractBarSeries *bars = nullptr;
        if (m_colorEach) {
            // One set per point, each holding only its own bar, so each bar has its colour.
            auto *stacked = new QStackedBarSeries;
            for (int i = 0; i < pointCount(); ++i) {
                auto *set = new QBarSet(m_points.at(i).label);
                for (int j = 0; j < pointCount(); ++j)
                    *set << (i == j ? m_points.at(i).value : 0.0);
                set->setColor(pointColor(i));
                stacked->append(set);
            }
            bars = stacked;
        } else {
            auto *plain = new QBarSeries;
            auto *set = new QBarSet(QString());
            for (const Point &p : std::as_const(m_points))
                *set << p.value;
            set->setColor(pointColor(0));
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
        auto *categories = new QBarCategoryAxis;
        categories->append(labels);
        QValueAxis *values = valueAxis();
        c->addAxis(categories, Qt::AlignBottom);
        c->addAxis(values, Qt::AlignLeft);
        if (m_kind == SeriesKind::Line) {
            auto *line = new QLineSeries;
            for (int i = 0; i < pointCount(); ++i)
                line->append(i, m_points.at(i).value);
            line->setColor(pointColor(0));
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
        angles->setRange(0, std::max(1, pointCount()));
        angles->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (int i = 0; i < pointCount(); ++i)
            angles->append(m_points.at(i).label.isEmpty() ? QStringLiteral(" ").repeated(i + 1) : m_points.at(i).label, i);
        QValueAxis *values = valueAxis();
        polar->addAxis(angles, QPolarChart::PolarOrientationAngular);
        polar->addAxis(values, QPolarChart::PolarOrientationRadial);
        auto *line = new QLineSeries;
        for (int i = 0; i < pointCount(); ++i)
            line->append(i, m_points.at(i).value);
        // The web closes on the first point again, one turn on.
        if (pointCount() > 0)
            line->append(pointCount(), m_points.at(0).value);
        line->setColor(pointColor(0));
        polar->addSeries(line);
        line->attachAxis(angles);
        line->attachAxis(values);
        addColouredMarkers(angles, values);
        break;
    }
    case SeriesKind::Pyramid:
        break;
    }
    m_view->setChart(c);
    delete old;
}

QImage Chart::renderImage(const QSize &size)
{
    resize(size);
    if (layout())
        layout()->activate();
    // A hidden chart lays its scene out only when asked.
    m_view->resize(m_stack->size());
    if (m_view->chart())
        m_view->chart()->resize(m_view->size());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(m_panel);
    render(&image);
    return image;
}

void Chart::paintOn(QPainter &painter, const QRect &area)
{
    const QSize size = this->size().isEmpty() ? QSize(800, 600) : this->size();
    const QImage image = renderImage(size);
    const QSize fitted = size.scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(area.topLeft(), fitted), image);
}

}
