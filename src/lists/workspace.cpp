#include "workspace.h"

#include "frm_control.h"
#include "main_window_host.h"
#include "window_size.h"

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
    if (!area) {
        ctl::sizeOnItsOwn(window);
        return;
    }
    frame = ctl::addToWorkspace(*area, window);
    frame->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
}

void showInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose)
{
    placeInWorkspace(session, window, frame, deleteOnClose);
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

void closeInWorkspace(QWidget &window, QPointer<QMdiSubWindow> &frame)
{
    if (!frame) {
        window.close();
        return;
    }
    // The frame asks the window to close first, so the window's unload still runs.
    QMdiArea *area = frame->mdiArea();
    frame->close();
    // A kept frame is only hidden, and the workspace then leaves no window active; the
    // window shown last before it takes over, as when a frame is deleted.
    if (area && frame && frame->isHidden() && !area->activeSubWindow()) {
        const QList<QMdiSubWindow *> frames = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
            if ((*it)->isVisible()) {
                area->setActiveSubWindow(*it);
                break;
            }
        }
    }
}

}
