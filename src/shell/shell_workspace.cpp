/*
 * Puts a window into a frame of the main window's MDI area, or lets it stand alone when no such
 * area is found. show() runs place() first, so a caller may use either one. The caller's guarded
 * frame pointer is the only state kept between calls.
 */
#include "shell_workspace.h"

#include "frm_control.h"
#include "main_window_host.h"
#include "window_size.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace shell_workspace {

namespace {

QMdiArea *workspaceOf(frm_control &session)
{
    auto *main = dynamic_cast<QWidget *>(session.mainWindow());
    return main ? main->findChild<QMdiArea *>() : nullptr;
}

}

void place(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame)
{
    if (frame)
        return;
    QMdiArea *area = workspaceOf(session);
    if (!area) {
        ctl::sizeOnItsOwn(window);
        return;
    }
    frame = ctl::addToWorkspace(*area, window);
    // Deletion on close clears the caller's QPointer instead of leaving it dangling.
    frame->setAttribute(Qt::WA_DeleteOnClose, true);
}

void show(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame)
{
    place(session, window, frame);
    ctl::growBeforeShowing(window, frame);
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

}
