#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

class QPainter;

namespace rpt {

// How a printed field looks, fixed when the report is rendered, so that the pages
// outlive the report definition (the preview keeps showing them after a rebuild
// fails).
struct Style {
    QFont font;            // pixel size in twips
    double lineSpacing = 0; // twips
    QColor foreColor = Qt::black;
    QColor backColor;      // invalid: transparent
    bool border = false;
    QColor borderColor = Qt::black;
    bool rule = false;     // a line drawn across the field
    double lineWidth = 0;  // twips; 0 draws the thinnest line
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    double marginLeft = 0;
    QImage picture;

    // How far a field's text keeps from each of its sides: a field with a border
    // keeps its text inside the border's line and a little clear of it, so that no
    // character is drawn on or beyond the rule of its cell.
    double textInset() const { return border && !rule ? std::max(lineWidth, 10.0) / 2 + 30 : 0; }
};

// One field as printed: where (twips, relative to its band or absolute on a page),
// in which style, and its text broken into lines.
struct Placed {
    std::shared_ptr<const Style> style;
    QRectF rect;
    QStringList lines;
    // The field's whole text as its format made it, before it was wrapped into lines
    // or cut to the field's width: what the text exports write as the field's value.
    QString value;
    int deferred = -1; // the page-number expression filled in once the pages are counted
    bool textField = false; // a field of text, printed or empty (no rule, picture or background)
    QString text() const { return lines.join(u' '); }
};

// One printed instance of a section, in the order the report prints them.
struct Band {
    enum Kind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, ReportFooter, PageFooter };
    Kind kind = Detail;
    int level = -1; // the group's nesting level, 0 outermost
    double height = 0;
    std::vector<Placed> items;
    int page = 0;   // the page on which it starts, 0-based
};

struct Page {
    std::vector<Placed> items; // absolute, in twips from the page's top left corner
};

// A rendered report: its pages for printing, PDF and paged HTML, and its bands in
// order for the flowing exports (page headers and footers apart).
struct Document {
    QSizeF pageSize; // twips
    std::vector<Page> pages;
    std::vector<Band> bands;
    std::shared_ptr<Band> pageHeader; // as on the first page, for the flowing exports
    QString name;
    bool cancelled = false;
};

// Paints one page in twips; the painter's transform maps twips to the device.
void paintPage(QPainter &painter, const Page &page);
void paintItem(QPainter &painter, const Placed &item, QPointF offset = {});

// A font of the given name, point size and weight, measured in twips.
QFont twipsFont(const QString &name, double points, bool bold);

// How a line of report text is drawn, the same on the screen, on paper and in PDF.
// A report's font shapes no text that needs no shaping (no ligatures, and the
// quickest way): such a line is drawn as it stands. Three kinds of stretches are
// drawn right only when their characters are shaped: an emoji sequence (emoji joined
// by joiners, with a variation selector, a skin tone, tags or a keycap, or a flag's
// two letters), a word of letters that join (Arabic, Syriac, N'Ko, Mongolian …),
// which its script's shaping draws joined, and, on a line with a stretch written from
// the right, a character the bidirectional algorithm mirrors (a bracket), which
// shaping draws mirrored where it runs from the right. A line that holds one is laid
// out with each such stretch shaped and the rest as before.
bool shapesStretches(const QString &text);
// Draws a line of text with the painter's font into `rect`, aligned by `align`, as
// QPainter::drawText draws it without clipping, laid out from left to right whatever
// the painter's direction. Into a PDF it draws no glyph of a font without outlines (an
// emoji font of coloured bitmaps): such glyphs print blank; and it writes a word
// written from the right from its left end, so that the PDF's text holds it whole.
void drawTextLine(QPainter &painter, const QRectF &rect, Qt::Alignment align, const QString &text);
// The width of a line of text as drawTextLine draws it in a font: lines are fitted
// to their fields by it, so that what is measured is what is drawn.
double textLineWidth(const QString &text, const QFont &font);

}
