#pragma once

#include "bas_changeHistory.h"
#include "frm_helpDeskDetail.h"
#include "helpdesk_windows.h"
#include "list_fixture.h"
#include "recordset.h"
#include "window_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using helpdesk::frm_helpDeskDetail;

// One value of the back-end, Null as "<Null>".
inline QString value(StartUp &s, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, s.backEndConnection());
    if (rs.eof())
        return QStringLiteral("<no row>");
    const QVariant v = rs.field(0).value();
    return db::isNull(v) ? QStringLiteral("<Null>") : bas_changeHistory::valueText(v);
}

inline QString ticketValue(StartUp &s, int ticket, const QString &column)
{
    return value(s, QStringLiteral("SELECT %1 FROM Event WHERE EventNo = %2").arg(column).arg(ticket));
}

inline frm_helpDeskDetail *ticketWindow()
{
    return qobject_cast<frm_helpDeskDetail *>(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
}

// Opens the ticket window as the program does, through the session's openers.
inline QPointer<frm_helpDeskDetail> openTicket(StartUp &s, const QString &mode)
{
    s.session->openWindow(QLatin1String(frm_helpDeskDetail::WindowName), {mode});
    return ticketWindow();
}

using TicketWindowGuard = WindowGuard<frm_helpDeskDetail>;

// A session logged in as guest on the sample back-end, with the windows of the help
// desk registered, whose ticket window goes before it.
#define CV_TICKET_SESSION(var)                                                                                  \
    CV_START_UP(var);                                                                                          \
    TicketWindowGuard ticketWindowGuard;                                                                       \
    logInAsGuest(var);                                                                                         \
    helpdesk::registerWindows(*var.session)

// The creation line of a ticket as its window shows its date and time.
inline QString creationLine(const frm_helpDeskDetail &w)
{
    return QStringLiteral("Ticket Created by guest on ") + w.txt_eventDate->text() + QStringLiteral(" at ")
        + w.txt_eventTime->text() + QStringLiteral("\r\n");
}

// A history text with every change block's moment replaced by "<moment>", after
// checking that each was taken between the two moments.
inline QString withoutMoments(const QString &text, const QDateTime &from, const QDateTime &to)
{
    static const QRegularExpression stamp(QStringLiteral("(TIME STAMP: |Time Stamp: )(.*?)( -- Modified by | added by )"));
    const QStringList moments{bas_changeHistory::momentText(from), bas_changeHistory::momentText(to)};
    QString result = text;
    QRegularExpressionMatch m;
    qsizetype pos = 0;
    while ((m = stamp.match(result, pos)).hasMatch()) {
        if (!moments.contains(m.captured(2)))
            return QStringLiteral("unexpected moment ") + m.captured(2) + QStringLiteral(" in ") + text;
        result.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("<moment>"));
        pos = m.capturedStart(2) + 8;
    }
    return result;
}
