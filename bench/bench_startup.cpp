// Time from process start to the login window shown, on the SQLite sample back-end,
// against the smallest Qt program that shows a window (bench_bare_qt, built beside
// this one). Both run offscreen as child processes, in turns; this driver times
// each from its start until the child says its window is up, and prints the median
// and spread of the runs.
//
// The start-up child builds what the program's main() builds (the session, the
// connection wizard, the main window) and links what the program links. The
// start-up's fixed pauses (the splash window's second, the registration's steps) go
// through the program's pauser, which the child replaces by one that only handles
// the pending events: they are waits the program makes on purpose, not work.
//
//   bench_startup        prints both times, the ratio and the goal (<= 3)

#include "app_context.h"
#include "bench_support.h"
#include "connection.h"
#include "connection_wizard.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "help_window.h"
#include "pictures.h"
#include "platform_services.h"
#include "program_services.h"
#include "qt_message_service.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int Runs = 9;

volatile size_t sink;

// The first modal window of the start-up is the login: once it is up, the child
// says so and ends at once.
class AnnouncingRunner final : public ctl::ModalRunner {
public:
    int runModal(QDialog &dialog) override
    {
        dialog.show();
        QCoreApplication::processEvents();
        if (dialog.objectName() != QLatin1String("frm_login")) {
            std::fprintf(stderr, "the start-up showed %s before the login\n", qPrintable(dialog.objectName()));
            std::_Exit(1);
        }
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

class NoPause final : public ctl::Pauser {
public:
    void pause(int) override { QCoreApplication::processEvents(); }
};

// What the program's main() does, with the pauses left out and the login announced.
int startUp(int argc, char **argv, const QString &folder)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(ctl::appVersionText());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ctl::programIcon());
    // main() checks that fonts are installed by reading the font list.
    sink = size_t(QFontDatabase::families().size());
    ctl::QtMessageService messages;
    ctl::SystemProgramExit programExit;
    ctl::SystemKeyState keys;
    AnnouncingRunner modals;
    NoPause pauser;
    ctl::HelpWindow help(folder);
    ctl::NoUpdateService updates;
    ctl::AppContext ctx{messages, programExit, keys, modals, pauser, help, updates, folder};
    frm_control session(ctx);
    schema::ConnectionWizard wizard(ctx, session);
    frm_MDI mdi(session);
    messages.setParentWidget(&mdi);
    session.setMainWindow(&mdi);
    session.setWizard(&wizard);
    // main() also hands the main window the openers of two windows; they run only
    // when those windows are opened, later.
    session.load();
    std::fputs("the login was not shown\n", stderr);
    return 1;
}

double timeChild(const QString &program, const QStringList &arguments, const QString &runtimeFolder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    if (arguments.size() > 1)
        env.insert(QStringLiteral("CORVANE_HOME"), arguments[1]);
    child.setProcessEnvironment(env);
    const std::int64_t start = bench::nowNs();
    child.start(program, arguments);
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
    if (argc > 2 && qstrcmp(argv[1], "--startup") == 0)
        return startUp(argc, argv, QString::fromLocal8Bit(argv[2]));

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
        const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_bare_qt"));
        bench::Paired runs = bench::alternate(
            Runs, [&] { return timeChild(bare, {}, runtime.path()); },
            [&] { return timeChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup"), folder.path()},
                                   runtime.path()); });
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
