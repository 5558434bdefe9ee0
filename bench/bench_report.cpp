// Renders a report of 10,000 rows in two nested groups, with group totals, report
// totals and page numbers, to PDF through the report engine, and the same pages drawn
// straight onto a QPdfWriter with QPainter: the same rows in the same order, the same
// columns, group headers and totals, page breaks, page header on every page and page
// numbers, the plainest fast way a Qt program puts those rows on paper. Both write
// the same number of pages (checked). Both in one process, round by round in turns;
// then each once more in fresh processes for the memory it takes (peak resident size
// over the size at start). Prints medians and spreads, and the goals.
//
//   bench_report
//
// Goal: the engine takes at most 1.5 times the plain drawing's time.

#include "bench_support.h"
#include "document.h"
#include "report.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace {

constexpr int Rows = 10000;
constexpr int Rounds = 5;
constexpr int FreshRuns = 3;

rpt::Table rows()
{
    rpt::Table t;
    t.fields = {{"Region", 202, 20}, {"Dept", 202, 20}, {"Item", 202, 40}, {"Qty", 3, 4}, {"Price", 6, 8}};
    t.rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        t.rows.push_back({QStringLiteral("Region %1").arg(i % 7), QStringLiteral("Dept %1").arg(i % 13),
                          QStringLiteral("Item %1 of the stock").arg(i, 5, 10, QChar(u'0')), i % 50,
                          (i % 1000) / 100.0});
    return t;
}

// The report as the preview window lays out a grouped report: title, headings, group
// headers and totals, detail, report totals, page numbers.
void build(rpt::Report &r, const rpt::Table &t)
{
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1;
    r.layout.marginLeft = r.layout.marginRight = r.layout.marginTop = r.layout.marginBottom = 720;
    r.layout.width = 10800;
    const auto field = [](rpt::Section &s, const char *name, const QString &text, double left, double width,
                          double height, bool calculated, const char *format = "") -> rpt::Field & {
        rpt::Field &f = s.add(QLatin1String(name), text, left, 0, width, height);
        f.calculated = calculated;
        f.format = QLatin1String(format);
        f.canGrow = true;
        return f;
    };
    rpt::Section &header = r.section(rpt::Report::Header);
    header.height = 720;
    header.backColor = QColor(200, 200, 200);
    field(header, "fTitle", QStringLiteral("Stock by Region"), 0, 10800, 720, false).fontSize = 16;
    rpt::Section &headings = r.section(rpt::Report::PageHeader);
    headings.height = 450;
    const char *captions[] = {"Item", "Qty", "Price"};
    for (int c = 0; c < 3; ++c)
        field(headings, "lblFld", QLatin1String(captions[c]), c * 3620, 3600, 300, false);
    for (const char *level : {"Region", "Dept"}) {
        rpt::Group &g = r.addGroup(QLatin1String(level), QLatin1String(level));
        g.keepTogether = true;
        g.header.height = 300;
        field(g.header, "head", QLatin1String(level), 0, 10800, 300, true).bold = true;
        g.footer.height = 200;
        field(g.footer, "sumQty", QStringLiteral("Sum(Qty)"), 3620, 3600, 200, true, "General Number");
        field(g.footer, "sumPrice", QStringLiteral("Sum(Price)"), 7240, 3600, 200, true, "Currency");
    }
    rpt::Section &detail = r.section(rpt::Report::Detail);
    detail.height = 200;
    field(detail, "Fld", QStringLiteral("Item"), 0, 3600, 200, true);
    field(detail, "Fld", QStringLiteral("Qty"), 3620, 3600, 200, true, "General Number");
    field(detail, "Fld", QStringLiteral("Price"), 7240, 3600, 200, true, "Currency");
    rpt::Section &footer = r.section(rpt::Report::Footer);
    footer.height = 200;
    field(footer, "grp0Calc", QStringLiteral("Sum(Price)"), 7240, 3600, 200, true, "Currency");
    rpt::Section &pageFooter = r.section(rpt::Report::PageFooter);
    pageFooter.height = 300;
    field(pageFooter, "FldFtrRight", QStringLiteral("\"Page \" & Page & \" of \" & Pages"), 5400, 5400, 300, true);
}

double throughEngine(const rpt::Table &t, const QString &pdf, int &pages)
{
    const std::int64_t start = bench::nowNs();
    rpt::Report r;
    build(r, t);
    r.render();
    r.renderToFile(pdf, 4);
    pages = int(r.document()->pages.size());
    return bench::msSince(start);
}

// ---- The plain way ----

// The page the engine lays the report on, in twips.
constexpr double PageWidth = 12240, PageHeight = 15840, Margin = 720;
constexpr double Columns[3] = {0, 3620, 7240};

