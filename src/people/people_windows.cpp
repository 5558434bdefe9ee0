#include "people_windows.h"

#include "frm_control.h"

namespace people {

void registerWindows(frm_control &session)
{
    (void)session;
}

}
