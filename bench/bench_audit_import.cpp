// Audit import throughput: files per second for a folder of typical audit files
// (the computer's keys, two drives and thirty programs, half of them recognised),
// once as new computers and once as re-audits, beside the commit rate of the same
// number of one-statement transactions on the same connection, and the rate at which
// the files are read and checked alone, each over several rounds with the processor
// time it took. The import is bound by the database when its rate is near the commit
// rate, far below the reading rate, and its processor time a small part of its elapsed time.
// The peak resident memory of the process is printed at the end.
//
// bench_audit_import --large MB imports one audit file of that many megabytes instead
// (mostly SWEXE lines, one in fifty recognised) and prints the peak resident memory
// before and after: the import reads a file line by line, so the peak stays put
// whatever the file's size.

#include "audit_file.h"
#include "audit_import.h"
#include "bench_list_window.h"

#include "connection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

QByteArray auditText(int i)
{
    QStringList lines{
        QStringLiteral("COMPUTERNAME::PC%1").arg(i, 5, 10, QLatin1Char('0')),
        QStringLiteral("AUDITDATE::now"),
        QStringLiteral("MACADDR::00-0C-29-3A-%1").arg(i % 100, 2, 10, QLatin1Char('0')),
        QStringLiteral("OS::Windows XP Professional Service Pack 2"),
        QStringLiteral("IP::10.0.%1.%2").arg(i / 250).arg(i % 250),
        QStringLiteral("CPU::Intel(R) Pentium(R) 4 CPU 2.40GHz"),
        QStringLiteral("CPUCOUNT::1"),
        QStringLiteral("MHZ::2400"),
        QStringLiteral("USERID::user%1").arg(i % 300),
        QStringLiteral("BIOSDATE::06/12/2002"),
        QStringLiteral("MOUSE::PS/2 Compatible Mouse|HID-compliant mouse"),
        QStringLiteral("DISPLAY::Intel(R) 82845G Graphics Controller"),
        QStringLiteral("RAM::512"),
        QStringLiteral("DISK::C::Fixed::40000::17250::NTFS"),
        QStringLiteral("DISK::D::CD-ROM"),
    };
    for (int p = 0; p < 30; ++p)
        lines << QStringLiteral("SWEXE::prog%1.exe::1.%2::x::x ").arg(p * 7 % 60).arg(p);
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// Signatures for half the programs of the files: prog0.exe, prog2.exe … prog58.exe.
void addSignatures(frm_control &session)
{
    for (int s = 0; s < 30; ++s)
        session.dbConn.execute(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsIgnore, dsOverride) "
                                              "VALUES ('prog%1.exe', 'Product %1', 0, 0)")
                                   .arg(s * 2));
}

// A figure of /proc/self/status, in kB.
long statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void printPeakMemory(const char *when)
{
    std::printf("  peak resident memory %s: %.1f MB\n", when, statusKb("VmHWM:") / 1024.0);
    std::fflush(stdout);
}

double perSecond(long files, double ms)
{
    return ms > 0 ? files * 1000.0 / ms : 0;
}

// The processor time this process has spent, in ms: beside the elapsed time it shows
// how much of a file's cost is the program's own work and how much waiting for the
// database to make its commits durable.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// One kind of work measured round by round: its rate per round and its processor time.
struct Rates {
    std::vector<double> perSecond;
    double cpu = 0; // ms
    long files = 0;

    template <typename Work>
    void measure(long count, Work work)
    {
        const double cpuStart = cpuMs();
        const std::int64_t start = bench::nowNs();
        work();
        perSecond.push_back(::perSecond(count, bench::msSince(start)));
        cpu += cpuMs() - cpuStart;
        files += count;
    }

    void print(const char *label, const char *unit) const
    {
        const bench::Spread s = bench::spreadOf(perSecond);
        std::printf("  %-26s %7.0f %s (%.0f to %.0f over %zu rounds)  %.2f ms processor time each\n", label,
                    s.median, unit, s.min, s.max, s.count, files ? cpu / files : 0.0);
    }
};

