/*
 * Turns a lookup key into the table and columns behind it and, once the user agrees, registers a
 * value typed into a drop-down. The kinds form one static list that lookupKind searches;
 * addLookupValue uses the kind it finds to limit the value's length and to build its SQL. The
 * database is written before the drop-down's list, so a failed statement adds nothing to the list.
 * A key without a kind skips the schema width and the SQL, yet its value still joins the list.
 */
#include "bas_cvSQL_lookup.h"

#include "bas_cvFunctions.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "schema.h"
#include "send_keys.h"

#include <QList>

namespace bas_cvSQL {

namespace {

// One name serves as key, table and both columns, and the flag adds a suffix: "costCenter" gives
// the flag costCenterActive.
LookupKind pattern(const QString &name)
{
    return {name, name, name, name, name + QStringLiteral("Active")};
}

QList<LookupKind> makeKinds()
{
    // These kinds break the one-name pattern, so they are written out. The strings follow the
    // member order of LookupKind; all five are QString, so the compiler would accept two swapped
    // ones.
    QList<LookupKind> kinds = {
        {QStringLiteral("user"), QStringLiteral("tbl_user"), QStringLiteral("userID"), QStringLiteral("userID"),
         QStringLiteral("userActive")},
        {QStringLiteral("vendor"), QStringLiteral("vendor"), QStringLiteral("Vendor"), QStringLiteral("vendor"),
         QStringLiteral("vendActive")},
        {QStringLiteral("location"), QStringLiteral("Location"), QStringLiteral("Location"), QStringLiteral("Location"),
         QStringLiteral("LocationActive")},
        {QStringLiteral("docType"), QStringLiteral("DocType"), QStringLiteral("DocType"), QStringLiteral("DocType"),
         QStringLiteral("DocTypeActive")},
        {QStringLiteral("tbl_shipTo"), QStringLiteral("tbl_shipTo"), QStringLiteral("shipID"), QStringLiteral("shipID"),
         QStringLiteral("shipActive")},
    };
    for (const char *name : {"eventType", "periphClass", "poTerms", "msgVendor", "shipVia", "costCenter", "sftCategory",
                             "mediaType", "department", "kbType"})
        kinds << pattern(QLatin1String(name));
    // Seven prefixes with two numbers each give fourteen kinds, from compUserDrop1 to
    // userUserDrop2.
    for (const char *prefix : {"comp", "doc", "periph", "event", "spi", "po", "user"})
        for (int i = 1; i <= 2; ++i)
            kinds << pattern(QLatin1String(prefix) + QStringLiteral("UserDrop%1").arg(i));
    return kinds;
}

// The width of the kind's value column in the back-end schema; 0 when it has none.
int columnWidth(const LookupKind &kind)
{
    const schema::Table *table = schema::findTable(schema::backEndTables(), kind.table);
    // An unknown table and an unknown column both end as 0, which addLookupValue takes as no limit
    // from the schema.
    const schema::Column *column = table ? table->column(kind.valueColumn) : nullptr;
    return column ? column->width : 0;
}

void emptyAndFocus(ctl::DropDown &combo)
{
    combo.setFocus(Qt::OtherFocusReason);
    combo.setText(QVariant());
}

}

const LookupKind *lookupKind(const QString &key)
{
    // Built on the first call and never changed afterwards, so the pointers handed out stay valid.
    static const QList<LookupKind> kinds = makeKinds();
    for (const LookupKind &kind : kinds)
        if (kind.key.compare(key, Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

void addLookupValue(frm_control &session, const QString &key, ctl::DropDown &combo, const QString &caption, int maxLength,
                    QString &value, const QVariant &)
{
    const LookupKind *kind = lookupKind(key);
    // Never more than the field takes, nor more than the table's column holds: an
    // over-long value is cut before the question, which shows the cut value.
    int limit = maxLength;
    if (kind) {
        const int width = columnWidth(*kind);
        // The smaller positive limit wins: maxLength 50 with width 20 gives 20, and so does
        // maxLength 0. With neither above 0 nothing is cut.
        if (width > 0 && (limit <= 0 || width < limit))
            limit = width;
    }
    if (limit > 0 && value.size() > limit) {
        // value is the caller's own string, so the cut reaches the caller as well as the
        // drop-down.
        value = value.left(limit);
        combo.setText(value);
    }

    const ctl::MsgAnswer answer = session.ctx.messages.msgBox(QStringLiteral("'") + value + QStringLiteral("' is not registered ")
                                                                  + caption + QStringLiteral(" in Corvane.  Would you like to add ")
                                                                  + value + QStringLiteral("?"),
                                                              ctl::MsgButtons::YesNo);
    if (answer != ctl::MsgAnswer::Yes) {
        emptyAndFocus(combo);
        return;
    }
    try {
        long long reactivated = 0;
        if (kind) {
            // The text from fixQuotes goes into the SQL only; the list and the messages use value
            // itself.
            const QString v = bas_cvFunctions::fixQuotes(value);
            session.dbConn.execute(QStringLiteral("UPDATE ") + kind->table + QStringLiteral(" SET ") + kind->activeColumn
                                       + QStringLiteral(" = 1 WHERE(") + kind->valueColumn + QStringLiteral(" = '") + v
                                       + QStringLiteral("')"),
                                   &reactivated);
            // The update runs first and its row count decides: only when no row holds the value is
            // one inserted, so a deactivated value gets no second row.
            if (reactivated == 0) {
                const QString separator = kind->key == QLatin1String("user") ? QStringLiteral(",") : QStringLiteral(", ");
                session.dbConn.execute(QStringLiteral("INSERT INTO ") + kind->table + QStringLiteral(" (") + kind->insertColumn
                                       + separator + kind->activeColumn + QStringLiteral(") VALUES ('") + v
                                       + QStringLiteral("',1)"));
            }
        }
        combo.addItem(value);
        if (reactivated > 0)
            session.ctx.messages.msgBox(value + QStringLiteral(" was reactivated."), ctl::MsgButtons::OkOnly,
                                        ctl::MsgIcon::Information);
        // Out of the drop-down and back, so that it takes the value now in its list.
        combo.setFocus(Qt::OtherFocusReason);
        // The tabs are sent only if the drop-down really took the focus, since otherwise they
        // would start from another control.
        if (combo.hasFocus()) {
            ctl::sendTab(false, true);
            ctl::sendTab(true, true);
        }
    } catch (const db::Error &e) {
        session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        emptyAndFocus(combo);
    }
}

}
