#include "signature_file.h"

#include "bas_cvFunctions.h"
#include "connection.h"
#include "error.h"
#include "recordset.h"
#include "text_case.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace software {

namespace {

constexpr int KeyLength = 30;
constexpr int ProductLength = 70;

// A flag as the file writes it: 0 for false, 1 or -1 for true.
std::optional<bool> flagOf(const QString &field)
{
    if (field == QLatin1String("0"))
        return false;
    if (field == QLatin1String("1") || field == QLatin1String("-1"))
        return true;
    return std::nullopt;
}

std::optional<Signature> signatureOf(const QString &line)
{
    QStringList fields;
    if (bas_cvFunctions::splitText(fields, line, QStringLiteral("::")) < 5)
        return std::nullopt;
    Signature s;
    s.exe = fields[1];
    s.product = fields[2];
    if (s.exe.isEmpty() || s.exe.size() > KeyLength || s.product.size() > ProductLength)
        return std::nullopt;
    const std::optional<bool> protect = flagOf(fields[3]);
    const std::optional<bool> ignore = flagOf(fields[4]);
    const std::optional<bool> overrideProduct = flagOf(fields[5]);
    if (!protect || !ignore || !overrideProduct)
        return std::nullopt;
    s.protect = *protect;
    s.ignore = *ignore;
    s.overrideProduct = *overrideProduct;
    return s;
}

}

SignatureFile readSignatureFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw db::Error(53, QStringLiteral("File not found: %1").arg(path));
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw db::Error(75, QStringLiteral("Path/File access error: %1").arg(path));

    QStringDecoder decoder(bas_cvFunctions::AnsiCodePage);
    const QString text = decoder(bytes);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n?"));
    QStringList lines = text.split(lineEnd);
    // A line end closes the line before it; after the file's last one nothing follows.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();

    SignatureFile result;
    QSet<QString> keys;
    // The header and the file's last line are no signature lines.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        ++result.lines;
        std::optional<Signature> s = signatureOf(lines[i]);
        if (!s || keys.contains(db::lowerText(s->exe))) {
            ++result.skipped;
            continue;
        }
        keys.insert(db::lowerText(s->exe));
        s->line = result.lines;
        result.signatures.append(*s);
    }
    return result;
}

SignatureImport replaceUnprotectedSignatures(db::Connection &connection, const QList<Signature> &signatures,
                                             const std::function<void(int linesDone)> &progress)
{
    using bas_cvFunctions::fixQuotes;
    const db::Dialect &d = connection.dialect();
    SignatureImport result;
    db::Transaction transaction(connection);
    connection.execute(QStringLiteral("DELETE From DetectableSoftware WHERE (dsProtect IN(0))"));

    // What is left are the protected signatures, which the file does not replace.
    QSet<QString> protectedKeys;
    {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT dsEXE FROM DetectableSoftware"), connection, db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext())
            protectedKeys.insert(db::lowerText(rs.value(QStringLiteral("dsEXE")).toString()));
    }

    for (const Signature &s : signatures) {
        if (protectedKeys.contains(db::lowerText(s.exe))) {
            ++result.skipped;
        } else {
            const QString product = s.product.isEmpty()
                                        ? QStringLiteral("Null")
                                        : QLatin1Char('\'') + fixQuotes(s.product) + QLatin1Char('\'');
            connection.execute(
                QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsProtect, dsIgnore, dsOverride, "
                               "dsFlag) VALUES ('")
                + fixQuotes(s.exe) + QStringLiteral("',") + product + QLatin1Char(',') + d.flagLiteral(s.protect)
                + QLatin1Char(',') + d.flagLiteral(s.ignore) + QLatin1Char(',') + d.flagLiteral(s.overrideProduct)
                + QLatin1Char(',') + d.flagLiteral(false) + QLatin1Char(')'));
            ++result.imported;
        }
        if (progress)
            progress(s.line);
    }
    // Nothing to put in place of the unprotected signatures: they stay.
    if (result.imported > 0)
        transaction.commit();
    return result;
}

}
