/*
 * Builds the same generated computers in a SQLite file or a PostgreSQL database, then times
 * reading them through the engine's own C API against reading them through db::Recordset. A
 * Backend names its target twice: createComputers makes the tables and runs ANALYZE over the
 * db::Connection, and loads the rows through the raw form. openRaw picks the reader that turns
 * columns into PlainValues, which checkSameValues holds against a Recordset on the same statement.
 * alternate takes the two timings in turns, and Spread, Paired and Table reduce and print them.
 * For figures from new processes, runFresh starts this executable again and reads what printFigure
 * wrote to standard output.
 */
#include "bench_support.h"

#include "connection.h"
#include "recordset.h"
#include "schema.h"
#include "text_case.h"

#include <QDateTime>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <malloc.h>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

// Both kinds of timed read end by storing their running total here. A store to a volatile cannot
// be optimised away, so the work that feeds the total has to be done.
volatile std::uint64_t sink;

void fail(const std::string &what)
{
    throw std::runtime_error(what);
}

// ---- The generated data ----

// A small, fast generator with a fixed seed: every run and both engines get the
// same rows.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The state only steps by a fixed odd constant, so it passes through all 2^64 values before it
    // repeats; the shifts and multiplications then scatter its bits. Unsigned overflow wraps by
    // definition, so the sequence depends on the seed alone.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. The remainder is taken unsigned, so it cannot be negative; n must be above
    // zero.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    template <size_t N>
    const char *pick(const char *const (&from)[N])
    {
        return from[below(int(N))];
    }

private:
    std::uint64_t m_state;
};

const char *const Places[] = {"Zürich", "Göteborg", "Kraków", "Århus", "Sète", "Łódź", "Málaga", "Brünn",
                              "Île-Verte", "Ærøskøbing", "Besançon", "Tromsø", "Hérouville", "Plzeň"};
const char *const FirstNames[] = {"Jérôme", "Zoë", "Søren", "Łukasz", "Inés", "François", "Björn", "Agnès",
                                  "Ümit", "Renée", "Håkon", "Cécile", "Dvořák", "Noémie", "José", "Anaïs"};
const char *const LastNames[] = {"Lefèvre", "Ångström", "Müller", "Nørgaard", "Peña", "Wałęsa", "Dubé",
                                 "Šimůnek", "Gómez", "Brontë", "Kolář", "Østergaard", "Lévêque", "Çelik"};
const char *const Makers[] = {"Société Générale Infor.", "Müller & Söhne GmbH", "Électronique Dupré", "Nørgaard Systems",
                              "Åkesson Datorer AB", "Hewlett-Packard", "Dell", "Lenovo", "Fujitsu Siemens",
                              "Comércio Técnico Lda"};
const char *const Locations[] = {"Bât. A – 3", "Étage 2", "Salle Ørsted", "Büro 12", "Señorío 4", "Lab Ψ",
                                 "Hall Ålborg", "Kölner Str. 9", "Dépôt Nord", "Sala Niño", "Raum Übung",
                                 "Pièce 101"};

