#include "list_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHashFunctions>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <cstring>
#include <utility>

namespace ctl {

namespace {

// Lays the text out in lines of that width, as the styles lay out a cell's text:
// one below the other from the top. With `maxHeight` the layout stops at the last
// line that fits in it, whose index `lastVisibleLine` then gives (-1 when every line
// fits).
void layOutLines(QTextLayout &layout, int lineWidth, int maxHeight = -1, int *lastVisibleLine = nullptr)
{
    if (lastVisibleLine)
        *lastVisibleLine = -1;
    qreal height = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        // The next line is taken to be as high as this one.
        if (maxHeight > 0 && lastVisibleLine && height + line.height() > maxHeight) {
            const QTextLine next = layout.createLine();
            *lastVisibleLine = next.isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

}

ListDelegate::ListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

ListDelegate::~ListDelegate() = default;

size_t ListDelegate::KeyHash::operator()(const Key &key) const
{
    return qHashMulti(0, key.text, key.size.width(), key.size.height(), key.form);
}

bool ListDelegate::drawsLikeQtStyles(const QStyle *style, const QStyleOptionViewItem &option) const
{
    if (style != m_style) {
        // Qt's own styles draw a cell with QCommonStyle's drawing, which is what paint()
        // does; a style derived from them, or any other, may draw it otherwise.
        const char *name = style->metaObject()->className();
        m_qtStyle = std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
        m_style = style;
    }
    // The text's place does not depend on the text only when the whole cell is
    // selected and the text stands beside the check box and icon.
    return m_qtStyle && option.showDecorationSelected
           && !(option.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText))
           && !(option.state & (QStyle::State_HasFocus | QStyle::State_Editing))
           && (option.decorationPosition == QStyleOptionViewItem::Left
               || option.decorationPosition == QStyleOptionViewItem::Right)
           // QFontMetrics::elidedText treats this character as a divider between texts.
           && !option.text.contains(QChar(0x9C));
}

void ListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (!drawsLikeQtStyles(style, opt)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    // QCommonStyle's drawing of a view item, in its order; the parts are placed
    // without laying out the text.
    const QString text = std::exchange(opt.text, QString());
    painter->save();
    painter->setClipRegion(painter->hasClipping() ? painter->clipRegion() & opt.rect : QRegion(opt.rect));
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem check(opt);
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        switch (opt.checkState) {
        case Qt::Unchecked:
            check.state |= QStyle::State_Off;
            break;
        case Qt::PartiallyChecked:
            check.state |= QStyle::State_NoChange;
            break;
        case Qt::Checked:
            check.state |= QStyle::State_On;
            break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
    if (!text.isEmpty()) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect inner = textRect.adjusted(margin, 0, -margin, 0);
        const Line &l = line(text, opt, inner);
        l.layout->draw(painter, inner.topLeft() + l.at);
    }
    painter->restore();
}

const ListDelegate::Line &ListDelegate::line(const QString &text, const QStyleOptionViewItem &option,
                                             const QRect &textRect) const
{
    if (option.font != m_font) {
        m_lines.clear();
        m_older.clear();
        m_font = option.font;
    }
    Key key{text, textRect.size(),
            int(option.displayAlignment) | int(option.direction) << 16 | int(option.textElideMode) << 20};
    if (const auto found = m_lines.find(key); found != m_lines.end())
        return found->second;
    if (m_lines.size() >= Generation) {
        m_older = std::move(m_lines);
        m_lines = Lines();
    }
    if (auto older = m_older.extract(key))
        return m_lines.insert(std::move(older)).position->second;
    Line laidOut = layOut(text, option, textRect);
    return m_lines.emplace(std::move(key), std::move(laidOut)).first->second;
}

// The text as QCommonStyle draws it into a cell's text rectangle: laid out in the
// cell's alignment and direction, each line that does not fit elided in the cell's
// way, the last line that fits ending in "…" when more would follow, and drawn from
// the top of the lines as they are aligned in the rectangle.
ListDelegate::Line ListDelegate::layOut(const QString &text, const QStyleOptionViewItem &option, const QRect &textRect)
{
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    // The line is kept shaped: a layout otherwise drops its glyphs once laid out and
    // shapes the text again for every paint.
    auto layout = std::make_unique<QTextLayout>(text, option.font);
    layout->setTextOption(textOption);
    layout->setCacheEnabled(true);
    // Centred lines that do not all fit show the first ones, not some in between.
    const bool centred = option.displayAlignment.testFlag(Qt::AlignVCenter);
    int lastVisibleLine = -1;
    layOutLines(*layout, textRect.width(), centred ? textRect.height() : -1, &lastVisibleLine);
    const QRect aligned = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                              layout->boundingRect().size().toSize(), textRect);
    QPointF at(textRect.x(), aligned.top());

    const QFontMetrics metrics(option.font);
    QString shown;
    qreal height = 0;
    const int lineCount = layout->lineCount();
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = layout->lineAt(i);
        height += line.height();
        // A line above the rectangle.
        if (height + aligned.top() <= textRect.top()) {
            at.ry() += line.height();
            continue;
        }
        const bool tooWide = line.naturalTextWidth() > textRect.width();
        bool endsShown = lastVisibleLine == i;
        if (!tooWide && i + 1 < lineCount) {
            // Less than half of the next line would show.
            const int nextHeight = height + layout->lineAt(i + 1).height() / 2;
            if (nextHeight + aligned.top() > textRect.height() + textRect.top())
                endsShown = true;
        }
        QString part = layout->text().mid(line.textStart(), line.textLength());
        if (tooWide || endsShown) {
            if (endsShown) {
                if (part.endsWith(QChar::LineSeparator))
                    part.chop(1);
                part += QChar(0x2026);
            }
            shown += metrics.elidedText(part, option.textElideMode, textRect.width());
            if (i < lineCount - 1 && !shown.endsWith(QChar::LineSeparator))
                shown += QChar::LineSeparator;
        } else {
            shown += part;
        }
        // Below the rectangle.
        if (height + aligned.top() >= textRect.bottom() || (lastVisibleLine >= 0 && lastVisibleLine == i))
            break;
    }

    // A text drawn whole keeps the lines it was measured in; an elided one is laid out
    // again as drawn.
    if (shown != text) {
        layout = std::make_unique<QTextLayout>(shown, option.font);
        layout->setTextOption(textOption);
        layout->setCacheEnabled(true);
        layOutLines(*layout, textRect.width());
    }
    return Line{std::move(layout), at - QPointF(textRect.topLeft())};
}

}
