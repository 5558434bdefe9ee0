// Fills a list window with 100,000 computers of 10 shown columns (texts, numbers, a
// currency, a flag and a date) through the program's list loader, as the window's
// ListBoxSource does, and paints it; against the engine's raw C API reading the same
// statement. Both in one process; prints the ratio for each engine. Then times what
// a user does with such a list: a click on a column header (the window runs a new
// ORDER BY and refills; the list itself never sorts) and scrolling through it, by
// the scroll bar and by Page Down, each step painted.
//
//   bench_list_loader               SQLite only
//   CORVANE_TEST_PG="host=… port=… user=… dbname=…" bench_list_loader   both engines
//
// The target is a ratio of at most 2.

#include "app_context.h"
#include "connection.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "platform_services.h"
#include "program_services.h"
#include "qt_message_service.h"
#include "recordset.h"
#include "schema.h"
#include "seed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 9;

const char *const Shown[] = {"compTag", "compName", "compUserID", "compModel", "compManufacturer",
                             "compLocation", "compRAM", "compValue", "compLease", "compMfgDate"};

volatile size_t sink;

struct Timing {
    double raw = 1e30;
    double list = 1e30;
    double fill = 0;
    double paint = 0;
    double recordset = 1e30;
};

struct Responsiveness {
    double sortAscending = 0;
    double sortDescending = 0;
    QString firstAscending, firstDescending;
    double jumpAverage = 0, jumpLongest = 0;
    double pageAverage = 0, pageLongest = 0;
};

// The program's context, with the services a bench needs: nothing is ever asked.
struct Program {
    ctl::QtMessageService messages;
    ctl::SystemProgramExit programExit;
    ctl::SystemKeyState keys;
    ctl::ExecModalRunner modals;
    ctl::EventLoopPauser pauser;
    ctl::FolderHelpService help{QString()};
    ctl::NoUpdateService updates;
    ctl::AppContext ctx{messages, programExit, keys, modals, pauser, help, updates, QString()};
};

// A back-end with the computers, the captions of tt.txt and one user who shows ten
// columns of the computer list; the session's recordsets opened as the login opens them.
void prepare(frm_control &session, const QString &fill)
{
    db::Connection &c = session.dbConn;
    schema::createTables(c, schema::backEndTables());
    const QString tt = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/tt.txt"));
    schema::seedBackEnd(c, tt);
    c.execute(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('bench')"));
    int order = 1;
    for (const char *field : Shown)
        c.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) "
                                 "VALUES ('Computer', '%1', 'bench', %2, 100)")
                      .arg(QLatin1String(field))
                      .arg(order++));
    c.execute(fill);
    // The planner's statistics, as a back-end in use has them: without them
    // PostgreSQL may sort the whole table instead of reading it by the key's index.
    c.execute(QStringLiteral("ANALYZE"));
    session.state.txt_userID = QStringLiteral("bench");
    session.listColumnsRs.setCursorLocation(db::adUseClient);
    session.listColumnsRs.open(QStringLiteral("SELECT * FROM tbl_listColumns WHERE (lcUserID = 'bench' AND lcOrder < 999) "
                                              "ORDER BY lcOrder"),
                               c, db::adOpenDynamic, db::adLockOptimistic);
    session.translationRs.setCursorLocation(db::adUseClient);
    session.translationRs.open(QStringLiteral("SELECT * FROM tbl_translation"), c, db::adOpenStatic, db::adLockReadOnly);
}

lists::ListDefinition computers()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_benchList");
    d.caption = QStringLiteral("Computer List");
    d.table = QStringLiteral("Computer");
    d.defaultSort = QStringLiteral(" ORDER BY compTag");
    return d;
}

