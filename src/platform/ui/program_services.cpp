#include "program_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdlib>

namespace ctl {

QString appTitle()
{
    return QStringLiteral("Corvane 2003");
}

int appVersionMajor()
{
    return CORVANE_VERSION_MAJOR;
}

int appVersionMinor()
{
    return CORVANE_VERSION_MINOR;
}

int appVersionRevision()
{
    return CORVANE_VERSION_REVISION;
}

QString appVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(appVersionMajor()).arg(appVersionMinor()).arg(appVersionRevision());
}

QString programFolder()
{
    const QString home = qEnvironmentVariable("CORVANE_HOME");
    const QString folder = home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
    return QDir::cleanPath(QDir(folder).absolutePath());
}

void SystemProgramExit::endNow(int exitCode)
{
    // std::_Exit skips atexit handlers, static destructors and stdio flushing, so
    // nothing the program left half done is tidied up on the way out.
    std::_Exit(exitCode);
}

bool SystemKeyState::shiftDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}


QString productCode()
{
    return QStringLiteral("{6F1C2A9E-4B7D-4E21-9A3C-5D8E0B7F1C42}");
}

}
