#include "export.h"

#include "error.h"
#include "report.h"
#include "whole_file.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <map>

namespace rpt {

namespace {

[[noreturn]] void cannotCreate(const QString &path, const QString &why)
{
    throw db::Error(err::CannotCreateFile, QStringLiteral("Unable to create the file %1: %2").arg(path, why));
}

// Twips as CSS pixels (15 twips to the pixel at 96 dots to the inch).
QString px(double twips)
{
    QString t = QString::number(twips / 15.0, 'f', 1);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    return t + QLatin1String("px");
}

QString css(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QString itemHtml(const Placed &item)
{
    const Style &s = *item.style;
    const QRectF &r = item.rect;
    if (s.rule) {
        const double w = std::max(s.lineWidth, 15.0);
        const bool across = r.width() >= r.height();
        const QRectF line = across ? QRectF(r.left(), r.center().y() - w / 2, r.width(), w)
                                   : QRectF(r.center().x() - w / 2, r.top(), w, r.height());
        return QStringLiteral("<div class=\"r\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
            .arg(px(line.left()), px(line.top()), px(line.width()), px(line.height()), css(s.borderColor));
    }
    QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4").arg(px(r.left()), px(r.top()), px(r.width()),
                                                                             px(r.height()));
    if (s.backColor.isValid())
        style += QLatin1String(";background:") + css(s.backColor);
    if (s.border)
        style += QLatin1String(";border:1px solid ") + css(s.borderColor);
    if (!s.picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        s.picture.save(&buffer, "PNG");
        return QStringLiteral("<img class=\"f\" style=\"%1;object-fit:contain;object-position:left top\" alt=\"\" "
                              "src=\"data:image/png;base64,%2\">\n")
            .arg(style, QString::fromLatin1(png.toBase64()));
    }
    if (item.lines.isEmpty())
        return QStringLiteral("<div class=\"f\" style=\"%1\"></div>\n").arg(style);
    style += QStringLiteral(";font:%1%2 '%3';color:%4")
                 .arg(s.font.bold() ? QStringLiteral("bold ") : QString(), px(s.font.pixelSize()), s.font.family(),
                      css(s.foreColor));
    if (s.align & Qt::AlignRight)
        style += QLatin1String(";text-align:right");
    else if (s.align & Qt::AlignHCenter)
        style += QLatin1String(";text-align:center");
    if (s.align & Qt::AlignVCenter)
        style += QLatin1String(";display:flex;flex-direction:column;justify-content:center");
    else if (s.align & Qt::AlignBottom)
        style += QLatin1String(";display:flex;flex-direction:column;justify-content:flex-end");
    if (s.textInset() > 0)
        style += QLatin1String(";padding:") + px(s.textInset());
    if (s.marginLeft > 0)
        style += QLatin1String(";padding-left:") + px(s.marginLeft + s.textInset());
    QStringList lines;
    for (const QString &line : item.lines)
        lines << line.toHtmlEscaped();
    const QString body = (s.align & (Qt::AlignVCenter | Qt::AlignBottom)) ? QLatin1String("<span>")
                                                                               + lines.join(QLatin1String("<br>"))
                                                                               + QLatin1String("</span>")
                                                                         : lines.join(QLatin1String("<br>"));
    return QStringLiteral("<div class=\"f\" style=\"%1\">%2</div>\n").arg(style, body);
}

QString bandHtml(const Band &band, double width)
{
    QString out = QStringLiteral("<div class=\"band\" style=\"width:%1;height:%2\">\n").arg(px(width), px(band.height));
    for (const Placed &item : band.items)
        out += itemHtml(item);
    return out + QLatin1String("</div>\n");
}

double bodyWidth(const Document &doc)
{
    double w = 0;
    for (const Band &b : doc.bands)
        for (const Placed &p : b.items)
            w = std::max(w, p.rect.right());
    return w;
}

QString head(const Document &doc)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n"
                          "body{margin:16px;background:#fff}\n"
                          ".band,.page{position:relative}\n"
                          ".page{border:1px solid #999;margin:0 auto 16px auto;page-break-after:always}\n"
                          ".f,.r{position:absolute;box-sizing:border-box;margin:0;white-space:pre;overflow:visible}\n"
                          "summary{list-style:none;cursor:pointer}\n"
                          ".nav{text-align:center;font:12px sans-serif}\n"
                          "</style>\n</head>\n<body>\n")
        .arg(doc.name.toHtmlEscaped());
}

// A field's cell in the delimited text: its whole text as its format made it, never
// the lines it was wrapped or cut into on the page, which a spreadsheet would read as
// another value. A tab, CR or LF becomes a blank, so that no cell breaks the file's
// rows or columns. A spreadsheet takes a quote at the start of a cell for the start
// of a quoted cell: a text holding a quote is written quoted, its quotes doubled, so
// that it reads back as it stands.
QString delimitedCell(const QString &value)
{
    QString cell = value;
    cell.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    if (cell.contains(u'"'))
        cell = u'"' + cell.replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
    return cell;
}

}

