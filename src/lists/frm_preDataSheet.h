#pragma once

#include "frm_dataSheet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class frm_control;

// "Datasheet Options": which rows (with the list's filter or without), which fields
// (the list's or all of the table's) and what the grid allows (Edit, Read Only,
// Edit/Add). View opens a new grid window on the list's query, always in the list's
// sort order, and hides this window, which keeps its choices for the next list; Cancel
// unloads it. One options window serves every list window.
class frm_preDataSheet : public QWidget {
    Q_OBJECT

public:
    explicit frm_preDataSheet(frm_control &session, QWidget *parent = nullptr);
    ~frm_preDataSheet() override;

    // The loaded window, or a new one, which is deleted when it is unloaded.
    static frm_preDataSheet &open(frm_control &session);

    // Set by the list window before it shows the window. Cleared on unloading.
    QString sTable;
    QString sSelect;
    QString sWhere;
    QString sSort;

    // Shows the window, not modally.
    void ShowMe();
    // The statement View runs with the current choices.
    QString dataSheetQuery() const;
    // The grid window the last View opened.
    frm_dataSheet *lastDataSheet() const { return m_lastDataSheet; }

    QLabel *lbl_caution;
    QRadioButton *opt_appliedFilters;
    QRadioButton *opt_noFilters;
    QRadioButton *opt_listFields;
    QRadioButton *opt_allFields;
    QRadioButton *opt_EditMode;
    QRadioButton *opt_ReadOnly;
    QRadioButton *opt_EditAdd;
    QPushButton *cmd_View;
    QPushButton *cmd_cancel;
    QPushButton *cmd_help;

    void cmd_View_Click();
    void cmd_cancel_Click();
    void cmd_help_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;
    QPointer<frm_dataSheet> m_lastDataSheet;
    bool m_loaded = false;
};
