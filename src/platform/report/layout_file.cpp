// Reads a report definition from an XML layout file of our own form:
//
//   <reports>
//     <report name="…">
//       <layout width="…" marginLeft="…" marginTop="…" marginRight="…" marginBottom="…"
//               orientation="0|1|2" paperSize="…"/>
//       <font name="Tahoma" size="9"/>
//       <section kind="reportHeader|pageHeader|detail|pageFooter|reportFooter"
//                height="…" visible="true" canGrow="false" backColor="#rrggbb">
//         <field name="…" left="…" top="…" width="…" height="…" …>text</field>
//       </section>                                   (each of the five kinds once)
//       <group name="…" expression="…" ascending="true" keepTogether="true">
//         <header height="…">fields</header> <footer height="…">fields</footer>
//       </group>
//     </report>
//   </reports>
//
// Field attributes beyond the place: calculated, format, align (left-top …
// right-bottom), fontName, fontSize, bold, foreColor, backColor, borderStyle,
// borderColor, lineSlant, lineWidth, canGrow, visible, marginLeft, picture (a file
// beside the layout). Positions and sizes in twips; a number out of its range (below)
// makes the layout unusable.

#include "error.h"
#include "report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>
#include <functional>
#include <map>

namespace rpt {

namespace {

// The ranges of the numbers a layout holds, so that each converts to the whole number
// or the size it becomes: lengths in twips within a hundred inches, beyond any paper;
// font sizes in points within what word processors offer; paper codes as printers
// number them.
constexpr double MaxTwips = 144000;
constexpr double MaxPoints = 1638;
constexpr int MaxPaperCode = 32767;

// Fills a Report from the XML stream it shares with load: both move the same cursor. field,
// sectionBody and report are called on an element's start tag and leave the stream at its end tag,
// which the readNextStartElement loops rely on; attributes does not move it.
class Reader {
public:
    Reader(QXmlStreamReader &xml, const QString &path) : m_xml(xml), m_path(path) {}

    // Being noreturn lets flag end in a call to fail without returning a value, and lets callers
    // use what they tested right after it. The line is where the stream stands now, so for a
    // missing section it is the report's end.
    [[noreturn]] void fail(const QString &what) const
    {
        throw db::Error(err::BadLayout, QStringLiteral("The report layout file %1 cannot be used (line %2): %3")
                                            .arg(QDir::toNativeSeparators(m_path))
                                            .arg(m_xml.lineNumber())
                                            .arg(what));
    }

    // Reads the attributes through the handlers; an attribute without one is a fault.
    void attributes(const std::map<QString, std::function<void(const QString &)>> &handlers,
                    const QStringList &required = {})
    {
        const QString element = m_xml.name().toString();
        QStringList seen;
        // Handlers run in the order the attributes are listed, and an attribute left out runs
        // none, so its target keeps the value it had.
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            const QString name = a.name().toString();
            const auto h = handlers.find(name);
            if (h == handlers.end())
                fail(QStringLiteral("<%1> has an unknown attribute \"%2\".").arg(element, name));
            // Set before the handler runs, because number, code, flag and color name it in their
            // messages.
            m_attribute = name;
            h->second(a.value().toString());
            seen << name;
        }
        for (const QString &r : required)
            if (!seen.contains(r))
                fail(QStringLiteral("<%1> lacks the attribute \"%2\".").arg(element, r));
    }

