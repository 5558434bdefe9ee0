#include "test_context.h"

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

TestContext::TestContext()
    : app{messages, programExit, keys, ctl::programFolder()}
{
}
