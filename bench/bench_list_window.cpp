/*
 * Drives a real list window through opening, refilling, sorting and narrowing, and times each from
 * the triggering step to a paint event of the list's viewport, beside a raw read of the same
 * statement. listBenchMain prepares a folder for an engine and hands it to the bench's own measure
 * function, which builds a ListBench. That constructor opens the window first, because the later
 * measurements work on the window left open. For cold figures the program starts itself again with
 * "--once" arguments, and the parent reads the figures the child prints by their position.
 */
#include "bench_list_window.h"

#include "bas_cvSQL.h"
#include "connection.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "list_window.h"
#include "seed.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace bench {

namespace {

// Nobody answers a prompt here, and a made-up answer would time another path, so the run ends with
// status 1. _Exit runs no destructors, so no window is taken down from inside the prompt.
[[noreturn]] void stop(const ctl::Prompt &prompt)
{
    std::fprintf(stderr, "the program showed a message: %s\n", qPrintable(prompt.text));
    std::_Exit(1);
}

// The order is shared with once(): behind the program's name, the mode is args[1], the engine 2,
// the connection string 3, the raw target 4, the rows 5 and the last value 6. That makes the seven
// arguments by which listBenchMain recognises a child.
QStringList freshArguments(const char *mode, const Backend &b, long rows, const QString &last)
{
    return {QLatin1String(mode), QLatin1String(b.name()), b.connectionString, QString::fromStdString(b.raw),
            QString::number(rows), last};
}

// "--once-list <engine> <connection string> <raw target> <rows> <program folder>": the
// program's first ShowMe of the list window in a new process.
// "--once-raw <engine> <connection string> <raw target> <rows> <statement>": the raw read.
int once(const QStringList &args, const ListFactory &make)
{
    // Every engine name but exactly "SQLite" is taken as Postgres, so the names passed by
    // freshArguments() must keep that spelling.
    const Backend b{args[2] == QLatin1String("SQLite") ? Engine::Sqlite : Engine::Postgres, args[3], args[4].toStdString()};
    const long rows = args[5].toLong();
    // Both sides open their connection and run the same statement on the computers
    // before the clock starts: the server's first query on a connection (its
    // catalogue look-ups) is then paid by neither.
    if (args[1] == QLatin1String("--once-raw")) {
        auto raw = openRaw(b);
        raw->read(warmUpStatement().toStdString());
        printFigure("ms", rawMs(*raw, args[6], rows));
        return 0;
    }
    Program program(args[6], b.connectionString);
    program.session.dbConn.execute(warmUpStatement());
    // The baseline is taken with the program up and its connection warmed, but before the window
    // exists, so the difference is the list's. A growth of 30,000 kB over 100,000 rows gives
    // 30,000 * 1024 / 100,000 = 307 bytes a row.
    const long before = statusKb("VmRSS:");
    OpenedList list(program, rows, make);
    const PaintWatch::Result r = list.open();
    // measureFreshOpen() picks these figures by position, so first_rows, complete and
    // peak_bytes_per_row must stay in this order.
    printFigure("first_rows", r.firstRows);
    printFigure("complete", r.complete);
    // The memory the open list took at its peak, per row.
    printFigure("peak_bytes_per_row", double(statusKb("VmHWM:") - before) * 1024.0 / double(rows));
    // _Exit need not write out buffered output, so without this flush the figures could be lost on
    // their way to the parent.
    std::fflush(stdout);
    std::_Exit(0); // the figures are out; taking the window down is not measured
}

// Set by listBenchMain when it installs quieterOffscreen, which hands on to it each message it
// does not drop.
QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says on every window shown that it cannot pass on size
// hints; that says nothing about the measurement.
void quieterOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        defaultHandler(type, context, message);
}

}

// stop() does not return, which is why these three overrides have no answer to give.
ctl::MsgAnswer NoMessages::showMessage(const ctl::Prompt &prompt)
{
    stop(prompt);
}

QString NoMessages::showInput(const ctl::Prompt &prompt)
{
    stop(prompt);
}

std::optional<QString> NoMessages::showFileDialog(const ctl::Prompt &prompt)
{
    stop(prompt);
}

