#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace ctl {

// The program's loaded windows are the widgets that are windows (or children of
// the main window's workspace) and carry a window name as their object name;
// hidden ones count as loaded. Names compare without regard to case.
QWidget *findForm(const QString &name);
bool isFormLoaded(const QString &name);

// Whether the window is open for the user: shown, or in a shown frame of the main
// window's workspace, minimized or not (a minimized frame hides its window). A window
// kept loaded for the run that its user closed waits hidden outside the workspace and
// is not open. Takes a window or its workspace frame.
bool isOpen(const QWidget &window);

// Whether unloadForms unloads the hidden windows too.
enum class HiddenForms { Unload, Leave };

// Unloads every loaded window whose name is not in `keep` (compared without regard
// to case), a window of the main window's workspace through its frame. Each runs its
// own unload handler and may refuse: a record window holding a change asks whether to
// drop it. The open windows holding a change are asked first, and when one of them
// keeps it no other window is asked or closed. Returns false when a window refused
// and is still open (isOpen); the caller then stops what needed the windows closed, since no
// window of one login may be left open in the next login's session. A window that is not open counts as closed
// whatever it answers (a window kept loaded for the run is hidden when it is closed);
// with HiddenForms::Leave such windows are not asked at all.
bool unloadForms(const QStringList &keep, HiddenForms hidden = HiddenForms::Unload);

// Unloads, as their close boxes do, only the open windows not named in `keep` that
// hold a change not yet saved (RecordWindow::hasUnsavedChange, of the window or of a
// record window inside it), so that each asks whether to drop it; the other windows
// are left as they are. Returns false when one refused and is still open, the
// windows after it neither asked nor closed.
bool unloadFormsWithChanges(const QStringList &keep);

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
