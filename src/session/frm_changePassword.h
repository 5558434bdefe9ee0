#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class frm_control;
namespace db {
class DataControl;
}

// Sets a new password for one user, typed twice. Opened for the logged-in user
// from the main window, or by the user window for the record it shows, into
// whose row the new password then goes.
class frm_changePassword : public QDialog {
    Q_OBJECT

public:
    explicit frm_changePassword(frm_control &session, QWidget *parent = nullptr);

    // Shows the window modally for the user; whoOpened "frm_userDetail" writes into
    // that window's row (given as userRow) instead of the database.
    void ShowMe(const QString &myUserID, const QString &whoOpened, db::DataControl *userRow = nullptr);

    QLineEdit *txt_password;
    QLineEdit *txt_confirmPassword;
    QPushButton *cmd_ok;
    QPushButton *cmd_cancel;

private:
    void okClicked();

    frm_control &m_session;
    QString m_myUserID;
    QString m_whoOpened;
    db::DataControl *m_userRow = nullptr;
};
