#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// The keyboard road through a window, as a user walks it.
namespace tabwalk {

// Presses Tab in the focused control, as a user does, until the focus leaves the
// window or comes back to the control it started in, at most `limit` times. Gives
// the controls the focus passed through, in order, the start first; the text box of
// an editable drop-down counts as the drop-down. The window's top-level window must
// be active, so that the focus moves as on a desktop.
QList<QWidget *> walk(QWidget &window, int limit = 300);

// The controls of the window that Tab can reach as it is shown now: visible, enabled
// and taking the focus by Tab.
QList<QWidget *> reachable(const QWidget &window);

// The object names of the controls, for messages.
QStringList names(const QList<QWidget *> &controls);

}
