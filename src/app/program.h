#pragma once

namespace ctl {
class ModalRunner;
class Pauser;
}

namespace app {

// The whole program: the application object, the session, the connection wizard, the
// main window with every subsystem's windows registered, then the session's start-up
// and the event loop. Returns the program's exit code.
//
// The modal runner shows every modal window and the pauser makes the start-up's
// deliberate waits; main() passes the real ones. The start-up benchmark passes its
// own, which stop at the login window and leave the waits out, so that it times the
// very code and libraries of the shipped program.
int runProgram(int argc, char *argv[], ctl::ModalRunner &modals, ctl::Pauser &pauser);

}
