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
//   - scrolling through the list, by the scroll bar and by Page Down.
// "Painted" is a paint event of the list's viewport while the list's model shows
// rows; "complete" is the first such paint with all rows shown.
//
//   bench_list_loader [rows]        SQLite only (rows: 100,000 unless given)
//   CORVANE_TEST_PG="host=… port=… user=… dbname=…" bench_list_loader [rows]   both engines
//   bench_list_loader rows sqlite|postgresql   one engine only
//
// Goals: first open (to complete) at most 2 times the raw read; refill and header
// sort at most 1.5; first rows on screen within 100 ms (at 100,000 and 1,000,000 rows).

#include "app_context.h"
#include "bas_cvSQL.h"
#include "bench_support.h"
#include "connection.h"
#include "error.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "platform_services.h"
#include "program_services.h"
#include "recordset.h"
#include "schema.h"
#include "seed.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Two values of the location column, each on about one computer in thirteen.
const char *const FilterValues[] = {"Étage 2", "Büro 12"};

volatile size_t sink;

// A benchmark that meets a message measures the wrong thing: it stops there.
class NoMessages final : public ctl::MessageService {
protected:
    ctl::MsgAnswer showMessage(const ctl::Prompt &prompt) override { stop(prompt); }
    QString showInput(const ctl::Prompt &prompt) override { stop(prompt); }
    std::optional<QString> showFileDialog(const ctl::Prompt &prompt) override { stop(prompt); }

private:
    [[noreturn]] static void stop(const ctl::Prompt &prompt)
    {
        std::fprintf(stderr, "the program showed a message: %s\n", qPrintable(prompt.text));
        std::_Exit(1);
    }
};

// The program as far as a list window needs it: its services, the session on the
// back-end and the local settings file, and the main window with its workspace,
// shown. Nothing here is timed.
struct Program {
    explicit Program(const QString &folder, const QString &connectionString)
        : ctx{messages, programExit, keys, modals, pauser, help, updates, folder}
    {
        session.dbConn.open(connectionString);
        session.localConn.setCursorLocation(db::adUseClient);
        session.localConn.open(session.localConnectionString());
        session.state.txt_userID = QStringLiteral("bench");
        session.listColumnsRs.setCursorLocation(db::adUseClient);
        session.listColumnsRs.open(QStringLiteral("SELECT * FROM tbl_listColumns WHERE (lcUserID = 'bench' AND lcOrder < 999) "
                                                  "ORDER BY lcOrder"),
                                   session.dbConn, db::adOpenDynamic, db::adLockOptimistic);
        session.translationRs.setCursorLocation(db::adUseClient);
        session.translationRs.open(QStringLiteral("SELECT * FROM tbl_translation"), session.dbConn, db::adOpenStatic,
                                   db::adLockReadOnly);
        session.setMainWindow(&mdi);
        mdi.resize(1400, 1000);
        mdi.show();
        QApplication::processEvents();
    }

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

// A back-end with the computers, the captions of tt.txt and one user who shows the
// ten columns in the computer list; a program folder with the local settings file.
void prepare(const bench::Backend &backend, const QString &folder, long rows)
{
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    QFile::copy(QDir(installed).filePath(QStringLiteral("cv_ini.mdb")), QDir(folder).filePath(QStringLiteral("cv_ini.mdb")));
    db::Connection c;
    c.open(backend.connectionString);
    bench::createComputers(c, backend, rows);
    schema::seedBackEnd(c, QDir(installed).filePath(QStringLiteral("tt.txt")));
    c.execute(QStringLiteral("INSERT INTO tbl_user (userID) VALUES ('bench')"));
    int order = 1;
    for (const char *field : bench::ComputerColumns)
        c.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) "
                                 "VALUES ('Computer', '%1', 'bench', %2, 100)")
                      .arg(QLatin1String(field))
                      .arg(order++));
}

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

// Watches the list's viewport for the paints of one step: the first with rows shown
// after the list was emptied, and the first with all the expected rows shown.
class PaintWatch : public QObject {
public:
    struct Result {
        double firstRows = 0, complete = 0;
    };

    void watch(ctl::ListControl &list)
    {
        m_list = &list;
        list.viewport()->installEventFilter(this);
        connect(list.model(), &QAbstractItemModel::modelReset, this, [this] { m_emptied = true; });
        connect(list.model(), &QAbstractItemModel::rowsRemoved, this, [this] { m_emptied = true; });
    }

