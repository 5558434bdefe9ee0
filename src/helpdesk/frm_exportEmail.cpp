#include "frm_exportEmail.h"

#include "error.h"
#include "frm_control.h"
#include "window_registry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace helpdesk {

namespace {

// The title the preview shows: its report's field "fTitle"; nothing when there is no
// preview, or its report has no such field.
QString previewTitle()
{
    auto *preview = dynamic_cast<lists::ReportPreview *>(ctl::findForm(QStringLiteral("frm_vsPrint")));
    return preview ? preview->reportFieldValue(QStringLiteral("fTitle")) : QString();
}

}

frm_exportEmail::frm_exportEmail(frm_control &session, QWidget *parent)
    : MailWindow(session, QLatin1String(WindowName), QStringLiteral("Message"), parent)
{
    setWindowTitle(QStringLiteral("E-Mail Exported Attachment"));
    connect(cmd_send, &QPushButton::clicked, this, &frm_exportEmail::cmd_send_Click);
}

void frm_exportEmail::ShowMe(const QString &exportFile)
{
    pubFile = exportFile;
    load();
    m_session.ctx.modals.runModal(*this);
}

void frm_exportEmail::load()
{
    restoreLayout();
    try {
        fillAddressList();
    } catch (const db::Error &e) {
        // Without the address list the subject and message are not set either.
        showError(e);
        return;
    }
    const QString title = previewTitle();
    if (!title.isEmpty())
        txt_subject->setText(title);
    txt_body->setPlainText(QStringLiteral("see attached"));
}

void frm_exportEmail::cmd_send_Click()
{
    if (toIsMissing())
        return;
    if (sendMessage(bodyText(), {pubFile}))
        closeAfterSending();
}

}
