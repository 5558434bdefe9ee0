#pragma once

#include "list_export.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QPushButton;
class QRadioButton;
class frm_control;

// "Export List": the rows behind a list window written to an HTML page, the same page
// under an .xls name for Excel, or comma-separated text, with the fields' captions as
// headings; with the list's filter or without, its fields or every field of its
// table, always in its sort order. The written file is opened, or its path shown.
class frm_export : public QDialog {
    Q_OBJECT

public:
    explicit frm_export(frm_control &session, QWidget *parent = nullptr);
    ~frm_export() override;

    // Set by the list window before it shows the window: its table, its SELECT with
    // the FROM part, its WHERE clause and its ORDER BY clause. Cleared on unloading.
    QString sTable;
    QString sSelect;
    QString sWhere;
    QString sSort;

    // Shows the window modally at its saved position; returns when it closes.
    void ShowMe();
    // The statement the export runs with the current choices.
    QString exportQuery() const;
    // How a written file is opened; the desktop's associated program unless set.
    void setFileOpener(lists::FileOpener opener) { m_opener = std::move(opener); }

    QRadioButton *opt_appliedFilters;
    QRadioButton *opt_noFilters;
    QRadioButton *opt_listFields;
    QRadioButton *opt_allFields;
    QRadioButton *opt_HTML;
    QRadioButton *opt_XLS;
    QRadioButton *opt_TXT;
    QCheckBox *chk_openFile;
    QPushButton *cmd_export;
    QPushButton *cmd_cancel;
    QPushButton *cmd_help;

    void cmd_export_Click();
    void cmd_cancel_Click();
    void cmd_help_Click();

    void done(int result) override;

private:
    frm_control &m_session;
    lists::FileOpener m_opener;
    bool m_unloaded = false;
};
