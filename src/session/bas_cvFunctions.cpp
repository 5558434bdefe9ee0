/*
 * Converts and tests single field values, with two routines that work on a whole recordset.
 * Numbers go through toNumber, which hands texts to NumberReader; isNumeric, numOrZero and
 * standardNumberText only interpret its result, and isDate does the same with toDate. A failed
 * reading is an empty optional and not an error. Both fixQuotes overloads are replaceText with
 * fixed arguments. Nothing is kept between calls.
 */
#include "bas_cvFunctions.h"

#include "error.h"
#include "regional.h"
#include "types.h"

#include <algorithm>
#include <cmath>

namespace bas_cvFunctions {

namespace {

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

    // Copies the text piece by piece into m_out, dropping what only the locale knows: under US
    // settings -1,234.5e2 becomes -1234.5e2 and gives -123450. Characters left over after the
    // exponent make it fail, as does a value too large for a double, such as 1e999. The position
    // and output are not reset, so one reader reads once.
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
    // Moves past the token only on a match; an empty token never matches, so a locale without a
    // given sign falls through to the next choice.
    bool take(const QString &token)
    {
        if (token.isEmpty() || !QStringView(m_text).mid(m_pos).startsWith(token))
            return false;
        m_pos += token.size();
        return true;
    }

    bool takeGroupSeparator()
    {
        // When both separators are the same character, it is read as the decimal one.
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

    // QChar::isDigit also accepts the digits of other scripts, which the C form cannot hold, hence
    // the limit to ASCII.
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
        // 1,234,567 passes with seven whole digits; 1234,567 fails because more than three digits
        // stand before the first separator.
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
        // .5 and 5. each count one digit and pass, while a lone separator counts none and fails.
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

    // References, so the text and the locale must outlive the reader; toNumber reads within the
    // one expression that holds its trimmed text.
    const QString &m_text;
    const QLocale &m_locale;
    qsizetype m_pos = 0;
    QString m_out;
};

}

QString replaceText(const QString &value, const QString &find, const QString &replacement, CompareMode compare)
{
    if (find.isEmpty())
        return value;
    const Qt::CaseSensitivity cs = compare == TextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString copy = value;
    // For O'Brien the apostrophe at 1 becomes two and the search resumes at 3; resuming at 2 would
    // find the inserted one again and never end.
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
    // Keeps the number or date type of a value in which nothing was found; otherwise it would come
    // back as text.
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
    // An empty delimiter would match at start each time without moving on, and the loop below
    // would not end.
    if (delimiter.isEmpty()) {
        parts << text;
        return 1;
    }
    // a;b cut at ; becomes ;a;b; and the pieces between delimiters are a and b, so parts has three
    // entries and 2 is returned.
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
    // Handled apart: isNumberType leaves Booleans out, and QVariant itself would turn True into 1
    // and not -1.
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
        return t.isValid() ? std::optional<QDateTime>(QDateTime(ctl::timeOnlyDay(), t)) : std::nullopt;
    }
    case QMetaType::QString:
        return ctl::readDate(value.toString(), locale);
    // Numbers end here too: they are never taken as a day count.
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
        // A recordset that cannot tell its fields is left as it is, without an error for the
        // caller.
        return;
    }
    for (int i = 0; i < count; ++i) {
        try {
            db::Field field = recordset.field(i);
            // Checked before value() so that a long binary is not read here at all.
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
