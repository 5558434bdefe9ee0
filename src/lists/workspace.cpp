#include "workspace.h"

#include "frm_control.h"
#include "main_window_host.h"
#include "window_size.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace lists {

namespace {

QMdiArea *workspaceOf(frm_control &session)
{
    auto *main = dynamic_cast<QWidget *>(session.mainWindow());
    return main ? main->findChild<QMdiArea *>() : nullptr;
}

// The window leaves its frame, hidden and without a parent.
void takeOutOfFrame(QMdiSubWindow &frame)
{
    if (QWidget *window = frame.widget()) {
        window->hide();
        frame.setWidget(nullptr);
    }
}

// Takes a window kept for the whole run out of its frame as the frame closes, so that
// the frame goes and the window does not go with it. A hidden frame left in the
// workspace would still be listed as an open window, and the workspace would show it
// again, empty, when it activates or maximizes it.
class KeepWindow final : public QObject {
public:
    KeepWindow(QMdiSubWindow &frame, QWidget &window) : QObject(&frame), m_frame(frame), m_window(&window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_frame || event->type() != QEvent::Close || !m_window || m_frame.widget() != m_window)
            return false;
        // The window is asked first, as the frame would ask it, and may refuse.
        if (!m_window->close()) {
            event->ignore();
            return true;
        }
        // It leaves the frame hidden and without a parent, as it was before its first
        // opening; the frame then closes empty and is deleted.
        takeOutOfFrame(m_frame);
        return false;
    }

private:
    QMdiSubWindow &m_frame;
    QPointer<QWidget> m_window;
};

}

void placeInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose)
{
    // A closed frame has let go of its kept window before it goes: the window gets a new one.
    if (frame && frame->widget() != &window)
        frame = nullptr;
    if (frame)
        return;
    QMdiArea *area = workspaceOf(session);
    if (!area) {
        ctl::sizeOnItsOwn(window);
        return;
    }
    frame = ctl::addToWorkspace(*area, window);
    if (!deleteOnClose)
        frame->installEventFilter(new KeepWindow(*frame, window));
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

void hideFromWorkspace(QWidget &window, QPointer<QMdiSubWindow> &frame)
{
    window.hide();
    if (!frame)
        return;
    takeOutOfFrame(*frame);
    frame->close();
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
