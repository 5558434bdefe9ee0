#pragma once

class frm_MDI;
class frm_control;
namespace ctl {
class ModalRunner;
class Pauser;
}

namespace app {

// Registers every window of every subsystem with the session, the main window's
// lookup lists and field translations among them.
void registerWindows(frm_control &session, frm_MDI &mdi);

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
