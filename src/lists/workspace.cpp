#include "workspace.h"

#include "frm_control.h"
#include "main_window_host.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace lists {

namespace {

QMdiArea *workspaceOf(frm_control &session)
{
    auto *main = dynamic_cast<QWidget *>(session.mainWindow());
    return main ? main->findChild<QMdiArea *>() : nullptr;
}

}

void placeInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose)
{
    if (frame)
        return;
    QMdiArea *area = workspaceOf(session);
    if (!area)
        return;
    // A window with a fixed border keeps it in the workspace: a frame of its size
    // that offers neither minimize nor maximize.
    const bool fixedBorder = window.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
    frame = fixedBorder ? area->addSubWindow(&window, Qt::SubWindow | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                                                          | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                          | Qt::WindowCloseButtonHint)
                        : area->addSubWindow(&window);
    if (fixedBorder && frame->layout())
        frame->layout()->setSizeConstraint(QLayout::SetFixedSize);
    frame->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
}

void showInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose)
{
    placeInWorkspace(session, window, frame, deleteOnClose);
    window.show();
    if (frame) {
        frame->show();
        if (QMdiArea *area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        return;
    }
    window.raise();
    window.activateWindow();
}

void closeInWorkspace(QWidget &window, QPointer<QMdiSubWindow> &frame)
{
    // The frame asks the window to close first, so the window's unload still runs.
    if (frame)
        frame->close();
    else
        window.close();
}

}
