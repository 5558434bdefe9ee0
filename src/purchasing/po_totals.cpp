/*
 * Does the money arithmetic of orders in scaled whole numbers: values are scaled up on entry,
 * multiplied in 128 bits, and divided back with one rounding.
 */
#include "po_totals.h"

#include "bas_cvFunctions.h"
#include "types.h"

#include <cmath>

namespace purchasing {

namespace {

constexpr qint64 RateScale = 100000000; // eight decimals of a rate or a quantity
constexpr qint64 MoneyScale = 10000;
constexpr qint64 CentScale = 100; // ten-thousandths in a cent

// numerator / denominator to the nearest whole number, halves away from zero.
qint64 roundedQuotient(__int128 numerator, qint64 denominator)
{
    // Division truncates toward zero, so the half takes the numerator's sign: -15 over 10 becomes
    // -20 / 10 = -2.
    const __int128 half = denominator / 2;
    return qint64(numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator);
}

}

Money moneyOf(const QVariant &value)
{
    return std::llround(bas_cvFunctions::numOrZero(value, QLocale::c()) * double(MoneyScale));
}

QVariant moneyValue(Money amount)
{
    return double(amount) / double(MoneyScale);
}

Money applyRate(Money amount, double rate)
{
    const qint64 scaledRate = std::llround(rate * double(RateScale));
    return roundedQuotient(__int128(amount) * scaledRate, RateScale);
}

Money lineExtension(double quantity, Money price)
{
    const qint64 scaledQuantity = std::llround(quantity * double(RateScale));
    // 128 bits are needed: 1,000 units at 10,000.00 already give 10^19, beyond 64 bits. Three at
    // 0.3333 give 99.99 cents, rounded to 100 and stored as 10000.
    return roundedQuotient(__int128(price) * scaledQuantity, RateScale * CentScale) * CentScale;
}

PoTotals poTotals(const std::vector<PoLineAmount> &lines, double rate, bool taxExempt)
{
    Money taxable = 0;
    Money other = 0;
    PoTotals totals;
    for (const PoLineAmount &line : lines) {
        const bool isTaxable = !db::isNull(line.taxable) && line.taxable.toBool();
        (isTaxable ? taxable : other) += moneyOf(line.extended);
        if (db::isNull(line.received) || !line.received.toBool())
            totals.closed = false;
    }
    // Without lines the sums stay 0 and closed stays true.
    totals.subTotal = taxable + other;
    totals.taxPaid = taxExempt ? 0 : applyRate(taxable, rate);
    totals.total = totals.subTotal + totals.taxPaid;
    return totals;
}

}
