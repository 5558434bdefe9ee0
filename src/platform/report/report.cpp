/*
 * Builds up a banded report's definition, looks things up in it by name, and hands the rendered
 * document to the export. Sections and groups own their fields, and adding returns a reference for
 * setting the remaining properties. Clearing shares the m_busy, m_cancel and m_clearPending flags
 * with the rendering, so a definition in use is not torn down.
 */
#include "report.h"

#include "error.h"
#include "export.h"

namespace rpt {

Field &Section::add(const QString &name, const QString &text, double left, double top, double width, double height)
{
    // Each field is allocated on its own, so the returned reference stays valid when the vector
    // grows. Clearing the report destroys the field and ends that.
    auto f = std::make_unique<Field>();
    f->name = name;
    f->text = text;
    f->left = left;
    f->top = top;
    f->width = width;
    f->height = height;
    fields.push_back(std::move(f));
    return *fields.back();
}

Report::Report() = default;
Report::~Report() = default;

void Report::clear()
{
    if (m_busy) {
        // The rendering under way still reads the sections.
        m_cancel = true;
        m_clearPending = true;
        return;
    }
    m_clearPending = false;
    for (Section &s : m_sections)
        s = Section();
    m_groups.clear();
    m_source.reset();
    connectionString.clear();
    nameSpellings = {};
    recordSource.clear();
    readOnlySource = false;
    queryTimeLimit = 0;
    layout = Layout();
    fontName = QStringLiteral("Tahoma");
    fontSize = 9;
}

std::vector<FieldInfo> Report::dataFields()
{
    // Rows given directly win over recordSource, and no query is built for them.
    if (m_source)
        return m_source->fields();
    if (recordSource.trimmed().isEmpty())
        return {};
    return QuerySource(connectionString, nameSpellings, recordSource, readOnlySource, queryTimeLimit).fields();
}

Group &Report::addGroup(const QString &name, const QString &expression, bool ascending)
{
    auto g = std::make_unique<Group>();
    g->name = name;
    g->expression = expression;
    g->ascending = ascending;
    m_groups.push_back(std::move(g));
    return *m_groups.back();
}

Group *Report::group(const QString &name)
{
    for (const auto &g : m_groups)
        if (g->name.compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

Field *Report::field(const QString &name)
{
    const auto find = [&](Section &s) -> Field * {
        for (const auto &f : s.fields)
            if (f->name.compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    };
    // The fixed sections are searched by index, detail first, then the groups in the order added,
    // header before footer. With duplicate names the first match wins.
    for (Section &s : m_sections)
        if (Field *f = find(s))
            return f;
    for (const auto &g : m_groups) {
        if (Field *f = find(g->header))
            return f;
        if (Field *f = find(g->footer))
            return f;
    }
    return nullptr;
}

void Report::renderToFile(const QString &path, int formatCode)
{
    if (formatCode < 1 || formatCode > 5)
        throw db::Error(err::BadFormat, QStringLiteral("Invalid procedure call or argument"));
    // A document already there is written as it stands, without a new rendering.
    if (!m_document)
        render();
    writeDocument(*m_document, path, formatCode);
}

}
