/*
 * Turns filter rows into SQL text in two layers: buildFilterWhere cuts each row at "::" and joins
 * what buildFilterCondition gives for it. That function classifies the type and operator first,
 * then branches to the null tests, the flag test, quoted text, or a date or number that is read
 * and rewritten as a literal. Two kinds of failure stay distinct throughout: an empty condition
 * drops the row from the clause, while NoRow keeps it and makes the whole AND chain select
 * nothing. The functions keep no state between calls; the session overloads only choose the
 * dialect.
 */
#include "bas_cvFunctions_filter.h"

#include "bas_cvFunctions.h"
#include "dialect.h"
#include "frm_control.h"

#include <QRegularExpression>

#include <cmath>

namespace bas_cvFunctions {

namespace {

// What a filter on a value that cannot exist selects: no row.
const QString NoRow = QStringLiteral("1=0");

// Unknown is a result of its own so that a misspelt type drops its row instead of being treated as
// text.
enum class FilterType { Text, Date, Long, Currency, Bool, Unknown };

FilterType filterType(const QString &type)
{
    static const std::pair<const char *, FilterType> types[] = {
        {"Text", FilterType::Text}, {"Date", FilterType::Date}, {"Long", FilterType::Long},
        {"Currency", FilterType::Currency}, {"Bool", FilterType::Bool},
    };
    for (const auto &[name, kind] : types)
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return kind;
    return FilterType::Unknown;
}

// A column name, optionally with its table: the only thing of a filter row that goes
// into the SQL unquoted.
bool isColumnName(const QString &field)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return name.match(field).hasMatch();
}

// The surrounding quotes are added here and fixQuotes deals with those inside, so callers must
// pass the raw text, not text already fixed.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + fixQuotes(text) + QLatin1Char('\'');
}

// A number in the C locale's shortest exact form. Currency amounts are held to the
// four decimals the back-end keeps, so 12.34 compares equal to the stored 12.3400.
QString numberText(double value, bool currency)
{
    // For example 12.34567 becomes 123456.7, rounds to 123457 and comes back as 12.3457.
    if (currency)
        value = std::round(value * 10000.0) / 10000.0;
    // Whole numbers below this limit fit a double exactly and cannot overflow qint64. They are
    // written as integers because the 'g' form below may choose an exponent, as in 1e+06.
    if (std::abs(value) < 9.0e15 && value == std::trunc(value))
        return db::Dialect::numberLiteral(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Every type but Date is read as a number here, so only Date, Long and Currency may be passed in.
// Nothing comes back when the value cannot be read, and the caller turns that into NoRow.
std::optional<QString> literal(const db::Dialect &dialect, FilterType type, const QString &value, const QLocale &locale)
{
    if (type == FilterType::Date) {
        const std::optional<QDateTime> date = readFilterDate(value, locale);
        if (!date)
            return std::nullopt;
        return dialect.dateLiteral(*date);
    }
    const std::optional<double> number = readFilterNumber(value, locale);
    if (!number)
        return std::nullopt;
    return numberText(*number, type == FilterType::Currency);
}

// Text that is neither a false word nor a readable number, such as "maybe", counts as true.
bool isFalse(const QString &value, const QLocale &locale)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<double> number = readFilterNumber(v, locale);
    return number && *number == 0.0;
}

}

