/*
 * Plays a queue of scripted answers against the prompts of the code under test. The three show
 * functions share one path: record() stores the prompt and calls the observer, then takeAnswer()
 * removes the front entry and checks that its type fits. Faults go to fail(), which returns, so
 * each show function then falls back to a cancelling answer. Answers have to be queued before the
 * prompt comes up, in the order of the prompts.
 */
#include "scripted_message_service.h"

#include <QTest>

namespace {

QString answerName(ctl::MsgAnswer answer)
{
    // Without a default case a compiler can warn about an enumerator that has none here.
    switch (answer) {
    case ctl::MsgAnswer::Ok:
        return QStringLiteral("Ok");
    case ctl::MsgAnswer::Cancel:
        return QStringLiteral("Cancel");
    case ctl::MsgAnswer::Abort:
        return QStringLiteral("Abort");
    case ctl::MsgAnswer::Retry:
        return QStringLiteral("Retry");
    case ctl::MsgAnswer::Ignore:
        return QStringLiteral("Ignore");
    case ctl::MsgAnswer::Yes:
        return QStringLiteral("Yes");
    case ctl::MsgAnswer::No:
        return QStringLiteral("No");
    }
    return {};
}

QString describe(const ctl::Prompt &prompt)
{
    switch (prompt.kind) {
    case ctl::PromptKind::Message:
        return QStringLiteral("message box [%1] \"%2\"").arg(prompt.title, prompt.text);
    case ctl::PromptKind::Input:
        return QStringLiteral("input box [%1] \"%2\"").arg(prompt.title, prompt.text);
    case ctl::PromptKind::OpenFile:
        return QStringLiteral("open dialog [%1] \"%2\"").arg(prompt.title, prompt.filter);
    case ctl::PromptKind::SaveFile:
        return QStringLiteral("save dialog [%1] \"%2\"").arg(prompt.title, prompt.filter);
    }
    return {};
}

}

ScriptedMessageService::~ScriptedMessageService()
{
    if (!m_answers.isEmpty())
        verifyAllUsed();
}

void ScriptedMessageService::expect(ctl::MsgAnswer answer, std::function<void()> whileShown)
{
    m_answers.append({answer, std::move(whileShown)});
}

void ScriptedMessageService::answerInput(const QString &text)
{
    m_answers.append({text, {}});
}

void ScriptedMessageService::answerFile(const std::optional<QString> &path)
{
    // The wrapper gives file answers a type of their own in the variant, so an input text cannot
    // pass for a path.
    m_answers.append({FileAnswer{path}, {}});
}

void ScriptedMessageService::onPrompt(std::function<void(const ctl::Prompt &)> observer)
{
    m_observer = std::move(observer);
}

void ScriptedMessageService::record(const ctl::Prompt &prompt)
{
    // Stored before the observer runs, so prompts() already ends with this prompt when read from
    // there.
    m_prompts.append(prompt);
    if (m_observer)
        m_observer(prompt);
}

const QList<ctl::Prompt> &ScriptedMessageService::prompts() const
{
    return m_prompts;
}

QStringList ScriptedMessageService::texts() const
{
    QStringList texts;
    for (const ctl::Prompt &prompt : m_prompts) {
        if (prompt.kind == ctl::PromptKind::Message || prompt.kind == ctl::PromptKind::Input)
            texts << prompt.text;
    }
    return texts;
}

bool ScriptedMessageService::verifyAllUsed()
{
    if (m_answers.isEmpty())
        return true;
    fail(QStringLiteral("%1 scripted answer(s) were never asked for").arg(m_answers.size()));
    // Emptied so that the destructor does not report the same leftovers again.
    m_answers.clear();
    return false;
}

ctl::MsgAnswer ScriptedMessageService::showMessage(const ctl::Prompt &prompt)
{
    record(prompt);
    // The list must not be empty, since its last entry is the fallback below.
    const QList<ctl::MsgAnswer> buttons = ctl::buttonAnswers(prompt.buttons);
    const std::optional<ctl::MsgAnswer> answer = takeAnswer<ctl::MsgAnswer>(prompt);
    if (!answer)
        return buttons.last();
    // By now the answer is used up and its whileShown has run, even if the button turns out not to
    // exist.
    if (!buttons.contains(*answer)) {
        fail(QStringLiteral("the scripted answer %1 is not a button of the %2").arg(answerName(*answer), describe(prompt)));
        return buttons.last();
    }
    return *answer;
}

QString ScriptedMessageService::showInput(const ctl::Prompt &prompt)
{
    record(prompt);
    return takeAnswer<QString>(prompt).value_or(QString());
}

std::optional<QString> ScriptedMessageService::showFileDialog(const ctl::Prompt &prompt)
{
    record(prompt);
    const std::optional<FileAnswer> answer = takeAnswer<FileAnswer>(prompt);
    // The outer optional is empty when no answer fitted, the inner one when Cancel was scripted;
    // the caller gets nullopt for both.
    return answer ? answer->path : std::nullopt;
}

template <typename T>
std::optional<T> ScriptedMessageService::takeAnswer(const ctl::Prompt &prompt)
{
    if (m_answers.isEmpty()) {
        fail(QStringLiteral("no answer was scripted for the %1").arg(describe(prompt)));
        return std::nullopt;
    }
    // Taken out by value before anything else, as whileShown may queue answers or raise prompts
    // itself. An answer of the wrong kind is used up too: with Yes and then "abc" queued, a first
    // input box fails and drops Yes, and a second one gets "abc".
    const Scripted next = m_answers.takeFirst();
    if (const T *answer = std::get_if<T>(&next.answer)) {
        if (next.whileShown)
            next.whileShown();
        return *answer;
    }
    fail(QStringLiteral("the scripted answer is for another kind of prompt than the %1").arg(describe(prompt)));
    return std::nullopt;
}

void ScriptedMessageService::fail(const QString &message) const
{
    // Outside a test function (a service kept past the last test) there is no test
    // to fail, so the fault is at least reported.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        qCritical("ScriptedMessageService: %s", qPrintable(message));
}
