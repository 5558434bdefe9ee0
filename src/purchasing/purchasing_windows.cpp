#include "purchasing_windows.h"

#include "frm_control.h"

namespace purchasing {

void registerWindows(frm_control &session)
{
    (void)session;
}

}
