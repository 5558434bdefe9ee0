#include "helpdesk_windows.h"

#include "frm_control.h"
#include "frm_kbDetail.h"
#include "frm_kbList.h"
#include "frm_eventPriorityDetail.h"
#include "frm_eventPriorityList.h"
#include "frm_eventTypeDetail.h"
#include "frm_eventTypeList.h"
#include "window_openers.h"

namespace helpdesk {

void registerWindows(frm_control &session)
{
    (void)session;
    lists::registerKeptWindow<frm_kbList>(session, QLatin1String(frm_kbList::WindowName));
    lists::registerRecordWindow<frm_kbDetail>(session);
    lists::registerKeptWindow<frm_eventPriorityList>(session, QStringLiteral("frm_eventPriorityList"));
    lists::registerKeptWindow<frm_eventTypeList>(session, QStringLiteral("frm_eventTypeList"));
    lists::registerRegisterWindow<frm_eventPriorityDetail>(session);
    lists::registerRegisterWindow<frm_eventTypeDetail>(session);
}

}
