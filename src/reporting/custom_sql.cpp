/*
 * Checks the SQL a user writes for a report. guardCustomSql looks at the text alone and hands back
 * a value to store and a refusal to show, leaving both acts to its caller. testCustomSql runs the
 * text on a connection and reports the outcome in message boxes itself. Neither calls the other,
 * so a test says nothing about what would be stored.
 */
#include "custom_sql.h"

#include "bas_cvFunctions.h"
#include "connection.h"
#include "error.h"
#include "message_service.h"
#include "recordset.h"
#include "server_login.h"
#include "waiting.h"

namespace reporting {

namespace {
const QString crlf = QStringLiteral("\r\n");

bool beginsWith(const QString &text, const char *word)
{
    return text.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}
}

CustomSqlGuard guardCustomSql(const QString &text)
{
    CustomSqlGuard result{text, {}};
    // Spaces are cut from a copy, so they go only together with a semicolon: "SELECT 1;  " is
    // stored as "SELECT 1", while "SELECT 1  " stays as typed. One semicolon is cut at most:
    // "SELECT 1;;" becomes "SELECT 1;".
    QString trimmedEnd = text;
    while (trimmedEnd.endsWith(QLatin1Char(' ')))
        trimmedEnd.chop(1);
    if (trimmedEnd.endsWith(QLatin1Char(';')))
        result.stored = trimmedEnd.left(trimmedEnd.size() - 1);

    const QString head = text.trimmed();
    const char *refused = nullptr;
    if (beginsWith(head, "DELETE"))
        refused = "A delete query for a report :)";
    else if (beginsWith(head, "UPDATE"))
        refused = "An update query for a report :)";
    else if (beginsWith(head, "ALTER"))
        refused = "An Alter Table query for a report :)";
    if (refused) {
        // Replaces the text set above, so a refused statement is Null whether or not it ended in a
        // semicolon.
        result.stored = QVariant();
        result.refusal = QLatin1String(refused) + crlf + crlf + QStringLiteral("Sorry, no can do");
    }
    return result;
}

bool testCustomSql(db::Connection &connection, const QString &text, ctl::MessageService &messages)
{
    if (text.isEmpty()) {
        messages.msgBox(QStringLiteral("No SQL statement to evaluate"), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Information);
        return false;
    }
    long rows = 0;
    try {
        // The wait cursor and the recordset end with the try block, before any of the boxes below
        // opens.
        ctl::WaitCursor hourglass;
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        // The row count relies on a client-side cursor, which holds the whole result; in ADO a
        // forward-only server cursor reports -1 instead.
        rs.setCursorLocation(db::adUseClient);
        rs.openReadOnly(text, connection);
        rows = rs.recordCount();
    } catch (const db::SetupError &e) {
        showSetupRefusal(messages, e);
        return false;
    } catch (const db::Error &e) {
        messages.msgBox(QStringLiteral("SQL syntax is invalid.") + crlf + crlf + e.description(),
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return false;
    }
    messages.msgBox(QStringLiteral("SQL syntax is OK.") + crlf + crlf + QStringLiteral("This statement returned ") +
                        QString::number(rows) + QStringLiteral(" row(s)"),
                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    return true;
}

void showSetupRefusal(ctl::MessageService &messages, const db::SetupError &e)
{
    messages.msgBox(e.description(), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}
