#pragma once

#include <QByteArray>
#include <QDate>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringDecoder>

#include <memory>
#include <optional>
#include <vector>

// The files that the auditing agent writes, one per audit of a computer: text in the
// workstation's code page, one record a line, a key and its values joined by "::".
// This reader knows nothing of the database; the import applies what it reads.
namespace software {

// A fault found while reading, with the number the import's error question shows:
// 9 for a value that a key needs and the line lacks, 6 for a whole number outside 32
// bits, 53 and 75 for a file that cannot be opened, 54 for a file that is no audit file
// at all (binary bytes, text of another code page, two computers in one file), 59 for
// a line too long to read.
struct AuditError {
    long number;
    QString description;
};

namespace auditError {
constexpr long Overflow = 6;
constexpr long SubscriptOutOfRange = 9;
constexpr long FileNotFound = 53;
constexpr long BadFileMode = 54;
constexpr long BadRecordLength = 59;
constexpr long PathFileAccess = 75;
}

// A line the reader will not hold (error 59, longer than MaxAuditLine): an error of
// that line alone, shown with the start of the line; the lines after it are read on.
struct AuditLineError : AuditError {
    QString line;
};

// The longest line read, in bytes (characters of the code page) without its line end:
// far beyond the widest column a key writes, and room for a long note in a CUST line.
// No agent writes a longer line; holding one whole would let a single file take all
// of the workstation's memory.
constexpr qsizetype MaxAuditLine = 64 * 1024;

// The keys, in the order the import compares them; Other is every line whose key is
// not one of them (an empty line, a key with a blank before or after it).
enum class AuditKey {
    Cust, AuditDate, ComputerName, MacAddr, Os, Ip, Cpu, CpuCount, Mhz, UserId, OsSerialNo, Nic,
    BiosManufacturer, BiosDate, BiosVersion, Keyboard, Modem, Mouse, Display, Ram, Disk, SwExe, Other
};

// COMPUTERNAME names the computer by the first characters of its value.
constexpr int ComputerNameLength = 15;

// The key of a line's first piece, compared without regard to case but otherwise exactly.
AuditKey auditKey(const QString &piece);

// The most values a key reads (DISK): the pieces of a line beyond them are not kept.
constexpr int MaxAuditValues = 5;

// One line as it stands in the file and its pieces, cut at every "::" from left to
// right and taken exactly as they stand: pieces[0] is the key, pieces[n] value n, up
// to value MaxAuditValues.
struct AuditLine {
    QString text;
    QStringList pieces;
    AuditKey key = AuditKey::Other;

    bool hasValue(int n) const { return n < pieces.size(); }
    // Value n; a value the line lacks throws error 9, as every key that reads one needs it.
    const QString &value(int n) const;
};

AuditLine parseAuditLine(const QString &text);

// Reads an audit file line by line, so that a file of any size takes no more memory
// than its longest line. A line ends with CR LF or with a CR alone; a LF alone stays
// inside the line; the last line is read with or without a line end. next() throws
// AuditError 54 at a line holding control bytes other than tabs (a binary file), at
// bytes that are no text in the workstation's code page, and at a second COMPUTERNAME
// line naming another computer (two audits run together, whose lines would be mixed
// into one computer); a COMPUTERNAME line repeating the file's name is read as any line.
// A line longer than MaxAuditLine throws AuditLineError once it has been passed over,
// so that the next call reads the line after it.
class AuditReader {
public:
    // Opens the file; throws 53 when it does not exist and 75 when it cannot be read.
    explicit AuditReader(const QString &path);
    // Reads from a device the caller keeps open.
    explicit AuditReader(QIODevice &device);
    ~AuditReader();
    AuditReader(const AuditReader &) = delete;
    AuditReader &operator=(const AuditReader &) = delete;

    // The next line; false at the end of the file.
    bool next(AuditLine &line);

private:
    bool nextRaw();
    // The line being read ends at end: taken, or passed over when it is too long.
    void take(qsizetype end);
    // Drops the bytes of a line too long before end, keeping its start to show.
    void passOver(qsizetype end);
    void fill();

    std::unique_ptr<QIODevice> m_file;
    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    QByteArray m_raw; // the line being read, without its line end; the start of one too long
    bool m_tooLong = false; // the line being read is longer than MaxAuditLine
    long m_lineNumber = 0;
    std::optional<QString> m_computer; // the name of the file's first COMPUTERNAME line
    std::unique_ptr<QStringDecoder> m_decode; // made at the first line beyond ASCII
};

// The lines of a whole file, as AuditReader reads them.
std::vector<AuditLine> readAuditLines(const QByteArray &bytes);
std::vector<AuditLine> readAuditFile(const QString &path);

// Value forms.
// The value without blanks at both ends, "Service Pack" in any letter case made "SP".
QString osText(const QString &value);
// The part before the first "|", blanks at both ends removed (mouse and display), or
// for a MAC address the trimmed value cut before its first "|" and not trimmed again.
QString firstDevice(const QString &value);
QString firstMacAddress(const QString &value);
// A whole number read under the workstation's number conventions and rounded to the
// nearest whole number, a half to the even one; nothing for a value that is no number.
// A number outside 32 bits throws error 6.
std::optional<qint32> wholeNumber(const QString &value);
// A date read under the workstation's date conventions; nothing for a value that is no date.
std::optional<QDate> auditDate(const QString &value);
// The agent's words for a product it could not name: "x " (either case) or no value 4.
bool isUnnamedProduct(const AuditLine &line);

}
