#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QComboBox;
class QLabel;
class QWidget;
class frm_control;
struct SessionState;
namespace db {
class Error;
class Recordset;
}

// What the report editor and the graph editor share: the lists they offer by the
// user's rights, the category a new definition takes from its list window, and the
// way they write and read their one bound row.
namespace reporting::definition_editor {

// "Inventory", "Purchasing" and "Help Desk", each under its right, in that order.
QStringList offeredCategories(const SessionState &state);
QStringList joinTypes();

// The owners offered: an empty entry, then every user holding a right, by id. The
// entries read before an error stay; the error is thrown.
void fillOwners(frm_control &session, QComboBox &owners);

// A drop-down list of the editors (an entry is picked, nothing typed) and its label,
// named after the column it is bound to ("lbl_repTitle").
QComboBox *pickList(QWidget *parent, const char *name);
QLabel *captionLabel(QWidget *parent, const char *column);
// Replaces the entries with one-column entries.
void fillOneColumn(QComboBox &box, const QStringList &entries);

// What the loaded list window of that name answers through one of its invokable
// methods ("chosenCategory", "selectedTitle"); nothing when it is not loaded. The
// editors read their list so, without knowing its class.
std::optional<QString> askListWindow(const QString &listWindowName, const char *method);

// Writes the row's column unless it already holds that value, so that showing a
// stored definition never marks it as changed.
void setField(db::Recordset &row, const char *column, const QVariant &value);
// The column's text; empty for Null.
QString fieldText(db::Recordset &row, const char *column);

// The editors' standard error box: the number, a blank line and the description.
void showError(frm_control &session, const db::Error &e);

}
