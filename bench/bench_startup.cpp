// Time from process start to the login window shown, on the SQLite default,
// against a bare Qt program that opens one window. Both run offscreen as child
// processes of this driver, which times each from its start until the child says
// its window is up; the best of several runs counts. The start-up's fixed pauses
// (the splash window's second, the registration's steps) are left out: they are
// waits the program makes on purpose, not work.
//
//   bench_startup        prints both times and the ratio (target <= 3)

#include "app_context.h"
#include "backend_builder.h"
#include "connection.h"
#include "frm_control.h"
#include "platform_services.h"
#include "program_services.h"
#include "qt_message_service.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Runs = 7;

[[noreturn]] void announce()
{
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

class AnnouncingRunner final : public ctl::ModalRunner {
public:
    int runModal(QDialog &dialog) override
    {
        dialog.show();
        QCoreApplication::processEvents();
        announce();
    }
};

class NoPause final : public ctl::Pauser {
public:
    void pause(int) override { QCoreApplication::processEvents(); }
};

[[noreturn]] int bare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();
    announce();
}

int startUp(int argc, char **argv, const QString &folder)
{
    QApplication app(argc, argv);
    ctl::QtMessageService messages;
    ctl::SystemProgramExit programExit;
    ctl::SystemKeyState keys;
    AnnouncingRunner modals;
    NoPause pauser;
    ctl::FolderHelpService help(folder);
    ctl::NoUpdateService updates;
    ctl::AppContext ctx{messages, programExit, keys, modals, pauser, help, updates, folder};
    frm_control session(ctx);
    session.load();
    std::fputs("the login was not shown\n", stderr);
    return 1;
}

double timeChild(const QStringList &arguments, const QString &runtimeFolder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    while (child.waitForReadyRead(30000))
        if (child.readAll().contains("shown"))
            break;
    const double ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(30000);
    return ms;
}

}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return bare(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--startup") == 0)
        return startUp(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // A program folder configured for a copy of the sample back-end.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    QTemporaryDir folder;
    for (const char *file : {"tt.txt", "cv_ini.mdb"})
        QFile::copy(QDir(installed).filePath(QLatin1String(file)), folder.filePath(QLatin1String(file)));
    const QString backEnd = folder.filePath(QStringLiteral("CorvanBE.mdb"));
    QFile::copy(QDir(installed).filePath(QStringLiteral("samdb2000")), backEnd);
    try {
        db::Connection local;
        local.open(QStringLiteral("provider=SQLite;Data Source=") + folder.filePath(QStringLiteral("cv_ini.mdb")));
        local.execute(QStringLiteral("INSERT INTO tbl_local (cvAccess, cvSQL, CVuseAccessDefault, CVaccessProvider, CVdataPath, "
                                     "CVlastLoginID) VALUES (-1, 0, -1, 'SQLite', '%1', 'guest')")
                          .arg(backEnd));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QTemporaryDir runtime; // private to the children, as Qt wants it
    double bestBare = 1e30, bestStartUp = 1e30;
    for (int i = 0; i < Runs; ++i) {
        bestBare = std::min(bestBare, timeChild({QStringLiteral("--bare")}, runtime.path()));
        bestStartUp = std::min(bestStartUp, timeChild({QStringLiteral("--startup"), folder.path()}, runtime.path()));
    }
    std::printf("bare window %7.1f ms   start-up to login %7.1f ms   ratio %.2f (target <= 3)\n", bestBare, bestStartUp,
                bestStartUp / bestBare);
    return 0;
}
