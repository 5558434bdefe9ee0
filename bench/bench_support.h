#pragma once

// What every benchmark shares: the back-ends and their data, the raw C API read
// each one is compared with, the rounds and their statistics, the fresh-process
// figures and the summary of goals.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace bench {

// ---- Back-ends ----

enum class Engine { Sqlite, Postgres };

// A back-end to measure: what the program's connection string names, and the same
// target as the raw C API takes it (the SQLite file's path, libpq's parameters).
struct Backend {
    Engine engine = Engine::Sqlite;
    QString connectionString;
    std::string raw;
    const char *name() const { return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL"; }
};

// An empty SQLite file in `folder` (the layer opens only files that exist).
Backend sqliteBackend(const QString &folder);
// A new, empty database `database` on the server CORVANE_TEST_PG names (dropped first
// when it is left over from an earlier run); dropPostgres removes it again.
Backend postgresBackend(const QString &server, const QString &database);
void dropPostgres(const QString &server, const QString &database);
// The server's libpq parameters from CORVANE_TEST_PG, or nothing (with a line saying
// how to measure PostgreSQL too).
std::optional<QString> postgresServer();

// The program's back-end tables, with `rows` computers of generated data.
void createComputers(db::Connection &connection, const Backend &backend, long rows);

// The ten columns every benchmark reads, in this order: texts of 15, 15, 25, 35, 25
// and 15 characters, an integer, a currency, a flag and a date.
extern const char *const ComputerColumns[10];
// "SELECT <the ten columns> FROM Computer".
QString selectComputers();

// ---- The raw C API read ----

struct PlainDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One value as a plain C++ program holds it. A text is held in one of two forms
// (TextForm): its UTF-8 bytes, or a QString of its own.
struct PlainValue {
    enum Kind { Null, Text, Integer, Real, Date } kind = Null;
    std::string text;
    QString qtext;
    std::int64_t integer = 0;
    double real = 0;
    PlainDate date;
};

// How the raw read holds a text: its UTF-8 bytes in a buffer used again for the
// next (the least a read can do), or a QString made for each text, as a Recordset
// hands out every text value: what its readers are compared with.
enum class TextForm { Utf8, QStringEach };

// Reads a statement's rows with the engine's own C API, opened as the data layer
// opens it (SQLite without the per-call mutex and with the file's NOCASE collation;
// libpq asking for binary results), each
// column read by its type into PlainValues. Every value is read and consumed; the
// rows are not kept, so this is the least the work can cost.
class RawReader {
public:
    using RowSeen = std::function<void(const std::vector<PlainValue> &)>;
    virtual ~RawReader() = default;
    // The number of rows read. `each`, when given, sees every row as read.
    virtual long read(const std::string &sql, const RowSeen *each = nullptr) = 0;
};
std::unique_ptr<RawReader> openRaw(const Backend &backend, TextForm texts = TextForm::Utf8);

// The statement both sides of a fresh-process round run before the clock starts,
// so that neither pays alone for the server's first look at the table.
QString warmUpStatement();

// Reads a statement's rows through a Recordset, every field's value; the time in ms.
double readThroughRecordset(db::Connection &connection, const QString &sql);

// Throws unless the raw read and a Recordset read the same values from `sql` (the
// flag as a Boolean, the currency as a number). Given a column, only that one is
// compared: rows whose sort column ties may come in either order.
void checkSameValues(const Backend &backend, db::Connection &connection, const QString &sql, int onlyColumn = -1);

// ---- Rounds and statistics ----

double msSince(std::int64_t startNs);
std::int64_t nowNs();

struct Spread {
    double median = 0, min = 0, max = 0;
    size_t count = 0;
};
Spread spreadOf(std::vector<double> samples);

// Two ways of doing the same work, taking turns round by round so that both meet the
// same conditions of the machine; one round of each first, not counted.
struct Paired {
    std::vector<double> raw, layer;
    Spread rawSpread() const { return spreadOf(raw); }
    Spread layerSpread() const { return spreadOf(layer); }
    double ratio() const; // of the medians
    Spread roundRatios() const; // each round's layer over raw
};
Paired alternate(int rounds, const std::function<double()> &raw, const std::function<double()> &layer);

// A table of measured lines: label, median, min and max in ms.
class Table {
public:
    explicit Table(std::string title);
    void add(const std::string &label, const Spread &s);
    void addRatio(const std::string &label, double ratio, const Spread &perRound);
    void addNote(const std::string &text);
    void print() const;

private:
    std::string m_title;
    std::vector<std::string> m_lines;
};

// ---- Fresh processes ----

// Sets when freed memory goes back to the system, the same in every process of a
// bench. glibc otherwise sets it by the largest block the process has freed so far:
// one that has freed none yet gives a large result back a page at a time, a system
// call each, and one that has gives it back at once. Without this a fresh process
// pays that or not by the accident of what it freed before, not by its work.
void sameHeapRules();

// 100000 as "100,000".
std::string thousands(long n);

// Runs this executable again with `arguments` (it does one round and prints its
// figures as "figure <name> <ms>" lines) and gives the figures by name, in order.
std::vector<std::pair<std::string, double>> runFresh(const QStringList &arguments);
// Prints one figure in the form runFresh reads.
void printFigure(const char *name, double ms);

// ---- Goals ----

struct Goal {
    std::string what;
    double value = 0;   // the warm median (or ratio)
    double limit = 0;   // at most
    std::optional<double> fresh = {}; // the same in a fresh process, when measured
    const char *unit = "";       // "" for a ratio, " ms" for a time
    const char *measured = "warm"; // what `value` is the median of: "warm" rounds in one process, or "fresh" processes
};
void printGoals(const char *bench, const std::vector<Goal> &goals);
// The machine's cores and load average, and this process's peak resident memory.
void printMachine();
// A line of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when absent.
long statusKb(const char *key);

}