// Lowercase of the ASCII letters only: enough for a user id, and the accented
// letters stay as they are.
std::string lowered(const char *text)
{
    std::string s(text);
    // Works byte by byte on UTF-8: the bytes of an accented letter are all 0x80 or above, so none
    // falls between 'A' and 'Z' and no letter is split.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// At most `width` characters of UTF-8 text (the schema's widths count characters).
std::string leftChars(const std::string &text, int width)
{
    size_t at = 0;
    // Each turn takes one lead byte and then its continuation bytes (those of the form 10xxxxxx),
    // so a cut cannot land inside a letter. "Łódź" at width 2 goes from 0 to 2 to 4 and gives
    // "Łó", four bytes. Text shorter than the width comes back whole.
    for (int chars = 0; at < text.size() && chars < width; ++chars) {
        ++at;
        while (at < text.size() && (quint8(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

// One computer: ten values in the order of ComputerColumns, as text in the form both
// engines take in (ISO dates, C-locale numbers); nothing for a Null. About one value
// in ten is Null, the key never.
using GeneratedRow = std::array<std::optional<std::string>, 10>;

// Takes the same number of draws from r for each row, whatever comes out, because the Nulls are
// decided after the values are drawn. A draw added, removed or moved changes this row and all that
// follow it.
GeneratedRow generate(long n, Random &r)
{
    GeneratedRow row;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "PC-%07ld", n);
    row[0] = buffer;
    std::snprintf(buffer, sizeof buffer, "%s-%04d", r.pick(Places), r.below(10000));
    row[1] = leftChars(buffer, 15);
    std::snprintf(buffer, sizeof buffer, "%s.%s%02d", lowered(r.pick(FirstNames)).c_str(),
                  lowered(r.pick(LastNames)).c_str(), r.below(100));
    row[2] = leftChars(buffer, 25);
    const std::string longName = std::string(r.pick(FirstNames)) + ' ' + r.pick(LastNames) + " – " + r.pick(Places)
                                 + ' ' + r.pick(LastNames) + ' ' + std::to_string(r.below(1000));
    // The cut falls at 30 to 35 characters, the last being the width of the model column.
    row[3] = leftChars(longName, 30 + r.below(6));
    row[4] = r.pick(Makers);
    row[5] = r.pick(Locations);
    row[6] = std::to_string(512 * (1 + r.below(64)));
    std::snprintf(buffer, sizeof buffer, "%d.%02d", 50 + r.below(4000), r.below(100));
    row[7] = buffer;
    // A set flag is -1, not 1, which is why checkSameValues compares truth rather than number when
    // the Recordset gives a Boolean.
    row[8] = r.below(2) ? "-1" : "0";
    // Days stop at 28, so each date exists in its month, February included; the years run from
    // 1995 to 2024.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", 1995 + r.below(30), 1 + r.below(12),
                  1 + r.below(28), r.below(24), r.below(60), r.below(60));
    row[9] = buffer;
    for (size_t i = 1; i < row.size(); ++i)
        if (r.below(10) == 0)
            row[i].reset();
    return row;
}

// The file opened as the data layer opens it: without the mutex of SQLite's
// serialized mode, foreign keys on, and the NOCASE collation the file's text columns
// and indexes are declared with, which lowers every letter as the server does. The
// collation is the data's rule, not the layer's work: a plain program reading this
// file in the same order needs it too.
sqlite3 *openSqlite(const std::string &path)
{
    sqlite3 *db = nullptr;
    // Without the CREATE flag a missing file is an error instead of a new empty database. With
    // NOMUTEX SQLite does no locking on the handle, so only one thread at a time may use it. The
    // caller owns the handle and closes it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail("cannot open " + path);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    const auto noCase = [](void *, int na, const void *a, int nb, const void *b) {
        return db::detail::compareUtf8Text(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
    };
    // A collation belongs to the connection, not to the file, so it is registered at each open,
    // before any statement runs. Under this name it replaces SQLite's built-in NOCASE, which folds
    // ASCII letters only; an index written in one order and searched in another would miss rows.
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, noCase, nullptr);
    return db;
}

void fillSqlite(const std::string &path, long rows)
{
    sqlite3 *db = openSqlite(path);
    std::string sql = "INSERT INTO Computer (";
    // The last column is known by its pointer, not its text: only that element equals
    // ComputerColumns[9], and it closes the list and adds the ten placeholders instead of a comma.
    for (const char *c : ComputerColumns)
        sql += std::string(c) + (c == ComputerColumns[9] ? ") VALUES (?,?,?,?,?,?,?,?,?,?)" : ", ");
    // One transaction around all the inserts; otherwise each row would be committed, and synced to
    // disk, on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    // The seed must stay the same as in fillPostgres: it is what makes row n equal in both
    // engines.
    Random r(20030714);
    for (long n = 1; n <= rows; ++n) {
        const GeneratedRow row = generate(n, r);
        for (int i = 0; i < 10; ++i) {
            // Column 6 (RAM) and column 8 (the lease flag) are bound as integers and column 7 (the
            // value) as a double, so that SQLite gets numbers and not their text. Parameters count
            // from 1, hence i + 1.
            const auto &v = row[size_t(i)];
            if (!v)
                sqlite3_bind_null(st, i + 1);
            else if (i == 6 || i == 8)
                sqlite3_bind_int64(st, i + 1, std::stoll(*v));
            else if (i == 7)
                sqlite3_bind_double(st, i + 1, std::stod(*v));
            else
                sqlite3_bind_text(st, i + 1, v->c_str(), int(v->size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            fail(std::string("insert: ") + sqlite3_errmsg(db));
        // Makes the statement ready to run again. Reset keeps the old bindings, but the loop above
        // binds all ten anew, Nulls included, so nothing carries over from the row before.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void fillPostgres(const std::string &conninfo, long rows)
{
    PGconn *pg = PQconnectdb(conninfo.c_str());
    if (PQstatus(pg) != CONNECTION_OK)
        fail(PQerrorMessage(pg));
    std::string sql = "COPY Computer (";
    for (const char *c : ComputerColumns)
        sql += std::string(c) + (c == ComputerColumns[9] ? ") FROM STDIN" : ", ");
    // The generated texts are UTF-8, so the server has to be told before COPY starts to read them.
    PQclear(PQexec(pg, "SET client_encoding TO 'UTF8'"));
    PGresult *res = PQexec(pg, sql.c_str());
    if (PQresultStatus(res) != PGRES_COPY_IN)
        fail(PQerrorMessage(pg));
    PQclear(res);
    Random r(20030714);
    std::string chunk;
    for (long n = 1; n <= rows; ++n) {
        const GeneratedRow row = generate(n, r);
        for (size_t i = 0; i < row.size(); ++i) {
            // COPY's text format: a tab between values, a newline after the row, and \N for Null,
            // which keeps a Null apart from an empty text.
            chunk += row[i] ? *row[i] : std::string("\\N"); // the texts hold no tab, newline or backslash
            chunk += i + 1 < row.size() ? '\t' : '\n';
        }
        // Rows are gathered until the chunk passes 1 MiB, which saves a libpq call per row; the
        // test for the last row sends what remains.
        if (chunk.size() > (1 << 20) || n == rows) {
            PQputCopyData(pg, chunk.data(), int(chunk.size()));
            chunk.clear();
        }
    }
    // Ends the data and lets the server finish. A value it refuses shows up only in the result
    // fetched next, which covers the whole COPY.
    PQputCopyEnd(pg, nullptr);
    res = PQgetResult(pg);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        fail(PQerrorMessage(pg));
    PQclear(res);
    PQfinish(pg);
}

// ---- The raw read ----

std::uint64_t consume(const PlainValue &v)
{
    switch (v.kind) {
    case PlainValue::Null: return 1;
    case PlainValue::Text: return v.text.size() + std::uint64_t(v.qtext.size()); // one of them is empty
    case PlainValue::Integer: return std::uint64_t(v.integer);
    case PlainValue::Real: return std::uint64_t(v.real);
    case PlainValue::Date: return std::uint64_t(v.date.day + v.date.second);
    }
    return 0;
}

// assign can use the buffer v.text already has, since the readers keep one set of PlainValues for
// all rows, while fromUtf8 makes a new QString each time. A reader keeps one form throughout, so
// the other member stays empty, and consume and checkSameValues can simply add the two.
void holdText(PlainValue &v, const char *p, int n, TextForm form)
{
    if (form == TextForm::QStringEach)
        v.qtext = QString::fromUtf8(p, n);
    else
        v.text.assign(p, size_t(n));
}

// Expects n decimal digits and does not check them: "12" gives 1, then 1 * 10 + 2 = 12.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "YYYY-MM-DD HH:MM:SS", or its date alone.
void parseIsoDate(const char *p, int n, PlainDate &d)
{
    // Cleared first because the same PlainDate serves row after row: a text under 10 characters
    // leaves all zeros, and one of 10 to 18 leaves the time at midnight. In "2003-07-14 09:05:00"
    // the month is at offset 5, the day at 8 and the hour at 11.
    d = PlainDate();
    if (n < 10)
        return;
    d.year = digits(p, 4);
    d.month = digits(p + 5, 2);
    d.day = digits(p + 8, 2);
    if (n >= 19) {
        d.hour = digits(p + 11, 2);
        d.minute = digits(p + 14, 2);
        d.second = digits(p + 17, 2);
    }
}

class SqliteReader final : public RawReader {
public:
    SqliteReader(const std::string &path, TextForm texts) : m_db(openSqlite(path)), m_texts(texts) {}
    ~SqliteReader() override { sqlite3_close(m_db); }

    long read(const std::string &sql, const RowSeen *each) override
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_db));
        const int columns = sqlite3_column_count(st);
        // Kinds are settled once per column, from the declared type, because SQLite's storage
        // class of a value cannot tell a date from any other text.
        std::vector<PlainValue::Kind> kinds;
        for (int c = 0; c < columns; ++c)
            kinds.push_back(kindOf(sqlite3_column_decltype(st, c)));
        std::vector<PlainValue> row(static_cast<size_t>(columns));
        std::uint64_t total = 0;
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // The one row buffer is overwritten for each row and only the member that belongs
                // to the kind is set. Under Null the previous row's value is still there, so go by
                // kind before reading a member, and copy what must outlive the callback.
                PlainValue &v = row[size_t(c)];
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    v.kind = PlainValue::Null;
                } else {
                    v.kind = kinds[size_t(c)];
                    switch (v.kind) {
                    case PlainValue::Integer: v.integer = sqlite3_column_int64(st, c); break;
                    case PlainValue::Real: v.real = sqlite3_column_double(st, c); break;
                    case PlainValue::Date:
                        parseIsoDate(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                     sqlite3_column_bytes(st, c), v.date);
                        break;
                    default:
                        holdText(v, reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c), m_texts);
                    }
                }
                total += consume(v);
            }
            if (each)
                (*each)(row);
            ++rows;
        }
        sqlite3_finalize(st);
        sink = total;
        return rows;
    }

private:
    // The column's declared type, as the program's schema writes it.
    static PlainValue::Kind kindOf(const char *declared)
    {
        // A column that is an expression has no declared type (a null pointer) and is read as
        // Text. Apart from BIT, which must match whole, parts of the name decide, so a length or
        // precision does no harm: "decimal(19,4)" is Real and "varchar(15)" is Text.
        std::string t = declared ? declared : "";
        std::transform(t.begin(), t.end(), t.begin(), [](char c) { return char(std::toupper(quint8(c))); });
        const auto has = [&t](const char *part) { return t.find(part) != std::string::npos; };
        if (has("INT") || t == "BIT")
            return PlainValue::Integer;
        if (has("FLOA") || has("REAL") || has("DOUB") || has("MONEY") || has("NUM") || has("DEC"))
            return PlainValue::Real;
        if (has("DATE") || has("TIME"))
            return PlainValue::Date;
        return PlainValue::Text;
    }

    sqlite3 *m_db = nullptr;
    TextForm m_texts;
};

// The server's binary integers are big-endian.
template <typename T>
T fromNetwork(const char *p)
{
    // Copied out because p may not be aligned for T. The swap is done on the unsigned type of the
    // same size and cast back, so the sign survives: FF FE read as int16 gives -2. The caller must
    // know that sizeof(T) bytes are there.
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (sizeof v == 2)
        return T(be16toh(std::uint16_t(v)));
    else if constexpr (sizeof v == 4)
        return T(be32toh(std::uint32_t(v)));
    else
        return T(be64toh(std::uint64_t(v)));
}

// The server's numeric in binary form: base-10000 digits with a weight and a sign.
double numericValue(const char *p, int n)
{
    if (n < 8)
        return 0;
    const int count = fromNetwork<std::int16_t>(p);
    const int weight = fromNetwork<std::int16_t>(p + 2);
    const int sign = fromNetwork<std::uint16_t>(p + 4);
    // The base-10000 digits as one whole number, scaled once.
    double value = 0;
    // The header takes 8 bytes, then come the digits; weight is the power of 10000 of the first
    // one. For 1234.56 the digits are 1234 and 5600 with weight 0: the whole number is 12345600,
    // the exponent 0 - 2 + 1 = -1, and 12345600 / 10000 = 1234.56. Scaling once rounds once, where
    // adding fractions digit by digit would round at each step.
    for (int i = 0; i < count; ++i)
        value = value * 10000.0 + double(fromNetwork<std::uint16_t>(p + 8 + 2 * i));
    const int exponent = weight - count + 1;
    static const double powers[] = {1e0, 1e4, 1e8, 1e12, 1e16};
    // Takes only e >= 0, since the caller divides for negative exponents. Up to 10000^4 the factor
    // comes from the table, and larger ones from std::pow.
    const auto power = [](int e) { return e < 5 ? powers[e] : std::pow(10000.0, e); };
    value = exponent >= 0 ? value * power(exponent) : value / power(-exponent);
    return sign == 0x4000 ? -value : value;
}

// Days since 1970-01-01 to a calendar date (the civil calendar's algorithm).
void civilFromDays(std::int64_t z, PlainDate &d)
{
    // Moves day 0 to 1 March of year 0, so that the leap day is the last day of a year and cannot
    // shift the months before it. The calendar repeats every 146097 days (400 years), and the
    // adjustment for negative z makes the division round down.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here, so 10 and 11 are January and February of the next calendar
    // year, which the last line adds. Day 0 (1970-01-01) gives era 4, year 369 of the era and day
    // 306 of that year; mp is 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d.day = int(doy - (153 * mp + 2) / 5 + 1);
    d.month = int(mp < 10 ? mp + 3 : mp - 9);
    d.year = int(yoe + era * 400 + (d.month <= 2));
}

// Microseconds since 2000-01-01, the server's timestamp.
void timestampDate(std::int64_t micros, PlainDate &d)
{
    constexpr std::int64_t Day = 86400000000LL;
    std::int64_t days = micros / Day, rest = micros % Day;
    // Division rounds towards zero, so a time before 2000 leaves a negative rest. One microsecond
    // before the start gives days 0 and rest -1, which becomes day -1 and 23:59:59 on 1999-12-31.
    if (rest < 0) {
        rest += Day;
        --days;
    }
    // 10957 is the number of days from 1970-01-01 to 2000-01-01: 30 years of 365 days and 7 leap
    // days.
    civilFromDays(days + 10957, d);
    const std::int64_t seconds = rest / 1000000;
    d.hour = int(seconds / 3600);
    d.minute = int(seconds / 60 % 60);
    d.second = int(seconds % 60);
}

class PostgresReader final : public RawReader {
public:
    PostgresReader(const std::string &conninfo, TextForm texts) : m_texts(texts)
    {
        m_conn = PQconnectdb(conninfo.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail(PQerrorMessage(m_conn));
        // holdText takes the bytes as UTF-8, so the session must be set before the first read.
        PQclear(PQexec(m_conn, "SET client_encoding TO 'UTF8'"));
        PQclear(PQexec(m_conn, "SET datestyle TO ISO, YMD"));
    }
    ~PostgresReader() override { PQfinish(m_conn); }

    long read(const std::string &sql, const RowSeen *each) override
    {
        // Binary results, as the data layer asks for them.
        PGresult *res = PQexecParams(m_conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        if (PQresultStatus(res) != PGRES_TUPLES_OK)
            fail(PQerrorMessage(m_conn));
        const int columns = PQnfields(res);
        std::vector<Oid> types;
        for (int c = 0; c < columns; ++c)
            types.push_back(PQftype(res, c));
        std::vector<PlainValue> row(static_cast<size_t>(columns));
        std::uint64_t total = 0;
        // PQexecParams returns with the complete result in memory, so the loops below only decode.
        // SqliteReader differs here: its engine produces each row as it is stepped.
        const int rows = PQntuples(res);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                PlainValue &v = row[size_t(c)];
                if (PQgetisnull(res, r, c)) {
                    v.kind = PlainValue::Null;
                } else {
                    // Points into res and is valid only until PQclear, so each case decodes or
                    // copies what it needs.
                    const char *p = PQgetvalue(res, r, c);
                    const int n = PQgetlength(res, r, c);
                    // The cases are the server's type numbers from PQftype, each with the decoder
                    // for that type's binary form. Text needs none, as its binary form is its
                    // bytes. A statement that returns another binary type needs a case of its own,
                    // because default takes the bytes as text.
                    switch (types[size_t(c)]) {
                    case 16: v.kind = PlainValue::Integer; v.integer = p[0] ? 1 : 0; break;
                    case 21: v.kind = PlainValue::Integer; v.integer = fromNetwork<std::int16_t>(p); break;
                    case 23: v.kind = PlainValue::Integer; v.integer = fromNetwork<std::int32_t>(p); break;
                    case 20: v.kind = PlainValue::Integer; v.integer = fromNetwork<std::int64_t>(p); break;
                    case 701: {
                        // The eight bytes are put in order as an integer and then copied bit for
                        // bit; converting the integer to double would give another number.
                        const std::uint64_t bits = fromNetwork<std::uint64_t>(p);
                        v.kind = PlainValue::Real;
                        std::memcpy(&v.real, &bits, 8);
                        break;
                    }
                    case 1700: v.kind = PlainValue::Real; v.real = numericValue(p, n); break;
                    case 1114: v.kind = PlainValue::Date; timestampDate(fromNetwork<std::int64_t>(p), v.date); break;
                    default: v.kind = PlainValue::Text; holdText(v, p, n, m_texts);
                    }
                }
                total += consume(v);
            }
            if (each)
                (*each)(row);
        }
        PQclear(res);
        sink = total;
        return rows;
    }

private:
    PGconn *m_conn = nullptr;
    TextForm m_texts;
};

}

