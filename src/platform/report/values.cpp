/*
 * Turns the values of a report's data into printed text and puts them in order for sorting and
 * grouping. Formatting first settles nulls, error values and non-finite numbers, then the named
 * format, and last the form that suits the value's type. Comparing goes from nulls through numbers
 * and dates down to plain text. Both treat Money apart from the binary numbers, so that amounts
 * are not passed through a double where Money can hold them.
 */
#include "values.h"

#include "bindings.h"
#include "money.h"
#include "regional.h"

#include <QDateTime>

#include <cmath>

namespace rpt {

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// The short date with a four-digit year, as the program prints dates everywhere.
QString shortDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, ctl::DateBoxEditor::shortDateFormat(locale));
}

// A plain date becomes midnight of that day. A text is tried as an ISO date first and then with a
// space between date and time. Anything else gives nullopt, which lets formatValue print the
// value's own text instead.
std::optional<QDateTime> asDateTime(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid())
            d = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (d.isValid())
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A number as the windows write it under the locale (its decimal point, no group
// separators), a binary one to fifteen significant digits, an amount exactly.
QString generalNumber(const QVariant &v, const QLocale &locale)
{
    const QLocale plain = ctl::plainNumbers(locale);
    // The amount's plain text is adapted sign by sign: where the locale has a decimal comma,
    // "-12.5" becomes "-12,5".
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toPlainText().replace(u'.', plain.decimalPoint()).replace(u'-', plain.negativeSign());
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as 0.3, not 0.30000000000000004.
        return plain.toString(v.toDouble(), 'g', 15);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return plain.toString(v.toLongLong());
    case QMetaType::ULongLong:
        return plain.toString(v.toULongLong());
    case QMetaType::Bool:
        // True is -1 here. Without a format a Bool prints as True or False, because formatValue
        // handles it before it falls back to this function.
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

QString currency(const QVariant &v, const QLocale &locale)
{
    bool outOfRange = false;
    const std::optional<Money> m = Money::fromVariant(v, &outOfRange);
    // This test must come before the one for an empty result. Otherwise an amount too large for
    // Money could reach toString and print as an ordinary number.
    if (outOfRange)
        return errorText();
    if (!m)
        return v.toString();
    return ctl::currencyText(m->units(), locale);
}

}

QString errorText()
{
    return QStringLiteral("#Error");
}

// Goes by the type alone: a Bool counts as a number, a text such as "12" does not. Two such texts
// are therefore compared as texts, "10" before "9".
bool isNumber(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.metaType() == QMetaType::fromType<Money>())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString formatValue(const QVariant &value, const QString &format, const QLocale &locale)
{
    if (isNull(value))
        return QString();
    // Stands ahead of the format tests so that no format can turn the error into a number or a Yes
    // or No.
    if (value.metaType() == QMetaType::fromType<ValueError>())
        return errorText();
    // A binary number that is none (infinity, NaN) prints as the error text whatever
    // the format, never as "inf" or "nan".
    if ((value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        && !std::isfinite(value.toDouble()))
        return errorText();
    if (format.compare(QLatin1String("Yes/No"), Qt::CaseInsensitive) == 0) {
        // A text is read as a number first, so "0" gives No and "1.5" gives Yes. Then True and
        // False are recognised in either case, and any other text prints trimmed but otherwise
        // unchanged.
        if (value.metaType().id() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (ok)
                return d != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("Yes");
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("No");
            return t;
        }
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().units() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        return value.toDouble() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (format.compare(QLatin1String("Currency"), Qt::CaseInsensitive) == 0)
        return currency(value, locale);
    if (format.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return generalNumber(value, locale);
    if (format.compare(QLatin1String("Short Date"), Qt::CaseInsensitive) == 0) {
        // Drops the time of day. A text that can be read as a date is reformatted too; one that
        // cannot prints as it is.
        if (const auto d = asDateTime(value))
            return shortDate(d->date(), locale);
        return value.toString();
    }
    // No format: the value's own form.
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return shortDate(value.toDate(), locale);
    case QMetaType::QDateTime: {
        const QDateTime d = value.toDateTime();
        // Midnight is taken to mean a date without a time, so only a value with another time, such
        // as 14:30, prints both parts.
        if (d.time() == QTime(0, 0))
            return shortDate(d.date(), locale);
        return shortDate(d.date(), locale) + u' ' + locale.toString(d.time(), ctl::DateBoxEditor::longTimeFormat(locale));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return generalNumber(value, locale);
    }
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = isNull(a), bn = isNull(b);
    // With only a null the result is 0 - 1 = -1, with only b null it is 1 - 0 = 1, and two nulls
    // give 0, which makes them equal.
    if (an || bn)
        return int(bn) - int(an);
    if (isNumber(a) && isNumber(b)) {
        if (a.metaType() == QMetaType::fromType<Money>() || b.metaType() == QMetaType::fromType<Money>()) {
            const auto ma = Money::fromVariant(a), mb = Money::fromVariant(b);
            // If either side does not convert to Money, the comparison falls through to doubles
            // below.
            if (ma && mb)
                return *ma < *mb ? -1 : (*mb < *ma ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const int at = a.metaType().id(), bt = b.metaType().id();
    if ((at == QMetaType::QDateTime || at == QMetaType::QDate) && (bt == QMetaType::QDateTime || bt == QMetaType::QDate)) {
        // Dereferencing is sound because asDateTime returns a value for both of these types. A
        // plain date equals the same day at 00:00 and sorts before 08:00 of that day.
        const QDateTime x = *asDateTime(a), y = *asDateTime(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Also takes pairs of mixed types, such as a number and a text, which are compared by their
    // text forms.
    const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}
