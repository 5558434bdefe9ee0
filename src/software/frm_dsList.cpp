#include "frm_dsList.h"

#include "bas_cvFunctions.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "signature_file.h"
#include "waiting.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace software {

lists::ListDefinition frm_dsList::dsListDefinition()
{
    lists::ListDefinition d;
    d.windowName = QLatin1String(WindowName);
    d.caption = QStringLiteral("Detectable Software");
    d.table = QStringLiteral("DetectableSoftware");
    d.defaultSort = QStringLiteral(" ORDER BY dsEXE");
    d.filterTable = QStringLiteral("DetectableSoftware");
    d.filterKey = QStringLiteral("dsList");
    // A signature is not duplicated: the list offers no Duplicate button.
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily)
                 & ~lists::ListDefinition::Features(lists::ListDefinition::DuplicateRecord);
    d.recordWindow = QStringLiteral("frm_dsDetail");
    d.helpContext = 1007;
    d.minimumTwips = QSize(7185, 2400);
    return d;
}

frm_dsList::frm_dsList(frm_control &session, QWidget *parent)
    : lists::ListWindow(session, dsListDefinition(), parent)
{
    cmd_updateSigs = new QPushButton(QStringLiteral("Update Signatures"), this);
    cmd_updateSigs->setObjectName(QStringLiteral("cmd_updateSigs"));
    cmd_updateSigs->setAutoDefault(false);
    bottomBar()->addWidget(cmd_updateSigs);
    connect(cmd_updateSigs, &QPushButton::clicked, this, &frm_dsList::importSignatureFile);
}

frm_dsList::~frm_dsList() = default;

void frm_dsList::cmd_delete_Click()
{
    // Each deletion stands on its own, so the signatures have changed even when a
    // later one fails.
    if (deleteSelectedRows(QStringLiteral("DELETE FROM DetectableSoftware WHERE (dsEXE = '")) > 0)
        pubNeedRequery = true;
}

void frm_dsList::importSignatureFile()
{
    frm_control &s = session();
    ctl::MessageService &messages = s.ctx.messages;
    const std::optional<QString> path =
        messages.openFile(QString(), QStringLiteral("Signature Text File (*.txt)|*.txt"));
    if (!path)
        return;
    if (messages.msgBox(QStringLiteral("Software signatures that are not protected will be deleted.\n\n"
                                       "Are you sure you want to continue?"),
                        ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1,
                        QStringLiteral("Update software signatures"))
        != ctl::MsgAnswer::Yes)
        return;

    // The progress count gives way to the list's own count again.
    const auto showRowCount = [this] {
        lbl_listInfo->setText(QString::number(ctList1->rowCount()) + QStringLiteral(" record(s)"));
    };
    SignatureImport done;
    try {
        ctl::WaitCursor wait;
        // The file is read into one transaction, so a file that cannot be read, or
        // holds nothing usable, loses no signature.
        done = software::importSignatureFile(s.dbConn, *path, [this](int linesDone) {
            lbl_listInfo->setText(QString::number(linesDone) + QStringLiteral(" records"));
            lbl_listInfo->repaint();
        });
    } catch (const db::Error &e) {
        // Rolled back: the list still shows the table as it is.
        showRowCount();
        messages.msgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description());
        return;
    }
    const QString counts = QString::number(done.imported) + QStringLiteral(" signature(s) imported, ")
                           + QString::number(done.skipped) + QStringLiteral(" line(s) skipped.");
    if (done.imported == 0) {
        showRowCount();
        messages.msgBox(QStringLiteral("No signature could be imported from ") + *path
                            + QStringLiteral("; the signatures are unchanged.\n\n") + counts,
                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return;
    }
    ListBoxSource();
    pubNeedRequery = true;
    messages.msgBox(QStringLiteral("Updated database with signatures from ") + *path + QStringLiteral("\n\n") + counts,
                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
}

void frm_dsList::resyncSignatures()
{
    ctl::WaitCursor wait;
    if (pubNeedRequery) {
        db::Recordset &signatures = session().detectableSoftwareRs;
        if (signatures.isOpen()) {
            lbl_listInfo->setText(QStringLiteral("snychronizing"));
            lbl_listInfo->repaint();
            try {
                signatures.requery();
            } catch (const db::Error &) {
                // The audit import and the computer window go on with the signatures
                // they had until the list closes again after a change.
            }
        }
    }
    pubNeedRequery = false;
}

void frm_dsList::closeEvent(QCloseEvent *event)
{
    // The workspace closes its windows again when the session restarts; an unloaded
    // window has changed nothing since it last closed.
    if (isLoaded())
        resyncSignatures();
    lists::ListWindow::closeEvent(event);
}

}
