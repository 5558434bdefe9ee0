#pragma once

#include "app_context.h"
#include "program_services.h"
#include "scripted_message_service.h"

#include <optional>

// Stands in for ending the program: records the exit code and throws
// ctl::ProgramEnded, so the code that asked to end goes no further.
class RecordingProgramExit final : public ctl::ProgramExit {
public:
    [[noreturn]] void endNow(int exitCode = 0) override;
    // The code the program was ended with, if it was ended.
    std::optional<int> exitCode() const;

private:
    std::optional<int> m_exitCode;
};

class FixedKeyState final : public ctl::KeyState {
public:
    explicit FixedKeyState(bool shiftDown = false);
    void setShiftDown(bool down);
    bool shiftDown() const override;

private:
    bool m_shiftDown;
};

// A context for window tests: scripted prompts, an intercepted exit, no key held,
// and the program folder as the test run sets it (CORVANE_HOME).
class TestContext {
public:
    TestContext();
    TestContext(const TestContext &) = delete;
    TestContext &operator=(const TestContext &) = delete;

    ScriptedMessageService messages;
    RecordingProgramExit programExit;
    FixedKeyState keys;
    ctl::AppContext app;
};