// Best of several rounds, the two ways taking turns so that both meet the same
// conditions of the machine.
Timing measure(lists::ListWindow &window, const std::function<void(const QString &)> &raw)
{
    Timing best;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        raw(window.listSql);
        best.raw = std::min(best.raw, t.nsecsElapsed() / 1e6);

        window.ctList1->removeAllRows();
        QApplication::processEvents();
        t.restart();
        window.ListBoxSource();
        const double fill = t.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        const QPixmap painted = window.grab();
        sink = size_t(painted.width());
        const double total = t.nsecsElapsed() / 1e6;
        if (total < best.list) {
            best.list = total;
            best.fill = fill;
            best.paint = total - fill;
        }
    }
    // Apart, so as not to change the conditions of the rounds above: how much of the
    // window's time the data layer takes by itself.
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        db::Recordset rs;
        rs.open(window.listSql, window.session().dbConn, db::adOpenKeyset, db::adLockReadOnly);
        size_t total = 0;
        const int fields = rs.fieldCount();
        for (; !rs.eof(); rs.moveNext())
            for (int f = 0; f < fields; ++f)
                total += size_t(rs.field(f).value().typeId());
        sink = total;
        best.recordset = std::min(best.recordset, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// One step of the user's, from the event to the painted list.
template <typename Step>
double timed(lists::ListWindow &window, Step step)
{
    QElapsedTimer t;
    t.start();
    step();
    QApplication::processEvents();
    const QPixmap painted = window.ctList1->viewport()->grab();
    sink = size_t(painted.width());
    return t.nsecsElapsed() / 1e6;
}

// Sorting by the second column (compName) twice, ascending then descending, and
// scrolling through the whole list in 50 jumps of the scroll bar and 50 presses of
// Page Down; the list's sort is put back afterwards.
Responsiveness respond(lists::ListWindow &window)
{
    Responsiveness r;
    ctl::ListControl &list = *window.ctList1;
    r.sortAscending = timed(window, [&list] { emit list.headerClicked(2); });
    r.firstAscending = list.cellText(0, 2);
    r.sortDescending = timed(window, [&list] { emit list.headerClicked(2); });
    r.firstDescending = list.cellText(0, 2);
    if (window.listSort != QLatin1String(" ORDER BY compName DESC") || !window.listSql.contains(QLatin1String("compName"))
        || list.rowCount() != Rows)
        std::fprintf(stderr, "the header click did not refill the list by a new ORDER BY\n");

    constexpr int Steps = 50;
    QScrollBar *bar = list.verticalScrollBar();
    double total = 0;
    for (int i = 1; i <= Steps; ++i) {
        const double ms = timed(window, [bar, i] { bar->setValue(int(qint64(bar->maximum()) * i / Steps)); });
        total += ms;
        r.jumpLongest = std::max(r.jumpLongest, ms);
    }
    r.jumpAverage = total / Steps;

    list.setFocus();
    list.setCurrentRow(0);
    total = 0;
    for (int i = 0; i < Steps; ++i) {
        const double ms = timed(window, [&list] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&list, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&list, &release);
        });
        total += ms;
        r.pageLongest = std::max(r.pageLongest, ms);
    }
    r.pageAverage = total / Steps;
    if (list.currentRow() <= 0)
        std::fprintf(stderr, "Page Down did not move through the list\n");
    return r;
}

bool check(lists::ListWindow &window)
{
    if (window.ctList1->rowCount() != Rows || window.ctList1->columnCount() != 11) {
        std::fprintf(stderr, "the list does not hold the table's rows\n");
        return false;
    }
    return true;
}

void report(const char *engine, const Timing &t, const Responsiveness &r)
{
    std::printf("%-10s raw %8.1f ms   list window %8.1f ms   ratio %.2f (target <= 2)\n", engine, t.raw, t.list,
                t.list / t.raw);
    std::printf("           the window's time: fill %.1f ms (the recordset alone reads in %.1f ms, ratio %.2f), "
                "layout and paint %.1f ms\n",
                t.fill, t.recordset, t.recordset / t.raw, t.paint);
    std::printf("           header click, new ORDER BY, refilled and painted: ascending %.1f ms (first %s), "
                "descending %.1f ms (first %s)\n",
                r.sortAscending, qPrintable(r.firstAscending), r.sortDescending, qPrintable(r.firstDescending));
    std::printf("           scrolling, each step painted: 50 scroll-bar jumps %.2f ms each (longest %.2f ms), "
                "50 Page Down %.2f ms each (longest %.2f ms)\n",
                r.jumpAverage, r.jumpLongest, r.pageAverage, r.pageLongest);
}

lists::ListWindow &showWindow(frm_control &session, std::unique_ptr<lists::ListWindow> &window)
{
    window = std::make_unique<lists::ListWindow>(session, computers());
    window->resize(1200, 800);
    window->ShowMe();
    QApplication::processEvents();
    return *window;
}

