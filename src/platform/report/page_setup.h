#pragma once

#include <QPageSize>
#include <QPrinter>
#include <QSizeF>

#include <optional>

namespace rpt {

// The paper size codes the report definitions store, passed between the preview and
// the report unchanged: 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, 7 Executive, 3
// Tabloid. Any other code is Letter.
QPageSize pageSizeOf(int paperCode);
int paperCodeOf(const QPageSize &size);
// The page in twips, turned for landscape.
QSizeF pageTwips(int paperCode, bool landscape);

// The codes of the paper bin, duplex, print quality and colour settings that
// report definitions store, as Qt's printing expresses them. A code without a
// counterpart gives nothing: the printer keeps its own setting, and the code is kept
// and passed back unchanged.
//   bin: 1 upper (the only one), 2 lower, 3 middle, 4 manual, 5 envelope, 6 manual
//        envelope, 7 automatic, 8 tractor, 9 small format, 10 large format, 11 large
//        capacity, 14 cassette, 15 form source; other codes are a driver's own bins;
//   duplex: 1 one-sided, 2 on the long edge, 3 on the short edge;
//   colour: 1 monochrome, 2 colour;
//   quality: a positive code is the resolution in dots per inch; -1 draft, -2 low,
//        -3 medium, -4 high.
// The TrueType code (1 fonts as graphics, 2 and 4 fonts sent to the printer, 3 the
// printer's own fonts in their place) has no counterpart: Qt hands the printer pages
// that carry their fonts embedded, whatever the code, so it is only kept.
std::optional<QPrinter::PaperSource> paperSourceOf(int binCode);
std::optional<QPrinter::DuplexMode> duplexOf(int duplexCode);
std::optional<QPrinter::ColorMode> colorModeOf(int colorCode);
std::optional<int> resolutionOf(int qualityCode);
// The code of a setting chosen in a printer dialog.
int binCodeOf(QPrinter::PaperSource source);
int duplexCodeOf(QPrinter::DuplexMode duplex);
int colorCodeOf(QPrinter::ColorMode mode);

}
