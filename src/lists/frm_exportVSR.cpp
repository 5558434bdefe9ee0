/*
 * Writes the previewed report to a file in the format chosen, and can pass that file on to an
 * e-mail window. ShowMe keeps the name, and both export buttons lead to exportReportFile, which
 * differs between them only in its last step. Rendering is left to the ReportRenderer given to the
 * constructor; EngineReport is the one that forwards to the report engine. A failed export leaves
 * the dialog open, a finished one closes it.
 */
#include "frm_exportVSR.h"

#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "report.h"
#include "waiting.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

namespace {

// Message processing of the report is switched off while it renders, and back on
// however the rendering ends.
class DoEventsOff {
public:
    explicit DoEventsOff(lists::ReportRenderer &vsr) : m_vsr(vsr) { m_vsr.setDoEvents(false); }
    // Turns message processing on without regard to its state before, so these objects must not be
    // nested: the inner one would switch it on while the outer is still rendering.
    ~DoEventsOff() { m_vsr.setDoEvents(true); }
    // A copy would switch message processing back on when it is destroyed, possibly in the middle
    // of the rendering.
    DoEventsOff(const DoEventsOff &) = delete;
    DoEventsOff &operator=(const DoEventsOff &) = delete;

private:
    lists::ReportRenderer &m_vsr;
};

}

// Forwards to the engine's report, which is held by reference and so must outlive this object.
void lists::EngineReport::setDoEvents(bool on)
{
    m_report.setDoEvents(on);
}

void lists::EngineReport::renderToFile(const QString &path, int formatCode)
{
    m_report.renderToFile(path, formatCode);
}

// The renderer is kept by reference and the e-mail window as a plain pointer; the dialog owns
// neither, and both must live as long as it does. A null e-mail pointer is allowed and sends the
// file to the session's window instead.
frm_exportVSR::frm_exportVSR(frm_control &session, lists::ReportRenderer &vsr, lists::ExportEmail *email, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_session(session), m_vsr(vsr), m_email(email), m_opener(lists::openWithDesktop)
{
    setObjectName(QStringLiteral("frm_exportVSR"));
    setWindowTitle(QStringLiteral("Export Report"));
    auto *formats = new QGroupBox(QStringLiteral("Format Options"), this);
    auto *formatLayout = new QVBoxLayout(formats);
    // All six buttons get the same parent, so checking one clears the others.
    const auto option = [&](const char *name, const QString &caption) {
        auto *o = new QRadioButton(caption, formats);
        o->setObjectName(QLatin1String(name));
        formatLayout->addWidget(o);
        return o;
    };
    opt_HTML = option("opt_HTML", QStringLiteral("Standard &HTML"));
    opt_HTML->setChecked(true);
    opt_DrillHTML = option("opt_DrillHTML", QStringLiteral("&Drill Down HTML"));
    opt_pagedHTML = option("opt_pagedHTML", QStringLiteral("Page&d HTML"));
    opt_PDF = option("opt_PDF", QStringLiteral("Adobe Acrobat &PDF"));
    opt_Text = option("opt_Text", QStringLiteral("Delimited &Text"));
    opt_Excel = option("opt_Excel", QStringLiteral("MS E&xcel"));
    chk_openFile = new QCheckBox(QStringLiteral("Open file after the export is completed."), formats);
    chk_openFile->setObjectName(QStringLiteral("chk_openFile"));
    chk_openFile->setChecked(true);
    formatLayout->addWidget(chk_openFile);

    cmd_export = new QPushButton(QStringLiteral("E&xport only"), this);
    cmd_export->setObjectName(QStringLiteral("cmd_export"));
    cmd_export->setDefault(true);
    cmd_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_cancel->setAutoDefault(false);
    cmd_sendEmail = new QPushButton(this);
    cmd_sendEmail->setObjectName(QStringLiteral("cmd_sendEmail"));
    cmd_sendEmail->setToolTip(QStringLiteral("E-Mail Exported File"));
    cmd_sendEmail->setIcon(style()->standardIcon(QStyle::SP_DirLinkIcon));
    cmd_sendEmail->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_sendEmail);
    buttons->addStretch();
    buttons->addWidget(cmd_export);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(formats);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmd_export, &QPushButton::clicked, this, &frm_exportVSR::cmd_export_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_exportVSR::cmd_cancel_Click);
    connect(cmd_sendEmail, &QPushButton::clicked, this, &frm_exportVSR::cmd_sendEmail_Click);
}

