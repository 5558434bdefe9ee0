#include "software_windows.h"

#include "frm_ImportAudits.h"
#include "frm_control.h"

namespace software {

void registerWindows(frm_control &session)
{
    session.setWindowOpener(QLatin1String(frm_ImportAudits::WindowName),
                            [&session](const QStringList &) { frm_ImportAudits::open(session).ShowMe(); });
}

}
