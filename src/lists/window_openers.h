#pragma once

#include "frm_control.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace lists {

// Registers a window that is made at its first opening and kept for the whole run:
// closing it unloads it, and opening it again finds its sort, filter and remembered
// row as they were, and a record window stays one instance. The main window's
// workspace takes it over when it shows it; a window still without a frame goes with
// the session. `show` opens it with the opener's arguments; by default its ShowMe
// takes the first, the mode word.
template <typename Window>
void registerKeptWindow(frm_control &session, const QString &name,
                        std::function<void(Window &, const QStringList &)> show = {})
{
    if (!show)
        show = [](Window &window, const QStringList &args) { window.ShowMe(args.value(0)); };
    auto instance = std::make_shared<QPointer<Window>>();
    session.setWindowOpener(name, [&session, instance, show](const QStringList &args) {
        if (!*instance) {
            auto *window = new Window(session);
            QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
            *instance = window;
        }
        show(**instance, args);
    });
}

// Registers a record window under its WindowName: the loaded one is bound again, or
// a new one is made (Window::open), and shown with the mode word.
template <typename Window>
void registerRecordWindow(frm_control &session)
{
    session.setWindowOpener(QLatin1String(Window::WindowName),
                            [&session](const QStringList &args) { Window::open(session).ShowMe(args.value(0)); });
}

}
