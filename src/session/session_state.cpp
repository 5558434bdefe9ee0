/*
 * Converts between stored values and the session's texts, with no dependence on the user's locale.
 */
#include "session_state.h"

#include "bas_cvFunctions.h"

#include <QLocale>

bool SessionState::flag(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double n = t.toDouble(&ok);
    // "-1" and "2" are true; "0", an empty text and words other than "True" are false.
    return ok && n != 0;
}

QString SessionState::valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    default:
        // An invalid variant ends here as a null text, the mark of a field not yet set.
        return value.toString();
    }
}

std::optional<double> SessionState::number(const QString &text)
{
    return bas_cvFunctions::toNumber(text, QLocale::c());
}
