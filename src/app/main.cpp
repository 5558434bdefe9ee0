/*
 * Starts the program with a modal runner and pauser that outlive its session.
 */
#include "platform_services.h"
#include "program.h"

int main(int argc, char *argv[])
{
    ctl::ExecModalRunner modals;
    ctl::EventLoopPauser pauser;
    return app::runProgram(argc, argv, modals, pauser);
}
