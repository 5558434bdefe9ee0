#pragma once

#include "dialect.h"
#include "list_fixture.h"
#include "recordset.h"
#include "stock_definitions.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

// The stock report definitions the program ships, as the schema's upgrade imports
// them, added to a test back-end.
inline void addStockReports(db::Connection &c)
{
    db::Recordset rows;
    rows.open(QStringLiteral("SELECT * FROM tbl_report WHERE 1 = 0"), c, db::adOpenDynamic, db::adLockOptimistic);
    schema::importStockDefinitions(rows, QDir(qEnvironmentVariable("CORVANE_HOME")).filePath(
                                             QStringLiteral("reports/tbl_report.txt")));
}

// The document layouts installed beside the program, put into the reports folder of
// a test's program folder; false when one could not be put there.
inline bool installStockLayouts(const QString &programFolder)
{
    const QDir installed(qEnvironmentVariable("CORVANE_HOME") + QStringLiteral("/reports"));
    QDir folder(programFolder);
    if (!folder.mkpath(QStringLiteral("reports")))
        return false;
    for (const char *file : {"rpt_po.xml", "rpt_po_landscape.xml", "rpt_ticket.xml"}) {
        if (!QFile::copy(installed.filePath(QLatin1String(file)),
                         folder.filePath(QStringLiteral("reports/") + QLatin1String(file))))
            return false;
    }
    return true;
}

// The sample back-end, logged in as a user of every right, with the stock report
// definitions the program ships.
inline void logInWithStockReports(StartUp &s)
{
    logInAsGuest(s);
    addStockReports(s.session->dbConn);
}

// The stored values of the columns of the row whose key column holds that text;
// empty when there is no such row.
inline QVariantList storedRow(db::Connection &c, const QString &table, const QString &key, const QString &value,
                              const QString &columns)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + key
                + QStringLiteral(" = ") + db::Dialect::textLiteral(value),
            c);
    QVariantList values;
    if (!rs.eof())
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << rs.field(i).value();
    return values;
}

// Picks the entry shown as `caption`, as the user does.
inline bool pick(QComboBox *box, const QString &caption)
{
    const int index = box->findText(caption);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

inline QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
