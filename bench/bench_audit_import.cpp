// Audit import throughput: files per second for a folder of typical audit files
// (the computer's keys, two drives and thirty programs, half of them recognised),
// once as new computers and once as re-audits, beside the commit rate of the same
// number of one-statement transactions on the same connection, and the rate at which
// the files are read and checked alone. The import is bound by the database when its
// rate is near the commit rate and far below the reading rate.

#include "audit_file.h"
#include "audit_import.h"
#include "bench_list_window.h"

#include "connection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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

void measure(const bench::Backend &b, const QString &folder, long files)
{
    bench::prepareListBackend(b, folder, 0);
    bench::Program program(folder, b.connectionString);
    frm_control &session = program.session;
    for (int s = 0; s < 30; ++s)
        session.dbConn.execute(QStringLiteral("INSERT INTO DetectableSoftware (dsEXE, dsProduct, dsIgnore, dsOverride) "
                                              "VALUES ('prog%1.exe', 'Product %1', 0, 0)")
                                   .arg(s * 2));
    QDir audits(folder);
    audits.mkdir(QStringLiteral("audits"));
    audits.cd(QStringLiteral("audits"));
    QStringList paths;
    for (long i = 0; i < files; ++i) {
        paths << audits.filePath(QStringLiteral("a%1.aud").arg(i));
        QFile f(paths.last());
        f.open(QIODevice::WriteOnly);
        f.write(auditText(int(i)));
    }

    std::int64_t start = bench::nowNs();
    for (const QString &p : paths)
        software::readAuditFile(p);
    const double readMs = bench::msSince(start);

    openDetectableSoftware(session);
    software::AuditImport import(session);
    double importMs[2];
    for (double &ms : importMs) {
        start = bench::nowNs();
        for (const QString &p : paths)
            if (import.importAuditFile(p, false, true) == software::AuditImport::Failed)
                throw std::runtime_error("an audit file failed");
        ms = bench::msSince(start);
    }

    session.dbConn.execute(QStringLiteral("CREATE TABLE bench_commit (n integer)"));
    start = bench::nowNs();
    for (long i = 0; i < files; ++i) {
        db::Transaction t(session.dbConn);
        session.dbConn.execute(QStringLiteral("INSERT INTO bench_commit (n) VALUES (%1)").arg(i));
        t.commit();
    }
    const double commitMs = bench::msSince(start);

    std::printf("%s: %ld audit files of %d lines\n", b.name(), files, int(auditText(0).count('\n')));
    std::printf("  import, new computers     %9.0f files/s  (%.0f ms)\n", perSecond(files, importMs[0]), importMs[0]);
    std::printf("  import, re-audits         %9.0f files/s  (%.0f ms)\n", perSecond(files, importMs[1]), importMs[1]);
    std::printf("  commits of one INSERT     %9.0f per s    (%.0f ms)\n", perSecond(files, commitMs), commitMs);
    std::printf("  reading and checking only %9.0f files/s  (%.0f ms)\n", perSecond(files, readMs), readMs);
}

}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long files = argc > 1 ? std::atol(argv[1]) : 1000;
    if (files <= 0) {
        std::fprintf(stderr, "usage: bench_audit_import [files]\n");
        return 2;
    }
    try {
        {
            QTemporaryDir folder;
            measure(bench::sqliteBackend(folder.path()), folder.path(), files);
        }
        if (const std::optional<QString> server = bench::postgresServer()) {
            const QString database = QStringLiteral("cv_bench_audit_import");
            QTemporaryDir folder;
            measure(bench::postgresBackend(*server, database), folder.path(), files);
            bench::dropPostgres(*server, database);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
