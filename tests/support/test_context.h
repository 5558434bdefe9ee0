#pragma once

#include "app_context.h"
#include "program_services.h"
#include "scripted_message_service.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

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

// Works each modal dialog the code under test shows with the next scripted action,
// in place of a modal loop; the action's return value is the dialog's result. A
// dialog nobody scripted fails the test and is rejected.
class ScriptedModalRunner final : public ctl::ModalRunner {
public:
    using Action = std::function<int(QDialog &)>;
    ~ScriptedModalRunner() override;
    void expect(Action action);
    // Works every dialog that no scripted action is left for, in place of failing the
    // test; an empty action ends that.
    void answerEveryDialog(Action action) { m_everyDialog = std::move(action); }
    // The object names of the dialogs shown, in order.
    const QStringList &shown() const { return m_shown; }
    bool verifyAllUsed();

protected:
    int run(QDialog &dialog) override;

private:
    QList<Action> m_actions;
    Action m_everyDialog;
    QStringList m_shown;
};

// Lets pending events run in place of the program's pauses, and records them.
class InstantPauser final : public ctl::Pauser {
public:
    void pause(int milliseconds) override;
    const QList<int> &pauses() const { return m_pauses; }
    // What the user does while the program pauses, given the pause's length: it runs
    // once the pending events have run, inside the pause.
    std::function<void(int milliseconds)> whilePausing;

private:
    QList<int> m_pauses;
};

class RecordingHelp final : public ctl::HelpService {
public:
    void showTopic(int context) override
    {
        topics << context;
        if (shows)
            shows->showTopic(context);
    }
    void showContents() override
    {
        topics << -1;
        if (shows)
            shows->showContents();
    }
    QList<int> topics; // -1 for the contents
    // The help that shows what was asked for as well, where a test looks at it.
    ctl::HelpService *shows = nullptr;
};

class ScriptedUpdateService final : public ctl::UpdateService {
public:
    bool isConnected() override
    {
        if (fails)
            throw std::runtime_error("The update service could not be reached.");
        return connected;
    }
    void displayMessages(const QString &productCode) override { shownFor << productCode; }
    bool connected = false;
    // The client itself fails, as a broken installation of it would.
    bool fails = false;
    QStringList shownFor;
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
    ScriptedModalRunner modals;
    InstantPauser pauser;
    RecordingHelp help;
    ScriptedUpdateService updates;
    ctl::AppContext app;
};