    // A number within its range; "inf" and "nan", which read as numbers, are in none.
    double number(const QString &text, double min, double max) const
    {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" of the attribute \"%2\" is not a number.").arg(text, m_attribute));
        // Written as a negation because comparisons with NaN are false: d < min || d > max would
        // let NaN through.
        if (!(d >= min && d <= max))
            fail(QStringLiteral("\"%1\" of the attribute \"%2\" is not a number from %3 to %4.")
                     .arg(text, m_attribute)
                     .arg(min)
                     .arg(max));
        return d;
    }
    // A code: a whole number within its range.
    int code(const QString &text, int min, int max) const
    {
        // Goes through number, so 2.0 is taken as 2 while 1.5 is refused. The cast is defined
        // because the range was checked first and its bounds are ints.
        const double d = number(text, min, max);
        if (d != std::trunc(d))
            fail(QStringLiteral("\"%1\" of the attribute \"%2\" is not a whole number from %3 to %4.")
                     .arg(text, m_attribute)
                     .arg(min)
                     .arg(max));
        return int(d);
    }
    double length(const QString &text) const { return number(text, 0, MaxTwips); }
    double position(const QString &text) const { return number(text, -MaxTwips, MaxTwips); }
    double points(const QString &text) const { return number(text, 0, MaxPoints); }
    bool flag(const QString &text) const
    {
        // Exact spellings only: True, or a value with blanks round it, fails, while number trims
        // its text.
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        fail(QStringLiteral("\"%1\" of the attribute \"%2\" is neither true nor false.").arg(text, m_attribute));
    }
    QColor color(const QString &text) const
    {
        const QColor c = QColor::fromString(text);
        if (!c.isValid())
            fail(QStringLiteral("\"%1\" of the attribute \"%2\" is not a colour.").arg(text, m_attribute));
        return c;
    }
    Qt::Alignment alignment(const QString &text) const
    {
        const QStringList parts = text.split(u'-');
        static const std::map<QString, Qt::Alignment> h = {
            {QStringLiteral("left"), Qt::AlignLeft}, {QStringLiteral("center"), Qt::AlignHCenter},
            {QStringLiteral("right"), Qt::AlignRight}};
        static const std::map<QString, Qt::Alignment> v = {
            {QStringLiteral("top"), Qt::AlignTop}, {QStringLiteral("middle"), Qt::AlignVCenter},
            {QStringLiteral("bottom"), Qt::AlignBottom}};
        // right-middle splits into right and middle and gives AlignRight | AlignVCenter. The count
        // is tested before the parts are indexed, and the lookups are case-sensitive.
        if (parts.size() != 2 || !h.count(parts[0]) || !v.count(parts[1]))
            fail(QStringLiteral("\"%1\" is not an alignment such as left-top or right-middle.").arg(text));
        return h.at(parts[0]) | v.at(parts[1]);
    }

    void field(Section &section)
    {
        // The field joins the section with blank values and is filled in place through f, which
        // the handlers capture. A failure midway leaves it half filled, and load clears the report
        // for that case.
        Field &f = section.add(QString(), QString(), 0, 0, 0, 0);
        attributes(
            {
                {QStringLiteral("name"), [&](const QString &t) { f.name = t; }},
                {QStringLiteral("left"), [&](const QString &t) { f.left = position(t); }},
                {QStringLiteral("top"), [&](const QString &t) { f.top = position(t); }},
                {QStringLiteral("width"), [&](const QString &t) { f.width = length(t); }},
                {QStringLiteral("height"), [&](const QString &t) { f.height = length(t); }},
                {QStringLiteral("calculated"), [&](const QString &t) { f.calculated = flag(t); }},
                {QStringLiteral("format"), [&](const QString &t) { f.format = t; }},
                {QStringLiteral("align"), [&](const QString &t) { f.align = alignment(t); }},
                {QStringLiteral("fontName"), [&](const QString &t) { f.fontName = t; }},
                {QStringLiteral("fontSize"), [&](const QString &t) { f.fontSize = points(t); }},
                {QStringLiteral("bold"), [&](const QString &t) { f.bold = flag(t); }},
                {QStringLiteral("foreColor"), [&](const QString &t) { f.foreColor = color(t); }},
                {QStringLiteral("backColor"), [&](const QString &t) { f.backColor = color(t); f.opaque = true; }},
                {QStringLiteral("borderStyle"), [&](const QString &t) { f.borderStyle = code(t, 0, 1); }},
                {QStringLiteral("borderColor"), [&](const QString &t) { f.borderColor = color(t); }},
                {QStringLiteral("lineSlant"), [&](const QString &t) { f.lineSlant = flag(t); }},
                {QStringLiteral("lineWidth"), [&](const QString &t) { f.lineWidth = length(t); }},
                {QStringLiteral("canGrow"), [&](const QString &t) { f.canGrow = flag(t); }},
                {QStringLiteral("visible"), [&](const QString &t) { f.visible = flag(t); }},
                {QStringLiteral("marginLeft"), [&](const QString &t) { f.marginLeft = length(t); }},
                {QStringLiteral("picture"),
                 [&](const QString &t) {
                     // Resolved against the layout file's folder, not the working directory, so a
                     // layout and its pictures can move together. An absolute path is used as it
                     // is.
                     const QString file = QFileInfo(m_path).dir().filePath(t);
                     if (!f.picture.load(file))
                         fail(QStringLiteral("the picture \"%1\" cannot be read.").arg(t));
                 }},
            },
            {QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
             QStringLiteral("height")});
        // Comes after the attributes, since reading the text moves the stream off the start tag
        // that holds them. It ends on the field's end tag; a nested element is an error, caught by
        // the test below.
        f.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    void sectionBody(Section &section, bool withKind)
    {
        std::map<QString, std::function<void(const QString &)>> handlers = {
            {QStringLiteral("height"), [&](const QString &t) { section.height = length(t); }},
            {QStringLiteral("visible"), [&](const QString &t) { section.visible = flag(t); }},
            {QStringLiteral("canGrow"), [&](const QString &t) { section.canGrow = flag(t); }},
            {QStringLiteral("backColor"), [&](const QString &t) { section.backColor = color(t); }},
        };
        // report has read kind already to choose the section, so here it only needs to be
        // accepted. For a group's header or footer it stays without a handler, and attributes
        // refuses it.
        if (withKind)
            handlers[QStringLiteral("kind")] = [](const QString &) {};
        attributes(handlers);
        // Returns false at the section's own end tag, but also on an XML error, which report tests
        // after its loop.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("field"))
                fail(QStringLiteral("<%1> is not a field.").arg(m_xml.name().toString()));
            field(section);
        }
    }

    void report(Report &r)
    {
        // Ties the kind words to the Report constants, which also index have and so must lie from
        // 0 to 4. The last loop walks the same table to find what is absent.
        static const std::pair<const char *, int> kinds[] = {
            {"detail", Report::Detail},         {"reportHeader", Report::Header},     {"reportFooter", Report::Footer},
            {"pageHeader", Report::PageHeader}, {"pageFooter", Report::PageFooter},
        };
        bool have[5] = {};
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("layout")) {
                Layout &l = r.layout;
                attributes({
                    {QStringLiteral("width"), [&](const QString &t) { l.width = length(t); }},
                    {QStringLiteral("marginLeft"), [&](const QString &t) { l.marginLeft = length(t); }},
                    {QStringLiteral("marginTop"), [&](const QString &t) { l.marginTop = length(t); }},
                    {QStringLiteral("marginRight"), [&](const QString &t) { l.marginRight = length(t); }},
                    {QStringLiteral("marginBottom"), [&](const QString &t) { l.marginBottom = length(t); }},
                    {QStringLiteral("orientation"), [&](const QString &t) { l.orientation = code(t, 0, 2); }},
                    {QStringLiteral("paperSize"), [&](const QString &t) { l.paperSize = code(t, 1, MaxPaperCode); }},
                });
                // Moves on to the layout's end tag. Without it the next readNextStartElement would
                // meet that tag, return false and end the loop with the rest of the report unread.
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("font")) {
                attributes({
                    {QStringLiteral("name"), [&](const QString &t) { r.fontName = t; }},
                    {QStringLiteral("size"), [&](const QString &t) { r.fontSize = points(t); }},
                });
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("section")) {
                // Looked up ahead of sectionBody because it decides which section the body fills.
                // A missing kind reads as an empty string, matches no word and fails below.
                const QString kind = m_xml.attributes().value(QLatin1String("kind")).toString();
                int index = -1;
                for (const auto &[word, i] : kinds)
                    if (kind == QLatin1String(word))
                        index = i;
                if (index < 0)
                    fail(QStringLiteral("\"%1\" is not a section kind (reportHeader, pageHeader, detail, pageFooter, "
                                        "reportFooter).")
                             .arg(kind));
                // Checked before the body is read, so a repeated section cannot add its fields to
                // the first one.
                if (have[index])
                    fail(QStringLiteral("the section \"%1\" is given twice.").arg(kind));
                have[index] = true;
                sectionBody(r.section(index), true);
            } else if (name == QLatin1String("group")) {
                // Groups are added in the order the file gives them, with name and expression
                // blank until the handlers fill them; leaving either attribute out fails.
                Group &g = r.addGroup(QString(), QString());
                attributes(
                    {
                        {QStringLiteral("name"), [&](const QString &t) { g.name = t; }},
                        {QStringLiteral("expression"), [&](const QString &t) { g.expression = t; }},
                        {QStringLiteral("ascending"), [&](const QString &t) { g.ascending = flag(t); }},
                        {QStringLiteral("keepTogether"), [&](const QString &t) { g.keepTogether = flag(t); }},
                    },
                    {QStringLiteral("name"), QStringLiteral("expression")});
                // Both parts may be left out; unlike the five report sections, nothing tests for
                // them afterwards.
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == QLatin1String("header"))
                        sectionBody(g.header, false);
                    else if (m_xml.name() == QLatin1String("footer"))
                        sectionBody(g.footer, false);
                    else
                        fail(QStringLiteral("<%1> is neither a group's header nor its footer.").arg(m_xml.name().toString()));
                }
            } else {
                fail(QStringLiteral("<%1> does not belong in a report.").arg(name.toString()));
            }
        }
        // The loop also ends on broken XML. Testing for that first gives the parser's message,
        // where a file cut short would otherwise be blamed for a missing section.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        // Even a section with nothing to print has to be written out, if only without fields;
        // groups need not appear.
        for (const auto &[word, i] : kinds)
            if (!have[i])
                fail(QStringLiteral("the report has no section \"%1\".").arg(QLatin1String(word)));
    }

