/*
 * Sets up the sample back-end for the list tests and reads results back as plain strings. A test
 * logs in first, because showColumns requeries the session made there. It can then change the
 * stored columns or make one table refuse a statement, work a window, and compare cells or query
 * results.
 */
#include "list_fixture.h"

#include "bas_cvFunctions.h"
#include "list_control.h"
#include "recordset.h"
#include "window_registry.h"

#include <QTest>

void logInAsGuest(StartUp &s)
{
    s.makeBackEnd(StartUp::BackEnd::Sample);
    s.configure();
    s.loginWith(QStringLiteral("guest"), QString());
    s.session->load();
}

// Reads forward until eof, so a query without rows gives an empty list.
QStringList firstColumn(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    QStringList values;
    for (; !rs.eof(); rs.moveNext())
        values << rs.field(0).value().toString();
    return values;
}

void closeBoxAsksAboutTheChange(StartUp &s, QWidget &window, QLineEdit &box, const QString &typed)
{
    // Taken while the window exists: after Yes it may be gone, so the last check goes by name and
    // touches neither window nor box.
    const QString name = window.objectName();
    box.setText(typed);
    const qsizetype before = s.ctx.messages.prompts().size();
    // The answer is set before close(), because the question comes up inside that call.
    s.ctx.messages.expect(ctl::MsgAnswer::No);
    window.close();
    QCOMPARE(s.ctx.messages.prompts().size(), before + 1);
    QCOMPARE(s.ctx.messages.prompts().back().text,
             QStringLiteral("Are you sure you want to cancel this update and close the form?"));
    QCOMPARE(s.ctx.messages.prompts().back().buttons, ctl::MsgButtons::YesNo);
    QVERIFY(ctl::findForm(name));
    QCOMPARE(box.text(), typed);

    s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    window.close();
    QVERIFY(!ctl::findForm(name));
}

void showColumns(StartUp &s, const QString &table, const QStringList &fields)
{
    const QString where = QStringLiteral(" WHERE lcUserID = 'guest' AND lcTable = %1").arg(db::Dialect::textLiteral(table));
    // Everything goes to 999, which hides a column, before the given fields are numbered from 1.
    // With compTag and compName given, these get 1 and 2 and the rest stay hidden.
    s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcOrder = 999") + where);
    for (int i = 0; i < fields.size(); ++i)
        s.backEnd(QStringLiteral("UPDATE tbl_listColumns SET lcOrder = %1").arg(i + 1) + where
                  + QStringLiteral(" AND lcField = %1").arg(db::Dialect::textLiteral(fields.at(i))));
    s.session->listColumnsRs.requery();
}

void refuse(StartUp &s, const QString &statement, const QString &table, const QString &condition)
{
    if (s.isPostgres()) {
        s.backEnd(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_for_test() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION '%1'; END $$")
                      .arg(RefusedForTest));
        // The table is part of the trigger's name, so several tables can refuse at once while
        // sharing one function. The arguments go in together, so a percent sign with a digit in
        // the condition is not replaced in turn.
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_for_test_%2 BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) "
                                 "EXECUTE FUNCTION refuse_for_test()")
                      .arg(statement, table, condition));
    } else {
        s.backEnd(QStringLiteral("CREATE TRIGGER refuse_for_test_%2 BEFORE %1 ON %2 FOR EACH ROW WHEN %3 "
                                 "BEGIN SELECT RAISE(ABORT, '%4'); END")
                      .arg(statement, table, condition, RefusedForTest));
    }
}

void stopRefusing(StartUp &s, const QString &table)
{
    // PostgreSQL names a trigger together with its table, SQLite by its name alone.
    s.backEnd(s.isPostgres() ? QStringLiteral("DROP TRIGGER refuse_for_test_%1 ON %1").arg(table)
                             : QStringLiteral("DROP TRIGGER refuse_for_test_%1").arg(table));
}

TestListWindow::TestListWindow(frm_control &session, lists::ListDefinition definition)
    : lists::ListWindow(session, std::move(definition))
{
}

// Static, because the constructor uses it as a default argument, before there is an object.
lists::ListDefinition TestListWindow::computers()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_testList");
    d.caption = QStringLiteral("Computer List");
    d.table = QStringLiteral("Computer");
    d.defaultSort = QStringLiteral(" ORDER BY compTag");
    d.filterTable = QStringLiteral("computer");
    d.filterKey = QStringLiteral("compList");
    d.recordKind = QStringLiteral("Computer");
    return d;
}

QStringList shownKeys(const lists::ListWindow &w)
{
    QStringList keys;
    for (int r = 0; r < w.ctList1->rowCount(); ++r)
        keys << w.ctList1->cellText(r, 1);
    return keys;
}

QStringList TestListWindow::keys() const
{
    return shownKeys(*this);
}
