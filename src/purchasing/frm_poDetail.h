#pragma once

#include "record_window.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

class QCheckBox;
class QGridLayout;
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
class ListControl;
}

// "Purchase Order Details": one row of PO bound through `ado_poDetail`, its lines in
// the grid `ctList1`, their totals, tax and closed flag, the vendor, ship-to and
// cost-center pickers, the line commands and the save with its change history and
// its offers to write changed addresses and card data back to their registers.
//
// There is one window for the whole run (open()); ShowMe rebinds it to the order
// the mode word names.
class frm_poDetail : public ctl::RecordWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_poDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_poDetail &open(frm_control &session);
    // The loaded window; nullptr when none is.
    static frm_poDetail *loaded();

    explicit frm_poDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_poDetail() override;

    // "EditMode" (the order list's current row), "EditModeComp", "EditModePeriph",
    // "EditModeSPI" (the purchase-order box of the computer, peripheral or software
    // window), in any letter case; any other word opens a new order. An error is shown
    // and leaves the window unshown.
    void ShowMe(const QString &myOpenArgs);

    // Refills the grid with positions 1 to 30 and brings the row's totals and closed
    // flag up to date from the stored lines.
    void update_line_items();
    // The cost-center pick: copies the cost center's card data onto the order.
    void cmb_poCostCenter_Close();
    void cmb_poVendor_Close();
    void cmb_poShipCompany_Close();

    // History lines waiting for the next save of an existing order, each ending in
    // CR LF: the line commands' and the line dialog's.
    QString newHist;

    // The Close button (captioned "Add/Close" or "Change/Close").
    void savePurchaseOrder();
    void cmd_cancel_Click();
    void cmd_deleteLine_Click();
    void cmd_receiveLine_Click();
    void cmd_editLine_Click();
    void cmd_preview_Click();
    void cmd_userInfo_Click();
    void cmd_spell_Click();
    void cmd_help_Click();

    // The line number a row of the grid stands for, whichever column shows it; 0
    // for none.
    int linePosition(int row) const;

    // The grid's remembered current and top rows.
    int lastListIndex = -1;
    int lastTopIndex = 0;

    QTabWidget *tab_poDetail;
    QLabel *lbl_poCompanyFax;
    QLineEdit *txt_poNumber, *txt_poDate, *txt_poVendShipDate;
    QToolButton *cmd_poDateCal, *cmd_poVendShipDateCal, *cmd_poUserDate1Cal, *cmd_poUserDate2Cal;
    ctl::DropDown *cmb_poVendor, *cmb_poShipCompany, *cmb_poTerms, *cmb_POVendInst, *cmb_poShipVia;
    ctl::DropDown *cmb_poCostCenter, *cmb_poWriter, *cmb_poUserDrop1, *cmb_poUserDrop2;
    QLineEdit *txt_poVendContact, *txt_poVendAddr1, *txt_poVendAddr2, *txt_poVendAddr3;
    QLineEdit *txt_poShipAttention, *txt_poShipAdd1, *txt_poShipAdd2, *txt_poShipAdd3;
    QCheckBox *chk_poTaxExempt;
    QLineEdit *txt_poTaxNumber;
    ctl::ListControl *ctList1;
    QPlainTextEdit *txt_poNotes;
    QLineEdit *txt_poSubTotal, *txt_poTaxPaid, *txt_poTotal;
    QPushButton *cmd_receiveLine, *cmd_editLine, *cmd_deleteLine;
    QLineEdit *txt_poCardType, *txt_poCardNo, *txt_poCardExp, *txt_PONameOnCard;
    QLineEdit *txt_poTaxRate;
    QToolButton *cmd_userInfo;
    QPlainTextEdit *txt_poNotesNotPrinted;
    QPushButton *cmd_spell;
    QLineEdit *txt_poUserTxt1, *txt_poUserTxt2, *txt_poUserTxt3, *txt_poUserTxt4;
    QLineEdit *txt_poUserNum1, *txt_poUserNum2, *txt_poUserDate1, *txt_poUserDate2;
    QPlainTextEdit *txt_poHistory;
    QToolButton *cmd_help, *cmd_preview;
    QPushButton *cmd_close, *cmd_cancel;
    ctl::CalendarPopup *frame_cal;

    // The label of a field, by its control name ("lbl_poVendor").
    QLabel *label(const QString &name) const;

protected:
    void previewKeyPress(int &keyAscii, const QKeyEvent &event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // A vendor, ship-to or cost-center group: the register row the drop-down names,
    // and the four columns copied from it onto the order (and offered back).
    struct Group {
        QString word;         // "vendor", "shipTo", "costCenter"
        ctl::DropDown *combo;
        QString label;        // the drop-down's label, which the question names
        QString pickSql;      // the pick's statement up to the key
        QString writeBackSql; // the write-back's statement up to the key
        QString keyColumn;    // the order column that holds the key
        QStringList sourceColumns;
        QStringList orderColumns;
        QList<QLineEdit *> boxes;
        QString question;     // " address fields for '" or " fields for '"
    };
    // A date or number box: its column, kind ("date" or "number") and whether "+"
    // and "-" step it.
    struct CheckedBox {
        QLineEdit *box;
        QString column;
        QString kind;
        bool stepKeys;
    };

    void buildPage0(QWidget *page);
    void buildPage1(QWidget *page);
    void buildPage2(QWidget *page);
    void bindControls();
    void wireControls();
    QLabel *makeLabel(QWidget *parent, const QString &name);
    // A label (none for a null name) and its control on each row of the grid, from
    // row 0; returns the next row.
    int addLabelledRows(QGridLayout &grid, QWidget *page, std::initializer_list<std::pair<const char *, QWidget *>> rows);

    QString orderNumberFor(const QString &mode) const;
    void initPoRecord(bool isNew);
    void rememberPoLookupValues(const QString &group);
    void setPoCaptions();
    void fillPoCombos();
    // The row's subtotal, tax, total and closed flag from the stored lines, the rate
    // box and the tax-exempt box.
    void updateTotals();
    void pick(const Group &group);
    // The change-history block of the save: the queued lines and the changed fields.
    QString poHistoryBlock();
    void offerWriteBack(const Group &group);
    bool selectionMade();
    void storePendingRow();
    void lineCommandFailed(const db::Error &e);
    void changeSelectedLines(const QString &statement, const QString &historyWord);
    void saveFailed(const db::Error &e);
    void hideCalendar();
    void unload();
    // At the unload: the closed flag of the stored lines into the row and the back-end.
    void storeClosedFlag();
    void showError(const db::Error &e);

    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;
    QList<QLabel *> m_labels;
    std::vector<Group> m_groups;
    std::vector<CheckedBox> m_checkedBoxes;
    QHash<QObject *, int> m_pageOf; // the tab page of each drop-down
    QStringList m_remembered; // the twelve remembered values, in the order of the groups
    bool m_unloading = false;
};
