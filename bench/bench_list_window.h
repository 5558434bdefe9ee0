#pragma once

// What the benchmarks of list windows share: the program around a list window, the
// back-end with its computers and a user's columns, the watch on the list's paints,
// and the measurements of the list's first open, refill, header sort and filters,
// each against the raw C API reading the same statement (bench_support.h).
//
// "Painted" is a paint event of the list's viewport while the list's model shows
// rows; "complete" is the first such paint with all rows shown.

#include "bench_support.h"

#include "app_context.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "message_service.h"
#include "platform_services.h"
#include "program_services.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ctl {
class ListControl;
}
namespace lists {
class ListWindow;
}

namespace bench {

// A benchmark that meets a message measures the wrong thing: it stops there.
class NoMessages final : public ctl::MessageService {
protected:
    ctl::MsgAnswer showMessage(const ctl::Prompt &prompt) override;
    QString showInput(const ctl::Prompt &prompt) override;
    std::optional<QString> showFileDialog(const ctl::Prompt &prompt) override;
};

// The program as far as a list window needs it: its services, the session on the
// back-end and the local settings file, and the main window with its workspace,
// shown. Nothing here is timed.
struct Program {
    Program(const QString &folder, const QString &connectionString);

    NoMessages messages;
    ctl::SystemProgramExit programExit;
    ctl::SystemKeyState keys;
    ctl::ExecModalRunner modals;
    ctl::EventLoopPauser pauser;
    ctl::FolderHelpService help{QString()};
    ctl::NoUpdateService updates;
    ctl::AppContext ctx;
    frm_control session{ctx};
    frm_MDI mdi{session};
};

// A back-end with `rows` computers, the captions of tt.txt and one user, "bench",
// who shows the ten columns in the computer list; a program folder with the local
// settings file.
void prepareListBackend(const Backend &backend, const QString &folder, long rows);

// Watches the list's viewport for the paints of one step: the first with rows shown
// after the list was emptied, and the first with all the expected rows shown.
class PaintWatch : public QObject {
public:
    struct Result {
        double firstRows = 0, complete = 0;
    };

    void watch(ctl::ListControl &list);
    // Does the step and waits, handling events, until the list painted all
    // `expected` rows. Steps that refill begin by emptying the list; a first open
    // begins with an empty list.
    Result run(long expected, const std::function<void()> &step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ctl::ListControl *m_list = nullptr;
    long m_expected = 0;
    bool m_emptied = false;
    std::int64_t m_start = 0;
    double m_first = -1, m_complete = -1;
};

// Makes the list window to measure, as the program makes it at its first opening.
using ListFactory = std::function<lists::ListWindow *(frm_control &)>;

// A list window that is opened and, between rounds, closed and taken down.
class OpenedList {
public:
    OpenedList(Program &program, long rows, ListFactory make);
    ~OpenedList();

    // Makes the window and shows it (ShowMe), until every row is painted.
    PaintWatch::Result open();
    void close();

    lists::ListWindow &window() { return *m_window; }
    PaintWatch &watch() { return *m_watch; }
    // One step of the shown window that refills it with `expected` rows.
    PaintWatch::Result step(long expected, const std::function<void()> &what) { return m_watch->run(expected, what); }

private:
    Program &m_program;
    long m_rows;
    ListFactory m_make;
    lists::ListWindow *m_window = nullptr;
    std::unique_ptr<PaintWatch> m_watch;
};

// Sets the filter dialog's first row to "location = value" and takes it with OK, as
// a user does; the window refills.
void filterByLocation(lists::ListWindow &window, const char *value);

// The raw read of a statement that must give `expected` rows; the time in ms.
double rawMs(RawReader &raw, const QString &sql, long expected);

// A step measured against the raw read of the statement it runs, in turns.
struct Measured {
    Paired paired;
    std::vector<double> firstRows; // the step's first rows painted, where measured
    std::vector<double> peakBytesPerRow; // fresh processes: the peak memory the open list took
};

// The first ShowMe of a new window, each round against the raw read of its
// statement, which is also checked to read the same values. Leaves the window open.
Measured measureFirstOpen(OpenedList &list, RawReader &raw, const Backend &b, long rows, int rounds);
// ListBoxSource of the shown window.
Measured measureRefill(OpenedList &list, RawReader &raw, long rows, int rounds);
// Header clicks on the second column, ascending and descending in turns; the sort
// is the default one again afterwards.
Measured measureHeaderSort(OpenedList &list, RawReader &raw, const Backend &b, long rows, int rounds);
// A step that narrows the list, two ways in turns (`apply` gets 0 or 1); each way's
// rows and statement are taken from a first run of it. `rowsOf` receives both counts.
Measured measureNarrowing(OpenedList &list, RawReader &raw, int rounds, const std::function<void(int)> &apply,
                          long rowsOf[2]);
// Paints of the shown list, its header and its rows, as the loader's refresh after
// the 40th row paints it (ListControl::repaint), in ms: `again` paints the rows it
// painted just before, as the paint at the end of a fill does; `newRows` rows never
// painted before, two screens further down each time.
struct Paints {
    std::vector<double> again, newRows;
};
Paints measurePaints(ctl::ListControl &list, int rounds);
// The first ShowMe in fresh processes, against the raw read in fresh processes.
Measured measureFreshOpen(const Backend &b, long rows, const QString &folder, const QString &sql, int runs);

// One back-end's measurements of a list window, from its first open on: the
// program on the back-end (prepared with prepareListBackend), the raw reader and the
// window, and what every list window is measured by: its first open, its refill and
// its header sort, in the rounds that suit the number of rows.
struct ListBench {
    ListBench(const Backend &b, const QString &folder, long rows, ListFactory make);

    const Backend &backend;
    const QString folder;
    const long rows;
    const int rounds;
    const int freshRuns;
    Program program;
    std::unique_ptr<RawReader> raw;
    OpenedList list;
    Measured open, refill, sort;
    QString defaultSql; // the statement of the first open

    // Closes the window and measures its first open in fresh processes.
    Measured freshOpen();
};

// The table's lines of the first open, the refill and the header sort, and of the
// first open in fresh processes; the goals of these four (first open at most 2 times
// the raw read, refill and sort 1.5, first rows on screen within 100 ms).
void addOpenRefillSortLines(Table &t, const Measured &open, const Measured &refill, const Measured &sort);
void addFreshLines(Table &t, const Measured &fresh);
std::vector<Goal> listGoals(const Backend &b, long rows, const Measured &open, const Measured &refill,
                            const Measured &sort, const Measured &fresh);

// The benchmark program's main: the offscreen platform, the fresh-process runs
// ("--once-list" and "--once-raw", made with `make`), the arguments "[rows
// [sqlite|postgresql]]", and both back-ends when CORVANE_TEST_PG names a server.
// `measure` measures one back-end and gives its goals.
using Measure = std::function<std::vector<Goal>(const Backend &, const QString &folder, long rows)>;
int listBenchMain(int argc, char *argv[], const char *name, const ListFactory &make, const Measure &measure);

}
