/*
 * Works out what changed in a row's pending edit and writes it as text at the end of a history
 * column. storeWithBlock runs the whole path: changeLines compares each field's original and
 * current value, block puts the header on top, the row is updated, and appendBlock adds the text
 * with an UPDATE of its own in the same transaction. No state is kept between calls. The lines
 * have to be collected before the row is updated, because they come from the pending edit.
 */
#include "bas_changeHistory.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bindings.h"
#include "connection.h"
#include "recordset.h"
#include "text_case.h"
#include "types.h"

#include <QLocale>

namespace bas_changeHistory {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// Compares in a fixed order of kinds: Null, text, date, Boolean, number. One side being of a kind
// is enough to choose it, so the text 007 against the number 7 is compared as text and counts as a
// change.
bool sameValue(const QVariant &before, const QVariant &now, Qt::CaseSensitivity textCase)
{
    const bool nullBefore = db::isNull(before);
    const bool nullNow = db::isNull(now);
    if (nullBefore || nullNow)
        return nullBefore == nullNow;
    if (isText(before) || isText(now))
        return textCase == Qt::CaseSensitive ? before.toString() == now.toString()
                                             : db::sameText(before.toString(), now.toString());
    if (before.typeId() == QMetaType::QDateTime || now.typeId() == QMetaType::QDateTime)
        return before.toDateTime() == now.toDateTime();
    // Stands before the number comparison because True converts to 1: against a stored -1 the
    // numbers would differ, while as Booleans both are True.
    if (before.typeId() == QMetaType::Bool || now.typeId() == QMetaType::Bool)
        return before.toBool() == now.toBool();
    return before.toDouble() == now.toDouble();
}

}

QString momentText(const QDateTime &moment)
{
    const QLocale locale;
    QString text = locale.toString(moment.date(), ctl::DateBoxEditor::shortDateFormat(locale));
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), ctl::DateBoxEditor::longTimeFormat(locale));
    return text;
}

QString valueText(const QVariant &value)
{
    if (db::isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return momentText(value.toDateTime());
    case QMetaType::QDate:
        return momentText(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // 1234.5 gives 1234.5 under US settings and 1234,5 under German ones; the 'f' format keeps
        // large values out of exponent form.
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default:
        return value.toString();
    }
}

QString header(const QDateTime &moment, const QString &userID)
{
    return QStringLiteral("TIME STAMP: ") + momentText(moment) + QStringLiteral(" -- Modified by ") + userID + CrLf;
}

QString changeLines(db::Recordset &row, db::Recordset &translationRs, const QString &tableWord,
                    const QString &historyColumn, Qt::CaseSensitivity textCase, const QString &secretColumn)
{
    QString lines;
    for (int i = 0; i < row.fieldCount(); ++i) {
        db::Field field = row.field(i);
        if (field.name().compare(historyColumn, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant before = field.originalValue();
        const QVariant now = field.value();
        if (sameValue(before, now, textCase))
            continue;
        const QString caption = bas_cvSQL::getFieldCaption(translationRs, tableWord, field.name());
        if (!secretColumn.isEmpty() && field.name().compare(secretColumn, Qt::CaseInsensitive) == 0)
            lines += caption + QStringLiteral(" was changed") + CrLf;
        else
            lines += caption + QStringLiteral(": ") + valueText(before) + QStringLiteral(" --> ") + valueText(now) + CrLf;
    }
    return lines;
}

QString block(const QString &lines, const QDateTime &moment, const QString &userID)
{
    if (lines.isEmpty())
        return {};
    return header(moment, userID) + lines;
}

void appendBlock(db::Connection &connection, const QString &table, const QString &historyColumn,
                 const QString &keyColumn, const QString &key, const QString &block)
{
    // The CASE is needed because joining a text to NULL with || gives NULL, which would lose the
    // block. The stored block already ends in CR LF, so the extra CrLf in the ELSE branch makes
    // the empty line between blocks.
    const QString text = bas_cvFunctions::fixQuotes(block);
    connection.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + historyColumn
                       + QStringLiteral(" = CASE WHEN ") + historyColumn + QStringLiteral(" IS NULL OR ") + historyColumn
                       + QStringLiteral(" = '' THEN '") + text + QStringLiteral("' ELSE ") + historyColumn
                       + QStringLiteral(" || '") + CrLf + text + QStringLiteral("' END WHERE (") + keyColumn
                       + QStringLiteral(" = '") + bas_cvFunctions::fixQuotes(key) + QStringLiteral("')"));
}

void storeWithBlock(db::Connection &connection, db::Recordset &row, db::Recordset &translationRs,
                    const HistoryTarget &target, const QString &userID, const QString &secretColumn)
{
    const QString lines
        = changeLines(row, translationRs, target.tableWord, target.historyColumn, Qt::CaseSensitive, secretColumn);
    const QString history = block(lines, QDateTime::currentDateTime(), userID);
    bas_cvFunctions::blanksToNull(row);
    // Read after the edit, so it is the new key when the key was changed; the row is stored first
    // and the UPDATE in appendBlock then finds it under that key.
    const QString key = row.value(target.keyColumn).toString();
    db::Transaction transaction(connection);
    row.update();
    if (!history.isEmpty())
        appendBlock(connection, target.table, target.historyColumn, target.keyColumn, key, history);
    transaction.commit();
}

}