// Brings up the session a list window needs. prepareListBackend() must have run on the same folder
// and database, since the recordsets opened here read tables it fills.
Program::Program(const QString &folder, const QString &connectionString)
    : ctx{messages, programExit, keys, modals, pauser, help, updates, folder}
{
    session.dbConn.open(connectionString);
    session.localConn.setCursorLocation(db::adUseClient);
    session.localConn.open(session.localConnectionString());
    session.state.txt_userID = QStringLiteral("bench");
    session.listColumnsRs.setCursorLocation(db::adUseClient);
    // The user 'bench' and the order below 999 match the rows prepareListBackend() inserts, which
    // are numbered from 1.
    session.listColumnsRs.open(QStringLiteral("SELECT * FROM tbl_listColumns WHERE (lcUserID = 'bench' AND lcOrder < 999) "
                                              "ORDER BY lcOrder"),
                               session.dbConn, db::adOpenDynamic, db::adLockOptimistic);
    session.translationRs.setCursorLocation(db::adUseClient);
    session.translationRs.open(QStringLiteral("SELECT * FROM tbl_translation"), session.dbConn, db::adOpenStatic,
                               db::adLockReadOnly);
    session.setMainWindow(&mdi);
    // The main window is larger than the 1200 by 800 list opened in it, and its own show events
    // are handled here, before a clock runs.
    mdi.resize(1400, 1000);
    mdi.show();
    QApplication::processEvents();
}

void prepareListBackend(const Backend &backend, const QString &folder, long rows)
{
    // Found from the executable's folder, not the working directory, so the bench can be started
    // from anywhere.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    QFile::copy(QDir(installed).filePath(QStringLiteral("cv_ini.mdb")), QDir(folder).filePath(QStringLiteral("cv_ini.mdb")));
    db::Connection c;
    c.open(backend.connectionString);
    createComputers(c, backend, rows);
    schema::seedBackEnd(c, QDir(installed).filePath(QStringLiteral("tt.txt")));
    c.execute(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('bench')"));
    // The fields get orders 1, 2, 3 and so on in the sequence of ComputerColumns; the header sort
    // relies on it when it clicks column 2.
    int order = 1;
    for (const char *field : ComputerColumns)
        c.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) "
                                 "VALUES ('Computer', '%1', 'bench', %2, 100)")
                      .arg(QLatin1String(field))
                      .arg(order++));
}

// ---- The paints ----

void PaintWatch::watch(ctl::ListControl &list)
{
    // A scroll area paints on its viewport, so the filter sits there and not on the list. Either
    // signal tells that old rows went; until then paints show the previous contents and must not
    // count.
    m_list = &list;
    list.viewport()->installEventFilter(this);
    connect(list.model(), &QAbstractItemModel::modelReset, this, [this] { m_emptied = true; });
    connect(list.model(), &QAbstractItemModel::rowsRemoved, this, [this] { m_emptied = true; });
}

// Runs the step and then turns the event loop until a paint with all expected rows was seen. In a
// refill from 100,000 rows, a paint before the reset is ignored, a later one at 200 rows gives
// firstRows, and the one at 100,000 gives complete.
PaintWatch::Result PaintWatch::run(long expected, const std::function<void()> &step)
{
    m_expected = expected;
    // A newly made list is empty already and may never signal a removal, so it counts as emptied
    // from the start.
    m_emptied = m_list->model()->rowCount() == 0;
    m_first = m_complete = -1;
    m_start = nowNs();
    step();
    std::int64_t rowsLoadedAt = 0;
    // If the step itself painted the full list, the loop is not entered. Otherwise it spins
    // without waiting, and the two limits below keep a list that never loads or never paints from
    // holding the run for good.
    while (m_complete < 0) {
        QApplication::processEvents();
        if (m_list->model()->rowCount() == expected && rowsLoadedAt == 0)
            rowsLoadedAt = nowNs();
        if (rowsLoadedAt != 0 && msSince(rowsLoadedAt) > 5000)
            throw std::runtime_error("the list did not paint its rows once they were all loaded");
        if (msSince(m_start) > 600000)
            throw std::runtime_error("the list did not load its rows within 10 minutes");
    }
    return {m_first, m_complete};
}

