#pragma once

// Reads an exported file back with read_export.py, the way another program would
// (Python's csv module in strict mode, or its html.parser).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

// kind: "csv", "tsv" (tab-delimited text) or "html".
inline QJsonObject readBack(const QString &kind, const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READ_EXPORT_SCRIPT), kind, path});
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("python3 could not read %1: %2").arg(path,
                                                                                  QString::fromUtf8(python.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

inline QList<QStringList> rowsOf(const QJsonObject &o)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : o.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}