frm_exportVSR::~frm_exportVSR() = default;

void frm_exportVSR::ShowMe(const QString &name)
{
    myFileName = name;
    m_session.ctx.modals.runModal(*this);
}

void frm_exportVSR::cmd_export_Click()
{
    exportReportFile(false);
}

void frm_exportVSR::cmd_sendEmail_Click()
{
    exportReportFile(true);
}

void frm_exportVSR::cmd_cancel_Click()
{
    reject();
}

void frm_exportVSR::exportReportFile(bool sendEmail)
{
    struct Choice {
        QRadioButton *option;
        const char *filter;
        const char *extension;
        int code;
    };
    // Ties each button to its save filter, name ending and format code. A report named "Stock"
    // exported as PDF is proposed as Stock_export.pdf and rendered with code 4; text and Excel
    // both use code 5 and differ only in filter and ending.
    const Choice choices[] = {
        {opt_HTML, "HTML File (*.html)|*.html", "_export.html", lists::ReportRenderer::StandardHtml},
        {opt_pagedHTML, "Paged HTML File (*.html)|*.html", "_export.html", lists::ReportRenderer::PagedHtml},
        {opt_DrillHTML, "Drilled HTML File (*.html)|*.html", "_export.html", lists::ReportRenderer::DrillDownHtml},
        {opt_PDF, "Adobe Acrobat (*.pdf)|*.pdf", "_export.pdf", lists::ReportRenderer::Pdf},
        {opt_Text, "Delimited Text (*.txt)|*.txt", "_export.txt", lists::ReportRenderer::DelimitedText},
        // Excel takes the delimited text, under an .xls name.
        {opt_Excel, "Microsoft Excel (*.xls)|*.xls", "_export.xls", lists::ReportRenderer::DelimitedText},
    };
    // Standard HTML is the fallback, so chosen is never null.
    const Choice *chosen = &choices[0];
    for (const Choice &c : choices)
        if (c.option->isChecked())
            chosen = &c;

    const std::optional<QString> path = m_session.ctx.messages.saveFile(
        QStringLiteral("Save Exported Report As"), QLatin1String(chosen->filter), myFileName + QLatin1String(chosen->extension),
        true);
    // Cancelling the file dialog leaves this one open, with nothing rendered.
    if (!path)
        return;
    std::optional<ctl::WaitCursor> wait(std::in_place);
    // Kept so that the handler can put the title back when the export fails and the dialog stays
    // open.
    const QString caption = windowTitle();
    try {
        // Declared inside the try block, so message processing is on again before the handler
        // opens a message box.
        DoEventsOff quiet(m_vsr);
        setWindowTitle(caption + QStringLiteral(" -- exporting..."));
        // Paints the dialog at once. An ordinary update would wait for the event loop, which gets
        // no turn here until the rendering returns.
        repaint();
        m_vsr.renderToFile(*path, chosen->code);
    } catch (const db::Error &e) {
        wait.reset();
        setWindowTitle(caption);
        // Number 64 is the renderer's code for a file that cannot be created or written whole, so
        // it gets a text telling the user what to check. Other errors show their number and
        // description.
        if (e.number() == 64)
            m_session.ctx.messages.msgBox(QStringLiteral("Error 64: Unable to create export file.  Verify the file is not open "
                                                         "and that you have sufficient permissions to create the file."),
                                          ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        else
            m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description());
        return;
    }
    // The wait cursor goes before the next step, which may show the file's path or open the file.
    wait.reset();
    lists::showExportedFile(m_session.ctx.messages, m_opener, chk_openFile->isChecked(), *path);
    // Reached only after a successful rendering, so the e-mail window gets a finished file. This
    // dialog is hidden meanwhile and accepted afterwards.
    if (sendEmail) {
        hide();
        if (m_email)
            m_email->ShowMe(*path);
        else
            m_session.openWindow(QStringLiteral("frm_exportEmail"), {*path});
    }
    accept();
}
