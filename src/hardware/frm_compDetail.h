#pragma once

#include "comp_detail_lists.h"
#include "record_window.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class frm_control;
namespace ctl {
class CalendarPopup;
class DropDown;
}
namespace db {
class Error;
}

// "Computer Details": one row of the Computer table on six pages, bound through
// ado_compDetail to the back-end connection itself. There is one window for the
// program (open()); a further ShowMe binds it to another computer.
//
// Saving an edited computer writes, in one transaction on the back-end connection,
// the new tag into its tickets and peripherals when the tag changed, one history
// block (the queued lines of newHist and one line per changed column, built afresh
// on every attempt and added to the history as stored, never to a copy of it) and
// the row itself; a save that fails leaves every table as it was and the edit
// pending, to be corrected or cancelled.
class frm_compDetail : public ctl::RecordWindow, public hardware::CompDetailHost {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_compDetail";

    explicit frm_compDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_compDetail() override;

    // The loaded window, or a new one that is deleted when it closes.
    static frm_compDetail &open(frm_control &session);

    // "EditMode" binds the computer of the computer list's current row, "EventEditMode"
    // that of the ticket window's current link; any other word starts a new computer.
    // The words are compared exactly. Its callers ask first (show_form_ok) whether an
    // unsaved change here may be dropped.
    void ShowMe(const QString &myOpenArgs);

    void fill_list_compDrives();
    void fill_list_compPeripherals();
    void fill_list_compSoftware();
    void fill_list_compTickets();
    // The expiry, the four lists, the purchase-order button, a new row's lease box, and
    // the first page with the focus on the tag.
    void refreshComputerDetail(bool newRow);

    // Change lines waiting for the computer's next history block, each ending in CR LF.
    QString newHist;

    // hardware::CompDetailHost
    QString compTag() const override;
    void appendPendingHistory(const QString &line) override;
    // Saves the computer as "Add/Close" or "Change/Close" does, with its history block
    // and the rename of its tag, and stays open; false, after saying why, when it
    // could not be saved.
    bool storeBeforeChildWindow() override;
    void focusTag() override;
    int currentPage() const override;
    void refillPeripherals() override { fill_list_compPeripherals(); }

    hardware::CompDetailLists &lists() const { return *m_lists; }

    QTabWidget *tab_compDetail;
    // Page 0
    QLineEdit *txt_compTag;
    ctl::DropDown *cmb_compModel;
    QLineEdit *txt_compSN;
    ctl::DropDown *cmb_compManufacturer;
    ctl::DropDown *cmb_compVendor;
    ctl::DropDown *cmb_compLocation;
    ctl::DropDown *cmb_compUserID;
    QComboBox *cmb_compPONumber;
    QLineEdit *txt_compValue;
    QLineEdit *txt_compWarrantyLength;
    QLineEdit *txt_compMfgDate;
    QCheckBox *chk_compLease;
    QLineEdit *txt_compLeaseReturnDate;
    QPlainTextEdit *txt_compNotes;
    QLineEdit *txt_compUpdated;
    QLineEdit *txt_warrantyExpires;
    QToolButton *cmd_userInfo;
    QToolButton *cmd_gotoPO;
    QToolButton *cmd_compMfgDateCal;
    QToolButton *cmd_compLeaseReturnDateCal;
    // Page 1
    QLineEdit *txt_compName;
    ctl::DropDown *cmb_compCPUType;
    QLineEdit *txt_compCPUSpeed;
    QLineEdit *txt_compNoCPUs;
    QLineEdit *txt_compRAM;
    QLineEdit *txt_compBiosDate;
    // Page 2
    ctl::DropDown *cmb_compOS;
    // Page 4
    QLineEdit *txt_compUserNum1;
    QLineEdit *txt_compUserNum2;
    QLineEdit *txt_compUserDate1;
    QLineEdit *txt_compUserDate2;
    ctl::DropDown *cmb_compUserDrop1;
    ctl::DropDown *cmb_compUserDrop2;
    QToolButton *cmd_compUserDate1Cal;
    QToolButton *cmd_compUserDate2Cal;
    // Page 5
    QPlainTextEdit *txt_compHistory;

    QPushButton *cmd_cancel;
    QPushButton *cmd_close; // "Add/Close" or "Change/Close"
    QPushButton *cmd_add;
    QPushButton *cmd_suggest;
    QPushButton *cmd_spell;
    QToolButton *cmd_help;
    ctl::CalendarPopup *frame_cal;

    void cmd_close_Click();
    void cmd_add_Click();
    void cmd_cancel_Click();
    void cmd_suggest_Click();
    void cmd_spell_Click();
    void cmd_userInfo_Click();
    void cmd_gotoPO_Click();
    void cmd_help_Click();

protected:
    void previewKeyPress(int &keyAscii, const QKeyEvent &event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildPages();
    void wireFields();
    void setComputerCaptions();
    void fillComputerCombos();
    void showComputerWarrantyExpiry();
    void enableGotoPO();
    void lookupNotInList(ctl::DropDown &combo, const QString &lookupKey, const QString &captionField, int limit,
                         const QString &text);
    QString keyOfMode(const QString &mode, bool &found);
    bool tagMissing();
    bool adding() const;
    // Stores the row by the rules of the save button's caption; throws db::Error.
    void storeRow();
    void storeEdit();
    void showError(const db::Error &e);
    // The save button's box: Yes drops the edit and closes, No keeps it to be corrected.
    void showSaveError(const db::Error &e);
    void firstPage();
    void unloadMe();

    frm_control &m_session;
    hardware::CompDetailLists *m_lists;
    QPointer<QMdiSubWindow> m_frame;
    bool m_loaded = false;
    // Set while the window closes itself (a save, Cancel, Esc): nothing is left to ask.
    bool m_closing = false;
};
