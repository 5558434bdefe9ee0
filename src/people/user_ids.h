#pragma once

#include "frm_control.h"
#include "text_case.h"

#include <QString>

#include <utility>

namespace people {

// The columns of other tables that hold a plain copy of a user id, in the order a
// rename rewrites them and a delete sets them to Null: the user of a computer, the
// technician and the requester of a ticket, who has and who checked out a software
// item, the writer of an order, who has and who checked out a documentation item,
// and the owner of a private graph and report.
inline constexpr std::pair<const char *, const char *> UserIDCopies[] = {
    {"Computer", "compUserID"},           {"Event", "eventTech"},
    {"Event", "eventUserID"},             {"sftProductItem", "spiCheckedOutTo"},
    {"sftProductItem", "spiCheckedOutBy"}, {"PO", "poWriter"},
    {"Documentation", "docCheckedOutTo"}, {"Documentation", "docCheckedOutBy"},
    {"tbl_graph", "graphOwner"},          {"tbl_report", "repOwner"},
};

// Whether the user id names the logged-on user. Compared as the key compares, without
// regard to letter case: the login finds a user whatever case is typed and keeps the
// id as typed, so an exact comparison would take one's own row for another user's.
inline bool isLoggedOnUser(const frm_control &session, const QString &userID)
{
    return db::sameText(userID, session.state.txt_userID);
}

}