// Heights in twips of the lines build() defines: at least the height given there, and
// a line of text in the font drawn (the fields grow to it, as in the engine).
struct Heights {
    explicit Heights(const QFont &plain, const QFont &bold, const QFont &title)
    {
        const double text = QFontMetricsF(plain).lineSpacing();
        titleLine = std::max(720.0, QFontMetricsF(title).lineSpacing());
        headings = std::max(450.0, text);
        groupHeader = std::max(300.0, QFontMetricsF(bold).lineSpacing());
        groupFooter = detail = totals = std::max(200.0, text);
        pageFooter = std::max(300.0, text);
    }
    double titleLine, headings, groupHeader, groupFooter, detail, totals, pageFooter;
};
constexpr double ColumnWidth = 3600;

// One printed line of the plain drawing: a group header (level 0 or 1), a detail row,
// a group footer, or the report's totals.
struct Line {
    enum Kind { Header, Detail, Footer, Totals } kind;
    int level = -1;
    int row = -1;       // detail: the row; header: the group's first row
    long qty = 0;       // footer and totals: the sums
    double price = 0;
    double height = 0;
    int end = -1;       // header: the index after its group's footer
};

// The lines in print order: rows sorted by region and department (stable, as the
// engine sorts), a header when a group begins, the group's sums when it ends.
std::vector<Line> lines(const rpt::Table &t, const Heights &h, std::vector<int> &order)
{
    const int n = int(t.rows.size());
    order.resize(size_t(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&t](int a, int b) {
        for (int g = 0; g < 2; ++g) {
            const int c = t.rows[size_t(a)][g].toString().compare(t.rows[size_t(b)][g].toString(), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::vector<Line> out;
    long qty[2] = {0, 0};
    double price[2] = {0, 0};
    long totalQty = 0;
    double totalPrice = 0;
    size_t headerAt[2] = {0, 0};
    const auto close = [&](int g) {
        out.push_back({Line::Footer, g, -1, qty[g], price[g], h.groupFooter});
        out[headerAt[g]].end = int(out.size());
        qty[g] = 0;
        price[g] = 0;
    };
    for (int i = 0; i < n; ++i) {
        const auto &row = t.rows[size_t(order[size_t(i)])];
        int changed = i == 0 ? 0 : 2;
        if (i > 0) {
            const auto &prev = t.rows[size_t(order[size_t(i - 1)])];
            for (int g = 0; g < 2 && changed == 2; ++g)
                if (row[g].toString().compare(prev[g].toString(), Qt::CaseInsensitive) != 0)
                    changed = g;
            for (int g = 1; g >= changed; --g)
                close(g);
        }
        for (int g = changed; g < 2; ++g) {
            headerAt[g] = out.size();
            out.push_back({Line::Header, g, order[size_t(i)], 0, 0, h.groupHeader});
        }
        out.push_back({Line::Detail, -1, order[size_t(i)], 0, 0, h.detail});
        for (int g = 0; g < 2; ++g) {
            qty[g] += row[3].toLongLong();
            price[g] += row[4].toDouble();
        }
        totalQty += row[3].toLongLong();
        totalPrice += row[4].toDouble();
    }
    if (n > 0)
        for (int g = 1; g >= 0; --g)
            close(g);
    out.push_back({Line::Totals, -1, -1, totalQty, totalPrice, h.totals});
    return out;
}

// The page each line lands on, by the engine's rules: a line that does not fit goes
// to the next page; a group kept together starts on a new page when the whole group
// fits on one but not in what is left, or when the header and the line after it do
// not fit in what is left but do on a page. The title opens the first page, above
// the page headings.
std::vector<int> paginate(const std::vector<Line> &ls, const Heights &h, int &pages)
{
    const double bodyBottom = PageHeight - Margin - h.pageFooter;
    const double fullBody = bodyBottom - Margin - h.headings;
    std::vector<double> prefix(ls.size() + 1, 0);
    for (size_t i = 0; i < ls.size(); ++i)
        prefix[i + 1] = prefix[i] + ls[i].height;
    std::vector<int> page(ls.size());
    int p = 0;
    double top = Margin + h.titleLine + h.headings;
    double y = top;
    for (size_t i = 0; i < ls.size(); ++i) {
        const double avail = bodyBottom - y;
        bool next = false;
        if (ls[i].kind == Line::Header && y > top && ls[i].end > int(i)) {
            const double whole = prefix[size_t(ls[i].end)] - prefix[i];
            const double start = ls[i].height + (i + 1 < ls.size() ? ls[i + 1].height : 0);
            next = whole > avail && (whole <= fullBody || (start > avail && start <= fullBody));
        }
        if (next || (ls[i].height > avail && y > top)) {
            ++p;
            top = y = Margin + h.headings;
        }
        page[i] = p;
        y += ls[i].height;
    }
    pages = p + 1;
    return page;
}

// The plain way: each page's headings, lines and page number drawn with QPainter
// straight onto a QPdfWriter, in twips.
double throughPainter(const rpt::Table &t, const QString &pdf, int &pages)
{
    const std::int64_t start = bench::nowNs();
    const QFont plain = rpt::twipsFont(QStringLiteral("Tahoma"), 9, false);
    const QFont bold = rpt::twipsFont(QStringLiteral("Tahoma"), 9, true);
    const QFont title = rpt::twipsFont(QStringLiteral("Tahoma"), 16, false);
    const Heights h(plain, bold, title);
    std::vector<int> order;
    const std::vector<Line> ls = lines(t, h, order);
    const std::vector<int> pageOf = paginate(ls, h, pages);

    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1440);
    QPainter painter(&writer);
    const QLocale locale;
    const auto text = [&painter](double x, double y, double w, double h, const QString &s,
                                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
        painter.drawText(QRectF(Margin + x, y, w, h), int(align), s);
    };
    const auto headings = [&](double y) {
        painter.setFont(plain);
        const char *captions[] = {"Item", "Qty", "Price"};
        for (int c = 0; c < 3; ++c)
            text(Columns[c], y, ColumnWidth, 300, QLatin1String(captions[c]));
    };
    const auto pageNumber = [&](int p) {
        painter.setFont(plain);
        text(5400, PageHeight - Margin - h.pageFooter, 5400, h.pageFooter,
             QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
    };

    painter.fillRect(QRectF(Margin, Margin, PageWidth - 2 * Margin, h.titleLine), QColor(200, 200, 200));
    painter.setFont(title);
    text(0, Margin, PageWidth - 2 * Margin, h.titleLine, QStringLiteral("Stock by Region"));
    headings(Margin + h.titleLine);
    double y = Margin + h.titleLine + h.headings;
    int p = 0;
    for (size_t i = 0; i < ls.size(); ++i) {
        if (pageOf[i] != p) {
            pageNumber(p);
            writer.newPage();
            p = pageOf[i];
            headings(Margin);
            y = Margin + h.headings;
        }
        const Line &l = ls[i];
        switch (l.kind) {
        case Line::Header:
            painter.setFont(bold);
            text(0, y, PageWidth - 2 * Margin, l.height, t.rows[size_t(l.row)][l.level].toString());
            break;
        case Line::Detail: {
            const auto &row = t.rows[size_t(l.row)];
            painter.setFont(plain);
            text(Columns[0], y, ColumnWidth, l.height, row[2].toString());
            text(Columns[1], y, ColumnWidth, l.height, locale.toString(row[3].toLongLong()));
            text(Columns[2], y, ColumnWidth, l.height, locale.toCurrencyString(row[4].toDouble()));
            break;
        }
        case Line::Footer:
            painter.setFont(plain);
            text(Columns[1], y, ColumnWidth, l.height, locale.toString(qlonglong(l.qty)));
            text(Columns[2], y, ColumnWidth, l.height, locale.toCurrencyString(l.price));
            break;
        case Line::Totals:
            painter.setFont(plain);
            text(Columns[2], y, ColumnWidth, l.height, locale.toCurrencyString(l.price));
            break;
        }
        y += l.height;
    }
    pageNumber(p);
    painter.end();
    return bench::msSince(start);
}

// One way in this fresh process: "--once engine|plain <pdf>"; prints its time and
// the peak memory it added, in MB.
int once(const QStringList &args)
{
    const rpt::Table t = rows();
    const long before = bench::statusKb("VmRSS:");
    int pages = 0;
    const double ms = args[2] == QLatin1String("engine") ? throughEngine(t, args[3], pages)
                                                         : throughPainter(t, args[3], pages);
    bench::printFigure("ms", ms);
    bench::printFigure("mb", (bench::statusKb("VmHWM:") - before) / 1024.0);
    return 0;
}

}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("--once"))
            return once(args);
        bench::printMachine();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
        const rpt::Table t = rows();
        int plainPages = 0, enginePages = 0;
        const bench::Paired warm = bench::alternate(Rounds, [&] { return throughPainter(t, pdf, plainPages); },
                                                    [&] { return throughEngine(t, pdf, enginePages); });
        if (plainPages != enginePages)
            throw std::runtime_error("the plain drawing wrote " + std::to_string(plainPages) + " pages, the engine "
                                     + std::to_string(enginePages));
        std::vector<double> plainMb, engineMb;
        for (int i = 0; i < FreshRuns; ++i) {
            const auto plain = bench::runFresh({QStringLiteral("--once"), QStringLiteral("plain"), pdf});
            const auto engine = bench::runFresh({QStringLiteral("--once"), QStringLiteral("engine"), pdf});
            plainMb.push_back(plain.at(1).second);
            engineMb.push_back(engine.at(1).second);
        }
        bench::Table table("10,000 rows in two groups to PDF, " + std::to_string(enginePages) + " pages each");
        table.add("plain QPainter drawing onto QPdfWriter, warm", warm.rawSpread());
        table.add("report engine, warm", warm.layerSpread());
        table.addRatio("ratio engine / plain, warm", warm.ratio(), warm.roundRatios());
        table.print();
        const bench::Spread pm = bench::spreadOf(plainMb), em = bench::spreadOf(engineMb);
        std::printf("\nMemory added at the peak, fresh processes (MB): plain drawing median %.1f (min %.1f, max %.1f); "
                    "engine median %.1f (min %.1f, max %.1f)\n",
                    pm.median, pm.min, pm.max, em.median, em.min, em.max);
        bench::printGoals("bench_report", {{"report engine / plain QPainter drawing, to PDF", warm.ratio(), 1.5}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
