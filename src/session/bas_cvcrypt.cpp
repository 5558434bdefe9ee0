#include "bas_cvcrypt.h"

#include "bas_cvFunctions.h"
#include "error.h"
#include "types.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

namespace bas_cvcrypt {

namespace {

constexpr int groupLength = 3;
constexpr int highestOffset = 100;
constexpr int highestCode = 255;

// The code page of the stored form: Windows-1252, the ANSI code page of Western
// European workstations, which holds "€" and the typographic signs where Latin-1 has
// control characters. Qt's converter (backed by ICU) reads and writes it.
constexpr const char *CodePage = bas_cvFunctions::AnsiCodePage;

// The code-page byte of each character; nothing when one has no code there.
std::optional<QByteArray> codePageBytes(const QString &text)
{
    QStringEncoder encoder(CodePage);
    const QByteArray bytes = encoder(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

[[noreturn]] void invalidArgument()
{
    throw db::Error(5, QStringLiteral("Invalid procedure call or argument"));
}

QString threeDigits(int number)
{
    return QStringLiteral("%1").arg(number, groupLength, 10, QLatin1Char('0'));
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

}

QVariant scramblePassword(const QVariant &password)
{
    return scramblePassword(password, int(QRandomGenerator::global()->bounded(1, highestOffset + 1)));
}

QVariant scramblePassword(const QVariant &password, int offset)
{
    if (offset < 1 || offset > highestOffset)
        invalidArgument();
    if (db::isNull(password))
        return {};
    const QString text = password.toString();
    if (text.isEmpty())
        return {};
    const std::optional<QByteArray> codes = codePageBytes(text);
    if (!codes)
        invalidArgument();
    QString stored;
    stored.reserve((codes->size() + 1) * groupLength);
    for (const char code : *codes)
        stored += threeDigits(int(static_cast<unsigned char>(code)) + offset);
    stored += threeDigits(offset);
    return stored;
}

std::optional<QString> unscramblePassword(const QVariant &stored)
{
    const QString form = db::isNull(stored) ? QString() : stored.toString();
    if (form.isEmpty())
        return QString();
    // The shortest form the scrambling writes holds one character and the offset; a bare
    // offset would read as the empty password and let an empty password box through.
    if (form.size() <= groupLength || !allDigits(form))
        return std::nullopt;
    const int offset = form.right(groupLength).toInt();
    const QString body = form.left(form.size() - groupLength);
    QByteArray codes;
    // A shorter last group is taken as it stands.
    for (qsizetype i = 0; i < body.size(); i += groupLength) {
        const int code = body.mid(i, groupLength).toInt() - offset;
        if (code < 0 || code > highestCode)
            return std::nullopt;
        codes += char(code);
    }
    QStringDecoder decoder(CodePage);
    return QString(decoder(codes));
}

std::optional<QString> unstorableCharacter(const QString &password)
{
    for (qsizetype i = 0; i < password.size();) {
        const qsizetype length = password[i].isHighSurrogate() && i + 1 < password.size() ? 2 : 1;
        const QString character = password.mid(i, length);
        if (!codePageBytes(character))
            return character;
        i += length;
    }
    return std::nullopt;
}

QString unstorableCharacterMessage(const QString &character)
{
    return QStringLiteral("The character \"%1\" cannot be used in a password. A password may hold the letters, digits "
                          "and signs of the Western European character set (Windows-1252).")
        .arg(character);
}

bool passwordMatches(const QString &typed, const QVariant &stored)
{
    const std::optional<QString> password = unscramblePassword(stored);
    if (!password)
        return false;
    if (password->isEmpty())
        return typed.isEmpty();
    return typed.compare(*password, Qt::CaseInsensitive) == 0;
}

}
