// Reads 100,000 rows of a 10-column table through a Recordset and through the
// engine's raw C API, in one process, and prints the ratio for each engine.
//
//   bench_recordset                 SQLite only
//   CORVANE_TEST_PG="host=… port=… user=… dbname=…" bench_recordset   both engines
//
// The target is a ratio of at most 1.5.

#include "connection.h"
#include "error.h"
#include "recordset.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdio>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 15;

const char *const CreateTable =
    "CREATE TABLE Bench (bTag VARCHAR(15) PRIMARY KEY, bName VARCHAR(50), bUser VARCHAR(25), bLocation VARCHAR(50), "
    "bModel VARCHAR(50), bCount INTEGER, bRam INTEGER, bPrice FLOAT, bFlag BIT, bDate DATETIME)";
const char *const CreateTablePg =
    "CREATE TABLE Bench (bTag varchar(15) PRIMARY KEY, bName varchar(50), bUser varchar(25), bLocation varchar(50), "
    "bModel varchar(50), bCount integer, bRam integer, bPrice double precision, bFlag smallint, bDate timestamp(0))";
const char *const Fill =
    "INSERT INTO Bench SELECT 'PC-' || n, 'Workstation number ' || n, 'user' || (n % 300), 'Building ' || (n % 12), "
    "'Model ' || (n % 40), n, 512 * (n % 8), n * 1.25, n % 2, '2003-07-14 10:00:00' FROM ";
const char *const Select = "SELECT * FROM Bench";

volatile size_t sink;

// Best of several rounds, the two ways taking turns so that both meet the same
// conditions of the machine.
std::pair<double, double> bestOfBoth(const std::function<void()> &raw, const std::function<void()> &layer)
{
    double bestRaw = 1e30, bestLayer = 1e30;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        raw();
        bestRaw = std::min(bestRaw, t.nsecsElapsed() / 1e6);
        t.restart();
        layer();
        bestLayer = std::min(bestLayer, t.nsecsElapsed() / 1e6);
    }
    return {bestRaw, bestLayer};
}

void throughRecordset(db::Connection &c)
{
    db::Recordset rs;
    rs.open(QString::fromLatin1(Select), c);
    size_t total = 0;
    const int fields = rs.fieldCount();
    for (; !rs.eof(); rs.moveNext())
        for (int i = 0; i < fields; ++i)
            total += size_t(rs.field(i).value().typeId());
    sink = total;
}

void report(const char *engine, double raw, double layer)
{
    std::printf("%-10s raw %8.1f ms   recordset %8.1f ms   ratio %.2f (target <= 1.5)\n", engine, raw, layer, layer / raw);
}

void benchSqlite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, CreateTable, nullptr, nullptr, nullptr);
    const std::string fill = std::string(Fill) + "(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                             + std::to_string(Rows) + ") SELECT n FROM s)";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);

    db::Connection c;
    c.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    const auto [raw, layer] = bestOfBoth([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &st, nullptr);
        std::vector<std::string> row(10);
        size_t total = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < 10; ++i) {
                const unsigned char *t = sqlite3_column_text(st, i);
                row[size_t(i)].assign(t ? reinterpret_cast<const char *>(t) : "", size_t(sqlite3_column_bytes(st, i)));
                total += row[size_t(i)].size();
            }
        sqlite3_finalize(st);
        sink = total;
    }, [&] { throughRecordset(c); });
    c.close();
    sqlite3_close(db);
    report("SQLite", raw, layer);
}

void benchPostgres(const QString &server)
{
    db::Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS cv_bench"));
    admin.execute(QStringLiteral("CREATE DATABASE cv_bench"));
    const QString cs = server + QStringLiteral(" dbname=cv_bench");
    {
        db::Connection c;
        c.open(cs);
        c.execute(QString::fromLatin1(CreateTablePg));
        c.execute(QString::fromLatin1(Fill) + QStringLiteral("generate_series(1, %1) AS n").arg(Rows));
    }
    PGconn *pg = PQconnectdb(cs.toUtf8().constData());
    double raw, layer;
    {
        db::Connection c;
        c.open(cs);
        std::tie(raw, layer) = bestOfBoth([&] {
        PGresult *res = PQexec(pg, Select);
        std::vector<std::string> row(10);
        size_t total = 0;
        const int n = PQntuples(res);
        for (int r = 0; r < n; ++r)
            for (int i = 0; i < 10; ++i) {
                row[size_t(i)].assign(PQgetvalue(res, r, i), size_t(PQgetlength(res, r, i)));
                total += row[size_t(i)].size();
            }
        PQclear(res);
        sink = total;
    }, [&] { throughRecordset(c); });
    }
    PQfinish(pg);
    admin.execute(QStringLiteral("DROP DATABASE cv_bench WITH (FORCE)"));
    report("PostgreSQL", raw, layer);
}

}

int main()
{
    try {
        benchSqlite();
        const QString server = qEnvironmentVariable("CORVANE_TEST_PG");
        if (server.isEmpty())
            std::printf("PostgreSQL: set CORVANE_TEST_PG to a server's libpq parameters to measure it too\n");
        else
            benchPostgres(server);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
