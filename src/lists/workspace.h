#pragma once

#include <QPointer>

class QMdiSubWindow;
class QWidget;
class frm_control;

namespace lists {

// Puts a window into the main window's workspace (once; the frame is kept in
// `frame`) or, without a main window, shows it on its own. Closing the frame deletes
// it, so that the workspace holds and lists only open windows; the window goes with it
// when `deleteOnClose`, else it is taken out of the frame and kept, hidden, for its
// next opening in a new frame. A window with a fixed border
// (Qt::MSWindowsFixedSizeDialogHint) gets a frame of its size without minimize and
// maximize. The window is shown, brought forward and activated.
void showInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose);

// Makes the frame before the window is shown, so that a restored layout sizes the
// frame rather than the window inside it.
void placeInWorkspace(frm_control &session, QWidget &window, QPointer<QMdiSubWindow> &frame, bool deleteOnClose);

// Hides a window that stays loaded: it leaves its frame, which goes, so that no
// hidden frame stays in the workspace, and its next showing gives it a new one.
void hideFromWorkspace(QWidget &window, QPointer<QMdiSubWindow> &frame);

// Closes the window as its own Close or Cancel button does: the frame goes with it,
// so that no empty frame stays in the workspace or in the Window menu, and the window
// shown last before it becomes the active one.
void closeInWorkspace(QWidget &window, QPointer<QMdiSubWindow> &frame);

}
