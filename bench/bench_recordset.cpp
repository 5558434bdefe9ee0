// Reads 100,000 computers (or the number given) of 10 columns through a Recordset, reading every field's
// value, and through the engine's raw C API reading the same rows into plain C++
// values, each text a QString as the Recordset hands it out (bench_support.h); each
// side's time includes freeing what it read. Both in one process, round by round in
// turns, then each once more in fresh processes (the first query on a new
// connection, with a cold heap). Prints medians and spreads, and the goals.
//
//   bench_recordset [rows]                 SQLite only
//   CORVANE_TEST_PG="host=… port=… user=… dbname=…" bench_recordset [rows]   both engines
//
// Goal: a ratio of at most 1.5 on both engines (stretch 1.2).

#include "bench_support.h"
#include "connection.h"
#include "error.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

long Rows = 100000;
constexpr int Rounds = 15;
constexpr int FreshRuns = 7;

double throughRecordset(db::Connection &c)
{
    return bench::readThroughRecordset(c, bench::selectComputers());
}

double throughRaw(bench::RawReader &raw)
{
    const std::int64_t start = bench::nowNs();
    if (raw.read(bench::selectComputers().toStdString()) != Rows)
        throw std::runtime_error("the raw read did not read every row");
    return bench::msSince(start);
}

QStringList freshArguments(const char *way, const bench::Backend &b)
{
    return {QStringLiteral("--once"), QLatin1String(way), QLatin1String(b.name()), b.connectionString,
            QString::fromStdString(b.raw), QString::number(Rows)};
}

// One round in this fresh process: "--once raw|layer <engine> <connection string> <raw target> <rows>".
int once(const QStringList &args)
{
    Rows = args[6].toLong();
    const bench::Backend b{args[3] == QLatin1String("SQLite") ? bench::Engine::Sqlite : bench::Engine::Postgres, args[4],
                           args[5].toStdString()};
    // Both sides open and run the same statement before the clock, so that neither
    // pays alone for the server's first query on a connection.
    if (args[2] == QLatin1String("raw")) {
        auto raw = bench::openRaw(b, bench::TextForm::QStringEach);
        raw->read(bench::warmUpStatement().toStdString());
        bench::printFigure("ms", throughRaw(*raw));
    } else {
        db::Connection c;
        c.open(b.connectionString);
        c.execute(bench::warmUpStatement());
        bench::printFigure("ms", throughRecordset(c));
    }
    return 0;
}

double freshMs(const char *way, const bench::Backend &b)
{
    return bench::runFresh(freshArguments(way, b)).at(0).second;
}

std::vector<bench::Goal> measure(const bench::Backend &b)
{
    {
        db::Connection c;
        c.open(b.connectionString);
        bench::createComputers(c, b, Rows);
        bench::checkSameValues(b, c, bench::selectComputers());
    }
    auto raw = bench::openRaw(b, bench::TextForm::QStringEach);
    db::Connection c;
    c.open(b.connectionString);
    const bench::Paired warm = bench::alternate(Rounds, [&] { return throughRaw(*raw); }, [&] { return throughRecordset(c); });
    // The least a raw read can do, keeping each text's bytes in one reused buffer, so
    // that the price of handing out a string per text shows too.
    auto rawBytes = bench::openRaw(b, bench::TextForm::Utf8);
    const bench::Paired bytes =
        bench::alternate(Rounds, [&] { return throughRaw(*rawBytes); }, [&] { return throughRecordset(c); });
    bench::Paired fresh;
    for (int i = 0; i < FreshRuns; ++i) {
        fresh.raw.push_back(freshMs("raw", b));
        fresh.layer.push_back(freshMs("layer", b));
    }

    bench::Table t(std::string(b.name()) + ": " + bench::thousands(Rows) + " computers of 10 columns read");
    t.add("raw C API, warm", warm.rawSpread());
    t.add("Recordset, warm", warm.layerSpread());
    t.addRatio("ratio Recordset / raw, warm", warm.ratio(), warm.roundRatios());
    t.add("raw C API keeping texts as bytes, warm", bytes.rawSpread());
    t.addRatio("ratio Recordset / raw keeping texts as bytes", bytes.ratio(), bytes.roundRatios());
    t.add("raw C API, fresh process", fresh.rawSpread());
    t.add("Recordset, fresh process", fresh.layerSpread());
    t.addRatio("ratio Recordset / raw, fresh process", fresh.ratio(), fresh.roundRatios());
    t.print();
    const std::string what = std::string("Recordset / raw, ") + b.name();
    return {{what, warm.ratio(), 1.5, fresh.ratio()},
            {what + " (stretch)", warm.ratio(), 1.2, fresh.ratio()},
            {what + " keeping texts as bytes (stretch)", bytes.ratio(), 1.2}};
}

}

int main(int argc, char *argv[])
{
    bench::sameHeapRules();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 7 && args[1] == QLatin1String("--once"))
            return once(args);
        if (args.size() > 1)
            Rows = args[1].toLong();
        if (Rows < 1)
            throw std::invalid_argument("the row count must be a positive whole number");
        QTemporaryDir dir;
        std::vector<bench::Goal> goals = measure(bench::sqliteBackend(dir.path()));
        if (const auto server = bench::postgresServer()) {
            const QString database = QStringLiteral("cv_bench_recordset");
            const std::vector<bench::Goal> pg = measure(bench::postgresBackend(*server, database));
            goals.insert(goals.end(), pg.begin(), pg.end());
            bench::dropPostgres(*server, database);
        }
        bench::printGoals("bench_recordset", goals);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