// ---- Back-ends ----

const char *const ComputerColumns[10] = {"compTag", "compName", "compUserID", "compModel", "compManufacturer",
                                         "compLocation", "compRAM", "compValue", "compLease", "compMfgDate"};

// No row can meet the condition, so the statement costs the look-up of the table and its columns
// but reads no data.
QString warmUpStatement()
{
    return selectComputers() + QStringLiteral(" WHERE 1 = 0");
}

QString selectComputers()
{
    QStringList columns;
    for (const char *c : ComputerColumns)
        columns << QLatin1String(c);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Computer");
}

Backend sqliteBackend(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("CorvanBE.mdb"));
    QFile file(path);
    // Opening for writing creates the file, or empties one already there; SQLite takes a file of
    // zero bytes as an empty database. It closes when `file` goes out of scope, before anyone
    // opens the path.
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot create " + path.toStdString());
    return {Engine::Sqlite, QStringLiteral("provider=SQLite;Data Source=") + path, path.toStdString()};
}

// The admin connection must be to another database, since the server will not drop the one a
// session is in; FORCE ends other sessions still in it. The name goes into the SQL unquoted, where
// the server folds it to lower case, but into dbname as it is, so give a plain lower-case
// identifier. `server` has to be in keyword=value form for dbname to be appended.
Backend postgresBackend(const QString &server, const QString &database)
{
    db::Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    admin.execute(QStringLiteral("CREATE DATABASE %1").arg(database));
    const QString conninfo = server + QStringLiteral(" dbname=") + database;
    return {Engine::Postgres, conninfo, conninfo.toStdString()};
}

