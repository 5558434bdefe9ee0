#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
class Recordset;
}

// The change history that the record windows keep in a history column: blocks of a
// header line ("TIME STAMP: ", the moment, " -- Modified by ", the user) and one line
// per change (caption, ": ", old value, " --> ", new value), every line ending in
// CR LF, consecutive blocks separated by one empty line.
namespace bas_changeHistory {

// A value as a history line writes it: texts as stored, numbers in plain decimal
// form without grouping, dates as the general date (the time left out at
// midnight), yes/no as True or False, Null as nothing.
QString valueText(const QVariant &value);

// The moment as the header writes it: the regional short date with its four-digit
// year, as the date boxes show it, a blank and the long time without its time zone;
// the date alone at midnight.
QString momentText(const QDateTime &moment);

// The header line of a block, the same in every history of the program:
// "TIME STAMP: ", the moment, " -- Modified by ", the user, CR LF.
QString header(const QDateTime &moment, const QString &userID);

// One line per column of the row's current record whose value differs from the one
// read (one Null against a value; numbers and dates by value; texts exactly, so that
// letter case counts, unless textCase says the window ignores it), in the table's
// column order, captioned from the field translations of the table word. The
// history column itself is never listed; a changed secret column (a password) is
// listed as its caption and " was changed", its values never written.
QString changeLines(db::Recordset &row, db::Recordset &translationRs, const QString &tableWord,
                    const QString &historyColumn, Qt::CaseSensitivity textCase = Qt::CaseSensitive,
                    const QString &secretColumn = QString());

// The block for the lines (queued lines first, then the changes); empty when there
// are no lines, so that a save without a change writes no block.
QString block(const QString &lines, const QDateTime &moment, const QString &userID);

// Adds the block at the end of the history column of one row, in one statement on
// the back-end, so that a block another workstation added meanwhile stays and a
// save that is rolled back leaves the history as it was.
void appendBlock(db::Connection &connection, const QString &table, const QString &historyColumn,
                 const QString &keyColumn, const QString &key, const QString &block);

// What a record window's Change/Close stores: the row's pending edit and, when a
// column changed, one block of its changes (captioned from the table word) at the end
// of the history column, in one transaction on the connection the row works on. The
// block is made afresh from the row as read on every attempt and never kept in the
// row, so a save retried after a refusal writes one block and never lists the
// history itself; it is made before the empty texts become Null (blanksToNull), so a
// box emptied to nothing is still listed. A changed key is stored with the row alone.
// A secret column is listed without its values (changeLines). Inside a transaction
// of the caller's on the same connection, the store joins it. Throws the db::Error of
// a refusal, which leaves the row pending and the history as it was.
struct HistoryTarget {
    QString table;         // "Documentation"
    QString tableWord;     // "documentation", for the captions
    QString keyColumn;     // "docTag"
    QString historyColumn; // "docHistory"
};
void storeWithBlock(db::Connection &connection, db::Recordset &row, db::Recordset &translationRs,
                    const HistoryTarget &target, const QString &userID, const QString &secretColumn = QString());

}
