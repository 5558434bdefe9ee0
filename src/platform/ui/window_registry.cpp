#include "window_registry.h"

#include "record_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <algorithm>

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

// The loaded windows whose name is not in `keep`: a window of the workspace as its
// frame, the others themselves. Gathered before any is closed: closing a window may
// delete it, and its frame with it.
QList<QPointer<QWidget>> loadedWindows(const QStringList &keep)
{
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
    return windows;
}

// Closes each window that `ask` picks, asked as the window comes: closing one may
// close or hide another. False as soon as a window refuses and is still open: the
// windows after it are neither asked nor closed. One that refuses hidden stays
// hidden, closed for the user.
template <typename Ask>
bool closeWindows(const QList<QPointer<QWidget>> &windows, Ask ask)
{
    for (const QPointer<QWidget> &window : windows) {
        if (!window || !ask(*window))
            continue;
        if (!window->close() && window && isOpen(*window))
            return false;
    }
    return true;
}

bool holdsUnsavedChange(const QWidget &window)
{
    const auto *frame = qobject_cast<const QMdiSubWindow *>(&window);
    const QWidget *inner = frame ? frame->widget() : &window;
    if (!inner)
        return false;
    QList<const RecordWindow *> records = inner->findChildren<const RecordWindow *>();
    if (const auto *record = qobject_cast<const RecordWindow *>(inner))
        records.append(record);
    return std::any_of(records.cbegin(), records.cend(), [](const RecordWindow *r) { return r->hasUnsavedChange(); });
}

}

bool isOpen(const QWidget &window)
{
    const auto *frame = qobject_cast<const QMdiSubWindow *>(&window);
    if (!frame)
        frame = qobject_cast<const QMdiSubWindow *>(window.parentWidget());
    if (!frame)
        return !window.isHidden();
    // A minimized frame hides its window itself; a frame without its window, or with
    // its window hidden otherwise, holds no open window.
    return !frame->isHidden() && frame->widget() && (frame->isMinimized() || !frame->widget()->isHidden());
}

bool unloadForms(const QStringList &keep, HiddenForms hidden)
{
    // The windows holding a change are asked first: the first that keeps its change
    // ends the asking, and every other window stays as it is, with the command stopped.
    if (!unloadFormsWithChanges(keep))
        return false;
    return closeWindows(loadedWindows(keep),
                        [hidden](const QWidget &window) { return hidden == HiddenForms::Unload || isOpen(window); });
}

bool unloadFormsWithChanges(const QStringList &keep)
{
    return closeWindows(loadedWindows(keep),
                        [](const QWidget &window) { return isOpen(window) && holdsUnsavedChange(window); });
}

}
