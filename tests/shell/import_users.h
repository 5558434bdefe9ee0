/*
 * Reads the user table back as text rows, opens the dialog on an administrator session and builds
 * the expected result message, so that a test can compare plain strings.
 */
#pragma once

#include "admin_session.h"
#include "frm_configureCorvane.h"
#include "recordset.h"

// What the tests of the domain user import read and click.

// The users as "id|first|last|active|administrator", Null shown as "~".
inline QStringList users(db::Connection &conn)
{
    QStringList rows;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_user ORDER BY userID"), conn, db::adOpenForwardOnly, db::adLockReadOnly);
    // Captures rs by reference, so each call reads the row the cursor is on at that moment.
    auto text = [&](const char *column) {
        const QVariant v = rs.value(QLatin1String(column));
        return db::isNull(v) ? QStringLiteral("~") : v.toString();
    };
    // Null stays apart from false: a flag of 0 gives "no", a Null flag "~".
    auto flag = [&](const char *column) {
        const QVariant v = rs.value(QLatin1String(column));
        return db::isNull(v) ? QStringLiteral("~") : (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
    };
    for (; !rs.eof(); rs.moveNext())
        rows << QStringList({text("userID"), text("userFName"), text("userLName"), flag("userActive"),
                             flag("userAdministrator")})
                    .join(QLatin1Char('|'));
    return rows;
}

// Call after CV_ADMIN_SESSION or start(), since session() dereferences the session pointer.
inline frm_configureCorvane &openDialog(AdminSession &a)
{
    frm_configureCorvane &w = frm_configureCorvane::open(a.session());
    w.ShowMe();
    return w;
}

inline QString counts(int added, int present)
{
    // Each arg() fills the lowest marker left, so the order matters: counts(2, 1) puts 2 in the
    // first sentence and 1 in the second.
    return QStringLiteral("%1 domain users were added to the database.\n\n"
                          "%2 domain users were not added since they already existed in the Corvane database.")
        .arg(added)
        .arg(present);
}
