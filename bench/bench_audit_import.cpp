// Audit import throughput: files per second for a folder of typical audit files
// (the computer's keys, two drives and thirty programs, half of them recognised),
// once as new computers and once as re-audits, beside the commit rate of the same
// number of one-statement transactions on the same connection, and the rate at which
// the files are read and checked alone, each over several rounds with the processor
// time it took. The import is bound by the database when its rate is near the commit
// rate, far below the reading rate, and its processor time a small part of its elapsed time.

#include "audit_file.h"
#include "audit_import.h"
#include "bench_list_window.h"

#include "connection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    for (int s = 0; s < 30; ++s)
        session.dbConn.execute(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsIgnore, dsOverride) "
                                              "VALUES ('prog%1.exe', 'Product %1', 0, 0)")
                                   .arg(s * 2));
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
                for (const QString &p : paths)
                    if (import.importAuditFile(p, false, true) == software::AuditImport::Failed)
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
    bench::printMachine();
}

}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long files = argc > 1 ? std::atol(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (files <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_audit_import [files [rounds]]\n");
        return 2;
    }
    try {
        {
            QTemporaryDir folder;
            measure(bench::sqliteBackend(folder.path()), folder.path(), files, rounds);
        }
        if (const std::optional<QString> server = bench::postgresServer()) {
            const QString database = QStringLiteral("cv_bench_audit_import");
            QTemporaryDir folder;
            measure(bench::postgresBackend(*server, database), folder.path(), files, rounds);
            bench::dropPostgres(*server, database);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
