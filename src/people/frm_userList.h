#pragma once

#include "list_window.h"

class QRadioButton;

namespace people {

// The user list: the active users, the inactive ones, or every user who holds one of
// the four rights whether active or not (that choice replaces the whole filter). Add
// and Edit open the user window. Delete asks whether to delete the selected users,
// each in a transaction of its own after every column of other tables that names it
// is set to Null, or only to deactivate them and take their rights away. The logged-on
// user is never deleted nor deactivated: reaching that row ends the run, the users
// before it done, the list not refilled.
class frm_userList : public lists::ListWindow {
    Q_OBJECT

public:
    explicit frm_userList(frm_control &session, QWidget *parent = nullptr);
    ~frm_userList() override;

    static lists::ListDefinition userListDefinition();

    QRadioButton *opt_active;
    QRadioButton *opt_inActive;
    QRadioButton *opt_cvUsers;

    void deleteUsers();

protected:
    QString whereClause(const QStringList &rows) override;
    void deleteSelected() override { deleteUsers(); }
};

}
