#include "frm_exportEmail.h"

#include "error.h"
#include "frm_control.h"
#include "window_registry.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>

namespace helpdesk {

namespace {

// The title the preview shows: its report's field "fTitle"; nothing when there is no
// preview, report or field.
QString previewTitle()
{
    QWidget *preview = ctl::findForm(QStringLiteral("frm_vsPrint"));
    QObject *report = preview ? preview->findChild<QObject *>(QStringLiteral("vsr")) : nullptr;
    QVariant value;
    if (!report
        || !QMetaObject::invokeMethod(report, "fieldValue", Qt::DirectConnection, Q_RETURN_ARG(QVariant, value),
                                      Q_ARG(QString, QStringLiteral("fTitle"))))
        return QString();
    return value.toString();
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
