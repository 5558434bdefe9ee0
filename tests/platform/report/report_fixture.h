#pragma once

#include "data_source.h"
#include "report.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The stock rows of the layout stock_layout.xml, in the query's order: regions and
// departments mixed, so the groups must sort them, and the order inside each group is
// the query's own.
inline rpt::Table stockRows()
{
    rpt::Table t;
    t.fields = {{"Region", 202, 20}, {"Dept", 202, 20}, {"Item", 202, 40}, {"Qty", 3, 4}, {"Price", 6, 8},
                {"Checked", 11, 2}};
    const auto row = [&](const char *region, const char *dept, const char *item, int qty, double price, bool checked) {
        t.rows.push_back({QString::fromLatin1(region), QString::fromLatin1(dept), QString::fromLatin1(item), qty, price,
                          checked});
    };
    row("North", "Tools", "Hammer", 2, 12.5, true);
    row("South", "Parts", "Bolt", 100, 0.1, false);
    row("north", "Parts", "Nut", 50, 0.05, true); // the same region, written in small letters
    row("North", "Tools", "Saw", 1, 24.99, false);
    row("South", "Parts", "Washer", 200, 0.02, true);
    row("North", "Parts", "Screw", 75, 0.07, false);
    row("South", "Tools", "Drill", 1, 89.0, true);
    return t;
}

inline QString fixture(const char *name)
{
    return QStringLiteral(REPORT_FIXTURES "/") + QLatin1String(name);
}

inline QString expectedFile(const char *name)
{
    return QStringLiteral(REPORT_EXPECTED "/") + QLatin1String(name);
}

// Runs one of poppler's tools and gives what it printed.
inline QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
