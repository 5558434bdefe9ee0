#include "document.h"

#include <QPainter>

namespace rpt {

QFont twipsFont(const QString &name, double points, bool bold)
{
    QFont font(name);
    // Sizes in twips (20 to the point) keep text the same on the screen, on paper and
    // in PDF, whatever the device's resolution.
    font.setPixelSize(std::max(1, int(points * 20 + 0.5)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No typographic ligatures: a PDF would hold "fi" in "Springfield" as one glyph,
    // and its text could not be found or copied as typed. Scripts that need shaping
    // keep it. Screen and paper use the same font, so text measures alike on each.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void paintItem(QPainter &painter, const Placed &item, QPointF offset)
{
    const Style &s = *item.style;
    const QRectF r = item.rect.translated(offset);
    if (s.backColor.isValid())
        painter.fillRect(r, s.backColor);
    if (!s.picture.isNull() && r.width() > 0 && r.height() > 0) {
        // Scaled to the field, keeping its proportions.
        QSizeF size = QSizeF(s.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(r.topLeft(), size), s.picture);
    }
    if (s.rule) {
        // A rule: a line along the field's longer side, through its middle.
        painter.setPen(QPen(s.borderColor, std::max(s.lineWidth, 10.0)));
        if (r.width() >= r.height())
            painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else
            painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    } else if (s.border) {
        painter.setPen(QPen(s.borderColor, std::max(s.lineWidth, 10.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    if (item.lines.isEmpty())
        return;
    painter.setFont(s.font);
    painter.setPen(s.foreColor);
    const double spacing = s.lineSpacing;
    const double inset = s.textInset();
    const QRectF area = r.adjusted(inset + s.marginLeft, inset, -inset, -inset);
    // Only the lines the field holds; at least one.
    const qsizetype shown = std::max<qsizetype>(1, std::min<qsizetype>(item.lines.size(), qsizetype(area.height() / spacing + 0.01)));
    const double textHeight = shown * spacing;
    double y = area.top();
    if (s.align & Qt::AlignVCenter)
        y += (area.height() - textHeight) / 2;
    else if (s.align & Qt::AlignBottom)
        y += area.height() - textHeight;
    const double left = area.left();
    const double width = std::max(0.0, area.width());
    const Qt::Alignment h = s.align & Qt::AlignHorizontal_Mask;
    for (qsizetype i = 0; i < shown; ++i, y += spacing)
        painter.drawText(QRectF(left, y, width, spacing), int(h | Qt::AlignTop | Qt::TextDontClip), item.lines[i]);
}

void paintPage(QPainter &painter, const Page &page)
{
    for (const Placed &item : page.items)
        paintItem(painter, item);
}

}
