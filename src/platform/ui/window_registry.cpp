#include "window_registry.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace ctl {

QWidget *findForm(const QString &name)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

bool isFormLoaded(const QString &name)
{
    return findForm(name) != nullptr;
}

namespace {

bool isWindowName(const QString &name)
{
    return name.startsWith(QLatin1String("frm_"), Qt::CaseInsensitive);
}

bool isShown(const QWidget &window)
{
    // A frame shows its window only while both are shown.
    const auto *frame = qobject_cast<const QMdiSubWindow *>(&window);
    return !window.isHidden() && !(frame && frame->widget() && frame->widget()->isHidden());
}

}

bool unloadForms(const QStringList &keep, HiddenForms hidden)
{
    // Gathered first: closing a window may delete it, and its frame with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QMdiArea *area : top->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *frame : area->subWindowList()) {
                // Every window of the workspace belongs to the session, named or not.
                const QString name = frame->widget() ? frame->widget()->objectName() : frame->objectName();
                if (!keep.contains(name, Qt::CaseInsensitive))
                    windows.append(frame);
            }
        }
        if (isWindowName(top->objectName()) && !keep.contains(top->objectName(), Qt::CaseInsensitive))
            windows.append(top);
    }
    bool allClosed = true;
    for (const QPointer<QWidget> &window : windows) {
        if (!window || (hidden == HiddenForms::Leave && !isShown(*window)))
            continue;
        // A hidden window that refuses stays hidden: closed, for the user.
        if (!window->close() && window && isShown(*window))
            allClosed = false;
    }
    return allClosed;
}

}
