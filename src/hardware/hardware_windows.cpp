#include "hardware_windows.h"

#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_control.h"
#include "frm_dispose.h"
#include "frm_periphDetail.h"
#include "frm_periphList.h"

#include <QApplication>
#include <QPointer>

#include <functional>
#include <memory>

namespace hardware {

namespace {

// A window made at its first opening and kept for the whole run, so that a list's
// sort, filter and remembered row outlive its closing and a record window is one
// instance. In the main window's workspace its frame owns it; a window still without
// one goes with the session.
template <typename Window>
void registerKept(frm_control &session, const QString &name, std::function<void(Window &, const QStringList &)> show)
{
    auto kept = std::make_shared<QPointer<Window>>();
    session.setWindowOpener(name, [&session, kept, show](const QStringList &args) {
        if (!*kept) {
            auto *window = new Window(session);
            *kept = window;
            QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
        }
        show(**kept, args);
    });
}

}

void registerWindows(frm_control &session)
{
    registerKept<frm_compList>(session, QStringLiteral("frm_compList"),
                               [](frm_compList &w, const QStringList &args) { w.ShowMe(args.value(0)); });
    registerKept<frm_periphList>(session, QStringLiteral("frm_periphList"),
                                 [](frm_periphList &w, const QStringList &args) { w.ShowMe(args.value(0)); });
    // The computer window opens the peripheral of its own list with the word
    // "FromCompDetail"; every other word is a mode of ShowMe.
    registerKept<frm_periphDetail>(session, QStringLiteral("frm_periphDetail"),
                                   [](frm_periphDetail &w, const QStringList &args) {
                                       if (args.value(0) == QLatin1String("FromCompDetail"))
                                           w.ShowMeFromCompDetail();
                                       else
                                           w.ShowMe(args.value(0));
                                   });
    session.setWindowOpener(QLatin1String(frm_compDetail::WindowName),
                            [&session](const QStringList &args) { frm_compDetail::open(session).ShowMe(args.value(0)); });

    // The disposal dialog is made for each opening, over the window that opened it,
    // and keeps nothing between openings.
    session.setWindowOpener(QStringLiteral("frm_dispose"), [&session](const QStringList &args) {
        frm_dispose dialog(session, QApplication::activeWindow());
        dialog.ShowMe(args.value(0));
    });
}

}
