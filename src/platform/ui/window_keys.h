#pragma once

class QAbstractButton;
class QMdiArea;
class QWidget;

namespace ctl {

// The default and the cancel button of a window that is not a dialog, as a dialog
// has them: Enter presses the default button (or the command button that has the
// focus), Esc presses the cancel button, wherever the focus is in the window, unless
// the control with the focus uses the key itself (a multi-line box, an open list, a
// cell being edited). A hidden or disabled button is not pressed. One button may be
// both.
void setDefaultButton(QWidget &window, QAbstractButton *button);
void setCancelButton(QWidget &window, QAbstractButton *button);

// A command that is run only by its access key: the button is not drawn, and its
// access key presses it anywhere in the window.
void pressOnlyByAccessKey(QAbstractButton &button, QWidget &window);

// The access keys of the active window in the workspace come before those of the main
// window's menus: where both have a key, the window's control is pressed (or its
// label's control gets the focus); a key the window does not have opens its menu.
void letWindowAccessKeysComeFirst(QMdiArea &workspace);

}
