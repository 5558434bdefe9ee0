#pragma once

#include <QString>
#include <QWidget>

#include <utility>

namespace ctl {

// The program's loaded windows are the widgets that are windows (or children of
// the main window's workspace) and carry a window name as their object name;
// hidden ones count as loaded. Names compare without regard to case.
QWidget *findForm(const QString &name);
bool isFormLoaded(const QString &name);

// A window of one instance: the loaded one of that name, else a new one made with
// the arguments, which goes when it is closed.
template <typename Window, typename... Args>
Window &loadedOrNew(const QString &name, Args &&...args)
{
    if (auto *loaded = qobject_cast<Window *>(findForm(name)))
        return *loaded;
    auto *window = new Window(std::forward<Args>(args)...);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return *window;
}

}
