#pragma once

#include "detail_window.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class frm_control;
namespace ctl {
class CalendarPopup;
class DropDown;
}

namespace helpdesk {

// "Knowledge Base Details": one row of KnowledgeBase, bound through `ado_kbDetail`.
//
// The mode word is compared exactly. "EditMode" opens the article of the article
// list's selected row; "BasedOnTicket" starts a new article copied from what the open
// ticket window shows (its description, resolution log and number, saved or not);
// any other word starts a new article dated today, neither public nor displayed, and
// offers Add, which saves it and starts the next. Closing the window in any way
// refills the article list when it is loaded.
class frm_kbDetail : public lists::DetailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_kbDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_kbDetail &open(frm_control &session);

    explicit frm_kbDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_kbDetail() override;

    // An error is shown, and the window is not shown when it came before the showing.
    void ShowMe(const QString &myOpenArgs);

    QLabel *lbl_kbID;
    QLineEdit *txt_kbID;
    QPushButton *cmd_suggest;
    QLabel *lbl_kbDate;
    QLineEdit *txt_kbDate;
    QToolButton *cmd_compLeaseReturnDateCal;
    QLabel *lbl_kbType;
    ctl::DropDown *cmb_kbType;
    QLabel *lbl_kbTitle;
    QPlainTextEdit *txt_kbTitle;
    QLabel *lbl_kbDesc;
    QPlainTextEdit *txt_kbDesc;
    QLabel *lbl_kbResolution;
    QPlainTextEdit *txt_kbResolution;
    QCheckBox *chk_kbPublic;
    QCheckBox *chk_kbDisplay;
    QPushButton *cmd_spell;
    QToolButton *cmd_sendEmail;
    ctl::CalendarPopup *frame_cal;
    db::DataControl *ado_kbDetail;

    void cmd_close_Click();
    // Offered for a new article opened from the list: saves it and starts the next.
    void cmd_add_Click();
    void cmd_suggest_Click();
    void cmd_spell_Click();
    void cmd_sendEmail_Click();

protected:
    void backToKey() override;

private:
    void setKbCaptions();
    void fillKbTypeCombo();
    void startNewArticle();
    void copyTicket();
    // Writes what was typed into the row; without an id says so and gives false,
    // otherwise turns the row's empty texts into Nulls and saves it. Throws the
    // back-end's refusal.
    bool saveArticle();
};

}
