#include "helpdesk_windows.h"

#include "frm_control.h"

namespace helpdesk {

void registerWindows(frm_control &session)
{
    (void)session;
}

}
