#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace rpt {

// An amount of money in fixed point: whole ten-thousandths, the precision the
// back-end keeps for currency. Totals of amounts are summed here, never in binary
// floating point, so that a column of cents adds up to the cent.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    Money() = default;
    static Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    // The amount a value holds: a number (rounded to the nearest unit), a decimal text
    // in the C locale, or a Money. Nothing for a Null or anything else, and nothing
    // for an amount beyond what Money carries (the back-end's currency range) or a
    // number that is none (infinity, NaN), which then sets outOfRange rather than
    // wrapping round or printing as it stands.
    static std::optional<Money> fromVariant(const QVariant &value, bool *outOfRange = nullptr);

    std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // The exact amount with no trailing zeros: "12.5", "-0.0001", "3".
    QString toPlainText() const;

    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    friend bool operator==(Money a, Money b) { return a.m_units == b.m_units; }
    friend auto operator<=>(Money a, Money b) { return a.m_units <=> b.m_units; }

private:
    std::int64_t m_units = 0;
};

}

Q_DECLARE_METATYPE(rpt::Money)