// The filter sees the event before the viewport handles it, so the time noted is when the paint
// begins. One paint can set both figures if all rows were loaded by then. The event is passed on,
// or the list would stay undrawn.
bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_emptied) {
        const int shown = m_list->model()->rowCount();
        const double at = msSince(m_start);
        if (shown > 0 && m_first < 0)
            m_first = at;
        if (shown == m_expected && m_complete < 0)
            m_complete = at;
    }
    return QObject::eventFilter(watched, event);
}

// ---- The window ----

OpenedList::OpenedList(Program &program, long rows, ListFactory make)
    : m_program(program), m_rows(rows), m_make(std::move(make))
{
}

OpenedList::~OpenedList()
{
    close();
}

// Each call builds a new window, so every round is a true first open. The time to make it is added
// to both figures: 20 ms of making and first rows 30 ms after ShowMe give 50 ms.
PaintWatch::Result OpenedList::open()
{
    close();
    // The window is made when it is first opened, as the program makes it: that
    // counts too.
    const std::int64_t start = nowNs();
    m_window = m_make(m_program.session);
    m_window->resize(1200, 800);
    const double made = msSince(start);
    // The watch must be in place before ShowMe, or the first paints would be missed. Setting it up
    // falls outside both timed spans.
    m_watch = std::make_unique<PaintWatch>();
    m_watch->watch(*m_window->ctList1);
    PaintWatch::Result r = m_watch->run(m_rows, [this] { m_window->ShowMe(QString()); });
    r.firstRows += made;
    r.complete += made;
    // Eleven columns are the ten shown fields and one more that the window's list has.
    if (m_window->ctList1->rowCount() != m_rows || m_window->ctList1->columnCount() != 11)
        throw std::runtime_error("the list does not hold the table's rows");
    return r;
}

void OpenedList::close()
{
    if (!m_window)
        return;
    // A list window is kept for the run: closing it takes it out of its frame, which
    // then goes without it. Both are deleted here, so that no round's window, with its
    // rows, is still held while the next round opens one.
    const QPointer<QWidget> frame = m_window->parentWidget();
    // Guarded pointers, because deleting the frame also deletes a window that is still its child;
    // the pointer is then null and the second delete does nothing.
    const QPointer<QWidget> window = m_window;
    m_window->close();
    // The watch holds a pointer to the list, so it goes before the window does.
    m_watch.reset();
    delete frame.data();
    delete window.data();
    m_window = nullptr;
    QApplication::processEvents();
}

// Sets the first row of the filter dialog to "location = value" and presses OK, so the list is
// narrowed along the same path a user takes.
void filterByLocation(lists::ListWindow &window, const char *value)
{
    frm_listFilter &dialog = *window.filterDialog();
    // The field box is searched by its shown text, the table, a dot and the translated caption, so
    // the caption is looked up in the session's translations. MatchFixedString compares the whole
    // text, ignoring case.
    const QString entry = window.definition().table + QLatin1Char('.')
                          + bas_cvSQL::getFieldCaption(window.session().translationRs, window.definition().table,
                                                       QStringLiteral("compLocation"));
    const int at = dialog.cmb_field[0]->findText(entry, Qt::MatchFixedString);
    if (at < 0)
        throw std::runtime_error("the filter dialog offers no location");
    dialog.cmb_field[0]->setCurrentIndex(at);
    dialog.cmb_op[0]->setCurrentIndex(dialog.cmb_op[0]->findText(QStringLiteral("=")));
    dialog.txt_val[0]->setText(QString::fromUtf8(value));
    dialog.cmd_OK->click();
}

// A different row count throws, because a ratio between reads of unequal size would mean nothing.
double rawMs(RawReader &raw, const QString &sql, long expected)
{
    const std::int64_t start = nowNs();
    if (raw.read(sql.toStdString()) != expected)
        throw std::runtime_error("the raw read found another number of rows than the list");
    return msSince(start);
}

// ---- The measurements ----

