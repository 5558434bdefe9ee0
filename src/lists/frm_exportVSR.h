#pragma once

#include "list_export.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QPushButton;
class QRadioButton;
class frm_control;

namespace rpt {
class Report;
}

namespace lists {

// The report shown in the report preview, as the export writes it to a file. The
// report engine implements it.
class ReportRenderer {
public:
    // The format codes of renderToFile.
    enum Format { StandardHtml = 1, PagedHtml = 2, DrillDownHtml = 3, Pdf = 4, DelimitedText = 5 };

    virtual ~ReportRenderer() = default;
    // Whether the report lets the program's windows go on working while it renders.
    virtual void setDoEvents(bool on) = 0;
    // Writes the report to the file in the format. Throws db::Error; number 64 when
    // the file cannot be created or written whole.
    virtual void renderToFile(const QString &path, int formatCode) = 0;
};

// The report engine's report, as the export writes it.
class EngineReport final : public ReportRenderer {
public:
    explicit EngineReport(rpt::Report &report) : m_report(report) {}
    void setDoEvents(bool on) override;
    void renderToFile(const QString &path, int formatCode) override;

private:
    rpt::Report &m_report;
};

// The report preview window, as the windows that use its report read it.
class ReportPreview {
public:
    virtual ~ReportPreview() = default;
    // The value the report's field of that name printed (the report's title is the
    // field "fTitle"); empty when the report has no such field.
    virtual QString reportFieldValue(const QString &fieldName) = 0;
};

// The e-mail window that sends an exported file as an attachment; ShowMe returns when
// that window has closed.
class ExportEmail {
public:
    virtual ~ExportEmail() = default;
    virtual void ShowMe(const QString &exportFile) = 0;
};

}

// "Export Report": the previewed report written as standard, drill-down or paged
// HTML, PDF, delimited text or delimited text under an .xls name, then opened or its
// path shown, and with the e-mail button handed to the e-mail window as an
// attachment. The rendering is the report's; the e-mail step opens the window given,
// or else the session's window "frm_exportEmail" with the path.
class frm_exportVSR : public QDialog {
    Q_OBJECT

public:
    frm_exportVSR(frm_control &session, lists::ReportRenderer &vsr, lists::ExportEmail *email = nullptr,
                  QWidget *parent = nullptr);
    ~frm_exportVSR() override;

    // Keeps the report's title, the start of the proposed file name, and shows the
    // dialog modally; returns when it closes.
    void ShowMe(const QString &myFileName);
    void setFileOpener(lists::FileOpener opener) { m_opener = std::move(opener); }

    QString myFileName;

    QRadioButton *opt_HTML;
    QRadioButton *opt_DrillHTML;
    QRadioButton *opt_pagedHTML;
    QRadioButton *opt_PDF;
    QRadioButton *opt_Text;
    QRadioButton *opt_Excel;
    QCheckBox *chk_openFile;
    QPushButton *cmd_export;
    QPushButton *cmd_cancel;
    QPushButton *cmd_sendEmail;

    void cmd_export_Click();
    void cmd_cancel_Click();
    void cmd_sendEmail_Click();

private:
    void exportReportFile(bool sendEmail);

    frm_control &m_session;
    lists::ReportRenderer &m_vsr;
    lists::ExportEmail *m_email;
    lists::FileOpener m_opener;
};
