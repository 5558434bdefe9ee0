/*
 * Draws small vector pictures with QPainter and bundles them into icons. picture() prepares a
 * transparent pixmap, the scale and the outline pen, then passes the painter to the one drawing
 * function chosen by number. Those functions paint back to front, so the order of their calls
 * decides what stays visible. They leave brush and pen changed, which affects no other picture
 * because each has a painter of its own.
 */
#include "toolbar_pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace toolbarPictures {

namespace {

// Every picture is drawn on a 64 by 64 grid and scaled to the size asked for.
constexpr qreal Grid = 64.0;

const QColor Outline(40, 40, 48);
const QColor Steel(176, 184, 196);
const QColor Screen(58, 110, 165);
const QColor Paper(250, 250, 244);
const QColor Manila(232, 196, 104);

void computer(QPainter &p)
{
    p.setBrush(Steel);
    p.drawRoundedRect(QRectF(8, 6, 48, 36), 3, 3);
    p.setBrush(Screen);
    p.drawRect(QRectF(13, 11, 38, 26));
    p.setBrush(Steel);
    p.drawRect(QRectF(27, 42, 10, 7));
    p.drawRoundedRect(QRectF(14, 49, 36, 7), 2, 2);
}

void keyboard(QPainter &p)
{
    p.setBrush(Steel);
    p.drawRoundedRect(QRectF(4, 18, 56, 28), 4, 4);
    p.setBrush(Paper);
    // The middle row is shifted by 2, like staggered keys. Its last key starts at 8 + 7 * 6.2 + 2
    // = 53.4 and ends at 58, inside the case's right edge at 60.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 8; ++col)
            p.drawRect(QRectF(8 + col * 6.2 + (row == 1 ? 2 : 0), 22 + row * 6.5, 4.6, 4.6));
    p.drawRect(QRectF(18, 41, 28, 3));
}

void softwareFolder(QPainter &p)
{
    QPainterPath folder;
    folder.moveTo(4, 16);
    folder.lineTo(22, 16);
    folder.lineTo(26, 20);
    folder.lineTo(56, 20);
    folder.lineTo(56, 54);
    folder.lineTo(4, 54);
    folder.closeSubpath();
    p.setBrush(Manila);
    p.drawPath(folder);
    // The gradient's centre lies up and left of the disc's centre at (40, 38), which puts the
    // highlight off centre.
    QRadialGradient shine(QPointF(38, 34), 18);
    shine.setColorAt(0, QColor(235, 235, 255));
    shine.setColorAt(1, QColor(150, 170, 210));
    p.setBrush(shine);
    p.drawEllipse(QPointF(40, 38), 17, 17);
    p.setBrush(Paper);
    p.drawEllipse(QPointF(40, 38), 4, 4);
}

void books(QPainter &p)
{
    const QColor colours[] = {QColor(170, 40, 40), QColor(40, 100, 60), QColor(40, 60, 140)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        // The middle book starts 6 lower and is 6 shorter, so every book stands on y = 56: 8 + 48
        // and 14 + 42.
        p.drawRect(QRectF(10 + i * 15, 8 + (i == 1 ? 6 : 0), 13, 48 - (i == 1 ? 6 : 0)));
        p.setPen(QPen(Manila, 2));
        p.drawLine(QPointF(12 + i * 15, 18), QPointF(21 + i * 15, 18));
        p.drawLine(QPointF(12 + i * 15, 46), QPointF(21 + i * 15, 46));
        // Without this the next book would be outlined in the band's colour.
        p.setPen(QPen(Outline, 1.5));
    }
}

void user(QPainter &p)
{
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QPointF(32, 20), 11, 12);
    p.setBrush(Screen);
    QPainterPath body;
    body.moveTo(10, 58);
    // The control points only pull the curve: it peaks at y = 41.5, not 36, leaving a gap below
    // the head, which ends at 32.
    body.cubicTo(10, 36, 54, 36, 54, 58);
    body.closeSubpath();
    p.drawPath(body);
}

void firstAidKit(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    // The handle goes first because the case, starting at y = 14, has to cover its lower end.
    p.drawRoundedRect(QRectF(24, 8, 16, 10), 3, 3);
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(6, 14, 52, 42), 4, 4);
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRectF(14, 26, 6, 18));
    p.drawRect(QRectF(8, 32, 18, 6));
    QFont f;
    f.setBold(true);
    // The size is in grid units, since the painter's scale applies to text too: in a 16 pixel
    // picture it comes to 7.5 pixels.
    f.setPixelSize(30);
    p.setFont(f);
    // Text takes its colour from the pen, not the brush.
    p.setPen(QColor(200, 30, 30));
    p.drawText(QRectF(28, 16, 28, 40), Qt::AlignCenter, QStringLiteral("?"));
}

