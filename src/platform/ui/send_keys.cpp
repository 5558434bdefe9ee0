#include "send_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ctl {

namespace {

void pressTab(QWidget &control, bool backward)
{
    const int key = backward ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers modifiers = backward ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&control, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&control, &release);
}

}

void sendTab(bool backward, bool wait)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (wait) {
        pressTab(*focus, backward);
        return;
    }
    // Queued, the key is pressed only if the control still holds its window's focus: a
    // Tab that passes one control on must not move the focus out of another control
    // that took it in the meantime (a window that opens puts its cursor in its first
    // field after its workspace has given the focus elsewhere).
    QPointer<QWidget> control = focus;
    QTimer::singleShot(0, focus, [control, backward] {
        if (control && control->window()->focusWidget() == control)
            pressTab(*control, backward);
    });
}

}
