#include "signature_file.h"

#include "bas_cvFunctions.h"
#include "connection.h"
#include "error.h"
#include "savepoint.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

namespace software {

namespace {

constexpr int KeyLength = 30;
constexpr int ProductLength = 70;
constexpr int FlagLength = 2;
const QString Separator = QStringLiteral("::");

// The start of a line that can matter: the five fields at their longest, each with the
// separator after it. A line whose five fields pass their checks has them whole within
// it; whatever follows belongs to fields that are ignored.
constexpr qsizetype KeptLength = KeyLength + ProductLength + 3 * FlagLength + 5 * 2;

// The bytes read from the file at a time.
constexpr qint64 ChunkSize = 64 * 1024;

// A flag as the file writes it: 0 for false, 1 or -1 for true.
std::optional<bool> flagOf(QStringView field)
{
    if (field == QLatin1String("0"))
        return false;
    if (field == QLatin1String("1") || field == QLatin1String("-1"))
        return true;
    return std::nullopt;
}

// The signature of a line, from its start (`cut` when the line went on beyond it).
std::optional<Signature> signatureOf(const QString &start, bool cut)
{
    // Only the first five fields are used; the sixth is the rest of the line.
    QStringView fields[5];
    qsizetype from = 0;
    for (int i = 0; i < 5; ++i) {
        const qsizetype sep = start.indexOf(Separator, from);
        if (sep < 0) {
            // Fewer than five fields, or a fifth field the kept start cuts: no flag
            // is that long.
            if (i < 4 || cut)
                return std::nullopt;
            fields[i] = QStringView(start).mid(from);
            break;
        }
        fields[i] = QStringView(start).mid(from, sep - from);
        from = sep + Separator.size();
    }
    Signature s;
    if (fields[0].isEmpty() || fields[0].size() > KeyLength || fields[1].size() > ProductLength)
        return std::nullopt;
    const std::optional<bool> protect = flagOf(fields[2]);
    const std::optional<bool> ignore = flagOf(fields[3]);
    const std::optional<bool> overrideProduct = flagOf(fields[4]);
    if (!protect || !ignore || !overrideProduct)
        return std::nullopt;
    s.exe = fields[0].toString();
    s.product = fields[1].toString();
    s.protect = *protect;
    s.ignore = *ignore;
    s.overrideProduct = *overrideProduct;
    return s;
}

// The lines of a file, ended by CR LF or a CR alone, each read whole but kept only up
// to KeptLength bytes, so that memory does not grow with a line or the file.
class LineReader {
public:
    explicit LineReader(QFile &file) : m_file(file) {}

    // The next line's start, and whether the line went on beyond it; false after the
    // last line. The line end after the file's last line starts no further line.
    bool next(QByteArray &start, bool &cut)
    {
        start.clear();
        qsizetype length = 0;
        for (;;) {
            if (m_pos == m_chunk.size() && !fill())
                return length > 0;
            if (m_afterCr) {
                m_afterCr = false;
                if (m_chunk[m_pos] == '\n' && ++m_pos == m_chunk.size())
                    continue;
            }
            const char *from = m_chunk.constData() + m_pos;
            const qsizetype left = m_chunk.size() - m_pos;
            const auto *cr = static_cast<const char *>(std::memchr(from, '\r', size_t(left)));
            const qsizetype n = cr ? cr - from : left;
            if (length < KeptLength)
                start.append(from, std::min(n, KeptLength - length));
            length += n;
            m_pos += n;
            cut = length > KeptLength;
            if (cr) {
                ++m_pos;
                m_afterCr = true;
                return true;
            }
        }
    }

private:
    bool fill()
    {
        m_chunk.resize(ChunkSize);
        const qint64 got = m_file.read(m_chunk.data(), ChunkSize);
        if (got < 0)
            throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(m_file.fileName()));
        m_chunk.resize(got);
        m_pos = 0;
        return got > 0;
    }

    QFile &m_file;
    QByteArray m_chunk;
    qsizetype m_pos = 0;
    bool m_afterCr = false; // a LF right after the last CR belongs to its line end
};

void openSignatureFile(QFile &file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        throw db::Error(53, QStringLiteral("File not found: %1").arg(file.fileName()));
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(file.fileName()));
}

SignatureLines readSignatureLines(QFile &file, const std::function<void(const Signature &)> &onSignature)
{
    LineReader lines(file);
    QStringDecoder decoder(bas_cvFunctions::AnsiCodePage, QStringConverter::Flag::Stateless);
    SignatureLines result;
    // The header is no signature line, nor is the file's last line: a line is dealt
    // with only once the next one is known to exist.
    QByteArray line, next;
    bool cut = false, nextCut = false;
    if (!lines.next(line, cut) || !lines.next(line, cut))
        return result;
    while (lines.next(next, nextCut)) {
        ++result.lines;
        if (std::optional<Signature> s = signatureOf(decoder(line), cut)) {
            s->line = result.lines;
            onSignature(*s);
        } else {
            ++result.skipped;
        }
        std::swap(line, next);
        std::swap(cut, nextCut);
    }
    return result;
}

}

SignatureLines readSignatureFile(const QString &path, const std::function<void(const Signature &)> &onSignature)
{
    QFile file(path);
    openSignatureFile(file);
    return readSignatureLines(file, onSignature);
}

SignatureImport importSignatureFile(db::Connection &connection, const QString &path,
                                    const std::function<void(int linesDone)> &progress)
{
    const db::Dialect &d = connection.dialect();
    // What is left are the protected signatures and those of earlier lines, which a
    // line with their key (as the back-end compares keys) does not replace. The values
    // are bound: whatever a line holds, it is never read as part of the statement.
    QStringList placeholders;
    for (int i = 1; i <= 6; ++i)
        placeholders << d.placeholder(i);
    const QString insert = QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, "
                                          "dsOverride, dsFlag) VALUES (%1) ON CONFLICT DO NOTHING")
                               .arg(placeholders.join(QLatin1Char(',')));
    SignatureImport result;
    // A file that cannot be opened is told before the table is touched; one that fails
    // later is rolled back with the rest.
    QFile file(path);
    openSignatureFile(file);
    db::Transaction transaction(connection);
    connection.execute(QStringLiteral("DELETE From DetectableSoftware WHERE (dsProtect IN(0))"));
    const SignatureLines lines = readSignatureLines(file, [&](const Signature &s) {
        long long inserted = 0;
        // A line the back-end refuses is undone alone and skipped; the lines before
        // and after it stay. A failure that is not the line's own (the connection
        // lost, the disk full, the transaction ended) ends the import, and the
        // transaction takes the whole file back.
        db::Savepoint line(connection);
        try {
            connection.execute(insert,
                               {s.exe, s.product.isEmpty() ? QVariant() : QVariant(s.product), s.protect, s.ignore,
                                s.overrideProduct, false},
                               &inserted);
            line.release();
        } catch (const db::Error &e) {
            if (!e.isStatementRefused() || !connection.inTransaction())
                throw;
            line.rollback();
            inserted = 0;
        }
        if (inserted > 0)
            ++result.imported;
        else
            ++result.skipped;
        if (progress)
            progress(s.line);
    });
    result.skipped += lines.skipped;
    // Nothing to put in place of the unprotected signatures: they stay.
    if (result.imported > 0)
        transaction.commit();
    return result;
}

}
