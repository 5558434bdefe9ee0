#include "people_windows.h"

#include "frm_control.h"
#include "frm_docDetail.h"
#include "frm_docList.h"
#include "window_openers.h"

namespace people {

void registerWindows(frm_control &session)
{
    (void)session;
    lists::registerKeptWindow<frm_docList>(session, QStringLiteral("frm_docList"));
    lists::registerRecordWindow<frm_docDetail>(session);
}

}
