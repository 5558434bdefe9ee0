#pragma once

#include "mail_dialog.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ctl {
class Bindings;
class DropDown;
}

namespace helpdesk {

// "Edit E-mail Template": the ticket e-mail template, the 'HD' row of
// tbl_MAPIMessage, bound to the window: the default cc, the subject (the ticket
// number is appended when mailing), the opening text and ten pickers of the ticket
// fields that follow it in every ticket mail. Save/Close stores the row and has an
// open ticket e-mail window load the template again; Cancel drops the edits. The
// window only ever changes that row, never adds one.
class frm_emailTemplate : public DetailDialog {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_emailTemplate";

    explicit frm_emailTemplate(frm_control &session, QWidget *parent = nullptr);

    // Fills the pickers, binds the template row and shows the window modally; an
    // error binding the row is shown and the window is not. Returns when it closes.
    void ShowMe();

    db::DataControl *ado_MAPImessage;
    QLineEdit *txt_cc;
    QLineEdit *txt_subject;
    QPlainTextEdit *txt_body;
    QGroupBox *frm_bodyDetails;
    // Picker k shows and stores the Event column of slot k + 1.
    std::array<ctl::DropDown *, 10> cmb_f1;
    QPushButton *cmd_spell;
    QPushButton *cmd_help;
    QPushButton *cmd_cancel;
    QPushButton *cmd_saveClose;

    void cmd_saveClose_Click();
    void cmd_cancel_Click();
    void cmd_spell_Click();
    void cmd_help_Click();

protected:
    db::DataControl *keyDataControl() override { return ado_MAPImessage; }
    void cancel() override { cmd_cancel_Click(); }

private:
    // One empty entry, then one "column;caption" entry per translation of the table
    // 'event', ordered by caption, in every picker.
    void fillTemplateFieldCombos();

    ctl::Bindings *m_bindings;
};

}
