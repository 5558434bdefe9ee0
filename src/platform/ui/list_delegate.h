#pragma once

#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>
#include <unordered_map>

class QStyle;
class QTextLayout;

namespace ctl {

// Paints the cells of a ListControl exactly as QStyledItemDelegate does under Qt's
// own styles (Fusion and Windows), pixel for pixel, for much less. For every cell it
// paints, the style lays the cell's text out five times: three times to place the
// check box, the icon and the text, once to elide it and once more to draw it. Here
// the parts are placed without the text (they stand in the same place, as the list
// selects whole rows), and each text is laid out once for its cell's size and kept:
// painting the same texts again, as the paint after a fill's 40th row and the one
// after the fill do, or a column that repeats its values, only draws the glyphs.
//
// A cell the style draws in another way (an icon, wrapped text, the focus frame of a
// single cell, an editor) or a style of another kind is painted by the style itself.
class ListDelegate final : public QStyledItemDelegate {
public:
    explicit ListDelegate(QObject *parent = nullptr);
    ~ListDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // A text laid out for a text rectangle of one size, in one alignment, direction
    // and way of eliding.
    struct Key {
        QString text;
        QSize size;
        int form = 0;
        bool operator==(const Key &other) const
        {
            return size == other.size && form == other.form && text == other.text;
        }
    };
    struct KeyHash {
        size_t operator()(const Key &key) const;
    };
    // The text as drawn (elided where it does not fit), laid out, and where it is
    // drawn from, against the text rectangle's top left corner.
    struct Line {
        std::unique_ptr<QTextLayout> layout;
        QPointF at;
    };
    using Lines = std::unordered_map<Key, Line, KeyHash>;

    bool drawsLikeQtStyles(const QStyle *style, const QStyleOptionViewItem &option) const;
    const Line &line(const QString &text, const QStyleOptionViewItem &option, const QRect &textRect) const;
    static Line layOut(const QString &text, const QStyleOptionViewItem &option, const QRect &textRect);

    // The lines of the latest paints, in two generations: a line is looked for in
    // both and kept in the newer; once the newer is full it becomes the older and
    // the oldest lines go. A generation holds more than the cells of a list filling a
    // large screen (60 rows of 15 columns).
    static constexpr size_t Generation = 1024;
    mutable Lines m_lines;
    mutable Lines m_older;
    mutable QFont m_font; // the font the lines are laid out in
    mutable QPointer<const QStyle> m_style;
    mutable bool m_qtStyle = false;
};

}
