/*
 * Follows the keyboard focus through a window by pressing Tab, and lists the controls that should
 * be reachable that way. Both walk and reachable treat an editable drop-down and its text box as
 * one control, so their results can be compared. The names function turns either list into text.
 */
#include "tab_walk.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>

namespace tabwalk {

namespace {

// The control a focus widget belongs to: the drop-down of its text box.
QWidget *control(QWidget *w)
{
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

}

QList<QWidget *> walk(QWidget &window, int limit)
{
    QList<QWidget *> visited;
    QWidget *start = control(QApplication::focusWidget());
    if (!start || !window.isAncestorOf(start))
        return visited;
    visited << start;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A control that passes the focus on does it once its own event is over.
        QCoreApplication::processEvents();
        QWidget *now = control(QApplication::focusWidget());
        // Focus that circles among controls without coming back to the start is stopped by `limit`
        // alone.
        if (!now || now == start || !window.isAncestorOf(now))
            break;
        // A Tab that leaves the focus where it was adds no second entry, but a control reached
        // again later is listed again.
        if (visited.isEmpty() || visited.last() != now)
            visited << now;
    }
    return visited;
}

QList<QWidget *> reachable(const QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // The first test drops a drop-down's inner text box, which walk reports as the drop-down
        // itself.
        if (control(w) != w || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // Focus given to this widget lands on its proxy, so walk would not meet it here.
        if (w->focusProxy())
            continue;
        controls << w;
    }
    return controls;
}

QStringList names(const QList<QWidget *> &controls)
{
    QStringList out;
    for (const QWidget *w : controls)
        out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return out;
}

}