void dropPostgres(const QString &server, const QString &database)
{
    db::Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
}

// A variable that is unset and one that is set but empty count the same: no PostgreSQL run.
std::optional<QString> postgresServer()
{
    const QString server = qEnvironmentVariable("CORVANE_TEST_PG");
    if (server.isEmpty()) {
        std::printf("PostgreSQL: set CORVANE_TEST_PG to a server's libpq parameters to measure it too\n");
        return std::nullopt;
    }
    return server;
}

void createComputers(db::Connection &connection, const Backend &backend, long rows)
{
    // The tables come first, because the fill opens a connection of its own and can insert only
    // into tables already committed. ANALYZE comes last, as it counts the rows it finds.
    schema::createTables(connection, schema::backEndTables());
    if (backend.engine == Engine::Sqlite)
        fillSqlite(backend.raw, rows);
    else
        fillPostgres(backend.raw, rows);
    // The planner's statistics, as a back-end in use has them: without them
    // PostgreSQL may sort the whole table instead of reading it by the key's index.
    connection.execute(QStringLiteral("ANALYZE"));
}

std::unique_ptr<RawReader> openRaw(const Backend &backend, TextForm texts)
{
    if (backend.engine == Engine::Sqlite)
        return std::make_unique<SqliteReader>(backend.raw, texts);
    return std::make_unique<PostgresReader>(backend.raw, texts);
}

