// Cuts into lines one growing report field holding flags and nothing else (two
// regional indicator letters each, no blank anywhere), once with 5,000 flags and once
// with 20,000, beside the plainest way of finding the same letters: ICU's grapheme
// iterator alone walking over the same text. Both lengths and both ways in one
// process, round by round in turns; then each once more in fresh processes for the
// memory it takes (peak resident size over the size at start). Prints medians and
// spreads, the ratios and the goals.
//
//   bench_report_flags
//
// Goal: four times the flags take at most five times as long (about four times the
// work: the cutting follows the length of the text, also without blanks).

#include "bench_support.h"
#include "document.h"
#include "report.h"

#include <QGuiApplication>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr long Few = 5000, Many = 20000; // flags
constexpr int Rounds = 5;
constexpr int FreshRuns = 3;
constexpr double Growth = 5; // the goal: Many takes at most this many times Few
constexpr double Width = 2000; // the field's width in twips: a few flags to a line

// German, French, Italian and Japanese flags in turn.
QString flags(long count)
{
    static const QString four = QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5");
    QString out;
    out.reserve(count * 4 + four.size());
    while (out.size() < count * 4)
        out += four;
    out.truncate(count * 4);
    return out;
}

// The report: its one row's text in the detail's one field, which grows.
double render(const QString &notes, int &lines)
{
    const std::int64_t start = bench::nowNs();
    rpt::Table t;
    t.fields = {{"Notes", 203, 536870910}};
    t.rows.push_back({notes});
    rpt::Report r;
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1;
    r.section(rpt::Report::Detail).height = 300;
    rpt::Field &f = r.section(rpt::Report::Detail).add(QStringLiteral("Notes"), QStringLiteral("Notes"), 0, 0, Width, 300);
    f.calculated = true;
    f.canGrow = true;
    r.render();
    lines = 0;
    for (const rpt::Band &b : r.document()->bands)
        for (const rpt::Placed &p : b.items)
            lines += int(p.lines.size());
    return bench::msSince(start);
}

// The plainest way: ICU's grapheme iterator over the whole text, once, counting the
// letters (the flags) it finds.
double iterate(const QString &notes, long &letters)
{
    const std::int64_t start = bench::nowNs();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, reinterpret_cast<const UChar *>(notes.utf16()), notes.size(), &status);
    it->setText(&ut, status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU's grapheme iterator is not there");
    letters = 0;
    for (int32_t at = it->first(); (at = it->next()) != icu::BreakIterator::DONE;)
        ++letters;
    utext_close(&ut);
    return bench::msSince(start);
}

// One length in this fresh process: "--once <report|icu> <flags>"; prints its time and
// the peak memory it added, in MB.
int once(const QStringList &args)
{
    const QString notes = flags(args[3].toLong());
    const long before = bench::statusKb("VmRSS:");
    int lines = 0;
    long letters = 0;
    bench::printFigure("ms", args[2] == QLatin1String("icu") ? iterate(notes, letters) : render(notes, lines));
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
        struct Measured {
            bench::Paired paired; // raw: ICU's iterator alone; layer: the report
            int lines = 0;
            long letters = 0;
            std::vector<double> icuMb, reportMb;
        };
        Measured few, many;
        for (const auto &[count, m] : {std::pair<long, Measured *>{Few, &few}, {Many, &many}}) {
            const QString notes = flags(count);
            m->paired = bench::alternate(Rounds, [&] { return iterate(notes, m->letters); },
                                         [&] { return render(notes, m->lines); });
            if (m->letters != count)
                throw std::runtime_error("ICU found " + std::to_string(m->letters) + " letters in "
                                         + std::to_string(count) + " flags");
            for (int i = 0; i < FreshRuns; ++i) {
                const QString n = QString::number(count);
                m->icuMb.push_back(bench::runFresh({QStringLiteral("--once"), QStringLiteral("icu"), n}).at(1).second);
                m->reportMb.push_back(bench::runFresh({QStringLiteral("--once"), QStringLiteral("report"), n}).at(1).second);
            }
        }
        bench::Table table("Flags without a blank cut into the lines of a field of 2,000 twips, warm");
        for (const auto &[count, m] : {std::pair<long, Measured *>{Few, &few}, {Many, &many}}) {
            const std::string flagsText = bench::thousands(count) + " flags";
            table.add(flagsText + ", ICU's grapheme iterator alone", m->paired.rawSpread());
            table.add(flagsText + ", the report (" + bench::thousands(m->lines) + " lines)", m->paired.layerSpread());
            table.addRatio(flagsText + ", report / ICU alone", m->paired.ratio(), m->paired.roundRatios());
        }
        const double reportGrowth = many.paired.layerSpread().median / few.paired.layerSpread().median;
        const double icuGrowth = many.paired.rawSpread().median / few.paired.rawSpread().median;
        table.addRatio("report, 20,000 / 5,000 flags", reportGrowth, {});
        table.addRatio("ICU alone, 20,000 / 5,000 flags", icuGrowth, {});
        table.print();
        for (const auto &[count, m] : {std::pair<long, Measured *>{Few, &few}, {Many, &many}}) {
            const bench::Spread im = bench::spreadOf(m->icuMb), rm = bench::spreadOf(m->reportMb);
            std::printf("\nMemory added at the peak, fresh processes, %s flags (MB): ICU alone median %.1f (min %.1f, "
                        "max %.1f); the report median %.1f (min %.1f, max %.1f)",
                        bench::thousands(count).c_str(), im.median, im.min, im.max, rm.median, rm.min, rm.max);
        }
        std::printf("\n");
        goals.push_back({"report, 20,000 / 5,000 flags", reportGrowth, Growth});
        bench::printGoals("bench_report_flags", goals);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
