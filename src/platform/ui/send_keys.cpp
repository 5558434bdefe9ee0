#include "send_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ctl {

void sendTab(bool backward, bool wait)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    const int key = backward ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers modifiers = backward ? Qt::ShiftModifier : Qt::NoModifier;
    if (wait) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focus, &release);
    } else {
        QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, modifiers));
        QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    }
}

}
