#pragma once

#include "data_source.h"
#include "document.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace rpt {

class Preview;

// The error numbers of the report component, carried by db::Error.
namespace err {
constexpr long FileNotFound = 53;      // the layout file cannot be read
constexpr long CannotCreateFile = 64;  // the export file cannot be written
constexpr long BadLayout = 31037;      // a layout file or definition the report cannot use
constexpr long BadFormat = 5;          // an export format code outside 1 to 5
}

// One field of a section. Positions and sizes in twips, font sizes in points.
struct Field {
    QString name;
    QString text;
    double left = 0, top = 0, width = 0, height = 0;
    QColor foreColor = Qt::black;
    QColor backColor = Qt::white;
    bool opaque = false;        // the back colour is painted
    int borderStyle = 0;        // 0 none, 1 solid
    QColor borderColor = Qt::black;
    bool lineSlant = false;     // a line drawn across the field
    double lineWidth = 0;
    QString fontName;           // empty: the report's default
    double fontSize = 0;        // 0: the report's default
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool canGrow = false;
    bool visible = true;
    QString format;             // "Yes/No", "Currency", "General Number", "Short Date" or empty
    QImage picture;
    double marginLeft = 0;
    // The text is an expression over the data; a text that is no expression at all
    // (a fixed "Printed on …" line) still prints as written.
    bool calculated = false;

    // The text as printed by the latest rendering; before one, the text of a field
    // that is not calculated.
    QString value() const { return m_printed ? m_value : (calculated ? QString() : text); }

private:
    friend class Report;
    friend class Renderer;
    QString m_value;
    bool m_printed = false;
};

struct Section {
    bool visible = true;
    double height = 0;
    bool canGrow = false; // kept with the definition: a band always grows to hold its fields
    QColor backColor;     // invalid: none
    std::vector<std::unique_ptr<Field>> fields;

    Field &add(const QString &name, const QString &text, double left, double top, double width, double height);
};

struct Group {
    QString name;
    QString expression; // the group-by field
    bool ascending = true;
    bool keepTogether = false;
    Section header;
    Section footer;
};

// The page the report lays out on: the usable width between the margins, margins
// in twips, orientation 0 (the preview's page), 1 portrait or 2 landscape, and the
// paper size code of the preview component.
struct Layout {
    double width = 0;
    double marginLeft = 1440, marginTop = 1440, marginRight = 1440, marginBottom = 1440;
    int orientation = 0;
    int paperSize = 1;
};

// The banded report: five fixed sections, groups nested in the order they are
// added, fields with expressions over the query's rows, rendered into pages.
class Report {
public:
    enum SectionIndex { Detail = 0, Header = 1, Footer = 2, PageHeader = 3, PageFooter = 4 };

    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Removes the whole definition: fields, groups, data source and layout. Called
    // while the report renders (the window closing meanwhile), it cancels the
    // rendering and clears once the rendering has stopped.
    void clear();
    // Replaces the whole definition by the report of that name in an XML layout file.
    // Throws db::Error (FileNotFound, BadLayout) naming the fault; the report is then
    // left cleared, so that nothing is rendered from a half-read file.
    void load(const QString &path, const QString &reportName);

    Layout layout;
    QString fontName = QStringLiteral("Tahoma");
    double fontSize = 9;
    QString documentName;

    // Data source: a query on the back-end, or rows given directly (which win). A
    // read-only record source is a query typed by a user, run so that it cannot
    // change the database.
    QString connectionString;
    db::NameSpellings nameSpellings; // of the back-end's tables and columns
    QString recordSource;
    bool readOnlySource = false;
    // The seconds a read-only record source may run on a server; 0 for the
    // connection's own limit (db::Connection::userQueryTimeLimit).
    int queryTimeLimit = 0;
    void setSource(std::unique_ptr<DataSource> source) { m_source = std::move(source); }
    // The query's fields; empty when it has none or cannot be prepared.
    std::vector<FieldInfo> dataFields();

    Section &section(int index) { return m_sections[index]; }
    Group &addGroup(const QString &name, const QString &expression, bool ascending = true);
    int groupCount() const { return int(m_groups.size()); }
    Group &group(int index) { return *m_groups[index]; }
    Group *group(const QString &name); // without regard to case; null when none
    Field *field(const QString &name); // in any section; null when none

    // Lays the report out and renders it into the preview page by page; without a
    // preview only into the document kept for export. Throws db::Error when the
    // query fails or a field names a field the query lacks; nothing is rendered then.
    void render(Preview *preview = nullptr);
    std::shared_ptr<const Document> document() const { return m_document; }

    // Lets the program's windows work between pages while rendering.
    void setDoEvents(bool on) { m_doEvents = on; }
    bool doEvents() const { return m_doEvents; }
    bool isBusy() const { return m_busy; }
    // Stops a rendering at the next band; the pages made so far stay.
    void cancel() { m_cancel = true; }
    // The characters that the latest rendering measured to fit texts into their
    // fields: its work of laying text out, which grows with the texts printed.
    qint64 measuredCharacters() const { return m_measured; }

    // Writes the rendered report (rendering it first when it has not been) to a file:
    // 1 HTML, 2 paged HTML, 3 drill-down HTML, 4 PDF, 5 delimited text. Throws
    // db::Error 64 when the file cannot be written.
    void renderToFile(const QString &path, int formatCode);

private:
    friend class Renderer;
    Section m_sections[5];
    std::vector<std::unique_ptr<Group>> m_groups;
    std::unique_ptr<DataSource> m_source;
    std::shared_ptr<const Document> m_document;
    bool m_doEvents = true;
    bool m_busy = false;
    bool m_cancel = false;
    bool m_clearPending = false;
    qint64 m_measured = 0;
};

}
