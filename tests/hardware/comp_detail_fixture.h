#pragma once

#include "bas_changeHistory.h"
#include "dialect.h"
#include "frm_compDetail.h"
#include "hardware_windows.h"
#include "list_control.h"
#include "list_fixture.h"
#include "recordset.h"
#include "window_registry.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

// The real computer window on a logged-in session of the sample back-end, opened from
// a computer list found by its name, as the program opens it.

inline const QString ProblemQuestion = QStringLiteral("\n\nDo you wish to cancel this update and close the form?");

inline QString lit(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// One value of the back-end, Null as "<Null>".
inline QString value(StartUp &s, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, s.backEndConnection());
    if (rs.eof())
        return QStringLiteral("<no row>");
    const QVariant v = rs.field(0).value();
    return db::isNull(v) ? QStringLiteral("<Null>") : v.toString();
}

inline QString history(StartUp &s, const QString &tag)
{
    return value(s, QStringLiteral("SELECT compHistory FROM Computer WHERE compTag = %1").arg(lit(tag)));
}

// The computer list, found by its name, on the computers of the back-end.
struct CompList {
    explicit CompList(StartUp &s) : list(*s.session, definition()) { list.ShowMe(); }
    static lists::ListDefinition definition()
    {
        lists::ListDefinition d = TestListWindow::computers();
        d.windowName = QStringLiteral("frm_compList");
        return d;
    }
    void select(const QString &tag)
    {
        const int row = list.ctList1->findRow(tag, -1, 1, false, true);
        QVERIFY2(row >= 0, qPrintable(tag));
        list.ctList1->setSelectedRow(row);
    }
    TestListWindow list;
};

// Opens the computer window as the program does, through the session's openers.
inline QPointer<frm_compDetail> openDetail(StartUp &s, const QString &mode)
{
    s.session->openWindow(QStringLiteral("frm_compDetail"), {mode});
    return qobject_cast<frm_compDetail *>(ctl::findForm(QStringLiteral("frm_compDetail")));
}

inline QPointer<frm_compDetail> editComputer(StartUp &s, CompList &list, const QString &tag)
{
    list.select(tag);
    return openDetail(s, QStringLiteral("EditMode"));
}

using ComputerWindowGuard = WindowGuard<frm_compDetail>;

// A session logged in as guest on the sample back-end, with the windows of this part
// of the program registered, whose computer window goes before it.
#define CV_COMPUTER_SESSION(var)                                                                                \
    CV_START_UP(var);                                                                                          \
    ComputerWindowGuard computerWindowGuard;                                                                   \
    logInAsGuest(var);                                                                                         \
    hardware::registerWindows(*var.session)

// Checks a history text of exactly one block: the header with a time stamp taken
// between the two moments and the user, then the lines.
inline void verifyOneBlock(const QString &text, const QDateTime &from, const QDateTime &to, const QString &lines)
{
    static const QRegularExpression header(QStringLiteral("^TIME STAMP: (.*) -- Modified by guest\r\n"));
    const QRegularExpressionMatch m = header.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const QStringList moments{bas_changeHistory::momentText(from), bas_changeHistory::momentText(to)};
    QVERIFY2(moments.contains(m.captured(1)), qPrintable(m.captured(1)));
    QCOMPARE(text.mid(m.capturedLength()), lines);
}
