#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

class frm_control;
namespace db {
class Dialect;
}

// Filter rows and the WHERE clause made from them.
//
// A filter row is one text of four parts joined by "::": field, type ("Text",
// "Date", "Long", "Currency", "Bool"), operator ("*", "=", "<", ">", "<>",
// "Between", "Is Null", "Is Not Null") and value, as the filter dialog writes them
// and as list windows add their own ("poClosed::Bool::=::false"). A row is active
// when it has exactly four parts and a value; a null test carries its operator
// again as its value ("compUserID::Text::Is Null::Is Null").
//
// Nothing typed reaches the SQL as typed: texts go through fixQuotes, dates and
// numbers are read under the user's regional settings and written as the Dialect's
// literals, and only the eight operators are written, in their own spelling.
namespace bas_cvFunctions {

// The operator in its own spelling ("between" gives "Between"); empty for a text
// that is none of the eight.
QString filterOperator(const QString &op);

// The two bounds of a "Between" value, cut at the first word "and" standing alone
// (any case) and trimmed: "Anderson and Smith" gives Anderson and Smith. Nothing when
// the value holds no such word.
std::optional<std::pair<QString, QString>> splitBetween(const QString &value);

// A date or number value as the filter reads it, under the user's regional settings.
std::optional<QDateTime> readFilterDate(const QString &value, const QLocale &locale = QLocale());
std::optional<double> readFilterNumber(const QString &value, const QLocale &locale = QLocale());

// One SQL condition for a field, by its filter type (any case) and operator (any
// case). Text "*" is a like-test with "%" on both sides; "*" on the other types is
// equality; Bool tests IN(0) for "false", "no" or a number equal to 0 and IN(1,-1)
// otherwise; the null tests need no value. Empty for a type that is none of the
// five, an operator that is none of the eight, "Between" on a Bool field or a field
// name that is not a plain column name: such a row adds no condition. A date or
// number value that cannot be read as one (or a "Between" value without its two
// bounds) gives a condition that no row meets, which is what such a filter means.
QString buildFilterCondition(const db::Dialect &dialect, const QString &field, const QString &type,
                             const QString &value, const QString &op, const QLocale &locale = QLocale());

// " WHERE (" + the conditions of the active rows joined by " AND " + ")", in the
// order of the rows; empty when no row gives a condition.
QString buildFilterWhere(const db::Dialect &dialect, const QStringList &rows, const QLocale &locale = QLocale());

// The same for the session's back-end.
QString buildFilterCondition(frm_control &session, const QString &field, const QString &type, const QString &value,
                             const QString &op);
QString buildFilterWhere(frm_control &session, const QStringList &rows);

}
