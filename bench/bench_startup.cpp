// Time from process start to the login window shown, on the SQLite sample back-end,
// against the smallest Qt program that shows a window (bench_bare_qt, built beside
// this one). Both run offscreen as child processes, in turns; this driver times
// each from its start until the child says its window is up, and prints the median
// and spread of the runs.
//
// The start-up child is bench_startup_child, which runs the program's own start-up
// (the shipped executable's code and libraries) with the pauses left out.
//
//   bench_startup        prints both times, the ratio and the goal (<= 3)

#include "bench_support.h"
#include "connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Runs = 9;

double timeChild(const QString &program, const QString &programFolder, const QString &runtimeFolder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    if (!programFolder.isEmpty())
        env.insert(QStringLiteral("CORVANE_HOME"), programFolder);
    child.setProcessEnvironment(env);
    const std::int64_t start = bench::nowNs();
    child.start(program, {});
    bool shown = false;
    while (!shown && child.waitForReadyRead(30000))
        shown = child.readAll().contains("shown");
    const double ms = bench::msSince(start);
    child.waitForFinished(30000);
    if (!shown)
        throw std::runtime_error("a child did not show its window: " + program.toStdString());
    return ms;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        // A program folder configured for a copy of the sample back-end.
        const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
        QTemporaryDir folder;
        for (const char *file : {"tt.txt", "cv_ini.mdb"})
            QFile::copy(QDir(installed).filePath(QLatin1String(file)), folder.filePath(QLatin1String(file)));
        const QString backEnd = folder.filePath(QStringLiteral("CorvanBE.mdb"));
        QFile::copy(QDir(installed).filePath(QStringLiteral("samdb2000")), backEnd);
        {
            db::Connection local;
            local.open(QStringLiteral("provider=SQLite;Data Source=") + folder.filePath(QStringLiteral("cv_ini.mdb")));
            local.execute(QStringLiteral("INSERT INTO tbl_local (cvAccess, cvSQL, CVuseAccessDefault, CVaccessProvider, "
                                         "CVdataPath, CVlastLoginID) VALUES (-1, 0, -1, 'SQLite', '%1', 'guest')")
                              .arg(backEnd));
        }
        QTemporaryDir runtime; // private to the children, as Qt wants it
        const QDir benches(QCoreApplication::applicationDirPath());
        const QString bare = benches.filePath(QStringLiteral("bench_bare_qt"));
        const QString program = benches.filePath(QStringLiteral("bench_startup_child"));
        bench::Paired runs = bench::alternate(
            Runs, [&] { return timeChild(bare, {}, runtime.path()); },
            [&] { return timeChild(program, folder.path(), runtime.path()); });
        bench::Table t("Start-up, each a fresh process, offscreen");
        t.add("minimal Qt program (bench_bare_qt) to its window", runs.rawSpread());
        t.add("program to the login window, without its pauses", runs.layerSpread());
        t.addRatio("ratio start-up / minimal Qt program", runs.ratio(), runs.roundRatios());
        t.print();
        bench::printGoals("bench_startup", {{"start-up to login / minimal Qt program", runs.ratio(), 3, {}, "", "fresh"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
