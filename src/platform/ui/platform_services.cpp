#include "platform_services.h"

#include "waiting.h"
#include "window_size.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace ctl {

int ModalRunner::runModal(QDialog &dialog)
{
    sizeOnItsOwn(dialog);
    growBeforeShowing(dialog, nullptr);
    return run(dialog);
}

int ExecModalRunner::run(QDialog &dialog)
{
    // A dialog opened in the middle of work that shows the hourglass (a window
    // opener, a command) waits for the user under the normal pointer; the hourglass
    // comes back when it closes, for the work still to come. Only the wait cursor
    // guards set the pointer, so each one lifted is an hourglass to put back.
    int lifted = 0;
    for (; QGuiApplication::overrideCursor(); ++lifted)
        QGuiApplication::restoreOverrideCursor();
    const int result = dialog.exec();
    for (int i = 0; i < lifted; ++i)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return result;
}

void EventLoopPauser::pause(int milliseconds)
{
    ctl::pause(milliseconds);
}

}

namespace ctl {

void FolderHelpService::showTopic(int context)
{
    open(QStringLiteral("%1.html").arg(context));
}

void FolderHelpService::showContents()
{
    open(QStringLiteral("contents.html"));
}

void FolderHelpService::open(const QString &file)
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("help/") + file);
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}
