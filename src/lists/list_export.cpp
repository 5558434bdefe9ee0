/*
 * Runs a list's query and writes the result row by row, either as one HTML table or as quoted
 * comma-separated lines, then reports or opens the file. writeListExport drives the work:
 * captionOf supplies the headings, plainText turns a value into text by its column's type, and
 * htmlText or csvField escapes that text before the cells are joined. Output goes through one
 * WholeFile whose commit is the last step, so an error on the way leaves before it.
 * showExportedFile is a separate step for after the write has returned.
 */
#include "list_export.h"

#include <QWidget>

#include "bas_cvFunctions.h"
#include "bindings.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "types.h"
#include "whole_file.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace lists {

namespace {

using bas_cvFunctions::fixQuotes;
using db::FilterGuard;

// The day of the values that hold a time of day alone.
const QDate TimeOnlyDay(1899, 12, 30);

// The long format may carry a "t" for the time zone, which a bare QTime does not have. "h:mm:ss AP
// t" becomes "h:mm:ss AP " and is trimmed.
QString timeText(const QTime &time, const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(time, format.trimmed());
}

QString captionOf(frm_control &session, const QString &table, const QString &field)
{
    db::Recordset &rs = session.translationRs;
    // The recordset belongs to the session, not to this export. The guard is made before the
    // filter is set, so it is released on each way out, including the throw.
    FilterGuard unfiltered(rs);
    // Both names stand inside single-quoted literals, where a bare apostrophe would end the text
    // early.
    rs.setFilter(QStringLiteral("ttTable = '") + fixQuotes(table) + QStringLiteral("' AND ttField = '") + fixQuotes(field)
                 + QLatin1Char('\''));
    // A missing caption row stops the whole export, whereas a row with a Null caption gives an
    // empty heading.
    if (rs.eof())
        throw db::Error(db::err::BofOrEof, QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                                          "deleted. Requested operation requires a current record."));
    const QVariant caption = rs.value(QStringLiteral("ttTranslation"));
    return db::isNull(caption) ? QString() : caption.toString();
}

}

// The column type picks the branch, and the type the variant really holds decides the conversion.
// A value that does not convert falls back to its own string instead of raising an error.
QString plainText(const QVariant &value, int adType, const QLocale &locale)
{
    if (db::isNull(value))
        return {};
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (adType) {
    case db::adType::Boolean: {
        bool ok = false;
        const double n = value.toDouble(&ok);
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Any nonzero number counts as True, so both 1 and -1 do.
        return ok ? (n != 0 ? QStringLiteral("True") : QStringLiteral("False")) : value.toString();
    }
    case db::adType::Integer:
        // Whole numbers stay in 64-bit form here; going through double below would cut them to 15
        // significant digits.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            return plain.toString(value.toLongLong());
        [[fallthrough]];
    case db::adType::Double:
    case db::adType::Currency: {
        bool ok = false;
        const double n = value.toDouble(&ok);
        // Fifteen digits hide binary rounding noise: 0.30000000000000004 comes out as 0.3.
        return ok ? plain.toString(n, 'g', 15) : value.toString();
    }
    case db::adType::Date:
    case db::adType::DBTimeStamp: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else
            return value.toString();
        // 30 December 1899 at 14:30 prints as the time alone. Midnight on that day fails the
        // second test and prints as a date.
        if (dt.date() == TimeOnlyDay && dt.time() != QTime(0, 0))
            return timeText(dt.time(), locale);
        QString text = locale.toString(dt.date(), ctl::DateBoxEditor::shortDateFormat(locale));
        // Midnight counts as having no time, so 5 March 2024 00:00 prints just the date.
        if (dt.time() != QTime(0, 0))
            text += QLatin1Char(' ') + timeText(dt.time(), locale);
        return text;
    }
    default:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    }
}

QString htmlText(const QString &text)
{
    // Escaping comes first, or the <BR> tags added below would be escaped too. CR LF is replaced
    // before the single characters, so "a\r\nb" gives one break, not two.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<BR>"));
    out.replace(QLatin1Char('\r'), QLatin1String("<BR>"));
    return out;
}

// The value 5" pipe becomes "5"" pipe". Quoting even plain values means a comma or line break
// inside one cannot split the field.
QString csvField(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

void writeListExport(frm_control &session, const QString &table, const QString &query, ExportFormat format,
                     const QString &path)
{
    const bool html = format != ExportFormat::Text;
    ctl::WholeFile file(path);
    const auto cannotWrite = [&file] {
        return db::Error(75, QStringLiteral("Path/File access error: ") + file.errorString());
    };
    // The file is opened before the query runs, so an unwritable path fails without database work.
    if (!file.open())
        throw cannotWrite();
    const auto writeLine = [&](const QString &line) {
        if (!file.write(line.toUtf8() + "\r\n"))
            throw cannotWrite();
    };

    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.open(query, session.dbConn, db::adOpenStatic, db::adLockReadOnly);

    if (html) {
        writeLine(QStringLiteral("<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"></HEAD>"
                                 "<CENTER><H1>")
                  + htmlText(table) + QStringLiteral(" List Export</H1><BR><BR>"));
        writeLine(QStringLiteral("<TABLE BORDER=1 WIDTH=100%><TR>"));
    }
    const int fields = rs.fieldCount();
    std::vector<int> types;
    QStringList cells;
    for (int i = 0; i < fields; ++i) {
        db::Field field = rs.field(i);
        // Types are kept by column position, and the row loop below reads them with the same
        // index.
        types.push_back(field.type());
        const QString caption = captionOf(session, table, field.name());
        cells << (html ? QStringLiteral("<TD><B>") + htmlText(caption) + QStringLiteral("</B></TD>") : csvField(caption));
    }
    writeLine(html ? cells.join(QString()) + QStringLiteral("</TR>") : cells.join(QLatin1Char(',')));

    const QLocale locale;
    // An empty result skips the loop and leaves a file with just the headings.
    for (; !rs.eof(); rs.moveNext()) {
        cells.clear();
        for (int i = 0; i < fields; ++i) {
            const QString text = plainText(rs.field(i).value(), types[size_t(i)], locale);
            cells << (html ? QStringLiteral("<TD>") + htmlText(text) + QStringLiteral("</TD>") : csvField(text));
        }
        writeLine(html ? QStringLiteral("<TR>") + cells.join(QString()) + QStringLiteral("</TR>") : cells.join(QLatin1Char(',')));
    }
    if (html)
        writeLine(QStringLiteral("</TABLE></CENTER></HTML>"));
    if (!file.commit())
        throw cannotWrite();
}

bool openWithDesktop(const QString &path)
{
    // fromLocalFile keeps characters such as "#" as part of the path instead of reading them as
    // URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// A successful opening shows no message, since the opened file is confirmation enough. The opener
// is called just when openFile is true.
void showExportedFile(ctl::MessageService &messages, const FileOpener &opener, bool openFile, const QString &path)
{
    if (!openFile)
        messages.msgBox(path + QStringLiteral(" was created successfully"), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Information);
    else if (!opener(path))
        messages.msgBox(path + QStringLiteral(" was created successfully, but it could not be opened: no program is set "
                                              "up to open it."),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}
