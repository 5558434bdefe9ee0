#pragma once

#include "message_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// Answers the program's prompts from a script, in order, and records every prompt
// shown. Each scripted answer is used up by the next prompt. A prompt nobody
// scripted, a scripted answer of the wrong kind, or an answer that is not one of
// the box's buttons fails the running test; the prompt then gets
// the answer a user closing it would give (the box's last button, an empty input,
// no file), so the code under test takes its cancel path instead of hanging on a
// dialog. Answers left unused fail the test too: at verifyAllUsed(), or when the
// service is destroyed while a test function is running.
class ScriptedMessageService final : public ctl::MessageService {
public:
    ScriptedMessageService() = default;
    ~ScriptedMessageService() override;
    ScriptedMessageService(const ScriptedMessageService &) = delete;
    ScriptedMessageService &operator=(const ScriptedMessageService &) = delete;

    // Answers the next message box. whileShown, when given, runs while the box is
    // shown, before the answer is given: what another user does meanwhile.
    void expect(ctl::MsgAnswer answer, std::function<void()> whileShown = {});
    // Answers the next input box; an empty text is Cancel.
    void answerInput(const QString &text);
    // Answers the next open or save dialog; no path is Cancel.
    void answerFile(const std::optional<QString> &path);

    // Runs as each prompt is shown, before it is answered: a test reads there what
    // the user sees behind the box.
    void onPrompt(std::function<void(const ctl::Prompt &)> observer);

    const QList<ctl::Prompt> &prompts() const;
    // The texts of the message and input boxes shown, in order.
    QStringList texts() const;
    // Fails the running test if scripted answers are left, and drops them.
    // Returns true when every answer was used.
    bool verifyAllUsed();

protected:
    ctl::MsgAnswer showMessage(const ctl::Prompt &prompt) override;
    QString showInput(const ctl::Prompt &prompt) override;
    std::optional<QString> showFileDialog(const ctl::Prompt &prompt) override;

private:
    struct FileAnswer {
        std::optional<QString> path;
    };
    using Answer = std::variant<ctl::MsgAnswer, QString, FileAnswer>;
    struct Scripted {
        Answer answer;
        std::function<void()> whileShown;
    };

    void record(const ctl::Prompt &prompt);
    template <typename T>
    std::optional<T> takeAnswer(const ctl::Prompt &prompt);
    void fail(const QString &message) const;

    QList<Scripted> m_answers;
    QList<ctl::Prompt> m_prompts;
    std::function<void(const ctl::Prompt &)> m_observer;
};
