#pragma once

#include "recordset.h"

#include <QString>
#include <functional>

// Copies the value of a long text or long binary field between a recordset's
// current row and a file. Large values move in pieces of pieceSize so that neither
// the whole value nor the whole file has to pass through one buffer.
//
// Only the field types LongVarChar (201), LongVarWChar (203) and LongVarBinary (205)
// take part; for any other type the file is opened and closed and nothing else
// happens. Text goes to and from the file as Latin-1 characters, one byte each, with
// no length prefix, terminator or byte-order mark (a character outside Latin-1 is
// written as '?'); binary values go byte for byte.
//
// Nothing is caught here: a field problem arrives as the data layer's db::Error, a
// file problem as a db::Error carrying the runtime's file error number (below). The
// file is closed on every path, also when a transfer fails midway.
namespace bas_blob {

constexpr qint64 pieceSize = 16384;

// The runtime's file error numbers, as the program's error boxes have always shown them.
namespace fileErr {
constexpr long FileNotFound = 53;   // "File not found": the file to read does not exist
constexpr long DeviceIO = 57;       // "Device I/O error": a read or write failed midway
constexpr long PathFileAccess = 75; // "Path/File access error": the file cannot be opened
constexpr long PathNotFound = 76;   // "Path not found": the folder of the file does not exist
}

// Told the length of every piece as it is moved (characters for text, bytes for binary).
using PieceObserver = std::function<void(qint64 length)>;

// Writes the field's value into the file at path, which is created when missing and
// cut to the written length when it was longer.
// size -1: the whole value, piece by piece until the field is exhausted.
// size above threshold: the first size characters or bytes, piece by piece.
// any other size: the whole value in one write.
// A Null value writes nothing, leaving the file empty.
void blobToFile(db::Field field, const QString &path, qint64 size, qint64 threshold,
                const PieceObserver &onPiece = {});

// Puts the contents of the file at path into the field; the caller saves the row.
// A file longer than threshold goes in pieces appended one after the other, any other
// in one assignment. An empty file gives an empty text or an empty byte array.
void fileToBlob(const QString &path, db::Field field, qint64 threshold, const PieceObserver &onPiece = {});

}
