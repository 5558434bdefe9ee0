#pragma once

#include "custom_fields_page.h"
#include "detail_window.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class frm_control;
namespace ctl {
class CalendarPopup;
class DropDown;
}

namespace people {

// "User Details": one row of tbl_user, a user or a contact, added or changed, on three
// pages (the user with the rights and the password, the custom fields, the change
// history), bound through ado_userDetail to the back-end connection itself.
//
// It opens on the user list's selected row ("EditMode", exactly) or starts a new user,
// active and without rights (any other word). Unticking Active takes the four rights
// away and disables their boxes. "Change/Close" stores the row and one history block
// in one transaction; when the user id changed (a change of letter case alone counts)
// the ten columns of other tables that hold it are rewritten in that same transaction,
// and the user's list columns follow through the schema's cascade, so the references
// and the user change together or not at all. Taking the right from the only
// administrator asks first and ends the program after the save. Renaming one's own id
// keeps the administrator right, and the session and the main window's caption take
// the new id once the rename is committed. "Add/Close" and Add store a new user
// without history.
class frm_userDetail : public lists::DetailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_userDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_userDetail &open(frm_control &session);

    explicit frm_userDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_userDetail() override;

    void ShowMe(const QString &myOpenArgs);

    QTabWidget *tab_userDetail;
    QLabel *lbl_userID;
    QLineEdit *txt_userID;
    QLabel *lbl_userFname;
    QLineEdit *txt_userFname;
    QLabel *lbl_userLname;
    QLineEdit *txt_userLname;
    QLabel *lbl_userPhone;
    QLineEdit *txt_userPhone;
    QLabel *lbl_userExt;
    QLineEdit *txt_userExt;
    QLabel *lbl_userPagerNumber;
    QLineEdit *txt_userPagerNumber;
    QLabel *lbl_userCellularNumber;
    QLineEdit *txt_userCellularNumber;
    QLabel *lbl_userEmail;
    QLineEdit *txt_userEmail;
    QLabel *lbl_userDept;
    ctl::DropDown *cmb_userDept;
    QLabel *lbl_userNotes;
    QPlainTextEdit *txt_userNotes;
    QPushButton *cmd_spell;
    QCheckBox *chk_userActive;
    QGroupBox *frame_cvAccess;
    QCheckBox *chk_userAdministrator;
    QCheckBox *chk_userInventory;
    QCheckBox *chk_userPurchaser;
    QCheckBox *chk_userTech;
    QPushButton *cmd_changePassword;

    lists::CustomFieldsPage *customFields;

    QLabel *lbl_userHistory;
    QPlainTextEdit *txt_userHistory;

    db::DataControl *ado_userDetail;

    void cmd_add_Click();
    // Ends the program (through the session's exit) after the last administrator's
    // right was given up and stored.
    void cmd_close_Click();
    void cmd_changePassword_Click();
    void cmd_spell_Click();

protected:
    void backToKey() override;
    void unloaded() override;

private:
    void buildPages();
    void wireEvents();
    void setUserCaptions();
    void fillUserCombos();
    // A new row: no rights, active. An existing one: the Active rule once. Then the
    // first page and the user id.
    void initUserRights(bool addMode);
    // The rights boxes are enabled exactly while Active is ticked; unticking it takes
    // every right away in the row (ticking it again gives none back).
    void activeRule();
    // Writes what is typed into the row; without a user id shows `missing` and gives
    // false. Throws the row's refusals.
    bool userIDGiven(const QString &missing);
    void saveUser(bool closeAfterSave);
    bool saveUserWithRename();

    ctl::CalendarPopup *frame_cal;
    // The open row is the logged-on user's own, by the key's rule (without regard to
    // letter case, as the login finds the user whatever case was typed).
    bool m_editingSelf = false;
};

}
