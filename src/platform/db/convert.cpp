#include "engine.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace db::detail {

namespace {

// N decimal digits; a template, so that each use is a short run of steps in place.
template <int N>
bool digits(const char *p, int &out)
{
    int v = 0;
    for (int i = 0; i < N; ++i) {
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
        m_endDay = QDate(m_lastYear + 1, 1, 1).toJulianDay();
        // Local time as the rest of the program reads it comes from the C library;
        // should Qt's reading of the zone differ from it, the steps are not used.
        const QDate today = QDate::currentDate();
        for (const QDate &d : {today, QDate(today.year(), 1, 15), QDate(today.year(), 7, 15), QDate(1990, 1, 15),
                               QDate(1990, 7, 15)}) {
            if (covers(d.toJulianDay()) && stepOffset(d) != QDateTime(d, noon).offsetFromUtc()) {
                m_steps.clear();
                return;
            }
        }
    }

    // Whether the steps hold the offsets of a day, by its Julian day.
    bool covers(qint64 julianDay) const
    {
        return !m_steps.empty() && julianDay >= FirstDay && julianDay < m_endDay;
    }

    int offsetAt(qint64 wall) const
    {
        const auto after = std::upper_bound(m_steps.begin(), m_steps.end(), wall,
                                             [](qint64 w, const Step &s) { return w < s.begins; });
        return std::prev(after)->offset;
    }

    static qint64 wallSeconds(qint64 julianDay, int msecs)
    {
        constexpr qint64 UnixEpochJulianDay = 2440588;
        return (julianDay - UnixEpochJulianDay) * 86400 + msecs / 1000;
    }
    static qint64 wallSeconds(const QDate &date, const QTime &time)
    {
        return wallSeconds(date.toJulianDay(), time.msecsSinceStartOfDay());
    }

private:
    static constexpr int FirstYear = 1900;
    static constexpr int LastYear = 2100;
    static constexpr qint64 FirstDay = 2415021; // 1900-01-01
    struct Step {
        qint64 begins; // wall-clock seconds since 1970-01-01 00:00
        int offset;
    };
    std::vector<Step> m_steps; // none when the zone could not be read
    int m_lastYear = FirstYear - 1;
    qint64 m_endDay = FirstDay; // the day after the last the steps cover
};

}

// Local wall-clock time, carrying the offset the zone has at that time.
QDateTime localDateTime(qint64 julianDay, int msecs)
{
    static const ZoneSteps steps;
    if (steps.covers(julianDay)) {
        // Made from its instant, which the steps give at once: a date-time made from
        // a date and a time works that out again.
        const qint64 wall = ZoneSteps::wallSeconds(julianDay, msecs);
        const int offset = steps.offsetAt(wall);
        return QDateTime::fromMSecsSinceEpoch((wall - offset) * 1000 + msecs % 1000, Qt::OffsetFromUTC, offset);
    }
    // Years the steps do not cover: the C library, once per hour of a date.
    const QDate date = QDate::fromJulianDay(julianDay);
    const QTime time = QTime::fromMSecsSinceStartOfDay(msecs);
    static thread_local QHash<qint64, int> offsets;
    const qint64 key = julianDay * 24 + time.hour();
    auto it = offsets.constFind(key);
    if (it == offsets.constEnd()) {
        if (offsets.size() > 200000)
            offsets.clear();
        it = offsets.insert(key, QDateTime(date, QTime(time.hour(), 0)).offsetFromUtc());
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, *it);
}

QDateTime localDateTime(const QDate &date, const QTime &time)
{
    return localDateTime(date.toJulianDay(), time.msecsSinceStartOfDay());
}

namespace {

// The Julian day of a date of the proleptic Gregorian calendar, as QDate counts
// days; false for a date the calendar does not have (there is no year 0). Worked
// out here: every stored date goes through it, and QDate's own way takes several
// times as long.
bool julianDayOf(int y, int m, int d, qint64 &julianDay)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > Days[m - 1] + (m == 2 && leap))
        return false;
    // Days since 1970-01-01 by the civil calendar's algorithm, on March-based years.
    const int year = m <= 2 ? y - 1 : y;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    julianDay = qint64(era) * 146097 + dayOfEra - 719468 + 2440588;
    return true;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and either with fractions of a second, the
// forms both engines write, as a Julian day and milliseconds since midnight.
bool parseWallClock(const char *p, int n, qint64 &julianDay, int &msecs)
{
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (n < 10 || p[4] != '-' || p[7] != '-' || !digits<4>(p, y) || !digits<2>(p + 5, mo) || !digits<2>(p + 8, d))
        return false;
    int ms = 0;
    if (n >= 19 && (p[10] == ' ' || p[10] == 'T') && p[13] == ':' && p[16] == ':' && digits<2>(p + 11, h)
        && digits<2>(p + 14, mi) && digits<2>(p + 17, s)) {
        if (h > 23 || mi > 59 || s > 59)
            return false;
        if (n > 20 && p[19] == '.') {
            int scale = 100;
            for (int i = 20; i < n && i < 23 && p[i] >= '0' && p[i] <= '9'; ++i, scale /= 10)
                ms += (p[i] - '0') * scale;
        }
    } else if (n != 10) {
        return false;
    }
    msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms;
    return julianDayOf(y, mo, d, julianDay);
}

}

