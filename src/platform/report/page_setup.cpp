#include "page_setup.h"

namespace rpt {

namespace {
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
    return 1;
}

QSizeF pageTwips(int paperCode, bool landscape)
{
    const QSizeF points = pageSizeOf(paperCode).sizePoints();
    const QSizeF twips(points.width() * 20.0, points.height() * 20.0);
    return landscape ? twips.transposed() : twips;
}

}
