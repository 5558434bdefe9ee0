#include "hardware_windows.h"

#include "frm_ComputerDiskDetail.h"
#include "frm_compDetail.h"
#include "frm_compList.h"
#include "frm_dispose.h"
#include "frm_periphDetail.h"
#include "frm_periphList.h"
#include "window_openers.h"
#include "window_registry.h"

#include <QApplication>

namespace hardware {

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_compList>(session, QStringLiteral("frm_compList"));
    lists::registerKeptWindow<frm_periphList>(session, QStringLiteral("frm_periphList"));
    // The computer window opens the peripheral of its own list with the word
    // "FromCompDetail"; every other word is a mode of ShowMe.
    lists::registerKeptWindow<frm_periphDetail>(session, QStringLiteral("frm_periphDetail"),
                                                [](frm_periphDetail &w, const QStringList &args) {
                                                    if (args.value(0) == QLatin1String("FromCompDetail"))
                                                        w.ShowMeFromCompDetail();
                                                    else
                                                        w.ShowMe(args.value(0));
                                                });
    lists::registerRecordWindow<frm_compDetail>(session);

    // The drive dialog is made for each opening, over the computer window that opens it.
    session.setWindowOpener(QStringLiteral("frm_ComputerDiskDetail"), [&session](const QStringList &args) {
        frm_ComputerDiskDetail dialog(session, ctl::findForm(QLatin1String(frm_compDetail::WindowName)));
        dialog.ShowMe(args.value(0));
    });

    // The disposal dialog is made for each opening, over the window that opened it,
    // and keeps nothing between openings.
    session.setWindowOpener(QStringLiteral("frm_dispose"), [&session](const QStringList &args) {
        frm_dispose dialog(session, QApplication::activeWindow());
        dialog.ShowMe(args.value(0));
    });
}

}
