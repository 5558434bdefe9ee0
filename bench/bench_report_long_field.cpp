// Renders a report of one row whose field grows over many pages, once with a text of
// 100,000 characters and once with one of 1,000,000: the letter "a" repeated in a field
// narrower than a letter (a line per letter), and Devanagari words in a field of a few
// words (a line per few words). The field is wrapped into its lines and placed page
// by page. Both lengths in one process, round by round in turns; then each once more
// in fresh processes for the memory it takes (peak resident size over the size at
// start). Prints medians and spreads, and the goals.
//
//   bench_report_long_field
//
// Goal: ten times the text takes at most twelve times as long: the work follows the
// lines, and placing the lines left on each page does not cost the lines before them.

#include "bench_support.h"
#include "document.h"
#include "report.h"

#include <QGuiApplication>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr long Short = 100000, Long = 1000000;
constexpr int Rounds = 5;
constexpr int FreshRuns = 3;
constexpr double Growth = 12; // the goal: Long takes at most this many times Short

// A kind of text, and the width of the field it grows in (twips).
struct Kind {
    const char *name;
    const char *label;
    double width;
};
constexpr Kind Kinds[] = {
    {"letters", "the letter a, field of 50 twips", 50},
    {"devanagari", "Devanagari words, field of 2,000 twips", 2000},
};

QString text(const Kind &kind, long length)
{
    if (QLatin1String(kind.name) == QLatin1String("letters"))
        return QString(length, QChar(u'a'));
    const QString words = QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F "
                                         "\u0927\u0928\u094D\u092F\u0935\u093E\u0926 ");
    QString out;
    out.reserve(length + words.size());
    while (out.size() < length)
        out += words;
    out.truncate(length);
    return out;
}

// The report: its one row's text in the detail's one field, which grows.
double render(const QString &notes, double width, int &pages)
{
    const std::int64_t start = bench::nowNs();
    rpt::Table t;
    t.fields = {{"Notes", 203, 536870910}};
    t.rows.push_back({notes});
    rpt::Report r;
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1;
    r.section(rpt::Report::Detail).height = 300;
    rpt::Field &f = r.section(rpt::Report::Detail).add(QStringLiteral("Notes"), QStringLiteral("Notes"), 0, 0, width, 300);
    f.calculated = true;
    f.canGrow = true;
    r.render();
    pages = int(r.document()->pages.size());
    return bench::msSince(start);
}

const Kind &kindNamed(const QString &name)
{
    for (const Kind &k : Kinds)
        if (name == QLatin1String(k.name))
            return k;
    throw std::runtime_error("no kind of text " + name.toStdString());
}

// One length in this fresh process: "--once <kind> <characters>"; prints its time and
// the peak memory it added, in MB.
int once(const QStringList &args)
{
    const Kind &kind = kindNamed(args[2]);
    const QString notes = text(kind, args[3].toLong());
    const long before = bench::statusKb("VmRSS:");
    int pages = 0;
    bench::printFigure("ms", render(notes, kind.width, pages));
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
        std::vector<bench::Goal> goals;
        for (const Kind &kind : Kinds) {
            const QString shortText = text(kind, Short), longText = text(kind, Long);
            int shortPages = 0, longPages = 0;
            const bench::Paired warm = bench::alternate(Rounds, [&] { return render(shortText, kind.width, shortPages); },
                                                        [&] { return render(longText, kind.width, longPages); });
            std::vector<double> shortMb, longMb;
            for (int i = 0; i < FreshRuns; ++i) {
                const auto s = bench::runFresh({QStringLiteral("--once"), QLatin1String(kind.name), QString::number(Short)});
                const auto l = bench::runFresh({QStringLiteral("--once"), QLatin1String(kind.name), QString::number(Long)});
                shortMb.push_back(s.at(1).second);
                longMb.push_back(l.at(1).second);
            }
            bench::Table table(std::string("One field growing over many pages: ") + kind.label);
            table.add(bench::thousands(Short) + " characters, " + bench::thousands(shortPages) + " pages, warm",
                      warm.rawSpread());
            table.add(bench::thousands(Long) + " characters, " + bench::thousands(longPages) + " pages, warm",
                      warm.layerSpread());
            table.addRatio("ratio 1,000,000 / 100,000 characters, warm", warm.ratio(), warm.roundRatios());
            table.print();
            const bench::Spread sm = bench::spreadOf(shortMb), lm = bench::spreadOf(longMb);
            std::printf("\nMemory added at the peak, fresh processes (MB): 100,000 characters median %.1f (min %.1f, "
                        "max %.1f); 1,000,000 characters median %.1f (min %.1f, max %.1f)\n",
                        sm.median, sm.min, sm.max, lm.median, lm.min, lm.max);
            goals.push_back({std::string("1,000,000 / 100,000 characters, ") + kind.name, warm.ratio(), Growth});
        }
        bench::printGoals("bench_report_long_field", goals);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
