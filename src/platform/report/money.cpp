#include "money.h"

#include <cmath>

namespace rpt {

std::optional<Money> Money::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return fromUnits(value.toLongLong() * Scale);
    case QMetaType::Bool:
        return fromUnits(value.toBool() ? -Scale : 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return fromUnits(std::llround(d * Scale));
    }
    case QMetaType::QString: {
        // A decimal text is read digit by digit, so "0.1" is exactly a tenth.
        const QString text = value.toString().trimmed();
        qsizetype i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            negative = text[i++] == u'-';
        std::int64_t whole = 0, fraction = 0;
        int digits = 0, fractionDigits = 0;
        for (; i < text.size() && text[i].isDigit(); ++i, ++digits)
            whole = whole * 10 + text[i].digitValue();
        if (i < text.size() && text[i] == u'.') {
            for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits) {
                if (fractionDigits < 5) {
                    fraction = fraction * 10 + text[i].digitValue();
                    ++fractionDigits;
                }
            }
        }
        if (digits == 0 || i != text.size())
            return std::nullopt;
        // The fifth decimal rounds the fourth, half away from zero.
        while (fractionDigits < 5) {
            fraction *= 10;
            ++fractionDigits;
        }
        const std::int64_t units = whole * Scale + (fraction + 5) / 10;
        return fromUnits(negative ? -units : units);
    }
    default:
        return std::nullopt;
    }
}

QString Money::toPlainText() const
{
    const std::uint64_t magnitude = m_units < 0 ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    QString text = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return m_units < 0 ? u'-' + text : text;
}

std::int64_t Money::cents() const
{
    constexpr std::int64_t perCent = Scale / 100;
    const std::int64_t half = perCent / 2;
    return m_units >= 0 ? (m_units + half) / perCent : -((-m_units + half) / perCent);
}

}
