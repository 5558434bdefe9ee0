// A list window of computers (10 shown columns: texts, a number, a currency, a flag
// and a date) in the main window's workspace, through the program's own path
// (ShowMe, ListBoxSource, the header click, the filter dialog), against the engine's
// raw C API reading the same statement into plain C++ values (bench_support.h).
//
// Measured, each in rounds taking turns with the raw read, and printed as medians
// and spreads:
//   - the first ShowMe of a list window: until the list has painted its first rows,
//     and until it has painted with every row loaded; also in fresh processes;
//   - a refill of the shown window (ListBoxSource);
//   - a header click: a new ORDER BY, refilled and painted (ascending and
//     descending in turns);
//   - a filter set in the filter dialog and taken with OK (two values in turns);
//   - the Recordset alone reading the list's statement;
//   - one paint of the list as the loader's refresh paints it (its header and the
//     rows in view), of the rows it painted just before and of rows not painted yet;
//   - scrolling through the list, by the scroll bar and by Page Down.
// "Painted" is a paint event of the list's viewport while the list's model shows
// rows; "complete" is the first such paint with all rows shown.
//
//   bench_list_loader [rows]        SQLite only (rows: 100,000 unless given)
//   CORVANE_TEST_PG="host=… port=… user=… dbname=…" bench_list_loader [rows]   both engines
//   bench_list_loader rows sqlite|postgresql   one engine only
//
// Goals: first open (to complete) at most 1.3 times the raw read warm and 2 times in
// fresh processes; refill, header sort, filter at most 1.5; the Recordset at most 1.2;
// first rows on screen within 100 ms; the open list's peak memory at most 400 bytes
// a row (measured in the fresh processes, over the process's size before the open).

#include "bench_list_window.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "list_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <stdexcept>

namespace {

// Two values of the location column, each on about one computer in thirteen.
const char *const FilterValues[] = {"Étage 2", "Büro 12"};

volatile size_t sink;

lists::ListDefinition computers()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_benchList");
    d.caption = QStringLiteral("Computer List");
    d.table = QStringLiteral("Computer");
    d.defaultSort = QStringLiteral(" ORDER BY compTag");
    d.filterTable = QStringLiteral("Computer");
    d.filterKey = QStringLiteral("compList");
    return d;
}

lists::ListWindow *makeList(frm_control &session)
{
    return new lists::ListWindow(session, computers());
}

// One step of the user's, from the event to the painted list.
double stepPainted(lists::ListWindow &window, const std::function<void()> &step)
{
    const std::int64_t start = bench::nowNs();
    step();
    QApplication::processEvents();
    sink = size_t(window.ctList1->viewport()->grab().width());
    return bench::msSince(start);
}

struct Scrolling {
    std::vector<double> jumps, pages;
};

// Scrolling through the whole list in 50 jumps of the scroll bar and 50 presses of
// Page Down, each step painted.
Scrolling scroll(lists::ListWindow &window)
{
    Scrolling s;
    ctl::ListControl &list = *window.ctList1;
    constexpr int Steps = 50;
    QScrollBar *bar = list.verticalScrollBar();
    for (int i = 1; i <= Steps; ++i)
        s.jumps.push_back(stepPainted(window, [bar, i] { bar->setValue(int(qint64(bar->maximum()) * i / Steps)); }));
    list.setFocus();
    list.setCurrentRow(0);
    for (int i = 0; i < Steps; ++i)
        s.pages.push_back(stepPainted(window, [&list] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&list, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&list, &release);
        }));
    if (list.currentRow() <= 0)
        throw std::runtime_error("Page Down did not move through the list");
    return s;
}

std::vector<bench::Goal> measure(const bench::Backend &b, const QString &folder, long rows)
{
    bench::prepareListBackend(b, folder, rows);
    bench::ListBench run(b, folder, rows, makeList);
    lists::ListWindow &w = run.list.window();
    bench::RawReader &raw = *run.raw;

    // A filter by location, two values in turns.
    long filtered[2];
    const bench::Measured filter = bench::measureNarrowing(
        run.list, raw, run.rounds, [&w](int v) { bench::filterByLocation(w, FilterValues[v]); }, filtered);
    w.filterDialog()->remove_filters();
    QApplication::processEvents();

    // The data layer's share of the list's time, against a raw read that makes a
    // QString of each text as the Recordset does.
    const QString &sql = run.defaultSql;
    const auto rawQStrings = bench::openRaw(b, bench::TextForm::QStringEach);
    const bench::Paired recordset = bench::alternate(run.rounds, [&] { return bench::rawMs(*rawQStrings, sql, rows); },
                                                     [&] { return bench::readThroughRecordset(w.session().dbConn, sql); });
    const bench::Paints paints = bench::measurePaints(*w.ctList1, 50);
    const Scrolling scrolling = scroll(w);
    const bench::Measured fresh = run.freshOpen();

    bench::Table t(std::string(b.name()) + ": list window of " + bench::thousands(rows) + " computers, 10 columns");
    bench::addOpenRefillSortLines(t, run.open, run.refill, run.sort);
    t.add("raw C API read, by location (" + bench::thousands(filtered[0]) + " / " + bench::thousands(filtered[1])
              + " rows)",
          filter.paired.rawSpread());
    t.add("filter dialog OK: all rows painted", filter.paired.layerSpread());
    t.addRatio("ratio filter / raw", filter.paired.ratio(), filter.paired.roundRatios());
    t.add("Recordset alone, reading the list's statement", recordset.layerSpread());
    t.addRatio("ratio Recordset / raw", recordset.ratio(), recordset.roundRatios());
    t.add("one paint of the list, the rows painted before (50 paints)", bench::spreadOf(paints.again));
    t.add("one paint of the list, rows not painted before (50 paints)", bench::spreadOf(paints.newRows));
    t.add("scroll bar jump to a painted list (50 steps)", bench::spreadOf(scrolling.jumps));
    t.add("Page Down to a painted list (50 steps)", bench::spreadOf(scrolling.pages));
    bench::addFreshLines(t, fresh);
    t.print();
    std::vector<bench::Goal> goals = bench::listGoals(b, rows, run.open, run.refill, run.sort, fresh);
    const std::string on = std::string(", ") + b.name();
    goals.push_back({"filter / raw" + on, filter.paired.ratio(), 1.5});
    goals.push_back({"Recordset / raw" + on, recordset.ratio(), 1.2});
    return goals;
}

}

int main(int argc, char *argv[])
{
    return bench::listBenchMain(argc, argv, "bench_list_loader", makeList, measure);
}
