#pragma once

#include "frm_control.h"
#include "text_case.h"

#include <QString>

namespace people {

// Whether the user id names the logged-on user. Compared as the key compares, without
// regard to letter case: the login finds a user whatever case is typed and keeps the
// id as typed, so an exact comparison would take one's own row for another user's.
inline bool isLoggedOnUser(const frm_control &session, const QString &userID)
{
    return db::sameText(userID, session.state.txt_userID);
}

}