QString htmlOf(const Document &doc, int formatCode)
{
    QString out = head(doc);
    const double width = bodyWidth(doc);
    if (formatCode == 2) {
        const int n = int(doc.pages.size());
        for (int p = 0; p < n; ++p) {
            QString nav = QStringLiteral("<div class=\"nav\" id=\"page%1\">").arg(p + 1);
            if (p > 0)
                nav += QStringLiteral("<a href=\"#page%1\">&lt;</a> ").arg(p);
            nav += QStringLiteral("Page %1 of %2").arg(p + 1).arg(n);
            if (p + 1 < n)
                nav += QStringLiteral(" <a href=\"#page%1\">&gt;</a>").arg(p + 2);
            out += nav + QLatin1String("</div>\n");
            out += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                       .arg(px(doc.pageSize.width()), px(doc.pageSize.height()));
            for (const Placed &item : doc.pages[p].items)
                out += itemHtml(item);
            out += QLatin1String("</div>\n");
        }
        return out + QLatin1String("</body>\n</html>\n");
    }
    // The flowing forms: the report header, the column headings once, then the body.
    const bool drill = formatCode == 3;
    int open = 0; // group levels open in the drill-down form
    const auto closeTo = [&](int level) {
        while (open > level) {
            out += QLatin1String("</details>\n");
            --open;
        }
    };
    bool headingsDone = !doc.pageHeader;
    for (const Band &band : doc.bands) {
        if (!headingsDone && band.kind != Band::ReportHeader) {
            out += bandHtml(*doc.pageHeader, width);
            headingsDone = true;
        }
        if (drill && band.kind == Band::GroupHeader) {
            closeTo(band.level);
            out += QLatin1String("<details>\n<summary>\n") + bandHtml(band, width) + QLatin1String("</summary>\n");
            open = band.level + 1;
            continue;
        }
        if (drill && band.kind == Band::ReportFooter)
            closeTo(0);
        out += bandHtml(band, width);
        if (drill && band.kind == Band::GroupFooter)
            closeTo(band.level);
    }
    if (!headingsDone)
        out += bandHtml(*doc.pageHeader, width);
    closeTo(0);
    return out + QLatin1String("</body>\n</html>\n");
}

QString delimitedTextOf(const Document &doc)
{
    QString out;
    const auto write = [&](const Band &band) {
        // One line per row of fields in the band, the fields left to right, each a
        // cell, an empty field an empty cell: every value stays under its heading.
        std::map<double, std::vector<const Placed *>> rows;
        for (const Placed &p : band.items)
            if (p.textField)
                rows[p.rect.top()].push_back(&p);
        for (auto &[top, items] : rows) {
            std::stable_sort(items.begin(), items.end(),
                             [](const Placed *a, const Placed *b) { return a->rect.left() < b->rect.left(); });
            QStringList cells;
            for (const Placed *p : items)
                cells << delimitedCell(p->value);
            out += cells.join(u'\t') + u'\n';
        }
    };
    bool headingsDone = !doc.pageHeader;
    for (const Band &band : doc.bands) {
        if (!headingsDone && band.kind != Band::ReportHeader) {
            write(*doc.pageHeader);
            headingsDone = true;
        }
        write(band);
    }
    if (!headingsDone)
        write(*doc.pageHeader);
    return out;
}

void writeDocument(const Document &doc, const QString &path, int formatCode)
{
    // Whatever the format, the file is written whole or not at all: the file that stood
    // at the path stays as it was until every byte of the new one is on the disk.
    ctl::WholeFile file(path);
    if (!file.open())
        cannotCreate(path, file.errorString());
    QByteArray content;
    if (formatCode == 4) {
        // The PDF is made in memory, where QPdfWriter's writes cannot fail unnoticed.
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(doc.name);
        writer.setCreator(QStringLiteral("Corvane"));
        writer.setResolution(1440); // one device unit per twip
        writer.setPageSize(QPageSize(QSizeF(doc.pageSize.width() / 20.0, doc.pageSize.height() / 20.0), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            cannotCreate(path, QStringLiteral("the PDF cannot be started"));
        for (size_t p = 0; p < doc.pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            paintPage(painter, doc.pages[p]);
        }
        if (!painter.end())
            cannotCreate(path, QStringLiteral("the PDF cannot be finished"));
    } else {
        content = (formatCode == 5 ? delimitedTextOf(doc) : htmlOf(doc, formatCode)).toUtf8();
    }
    if (!file.write(content) || !file.commit())
        cannotCreate(path, file.errorString());
}

}
