#pragma once

#include <QPointer>

class QMdiSubWindow;
class QWidget;
class frm_control;

namespace lists {

// Puts a window into the main window's workspace (once; the frame is kept in
// `frame`) or, without a main window, shows it on its own. Closing the frame hides it
// unless `deleteOnClose`; a window kept for the whole run is shown again in the same
// frame. A window with a fixed border (Qt::MSWindowsFixedSizeDialogHint) gets a frame
// of its size without minimize and maximize. The window is shown, brought forward and
// activated.
void showInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose);

// Makes the frame before the window is shown, so that a restored layout sizes the
// frame rather than the window inside it.
void placeInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose);

// Closes the window as its own Close or Cancel button does: the frame goes with it,
// so that no empty frame stays in the workspace or in the Window menu, and the window
// shown last before it becomes the active one, whether the frame goes or is kept.
void closeInWorkspace(QWidget &window, QPointer<QMdiSubWindow> &frame);

}
