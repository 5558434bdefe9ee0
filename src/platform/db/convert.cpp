#include "engine.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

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

namespace {

// The offsets from UTC of the system's zone as steps of wall-clock time, read once
// from the zone's transitions: each step's offset holds from the wall-clock time at
// which it begins until the next step begins. A wall-clock time that occurs twice
// (the clocks put back) takes the earlier offset, as the C library gives it; one
// that never occurs (the clocks put forward) keeps the offset before, and shows as
// written either way. Asking the C library instead costs a look at the zone file for
// every value (mktime reads it again each time), which was most of the time a fresh
// process took to read dates.
class ZoneSteps {
public:
    ZoneSteps()
    {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid())
            return;
        const QDateTime from(QDate(FirstYear, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(LastYear + 1, 1, 1), QTime(0, 0), Qt::UTC);
        m_steps.push_back({std::numeric_limits<qint64>::min(), zone.offsetFromUtc(from)});
        for (const QTimeZone::OffsetData &t : zone.transitions(from, to)) {
            const int before = m_steps.back().offset;
            if (t.offsetFromUtc == before)
                continue;
            m_steps.push_back({t.atUtc.toSecsSinceEpoch() + std::max(before, t.offsetFromUtc), t.offsetFromUtc});
            m_lastYear = t.atUtc.date().year();
        }
        const QTime noon(12, 0);
        const auto stepOffset = [this, noon](const QDate &d) { return offsetAt(wallSeconds(d, noon)); };
        // The zone's list of transitions may end before its rule for later years
        // does: the steps then cover only the years they list.
        const auto ruleAgrees = [&](const QDate &d) {
            return zone.offsetFromUtc(QDateTime(d, noon, Qt::OffsetFromUTC, stepOffset(d))) == stepOffset(d);
        };
        if (ruleAgrees(QDate(LastYear, 1, 15)) && ruleAgrees(QDate(LastYear, 7, 15)))
            m_lastYear = LastYear;
        // Local time as the rest of the program reads it comes from the C library;
        // should Qt's reading of the zone differ from it, the steps are not used.
        const QDate today = QDate::currentDate();
        for (const QDate &d : {today, QDate(today.year(), 1, 15), QDate(today.year(), 7, 15), QDate(1990, 1, 15),
                               QDate(1990, 7, 15)}) {
            if (covers(d) && stepOffset(d) != QDateTime(d, noon).offsetFromUtc()) {
                m_steps.clear();
                return;
            }
        }
    }

    bool covers(const QDate &date) const
    {
        return !m_steps.empty() && date.year() >= FirstYear && date.year() <= m_lastYear;
    }

    int offsetAt(qint64 wall) const
    {
        const auto after = std::upper_bound(m_steps.begin(), m_steps.end(), wall,
                                             [](qint64 w, const Step &s) { return w < s.begins; });
        return std::prev(after)->offset;
    }

    static qint64 wallSeconds(const QDate &date, const QTime &time)
    {
        constexpr qint64 UnixEpochJulianDay = 2440588;
        return (date.toJulianDay() - UnixEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
    }

private:
    static constexpr int FirstYear = 1900;
    static constexpr int LastYear = 2100;
    struct Step {
        qint64 begins; // wall-clock seconds since 1970-01-01 00:00
        int offset;
    };
    std::vector<Step> m_steps; // none when the zone could not be read
    int m_lastYear = FirstYear - 1;
};

}

// Local wall-clock time, carrying the offset the zone has at that time.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    static const ZoneSteps steps;
    if (steps.covers(date)) {
        // Made from its instant, which the steps give at once: a date-time made from
        // a date and a time works that out again.
        const qint64 wall = ZoneSteps::wallSeconds(date, time);
        const int offset = steps.offsetAt(wall);
        return QDateTime::fromMSecsSinceEpoch((wall - offset) * 1000 + time.msec(), Qt::OffsetFromUTC, offset);
    }
    // Years the steps do not cover: the C library, once per hour of a date.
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
