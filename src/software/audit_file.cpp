#include "audit_file.h"

#include "bas_cvFunctions.h"

#include <QBuffer>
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

// Tabs are the only control bytes inside a line of the agent's text; a NUL or any
// other one means binary data (or text in a two-byte encoding).
bool isBinary(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n')
            return true;
    }
    return false;
}

// The bytes read from the file at a time.
constexpr qint64 ChunkSize = 64 * 1024;
// The start of a line too long that the error shows.
constexpr qsizetype ShownLength = 100;

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether bytes that hold characters beyond ASCII are valid UTF-8 throughout. The
// decoder keeps no state: a sequence left unfinished at the end (a line ending in a
// code-page letter such as 0xDF, "ß") is an error, not a character still to come.
bool isUtf8Text(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

// The end of the start of a line too long that is kept: ShownLength bytes, and the
// continuation bytes that finish a UTF-8 character cut there, so that the start is
// judged as the line would be.
qsizetype shownEnd(const QByteArray &bytes, qsizetype from, qsizetype end)
{
    qsizetype shown = std::min(from + ShownLength, end);
    for (int more = 0; more < 3 && shown < end && (static_cast<unsigned char>(bytes[shown]) & 0xC0) == 0x80; ++more)
        ++shown;
    return shown;
}

}

AuditKey auditKey(const QString &piece)
{
    // Most lines are read against every key: the length rules out most at once.
    for (const KeyName &k : Keys) {
        const QLatin1String name(k.name);
        if (piece.size() == name.size() && piece.compare(name, Qt::CaseInsensitive) == 0)
            return k.key;
    }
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
    qsizetype from = 0;
    for (;;) {
        const qsizetype cut = text.indexOf(Separator, from);
        line.pieces << text.mid(from, cut < 0 ? -1 : cut - from);
        if (cut < 0 || line.pieces.size() > MaxAuditValues)
            break;
        from = cut + Separator.size();
    }
    line.key = auditKey(line.pieces.first());
    return line;
}

AuditReader::AuditReader(const QString &path) : m_file(std::make_unique<QFile>(path)), m_device(m_file.get())
{
    if (!QFile::exists(path))
        throw AuditError{auditError::FileNotFound, QStringLiteral("File not found")};
    if (!m_file->open(QIODevice::ReadOnly))
        throw AuditError{auditError::PathFileAccess, QStringLiteral("Path/File access error")};
}

AuditReader::AuditReader(QIODevice &device) : m_device(&device) {}

AuditReader::~AuditReader() = default;

void AuditReader::fill()
{
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype had = m_buffer.size();
    // A long line grows the buffer by doubling, not by a chunk at a time.
    if (m_buffer.capacity() < had + ChunkSize)
        m_buffer.reserve(std::max(had + ChunkSize, 2 * m_buffer.capacity()));
    m_buffer.resize(had + ChunkSize);
    const qint64 got = m_device->read(m_buffer.data() + had, ChunkSize);
    if (got < 0)
        throw AuditError{auditError::PathFileAccess, QStringLiteral("Path/File access error")};
    m_buffer.resize(had + got);
    m_atEnd = got == 0;
}

void AuditReader::take(qsizetype end)
{
    if (m_tooLong)
        return;
    if (end - m_pos > MaxAuditLine)
        passOver(end);
    else
        m_raw = m_buffer.mid(m_pos, end - m_pos);
}

void AuditReader::passOver(qsizetype end)
{
    if (!m_tooLong)
        m_raw = m_buffer.mid(m_pos, shownEnd(m_buffer, m_pos, end) - m_pos);
    m_tooLong = true;
    m_pos = end;
}

bool AuditReader::nextRaw()
{
    m_tooLong = false;
    qsizetype searched = 0; // the bytes after m_pos known to hold no line end
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r', m_pos + searched);
        // A CR at the end of what has been read may be followed by a LF not read yet.
        if (cr >= 0 && (cr + 1 < m_buffer.size() || m_atEnd)) {
            take(cr);
            m_pos = cr + 1;
            if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n')
                ++m_pos;
            return true;
        }
        if (m_atEnd) {
            // The last line without a line end; a file ending with one has no empty
            // line after it.
            if (m_pos >= m_buffer.size() && !m_tooLong)
                return false;
            take(m_buffer.size());
            m_pos = m_buffer.size();
            return true;
        }
        const qsizetype end = cr >= 0 ? cr : m_buffer.size();
        // A line too long is not kept: what has been read of it goes before the next read.
        if (m_tooLong || end - m_pos > MaxAuditLine)
            passOver(end);
        searched = end - m_pos;
        fill();
    }
}

bool AuditReader::next(AuditLine &line)
{
    if (!nextRaw())
        return false;
    ++m_lineNumber;
    if (isBinary(m_raw))
        throw notAnAuditFile(QStringLiteral("it holds binary data."));
    // Single-byte text in the workstation's ANSI code page. Accented letters there
    // never form the byte sequences of UTF-8, so a line that does was written in
    // UTF-8 by an agent set up otherwise: read as ANSI its values would be stored
    // garbled ("JÃ©rÃ´me"), so the file is refused instead.
    // Most lines are plain ASCII, which every code page reads alike.
    QString text;
    if (isAscii(m_raw)) {
        text = QString::fromLatin1(m_raw);
    } else {
        if (isUtf8Text(m_raw))
            throw notAnAuditFile(QStringLiteral("line %1 is not text in this workstation's code page.").arg(m_lineNumber));
        if (!m_decode)
            m_decode = std::make_unique<QStringDecoder>(bas_cvFunctions::AnsiCodePage);
        m_decode->resetState();
        text = (*m_decode)(m_raw);
        if (m_decode->hasError())
            throw notAnAuditFile(QStringLiteral("line %1 is not text in this workstation's code page.").arg(m_lineNumber));
    }
    if (m_tooLong)
        throw AuditLineError{{auditError::BadRecordLength,
                              QStringLiteral("Bad record length: line %1 is longer than %2 characters.")
                                  .arg(m_lineNumber)
                                  .arg(MaxAuditLine)},
                             text + QStringLiteral("…")};
    line = parseAuditLine(text);
    if (line.key == AuditKey::ComputerName) {
        // The name as the import takes it; the back-end compares names without regard to case.
        const QString name = line.hasValue(1) ? line.pieces[1].left(ComputerNameLength) : QString();
        if (!m_computer)
            m_computer = name;
        else if (m_computer->compare(name, Qt::CaseInsensitive) != 0)
            throw notAnAuditFile(QStringLiteral("line %1 names a second computer.").arg(m_lineNumber));
    }
    return true;
}

std::vector<AuditLine> readAuditLines(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    AuditReader reader(buffer);
    std::vector<AuditLine> lines;
    for (AuditLine line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

std::vector<AuditLine> readAuditFile(const QString &path)
{
    AuditReader reader(path);
    std::vector<AuditLine> lines;
    for (AuditLine line; reader.next(line);)
        lines.push_back(line);
    return lines;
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
