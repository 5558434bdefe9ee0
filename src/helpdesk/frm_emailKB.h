#pragma once

#include "mail_dialog.h"

class QLineEdit;

namespace helpdesk {

// "Edit E-mail Information" for the knowledge-base article open in the article window
// (frm_kbDetail): the message is followed by the article's five fields as the article
// window shows them at that moment, saved or not, each as its label's caption, ": "
// and the box's text. Nothing is written to the database.
class frm_emailKB : public MailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_emailKB";

    explicit frm_emailKB(frm_control &session, QWidget *parent = nullptr);

    // Prepares the window (its load), then shows it modally; returns when it closes.
    void ShowMe();

    QLineEdit *txt_ticketDetails;

    void cmd_send_Click();

private:
    void load();
};

}
