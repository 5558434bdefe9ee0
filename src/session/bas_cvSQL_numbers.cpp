#include "bas_cvSQL_numbers.h"

#include "bas_cvFunctions.h"
#include "data_control.h"
#include "error.h"
#include "frm_control.h"
#include "recordset.h"
#include "window_registry.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace bas_cvSQL {

namespace {

constexpr int TagTail = 14;
constexpr int TagWidth = 15;
constexpr int PoTail = 9;
constexpr int PoWidth = 10;
constexpr int FirstNumber = 1000;
// The runtime's error number for a number beyond the range of its type.
constexpr long OverflowError = 6;
// How far a tag suggestion is raised past keys already taken before it gives up.
constexpr int TagAttempts = 1000;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString plainNumber(double value, const QLocale &locale)
{
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', QLocale::FloatingPointShortest);
}

void showError(ctl::MessageService &messages, const db::Error &e, ctl::MsgIcon icon = ctl::MsgIcon::Exclamation)
{
    messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly, icon);
}

bool keyExists(frm_control &session, const QString &table, const QString &column, const QString &key)
{
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.setCursorLocation(db::adUseClient);
    rs.open(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + column
                + QStringLiteral(" = '") + bas_cvFunctions::fixQuotes(key) + QStringLiteral("'"),
            session.dbConn, db::adOpenStatic, db::adLockReadOnly);
    return !rs.eof();
}

// One draw. The counter row is read and raised under the lock, in the lock's own
// transaction (or the caller's), the greatest first should the table ever hold more
// than one row. Throws err::DuplicateKey when the counter's first row was made by
// another connection meanwhile.
int drawEventNo(db::Connection &connection, bool ownTransaction)
{
    {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(QStringLiteral("SELECT EventNo FROM EventNo ORDER BY EventNo DESC"), connection, db::adOpenDynamic,
                db::adLockPessimistic);
        if (!rs.eof()) {
            const int last = rs.field(QStringLiteral("EventNo")).value().toInt();
            // The counter is a 32-bit whole number: after the last one there is no
            // number to issue, and the counter keeps it.
            if (last == std::numeric_limits<int>::max())
                throw db::Error(OverflowError, QStringLiteral("Overflow"));
            const int issued = last + 1;
            rs.field(QStringLiteral("EventNo")).setValue(issued);
            rs.update();
            // Closing ends the lock's transaction: only a stored number is issued.
            rs.close();
            return issued;
        }
    }
    // An empty table locks nothing, and the counter's key moves with every number: a
    // first row added while another connection raises the row it has just added would
    // be a second counter. So the first row is added in a transaction that keeps it
    // only when it is the one row of the table.
    if (!ownTransaction) {
        connection.execute(QStringLiteral("INSERT INTO EventNo (EventNo) VALUES (%1)").arg(FirstNumber));
        return FirstNumber;
    }
    db::Transaction transaction(connection);
    connection.execute(QStringLiteral("INSERT INTO EventNo (EventNo) VALUES (%1)").arg(FirstNumber));
    db::Recordset rows;
    rows.setCursorLocation(db::adUseClient);
    rows.open(QStringLiteral("SELECT EventNo FROM EventNo"), connection, db::adOpenStatic, db::adLockReadOnly);
    if (rows.recordCount() != 1)
        throw db::Error(db::err::DuplicateKey, QStringLiteral("The ticket counter was started by another workstation."));
    rows.close();
    transaction.commit();
    return FirstNumber;
}

}

