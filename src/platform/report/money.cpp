/*
 * Turns loosely typed values into exact counts of ten-thousandths and prints such counts as plain
 * decimal text. The conversion picks a branch by the value's runtime type. Integers and text stay
 * in integer arithmetic, while floating-point input is scaled and rounded once. Two failures are
 * kept apart: a value that holds no amount gives an empty result, and one that cannot be carried
 * also raises the caller's flag. The text branch builds magnitude and sign separately and joins
 * them last, and printing takes them apart in the same way.
 */
#include "money.h"

#include <cmath>
#include <limits>

namespace rpt {

namespace {

// Whole units from a magnitude and a sign, when they fit in 64 bits; the most negative
// amount has no positive counterpart.
std::optional<std::int64_t> signedUnits(std::uint64_t magnitude, bool negative)
{
    constexpr std::uint64_t largest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (magnitude <= largest)
        return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    // Magnitude 2^63 is valid only with a minus sign, and is returned directly because negating it
    // as a signed number would overflow.
    if (negative && magnitude == largest + 1)
        return std::numeric_limits<std::int64_t>::min();
    return std::nullopt;
}

}

std::optional<Money> Money::fromVariant(const QVariant &value, bool *outOfRange)
{
    // Cleared on entry, so a flag left over from an earlier call cannot be mistaken for this one's
    // result.
    if (outOfRange)
        *outOfRange = false;
    const auto beyond = [outOfRange]() -> std::optional<Money> {
        if (outOfRange)
            *outOfRange = true;
        return std::nullopt;
    };
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    switch (value.metaType().id()) {
    case QMetaType::ULongLong:
        // Checked before the shared integer path, where toLongLong() could not hold a value above
        // 2^63 - 1.
        if (value.toULongLong() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return beyond();
        [[fallthrough]];
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long: {
        std::int64_t units = 0;
        // The product is checked, not the input: 922337203685477 still fits after scaling,
        // 922337203685478 does not.
        if (__builtin_mul_overflow(value.toLongLong(), Scale, &units))
            return beyond();
        return fromUnits(units);
    }
    case QMetaType::Bool:
        // True counts as -1, so it becomes -10000 units.
        return fromUnits(value.toBool() ? -Scale : 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return beyond(); // infinity and NaN are no amount at all
        // 64 bits hold the units from -2^63 to below 2^63; a double that close to
        // 2^63 is a whole number already.
        const double units = d * Scale;
        constexpr double limit = 9223372036854775808.0;
        // Must come before llround, whose result is unspecified outside 64 bits. A finite d can
        // still scale to infinity, which fails here too. The upper bound is strict because 2^63
        // itself does not fit.
        if (!(units >= -limit && units < limit))
            return beyond();
        return fromUnits(std::llround(units));
    }
    case QMetaType::QString: {
        // A decimal text is read digit by digit, so "0.1" is exactly a tenth.
        const QString text = value.toString().trimmed();
        qsizetype i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            negative = text[i++] == u'-';
        std::uint64_t whole = 0, fraction = 0;
        int digits = 0, fractionDigits = 0;
        bool tooLarge = false;
        // Once tooLarge is set the arithmetic stops but the scan goes on, so an overlong number
        // followed by a letter is still reported as no number, not as out of range.
        for (; i < text.size() && text[i].isDigit(); ++i, ++digits)
            tooLarge = tooLarge || __builtin_mul_overflow(whole, 10u, &whole)
                       || __builtin_add_overflow(whole, std::uint64_t(text[i].digitValue()), &whole);
        if (i < text.size() && text[i] == u'.') {
            for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits) {
                // Decimals after the fifth are checked as digits but dropped: half-away rounding
                // needs only the fifth.
                if (fractionDigits < 5) {
                    fraction = fraction * 10 + text[i].digitValue();
                    ++fractionDigits;
                }
            }
        }
        // Needs a digit on either side of the point and nothing left over: "5." and ".5" pass, "."
        // and "1.2.3" do not.
        if (digits == 0 || i != text.size())
            return std::nullopt;
        // The fifth decimal rounds the fourth, half away from zero.
        while (fractionDigits < 5) {
            // Pads to five places, so "12.5" has fraction 50000, which rounds to 5000 and gives
            // 125000 units.
            fraction *= 10;
            ++fractionDigits;
        }
        std::uint64_t magnitude = 0;
        // Rounding may carry into the whole part: "0.99999" gives (99999 + 5) / 10 = 10000,
        // exactly one.
        tooLarge = tooLarge || __builtin_mul_overflow(whole, std::uint64_t(Scale), &magnitude)
                   || __builtin_add_overflow(magnitude, (fraction + 5) / 10, &magnitude);
        const auto units = tooLarge ? std::nullopt : signedUnits(magnitude, negative);
        if (!units)
            return beyond();
        return fromUnits(*units);
    }
    default:
        return std::nullopt;
    }
}

QString Money::toPlainText() const
{
    // Adding one before negating keeps the most negative amount in range; the one is put back in
    // unsigned arithmetic.
    const std::uint64_t magnitude = m_units < 0 ? std::uint64_t(-(m_units + 1)) + 1 : std::uint64_t(m_units);
    QString text = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        // The leading zeros carry the place value: one unit is "0001", not "1". The trimming loop
        // ends because a nonzero fraction has a nonzero digit.
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    // The sign comes from the units, since the whole part of -0.0001 is 0 and would lose it.
    return m_units < 0 ? u'-' + text : text;
}

}
