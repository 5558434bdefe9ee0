#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frm_control;

namespace people {

// The contact card: one user's name, telephone numbers, e-mail, department and notes,
// read only, shown modally from the windows that name a user (the user of a
// computer, the borrower of an item, the writer of an order). Its caption names the
// user id; an id that matches no user shows empty boxes. It stores nothing.
class frm_userSnapshot : public QDialog {
    Q_OBJECT

public:
    explicit frm_userSnapshot(frm_control &session, QWidget *parent = nullptr);

    // Shows the card of the user id modally; an error while reading it is shown and
    // the card is not.
    void ShowMe(const QString &openArgs);

    QLabel *lbl_userFName, *lbl_userLName, *lbl_userPhone, *lbl_userExt, *lbl_userPagerNumber;
    QLabel *lbl_userCellularNumber, *lbl_userEmail, *lbl_userDept, *lbl_userNotes;
    QLineEdit *txt_userFName, *txt_userLName, *txt_userPhone, *txt_userExt, *txt_userPagerNumber;
    QLineEdit *txt_userCellularNumber, *txt_userEmail, *txt_userDept;
    QPlainTextEdit *txt_userNotes;
    QPushButton *cmd_close;

private:
    void setSnapshotCaptions();

    frm_control &m_session;
};

}
