#include "bas_cvcrypt.h"

#include "error.h"
#include "types.h"

#include <QRandomGenerator>

namespace bas_cvcrypt {

namespace {

constexpr int groupLength = 3;
constexpr int highestOffset = 100;
constexpr int highestCode = 255;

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
    QString stored;
    stored.reserve((text.size() + 1) * groupLength);
    for (const QChar c : text) {
        if (c.unicode() > highestCode)
            invalidArgument();
        stored += threeDigits(c.unicode() + offset);
    }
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
    QString password;
    // A shorter last group is taken as it stands.
    for (qsizetype i = 0; i < body.size(); i += groupLength) {
        const int code = body.mid(i, groupLength).toInt() - offset;
        if (code < 0 || code > highestCode)
            return std::nullopt;
        password += QChar(char16_t(code));
    }
    return password;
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
