/*
 * Mails the article shown in the article window. Opening fills the address list and the subject;
 * sending joins the typed message to the article's captions and texts and passes the result to
 * sendMessage. The article window is read by name both times, so it must still be open when Send
 * is pressed.
 */
#include "frm_emailKB.h"

#include "error.h"
#include "frm_control.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace helpdesk {

namespace {

const QString ArticleWindow = QStringLiteral("frm_kbDetail");

// The article's blocks, in the order they follow the message: label and box.
constexpr std::pair<const char *, const char *> ArticleBlocks[] = {
    {"lbl_kbID", "txt_kbID"},
    {"lbl_kbDate", "txt_kbDate"},
    {"lbl_kbTitle", "txt_kbTitle"},
    {"lbl_kbDesc", "txt_kbDesc"},
    {"lbl_kbResolution", "txt_kbResolution"},
};

QString articleText(const char *control)
{
    return controlText(ArticleWindow, QLatin1String(control));
}

}

frm_emailKB::frm_emailKB(frm_control &session, QWidget *parent)
    : MailWindow(session, QLatin1String(WindowName), QStringLiteral("Message"), parent)
{
    txt_ticketDetails = new QLineEdit(QStringLiteral("(recipient will see the knowledge base article here)"), this);
    txt_ticketDetails->setObjectName(QStringLiteral("txt_ticketDetails"));
    txt_ticketDetails->setEnabled(false);
    m_fields->addWidget(txt_ticketDetails, BelowBodyRow, 0, 1, 2);
    connect(cmd_send, &QPushButton::clicked, this, &frm_emailKB::cmd_send_Click);
}

void frm_emailKB::ShowMe()
{
    load();
    m_session.ctx.modals.runModal(*this);
}

// An error is shown but does not stop the opening: ShowMe runs the window afterwards in either
// case.
void frm_emailKB::load()
{
    restoreLayout();
    try {
        fillAddressList();
        txt_subject->setText(QStringLiteral("Corvane KB article ") + articleText("txt_kbID"));
    } catch (const db::Error &e) {
        showError(e);
    }
}

void frm_emailKB::cmd_send_Click()
{
    if (toIsMissing())
        return;
    QString note = bodyText() + QStringLiteral("\r\n\r\n");
    try {
        // The first pair gives the caption of lbl_kbID, a colon and the text of txt_kbID, then a
        // blank line. If reading a block fails, the whole note is dropped, so no partial article
        // is mailed.
        for (const auto &[label, box] : ArticleBlocks)
            note += articleText(label) + QStringLiteral(": ") + articleText(box) + QStringLiteral("\r\n\r\n");
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    if (sendMessage(note))
        closeAfterSending();
}

}
