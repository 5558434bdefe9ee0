#pragma once

#include <QString>

namespace ctl {

// The caption of every message box that names no title of its own.
QString appTitle();
int appVersionMajor();
int appVersionMinor();
int appVersionRevision();
// "5.2.0"
QString appVersionText();
// The program's identifier at its update service.
QString productCode();

// The folder the program reads its own files from: CORVANE_HOME when set and not
// empty, otherwise the executable's folder. No trailing separator.
// Needs the QCoreApplication to exist.
QString programFolder();

// Ends the program at once: no window is asked to close, no connection is closed,
// no buffered output is flushed.
//
// endNow() never returns to its caller. The real hook leaves the process; the hook
// tests install records the exit code and throws ProgramEnded, so the code that
// asked to end stops there just as it would in the program. ProgramEnded
// deliberately derives from nothing the program catches (not std::exception, not
// db::Error), so the error handlers of the windows let it through; code that may end
// the program must never use catch (...). Tests reach the code directly (calling
// the function or slot, or QAbstractButton::click()) so the exception comes back to
// them through their own frames.
class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    [[noreturn]] virtual void endNow(int exitCode = 0) = 0;
};

struct ProgramEnded {
    int exitCode = 0;
};

class SystemProgramExit final : public ProgramExit {
public:
    [[noreturn]] void endNow(int exitCode = 0) override;
};

// The keyboard state the program consults at start-up. Read from the windowing
// system, not from the last event delivered, since no event has arrived yet when it
// is asked.
class KeyState {
public:
    virtual ~KeyState() = default;
    virtual bool shiftDown() const = 0;
};

class SystemKeyState final : public KeyState {
public:
    bool shiftDown() const override;
};

}
