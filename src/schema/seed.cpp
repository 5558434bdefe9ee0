/*
 * Fills a newly made back-end with its starting rows inside one transaction. The caption records
 * are read from disk before the transaction begins, so an unreadable file stops the work before
 * anything is written. Single rows go straight to the connection, captions pass through a writer
 * that gathers them into larger statements, and stock reports and graphs go through a recordset.
 * An error thrown on the way leaves before the commit that ends the work.
 */
#include "seed.h"

#include "dialect.h"
#include "error.h"
#include "recordset.h"
#include "schema.h"
#include "stock_definitions.h"

#include <QDir>
#include <QFile>

namespace schema {

namespace {

QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// Runs INSERT statements of many rows at a time: one statement per row would cost
// a round trip each on the server.
class RowWriter {
public:
    // Rows are written when 200 have gathered and at flush(), which the user calls last.
    RowWriter(db::Connection &connection, QString table, QString columns)
        : m_connection(connection), m_table(std::move(table)), m_columns(std::move(columns))
    {
    }

    void add(const QStringList &literals)
    {
        // The literals are joined as they come, so the caller must pass finished SQL literals, one
        // for each name in m_columns and in the same order.
        m_rows << QLatin1Char('(') + literals.join(QLatin1String(", ")) + QLatin1Char(')');
        if (m_rows.size() == 200)
            flush();
    }

    void flush()
    {
        // Without rows the statement would end at VALUES and be invalid. This also covers the last
        // flush after an exact multiple of 200: 400 rows go out as two statements, and the third
        // call does nothing.
        if (m_rows.isEmpty())
            return;
        // All three values go in with one arg() call, so a "%1" inside a row's text is not taken
        // for a placeholder.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(m_table, m_columns, m_rows.join(QLatin1String(", ")));
        // Cleared before the statement runs, so rows that fail are not sent again by a later
        // flush().
        m_rows.clear();
        m_connection.execute(sql);
    }

private:
    db::Connection &m_connection;
    QString m_table;
    QString m_columns;
    // Finished "(...)" groups still to be written. No destructor writes them, so they are lost
    // without a last flush().
    QStringList m_rows;
};

}

std::vector<QStringList> readDefaultColumnsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(53, QStringLiteral("File not found: %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    // "a::b\r\nc::d\r\n" gives three pieces, and the empty third is dropped below. An empty file
    // gives one empty piece, so there is something to remove and no record is left.
    QStringList lines = text.split(QLatin1Char('\n'));
    // Whatever follows the last line break is the file's last line: never a record.
    lines.removeLast();
    std::vector<QStringList> records;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty fields are kept, so positions hold: "a::::c" gives three fields. A blank line
        // becomes a record with one empty field.
        records.push_back(line.split(QLatin1String("::")));
    }
    return records;
}

void seedBackEnd(db::Connection &connection, const QString &defaultColumnsPath, const QString &stockDefinitionsFolder)
{
    const db::Dialect &d = connection.dialect();
    const std::vector<QStringList> records = readDefaultColumnsFile(defaultColumnsPath);
    db::Transaction transaction(connection);

    connection.execute(
        QStringLiteral("INSERT INTO CVInit (CVdbVersion, CVeventWarnColor, CVeventLateColor, CVpoWarnColor, CVpoLateColor, "
                       "CVsftFlagColor, CVEventWarnDays, CVEventLateDays, CVPoWarnDays, CVPoLateDays, CVauditAllocate, "
                       "CVauditDelete, CVAllowDataSheet, CVLineItemDropDownDays, CVpoXMLFile, CVallowEventEdit, "
                       "CVwebHDmessage, CVwebSessionLength, CVwebDueDateAdd, CVwebExitUrl) VALUES "
                       "(%1, 8454143, 9999871, 8454143, 9999871, 9699219, 0, 1, 0, 1, %2, %3, %2, 720, 'Portrait', %3, "
                       "%4, 20, 1, 'http://www.example.com/')")
            .arg(q(QLatin1String(CurrentVersion)), d.flagLiteral(true), d.flagLiteral(false),
                 q(QStringLiteral("<FONT COLOR=RED>Welcome to the self-service web page.  <BR><BR>There is no scheduled "
                                  "maintenace at this time.</FONT>"))));

    for (const char *type : {"HOW TO", "INFO", "PROBLEM"})
        connection.execute(QStringLiteral("INSERT INTO kbType (kbType, kbTypeActive) VALUES (%1, %2)")
                               .arg(q(QLatin1String(type)), d.flagLiteral(true)));

    connection.execute(QStringLiteral("INSERT INTO tbl_MAPIMessage (MAPItype, MAPIText, MAPIsubject, MAPIf1, MAPIf2, "
                                      "MAPIf3, MAPIf4, MAPIf5, MAPIf6, MAPIf7) VALUES ('HD', 'Ticket Details...', "
                                      "'Corvane Ticket', 'EventNo', 'EventTech', 'EventComplete', 'EventType', "
                                      "'EventPriority', 'EventDesc', 'EventResolution')"));

    {
        RowWriter captions(connection, QStringLiteral("tbl_translation"), QStringLiteral("ttTable, ttField, ttTranslation, ttType"));
        for (const QStringList &r : records) {
            // Field 5 is the last one read, so a record needs six; blank lines drop out here too.
            // Fields 3 and 4 are not used.
            if (r.size() < 6)
                continue;
            captions.add({q(r[0]), q(r[1]), q(r[2]), q(r[5])});
        }
        captions.flush();
    }

    if (!stockDefinitionsFolder.isEmpty()) {
        for (const char *table : {"tbl_report", "tbl_graph"}) {
            const QString name = QLatin1String(table);
            db::Recordset rows;
            // The condition matches no row: the recordset supplies only the table's columns, ready
            // for new rows.
            rows.open(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(name), connection, db::adOpenDynamic, db::adLockOptimistic);
            importStockDefinitions(rows, QDir(stockDefinitionsFolder).filePath(name + QStringLiteral(".txt")));
        }
    }
    transaction.commit();
}

}
