#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
struct SessionState;

// The sources of user-defined reports and graphs: one table, or one of the fixed
// pairs of tables named by a join title. Users never write a join: a title and a
// join type become the FROM clause.
namespace bas_reports {

// The join clause of a title ("Computer ON tbl_user.UserID=Computer.compUserID"),
// compared without regard to case; empty for an empty or unknown title.
QString getJoinClause(const QString &title);

// The tables of a join clause, as they are written in it: the joined table (the
// first word, before " ON ") and the left table (after " ON ", up to the first ".").
// Empty when the clause has no " ON " or no "." after it.
QString joinedTable(const QString &clause);
QString leftTable(const QString &clause);

// The FROM clause of a joined source: the left table, the join type and the clause
// ("tbl_user INNER JOIN Computer ON ..."); empty for an unknown title.
QString joinedFrom(const QString &title, const QString &joinType);

// The base tables and join titles offered under the session's rights, each list
// starting with an empty entry, in the order the editors show them.
QStringList offeredBaseTables(const SessionState &state);
QStringList offeredJoinTitles(const SessionState &state);

// Appends the offered base tables and join titles to the editor's two drop-downs;
// removes nothing.
void fill_list_reportSources(const SessionState &state, QComboBox &baseTables, QComboBox &joinTitles);

}
