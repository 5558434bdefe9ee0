#include "reporting_windows.h"

#include "frm_control.h"
#include "frm_graphDetail.h"
#include "frm_graphList.h"
#include "frm_teeChart.h"
#include "window_openers.h"

namespace reporting {

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_graphList>(session, QLatin1String(frm_graphList::WindowName));
    lists::registerRecordWindow<frm_graphDetail>(session);
    lists::registerRecordWindow<frm_teeChart>(session);
}

}
