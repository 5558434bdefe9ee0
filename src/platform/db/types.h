#pragma once

#include <QVariant>

namespace db {

// Field type codes as the program has always seen them.
namespace adType {
constexpr int Integer = 3;
constexpr int Double = 5;
constexpr int Currency = 6;
constexpr int Date = 7;
constexpr int Boolean = 11;
constexpr int DBTimeStamp = 135;
constexpr int LongVarChar = 201;
constexpr int VarWChar = 202;
constexpr int LongVarWChar = 203;
constexpr int LongVarBinary = 205;
}

// Defined sizes of the column kinds that have no width of their own.
namespace adSize {
constexpr long Flag = 2;
constexpr long Integer = 4;
constexpr long Double = 8;
constexpr long Currency = 8;
constexpr long Date = 8;
constexpr long TimeStamp = 16;
constexpr long LongText = 536870910;
constexpr long LongBinary = 1073741823;
constexpr long ComputedText = 255;
}

struct TypeInfo {
    int type = adType::VarWChar;
    long size = adSize::ComputedText;
};

// The column types of the back-end schema, from which each engine's type words are made.
enum class ColumnType { Text, LongText, Flag, Integer, Real, Money, Date, Picture, Counter };

enum CursorLocation { adUseServer = 2, adUseClient = 3 };
enum CursorType { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum EditMode { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum ObjectState { adStateClosed = 0, adStateOpen = 1 };
enum ConnectMode { adModeUnknown = 0, adModeRead = 1, adModeShareExclusive = 12 };
// Options of Recordset::open. adAsyncFetch: only the first CacheSize rows are
// fetched at open, the rest when a call needs them.
enum ExecuteOption { adOptionUnspecified = -1, adAsyncFetch = 0x20 };

// A database Null is an invalid QVariant; an empty text is a valid one.
inline bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

}
