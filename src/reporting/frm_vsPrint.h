#pragma once

#include "filter_owner.h"
#include "frm_exportVSR.h"
#include "report.h"
#include "report_run.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QMdiSubWindow;
class QPushButton;
class QScrollBar;
class QToolButton;
class frm_control;
class frm_listFilter;

namespace rpt {
class Preview;
}

// "Corvane Report Preview": runs a report definition of tbl_report into the report
// component and shows its pages; prints, exports and refilters it. One exists at a
// time; opening another report in it replaces the one shown.
class frm_vsPrint : public QWidget, public lists::FilterOwner, public lists::ReportPreview {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_vsPrint";

    explicit frm_vsPrint(frm_control &session, QWidget *parent = nullptr);
    ~frm_vsPrint() override;

    // Opens the definition of that title and runs it once. The number is the purchase
    // order's or the ticket's. A definition that cannot be opened is reported in the
    // standard box, and one of a type the program does not know with its message: a
    // window made for this call is unloaded, one already shown is left as it was. A
    // definition that cannot be run is reported with "Report definition is
    // incomplete!", and the window is unloaded. Returns whether it runs.
    bool ShowMe(const QString &myReportName, const QString &IDNumber = QString());
    // Unloads the loaded preview, if any, with its filter dialog: the report list opens
    // every report in a new one.
    static void unloadLoaded();
    // Rebuilds the whole report from the definition, the filter and the page setup,
    // and renders it.
    void Refresh_VSR();

    // The scroller's maximum := the document's page count, its value := the displayed
    // page, then the scroller's change routine: the page label follows.
    void UpdateScroller();

    rpt::Report vsr;
    rpt::Preview *vp;
    QLabel *lbl;
    QComboBox *cmbZoomMode;
    QComboBox *cmbPercent;
    QScrollBar *scrlPage;
    QLabel *lblPage;
    QPushButton *cmdPageSetup;
    QPushButton *cmdPrint;
    QPushButton *cmdExport;
    QToolButton *cmd_addFilters;
    QToolButton *cmd_removeFilters;
    QPushButton *cmd_refresh;
    QPushButton *cmd_close;

    int detailFontSize() const { return m_detailFontSize; }
    const reporting::ColumnModel &columnModel() const { return m_model; }

    // FilterOwner
    QWidget *filterOwnerWindow() override { return this; }
    QAbstractButton *removeFiltersButton() override;
    void refillFromFilter() override { Refresh_VSR(); }

    // ReportPreview
    QString reportFieldValue(const QString &fieldName) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void unload();
    void saveLayout();
    void showError(long number, const QString &description);
    void refuseIncompleteDefinition(bool unloadWindow);
    void renderReport();
    void scrlPage_Change();
    void cmbPercent_Click();
    void cmbZoomMode_Click();
    void showZoom();
    void printReport();
    // "+" and "-" raise and lower the detail font within 4 to 8 points and rebuild;
    // false for any other character.
    bool changeDetailFontSize(int character);
    void exportReport();

    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;
    QPointer<frm_listFilter> m_filter;
    reporting::PreparedReport m_prepared;
    QString m_idNumber; // the purchase order's or ticket's number it was opened with
    reporting::ColumnModel m_model;
    int m_detailFontSize = 6;
    // Asked for while the report renders: a run once the rendering has stopped, and
    // the closing of the window.
    bool m_runAgain = false;
    bool m_closeWhenRendered = false;
    // Shown in the workspace at least once: it has a layout to keep.
    bool m_shown = false;
};
