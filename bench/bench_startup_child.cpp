// The program's start-up to its login window, for bench_startup, which runs it as a
// child process and times it. It is an executable of its own so that it does not
// load the benchmarks' raw database baselines, which the program never loads.
//
// It builds what the program's main() builds (the session, the connection wizard,
// the main window). The start-up's fixed pauses (the splash window's second, the
// registration's steps) go through the program's pauser, which this child replaces
// by one that only handles the pending events: they are waits the program makes on
// purpose, not work.
//
//   bench_startup_child FOLDER   starts up on the program folder FOLDER and prints
//                                "shown" when the login window is up

#include "app_context.h"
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
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>

namespace {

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

}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: bench_startup_child FOLDER\n", stderr);
        return 2;
    }
    return startUp(argc, argv, QString::fromLocal8Bit(argv[1]));
}
