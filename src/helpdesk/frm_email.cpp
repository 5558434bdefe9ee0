/*
 * Composes a mail about the ticket shown in the ticket window and records it on that ticket.
 * Opening reads the 'HD' template row and the ticket window's controls into the editable boxes.
 * Sending reads the template's slots again, joins their ticket values to the typed body and passes
 * the note to sendMessage; only when that returns true is a line added to eventHistory. The ticket
 * window is looked up by name, so it has to be open both when the boxes are filled and when Send
 * is pressed.
 */
#include "frm_email.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "data_control.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "window_registry.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace helpdesk {

namespace {

const QString TicketWindow = QStringLiteral("frm_helpDeskDetail");
// The readers of this row go to the first match and look no further.
const QString TemplateQuery = QStringLiteral("SELECT * FROM tbl_MAPImessage WHERE(MAPItype = 'HD')");

// Supplies the ticket window's name, so callers pass only the control's. They keep the call inside
// a try block for db::Error.
QString ticketText(const char *control)
{
    return controlText(TicketWindow, QLatin1String(control));
}

// The ticket window's row: the recordset of its data control.
db::Recordset &ticketRow()
{
    QWidget *form = ctl::findForm(TicketWindow);
    auto *data = form ? form->findChild<db::DataControl *>(QStringLiteral("ado_eventDetail")) : nullptr;
    // A closed window and a window without that data control end in the same error, so callers get
    // a usable reference or an exception, not a null to test for.
    if (!data)
        throw db::Error(91, QStringLiteral("The window '%1' is not open.").arg(TicketWindow));
    return data->recordset();
}

// Turns a Null column into empty text, so that it can be put in a box or joined to other text.
QString textOrEmpty(const QVariant &value)
{
    return db::isNull(value) ? QString() : value.toString();
}

}

