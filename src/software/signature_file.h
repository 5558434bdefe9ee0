#pragma once

#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace software {

// One signature as a signature file carries it: the executable key, the product name
// (empty when the line gives none) and three flags. A file never carries dsFlag.
struct Signature {
    int line = 0; // the line's place among the file's signature lines, from 1
    QString exe;
    QString product;
    bool protect = false;
    bool ignore = false;
    bool overrideProduct = false;
};

// What reading a signature file counted: its signature lines, and those of them that
// failed a check.
struct SignatureLines {
    int lines = 0;
    int skipped = 0;
};

// Reads the file line by line, in the workstation's code page (Windows-1252), in
// memory that grows neither with the file nor with a line, and hands `onSignature`
// each signature line that passes every check, in file order. A line ends at CR LF or
// at a CR alone; a lone LF does not end one, and the line end after the file's last
// line starts no further line. The first line is a header and the last line of the
// file is not a signature line either, whether a line end follows it or not: a file
// whose last line is empty carries every line before it. Each signature line holds the
// key, the product, protect, ignore and override separated by "::", further fields
// being ignored and no field trimmed. A line is skipped when it has fewer than five
// fields, an empty key or one of more than 30 characters, a product of more than 70,
// or a flag other than 0, 1 or -1. Throws db::Error 53 when the file does not exist
// and 75 when it cannot be read.
SignatureLines readSignatureFile(const QString &path, const std::function<void(const Signature &)> &onSignature);

struct SignatureImport {
    int imported = 0;
    int skipped = 0; // the file's signature lines not imported, for whatever reason
};

// Replaces every unprotected signature by the signatures of the file at `path`, in one
// transaction on the connection: a protected signature keeps its row, and a line with
// its key, or with the key of an earlier line (keys compared as the back-end compares
// them), is not imported. When nothing would be imported the transaction is rolled
// back, so the table is exactly as it was; so it is when the file cannot be read to
// its end. A file that cannot be opened is an error before the table is touched. A
// line whose insert the back-end refuses (a value it cannot store, a check or trigger
// that turns the row away) is undone alone, under a savepoint of its own, and skipped;
// any other failure (the connection lost, the disk full) rolls everything back and is
// thrown as db::Error. After each signature, imported or not, `progress` is told the
// number of the file's signature lines dealt with so far (its line).
SignatureImport importSignatureFile(db::Connection &connection, const QString &path,
                                    const std::function<void(int linesDone)> &progress = {});

}
