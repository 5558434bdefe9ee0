#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {

// How the program's own tables and columns are spelled ("Event", "eventDueDate").
// The server keeps every name in lower case, as it keeps names made unquoted, so a
// connection is given the spellings by whoever opens it; it then names the program's
// tables and columns as spelled here in its error descriptions, and the server's
// plain columns so in its field names. Names it is not given (a table or column
// made since, an alias) are left as they are. Lookups are without regard to case.
class NameSpellings {
public:
    void addTable(const QString &table, const QStringList &columns);

    // The spelling of a table, or the name as given when it is not known.
    QString table(const QString &name) const;
    // The spelling of a column of a known table; for a column named without its
    // table, or not among the columns of its table, the one spelling that every
    // known table with such a column gives it. Otherwise the name as given.
    QString column(const QString &table, const QString &name) const;
    QString column(const QString &name) const { return column(QString(), name); }

private:
    QHash<QString, QString> m_tables;    // lower case → spelling
    QHash<QString, QString> m_columns;   // "table.column" in lower case → spelling
    QHash<QString, QString> m_anyTable;  // column in lower case → spelling; empty where tables differ
};

}
