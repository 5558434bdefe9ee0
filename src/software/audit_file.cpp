#include "audit_file.h"

#include "bas_cvFunctions.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace software {

namespace {

const QString Separator = QStringLiteral("::");

struct KeyName {
    const char *name;
    AuditKey key;
};

constexpr std::array<KeyName, 22> Keys{{
    {"CUST", AuditKey::Cust},
    {"AUDITDATE", AuditKey::AuditDate},
    {"COMPUTERNAME", AuditKey::ComputerName},
    {"MACADDR", AuditKey::MacAddr},
    {"OS", AuditKey::Os},
    {"IP", AuditKey::Ip},
    {"CPU", AuditKey::Cpu},
    {"CPUCOUNT", AuditKey::CpuCount},
    {"MHZ", AuditKey::Mhz},
    {"USERID", AuditKey::UserId},
    {"OSSERIALNO", AuditKey::OsSerialNo},
    {"NIC", AuditKey::Nic},
    {"BIOSMANUFACTURER", AuditKey::BiosManufacturer},
    {"BIOSDATE", AuditKey::BiosDate},
    {"BIOSVERSION", AuditKey::BiosVersion},
    {"KEYBOARD", AuditKey::Keyboard},
    {"MODEM", AuditKey::Modem},
    {"MOUSE", AuditKey::Mouse},
    {"DISPLAY", AuditKey::Display},
    {"RAM", AuditKey::Ram},
    {"DISK", AuditKey::Disk},
    {"SWEXE", AuditKey::SwExe},
}};

AuditError notAnAuditFile(const QString &why)
{
    return {auditError::BadFileMode, QStringLiteral("This is not an audit file: ") + why};
}

// Tabs and line ends are the only control bytes a text of the agent holds; a NUL or
// any other one means binary data (or text in a two-byte encoding).
bool isBinary(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n')
            return true;
    }
    return false;
}

// Raw lines: CR LF or CR ends a line, LF alone does not. A file ending with a line
// end has no empty line after it.
QList<QByteArrayView> rawLines(const QByteArray &bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes[i] != '\r')
            continue;
        lines.append(QByteArrayView(bytes).sliced(start, i - start));
        if (i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QByteArrayView(bytes).sliced(start));
    return lines;
}

}

AuditKey auditKey(const QString &piece)
{
    for (const KeyName &k : Keys)
        if (piece.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.key;
    return AuditKey::Other;
}

const QString &AuditLine::value(int n) const
{
    if (!hasValue(n))
        throw AuditError{auditError::SubscriptOutOfRange, QStringLiteral("Subscript out of range")};
    return pieces[n];
}

AuditLine parseAuditLine(const QString &text)
{
    AuditLine line;
    line.text = text;
    line.pieces = text.split(Separator);
    line.key = auditKey(line.pieces.first());
    return line;
}

namespace {

// Whether the bytes hold characters beyond ASCII that are valid UTF-8 throughout.
bool isUtf8Text(QByteArrayView bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

}

std::vector<AuditLine> readAuditLines(const QByteArray &bytes)
{
    if (isBinary(bytes))
        throw notAnAuditFile(QStringLiteral("it holds binary data."));
    const QList<QByteArrayView> raw = rawLines(bytes);
    std::vector<AuditLine> lines;
    lines.reserve(raw.size());
    bool named = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Single-byte text in the workstation's ANSI code page. Accented letters there
        // never form the byte sequences of UTF-8, so a line that does was written in
        // UTF-8 by an agent set up otherwise: read as ANSI its values would be stored
        // garbled ("JÃ©rÃ´me"), so the file is refused instead.
        if (isUtf8Text(raw[i]))
            throw notAnAuditFile(QStringLiteral("line %1 is not text in this workstation's code page.").arg(i + 1));
        QStringDecoder decode(bas_cvFunctions::AnsiCodePage);
        const QString text = decode(raw[i]);
        if (decode.hasError())
            throw notAnAuditFile(QStringLiteral("line %1 is not text in this workstation's code page.").arg(i + 1));
        lines.push_back(parseAuditLine(text));
        if (lines.back().key == AuditKey::ComputerName) {
            if (named)
                throw notAnAuditFile(QStringLiteral("line %1 names a second computer.").arg(i + 1));
            named = true;
        }
    }
    return lines;
}

std::vector<AuditLine> readAuditFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw AuditError{auditError::FileNotFound, QStringLiteral("File not found")};
    if (!file.open(QIODevice::ReadOnly))
        throw AuditError{auditError::PathFileAccess, QStringLiteral("Path/File access error")};
    return readAuditLines(file.readAll());
}

QString osText(const QString &value)
{
    return bas_cvFunctions::replaceText(value.trimmed(), QStringLiteral("Service Pack"), QStringLiteral("SP"),
                                        bas_cvFunctions::TextCompare);
}

QString firstDevice(const QString &value)
{
    return value.section(QLatin1Char('|'), 0, 0).trimmed();
}

QString firstMacAddress(const QString &value)
{
    return value.trimmed().section(QLatin1Char('|'), 0, 0);
}

std::optional<qint32> wholeNumber(const QString &value)
{
    const std::optional<double> number = bas_cvFunctions::toNumber(value);
    if (!number)
        return std::nullopt;
    // nearbyint rounds in the default mode, to the nearest with halves to the even.
    const double whole = std::nearbyint(*number);
    if (!(whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max()))
        throw AuditError{auditError::Overflow, QStringLiteral("Overflow")};
    return static_cast<qint32>(whole);
}

std::optional<QDate> auditDate(const QString &value)
{
    const std::optional<QDateTime> date = bas_cvFunctions::toDate(value);
    if (!date)
        return std::nullopt;
    return date->date();
}

bool isUnnamedProduct(const AuditLine &line)
{
    return !line.hasValue(4) || line.pieces[4].compare(QLatin1String("x "), Qt::CaseInsensitive) == 0;
}

}
