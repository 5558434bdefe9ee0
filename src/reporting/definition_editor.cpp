#include "definition_editor.h"

#include "bas_cvFunctions.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "record_controls.h"
#include "window_registry.h"

#include <QComboBox>
#include <QLabel>

namespace reporting::definition_editor {

QStringList offeredCategories(const SessionState &state)
{
    QStringList categories;
    if (SessionState::flag(state.chk_inventory))
        categories << QStringLiteral("Inventory");
    if (SessionState::flag(state.chk_purchaser))
        categories << QStringLiteral("Purchasing");
    if (SessionState::flag(state.chk_tech))
        categories << QStringLiteral("Help Desk");
    return categories;
}

QStringList joinTypes()
{
    return {QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"), QStringLiteral("RIGHT JOIN")};
}

void fillOwners(frm_control &session, QComboBox &owners)
{
    fillOneColumn(owners, {QString()});
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.open(QStringLiteral("SELECT UserID FROM tbl_user WHERE (userAdministrator IN(1,-1) OR userPurchaser IN(1,-1) "
                           "OR userTech IN(1,-1) OR userInventory IN(1,-1)) ORDER BY UserID"),
            session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
    for (; !rs.eof(); rs.moveNext())
        ctl::DropDownEditor::addEntry(owners, rs.field(0).value().toString());
}

QComboBox *pickList(QWidget *parent, const char *name)
{
    auto *box = ctl::named(new QComboBox(parent), QLatin1String(name));
    box->setMaxVisibleItems(8);
    return box;
}

QLabel *captionLabel(QWidget *parent, const char *column)
{
    return ctl::named(new QLabel(parent), QStringLiteral("lbl_") + QLatin1String(column));
}

void fillOneColumn(QComboBox &box, const QStringList &entries)
{
    box.clear();
    for (const QString &entry : entries)
        ctl::DropDownEditor::addEntry(box, entry);
}

std::optional<QString> askListWindow(const QString &listWindowName, const char *method)
{
    QWidget *list = ctl::findForm(listWindowName);
    QString answer;
    if (!list || !QMetaObject::invokeMethod(list, method, Qt::DirectConnection, Q_RETURN_ARG(QString, answer)))
        return std::nullopt;
    return answer;
}

void setField(db::Recordset &row, const char *column, const QVariant &value)
{
    db::Field field = row.field(QLatin1String(column));
    const QVariant now = field.value();
    const bool same = db::isNull(value) ? db::isNull(now)
                      : value.typeId() == QMetaType::Bool
                          ? !db::isNull(now) && now.toBool() == value.toBool()
                          : !db::isNull(now) && now.toString() == value.toString();
    if (!same)
        field.setValue(value);
}

QString fieldText(db::Recordset &row, const char *column)
{
    const QVariant value = row.value(QLatin1String(column));
    return db::isNull(value) ? QString() : value.toString();
}

void showError(frm_control &session, const db::Error &e)
{
    session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}
