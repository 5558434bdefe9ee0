#pragma once

#include <QPointer>

class QMdiSubWindow;
class QWidget;
class frm_control;

// The maintenance windows live in the main window's workspace; without a main window
// (a session that has none) they are shown on their own.
namespace shell_workspace {

// Makes the window's frame in the workspace once (kept in `frame`), before the window
// is shown, so that a restored layout sizes the frame. Closing the frame deletes it.
void place(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame);
// Shows the window (in its frame), brings it forward and activates it.
void show(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame);

}