QString incrementKey(const QString &key, int tailLimit, const QLocale &locale)
{
    const int length = int(key.size());
    int tail = 0;
    while (tail < length && tail < tailLimit && isAsciiDigit(key.at(length - 1 - tail)))
        ++tail;
    if (tail > 0) {
        // Only digits make the tail: a hyphen, blank or point before them belongs to
        // the rest of the key, never to the number (PC-0012 is not PC minus 12).
        const qint64 number = key.right(tail).toLongLong() + 1;
        return key.left(length - tail) + QString::number(number);
    }

    // The leading number, as the program has always read one: blanks skipped, a sign,
    // digits with at most one point.
    int i = 0;
    while (i < length && key.at(i).isSpace())
        ++i;
    const int numberStart = i;
    if (i < length && (key.at(i) == QLatin1Char('+') || key.at(i) == QLatin1Char('-')))
        ++i;
    bool point = false;
    int digits = 0;
    while (i < length) {
        const QChar c = key.at(i);
        if (isAsciiDigit(c)) {
            ++digits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (digits == 0)
        return {};
    const double number = QStringView(key).mid(numberStart, i - numberStart).toDouble();
    if (!(number > 0))
        return {};
    return plainNumber(number + 1, locale) + key.mid(i);
}

QString suggestTagNumber(frm_control &session, const QString &table, const QString &column)
{
    ctl::MessageService &messages = session.ctx.messages;
    try {
        QString read;
        {
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            rs.open(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY ")
                        + column + QStringLiteral(" DESC"),
                    session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            if (rs.eof())
                return QString::number(FirstNumber);
            read = rs.field(0).value().toString();
        }
        const QString unable = QStringLiteral("Corvane was unable to suggest a ") + table
            + QStringLiteral(" tag number because it could not add 1 to ");
        QString suggestion = read;
        for (int attempt = 0; attempt < TagAttempts; ++attempt) {
            suggestion = incrementKey(suggestion, TagTail);
            if (suggestion.size() > TagWidth)
                suggestion.clear();
            if (suggestion.isEmpty()) {
                messages.msgBox(unable + QStringLiteral("the tag number '") + read + QStringLiteral("'"),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
                return {};
            }
            // The greatest key in text order is not always the greatest number (999
            // comes after 1000): a suggestion already taken is raised again.
            if (!keyExists(session, table, column, suggestion))
                return suggestion;
        }
        messages.msgBox(unable + QStringLiteral("the tag number '") + read + QStringLiteral("'"), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
        return {};
    } catch (const db::Error &e) {
        showError(messages, e);
        return {};
    }
}

QString suggestPoNumber(frm_control &session)
{
    try {
        QString suggestion;
        {
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            rs.open(QStringLiteral("SELECT poNumber FROM po ORDER BY ")
                        + session.dbConn.dialect().orderTerm(QStringLiteral("poDateStamp"), true),
                    session.dbConn, db::adOpenDynamic, db::adLockOptimistic);
            if (rs.eof())
                return QString::number(FirstNumber);
            suggestion = incrementKey(rs.field(QStringLiteral("poNumber")).value().toString(), PoTail);
        }
        if (suggestion.size() > PoWidth)
            return {};
        if (!suggestion.isEmpty() && keyExists(session, QStringLiteral("po"), QStringLiteral("poNumber"), suggestion))
            return {};
        return suggestion;
    } catch (const db::Error &e) {
        showError(session.ctx.messages, e);
        return {};
    }
}

int nextEventNo(frm_control &session)
{
    return nextEventNo(session.dbConn, session.ctx.messages);
}

int nextEventNo(db::Connection &connection, ctl::MessageService &messages)
{
    const bool ownTransaction = connection.isOpen() && !connection.inTransaction();
    // Two workstations that find the counter empty both add its first row; the one
    // that is refused reads the row the other stored and goes on from it.
    constexpr int attempts = 10;
    for (int attempt = 1;; ++attempt) {
        try {
            return drawEventNo(connection, ownTransaction);
        } catch (const db::Error &e) {
            // A counter left half-raised must not stay locked, nor be committed later.
            if (ownTransaction && connection.isOpen() && connection.inTransaction()) {
                try {
                    connection.rollbackTrans();
                } catch (const db::Error &) {
                    // The connection is gone; so is its transaction.
                }
            }
            if (e.number() == db::err::DuplicateKey && ownTransaction && attempt < attempts)
                continue;
            showError(messages, e);
            return 0;
        }
    }
}

bool poNumberExists(frm_control &session, const QVariant &number)
{
    if (db::isNull(number) || number.toString().isEmpty())
        return false;
    if (!SessionState::flag(session.state.chk_purchaser))
        return false;
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(QStringLiteral("SELECT PONumber from PO WHERE (PONumber = '")
                    + bas_cvFunctions::fixQuotes(number.toString()) + QStringLiteral("')"),
                session.dbConn);
        return !rs.eof();
    } catch (const db::Error &) {
        return false;
    }
}

void updatePoClosed(frm_control &session, const QString &number, bool windowOpen)
{
    const QString quoted = bas_cvFunctions::fixQuotes(number);
    const QString openLine = QStringLiteral("SELECT linePoNumber FROM poLine WHERE (linePoNumber = '") + quoted
                             + QStringLiteral("' AND LineItemReceived IN(0))");
    try {
        if (!windowOpen) {
            // Read and written in one statement: a line another workstation stores or
            // receives meanwhile is counted, never a flag read a moment before.
            session.dbConn.execute(QStringLiteral("UPDATE PO SET POClosed = CASE WHEN EXISTS (") + openLine
                                   + QStringLiteral(") THEN 0 ELSE 1 END WHERE(PONumber = '") + quoted
                                   + QStringLiteral("')"));
            return;
        }
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(openLine, session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        const int closed = rs.eof() ? 1 : 0;
        rs.close();
        QWidget *window = ctl::findForm(QStringLiteral("frm_poDetail"));
        auto *dataControl = window ? window->findChild<db::DataControl *>(QStringLiteral("ado_poDetail")) : nullptr;
        if (dataControl)
            dataControl->recordset().field(QStringLiteral("poClosed")).setValue(closed);
    } catch (const db::Error &) {
        // The flag stays as it was.
    }
}

long countLoginUsers(frm_control &session, bool administratorsOnly)
{
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.setCursorLocation(db::adUseClient);
        const QString where = administratorsOnly
            ? QStringLiteral("(UserAdministrator IN(1,-1))")
            : QStringLiteral("(UserAdministrator IN(1,-1) OR UserInventory IN(1,-1) OR UserPurchaser IN(1,-1) OR UserTech IN(1,-1))");
        rs.open(QStringLiteral("SELECT UserID FROM tbl_user WHERE ") + where, session.dbConn, db::adOpenStatic,
                db::adLockReadOnly);
        return rs.recordCount();
    } catch (const db::Error &e) {
        showError(session.ctx.messages, e, ctl::MsgIcon::None);
        // Counted as the one administrator: a failed count must not let the last one go.
        return 1;
    }
}

}
