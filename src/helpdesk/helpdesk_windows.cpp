/*
 * Tells the session how to open the helpdesk windows by name. List and record windows are
 * registered through the lists helpers, while the mail windows get an opener that builds the
 * window, runs its ShowMe and destroys it afterwards. registerWindows has to run before one of
 * these names is opened.
 */
#include "helpdesk_windows.h"

#include "frm_control.h"
#include "frm_email.h"
#include "frm_emailKB.h"
#include "frm_emailTemplate.h"
#include "frm_helpDeskList.h"
#include "frm_eventPriorityDetail.h"
#include "frm_eventPriorityList.h"
#include "frm_eventTypeDetail.h"
#include "frm_eventTypeList.h"
#include "frm_exportEmail.h"
#include "frm_kbDetail.h"
#include "frm_kbList.h"
#include "frm_helpDeskDetail.h"
#include "window_openers.h"
#include "window_registry.h"

namespace helpdesk {

namespace {

// A modal window made for one opening over the window that opens it, and gone when
// it closes.
template <typename Window, typename Show>
void registerModalWindow(frm_control &session, const char *owner, Show show)
{
    // The opener runs later, so session is held by reference and must outlive it, and owner must
    // point to lasting text such as the literals passed below.
    session.setWindowOpener(QLatin1String(Window::WindowName), [&session, owner, show](const QStringList &args) {
        // The owner is looked up at each opening, so the parent is the one loaded then. The window
        // lives on the stack: show must not return before it closes, or it would vanish at once.
        Window window(session, owner ? ctl::findForm(QLatin1String(owner)) : nullptr);
        show(window, args);
    });
}

}

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_kbList>(session, QLatin1String(frm_kbList::WindowName));
    lists::registerRecordWindow<frm_kbDetail>(session);
    lists::registerKeptWindow<frm_eventPriorityList>(session, QStringLiteral("frm_eventPriorityList"));
    lists::registerKeptWindow<frm_eventTypeList>(session, QStringLiteral("frm_eventTypeList"));
    lists::registerRegisterWindow<frm_eventPriorityDetail>(session);
    lists::registerRegisterWindow<frm_eventTypeDetail>(session);
    registerModalWindow<frm_email>(session, "frm_helpDeskDetail", [](frm_email &w, const QStringList &) { w.ShowMe(); });
    registerModalWindow<frm_emailTemplate>(session, "frm_email",
                                           [](frm_emailTemplate &w, const QStringList &) { w.ShowMe(); });
    registerModalWindow<frm_emailKB>(session, "frm_kbDetail", [](frm_emailKB &w, const QStringList &) { w.ShowMe(); });
    // Opened without arguments, value(0) gives an empty string rather than failing.
    registerModalWindow<frm_exportEmail>(session, nullptr,
                                         [](frm_exportEmail &w, const QStringList &args) { w.ShowMe(args.value(0)); });
    lists::registerRecordWindow<frm_helpDeskDetail>(session);
    lists::registerKeptWindow<frm_helpDeskList>(session, QStringLiteral("frm_helpDeskList"));
}

}
