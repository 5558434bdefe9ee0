/*
 * Reads a whole definition file into memory, takes its first line as column names and saves each
 * further line as one new row of the caller's recordset. Each row is saved by itself, and no
 * transaction is opened here, so undoing the rows of a failed import is up to the caller.
 */
#include "stock_definitions.h"

#include "error.h"
#include "recordset.h"

#include <QFile>
#include <QStringList>

namespace schema {

void importStockDefinitions(db::Recordset &target, const QString &path, RefusedRow refused)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(53, QStringLiteral("File not found: %1").arg(path));
    const QByteArray contents = file.readAll();
    file.close();
    if (contents.isEmpty())
        throw db::Error(62, QStringLiteral("Input past end of file: %1").arg(path));
    QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // A file that ends with its line break has no further line; one that does not
    // ends with its last row. A blank line before the end is a row, and an error.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();

    // Splitting gives at least one piece, even for text without a line break, so there is a first
    // line to take.
    const QStringList names = lines.takeFirst().split(QLatin1Char('@'));
    for (const QString &line : std::as_const(lines)) {
        const QStringList values = line.split(QLatin1Char('@'));
        if (values.size() < names.size())
            throw db::Error(9, QStringLiteral("Subscript out of range: the line \"%1\" of %2 holds fewer values than its header "
                                              "names columns.").arg(line, path));
        target.addNew();
        try {
            for (int i = 0; i < names.size(); ++i)
                if (!values[i].isEmpty())
                    target.field(names[i]).setValue(values[i]);
        } catch (const db::Error &) {
            // An unknown column or an unsuitable value is thrown on even under RefusedRow::Skip;
            // the half-filled row is given up first.
            target.cancelUpdate();
            throw;
        }
        try {
            target.update();
        } catch (const db::Error &) {
            // The refused row must be dropped before the next addNew(), or it would still be
            // pending when the loop goes on under Skip.
            target.cancelUpdate();
            if (refused == RefusedRow::Fail)
                throw;
        }
    }
}

}