void measure(const bench::Backend &b, const QString &folder, long files, int rounds)
{
    bench::prepareListBackend(b, folder, 0);
    bench::Program program(folder, b.connectionString);
    frm_control &session = program.session;
    addSignatures(session);
    session.dbConn.execute(QStringLiteral("CREATE TABLE bench_commit (n integer)"));
    openDetectableSoftware(session);
    software::AuditImport import(session);
    QDir audits(folder);
    audits.mkdir(QStringLiteral("audits"));
    audits.cd(QStringLiteral("audits"));

    Rates reading, added, updated, commits;
    for (int round = 0; round < rounds; ++round) {
        // Each round's files name computers no earlier round has recorded.
        QStringList paths;
        for (long i = 0; i < files; ++i) {
            paths << audits.filePath(QStringLiteral("a%1.aud").arg(i));
            QFile f(paths.last());
            f.open(QIODevice::WriteOnly);
            f.write(auditText(int(round * files + i)));
        }
        reading.measure(files, [&] {
            for (const QString &p : paths)
                software::readAuditFile(p);
        });
        for (Rates *rates : {&added, &updated})
            rates->measure(files, [&] {
                if (!import.importFiles(paths, false, true))
                    throw std::runtime_error("an audit file failed");
            });
        commits.measure(files, [&] {
            for (long i = 0; i < files; ++i) {
                db::Transaction t(session.dbConn);
                session.dbConn.execute(QStringLiteral("INSERT INTO bench_commit (n) VALUES (%1)").arg(i));
                t.commit();
            }
        });
    }

    std::printf("%s: %ld audit files of %d lines a round\n", b.name(), files, int(auditText(0).count('\n')));
    added.print("import, new computers", "files/s");
    updated.print("import, re-audits", "files/s");
    commits.print("commits of one INSERT", "per s  ");
    reading.print("reading and checking only", "files/s");
    std::printf("  import of new computers at %.2f times the commit rate, of re-audits at %.2f times\n",
                bench::spreadOf(added.perSecond).median / bench::spreadOf(commits.perSecond).median,
                bench::spreadOf(updated.perSecond).median / bench::spreadOf(commits.perSecond).median);
    printPeakMemory("of the process so far");
    bench::printMachine();
}

// One audit file of about `megabytes` MB imported twice (a new computer, then its
// re-audit), with the peak resident memory before and after.
void measureLarge(const bench::Backend &b, const QString &folder, long megabytes)
{
    bench::prepareListBackend(b, folder, 0);
    bench::Program program(folder, b.connectionString);
    frm_control &session = program.session;
    addSignatures(session);
    openDetectableSoftware(session);
    software::AuditImport import(session);
    const QString path = QDir(folder).filePath(QStringLiteral("large.aud"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(auditText(0).replace("PC00000", "LARGE"));
        QByteArray chunk;
        for (long i = 0; f.size() < megabytes * 1024 * 1024; ++i) {
            chunk += i % 50 == 0 ? QStringLiteral("SWEXE::prog%1.exe::1.0::x::x \r\n").arg(i % 60).toLatin1()
                                 : QStringLiteral("SWEXE::tool%1.exe::%2.0::C:\\Program Files\\Tools\\tool%1::Tool number %1\r\n")
                                       .arg(i)
                                       .arg(i % 7)
                                       .toLatin1();
            if (chunk.size() > 1 << 20) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    const double mb = QFileInfo(path).size() / 1048576.0;
    std::printf("%s: one audit file of %.1f MB\n", b.name(), mb);
    printPeakMemory("before the import");
    for (const char *kind : {"new computer", "re-audit"}) {
        const double cpuStart = cpuMs();
        const std::int64_t start = bench::nowNs();
        const QString result = import.importAuditFile(path, false, false);
        std::printf("  %-14s %-8s in %.1f s (%.1f s processor time)\n", kind, qPrintable(result),
                    bench::msSince(start) / 1000.0, (cpuMs() - cpuStart) / 1000.0);
    }
    printPeakMemory("after the import");
    bench::printMachine();
}

}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool large = argc > 1 && qstrcmp(argv[1], "--large") == 0;
    const int first = large ? 2 : 1;
    const long files = argc > first ? std::atol(argv[first]) : large ? 50 : 1000;
    const int rounds = argc > first + 1 ? std::atoi(argv[first + 1]) : 3;
    if (files <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_audit_import [files [rounds]] | --large [MB]\n");
        return 2;
    }
    auto run = [&](const bench::Backend &b, const QString &folder) {
        if (large)
            measureLarge(b, folder, files);
        else
            measure(b, folder, files, rounds);
    };
    try {
        if (!qEnvironmentVariableIsSet("BENCH_POSTGRES_ONLY")) {
            QTemporaryDir folder;
            run(bench::sqliteBackend(folder.path()), folder.path());
        }
        if (const std::optional<QString> server = bench::postgresServer()) {
            const QString database = QStringLiteral("cv_bench_audit_import");
            QTemporaryDir folder;
            run(bench::postgresBackend(*server, database), folder.path());
            bench::dropPostgres(*server, database);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