// The table's own spelling is returned, never the caller's text, which lets buildFilterCondition
// compare exactly and write the result straight into the SQL. The text is not trimmed, so " =" is
// not recognised.
QString filterOperator(const QString &op)
{
    static const char *const operators[] = {"*", "=", "<", ">", "<>", "Between", "Is Null", "Is Not Null"};
    for (const char *known : operators)
        if (op.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QLatin1String(known);
    return {};
}

std::optional<std::pair<QString, QString>> splitBetween(const QString &value)
{
    // "and" as a word of its own: not the "and" inside Anderson or Sandy.
    static const QRegularExpression word(QStringLiteral("(?<![\\w])and(?![\\w])"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = word.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    // Only the first "and" cuts: "1 and 5 and 9" gives "1" and "5 and 9". A bound may be empty, as
    // the lower one is for "and 5".
    return std::make_pair(value.left(m.capturedStart()).trimmed(), value.mid(m.capturedEnd()).trimmed());
}

std::optional<QDateTime> readFilterDate(const QString &value, const QLocale &locale)
{
    return toDate(QVariant(value.trimmed()), locale);
}

std::optional<double> readFilterNumber(const QString &value, const QLocale &locale)
{
    const std::optional<double> number = toNumber(QVariant(value.trimmed()), locale);
    // Infinity and NaN have no numeric literal to be written as, so they count as unreadable.
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

QString buildFilterCondition(const db::Dialect &dialect, const QString &field, const QString &type, const QString &value,
                             const QString &op, const QLocale &locale)
{
    const FilterType kind = filterType(type);
    const QString oper = filterOperator(op);
    // This check must come before any SQL is built, since the field name is written unquoted in
    // every branch below.
    if (kind == FilterType::Unknown || oper.isEmpty() || !isColumnName(field))
        return {};
    // Handled ahead of the type switch, so a null test works for all five types and the value is
    // never read.
    if (oper == QLatin1String("Is Null") || oper == QLatin1String("Is Not Null"))
        return field + QLatin1Char(' ') + oper;
    const bool between = oper == QLatin1String("Between");

    switch (kind) {
    case FilterType::Bool:
        if (between)
            return {};
        return db::Dialect::flagTest(field, !isFalse(value, locale));
    case FilterType::Text:
        if (between) {
            const auto bounds = splitBetween(value);
            if (!bounds)
                return NoRow;
            return field + QLatin1String(" Between ") + quoted(bounds->first) + QLatin1String(" AND ") + quoted(bounds->second);
        }
        if (oper == QLatin1String("*"))
            return dialect.likeTest(field, QLatin1Char('%') + value + QLatin1Char('%'));
        // "Between", "*" and the null tests have already returned, so only the four comparison
        // signs reach this line, which gives for example compUserID='Smith'.
        return field + oper + quoted(value);
    default:
        break;
    }

    // Date, Long and Currency: the value is read, and written as a literal.
    if (between) {
        const auto bounds = splitBetween(value);
        if (!bounds)
            return NoRow;
        const std::optional<QString> low = literal(dialect, kind, bounds->first, locale);
        const std::optional<QString> high = literal(dialect, kind, bounds->second, locale);
        // One unreadable bound is enough to select nothing; the range is not left open on that
        // side.
        if (!low || !high)
            return NoRow;
        // The bounds keep the order typed: "10 and 5" is written as Between 10 AND 5, which no
        // value meets.
        return field + QLatin1String(" Between ") + *low + QLatin1String(" AND ") + *high;
    }
    const std::optional<QString> v = literal(dialect, kind, value, locale);
    if (!v)
        return NoRow;
    return field + (oper == QLatin1String("*") ? QStringLiteral("=") : oper) + *v;
}

QString buildFilterWhere(const db::Dialect &dialect, const QStringList &rows, const QLocale &locale)
{
    QString where;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1String("::"));
        // A value that itself holds "::" makes more than four parts, so its row is skipped. The
        // test for an empty value is why null tests must carry some text there.
        if (parts.size() != 4 || parts.at(3).isEmpty())
            continue;
        // A row holds the operator before the value, but the function takes the value first; both
        // are strings, so the compiler would not notice a swap.
        const QString condition = buildFilterCondition(dialect, parts.at(0), parts.at(1), parts.at(3), parts.at(2), locale);
        // A row that gives no condition adds nothing, rather than an empty term
        // between two ANDs that the back-end would refuse.
        if (condition.isEmpty())
            continue;
        where += where.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND ");
        where += condition;
    }
    // The bracket is opened by the first condition that is kept, so it is closed only when there
    // was one.
    if (!where.isEmpty())
        where += QLatin1Char(')');
    return where;
}

// The literals of the two engines agree; the dialect of the open back-end is used,
// and SQLite's before a back-end is open.
QString buildFilterCondition(frm_control &session, const QString &field, const QString &type, const QString &value,
                             const QString &op)
{
    // No locale is passed on, so values are read under the default QLocale.
    if (session.dbConn.isOpen())
        return buildFilterCondition(session.dbConn.dialect(), field, type, value, op);
    return buildFilterCondition(db::SqliteDialect(), field, type, value, op);
}

QString buildFilterWhere(frm_control &session, const QStringList &rows)
{
    if (session.dbConn.isOpen())
        return buildFilterWhere(session.dbConn.dialect(), rows);
    return buildFilterWhere(db::SqliteDialect(), rows);
}

}
