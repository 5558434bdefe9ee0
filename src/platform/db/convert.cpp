#include "engine.h"

#include <QDateTime>
#include <QHash>
#include <charconv>
#include <cmath>

namespace db::detail {

namespace {

bool digits(const char *p, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

QString firstWord(const QString &sql)
{
    const QString t = sql.trimmed();
    int end = 0;
    while (end < t.size() && t.at(end).isLetter())
        ++end;
    return t.left(end).toUpper();
}

// The word that says what a statement does: its first word, or for one that begins
// with WITH, the first of SELECT, VALUES, INSERT, UPDATE and DELETE standing outside
// the parentheses and quotes of its common table expressions.
QString statementVerb(const QString &sql)
{
    const QString first = firstWord(sql);
    if (first != QLatin1String("WITH"))
        return first;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(c, i + 1);
            if (close < 0)
                break;
            i = close + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (c.isLetter()) {
            qsizetype end = i;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            const QString word = sql.mid(i, end - i).toUpper();
            if (depth == 0
                && (word == QLatin1String("SELECT") || word == QLatin1String("VALUES") || word == QLatin1String("INSERT")
                    || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")))
                return word;
            i = end;
        } else {
            ++i;
        }
    }
    return first;
}

}

// Local wall-clock time. Working out the zone's offset is slow (the C library
// looks at the zone file each time), so it is done once per hour of a date and the
// value carries the offset it had then.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    static thread_local QHash<qint64, int> offsets;
    const qint64 key = date.toJulianDay() * 24 + time.hour();
    auto it = offsets.constFind(key);
    if (it == offsets.constEnd()) {
        if (offsets.size() > 200000)
            offsets.clear();
        it = offsets.insert(key, QDateTime(date, QTime(time.hour(), 0)).offsetFromUtc());
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, *it);
}


// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and either with fractions of a second,
// the forms both engines write; anything else goes through Qt's ISO parser.
bool parseDateParts(const char *p, int n, QDate &date, QTime &time)
{
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (n >= 10 && p[4] == '-' && p[7] == '-' && digits(p, 4, y) && digits(p + 5, 2, mo) && digits(p + 8, 2, d)) {
        if (n >= 19 && (p[10] == ' ' || p[10] == 'T') && p[13] == ':' && p[16] == ':' && digits(p + 11, 2, h)
            && digits(p + 14, 2, mi) && digits(p + 17, 2, s)) {
            int ms = 0;
            if (n > 20 && p[19] == '.') {
                int scale = 100;
                for (int i = 20; i < n && i < 23 && p[i] >= '0' && p[i] <= '9'; ++i, scale /= 10)
                    ms += (p[i] - '0') * scale;
            }
            date = QDate(y, mo, d);
            time = QTime(h, mi, s, ms);
            return date.isValid() && time.isValid();
        }
        if (n == 10) {
            date = QDate(y, mo, d);
            time = QTime(0, 0);
            return date.isValid();
        }
    }
    return false;
}

QDateTime parseDateTime(const char *p, int n)
{
    QDate date;
    QTime time;
    if (parseDateParts(p, n, date, time))
        return localDateTime(date, time);
    return QDateTime::fromString(QString::fromUtf8(p, n), Qt::ISODate);
}

QVariant fromText(const char *p, int n, int adoType)
{
    switch (adoType) {
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar:
        return variantOf(QString::fromUtf8(p, n));
    case adType::Integer: {
        qint64 v = 0;
        if (std::from_chars(p, p + n, v).ec == std::errc())
            return fromInteger(v, adoType);
        break;
    }
    case adType::Double:
    case adType::Currency: {
        double v = 0;
        if (std::from_chars(p, p + n, v).ec == std::errc())
            return v;
        break;
    }
    case adType::Boolean:
        if (n == 1 && (p[0] == 't' || p[0] == 'f'))
            return p[0] == 't';
        {
            qint64 v = 0;
            if (std::from_chars(p, p + n, v).ec == std::errc())
                return v != 0;
        }
        break;
    case adType::Date:
    case adType::DBTimeStamp: {
        QDateTime dt = parseDateTime(p, n);
        if (dt.isValid())
            return variantOf(std::move(dt));
        break;
    }
    case adType::LongVarBinary:
        return QByteArray(p, n);
    default:
        break;
    }
    // A value the column's type cannot hold is shown as it is stored.
    return QString::fromUtf8(p, n);
}

QVariant fromInteger(qint64 v, int adoType)
{
    switch (adoType) {
    case adType::Boolean: return v != 0;
    case adType::Double:
    case adType::Currency: return double(v);
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar: return QString::number(v);
    default: break;
    }
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return int(v);
    return v;
}

QVariant fromReal(double v, int adoType)
{
    switch (adoType) {
    case adType::Boolean: return v != 0;
    case adType::Integer: return fromInteger(qint64(v), adoType);
    // Money has four decimals. The file keeps it as a binary fraction, so a sum
    // worked out in SQL (0.1 + 0.2) is read back as the amount it stands for, as the
    // server's fixed-point column gives it.
    case adType::Currency: return std::round(v * 10000.0) / 10000.0;
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar: return QString::number(v, 'g', 15);
    default: return v;
    }
}

bool isDdl(const QString &sql)
{
    const QString w = firstWord(sql);
    return w == QLatin1String("CREATE") || w == QLatin1String("ALTER") || w == QLatin1String("DROP");
}

bool isQuery(const QString &sql)
{
    const QString w = statementVerb(sql);
    return w == QLatin1String("SELECT") || w == QLatin1String("VALUES");
}

bool isDml(const QString &sql)
{
    const QString w = statementVerb(sql);
    return w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE");
}

}
