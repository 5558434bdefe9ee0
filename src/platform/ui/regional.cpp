/*
 * Reads dates out of text and writes amounts as currency text, both under a given locale. readDate
 * first cuts a time off the end, then tries the numeric forms and last the written ones; a bad
 * time ends the reading, while a failed numeric date only passes the text on. Amounts are scaled
 * to whole ten-thousandths, rounded in integers and fitted into the locale's own currency form.
 */
#include "regional.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

namespace ctl {

QLocale regionalSettings(const QLocale &system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

void useRegionalSettings(const QLocale &system)
{
    QLocale::setDefault(regionalSettings(system));
}

QLocale plainNumbers(const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain;
}

int fullYear(const QString &digits)
{
    const int year = digits.toInt();
    // The count of digits decides, not the value: "03" gives 2003, while "0003" stays the year 3.
    if (digits.size() > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

QDate timeOnlyDay()
{
    return QDate(1899, 12, 30);
}

namespace {

// The order of day, month and year in the locale's short date format, as 'd', 'M', 'y'.
QString fieldOrder(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<std::pair<qsizetype, QChar>, 3> positions{{{format.indexOf(QLatin1Char('d')), QLatin1Char('d')},
                                                          {format.indexOf(QLatin1Char('M')), QLatin1Char('M')},
                                                          {format.indexOf(QLatin1Char('y')), QLatin1Char('y')}}};
    // A field the format lacks sorts to the end instead of the front, and the result still has
    // three letters, so readNumericDate can index it without a check. M/d/yy gives "Mdy", dd.MM.yy
    // gives "dMy".
    for (auto &p : positions) {
        if (p.first < 0)
            p.first = format.size();
    }
    std::sort(positions.begin(), positions.end());
    QString order;
    for (const auto &p : positions)
        order += p.second;
    return order;
}

// A time at the end of the text: 13:45, 13:45:10, 1:45 PM.
std::optional<QTime> readTime(QString &text, const QLocale &locale)
{
    // The hour must start the text or follow white space, and at most one word may follow the
    // time. A text without such an ending is left whole for the date readers.
    static const QRegularExpression pattern(QStringLiteral("(?:^|\\s+)(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(\\S*)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return QTime(0, 0); // no time written: midnight, not a failure
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString marker = m.captured(4);
    if (!marker.isEmpty()) {
        const auto is = [&marker](const QString &word) {
            return !word.isEmpty() && marker.compare(word, Qt::CaseInsensitive) == 0;
        };
        const bool am = is(locale.amText()) || is(QStringLiteral("AM")) || is(QStringLiteral("A"));
        const bool pm = is(locale.pmText()) || is(QStringLiteral("PM")) || is(QStringLiteral("P"));
        // A word after the time that is no AM or PM marker fails the whole text, and so does 13:45
        // PM or 0:30 AM.
        if ((!am && !pm) || hour < 1 || hour > 12)
            return std::nullopt;
        // 12 counts as 0 before the half day is added: 12 AM is 0, 12 PM is 12, 1 PM is 13.
        hour = (hour % 12) + (pm ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    // This changes the caller's text, and only once the time has proved valid: "12/31/03, 1:45 PM"
    // leaves "12/31/03".
    text = text.left(m.capturedStart()).trimmed();
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return time;
}

// 31.12.2003, 12/31/03, 31.12., 2003-12-31.
std::optional<QDate> readNumericDate(const QString &text, const QLocale &locale)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,4})\\s*[./-]\\s*(\\d{1,2})\\s*(?:[./-]\\s*(\\d{1,4}))?\\s*\\.?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString first = m.captured(1), second = m.captured(2), third = m.captured(3);
    QDate date;
    if (first.size() > 2) {
        if (third.isEmpty())
            return std::nullopt;
        date = QDate(first.toInt(), second.toInt(), third.toInt());
    } else {
        const QString order = fieldOrder(locale);
        int day = 0, month = 0;
        int year = QDate::currentDate().year();
        if (third.isEmpty()) {
            // Without a year only the relative order of day and month counts: 3/4 is March 4 under
            // "Mdy" and 3 April under "dMy".
            const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('M'));
            day = (dayFirst ? first : second).toInt();
            month = (dayFirst ? second : first).toInt();
        } else {
            const QString values[3] = {first, second, third};
            // Under "Mdy", 12/31/03 gives month 12, day 31 and, through fullYear, the year 2003.
            for (int i = 0; i < 3; ++i) {
                if (order.at(i) == QLatin1Char('d'))
                    day = values[i].toInt();
                else if (order.at(i) == QLatin1Char('M'))
                    month = values[i].toInt();
                else
                    year = fullYear(values[i]);
            }
        }
        date = QDate(year, month, day);
    }
    // QDate takes impossible numbers and is merely invalid then, as for 29 February when the
    // current year was filled in and is not a leap year.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Dates written with month names, in the locale's own long form and the common ones,
// always with a four-digit year: Qt reads a two-digit year as 19xx, outside the
// program's window. The numeric forms are read above, with the window.
std::optional<QDate> readWrittenDate(const QString &text, const QLocale &locale)
{
    QString longFormat = locale.dateFormat(QLocale::LongFormat);
    if (!longFormat.contains(QLatin1String("yyyy")))
        longFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QStringList formats = {
        longFormat,
        QStringLiteral("d MMMM yyyy"), QStringLiteral("d. MMMM yyyy"), QStringLiteral("MMMM d, yyyy"),
        QStringLiteral("MMMM d yyyy"), QStringLiteral("d MMM yyyy"), QStringLiteral("d. MMM yyyy"),
        QStringLiteral("MMM d, yyyy"), QStringLiteral("MMM d yyyy"), QStringLiteral("d-MMM-yyyy"),
        QStringLiteral("dddd, MMMM d, yyyy"), QStringLiteral("dddd, d MMMM yyyy"), QStringLiteral("dddd d MMMM yyyy"),
        QStringLiteral("dddd, d. MMMM yyyy"),
    };
    // The first format that fits wins, so the locale's own long form goes before the common ones.
    for (const QString &format : formats) {
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

}

std::optional<QDateTime> readDate(const QString &input, const QLocale &locale)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const bool hasTime = text.contains(QLatin1Char(':'));
    const std::optional<QTime> time = readTime(text, locale);
    if (!time)
        return std::nullopt;
    if (text.isEmpty())
        return hasTime ? std::optional<QDateTime>(QDateTime(timeOnlyDay(), *time)) : std::nullopt;
    std::optional<QDate> date = readNumericDate(text, locale);
    if (!date)
        date = readWrittenDate(text, locale);
    if (!date)
        return std::nullopt;
    return QDateTime(*date, *time);
}

namespace {

std::int64_t powerOfTen(int exponent)
{
    std::int64_t p = 1;
    while (exponent-- > 0)
        p *= 10;
    return p;
}

}

int currencyDigits(const QLocale &locale)
{
    // The zeros after the decimal point of the locale's own form of nothing; the
    // point is looked for after the first digit, as a symbol may hold one ("Rs.").
    const QString zero = locale.toCurrencyString(0.0);
    const QString digit = locale.zeroDigit();
    const qsizetype first = zero.indexOf(digit);
    const qsizetype point = first < 0 ? -1 : zero.indexOf(locale.decimalPoint(), first);
    if (point < 0)
        return 0;
    int digits = 0;
    // In "$0.00" the first zero is at 1 and the point at 2, so two zeros are counted. The count
    // stops at four, the finest decimals ten-thousandths can show. The step is the digit's size,
    // as some scripts need two code units for one.
    for (qsizetype at = point + locale.decimalPoint().size(); digits < 4 && zero.mid(at, digit.size()) == digit;
         at += digit.size())
        ++digits;
    return digits;
}

std::optional<std::int64_t> moneyUnits(double amount)
{
    const double scaled = amount * 10000.0;
    // The limit lies just under 2^63, about 9.22e18, so the result of llround fits. Rounding to
    // whole units drops the binary error: 3698.455 becomes 36984550.
    if (!std::isfinite(scaled) || std::abs(scaled) >= 9.2e18)
        return std::nullopt;
    return std::llround(scaled);
}

std::int64_t roundMoney(std::int64_t units, int digits)
{
    const std::int64_t step = powerOfTen(4 - std::clamp(digits, 0, 4));
    // Divided before rounding, so that the largest amounts cannot overflow; the
    // remainder carries the amount's sign.
    const std::int64_t whole = units / step;
    const std::int64_t rest = units % step;
    // 36984550 to two decimals has step 100, whole 369845 and rest 50; twice 50 reaches the step,
    // so the result is 369846. Below zero the rest is -50 and the result -369846.
    if (2 * rest >= step)
        return whole + 1;
    if (-2 * rest >= step)
        return whole - 1;
    return whole;
}

QString currencyText(std::int64_t units, const QLocale &locale)
{
    const int digits = currencyDigits(locale);
    const std::int64_t shown = roundMoney(units, digits);
    // A double does not hold every cent of the largest amounts: the locale's currency
    // form of one is taken, and the amount's own digits put in place of the one.
    const std::uint64_t magnitude = shown < 0 ? 0 - std::uint64_t(shown) : std::uint64_t(shown);
    const std::uint64_t scale = std::uint64_t(powerOfTen(digits));
    QString number = locale.toString(qulonglong(magnitude / scale));
    if (digits > 0) {
        // Only the part from the decimal point on is used: 46 of 100 is written "0.46" and adds
        // ".46" to "3,698".
        const QString fraction = locale.toString(double(magnitude % scale) / double(scale), 'f', digits);
        number += fraction.mid(fraction.indexOf(locale.decimalPoint()));
    }
    // For 369846 the form "$1.00" becomes "$3,698.46". The sign comes from the rounded value, so a
    // small negative amount that rounds to zero shows no minus.
    return locale.toCurrencyString(shown < 0 ? -1.0 : 1.0, QString(), digits)
        .replace(locale.toString(1.0, 'f', digits), number);
}

QString currencyText(double amount, const QLocale &locale)
{
    // Amounts that moneyUnits refuses, infinite or too large, go to Qt's own formatting.
    if (const std::optional<std::int64_t> units = moneyUnits(amount))
        return currencyText(*units, locale);
    return locale.toCurrencyString(amount);
}

}
