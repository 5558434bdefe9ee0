#include "reporting_windows.h"

#include "frm_control.h"
#include "frm_graphDetail.h"
#include "frm_graphList.h"
#include "frm_reportDetail.h"
#include "frm_reportList.h"
#include "frm_teeChart.h"
#include "frm_vsPrint.h"
#include "window_openers.h"
#include "window_registry.h"

namespace reporting {

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_graphList>(session, QLatin1String(frm_graphList::WindowName));
    lists::registerRecordWindow<frm_graphDetail>(session);
    lists::registerRecordWindow<frm_teeChart>(session);
    lists::registerKeptWindow<frm_reportList>(session, QLatin1String(frm_reportList::WindowName));
    lists::registerRecordWindow<frm_reportDetail>(session);
    // One report preview at a time: the order and ticket windows reuse the loaded one;
    // one being unloaded no longer answers to its name, and a new one is made.
    session.setWindowOpener(QLatin1String(frm_vsPrint::WindowName), [&session](const QStringList &args) {
        auto *window = qobject_cast<frm_vsPrint *>(ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
        if (!window) {
            window = new frm_vsPrint(session);
            QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
        }
        window->ShowMe(args.value(0), args.value(1));
    });
}

}
