#include "bas_blob.h"

#include "error.h"
#include "types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace bas_blob {

namespace {

bool isLongText(int type)
{
    return type == db::adType::LongVarChar || type == db::adType::LongVarWChar;
}

bool isLongBinary(int type)
{
    return type == db::adType::LongVarBinary;
}

[[noreturn]] void fileError(long number)
{
    switch (number) {
    case fileErr::FileNotFound:
        throw db::Error(number, QStringLiteral("File not found"));
    case fileErr::DeviceIO:
        throw db::Error(number, QStringLiteral("Device I/O error"));
    case fileErr::PathNotFound:
        throw db::Error(number, QStringLiteral("Path not found"));
    default:
        throw db::Error(fileErr::PathFileAccess, QStringLiteral("Path/File access error"));
    }
}

// Opens the file the way the transfer needs it, or throws the error number that says why not.
// Writing opens without truncating, so that a field of another type leaves the file as it was.
void openFile(QFile &file, bool forWriting)
{
    const QFileInfo info(file.fileName());
    if (file.fileName().isEmpty() || info.isDir())
        fileError(fileErr::PathFileAccess);
    if (!info.absoluteDir().exists())
        fileError(fileErr::PathNotFound);
    if (!forWriting && !info.exists())
        fileError(fileErr::FileNotFound);
    if (!file.open(forWriting ? QIODevice::ReadWrite : QIODevice::ReadOnly))
        fileError(fileErr::PathFileAccess);
}

// A long value as units (characters of a text, bytes of a binary value) that can be cut
// into pieces, each piece handed out as the bytes that go into the file.
class LongValue {
public:
    explicit LongValue(const QVariant &value, bool text) : m_text(text)
    {
        if (text)
            m_string = value.toString();
        else
            m_bytes = value.toByteArray();
    }

    qint64 length() const { return m_text ? m_string.size() : m_bytes.size(); }

    QByteArray piece(qint64 offset, qint64 length) const
    {
        return m_text ? m_string.mid(offset, length).toLatin1() : m_bytes.mid(offset, length);
    }

private:
    bool m_text;
    QString m_string;
    QByteArray m_bytes;
};

void writePiece(QFile &file, const QByteArray &bytes, const PieceObserver &onPiece)
{
    if (file.write(bytes) != bytes.size())
        fileError(fileErr::DeviceIO);
    if (onPiece)
        onPiece(bytes.size());
}

}

void blobToFile(db::Field field, const QString &path, qint64 size, qint64 threshold, const PieceObserver &onPiece)
{
    QFile file(path);
    openFile(file, true);
    const int type = field.type();
    const bool text = isLongText(type);
    if (!text && !isLongBinary(type))
        return;

    const QVariant stored = field.value();
    // The file holds the value and nothing else: an older, longer file loses its tail.
    if (!file.resize(0))
        fileError(fileErr::PathFileAccess);
    if (db::isNull(stored))
        return;
    const LongValue value(stored, text);

    // The pieces are cut from the start of the value on every call, so a second transfer
    // of the same row (or one after the field was assigned) writes the whole value again.
    if (size == -1) {
        for (qint64 offset = 0; offset < value.length();) {
            const QByteArray piece = value.piece(offset, pieceSize);
            writePiece(file, piece, onPiece);
            offset += piece.size();
            if (piece.size() < pieceSize)
                break;
        }
    } else if (size > threshold) {
        for (qint64 copied = 0; copied < size;) {
            const qint64 wanted = std::min(pieceSize, size - copied);
            const QByteArray piece = value.piece(copied, wanted);
            if (piece.isEmpty())
                break; // the value is shorter than the size asked for
            writePiece(file, piece, onPiece);
            copied += piece.size();
            if (piece.size() < wanted)
                break;
        }
    } else {
        writePiece(file, value.piece(0, value.length()), onPiece);
    }
    if (!file.flush())
        fileError(fileErr::DeviceIO);
}

void fileToBlob(const QString &path, db::Field field, qint64 threshold, const PieceObserver &onPiece)
{
    QFile file(path);
    openFile(file, false);
    const qint64 length = file.size();
    const int type = field.type();
    const bool text = isLongText(type);
    if (!text && !isLongBinary(type))
        return;

    // An empty file gives an empty value, never Null.
    const auto toValue = [text](const QByteArray &bytes) {
        if (text)
            return QVariant(bytes.isEmpty() ? QStringLiteral("") : QString::fromLatin1(bytes));
        return QVariant(bytes.isNull() ? QByteArray("") : bytes);
    };
    const auto readExactly = [&file](qint64 count) {
        const QByteArray bytes = file.read(count);
        if (bytes.size() != count)
            fileError(fileErr::DeviceIO);
        return bytes;
    };

    if (length > threshold) {
        // Start from an empty value, so the pieces never join onto something an earlier
        // transfer into this row left pending.
        field.setValue(toValue(QByteArray()));
        for (qint64 read = 0; read < length;) {
            const qint64 count = std::min(pieceSize, length - read);
            field.appendChunk(toValue(readExactly(count)));
            if (onPiece)
                onPiece(count);
            read += count;
        }
    } else {
        const QByteArray bytes = readExactly(length);
        field.setValue(toValue(bytes));
        if (onPiece)
            onPiece(length);
    }
}

}