bool benchSqlite(Program &program)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CorvanBE.mdb"));
    if (!QFile(path).open(QIODevice::WriteOnly))
        return false;
    frm_control session(program.ctx);
    session.dbConn.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    prepare(session, QStringLiteral("INSERT INTO Computer (compTag, compName, compUserID, compModel, compManufacturer, "
                                    "compLocation, compRAM, compValue, compLease, compMfgDate) "
                                    "SELECT 'PC-' || n, 'WS' || n, 'user' || (n % 300), 'Model ' || (n % 40), "
                                    "'Maker ' || (n % 9), 'Bldg ' || (n % 12), 512 * (n % 8), n * 1.25, -(n % 2), "
                                    "datetime('2003-07-14 00:00:00', '+' || (n % 3650) || ' days') FROM "
                                    "(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                    "SELECT n FROM s)")
                         .arg(Rows));
    std::unique_ptr<lists::ListWindow> window;
    lists::ListWindow &w = showWindow(session, window);
    if (!check(w))
        return false;

    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const Timing t = measure(w, [db](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        const int columns = sqlite3_column_count(st);
        std::vector<std::string> row(static_cast<size_t>(columns));
        size_t total = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i) {
                const unsigned char *text = sqlite3_column_text(st, i);
                row[size_t(i)].assign(text ? reinterpret_cast<const char *>(text) : "", size_t(sqlite3_column_bytes(st, i)));
                total += row[size_t(i)].size();
            }
        sqlite3_finalize(st);
        sink = total;
    });
    const Responsiveness r = respond(w);
    window.reset();
    sqlite3_close(db);
    report("SQLite", t, r);
    return true;
}

bool benchPostgres(Program &program, const QString &server)
{
    {
        db::Connection admin;
        admin.open(server);
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS cv_bench_list WITH (FORCE)"));
        admin.execute(QStringLiteral("CREATE DATABASE cv_bench_list"));
    }
    const QString cs = server + QStringLiteral(" dbname=cv_bench_list");
    bool ok = true;
    {
        frm_control session(program.ctx);
        session.dbConn.open(cs);
        prepare(session, QStringLiteral("INSERT INTO Computer (compTag, compName, compUserID, compModel, compManufacturer, "
                                        "compLocation, compRAM, compValue, compLease, compMfgDate) "
                                        "SELECT 'PC-' || n, 'WS' || n, 'user' || (n % 300), 'Model ' || (n % 40), "
                                        "'Maker ' || (n % 9), 'Bldg ' || (n % 12), 512 * (n % 8), n * 1.25, n % 2, "
                                        "timestamp '2003-07-14' + (n % 3650) * interval '1 day' "
                                        "FROM generate_series(1, %1) AS n")
                             .arg(Rows));
        std::unique_ptr<lists::ListWindow> window;
        lists::ListWindow &w = showWindow(session, window);
        ok = check(w);
        if (ok) {
            PGconn *pg = PQconnectdb(cs.toUtf8().constData());
            const Timing t = measure(w, [pg](const QString &sql) {
                PGresult *res = PQexec(pg, sql.toUtf8().constData());
                const int columns = PQnfields(res);
                std::vector<std::string> row(static_cast<size_t>(columns));
                size_t total = 0;
                const int n = PQntuples(res);
                for (int r = 0; r < n; ++r)
                    for (int i = 0; i < columns; ++i) {
                        row[size_t(i)].assign(PQgetvalue(res, r, i), size_t(PQgetlength(res, r, i)));
                        total += row[size_t(i)].size();
                    }
                PQclear(res);
                sink = total;
            });
            PQfinish(pg);
            report("PostgreSQL", t, respond(w));
        }
    }
    db::Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("DROP DATABASE cv_bench_list WITH (FORCE)"));
    return ok;
}

}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program program;
    try {
        if (!benchSqlite(program))
            return 1;
        const QString server = qEnvironmentVariable("CORVANE_TEST_PG");
        if (server.isEmpty())
            std::printf("PostgreSQL: set CORVANE_TEST_PG to a server's libpq parameters to measure it too\n");
        else if (!benchPostgres(program, server))
            return 1;
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
