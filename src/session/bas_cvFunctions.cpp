#include "bas_cvFunctions.h"

#include "error.h"
#include "types.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

namespace bas_cvFunctions {

namespace {

constexpr int cacheRows = 50;

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isNumberType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// ---- numbers ----

// Reads a number written under the locale into the C form that QString::toDouble takes.
class NumberReader {
public:
    NumberReader(const QString &text, const QLocale &locale) : m_text(text), m_locale(locale) {}

    std::optional<double> read()
    {
        readSign();
        if (!readMantissa() || !readExponent() || m_pos != m_text.size())
            return std::nullopt;
        bool ok = false;
        const double value = m_out.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    bool take(const QString &token)
    {
        if (token.isEmpty() || !QStringView(m_text).mid(m_pos).startsWith(token))
            return false;
        m_pos += token.size();
        return true;
    }

    bool takeGroupSeparator()
    {
        const QString separator = m_locale.groupSeparator();
        if (separator.isEmpty() || separator == m_locale.decimalPoint())
            return false;
        if (take(separator))
            return true;
        // Where the locale groups with a special blank, the blanks a keyboard gives count too.
        if (separator.size() == 1 && separator.at(0).isSpace())
            return take(QStringLiteral(" ")) || take(QString(QChar(0x00A0)));
        return false;
    }

    bool atDigit() const { return m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_text.at(m_pos).unicode() < 128; }

    void readSign()
    {
        if (take(m_locale.negativeSign()) || take(QStringLiteral("-")))
            m_out += QLatin1Char('-');
        else if (!take(m_locale.positiveSign()))
            take(QStringLiteral("+"));
    }

    int readDigits()
    {
        int count = 0;
        while (atDigit()) {
            m_out += m_text.at(m_pos++);
            ++count;
        }
        return count;
    }

    // Whole part with group separators only between groups of three digits (1,000 but not
    // 1,00: in a locale where the group separator is a dot, 2.5 is not silently 25), then
    // the decimal separator and the fraction.
    bool readMantissa()
    {
        int digits = readDigits();
        int wholeDigits = digits;
        bool grouped = false;
        while (digits > 0 && takeGroupSeparator()) {
            if (!grouped && digits > 3)
                return false;
            grouped = true;
            digits = readDigits();
            if (digits != 3)
                return false;
            wholeDigits += digits;
        }
        int fractionDigits = 0;
        if (take(m_locale.decimalPoint())) {
            m_out += QLatin1Char('.');
            fractionDigits = readDigits();
        }
        return wholeDigits + fractionDigits > 0;
    }

    bool readExponent()
    {
        if (m_pos >= m_text.size())
            return true;
        const QString marker = m_locale.exponential();
        if (!marker.isEmpty() && QStringView(m_text).mid(m_pos).startsWith(marker, Qt::CaseInsensitive))
            m_pos += marker.size();
        else if (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))
            ++m_pos;
        else
            return false;
        m_out += QLatin1Char('e');
        readSign();
        return readDigits() > 0;
    }