double readThroughRecordset(db::Connection &connection, const QString &sql)
{
    // The connection is already open at this point, so the time covers opening the statement,
    // reading the rows and closing, but not connecting.
    const std::int64_t start = nowNs();
    std::uint64_t total = 0;
    {
        db::Recordset rs;
        rs.open(sql, connection, db::adOpenKeyset, db::adLockReadOnly);
        const int fields = rs.fieldCount();
        // Row by row as the list loader reads them: each row looked up once, then its
        // values read by index.
        for (; !rs.eof(); rs.moveNext()) {
            const db::RowReader row(rs);
            for (int i = 0; i < fields; ++i)
                total += std::uint64_t(row.value(i).typeId());
        }
        // Closed inside the clock, as the raw read frees its statement or result
        // inside it.
    }
    sink = total;
    return msSince(start);
}

// The raw read drives the comparison: its callback checks one row and moves the Recordset on, so
// both advance in step. A Recordset that runs out early fails in the callback, and one with rows
// left over fails after the read. The raw side opens a second connection and sees only committed
// data.
void checkSameValues(const Backend &backend, db::Connection &connection, const QString &sql, int onlyColumn)
{
    db::Recordset rs;
    rs.open(sql, connection, db::adOpenKeyset, db::adLockReadOnly);
    long row = 0;
    const RawReader::RowSeen compare = [&](const std::vector<PlainValue> &values) {
        if (rs.eof())
            fail("the Recordset has fewer rows than the raw read");
        for (int c = 0; c < int(values.size()); ++c) {
            if (onlyColumn >= 0 && c != onlyColumn)
                continue;
            const PlainValue &p = values[size_t(c)];
            const QVariant v = rs.field(c).value();
            bool same = false;
            switch (p.kind) {
            case PlainValue::Null: same = db::isNull(v); break;
            case PlainValue::Text: same = v.toString() == QString::fromStdString(p.text) + p.qtext; break;
            case PlainValue::Integer:
                same = v.typeId() == QMetaType::Bool ? v.toBool() == (p.integer != 0) : v.toLongLong() == p.integer;
                break;
            // The two sides may reach a double by different arithmetic, so the last bits may
            // differ. The tolerance is relative above 1 and absolute below: for 4000 it is
            // 0.000004, far less than a cent.
            case PlainValue::Real: same = std::abs(v.toDouble() - p.real) < 1e-9 * std::max(1.0, std::abs(p.real)); break;
            case PlainValue::Date: {
                const QDateTime dt = v.toDateTime();
                same = dt.date() == QDate(p.date.year, p.date.month, p.date.day)
                       && dt.time() == QTime(p.date.hour, p.date.minute, p.date.second);
                break;
            }
            }
            if (!same)
                fail("row " + std::to_string(row) + ", column " + std::to_string(c) + ": the raw read and the Recordset differ ("
                     + v.toString().toStdString() + ")");
        }
        rs.moveNext();
        ++row;
    };
    openRaw(backend)->read(sql.toStdString(), &compare);
    if (!rs.eof())
        fail("the Recordset has more rows than the raw read");
}

