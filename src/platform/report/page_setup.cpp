/*
 * Translates between stored integer codes and Qt's page and printer settings through small
 * constant tables searched in either direction. Going to Qt, an unknown paper code falls back to
 * Letter, while an unknown printer setting gives an empty optional that the caller can skip. Going
 * back there is no empty result, so each function names a fallback code.
 */
#include "page_setup.h"

namespace rpt {

namespace {
// Each code and each size occurs once, so a listed code survives the trip to Qt and back. A
// duplicate would break that, since the first match wins.
const std::pair<int, QPageSize::PageSizeId> codes[] = {
    {1, QPageSize::Letter}, {3, QPageSize::Tabloid}, {5, QPageSize::Legal}, {7, QPageSize::Executive},
    {8, QPageSize::A3},     {9, QPageSize::A4},      {11, QPageSize::A5},
};
}

QPageSize pageSizeOf(int paperCode)
{
    for (const auto &[code, id] : codes)
        if (code == paperCode)
            return QPageSize(id);
    return QPageSize(QPageSize::Letter);
}

int paperCodeOf(const QPageSize &size)
{
    for (const auto &[code, id] : codes)
        if (id == size.id())
            return code;
    // A size outside the table, such as a custom one, is stored as Letter.
    return 1;
}

QSizeF pageTwips(int paperCode, bool landscape)
{
    const QSizeF points = pageSizeOf(paperCode).sizePoints();
    // A point is 20 twips: Letter, 612 by 792 points, becomes 12240 by 15840.
    const QSizeF twips(points.width() * 20.0, points.height() * 20.0);
    return landscape ? twips.transposed() : twips;
}

namespace {
const std::pair<int, QPrinter::PaperSource> bins[] = {
    {1, QPrinter::OnlyOne},        {2, QPrinter::Lower},          {3, QPrinter::Middle},
    {4, QPrinter::Manual},         {5, QPrinter::Envelope},       {6, QPrinter::EnvelopeManual},
    {7, QPrinter::Auto},           {8, QPrinter::Tractor},        {9, QPrinter::SmallFormat},
    {10, QPrinter::LargeFormat},   {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
    {15, QPrinter::FormSource},
};
const std::pair<int, QPrinter::DuplexMode> duplexModes[] = {
    {1, QPrinter::DuplexNone}, {2, QPrinter::DuplexLongSide}, {3, QPrinter::DuplexShortSide}};
// Draft, low, medium and high quality in dots per inch.
const std::pair<int, int> qualities[] = {{-1, 150}, {-2, 300}, {-3, 600}, {-4, 1200}};

// An empty result differs from every table value, so a caller can tell "no counterpart" from a
// real setting.
template <typename Code, typename Value, std::size_t N>
std::optional<Value> valueOf(const std::pair<Code, Value> (&table)[N], Code code)
{
    for (const auto &[c, v] : table)
        if (c == code)
            return v;
    return std::nullopt;
}

// The reverse search; `otherwise` is what a value missing from the table is stored as.
template <typename Code, typename Value, std::size_t N>
Code codeOf(const std::pair<Code, Value> (&table)[N], Value value, Code otherwise)
{
    for (const auto &[c, v] : table)
        if (v == value)
            return c;
    return otherwise;
}
}

std::optional<QPrinter::PaperSource> paperSourceOf(int binCode)
{
    return valueOf(bins, binCode);
}

std::optional<QPrinter::DuplexMode> duplexOf(int duplexCode)
{
    return valueOf(duplexModes, duplexCode);
}

std::optional<QPrinter::ColorMode> colorModeOf(int colorCode)
{
    if (colorCode == 1 || colorCode == 2)
        return colorCode == 1 ? QPrinter::GrayScale : QPrinter::Color;
    return std::nullopt;
}

std::optional<int> resolutionOf(int qualityCode)
{
    // A positive code is already dots per inch. Zero is in no table and so gives nothing, while -3
    // gives 600.
    if (qualityCode > 0)
        return qualityCode;
    return valueOf(qualities, qualityCode);
}

int binCodeOf(QPrinter::PaperSource source)
{
    // A source without a code is stored as 7, automatic.
    return codeOf(bins, source, 7);
}

int duplexCodeOf(QPrinter::DuplexMode duplex)
{
    // Automatic duplex binds on the long edge of a portrait page.
    return codeOf(duplexModes, duplex == QPrinter::DuplexAuto ? QPrinter::DuplexLongSide : duplex, 1);
}

int colorCodeOf(QPrinter::ColorMode mode)
{
    // Anything but grayscale counts as colour.
    return mode == QPrinter::GrayScale ? 1 : 2;
}

}
