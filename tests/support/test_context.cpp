#include "test_context.h"

#include <QCoreApplication>
#include <QTest>

void RecordingProgramExit::endNow(int exitCode)
{
    m_exitCode = exitCode;
    throw ctl::ProgramEnded{exitCode};
}

std::optional<int> RecordingProgramExit::exitCode() const
{
    return m_exitCode;
}

FixedKeyState::FixedKeyState(bool shiftDown)
    : m_shiftDown(shiftDown)
{
}

void FixedKeyState::setShiftDown(bool down)
{
    m_shiftDown = down;
}

bool FixedKeyState::shiftDown() const
{
    return m_shiftDown;
}

// `app` is declared last, so the services passed to it are already constructed.
TestContext::TestContext()
    : app{messages, programExit, keys, modals, pauser, help, updates, ctl::programFolder()}
{
}

ScriptedModalRunner::~ScriptedModalRunner()
{
    // A failure can be reported only while a test function is running.
    if (!m_actions.isEmpty() && QTest::currentTestFunction())
        QTest::qFail("scripted dialog actions were left unused", __FILE__, __LINE__);
}

void ScriptedModalRunner::expect(Action action)
{
    m_actions.append(std::move(action));
}

int ScriptedModalRunner::run(QDialog &dialog)
{
    m_shown << dialog.objectName();
    // Scripted actions go first; the general answer serves once they have run out.
    if (m_actions.isEmpty() && m_everyDialog) {
        dialog.show();
        QCoreApplication::processEvents();
        const int result = m_everyDialog(dialog);
        dialog.hide();
        return result;
    }
    if (m_actions.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("the dialog %1 was shown but nobody scripted it").arg(dialog.objectName())),
                     __FILE__, __LINE__);
        return QDialog::Rejected;
    }
    dialog.show();
    QCoreApplication::processEvents();
    // The action leaves the list before it runs, so a dialog opened from within it gets the next
    // one.
    const int result = m_actions.takeFirst()(dialog);
    dialog.hide();
    return result;
}

bool ScriptedModalRunner::verifyAllUsed()
{
    if (m_actions.isEmpty())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("%1 scripted dialog actions were left unused").arg(m_actions.size())), __FILE__, __LINE__);
    // Clearing the list keeps the destructor from reporting the same leftovers again.
    m_actions.clear();
    return false;
}

void InstantPauser::pause(int milliseconds)
{
    m_pauses << milliseconds;
    QCoreApplication::processEvents();
    if (whilePausing)
        whilePausing(milliseconds);
}
