#pragma once

#include "document.h"

#include <QString>

namespace rpt {

// Writes a rendered report to a file: 1 HTML, 2 paged HTML, 3 drill-down HTML,
// 4 PDF, 5 delimited text. Throws db::Error 64 when the file cannot be written whole;
// a file that stood at the path then keeps its content.
void writeDocument(const Document &doc, const QString &path, int formatCode);

// The same as text, for the formats that are text.
QString htmlOf(const Document &doc, int formatCode);
QString delimitedTextOf(const Document &doc);

}
