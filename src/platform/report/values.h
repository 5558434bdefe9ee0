#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace rpt {

// A value that no field can print as a number: an amount beyond what the report
// carries (the range of Money), or a total that leaves it. It prints as the error
// text under every format, never as a number wrapped round.
struct ValueError {};

// The text a field prints for a ValueError.
QString errorText();

// A value as a field prints it under a display format: "Yes/No", "Currency",
// "General Number", "Short Date", or none (the empty text) for the value's own form.
// A Null prints as the empty text under every format.
QString formatValue(const QVariant &value, const QString &format, const QLocale &locale = QLocale());

// Orders two values the way the report groups and sorts them: Nulls first, numbers
// by size, dates in time, texts without regard to case; <0, 0 or >0.
int compareValues(const QVariant &a, const QVariant &b);

// Whether a value is a number that the aggregates can add up.
bool isNumber(const QVariant &value);

}

Q_DECLARE_METATYPE(rpt::ValueError)