// Reads the forms both engines write; anything else goes through Qt's ISO parser.
bool parseDateParts(const char *p, int n, QDate &date, QTime &time)
{
    qint64 julianDay;
    int msecs;
    if (!parseWallClock(p, n, julianDay, msecs))
        return false;
    date = QDate::fromJulianDay(julianDay);
    time = QTime::fromMSecsSinceStartOfDay(msecs);
    return true;
}

QDateTime parseDateTime(const char *p, int n)
{
    qint64 julianDay;
    int msecs;
    if (parseWallClock(p, n, julianDay, msecs))
        return localDateTime(julianDay, msecs);
    return QDateTime::fromString(QString::fromUtf8(p, n), Qt::ISODate);
}

namespace {

// Decodes UTF-8 into `to`, which has room for `length` units; the number of units
// written, or -1 where the text holds what only Qt's decoder reads as Qt reads it.
// A byte-order mark goes to Qt too: whether it is kept is Qt's rule. plain tells
// whether every byte was ASCII.
//
// Runs of ASCII are widened many bytes at a time, up to the first byte that is not:
// the whole block is widened and written, ASCII or not, and the units past the run
// are written again by what follows. No more units are written than bytes are read,
// so a block always fits.
qsizetype decodeUtf8(const char *data, qsizetype length, char16_t *to, bool &plain)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *const end = s + length;
    char16_t *o = to;
    plain = true;
    while (s < end) {
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        while (end - s >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned high = unsigned(_mm_movemask_epi8(bytes));
            const int run = high ? std::countr_zero(high) : 16;
            s += run;
            o += run;
            if (high)
                goto multiByte;
        }
#endif
        while (end - s >= 8) {
            // Through a copy of its own, which the units cannot overlap: the compiler
            // then widens the eight bytes in a few vector instructions.
            unsigned char bytes[8];
            memcpy(bytes, s, 8);
            for (int i = 0; i < 8; ++i)
                o[i] = bytes[i];
            const quint64 high = qFromLittleEndian<quint64>(bytes) & 0x8080808080808080ULL;
            const int run = high ? std::countr_zero(high) / 8 : 8;
            s += run;
            o += run;
            if (high)
                goto multiByte;
        }
        // Fewer than eight bytes left: one at a time.
        while (s < end && *s < 0x80)
            *o++ = char16_t(*s++);
        if (s == end)
            break;
    multiByte:
        plain = false;
        {
            const unsigned c = *s;
            // Leaders 0xC0 and 0xC1 only begin overlong forms.
            if (c >= 0xC2 && c <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
                *o++ = char16_t((c & 0x1F) << 6 | (s[1] & 0x3F));
                s += 2;
                continue;
            }
            if (c >= 0xE0 && c <= 0xEF && end - s >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
                const unsigned u = (c & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F);
                // Not overlong, not a surrogate, not a byte-order mark.
                if (u >= 0x800 && (u < 0xD800 || u > 0xDFFF) && u != 0xFEFF) {
                    *o++ = char16_t(u);
                    s += 3;
                    continue;
                }
            }
        }
        return -1;
    }
    return o - to;
}

}

QString textOf(const char *data, int length)
{
    // Decoded straight into a string of one unit per byte, then cut to the units
    // written: cutting keeps the allocation, so a text with accented letters holds
    // a few units more than it shows, and is made with one allocation and no copy.
    QString out(length, Qt::Uninitialized);
    if (length == 0)
        return out; // empty, not Null; asking for its data would allocate
    bool plain;
    const qsizetype n = decodeUtf8(data, length, reinterpret_cast<char16_t *>(out.data()), plain);
    if (n < 0)
        return QString::fromUtf8(data, length);
    if (n < length) {
        // What truncate does to a string of its own, without its checks, which cost
        // as much as the decoding of a short text.
        out.data_ptr().size = n;
        out.data_ptr().data()[n] = u'\0';
    }
    return out;
}

bool appendUtf8(QString &out, const char *data, int length)
{
    const qsizetype start = out.size();
    out.resize(start + length);
    bool plain;
    const qsizetype n = decodeUtf8(data, length, reinterpret_cast<char16_t *>(out.data()) + start, plain);
    if (n < 0) {
        out.truncate(start);
        out += QString::fromUtf8(data, length);
        return false;
    }
    if (n < length)
        out.truncate(start + n);
    return plain;
}

QVariant fromText(const char *p, int n, int adoType)
{
    switch (adoType) {
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar:
        return variantOf(textOf(p, n));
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
    case adType::Integer: {
        // The file's whole-number fields may hold any number: one that no whole number
        // holds (beyond 2^63, infinite or NaN) is read as itself.
        constexpr double Limit = 9223372036854775808.0;
        if (v >= -Limit && v < Limit)
            return fromInteger(qint64(v), adoType);
        return v;
    }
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
