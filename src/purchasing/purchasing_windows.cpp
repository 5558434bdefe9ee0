/*
 * Registers the purchasing windows with the session under their names, so that they can be opened
 * by name. Lists, the order window and the register windows use shared helpers; the line dialog
 * needs an opener of its own because it depends on a loaded order.
 */
#include "purchasing_windows.h"

#include "frm_costCenterDetail.h"
#include "frm_costCenterList.h"
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "frm_poList.h"
#include "frm_shipToDetail.h"
#include "frm_shipToList.h"
#include "frm_vendorDetail.h"
#include "frm_vendorList.h"
#include "window_openers.h"

namespace purchasing {

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_poList>(session, QStringLiteral("frm_poList"));
    lists::registerKeptWindow<frm_vendorList>(session, QStringLiteral("frm_vendorList"));
    lists::registerKeptWindow<frm_shipToList>(session, QStringLiteral("frm_shipToList"));
    lists::registerKeptWindow<frm_costCenterList>(session, QStringLiteral("frm_costCenterList"));
    lists::registerRecordWindow<frm_poDetail>(session);
    // The line dialog edits a line of the order shown in the order window's one instance.
    session.setWindowOpener(QLatin1String(frm_poLineDetail::WindowName), [&session](const QStringList &args) {
        // Without a loaded order window the request does nothing. The dialog can live on the stack
        // because ShowMe returns only once it has closed; value(0) gives an empty string when no
        // argument came.
        if (frm_poDetail *order = frm_poDetail::loaded()) {
            frm_poLineDetail dialog(session, *order);
            dialog.ShowMe(args.value(0));
        }
    });
    lists::registerRegisterWindow<frm_vendorDetail>(session);
    lists::registerRegisterWindow<frm_shipToDetail>(session);
    lists::registerRegisterWindow<frm_costCenterDetail>(session);
}

}
