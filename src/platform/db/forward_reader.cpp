/*
 * Hands a query's rows out in stretches: open runs the statement and keeps its first rows, and
 * each later read asks the last result for the one after it. Reader and stretches share ownership
 * of rows and columns, so a stretch outlives close.
 */
#include "forward_reader.h"
#include "engine.h"

namespace db {

Stretch::Stretch() = default;
Stretch::~Stretch() = default;
Stretch::Stretch(Stretch &&) noexcept = default;
Stretch &Stretch::operator=(Stretch &&) noexcept = default;

int Stretch::rowCount() const
{
    return m_data ? m_data->rowCount() : 0;
}

ForwardReader::ForwardReader() = default;

ForwardReader::~ForwardReader() = default;

void ForwardReader::open(const QString &sql, Connection &connection, int firstRows)
{
    close();
    if (!connection.isOpen())
        throw Error(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    detail::Result r = connection.engine().runStretches(sql, std::max(firstRows, 1));
    m_columns = std::make_shared<const std::vector<detail::Column>>(std::move(r.columns));
    m_last = std::move(r.data);
}

void ForwardReader::close()
{
    m_last.reset();
    m_columns.reset();
    m_firstTaken = false;
}

int ForwardReader::fieldCount() const
{
    return m_columns ? int(m_columns->size()) : 0;
}

// Needs an open reader and an index from 0 to fieldCount() - 1.
QString ForwardReader::fieldName(int index) const
{
    return (*m_columns)[size_t(index)].name;
}

int ForwardReader::fieldType(int index) const
{
    return (*m_columns)[size_t(index)].type.type;
}

Stretch ForwardReader::read(int rows)
{
    Stretch s;
    if (!m_last)
        return s;
    // The rows fetched by open go out first, whatever rows says; only later calls fetch.
    if (m_firstTaken) {
        std::unique_ptr<detail::ResultData> next;
        try {
            next = m_last->nextStretch(std::max(rows, 1));
        } catch (...) {
            // After a failure the next read returns an empty stretch instead of asking the failed
            // result again.
            m_last.reset();
            throw;
        }
        m_last = std::move(next);
        if (!m_last)
            return s;
    }
    m_firstTaken = true;
    s.m_data = m_last;
    s.m_columns = m_columns;
    return s;
}

}
