// The program's start-up to its login window, for bench_startup, which runs it as a
// child process and times it. It runs the program's own start-up (app::runProgram,
// the code and libraries of the shipped executable) with two differences: the
// start-up's fixed pauses (the splash window's second, the registration's steps) only
// handle the pending events, since they are waits the program makes on purpose, not
// work; and the first modal window, the login, is announced and ends the process.
//
//   CORVANE_HOME=FOLDER bench_startup_child   starts up on the program folder FOLDER
//                                             and prints "shown" when the login is up

#include "platform_services.h"
#include "program.h"

#include <QCoreApplication>
#include <QDialog>
#include <cstdio>
#include <cstdlib>

namespace {

class AnnouncingRunner final : public ctl::ModalRunner {
protected:
    int run(QDialog &dialog) override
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

}

int main(int argc, char **argv)
{
    AnnouncingRunner modals;
    NoPause pauser;
    app::runProgram(argc, argv, modals, pauser);
    std::fputs("the login was not shown\n", stderr);
    return 1;
}
