#include "hardware_windows.h"

#include "frm_control.h"

namespace hardware {

void registerWindows(frm_control &session)
{
    (void)session;
}

}
