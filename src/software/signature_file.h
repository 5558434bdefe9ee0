#pragma once

#include <QList>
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

// What a signature file holds: its signature lines that passed every check, in file
// order, the number of signature lines that did not, and the number of signature
// lines read.
struct SignatureFile {
    QList<Signature> signatures;
    int skipped = 0;
    int lines = 0;
};

// Reads the whole file, in the workstation's code page (Windows-1252). A line ends at
// CR LF or at a CR alone; a lone LF does not end one, and the line end after the
// file's last line starts no further line. The first line is a header and the last
// line of the file is not a signature line either, whether a line end follows it or
// not: a file whose last line is empty carries every line before it. Each signature line holds the key, the product,
// protect, ignore and override separated by "::", further fields being ignored and no
// field trimmed. A line is skipped when it has fewer than five fields, an empty key or
// one of more than 30 characters, a product of more than 70, a flag other than 0, 1
// or -1, or the key of an earlier line (keys compared as the back-end compares them).
// Throws db::Error 53 when the file does not exist and 75 when it cannot be read.
SignatureFile readSignatureFile(const QString &path);

struct SignatureImport {
    int imported = 0;
    int skipped = 0; // the file's signatures whose key is that of a protected signature
};

// Replaces every unprotected signature by the given ones, in one transaction on the
// connection: a protected signature keeps its row, and a given signature with its key
// is not imported. When nothing would be imported the transaction is rolled back, so
// the table is exactly as it was. Any refusal of the back-end rolls everything back
// and is thrown as db::Error. After each signature, imported or not, `progress` is
// told the number of the file's signature lines dealt with so far (its line).
SignatureImport replaceUnprotectedSignatures(db::Connection &connection, const QList<Signature> &signatures,
                                             const std::function<void(int linesDone)> &progress = {});

}
