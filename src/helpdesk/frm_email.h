#pragma once

#include "mail_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Recordset;
}

namespace helpdesk {

// "Edit E-mail Information" for the ticket open in the ticket window
// (frm_helpDeskDetail): To, cc, subject and opening text start from the ticket e-mail
// template (the 'HD' row of tbl_MAPIMessage), and the template's ticket fields follow
// the opening text, each as its caption, ": " and the ticket's value. A sent mail adds
// one line to the ticket's history, saved at once. The ticket window is read by its
// controls' names: txt_userEmail, txt_eventNo, lbl_eventUserID, lbl_eventTech,
// cmb_eventUserID, cmb_eventTech and its data control ado_eventDetail.
class frm_email : public MailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_email";

    explicit frm_email(frm_control &session, QWidget *parent = nullptr);

    // Prepares the window (its load), then shows it modally; returns when it closes.
    void ShowMe();
    // The load again: To, cc, subject and opening text from the template and the
    // ticket, replacing what was typed, and the address list anew. The template
    // editor calls it after saving.
    void UpdateMe();

    QLabel *Label1;
    QPushButton *cmd_requester;
    QPushButton *cmd_technician;
    QLineEdit *txt_ticketDetails;
    QPushButton *cmd_EditTemplate;

    void cmd_requester_Click();
    void cmd_technician_Click();
    void cmd_EditTemplate_Click();
    void cmd_send_Click();

private:
    void missingAddress(const QString &userID);
    // The field blocks of the note text, from the template's ten slots read again.
    QString fieldText(db::Recordset &ticket);
};

}
