#pragma once

#include <QVariant>
#include <QtGlobal>

#include <vector>

// The arithmetic of an order's subtotal, tax, total and closed flag, kept apart from
// the window so that it can be checked on its own.
//
// Amounts are whole ten-thousandths of the currency unit, the precision of the money
// columns on both engines: sums of lines are then exact, and the one rounding is
// that of the tax, to the nearest ten-thousandth, halves away from zero. Binary
// fractions would drift by a cent on long orders (0.1 + 0.2 is not 0.3).
namespace purchasing {

using Money = qint64;

// A field value as an amount: Null, and what does not read as a number, count 0.
Money moneyOf(const QVariant &value);
// The value written into a money column.
QVariant moneyValue(Money amount);
// amount × rate, the rate a plain factor (0.0825 for 8.25 per cent) read to eight
// decimals, rounded to the nearest ten-thousandth.
Money applyRate(Money amount, double rate);
// A line's extension: quantity × unit price, the quantity read to eight decimals,
// rounded to the cent (halves away from zero), as the order prints and sums it.
Money lineExtension(double quantity, Money price);

// One stored line as the totals read it.
struct PoLineAmount {
    QVariant extended; // quantity × price as the line dialog stored it
    QVariant taxable;  // Null is not taxable
    QVariant received; // Null is not received
};

struct PoTotals {
    Money subTotal = 0;
    Money taxPaid = 0;
    Money total = 0;
    bool closed = true; // no line that is not received
};

// An exempt order pays no tax; otherwise the rate applies to the taxable lines only.
PoTotals poTotals(const std::vector<PoLineAmount> &lines, double rate, bool taxExempt);

}
