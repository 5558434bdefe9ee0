/*
 * Paints the two icons with QPainter on transparent pixmaps, anew on each call. The program's icon
 * gets one pixmap per size from a shared drawing routine, while the help icon has a single one of
 * 20 pixels.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ctl {

namespace {

// A monitor on a stand in front of a dark blue tile, drawn for one size.
QPixmap programPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 32 by 32 grid; at size 16 the factor is 0.5, so the 30 unit
    // tile comes out 15 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 74, 135));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 7, 20, 14), 1.5, 1.5);
    p.setBrush(QColor(114, 159, 207));
    p.drawRect(QRectF(8, 9, 16, 10));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14.5, 21, 3, 3));
    p.drawRoundedRect(QRectF(10, 24, 12, 2.5), 1, 1);
    return pixmap;
}

}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(programPicture(size));
    return icon;
}

QIcon helpIcon()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 96, 192));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    QFont font = p.font();
    font.setBold(true);
    // Set in pixels, not points, so the mark keeps its proportion to the disc at any screen
    // resolution.
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pixmap);
}

}