// Adds the ticket's own controls to the m_fields and m_buttons layouts of the base window, which
// must exist by then.
frm_email::frm_email(frm_control &session, QWidget *parent)
    : MailWindow(session, QLatin1String(WindowName), QStringLiteral("Pre-body Text"), parent)
{
    Label1 = new QLabel(QStringLiteral("Suggest Recipient:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmd_requester = new QPushButton(QStringLiteral("Requester"), this);
    cmd_requester->setObjectName(QStringLiteral("cmd_requester"));
    cmd_technician = new QPushButton(QStringLiteral("Technican"), this);
    cmd_technician->setObjectName(QStringLiteral("cmd_technician"));
    txt_ticketDetails = new QLineEdit(QStringLiteral("(recipient will see the ticket details here)"), this);
    txt_ticketDetails->setObjectName(QStringLiteral("txt_ticketDetails"));
    // A disabled placeholder: the field blocks are built by fieldText when the mail is sent and
    // are not previewed here.
    txt_ticketDetails->setEnabled(false);
    txt_ticketDetails->setBackgroundRole(QPalette::Window);
    cmd_EditTemplate = new QPushButton(QStringLiteral("Edit Template..."), this);
    cmd_EditTemplate->setObjectName(QStringLiteral("cmd_EditTemplate"));
    for (QPushButton *b : {cmd_requester, cmd_technician, cmd_EditTemplate})
        b->setAutoDefault(false);

    auto *suggest = new QHBoxLayout;
    suggest->addWidget(Label1);
    suggest->addWidget(cmd_requester);
    suggest->addWidget(cmd_technician);
    suggest->addStretch();
    m_fields->addLayout(suggest, SuggestionRow, 1);
    m_fields->addWidget(txt_ticketDetails, BelowBodyRow, 0, 1, 2);
    m_buttons->insertWidget(0, cmd_EditTemplate);

    connect(cmd_requester, &QPushButton::clicked, this, &frm_email::cmd_requester_Click);
    connect(cmd_technician, &QPushButton::clicked, this, &frm_email::cmd_technician_Click);
    connect(cmd_EditTemplate, &QPushButton::clicked, this, &frm_email::cmd_EditTemplate_Click);
    // The button belongs to the base window, but its click is connected here because each mail
    // window puts together its own note.
    connect(cmd_send, &QPushButton::clicked, this, &frm_email::cmd_send_Click);
}

void frm_email::ShowMe()
{
    UpdateMe();
    m_session.ctx.modals.runModal(*this);
}

// Every call opens a new recordset, so a template just saved in the editor is picked up. An error
// part way leaves the boxes already filled as they are and skips the rest, including the address
// list.
void frm_email::UpdateMe()
{
    restoreLayout();
    // Without the chk_admin flag the template button stays visible but cannot be pressed.
    if (!SessionState::flag(m_session.state.chk_admin))
        cmd_EditTemplate->setEnabled(false);
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(TemplateQuery, m_session.dbConn, db::adOpenStatic, db::adLockReadOnly);
        rs.moveFirst();
        cmb_to->setEditText(ticketText("txt_userEmail"));
        txt_cc->setText(textOrEmpty(rs.value(QStringLiteral("MAPIcc"))));
        // The number is always joined with one space: a template subject of "Ticket" and event
        // number 1042 give "Ticket 1042".
        txt_subject->setText(textOrEmpty(rs.value(QStringLiteral("MAPIsubject"))) + QLatin1Char(' ')
                             + ticketText("txt_eventNo"));
        txt_body->setPlainText(textOrEmpty(rs.value(QStringLiteral("MAPIText"))));
        rs.close();
        // The suggestion buttons now carry the names from the ticket in place of their initial
        // captions.
        cmd_requester->setText(ticketText("lbl_eventUserID"));
        cmd_technician->setText(ticketText("lbl_eventTech"));
        fillAddressList();
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Both callers come here instead of setting the To box, which therefore keeps its text.
void frm_email::missingAddress(const QString &userID)
{
    m_session.ctx.messages.msgBox(QStringLiteral("There is not an E-Mail address for '") + userID
                                      + QStringLiteral("' in the user table."),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

// Needs no query, since the ticket window already holds the requester's address; the user ID is
// read only for the message.
void frm_email::cmd_requester_Click()
{
    try {
        const QString address = ticketText("txt_userEmail");
        if (!address.isEmpty())
            cmb_to->setEditText(address);
        else
            missingAddress(ticketText("cmb_eventUserID"));
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Unlike the requester's, this address is looked up in tbl_user by the ID in cmb_eventTech.
void frm_email::cmd_technician_Click()
{
    try {
        const QString tech = ticketText("cmb_eventTech");
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        // The ID stands between single quotes in the statement, so it goes through fixQuotes
        // first; a bare apostrophe would end the literal early.
        rs.open(QStringLiteral("SELECT userEmail FROM tbl_user WHERE(userID = '") + bas_cvFunctions::fixQuotes(tech)
                    + QStringLiteral("')"),
                m_session.dbConn, db::adOpenStatic, db::adLockReadOnly);
        // The end of the recordset is tested first because without a match there is no row to
        // read. No such user and a user with a Null address then lead to the same message.
        const QVariant address = rs.eof() ? QVariant() : rs.value(QStringLiteral("userEmail"));
        if (db::isNull(address))
            missingAddress(tech);
        else
            cmb_to->setEditText(address.toString());
        rs.close();
    } catch (const db::Error &e) {
        m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description());
    }
}

void frm_email::cmd_EditTemplate_Click()
{
    m_session.openWindow(QStringLiteral("frm_emailTemplate"));
}

// Values come from the ticket's row, not from the window's controls. A slot whose column has the
// caption "Status" and the ticket value "Open" adds "Status: Open" and a blank line.
QString frm_email::fieldText(db::Recordset &ticket)
{
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.open(QStringLiteral("SELECT * FROM tbl_MAPImessage WHERE (MAPItype='HD')"), m_session.dbConn, db::adOpenStatic,
            db::adLockReadOnly);
    rs.moveFirst();
    QString text;
    for (int slot = 1; slot <= 10; ++slot) {
        const QVariant column = rs.value(QStringLiteral("MAPIf") + QString::number(slot));
        // An unused slot is passed over whole, so it leaves neither a caption nor a gap in the
        // note.
        if (db::isNull(column))
            continue;
        text += bas_cvSQL::getFieldCaption(m_session.translationRs, QStringLiteral("Event"), column.toString())
                + QStringLiteral(": ") + bas_changeHistory::valueText(ticket.value(column.toString()));
        // The tenth block ends with its value.
        if (slot < 10)
            text += QStringLiteral("\r\n\r\n");
    }
    rs.close();
    return text;
}

void frm_email::cmd_send_Click()
{
    if (toIsMissing())
        return;
    QString note;
    db::Recordset *ticket = nullptr;
    try {
        // Fetched before sending, so that a closed ticket window stops the mail. The same
        // recordset receives the history line afterwards and must stay alive across sendMessage.
        ticket = &ticketRow();
        // The template is read before anything reaches the mail client, so a slot that
        // names a column the ticket lacks stops here.
        note = bodyText() + QStringLiteral("\r\n\r\n") + fieldText(*ticket);
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    // A false result ends the send here, with no history line and without closing the window.
    if (!sendMessage(note))
        return;
    // The mail has been handed over by now, so an error below concerns only the history line; it
    // is shown and the window is left open.
    try {
        // One line, appended and saved at once: no time-stamp header, and the ", "
        // stays when there was no cc.
        const QString line = m_session.state.txt_userID + QStringLiteral(" Sent Email to ") + cmb_to->currentText()
                             + QStringLiteral(", ") + txt_cc->text() + QStringLiteral(" at ")
                             + bas_changeHistory::momentText(QDateTime::currentDateTime()) + QStringLiteral("\r\n");
        // The new line goes after the existing history, and a Null history counts as empty text.
        const QString history = textOrEmpty(ticket->value(QStringLiteral("eventHistory")));
        ticket->field(QStringLiteral("eventHistory")).setValue(history + line);
        ticket->update();
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    closeAfterSending();
}

}