    const QString &m_text;
    const QLocale &m_locale;
    qsizetype m_pos = 0;
    QString m_out;
};

// ---- dates ----

// The day of the time-only values: a time alone is a date on this day.
const QDate timeOnlyDay(1899, 12, 30);

int fullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// The order of day, month and year in the locale's short date format, as 'd', 'M', 'y'.
QString fieldOrder(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<std::pair<qsizetype, QChar>, 3> positions{{{format.indexOf(QLatin1Char('d')), QLatin1Char('d')},
                                                          {format.indexOf(QLatin1Char('M')), QLatin1Char('M')},
                                                          {format.indexOf(QLatin1Char('y')), QLatin1Char('y')}}};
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
        if ((!am && !pm) || hour < 1 || hour > 12)
            return std::nullopt;
        hour = (hour % 12) + (pm ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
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
            const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('M'));
            day = (dayFirst ? first : second).toInt();
            month = (dayFirst ? second : first).toInt();
        } else {
            const QString values[3] = {first, second, third};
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
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Dates written with month names, in the locale's own long form and the common ones. The
// numeric forms are read above, with the century window the program uses.
std::optional<QDate> readWrittenDate(const QString &text, const QLocale &locale)
{
    const QStringList formats = {
        locale.dateFormat(QLocale::LongFormat),
        QStringLiteral("d MMMM yyyy"), QStringLiteral("d. MMMM yyyy"), QStringLiteral("MMMM d, yyyy"),
        QStringLiteral("MMMM d yyyy"), QStringLiteral("d MMM yyyy"), QStringLiteral("d. MMM yyyy"),
        QStringLiteral("MMM d, yyyy"), QStringLiteral("MMM d yyyy"), QStringLiteral("d-MMM-yyyy"),
        QStringLiteral("dddd, MMMM d, yyyy"), QStringLiteral("dddd, d MMMM yyyy"), QStringLiteral("dddd d MMMM yyyy"),
        QStringLiteral("dddd, d. MMMM yyyy"),
    };
    for (const QString &format : formats) {
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<QDateTime> readDateText(const QString &input, const QLocale &locale)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const bool hasTime = text.contains(QLatin1Char(':'));
    const std::optional<QTime> time = readTime(text, locale);
    if (!time)
        return std::nullopt;
    if (text.isEmpty())
        return hasTime ? std::optional<QDateTime>(QDateTime(timeOnlyDay, *time)) : std::nullopt;
    std::optional<QDate> date = readNumericDate(text, locale);
    if (!date)
        date = readWrittenDate(text, locale);
    if (!date)
        return std::nullopt;
    return QDateTime(*date, *time);
}

}

QString replaceText(const QString &value, const QString &find, const QString &replacement, CompareMode compare)
{
    if (find.isEmpty())
        return value;
    const Qt::CaseSensitivity cs = compare == TextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString copy = value;
    for (qsizetype p = copy.indexOf(find, 0, cs); p >= 0; p = copy.indexOf(find, p + replacement.size(), cs))
        copy.replace(p, find.size(), replacement);
    return copy;
}

QVariant replaceText(const QVariant &value, const QString &find, const QString &replacement, CompareMode compare)
{
    if (db::isNull(value))
        return value;
    const QString text = value.toString();
    const QString replaced = replaceText(text, find, replacement, compare);
    if (!isText(value) && replaced == text)
        return value;
    return replaced;
}

QVariant fixQuotes(const QVariant &value)
{
    return replaceText(value, QStringLiteral("'"), QStringLiteral("''"), BinaryCompare);
}

QString fixQuotes(const QString &value)
{
    return replaceText(value, QStringLiteral("'"), QStringLiteral("''"), BinaryCompare);
}

int splitText(QStringList &parts, const QString &text, const QString &delimiter)
{
    parts = QStringList{QString()};
    if (delimiter.isEmpty()) {
        parts << text;
        return 1;
    }
    const QString w = delimiter + text + delimiter;
    qsizetype start = delimiter.size();
    for (qsizetype p = w.indexOf(delimiter, start, Qt::CaseInsensitive); p >= 0;
         p = w.indexOf(delimiter, start, Qt::CaseInsensitive)) {
        parts << w.mid(start, p - start);
        start = p + delimiter.size();
    }
    return int(parts.size() - 1);
}

QString filePathOf(const QString &path)
{
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return last < 0 ? QString() : path.left(last + 1);
}

std::optional<double> toNumber(const QVariant &value, const QLocale &locale)
{
    if (db::isNull(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isNumberType(value))
        return value.toDouble();
    if (isText(value))
        return NumberReader(value.toString().trimmed(), locale).read();
    return std::nullopt;
}

bool isNumeric(const QVariant &value, const QLocale &locale)
{
    return toNumber(value, locale).has_value();
}

QString standardNumberText(const QVariant &value, const QLocale &locale)
{
    if (db::isNull(value))
        return {};
    const std::optional<double> d = toNumber(value, locale);
    return d ? locale.toString(*d, 'f', 2) : value.toString();
}

double numOrZero(const QVariant &value, const QLocale &locale)
{
    return toNumber(value, locale).value_or(0.0);
}

std::optional<QDateTime> toDate(const QVariant &value, const QLocale &locale)
{
    if (db::isNull(value))
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? std::optional<QDateTime>(QDateTime(d, QTime(0, 0))) : std::nullopt;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? std::optional<QDateTime>(QDateTime(timeOnlyDay, t)) : std::nullopt;
    }
    case QMetaType::QString:
        return readDateText(value.toString(), locale);
    default:
        return std::nullopt;
    }
}

bool isDate(const QVariant &value, const QLocale &locale)
{
    return toDate(value, locale).has_value();
}

void setCacheSize(db::Recordset &recordset)
{
    recordset.setCacheSize(cacheRows);
}

void blanksToNull(db::Recordset &recordset)
{
    int count = 0;
    try {
        count = recordset.fieldCount();
    } catch (const db::Error &) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        try {
            db::Field field = recordset.field(i);
            if (field.type() == db::adType::LongVarBinary)
                continue;
            const QVariant value = field.value();
            if (isText(value) && value.toString().isEmpty())
                field.setValue(QVariant());
        } catch (const db::Error &) {
            // A field that cannot be read or set keeps its value; the others still go.
        }
    }
}

}
