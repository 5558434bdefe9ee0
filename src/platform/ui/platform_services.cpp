#include "platform_services.h"

#include "waiting.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace ctl {

int ExecModalRunner::runModal(QDialog &dialog)
{
    return dialog.exec();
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
