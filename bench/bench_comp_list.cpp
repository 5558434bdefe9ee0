// The computer list window itself, with the program's own computer list over a
// table of computers (10 shown columns: texts, a number, a currency, a flag and a
// date) in the main window's workspace, against the engine's raw C API reading the
// same statement into plain C++ values (bench_support.h).
//
// Measured, each in rounds taking turns with the raw read, and printed as medians
// and spreads:
//   - the first ShowMe of the window: until the list has painted its first rows,
//     and until it has painted with every row loaded; also in fresh processes;
//   - a refill of the shown window (ListBoxSource);
//   - a header click: a new ORDER BY, refilled and painted (ascending and
//     descending in turns);
//   - the option buttons Allocated and Not Allocated (in turns);
//   - a filter row set in the filter dialog and taken with OK (two values in turns).
//
//   bench_comp_list [rows]        SQLite only (rows: 100,000 unless given)
//   CORVANE_TEST_PG="host=… port=… user=… dbname=…" bench_comp_list [rows]   both engines
//   bench_comp_list rows sqlite|postgresql   one engine only
//
// Goals: first open (to complete) at most 1.3 times the raw read warm and 2 times in
// fresh processes; refill, header sort, the options and the filter row at most 1.5;
// first rows on screen within 100 ms; the open list's peak memory at most 400 bytes a row.

#include "bench_list_window.h"
#include "frm_compList.h"
#include "frm_listFilter.h"

#include <QApplication>
#include <QRadioButton>

namespace {

// Two values of the location column, each on about one computer in thirteen.
const char *const FilterValues[] = {"Dépôt Nord", "Salle Ørsted"};

lists::ListWindow *makeCompList(frm_control &session)
{
    return new hardware::frm_compList(session);
}

std::vector<bench::Goal> measure(const bench::Backend &b, const QString &folder, long rows)
{
    bench::prepareListBackend(b, folder, rows);
    bench::ListBench run(b, folder, rows, makeCompList);
    auto &w = static_cast<hardware::frm_compList &>(run.list.window());

    long optionRows[2];
    const bench::Measured options = bench::measureNarrowing(
        run.list, *run.raw, run.rounds, [&w](int v) { (v ? w.opt_notAllocated : w.opt_allocated)->click(); },
        optionRows);
    w.opt_all->click();
    QApplication::processEvents();

    long filtered[2];
    const bench::Measured filter = bench::measureNarrowing(
        run.list, *run.raw, run.rounds, [&w](int v) { bench::filterByLocation(w, FilterValues[v]); }, filtered);
    w.filterDialog()->remove_filters();
    QApplication::processEvents();

    const bench::Measured fresh = run.freshOpen();

    const std::string count = bench::thousands(rows);
    bench::Table t(std::string(b.name()) + ": computer list window of " + count + " computers, 10 columns");
    bench::addOpenRefillSortLines(t, run.open, run.refill, run.sort);
    t.add("raw C API read, allocated / not allocated (" + bench::thousands(optionRows[0]) + " / "
              + bench::thousands(optionRows[1]) + " rows)",
          options.paired.rawSpread());
    t.add("option button: all rows painted", options.paired.layerSpread());
    t.addRatio("ratio option / raw", options.paired.ratio(), options.paired.roundRatios());
    t.add("raw C API read, by location (" + bench::thousands(filtered[0]) + " / " + bench::thousands(filtered[1])
              + " rows)",
          filter.paired.rawSpread());
    t.add("filter dialog OK: all rows painted", filter.paired.layerSpread());
    t.addRatio("ratio filter row / raw", filter.paired.ratio(), filter.paired.roundRatios());
    bench::addFreshLines(t, fresh);
    t.print();

    std::vector<bench::Goal> goals = bench::listGoals(b, rows, run.open, run.refill, run.sort, fresh);
    const std::string on = std::string(", ") + b.name();
    goals.push_back({"Allocated / Not Allocated / raw" + on, options.paired.ratio(), 1.5});
    goals.push_back({"filter row / raw" + on, filter.paired.ratio(), 1.5});
    return goals;
}

}

int main(int argc, char *argv[])
{
    return bench::listBenchMain(argc, argv, "bench_comp_list", makeCompList, measure);
}