Measured measureFirstOpen(OpenedList &list, RawReader &raw, const Backend &b, long rows, int rounds)
{
    // This open is not recorded: it supplies the list's statement and, like the raw read below,
    // warms the caches for the rounds that count. The window of the last round stays open for the
    // next measurements.
    list.open();
    const QString sql = list.window().listSql;
    checkSameValues(b, list.window().session().dbConn, sql);
    Measured m;
    rawMs(raw, sql, rows);
    for (int i = 0; i < rounds; ++i) {
        m.paired.raw.push_back(rawMs(raw, sql, rows));
        const PaintWatch::Result r = list.open();
        m.paired.layer.push_back(r.complete);
        m.firstRows.push_back(r.firstRows);
    }
    return m;
}

Measured measureRefill(OpenedList &list, RawReader &raw, long rows, int rounds)
{
    lists::ListWindow &w = list.window();
    const QString sql = w.listSql;
    Measured m;
    // The second function runs once more than the rounds counted: with 9 rounds it notes 10
    // first-row times, and dropping the first leaves 9, in step with the paired times.
    m.paired = alternate(rounds, [&] { return rawMs(raw, sql, rows); }, [&] {
        const PaintWatch::Result r = list.step(rows, [&w] { w.ListBoxSource(); });
        m.firstRows.push_back(r.firstRows);
        return r.complete;
    });
    m.firstRows.erase(m.firstRows.begin()); // the round alternate() does not count
    return m;
}

Measured measureHeaderSort(OpenedList &list, RawReader &raw, const Backend &b, long rows, int rounds)
{
    lists::ListWindow &w = list.window();
    const QString defaultSql = w.listSql;
    // Emits the list's own signal instead of simulating a mouse press; columns count from 1, so 2
    // is the second.
    auto click = [&] { return list.step(rows, [&w] { emit w.ctList1->headerClicked(2); }).complete; };
    click();
    const QString ascendingSql = w.listSql;
    click();
    const QString descendingSql = w.listSql;
    // Checked before the rounds, since without a changed statement the clicks would time something
    // other than a new sort.
    if (ascendingSql == defaultSql || descendingSql == ascendingSql || w.ctList1->rowCount() != rows)
        throw std::runtime_error("the header click did not refill the list by a new ORDER BY");
    // The same order of texts on both sides.
    checkSameValues(b, w.session().dbConn, ascendingSql, 1);
    Measured m;
    // The two clicks above left the list descending, so the click of round 0 sorts ascending
    // again, as its raw read does, and round 1 descending. One more or one fewer click beforehand
    // would pair each read with the wrong order.
    for (int i = 0; i < rounds; ++i) {
        m.paired.raw.push_back(rawMs(raw, i % 2 ? descendingSql : ascendingSql, rows));
        m.paired.layer.push_back(click());
    }
    // Drops the sort without a refill, so that it does not carry over into what is measured next.
    w.listSort.clear();
    return m;
}

Measured measureNarrowing(OpenedList &list, RawReader &raw, int rounds, const std::function<void(int)> &apply,
                          long rowsOf[2])
{
    lists::ListWindow &w = list.window();
    QString sql[2];
    // An untimed pass learns the statement and row count of both choices and hands the counts to
    // the caller. It ends on choice 1, so round 0, which applies choice 0, really changes the
    // list, as does each round after it.
    for (int v = 0; v < 2; ++v) {
        apply(v);
        QApplication::processEvents();
        rowsOf[v] = w.ctList1->rowCount();
        sql[v] = w.listSql;
    }
    Measured m;
    for (int i = 0; i < rounds; ++i) {
        const int v = i % 2;
        m.paired.raw.push_back(rawMs(raw, sql[v], rowsOf[v]));
        m.paired.layer.push_back(list.step(rowsOf[v], [&] { apply(v); }).complete);
    }
    return m;
}