void telephone(QPainter &p)
{
    p.setBrush(QColor(60, 60, 66));
    p.drawRoundedRect(QRectF(8, 30, 48, 26), 6, 6);
    QPainterPath handset;
    handset.moveTo(6, 24);
    // The outer arc runs left to right and the inner one back, so the closed path is a curved
    // band, from y = 12 to 20.5 at its middle.
    handset.cubicTo(6, 8, 58, 8, 58, 24);
    handset.lineTo(48, 28);
    handset.cubicTo(44, 18, 20, 18, 16, 28);
    handset.closeSubpath();
    p.drawPath(handset);
    p.setBrush(Steel);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(24 + col * 8, 37 + row * 6), 2, 2);
}

void writingPad(QPainter &p)
{
    p.setBrush(Paper);
    p.drawRect(QRectF(10, 10, 38, 48));
    p.setBrush(QColor(150, 60, 50));
    p.drawRect(QRectF(10, 6, 38, 6));
    p.setPen(QPen(QColor(120, 150, 200), 1.5));
    for (int y = 20; y < 56; y += 6)
        p.drawLine(QPointF(14, y), QPointF(44, y));
    // Back to the outline pen, or the pencil would get the blue of the ruled lines.
    p.setPen(QPen(Outline, 1.5));
    p.setBrush(QColor(250, 200, 60));
    QPainterPath pencil;
    pencil.moveTo(56, 12);
    pencil.lineTo(60, 16);
    pencil.lineTo(38, 44);
    pencil.lineTo(33, 46);
    pencil.lineTo(34, 40);
    pencil.closeSubpath();
    p.drawPath(pencil);
}

void notes(QPainter &p)
{
    p.setBrush(QColor(255, 245, 160));
    p.drawRect(QRectF(14, 6, 40, 44));
    QPainterPath sheet;
    sheet.moveTo(8, 14);
    sheet.lineTo(40, 14);
    sheet.lineTo(48, 22);
    sheet.lineTo(48, 58);
    sheet.lineTo(8, 58);
    sheet.closeSubpath();
    p.setBrush(Paper);
    p.drawPath(sheet);
    // These two lines close the triangle at the cut corner, so it reads as a fold.
    p.drawLine(QPointF(40, 14), QPointF(40, 22));
    p.drawLine(QPointF(40, 22), QPointF(48, 22));
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    for (int y = 28; y < 54; y += 6)
        p.drawLine(QPointF(13, y), QPointF(43, y));
}

void chart(QPainter &p)
{
    p.drawLine(QPointF(8, 56), QPointF(58, 56));
    p.drawLine(QPointF(8, 56), QPointF(8, 6));
    const QColor colours[] = {QColor(200, 60, 50), QColor(60, 140, 70), Screen, QColor(230, 170, 40)};
    const int heights[] = {22, 38, 28, 46};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // y grows downwards, so a bar's top is the baseline less its height: 56 - 46 = 10 for the
        // tallest.
        p.drawRect(QRectF(13 + i * 11, 56 - heights[i], 8, heights[i]));
    }
}

}

QPixmap picture(int number, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything after this is in grid units, pen widths included: at size 16 the factor is 0.25
    // and the 1.5 outline is 0.375 pixels wide.
    p.scale(size / Grid, size / Grid);
    p.setPen(QPen(Outline, 1.5));
    switch (number) {
    case 1: computer(p); break;
    case 2: keyboard(p); break;
    case 3: softwareFolder(p); break;
    case 4: books(p); break;
    case 5: user(p); break;
    case 6: firstAidKit(p); break;
    case 7: telephone(p); break;
    case 8: writingPad(p); break;
    case 9: notes(p); break;
    case 10: chart(p); break;
    default: break;
    }
    return pixmap;
}

QIcon icon(int number)
{
    QIcon result;
    // Each size is drawn afresh, so edges are antialiased for it rather than resampled from a
    // larger picture.
    for (int size : {16, 24, 32, 48, 64})
        result.addPixmap(picture(number, size));
    return result;
}

}
