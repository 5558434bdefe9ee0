#pragma once

// The server's values as it sends them, read into the program's values: the wire
// form of each column type and the conversions from it. Only the server's engine
// includes this.

#include "types.h"

#include <QDate>
#include <QTime>
#include <QVariant>
#include <QtEndian>
#include <postgres_ext.h>

namespace db::detail {

// Built-in type numbers of the server, for columns that are not table columns.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, UnknownOid = 705, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082,
    TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700, VoidOid = 2278,
};

// How a column's value is read from the server's binary form.
enum class Wire { Text, Bytes, Bool, Int2, Int4, Int8, Oid4, Float4, Float8, Numeric, Timestamp, TimestampTz, Date };

// The reader of a column of the type; Wire(-1) for a type the program reads only as
// text. citext: the type number of the extension's text type, InvalidOid when the
// database has none.
Wire wireOf(Oid type, Oid citext);

// The type and size of a column that is no table column, by the type the server names.
TypeInfo computedType(Oid type);

// The server's binary integers are big-endian, of two, four or eight bytes.
template <int N>
auto bigEndian(const char *p)
{
    if constexpr (N == 2)
        return qFromBigEndian<quint16>(p);
    else if constexpr (N == 4)
        return qFromBigEndian<quint32>(p);
    else
        return qFromBigEndian<quint64>(p);
}

// A value of n bytes in the binary form of its wire, as the field's type code wants it.
QVariant binaryValue(Wire wire, const char *p, int n, int adoType);

// The wall-clock date and time of a value of a date or timestamp column in binary
// form; false for other wires and for an infinite date, which has none.
bool wireDateParts(Wire wire, const char *p, QDate &date, QTime &time);

}