private:
    QXmlStreamReader &m_xml;
    QString m_path;
    // Name of the attribute whose handler ran last, kept for messages; only attributes sets it.
    QString m_attribute;
};

}

void Report::load(const QString &path, const QString &reportName)
{
    // Runs before the file is opened, so a path that cannot be read leaves the report cleared too,
    // not with its earlier definition.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(err::FileNotFound, QStringLiteral("The report layout file %1 cannot be read: %2")
                                               .arg(QDir::toNativeSeparators(path), file.errorString()));
    QXmlStreamReader xml(&file);
    Reader reader(xml, path);
    try {
        // Fails for a file without a root element as well as for broken XML; the parser's own
        // message is preferred where there is one.
        if (!xml.readNextStartElement())
            reader.fail(xml.hasError() ? xml.errorString() : QStringLiteral("it holds no XML element."));
        if (xml.name() != QLatin1String("reports"))
            reader.fail(QStringLiteral("its root element is <%1>, not <reports>.").arg(xml.name().toString()));
        bool found = false;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("report"))
                reader.fail(QStringLiteral("<%1> is not a report.").arg(xml.name().toString()));
            // Names match without regard to case and the first match wins; later reports of that
            // name are skipped like the others. A skipped report is checked for well-formed XML,
            // not for its elements.
            if (!found && xml.attributes().value(QLatin1String("name")).compare(reportName, Qt::CaseInsensitive) == 0) {
                found = true;
                // The name was matched; the reader checks the rest of the element's attributes.
                reader.report(*this);
            } else {
                xml.skipCurrentElement();
            }
        }
        // The loop runs to the end of the root even after a match, so broken XML further down
        // makes the load fail although the wanted report was read.
        if (xml.hasError())
            reader.fail(xml.errorString());
        if (!found)
            throw db::Error(err::BadLayout, QStringLiteral("The report layout file %1 holds no report named \"%2\".")
                                                .arg(QDir::toNativeSeparators(path), reportName));
    } catch (...) {
        // Whatever failed, the report may be half filled by now; clearing it keeps the caller from
        // meeting a partial definition after the exception.
        clear();
        throw;
    }
}

}
