/*
 * Provides the shared behaviour of the mail dialogs. DetailDialog passes keys through
 * detailKeyPress, turns Esc and the title bar's close into the virtual cancel, and loads and saves
 * the layout. MailWindow builds the common boxes on top of that and offers the steps of a sending:
 * toIsMissing checks the address, sendMessage hands the message over, and closeAfterSending
 * follows only a true result. controlText stands apart and reads a control of another open window
 * by name.
 */
#include "mail_dialog.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "error.h"
#include "frm_control.h"
#include "key_preview.h"
#include "mail_client.h"
#include "message_service.h"
#include "recordset.h"
#include "waiting.h"
#include "window_registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace helpdesk {

namespace {

// Name of the dynamic property that marks a box for eventFilter; a widget without it reads as
// false there.
constexpr const char *SelectAllProperty = "corvaneSelectAll";

}

DetailDialog::DetailDialog(frm_control &session, const QString &name, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(name);
    // The virtual keyDataControl and cancel are called when a key arrives, not during
    // construction, so a derived window's versions are the ones that run. While the window is
    // hidden, keys are left alone.
    new ctl::WindowKeyPreview(*this, [this](int &ascii) {
        if (!isVisible())
            return false;
        if (bas_cvFunctions::detailKeyPress(m_session, ascii, keyDataControl()) == QLatin1String("close")) {
            cancel();
            return true;
        }
        return ascii == 0;
    });
}

// A cancel override must not call reject, which would come straight back here without end.
void DetailDialog::reject()
{
    cancel();
}

void DetailDialog::done(int result)
{
    // The flag is set before the layout is saved, so a second call of done, even one made during
    // the saving, does not save again. Saving comes before QDialog::done because that hides the
    // window.
    if (!m_closing) {
        m_closing = true;
        bas_cvSQL::saveFormLayout(m_session, *this);
    }
    QDialog::done(result);
}

void DetailDialog::selectAllOnFocus(QWidget *box)
{
    box->setProperty(SelectAllProperty, true);
    box->installEventFilter(this);
}

void DetailDialog::restoreLayout()
{
    // Clears the flag that done sets. A window object that is shown again needs this call first,
    // or done would no longer save its layout.
    m_closing = false;
    bas_cvSQL::loadFormLayout(m_session, *this);
}

void DetailDialog::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

bool DetailDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched->property(SelectAllProperty).toBool()) {
        // The zero timer waits until the event in progress is finished. When a mouse click brings
        // the focus, the click places the cursor after FocusIn and would undo a selection made
        // right here. With watched as context, the call is dropped if the box is destroyed first.
        QTimer::singleShot(0, watched, [watched] {
            if (auto *line = qobject_cast<QLineEdit *>(watched))
                line->selectAll();
            else if (auto *note = qobject_cast<QPlainTextEdit *>(watched))
                note->selectAll();
        });
    }
    return QDialog::eventFilter(watched, event);
}

MailWindow::MailWindow(frm_control &session, const QString &name, const QString &bodyCaption, QWidget *parent)
    : DetailDialog(session, name, parent)
{
    setWindowTitle(QStringLiteral("Edit E-mail Information"));
    const auto named = [](auto *widget, const char *objectName) {
        widget->setObjectName(QLatin1String(objectName));
        return widget;
    };
    const auto boldLabel = [&](const QString &caption, const char *objectName) {
        auto *label = named(new QLabel(caption, this), objectName);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    lbl_to = boldLabel(QStringLiteral("To:"), "lbl_to");
    cmb_to = named(new QComboBox(this), "cmb_to");
    cmb_to->setEditable(true);
    // An editable combo box would otherwise add the typed text to its list on Enter; the list is
    // meant to hold the addresses from tbl_user only.
    cmb_to->setInsertPolicy(QComboBox::NoInsert);
    cmb_to->setMinimumWidth(280);
    lbl_cc = boldLabel(QStringLiteral("cc:"), "lbl_cc");
    txt_cc = named(new QLineEdit(this), "txt_cc");
    lbl_subject = boldLabel(QStringLiteral("Subject:"), "lbl_subject");
    txt_subject = named(new QLineEdit(this), "txt_subject");
    lbl_emailText = boldLabel(bodyCaption, "lbl_emailText");
    txt_body = named(new QPlainTextEdit(this), "txt_body");
    cmd_send = named(new QPushButton(QStringLiteral("&Send "), this), "cmd_send");
    cmd_cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmd_cancel");
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box could
    // then press Send.
    for (QPushButton *b : {cmd_send, cmd_cancel})
        b->setAutoDefault(false);
    // cmb_to is left out: eventFilter selects text in a QLineEdit or QPlainTextEdit, not in a
    // combo box.
    for (QWidget *box : std::initializer_list<QWidget *>{txt_cc, txt_subject, txt_body})
        selectAllOnFocus(box);

    // With SuggestionRow 1 and BelowBodyRow 6, To is in row 0, cc in 2, subject in 3, the label in
    // 4 and the message box in 5, which leaves rows 1 and 6 free. A field added in between has to
    // move BelowBodyRow too, or the box lands on an occupied row.
    m_fields = new QGridLayout;
    m_fields->addWidget(lbl_to, 0, 0);
    m_fields->addWidget(cmb_to, 0, 1);
    m_fields->addWidget(lbl_cc, SuggestionRow + 1, 0);
    m_fields->addWidget(txt_cc, SuggestionRow + 1, 1);
    m_fields->addWidget(lbl_subject, SuggestionRow + 2, 0);
    m_fields->addWidget(txt_subject, SuggestionRow + 2, 1);
    m_fields->addWidget(lbl_emailText, SuggestionRow + 3, 0, 1, 2);
    m_fields->addWidget(txt_body, BelowBodyRow - 1, 0, 1, 2);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_buttons->addWidget(cmd_send);
    m_buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_fields);
    layout->addLayout(m_buttons);

    connect(cmd_cancel, &QPushButton::clicked, this, &MailWindow::cmd_cancel_Click);
}

