#pragma once

#include <QPageSize>
#include <QSizeF>

namespace rpt {

// The paper size codes the report definitions store, passed between the preview and
// the report unchanged: 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, 7 Executive, 3
// Tabloid. Any other code is Letter.
QPageSize pageSizeOf(int paperCode);
int paperCodeOf(const QPageSize &size);
// The page in twips, turned for landscape.
QSizeF pageTwips(int paperCode, bool landscape);

}