    // Does the step and waits, handling events, until the list painted all
    // `expected` rows. Steps that refill begin by emptying the list; a first open
    // begins with an empty list.
    template <typename Step>
    Result run(long expected, Step step)
    {
        m_expected = expected;
        m_emptied = m_list->model()->rowCount() == 0;
        m_first = m_complete = -1;
        m_start = bench::nowNs();
        step();
        std::int64_t rowsLoadedAt = 0;
        while (m_complete < 0) {
            QApplication::processEvents();
            if (m_list->model()->rowCount() == expected && rowsLoadedAt == 0)
                rowsLoadedAt = bench::nowNs();
            if (rowsLoadedAt != 0 && bench::msSince(rowsLoadedAt) > 5000)
                throw std::runtime_error("the list did not paint its rows once they were all loaded");
            if (bench::msSince(m_start) > 600000)
                throw std::runtime_error("the list did not load its rows within 10 minutes");
        }
        return {m_first, m_complete};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_emptied) {
            const int shown = m_list->model()->rowCount();
            const double at = bench::msSince(m_start);
            if (shown > 0 && m_first < 0)
                m_first = at;
            if (shown == m_expected && m_complete < 0)
                m_complete = at;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ctl::ListControl *m_list = nullptr;
    long m_expected = 0;
    bool m_emptied = false;
    std::int64_t m_start = 0;
    double m_first = -1, m_complete = -1;
};

// A list window that is opened and, between rounds, closed and taken down.
class OpenedList {
public:
    OpenedList(Program &program, long rows) : m_program(program), m_rows(rows) {}
    ~OpenedList() { close(); }

    PaintWatch::Result open()
    {
        close();
        // The window is made when it is first opened, as the program makes it: that
        // counts too.
        const std::int64_t start = bench::nowNs();
        m_window = new lists::ListWindow(m_program.session, computers());
        m_window->resize(1200, 800);
        const double made = bench::msSince(start);
        m_watch = std::make_unique<PaintWatch>();
        m_watch->watch(*m_window->ctList1);
        PaintWatch::Result r = m_watch->run(m_rows, [this] { m_window->ShowMe(); });
        r.firstRows += made;
        r.complete += made;
        if (m_window->ctList1->rowCount() != m_rows || m_window->ctList1->columnCount() != 11)
            throw std::runtime_error("the list does not hold the table's rows");
        return r;
    }

    void close()
    {
        if (!m_window)
            return;
        QWidget *frame = m_window->parentWidget();
        m_window->close();
        m_watch.reset();
        delete (frame ? frame : m_window);
        m_window = nullptr;
        QApplication::processEvents();
    }

