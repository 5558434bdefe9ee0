#include "reporting_windows.h"

#include "frm_control.h"
#include "frm_graphDetail.h"
#include "frm_graphList.h"
#include "frm_teeChart.h"
#include "frm_vsPrint.h"
#include "window_openers.h"

#include <QPointer>

#include <memory>

namespace reporting {

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_graphList>(session, QLatin1String(frm_graphList::WindowName));
    lists::registerRecordWindow<frm_graphDetail>(session);
    lists::registerRecordWindow<frm_teeChart>(session);
    // One report preview at a time: the order and ticket windows reuse an open one.
    auto preview = std::make_shared<QPointer<frm_vsPrint>>();
    session.setWindowOpener(QLatin1String(frm_vsPrint::WindowName), [&session, preview](const QStringList &args) {
        if (!*preview) {
            auto *window = new frm_vsPrint(session);
            QObject::connect(&session, &QObject::destroyed, window, [window] { delete window; });
            *preview = window;
        }
        (*preview)->ShowMe(args.value(0), args.value(1));
    });
}

}
