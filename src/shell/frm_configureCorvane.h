#pragma once

#include "record_window.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class frm_control;
namespace ctl {
class ColorCombo;
}

// "Configure Corvane": the site settings, one window over the single row of CVInit.
// Its pages edit the purchase-order company data, the warn and late thresholds and row
// colours of the ticket and purchase-order lists, the audit-import defaults, the
// permissions, the purchase-order layout, the company logo and the settings of the
// self-service web help desk (stored only). "Change/Close" saves the row and copies
// the settings the running program uses into the session; "Cancel" drops the edits.
class frm_configureCorvane : public ctl::RecordWindow {
    Q_OBJECT

public:
    explicit frm_configureCorvane(frm_control &session, QWidget *parent = nullptr);
    ~frm_configureCorvane() override;

    // The one dialog of the program: the loaded one, or a new one, deleted when closed.
    static frm_configureCorvane &open(frm_control &session);

    // Reads the settings row and shows the dialog, modeless; a dialog already open
    // only comes forward, keeping its pending edits.
    void ShowMe();

    // The five colour boxes offer these colours, in this order.
    static const QList<long> &palette();

    QTabWidget *tab_configure;
    QTabWidget *tab_po;

    // Administrative
    QCheckBox *chk_CVAllowDataSheet;
    QGroupBox *fra_adminTables;
    QPushButton *cmd_location;
    QPushButton *cmd_department;
    QLabel *lbl_CVcompanyLogo;
    QLabel *pic_CVcompanyLogo;
    QPushButton *cmd_Browse;
    QPushButton *cmd_clearLogo;
    QLabel *lbl_logoInfo;
    QPushButton *cmd_importUserList;
    QLabel *lbl_importing;

    // Inventory
    QCheckBox *chk_CVauditAllocate;
    QCheckBox *chk_CVauditDelete;
    QPushButton *cmd_dsList;
    QPushButton *cmd_periphClass;
    QPushButton *cmd_sftCategory;
    QPushButton *cmd_docType;
    QPushButton *cmd_mediaType;
    QLabel *lbl_softwareFlagColor;
    ctl::ColorCombo *cmb_CVsftFlagColor;

    // Help Desk
    QCheckBox *chk_CVallowEventEdit;
    QLabel *lbl_CVEventWarnDays;
    QLineEdit *txt_CVEventWarnDays;
    QLabel *lbl_CVeventWarnColor;
    ctl::ColorCombo *cmb_CVeventWarnColor;
    QLabel *lbl_CVEventLateDays;
    QLineEdit *txt_CVEventLateDays;
    QLabel *lbl_CVeventLateColor;
    ctl::ColorCombo *cmb_CVeventLateColor;
    QPushButton *cmd_eventType;
    QPushButton *cmd_eventPriority;

    // Purchasing: PO Company Information
    QLabel *lbl_POCompanyName;
    QLineEdit *txt_POCompanyName;
    QLabel *lbl_POCompanyAdd1;
    QLineEdit *txt_POCompanyAdd1;
    QLabel *lbl_POCompanyAdd2;
    QLineEdit *txt_POCompanyAdd2;
    QLabel *lbl_POCompanyAdd3;
    QLineEdit *txt_POCompanyAdd3;
    QLabel *lbl_POCompanyPhone;
    QLineEdit *txt_POCompanyPhone;
    QLabel *lbl_POCompanyFax;
    QLineEdit *txt_POCompanyFax;
    QLabel *lbl_POTaxExemptNo;
    QLineEdit *txt_POTaxExemptNo;
    QLabel *lbl_PODefaultTaxRate;
    QLineEdit *txt_PODefaultTax;
    QLabel *lbl_CVpoXMLFile;
    QComboBox *cmb_CVpoXMLFile;

    // Purchasing: PO List Preferences
    QLabel *lbl_CVpoWarnColor;
    ctl::ColorCombo *cmb_CVpoWarnColor;
    QLabel *lbl_CVPoWarnDays;
    QLineEdit *txt_CVPoWarnDays;
    QLabel *lbl_CVpoLateColor;
    ctl::ColorCombo *cmb_CVpoLateColor;
    QLabel *lbl_CVPoLateDays;
    QLineEdit *txt_cvPoLateDays;
    QLabel *lbl_CVLineItemDropDownDays;
    QLineEdit *txt_CVLineItemDropDownDays;

    // Purchasing: PO Tables
    QPushButton *cmd_costCenter;
    QPushButton *cmd_msgVendor;
    QPushButton *cmd_POterms;
    QPushButton *cmd_shipVia;
    QPushButton *cmd_shipID;
    QPushButton *cmd_vendor;

    // IIS Help Desk Interface
    QLabel *lbl_CVwebSessionLength;
    QLineEdit *txt_CVwebSessionLength;
    QLabel *lbl_CVwebDueDateAdd;
    QLineEdit *txt_CVwebDueDateAdd;
    QLabel *lbl_CVwebExitUrl;
    QLineEdit *txt_CVwebExitUrl;
    QLabel *lbl_CVwebFromEmail;
    QLineEdit *txt_CVwebFromEmail;
    QLabel *lbl_CVwebHDmessage;
    QPlainTextEdit *txt_CVwebHDmessage;

    QPushButton *cmd_close;
    QPushButton *cmd_cancel;
    QToolButton *cmd_help;

    // The logo the dialog shows (and "Change/Close" gives the session); null for none.
    const QPixmap &logo() const { return m_logo; }

    void cmd_Browse_Click();
    void cmd_clearLogo_Click();
    void cmd_close_Click();
    void cmd_cancel_Click();
    void cmd_importUserList_Click();

protected:
    void previewKeyPress(int &keyAscii, const QKeyEvent &event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct NumberBox;
    void buildAdministrativePage();
    void buildInventoryPage();
    void buildHelpDeskPage();
    void buildPurchasingPage();
    void buildWebPage();
    void bindControls();
    void fillSettingCombos();
    void setSettingCaptions();
    void showLogo(const QPixmap &picture);
    // Sizes the dialog to its pages, within the workspace that shows it.
    void fitToWorkspace();
    // The text a required number box is refused with when left empty.
    QString requiredText(const QLineEdit *box) const;
    // The check of a number box as it is left; false when it was refused (the message
    // shown, focus kept).
    bool checkNumberBox(QLineEdit &box);
    const NumberBox *numberBoxOf(const QObject *box) const;
    void unloadMe();

    frm_control &m_session;
    QPixmap m_logo;
    QPointer<QMdiSubWindow> m_frame;
    QScrollArea *m_pages;
    QList<NumberBox> m_numberBoxes;
    bool m_shown = false;
};