namespace {

// One paint of the list once its rows and header changed, as they have at the
// loader's refresh; the time in ms.
double paintChanged(ctl::ListControl &list)
{
    // update() only marks the rows and the header as needing a paint, before the clock starts;
    // repaint() then draws at once, without waiting for the event loop.
    list.viewport()->update();
    list.header()->viewport()->update();
    const std::int64_t start = nowNs();
    list.repaint();
    return msSince(start);
}

// The two kinds of paint are functions of their own, so that a profiler tells their
// costs apart.
[[gnu::noinline]] double paintRowsAgain(ctl::ListControl &list)
{
    return paintChanged(list);
}

[[gnu::noinline]] double paintNewRows(ctl::ListControl &list, int top)
{
    // Moving to the new rows is left out of the time, so the figure compares directly with that of
    // paintRowsAgain().
    list.setTopRow(top);
    return paintChanged(list);
}

}

Paints measurePaints(ctl::ListControl &list, int rounds)
{
    QApplication::processEvents();
    // The rows that fit in view. Both limits of 1 guard the division and the result, as
    // sizeHintForRow() gives -1 when there is no such row.
    const int screen = std::max(1, list.viewport()->height() / std::max(1, list.sizeHintForRow(0)));
    Paints p;
    for (int i = 0; i < rounds; ++i) {
        p.again.push_back(paintRowsAgain(list));
        // Each round moves on by two screens, so no row of the paint before is still in view. With
        // 40 rows a screen the tops are 80, 160, 240 and so on; in a list of 1,000 rows the 13th,
        // 1040, wraps to 40.
        p.newRows.push_back(paintNewRows(list, int((long(i + 1) * 2 * screen) % std::max(1, list.rowCount()))));
    }
    return p;
}

// Each run starts two processes in turn, one for the raw read and one for the window. The
// statement comes from the caller because the raw child opens no window to ask.
Measured measureFreshOpen(const Backend &b, long rows, const QString &folder, const QString &sql, int runs)
{
    Measured m;
    for (int i = 0; i < runs; ++i) {
        m.paired.raw.push_back(runFresh(freshArguments("--once-raw", b, rows, sql)).at(0).second);
        const auto figures = runFresh(freshArguments("--once-list", b, rows, folder));
        m.firstRows.push_back(figures.at(0).second);
        m.paired.layer.push_back(figures.at(1).second);
        m.peakBytesPerRow.push_back(figures.at(2).second);
    }
    return m;
}

// Constructing it runs the three common measurements. Up to 200,000 rows there are 9 rounds and 5
// fresh runs, above that 5 and 3. The list is built on the program, so the program must be the
// earlier member. The default statement is kept before the header clicks change it.
ListBench::ListBench(const Backend &b, const QString &folder, long rows, ListFactory make)
    : backend(b), folder(folder), rows(rows), rounds(rows > 200000 ? 5 : 9), freshRuns(rows > 200000 ? 3 : 5),
      program(folder, b.connectionString), raw(openRaw(b)), list(program, rows, std::move(make))
{
    open = measureFirstOpen(list, *raw, b, rows, rounds);
    defaultSql = list.window().listSql;
    refill = measureRefill(list, *raw, rows, rounds);
    sort = measureHeaderSort(list, *raw, b, rows, rounds);
}

// Closes the window first, so the parent holds no rows while the children run. References to the
// window are invalid afterwards, so benches call this after all that uses it.
Measured ListBench::freshOpen()
{
    list.close();
    return measureFreshOpen(backend, rows, folder, defaultSql, freshRuns);
}

void addOpenRefillSortLines(Table &t, const Measured &open, const Measured &refill, const Measured &sort)
{
    t.add("raw C API read of the list's statement", open.paired.rawSpread());
    t.add("first ShowMe: first rows painted", spreadOf(open.firstRows));
    t.add("first ShowMe: all rows painted", open.paired.layerSpread());
    t.addRatio("ratio first ShowMe (all rows) / raw", open.paired.ratio(), open.paired.roundRatios());
    // The refill has raw reads of its own, taken in its own rounds; only the ratio below shows
    // them.
    t.add("refill (ListBoxSource): first rows painted", spreadOf(refill.firstRows));
    t.add("refill (ListBoxSource): all rows painted", refill.paired.layerSpread());
    t.addRatio("ratio refill / raw", refill.paired.ratio(), refill.paired.roundRatios());
    t.add("raw C API read, sorted by the second column", sort.paired.rawSpread());
    t.add("header click: new ORDER BY, all rows painted", sort.paired.layerSpread());
    t.addRatio("ratio header sort / raw", sort.paired.ratio(), sort.paired.roundRatios());
}

