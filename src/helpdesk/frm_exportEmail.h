#pragma once

#include "frm_exportVSR.h"
#include "mail_dialog.h"

namespace helpdesk {

// "E-Mail Exported Attachment": mails the file the report export has just written, as
// an attachment. The subject is the title of the report in the preview window
// "frm_vsPrint": the value of its report's field "fTitle", read through the preview's
// interface (lists::ReportPreview); without a preview or that field the subject stays
// empty. The message starts as "see attached" and is sent as it stands, with nothing
// added.
class frm_exportEmail : public MailWindow, public lists::ExportEmail {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_exportEmail";

    explicit frm_exportEmail(frm_control &session, QWidget *parent = nullptr);

    // Keeps the path, prepares the window and shows it modally; returns when it closes.
    void ShowMe(const QString &exportFile) override;

    // The full path of the file to attach.
    QString pubFile;

    void cmd_send_Click();

private:
    void load();
};

}
