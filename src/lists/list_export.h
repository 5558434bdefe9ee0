#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>

class frm_control;

namespace ctl {
class MessageService;
}

// Writing the rows of a list's query to a file that other programs open, and the
// plain text of a field value that the export and the datasheet show.
namespace lists {

// A value as the user's regional settings write it, with nothing of the program's own
// formatting: Null empty; Yes/No "True" or "False"; numbers and amounts without
// grouping (up to 15 significant digits); a date as the short date, followed by the
// time when it has one, and a time of day alone as that time.
QString plainText(const QVariant &value, int adType, const QLocale &locale = QLocale());

// Text as it stands in an HTML page: "&", "<", ">" and '"' as entities, line breaks
// as <BR>, so markup held in the data shows as text.
QString htmlText(const QString &text);

// One field of comma-separated text (RFC 4180): in double quotes, with every double
// quote inside doubled; line breaks stay inside the quotes.
QString csvField(const QString &text);

enum class ExportFormat { Html, Excel, Text };

// Writes the rows of the query on the session's back-end to the file: for HTML and
// Excel (the same page under an .xls name) a page titled with the table's name and
// " List Export" holding one bordered table, for text one line of quoted fields per
// row; the first line of the table, or of the text, holds each field's caption from
// the session's translations for the table. Lines end in CR LF; the file is UTF-8
// (the page says so in its head). The file is replaced only once it is complete: an
// error leaves no partly written file, and whatever was there before stays.
//
// Throws db::Error: the query's errors, a field without a caption row for the table
// (3021), and a file that cannot be written (75, with the system's reason).
void writeListExport(frm_control &session, const QString &table, const QString &query, ExportFormat format,
                     const QString &path);

// Opens a written file with the program the desktop associates with it; false when
// it could not be opened (no such program).
using FileOpener = std::function<bool(const QString &path)>;
bool openWithDesktop(const QString &path);

// The end of an export, the same in the list and the report export windows: with
// `openFile` the written file opened through the opener, otherwise its path shown as
// created. A file the opener cannot open is named as created but not opened, with the
// exclamation icon, so the user knows where to find it.
void showExportedFile(ctl::MessageService &messages, const FileOpener &opener, bool openFile, const QString &path);

}
