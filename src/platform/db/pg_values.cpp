#include "pg_values.h"

#include "engine.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace db::detail {

namespace {

double numericValue(const char *p, int n)
{
    if (n < 8)
        return 0;
    const int ndigits = qint16(bigEndian<2>(p));
    const int weight = qint16(bigEndian<2>(p + 2));
    const int sign = int(bigEndian<2>(p + 4));
    // Besides numbers a numeric holds NaN and, from server 14 on, the two infinities,
    // each marked by its sign word alone.
    if (sign == 0xC000)
        return std::numeric_limits<double>::quiet_NaN();
    if (sign == 0xD000)
        return std::numeric_limits<double>::infinity();
    if (sign == 0xF000)
        return -std::numeric_limits<double>::infinity();
    // The base-10000 digits as one whole number, scaled once at the end.
    double value = 0;
    int digitsRead = 0;
    for (; digitsRead < ndigits && 8 + 2 * digitsRead + 1 < n; ++digitsRead)
        value = value * 10000.0 + double(bigEndian<2>(p + 8 + 2 * digitsRead));
    // Dividing by a whole power keeps the value correctly rounded (19.99 stays 19.99).
    static const double powers[] = {1e0, 1e4, 1e8, 1e12, 1e16, 1e20, 1e24, 1e28, 1e32};
    auto power = [](int e) { return e < int(std::size(powers)) ? powers[e] : std::pow(10000.0, e); };
    const int exponent = weight - digitsRead + 1;
    if (exponent > 0)
        value *= power(exponent);
    else if (exponent < 0)
        value /= power(-exponent);
    return sign == 0x4000 ? -value : value;
}

// Microseconds and days are counted from 2000-01-01, Julian day 2451545.
constexpr qint64 PgEpochJulianDay = 2451545;

// The server's infinite dates and timestamps are the largest and smallest values of
// their width; they have no day.
bool isInfinite(Wire wire, const char *p)
{
    if (wire == Wire::Date) {
        const qint32 days = qint32(bigEndian<4>(p));
        return days == std::numeric_limits<qint32>::max() || days == std::numeric_limits<qint32>::min();
    }
    const qint64 micros = qint64(bigEndian<8>(p));
    return micros == std::numeric_limits<qint64>::max() || micros == std::numeric_limits<qint64>::min();
}

// The Julian day and the milliseconds since midnight of a finite date or timestamp. A
// date is counted in days: in microseconds the far years a date may reach would not
// fit.
void wallClock(Wire wire, const char *p, qint64 &julianDay, int &msecs)
{
    if (wire == Wire::Date) {
        julianDay = PgEpochJulianDay + qint32(bigEndian<4>(p));
        msecs = 0;
        return;
    }
    const qint64 micros = qint64(bigEndian<8>(p));
    qint64 days = micros / 86400000000LL;
    qint64 rest = micros % 86400000000LL;
    if (rest < 0) {
        rest += 86400000000LL;
        --days;
    }
    julianDay = PgEpochJulianDay + days;
    msecs = int(rest / 1000);
}

QVariant dateValue(QDateTime dt, int adoType)
{
    if (adoType == adType::VarWChar || adoType == adType::LongVarWChar || adoType == adType::LongVarChar)
        return Dialect::formatDateTime(dt);
    return variantOf(std::move(dt));
}

}

Wire wireOf(Oid type, Oid citext)
{
    switch (type) {
    case BoolOid: return Wire::Bool;
    case ByteaOid: return Wire::Bytes;
    case Int2Oid: return Wire::Int2;
    case Int4Oid: return Wire::Int4;
    case Int8Oid: return Wire::Int8;
    case OidOid: return Wire::Oid4;
    case Float4Oid: return Wire::Float4;
    case Float8Oid: return Wire::Float8;
    case NumericOid: return Wire::Numeric;
    case TimestampOid: return Wire::Timestamp;
    case TimestampTzOid: return Wire::TimestampTz;
    case DateOid: return Wire::Date;
    case NameOid:
    case TextOid:
    case UnknownOid:
    case BpcharOid:
    case VarcharOid:
    case VoidOid: return Wire::Text;
    default: return type == citext && citext != InvalidOid ? Wire::Text : Wire(-1);
    }
}

TypeInfo computedType(Oid type)
{
    switch (type) {
    case BoolOid: return {adType::Boolean, adSize::Flag};
    case ByteaOid: return {adType::LongVarBinary, adSize::LongBinary};
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: return {adType::Integer, adSize::Integer};
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return {adType::Double, adSize::Double};
    case DateOid:
    case TimestampOid:
    case TimestampTzOid: return {adType::DBTimeStamp, adSize::TimeStamp};
    default: return {adType::VarWChar, adSize::ComputedText};
    }
}

QVariant binaryValue(Wire wire, const char *p, int n, int adoType)
{
    switch (wire) {
    case Wire::Text: return fromText(p, n, adoType);
    case Wire::Bytes:
        return adoType == adType::LongVarBinary ? QVariant(QByteArray(p, n)) : fromText(p, n, adoType);
    case Wire::Bool: return fromInteger(p[0] ? 1 : 0, adoType);
    case Wire::Int2: return fromInteger(qint16(bigEndian<2>(p)), adoType);
    case Wire::Int4: return fromInteger(qint32(bigEndian<4>(p)), adoType);
    case Wire::Int8: return fromInteger(qint64(bigEndian<8>(p)), adoType);
    case Wire::Oid4: return fromInteger(qint64(bigEndian<4>(p)), adoType);
    case Wire::Float4: {
        const quint32 bits = quint32(bigEndian<4>(p));
        float f;
        memcpy(&f, &bits, 4);
        return fromReal(f, adoType);
    }
    case Wire::Float8: {
        const quint64 bits = bigEndian<8>(p);
        double d;
        memcpy(&d, &bits, 8);
        return fromReal(d, adoType);
    }
    case Wire::Numeric: return fromReal(numericValue(p, n), adoType);
    case Wire::Timestamp:
    case Wire::TimestampTz:
    case Wire::Date: {
        // No date holds an infinite one: it is read as the server writes it, as any
        // value its field's type cannot hold is.
        if (isInfinite(wire, p))
            return QString::fromLatin1(p[0] & 0x80 ? "-infinity" : "infinity");
        qint64 julianDay;
        int msecs;
        wallClock(wire, p, julianDay, msecs);
        QDateTime dt = localDateTime(julianDay, msecs);
        if (wire == Wire::TimestampTz) // the server sent UTC
            dt = QDateTime(dt.date(), dt.time(), Qt::UTC).toLocalTime();
        return dateValue(std::move(dt), adoType);
    }
    }
    return {};
}

bool wireDateParts(Wire wire, const char *p, QDate &date, QTime &time)
{
    if ((wire != Wire::Timestamp && wire != Wire::Date) || isInfinite(wire, p))
        return false;
    qint64 julianDay;
    int msecs;
    wallClock(wire, p, julianDay, msecs);
    date = QDate::fromJulianDay(julianDay);
    time = QTime::fromMSecsSinceStartOfDay(msecs);
    return true;
}

}
