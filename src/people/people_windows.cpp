/*
 * Registers the openers of the document and user windows with the session, so that other code can
 * open them by name.
 */
#include "people_windows.h"

#include "frm_control.h"
#include "frm_docDetail.h"
#include "frm_docList.h"
#include "frm_userDetail.h"
#include "frm_userList.h"
#include "frm_userSnapshot.h"
#include "window_openers.h"

#include <QApplication>

namespace people {

void registerWindows(frm_control &session)
{
    lists::registerKeptWindow<frm_docList>(session, QStringLiteral("frm_docList"));
    lists::registerRecordWindow<frm_docDetail>(session);
    lists::registerKeptWindow<frm_userList>(session, QStringLiteral("frm_userList"));
    lists::registerRecordWindow<frm_userDetail>(session);
    // The contact card is a modal dialog over the window that asked for it.
    session.setWindowOpener(QStringLiteral("frm_userSnapshot"), [&session](const QStringList &args) {
        // Lives on the stack, so ShowMe must not return before the card is closed.
        frm_userSnapshot card(session, QApplication::activeWindow());
        // value(0) gives an empty string when no argument came.
        card.ShowMe(args.value(0));
    });
}

}
