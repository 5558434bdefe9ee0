// Renders a report of 10,000 rows in two nested groups, with group totals, report
// totals and page numbers, to PDF through the report engine, and the same rows as one
// plain QTextDocument table printed to PDF: the least a Qt program does to put those
// rows on paper. Both in one process, round by round in turns; then each once more in
// fresh processes for the memory it takes (peak resident size over the size at start).
// Prints medians and spreads, and the goals.
//
//   bench_report
//
// Goal: the engine takes at most twice the plain table's time.

#include "bench_support.h"
#include "report.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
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

double throughEngine(const rpt::Table &t, const QString &pdf)
{
    const std::int64_t start = bench::nowNs();
    rpt::Report r;
    build(r, t);
    r.render();
    r.renderToFile(pdf, 4);
    return bench::msSince(start);
}

// The plain way: the rows, in the groups' order, as one HTML table of a text document.
double throughTextDocument(const rpt::Table &t, const QString &pdf)
{
    const std::int64_t start = bench::nowNs();
    QString html = QStringLiteral("<h1>Stock by Region</h1><table width=\"100%\"><tr><th>Item</th><th>Qty</th><th>Price</th></tr>");
    for (const auto &row : t.rows)
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td></tr>")
                    .arg(row[2].toString(), row[3].toString(), QString::number(row[4].toDouble(), 'f', 2));
    html += QStringLiteral("</table>");
    QTextDocument doc;
    doc.setHtml(html);
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    doc.print(&writer);
    return bench::msSince(start);
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// One way in this fresh process: "--once engine|plain <pdf>"; prints its time and
// the peak memory it added, in MB.
int once(const QStringList &args)
{
    const rpt::Table t = rows();
    const long before = statusKb("VmRSS:");
    const double ms = args[2] == QLatin1String("engine") ? throughEngine(t, args[3]) : throughTextDocument(t, args[3]);
    bench::printFigure("ms", ms);
    bench::printFigure("mb", (statusKb("VmHWM:") - before) / 1024.0);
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
        const bench::Paired warm = bench::alternate(Rounds, [&] { return throughTextDocument(t, pdf); },
                                                    [&] { return throughEngine(t, pdf); });
        std::vector<double> plainMb, engineMb;
        for (int i = 0; i < FreshRuns; ++i) {
            const auto plain = bench::runFresh({QStringLiteral("--once"), QStringLiteral("plain"), pdf});
            const auto engine = bench::runFresh({QStringLiteral("--once"), QStringLiteral("engine"), pdf});
            plainMb.push_back(plain.at(1).second);
            engineMb.push_back(engine.at(1).second);
        }
        bench::Table table("10,000 rows in two groups to PDF");
        table.add("plain QTextDocument table, warm", warm.rawSpread());
        table.add("report engine, warm", warm.layerSpread());
        table.addRatio("ratio engine / plain, warm", warm.ratio(), warm.roundRatios());
        table.print();
        const bench::Spread pm = bench::spreadOf(plainMb), em = bench::spreadOf(engineMb);
        std::printf("\nMemory added at the peak, fresh processes (MB): plain median %.1f (min %.1f, max %.1f); "
                    "engine median %.1f (min %.1f, max %.1f)\n",
                    pm.median, pm.min, pm.max, em.median, em.min, em.max);
        bench::printGoals("bench_report", {{"report engine / plain table, to PDF", warm.ratio(), 2.0}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