void MailWindow::cmd_cancel_Click()
{
    cancel();
}

void MailWindow::fillAddressList()
{
    // The To text stays as it is while its list is emptied and filled again.
    const QString typed = cmb_to->currentText();
    cmb_to->clear();
    // clear also empties the edit text. Putting it back before the query means that a db::Error
    // from open leaves To as it was typed.
    cmb_to->setEditText(typed);
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.open(QStringLiteral("SELECT DISTINCT userEmail FROM tbl_user WHERE(userEmail Is Not Null And userActive IN(1,-1))"),
            m_session.dbConn, db::adOpenStatic, db::adLockReadOnly);
    // No user with an address leaves the list empty; nothing is wrong then.
    for (; !rs.eof(); rs.moveNext())
        cmb_to->addItem(rs.value(QStringLiteral("userEmail")).toString());
    // The first item added to an empty combo box becomes current and overwrites the edit text, so
    // the typed address is put back once more.
    cmb_to->setEditText(typed);
    rs.close();
}

bool MailWindow::toIsMissing()
{
    // sendMessage does not check To itself, so this test belongs before it.
    if (!cmb_to->currentText().isEmpty())
        return false;
    m_session.ctx.messages.msgBox(QStringLiteral("'To' is a required field"), ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Information);
    return true;
}

bool MailWindow::sendMessage(const QString &noteText, const QStringList &attachments)
{
    try {
        // The wait cursor lives inside the try block and is gone before the handler shows its
        // message box. Only db::Error is turned into a false result; other exceptions pass to the
        // caller.
        ctl::WaitCursor wait;
        mail::MailClient().send(mail::Message{cmb_to->currentText(), txt_cc->text(), txt_subject->text(), noteText,
                                              attachments});
        return true;
    } catch (const db::Error &e) {
        QString text = QString::number(e.number()) + QStringLiteral("\n\n") + e.description();
        // Both ends belong to the range: 32000 and 32058 get the hint, 32059 does not.
        if (e.number() >= 32000 && e.number() <= 32058)
            text += QStringLiteral("\n\nVerfity there is a MAPI compatible eMail program that is properly installed and "
                                   "configured on this computer.");
        m_session.ctx.messages.msgBox(text, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return false;
    }
}

void MailWindow::closeAfterSending()
{
    // The window closes first, so the message does not appear over it. m_session is read after
    // done, so the object must still exist then.
    done(QDialog::Accepted);
    m_session.ctx.messages.msgBox(QStringLiteral("Message was successfully delivered to your E-Mail program's Outbox."),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
}

QString MailWindow::bodyText() const
{
    // toPlainText separates lines with a bare LF, so two lines a and b come out as a, CR LF, b.
    return txt_body->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString controlText(const QString &formName, const QString &controlName)
{
    QWidget *form = ctl::findForm(formName);
    if (!form)
        throw db::Error(91, QStringLiteral("The window '%1' is not open.").arg(formName));
    // The search goes by object name through all levels of children. When nothing is found, each
    // cast below gives null and the call ends in the same error as a control of an unhandled kind.
    QWidget *control = form->findChild<QWidget *>(controlName);
    if (auto *line = qobject_cast<QLineEdit *>(control))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *note = qobject_cast<QPlainTextEdit *>(control))
        return note->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return rich->toPlainText();
    // A button's text includes its mnemonic sign, as in &Cancel.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    throw db::Error(91, QStringLiteral("The window '%1' has no control '%2'.").arg(formName, controlName));
}

}
