#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frm_control;
namespace db {
class DataControl;
class Error;
}

namespace helpdesk {

// A modal window of the e-mail part that sees every key before its controls
// (detailKeyPress: Enter moves on, Esc runs the window's Cancel), selects a box's
// whole text when the box is entered, and keeps its layout per user.
class DetailDialog : public QDialog {
    Q_OBJECT

public:
    DetailDialog(frm_control &session, const QString &name, QWidget *parent);

    // Closing by the title bar or Esc is the window's Cancel.
    void reject() override;
    void done(int result) override;

protected:
    // The row whose pending changes Esc asks about; none by default.
    virtual db::DataControl *keyDataControl() { return nullptr; }
    virtual void cancel() { QDialog::done(QDialog::Rejected); }

    void selectAllOnFocus(QWidget *box);
    void restoreLayout();
    // The error number, a blank line and the description (exclamation icon, OK).
    void showError(const db::Error &e);
    bool eventFilter(QObject *watched, QEvent *event) override;

    frm_control &m_session;

private:
    bool m_closing = false;
};

// The common face of the three mail windows: To with the active users' addresses, cc,
// subject, the message box, Send and Cancel, and the hand-over of the message to the
// workstation's mail client.
class MailWindow : public DetailDialog {
    Q_OBJECT

public:
    MailWindow(frm_control &session, const QString &name, const QString &bodyCaption, QWidget *parent);

    QLabel *lbl_to;
    QComboBox *cmb_to;
    QLabel *lbl_cc;
    QLineEdit *txt_cc;
    QLabel *lbl_subject;
    QLineEdit *txt_subject;
    QLabel *lbl_emailText;
    QPlainTextEdit *txt_body;
    QPushButton *cmd_send;
    QPushButton *cmd_cancel;

protected:
    // The list of To: every distinct address of an active user, in the order the
    // back-end returns them; empty when no active user has one. Throws db::Error.
    void fillAddressList();
    // "'To' is a required field" when To is empty; true then.
    bool toIsMissing();
    // Hands the message to the mail client. A failure shows the error number, a
    // blank line and the description, and for the mail client's numbers 32000 to
    // 32058 a blank line and the hint about the mail program; false then, and the
    // window stays open with everything typed.
    bool sendMessage(const QString &noteText, const QStringList &attachments = {});
    // Closes the window, then says the message was delivered.
    void closeAfterSending();
    // The message box's text with its lines ending in CR LF.
    QString bodyText() const;

    // To, cc, subject, the message label and box, one row each, with a row free
    // under To and one under the message box for what a window adds there.
    static constexpr int SuggestionRow = 1;
    static constexpr int BelowBodyRow = 6;
    QGridLayout *m_fields;
    QHBoxLayout *m_buttons;  // Send and Cancel at its end

private:
    void cmd_cancel_Click();
};

// The text a control of another open window shows: a text box's, a drop-down's or a
// label's. The mail windows read the window they mail from this way, by its controls'
// names. Throws db::Error (91) when that window or control is not there.
QString controlText(const QString &formName, const QString &controlName);

}
