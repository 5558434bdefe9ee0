/*
 * Keeps each colour's number as item data beside a drawn swatch, so reading and selecting work on
 * the exact number and not on the picture. Picks by the user are passed on as colour numbers,
 * while selection by code only moves the current index.
 */
#include "color_combo.h"

#include <QPainter>
#include <QPixmap>

namespace ctl {

namespace {

constexpr int ColorRole = Qt::UserRole + 1;

QIcon swatch(const QColor &colour, const QSize &size)
{
    QPixmap picture(size);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // An outline drawn with a one-pixel pen reaches one pixel past the given size, hence the - 1.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(picture);
}

}

ColorCombo::ColorCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setIconSize(QSize(64, 14));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit colorPicked(colorAt(index));
    });
}

void ColorCombo::addColor(long color)
{
    // The first entry added to an empty list becomes the current one.
    addItem(swatch(toQColor(color), iconSize()), QString());
    setItemData(count() - 1, QVariant::fromValue(qint64(color)), ColorRole);
    setItemData(count() - 1, QString::number(color), Qt::ToolTipRole);
    setItemData(count() - 1, QString::number(color), Qt::AccessibleTextRole);
}

long ColorCombo::colorAt(int index) const
{
    // An index without an entry yields 0, which is also black.
    return long(itemData(index, ColorRole).toLongLong());
}

std::optional<long> ColorCombo::selectedColor() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return colorAt(currentIndex());
}

bool ColorCombo::setSelectedColor(long color)
{
    const int index = findData(QVariant::fromValue(qint64(color)), ColorRole);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

QColor ColorCombo::toQColor(long color)
{
    // Bits above the lowest 24 are ignored: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

long ColorCombo::fromQColor(const QColor &color)
{
    return long(color.red()) | (long(color.green()) << 8) | (long(color.blue()) << 16);
}

}
