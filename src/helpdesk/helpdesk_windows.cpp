#include "helpdesk_windows.h"

#include "frm_control.h"
#include "frm_kbDetail.h"
#include "frm_kbList.h"
#include "window_openers.h"

namespace helpdesk {

void registerWindows(frm_control &session)
{
    (void)session;
    lists::registerKeptWindow<frm_kbList>(session, QLatin1String(frm_kbList::WindowName));
    lists::registerRecordWindow<frm_kbDetail>(session);
}

}