    lists::ListWindow &window() { return *m_window; }
    PaintWatch &watch() { return *m_watch; }

private:
    Program &m_program;
    long m_rows;
    lists::ListWindow *m_window = nullptr;
    std::unique_ptr<PaintWatch> m_watch;
};

// Sets the filter dialog's first row to "location = value" and takes it with OK, as
// a user does; the window refills.
void filterByLocation(lists::ListWindow &window, const char *value)
{
    frm_listFilter &dialog = *window.filterDialog();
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

double rawMs(bench::RawReader &raw, const QString &sql, long expected)
{
    const std::int64_t start = bench::nowNs();
    if (raw.read(sql.toStdString()) != expected)
        throw std::runtime_error("the raw read found another number of rows than the list");
    return bench::msSince(start);
}

// ---- Fresh processes ----

// "--once-list <engine> <connection string> <raw target> <rows> <program folder>": the
// program's first ShowMe of the list window in a new process.
// "--once-raw <engine> <connection string> <raw target> <rows> <statement>": the raw read.
int once(const QStringList &args)
{
    const bench::Backend b{args[2] == QLatin1String("SQLite") ? bench::Engine::Sqlite : bench::Engine::Postgres, args[3],
                           args[4].toStdString()};
    const long rows = args[5].toLong();
    if (args[1] == QLatin1String("--once-raw")) {
        auto raw = bench::openRaw(b);
        bench::printFigure("ms", rawMs(*raw, args[6], rows));
        return 0;
    }
    Program program(args[6], b.connectionString);
    OpenedList list(program, rows);
    const PaintWatch::Result r = list.open();
    bench::printFigure("first_rows", r.firstRows);
    bench::printFigure("complete", r.complete);
    std::fflush(stdout);
    std::_Exit(0); // the figures are out; taking the window down is not measured
}

QStringList freshArguments(const char *mode, const bench::Backend &b, long rows, const QString &last)
{
    return {QLatin1String(mode), QLatin1String(b.name()), b.connectionString, QString::fromStdString(b.raw),
            QString::number(rows), last};
}

// ---- The measurement ----

std::string thousands(long n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::vector<bench::Goal> measure(const bench::Backend &b, const QString &folder, long rows)
{
    prepare(b, folder, rows);
    const int rounds = rows > 200000 ? 5 : 9;
    const int freshRuns = rows > 200000 ? 3 : 5;
    Program program(folder, b.connectionString);
    auto raw = bench::openRaw(b);
    OpenedList list(program, rows);

    // The first ShowMe of a new window, and the raw read of its statement.
    list.open();
    const QString defaultSql = list.window().listSql;
    bench::checkSameValues(b, program.session.dbConn, defaultSql);
    bench::Paired open;
    std::vector<double> openFirst;
    rawMs(*raw, defaultSql, rows);
    for (int i = 0; i < rounds; ++i) {
        open.raw.push_back(rawMs(*raw, defaultSql, rows));
        const PaintWatch::Result r = list.open();
        open.layer.push_back(r.complete);
        openFirst.push_back(r.firstRows);
    }
    lists::ListWindow &w = list.window();

    // A refill of the shown window.
    bench::Paired refill;
    std::vector<double> refillFirst;
    refill = bench::alternate(rounds, [&] { return rawMs(*raw, defaultSql, rows); }, [&] {
        const PaintWatch::Result r = list.watch().run(rows, [&w] { w.ListBoxSource(); });
        refillFirst.push_back(r.firstRows);
        return r.complete;
    });
    refillFirst.erase(refillFirst.begin()); // the round alternate() does not count

    // Header clicks on the second column: ascending, then descending, in turns.
    auto click = [&] { return list.watch().run(rows, [&w] { emit w.ctList1->headerClicked(2); }).complete; };
    click();
    const QString ascendingSql = w.listSql;
    click();
    const QString descendingSql = w.listSql;
    if (ascendingSql == defaultSql || descendingSql == ascendingSql || w.ctList1->rowCount() != rows)
        throw std::runtime_error("the header click did not refill the list by a new ORDER BY");
    // The same order of texts on both sides.
    bench::checkSameValues(b, program.session.dbConn, ascendingSql, 1);
    bench::Paired sort;
    for (int i = 0; i < rounds; ++i) {
        sort.raw.push_back(rawMs(*raw, i % 2 ? descendingSql : ascendingSql, rows));
        sort.layer.push_back(click());
    }
    // The default sort again for what follows.
    w.listSort.clear();

    // A filter by location, two values in turns; each value's rows counted first.
    long filtered[2];
    QString filterSql[2];
    for (int v = 0; v < 2; ++v) {
        filterByLocation(w, FilterValues[v]);
        QApplication::processEvents();
        filtered[v] = w.ctList1->rowCount();
        filterSql[v] = w.listSql;
    }
    bench::Paired filter;
    for (int i = 0; i < rounds; ++i) {
        const int v = i % 2;
        filter.raw.push_back(rawMs(*raw, filterSql[v], filtered[v]));
        filter.layer.push_back(list.watch().run(filtered[v], [&] { filterByLocation(w, FilterValues[v]); }).complete);
    }
    w.filterDialog()->remove_filters();
    QApplication::processEvents();

    // The data layer's share of the list's time.
    const bench::Paired recordset = bench::alternate(rounds, [&] { return rawMs(*raw, defaultSql, rows); },
                                                     [&] { return bench::readThroughRecordset(w.session().dbConn, defaultSql); });
    const Scrolling scrolling = scroll(w);
    list.close();

    // The first ShowMe in fresh processes.
    bench::Paired fresh;
    std::vector<double> freshFirst;
    for (int i = 0; i < freshRuns; ++i) {
        fresh.raw.push_back(bench::runFresh(freshArguments("--once-raw", b, rows, defaultSql)).at(0).second);
        const auto figures = bench::runFresh(freshArguments("--once-list", b, rows, folder));
        freshFirst.push_back(figures.at(0).second);
        fresh.layer.push_back(figures.at(1).second);
    }

    const std::string count = thousands(rows);
    bench::Table t(std::string(b.name()) + ": list window of " + count + " computers, 10 columns");
    t.add("raw C API read of the list's statement", open.rawSpread());
    t.add("first ShowMe: first rows painted", bench::spreadOf(openFirst));
    t.add("first ShowMe: all rows painted", open.layerSpread());
    t.addRatio("ratio first ShowMe (all rows) / raw", open.ratio(), open.roundRatios());
    t.add("refill (ListBoxSource): first rows painted", bench::spreadOf(refillFirst));
    t.add("refill (ListBoxSource): all rows painted", refill.layerSpread());
    t.addRatio("ratio refill / raw", refill.ratio(), refill.roundRatios());
    t.add("raw C API read, sorted by the second column", sort.rawSpread());
    t.add("header click: new ORDER BY, all rows painted", sort.layerSpread());
    t.addRatio("ratio header sort / raw", sort.ratio(), sort.roundRatios());
    t.add("raw C API read, by location (" + thousands(filtered[0]) + " / " + thousands(filtered[1]) + " rows)",
          filter.rawSpread());
    t.add("filter dialog OK: all rows painted", filter.layerSpread());
    t.addRatio("ratio filter / raw", filter.ratio(), filter.roundRatios());
    t.add("Recordset alone, reading the list's statement", recordset.layerSpread());
    t.addRatio("ratio Recordset / raw", recordset.ratio(), recordset.roundRatios());
    t.add("scroll bar jump to a painted list (50 steps)", bench::spreadOf(scrolling.jumps));
    t.add("Page Down to a painted list (50 steps)", bench::spreadOf(scrolling.pages));
    t.add("fresh process: raw C API read", fresh.rawSpread());
    t.add("fresh process: first ShowMe, first rows painted", bench::spreadOf(freshFirst));
    t.add("fresh process: first ShowMe, all rows painted", fresh.layerSpread());
    t.addRatio("ratio fresh first ShowMe / fresh raw", fresh.ratio(), fresh.roundRatios());
    t.print();

    const std::string on = std::string(", ") + b.name();
    return {
        {"list first open (all rows painted) / raw" + on, open.ratio(), 2, fresh.ratio()},
        {"list refill / raw" + on, refill.ratio(), 1.5},
        {"header sort / raw" + on, sort.ratio(), 1.5},
        {"first rows on screen at " + count + " rows" + on, bench::spreadOf(openFirst).median, 100,
         bench::spreadOf(freshFirst).median, " ms"},
    };
}

}

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says on every window shown that it cannot pass on size
// hints; that says nothing about the measurement.
void quieterOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        defaultHandler(type, context, message);
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // private to this process and its children, as Qt wants it
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    defaultHandler = qInstallMessageHandler(quieterOffscreen);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 7 && args[1].startsWith(QLatin1String("--once")))
            return once(args);
        const long rows = args.size() > 1 ? args[1].toLong() : 100000;
        const QString only = args.value(2).toLower();
        if (rows <= 0 || args.size() > 3 || !(only.isEmpty() || only == QLatin1String("sqlite") || only == QLatin1String("postgresql"))) {
            std::fprintf(stderr, "usage: bench_list_loader [rows [sqlite|postgresql]]\n");
            return 2;
        }
        std::vector<bench::Goal> goals;
        if (only != QLatin1String("postgresql")) {
            QTemporaryDir folder;
            goals = measure(bench::sqliteBackend(folder.path()), folder.path(), rows);
        }
        const std::optional<QString> server =
            only == QLatin1String("sqlite") ? std::nullopt : bench::postgresServer();
        if (server) {
            const QString database = QStringLiteral("cv_bench_list");
            QTemporaryDir folder;
            const std::vector<bench::Goal> pg = measure(bench::postgresBackend(*server, database), folder.path(), rows);
            goals.insert(goals.end(), pg.begin(), pg.end());
            bench::dropPostgres(*server, database);
        }
        bench::printGoals("bench_list_loader", goals);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