void addFreshLines(Table &t, const Measured &fresh)
{
    t.add("fresh process: raw C API read", fresh.paired.rawSpread());
    t.add("fresh process: first ShowMe, first rows painted", spreadOf(fresh.firstRows));
    t.add("fresh process: first ShowMe, all rows painted", fresh.paired.layerSpread());
    t.addRatio("ratio fresh first ShowMe / fresh raw", fresh.paired.ratio(), fresh.paired.roundRatios());
    // This figure is in bytes, not milliseconds, so it gets a line formatted here: median,
    // smallest, largest and number of runs.
    const Spread memory = spreadOf(fresh.peakBytesPerRow);
    char line[200];
    std::snprintf(line, sizeof line, "%-56s %9.0f B  %9.0f %9.0f  (%zu)",
                  "fresh process: peak memory of the open list, per row", memory.median, memory.min, memory.max,
                  memory.count);
    t.addNote(line);
}

// The limits shared by the list benches. Each bench appends its own goals, such as those for
// filters, to the returned vector.
std::vector<Goal> listGoals(const Backend &b, long rows, const Measured &open, const Measured &refill,
                            const Measured &sort, const Measured &fresh)
{
    const std::string on = std::string(", ") + b.name();
    return {
        {"list first open (all rows painted) / raw" + on, open.paired.ratio(), 1.3},
        {"list first open (all rows painted) / raw, fresh processes" + on, fresh.paired.ratio(), 2, {}, "", "fresh"},
        {"list refill / raw" + on, refill.paired.ratio(), 1.5},
        {"header sort / raw" + on, sort.paired.ratio(), 1.5},
        {"first rows on screen at " + thousands(rows) + " rows" + on, spreadOf(open.firstRows).median, 100,
         spreadOf(fresh.firstRows).median, " ms"},
        {"peak memory of the open list per row of 10 columns" + on, spreadOf(fresh.peakBytesPerRow).median, 400, {},
         " B", "fresh"},
    };
}

int listBenchMain(int argc, char *argv[], const char *name, const ListFactory &make, const Measure &measure)
{
    sameHeapRules();
    // Set before QApplication is made, which picks its platform in the constructor; a value the
    // user has set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // private to this process and its children, as Qt wants it
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    defaultHandler = qInstallMessageHandler(quieterOffscreen);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        // Must come before the rows are parsed: "--once-raw" is no number, so toLong() would give
        // 0 and the child would end with the usage text.
        if (args.size() == 7 && args[1].startsWith(QLatin1String("--once")))
            return once(args, make);
        const long rows = args.size() > 1 ? args[1].toLong() : 100000;
        const QString only = args.value(2).toLower();
        if (rows <= 0 || args.size() > 3
            || !(only.isEmpty() || only == QLatin1String("sqlite") || only == QLatin1String("postgresql"))) {
            std::fprintf(stderr, "usage: %s [rows [sqlite|postgresql]]\n", name);
            return 2;
        }
        std::vector<Goal> goals;
        if (only != QLatin1String("postgresql")) {
            // The folder is deleted at the end of this block, after measure() has returned and its
            // program and windows are gone.
            QTemporaryDir folder;
            goals = measure(sqliteBackend(folder.path()), folder.path(), rows);
        }
        const std::optional<QString> server = only == QLatin1String("sqlite") ? std::nullopt : postgresServer();
        if (server) {
            const QString database = QStringLiteral("cv_") + QLatin1String(name);
            QTemporaryDir folder;
            const std::vector<Goal> pg = measure(postgresBackend(*server, database), folder.path(), rows);
            goals.insert(goals.end(), pg.begin(), pg.end());
            // Runs after measure() has returned, since PostgreSQL normally refuses to drop a
            // database that still has connections.
            dropPostgres(*server, database);
        }
        printGoals(name, goals);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}
