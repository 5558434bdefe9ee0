/*
 * Maps lower-cased table and column names to their given spellings, falling back to the name as
 * asked.
 */
#include "name_spellings.h"

namespace db {

void NameSpellings::addTable(const QString &table, const QStringList &columns)
{
    const QString key = table.toLower();
    m_tables.insert(key, table);
    for (const QString &c : columns) {
        const QString column = c.toLower();
        m_columns.insert(key + QLatin1Char('.') + column, c);
        // A column spelled differently by two tables is blanked: eventID, then EventId, leaves an
        // empty entry, which a third spelling cannot refill.
        auto any = m_anyTable.find(column);
        if (any == m_anyTable.end())
            m_anyTable.insert(column, c);
        else if (*any != c)
            any->clear();
    }
}

QString NameSpellings::table(const QString &name) const
{
    return m_tables.value(name.toLower(), name);
}

QString NameSpellings::column(const QString &table, const QString &name) const
{
    const QString column = name.toLower();
    if (!table.isEmpty()) {
        const auto it = m_columns.find(table.toLower() + QLatin1Char('.') + column);
        if (it != m_columns.end())
            return *it;
    }
    // Empty means unknown or disputed; both return name unchanged.
    const QString any = m_anyTable.value(column);
    return any.isEmpty() ? name : any;
}

}
