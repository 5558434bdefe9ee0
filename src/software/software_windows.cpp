/*
 * Hands the session the openers of the software windows, registered under the windows' names and
 * run only when a window is asked for.
 */
#include "software_windows.h"

#include "frm_ImportAudits.h"
#include "frm_allocateSft.h"
#include "frm_dsDetail.h"
#include "frm_dsList.h"
#include "frm_softwareList.h"
#include "frm_spiDetail.h"
#include "window_openers.h"
#include "window_registry.h"

namespace software {

// The lambdas below hold the session by reference, so it must outlive them.
void registerWindows(frm_control &session)
{
    session.setWindowOpener(QLatin1String(frm_ImportAudits::WindowName),
                            [&session](const QStringList &) { frm_ImportAudits::open(session).ShowMe(); });
    lists::registerKeptWindow<frm_dsList>(session, QLatin1String(frm_dsList::WindowName));
    lists::registerRecordWindow<frm_dsDetail>(session);
    lists::registerKeptWindow<frm_softwareList>(session, QLatin1String(frm_softwareList::WindowName));
    // The allocation dialog is made for each opening, over the computer window.
    session.setWindowOpener(QLatin1String(frm_allocateSft::WindowName), [&session](const QStringList &) {
        // The computer window is looked up at each opening, so it need not exist at registration;
        // the dialog is destroyed once ShowMe returns.
        frm_allocateSft dialog(session, ctl::findForm(QStringLiteral("frm_compDetail")));
        dialog.ShowMe();
    });
    lists::registerRecordWindow<frm_spiDetail>(session);
}

}
