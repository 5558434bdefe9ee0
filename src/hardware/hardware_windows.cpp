#include "hardware_windows.h"

#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_control.h"
#include "frm_dispose.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace hardware {

void registerWindows(frm_control &session)
{
    // The computer list is made at its first opening and kept for the whole run, so
    // that its sort, filter and remembered row outlive its closing. In the main
    // window's workspace its frame owns it; a window still without one goes with the
    // session.
    auto compList = std::make_shared<QPointer<frm_compList>>();
    session.setWindowOpener(QStringLiteral("frm_compList"), [&session, compList](const QStringList &args) {
        if (!*compList) {
            auto *window = new frm_compList(session);
            *compList = window;
            QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
        }
        (*compList)->ShowMe(args.value(0));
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