// ---- Rounds and statistics ----

std::int64_t nowNs()
{
    // The steady clock does not jump when the system time is set. Its zero point has no meaning,
    // so use only differences, as msSince does.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double msSince(std::int64_t startNs)
{
    return double(nowNs() - startNs) / 1e6;
}

Spread spreadOf(std::vector<double> samples)
{
    // The samples come by value, so sorting leaves the caller's order of rounds alone, which
    // roundRatios needs. An even count takes the mean of the middle two: 1, 2, 3, 10 gives 2.5. No
    // samples give all zeros, and count tells that apart from a measured zero.
    Spread s;
    s.count = samples.size();
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.min = samples.front();
    s.max = samples.back();
    return s;
}

double Paired::ratio() const
{
    return layerSpread().median / rawSpread().median;
}

Spread Paired::roundRatios() const
{
    // Pairs round i with round i, which share the machine's state, so this median may differ from
    // ratio(). Raw 10 and 20 against layer 20 and 30 give 2.0 and 1.5, median 1.75, while the
    // medians 25 / 15 give 1.67.
    std::vector<double> ratios;
    for (size_t i = 0; i < raw.size() && i < layer.size(); ++i)
        ratios.push_back(layer[i] / raw[i]);
    return spreadOf(ratios);
}

Paired alternate(int rounds, const std::function<double()> &raw, const std::function<double()> &layer)
{
    raw();
    layer();
    Paired p;
    for (int i = 0; i < rounds; ++i) {
        p.raw.push_back(raw());
        p.layer.push_back(layer());
    }
    return p;
}

Table::Table(std::string title) : m_title(std::move(title)) {}

void Table::add(const std::string &label, const Spread &s)
{
    char line[256];
    std::snprintf(line, sizeof line, "  %-56s %9.1f ms %9.1f %9.1f  (%zu)", label.c_str(), s.median, s.min, s.max,
                  s.count);
    m_lines.emplace_back(line);
}

void Table::addRatio(const std::string &label, double ratio, const Spread &perRound)
{
    char line[256];
    // Without rounds to compare, spreadOf gives count 0, and the line shows the ratio alone
    // instead of a minimum and maximum of zero.
    if (perRound.count > 0)
        std::snprintf(line, sizeof line, "  %-56s %9.2f    %9.2f %9.2f  (each round)", label.c_str(), ratio, perRound.min,
                      perRound.max);
    else
        std::snprintf(line, sizeof line, "  %-56s %9.2f", label.c_str(), ratio);
    m_lines.emplace_back(line);
}

void Table::addNote(const std::string &text)
{
    m_lines.push_back("  " + text);
}

void Table::print() const
{
    // The widths must match those in add: "median" takes 12 columns because the value takes 9 and
    // " ms" another 3.
    std::printf("\n== %s ==\n  %-56s %12s %9s %9s  %s\n", m_title.c_str(), "", "median", "min", "max", "(rounds)");
    for (const std::string &line : m_lines)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ---- Fresh processes ----

std::string thousands(long n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    // A comma goes before a digit when a multiple of three digits is left: 1234567 gets them at i
    // = 1 (6 left) and i = 4 (3 left), giving 1,234,567. Meant for n >= 0, as a minus sign would
    // be counted as a digit.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Setting either threshold also stops glibc from adjusting them by itself. Call it before the work
// to be measured, in parent and child alike.
void sameHeapRules()
{
    // The values glibc's own rule reaches in a process that has freed large blocks.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

std::vector<std::pair<std::string, double>> runFresh(const QStringList &arguments)
{
    QProcess child;
    // The child's errors go straight to this process's standard error, while its standard output
    // is kept for the figures below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits up to ten minutes. A child that cannot be started fails here too, as the wait then
    // returns false.
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        fail("the fresh process failed: " + arguments.join(QLatin1Char(' ')).toStdString());
    std::vector<std::pair<std::string, double>> figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // Only lines of exactly three parts that start with "figure" count, so the child may print
        // other things as well. "figure read 12.345" gives ("read", 12.345); a name with a space
        // in it would make four parts and be dropped.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "figure")
            figures.emplace_back(parts[1].toStdString(), parts[2].toDouble());
    }
    return figures;
}

void printFigure(const char *name, double ms)
{
    std::printf("figure %s %.3f\n", name, ms);
    std::fflush(stdout);
}

// ---- Goals ----

void printGoals(const char *bench, const std::vector<Goal> &goals)
{
    std::printf("\n== %s: goals (warm: median of the rounds in one process; fresh: median of new processes) ==\n",
                bench);
    for (const Goal &g : goals) {
        // The limit itself still counts as met. A value that is not a number fails the comparison
        // and shows as NOT MET.
        const auto verdict = [&g](double v) { return v <= g.limit ? "met" : "NOT MET"; };
        std::printf("  %-62s %-5s %8.2f%s %-7s", (g.what + " <= " + QString::number(g.limit).toStdString() + g.unit).c_str(),
                    g.measured, g.value, g.unit, verdict(g.value));
        if (g.fresh)
            std::printf("   fresh %8.2f%s %s", *g.fresh, g.unit, verdict(*g.fresh));
        std::printf("\n");
    }
    printMachine();
}

void printMachine()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    QByteArray average("unknown");
    // Keeps the first three fields, the averages over 1, 5 and 15 minutes; the text stays
    // "unknown" if the file cannot be opened.
    if (load.open(QIODevice::ReadOnly))
        average = load.readLine().split(' ').mid(0, 3).join(' ');
    std::printf("  machine: %u cores, load average %s (shared with other builds: figures vary with it); "
                "peak resident memory of this process %.1f MB\n",
                std::thread::hardware_concurrency(), average.constData(), double(statusKb("VmHWM:")) / 1024.0);
    std::fflush(stdout);
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The key must include its colon, since it is cut off by length: "VmHWM:   123456 kB" leaves
    // "123456 kB" after trimming, and the part before the space is the number.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

}
