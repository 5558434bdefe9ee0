#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frm_control;
class frm_poDetail;
namespace ctl {
class DropDown;
class RecordWindow;
}
namespace db {
class DataControl;
class Error;
}

// "Line Item Details": one line of the order shown in the order window, at the
// position of the order grid's current row, bound through `ado_poLineDetail`. A
// position without a stored line starts a new line with the defaults.
//
// The save writes the line at once; only once it is stored does the order take the
// line's history lines into its pending history, adopt the line's cost center when
// it has none, and refill its grid and totals. A save the back-end refuses asks
// whether to give up, and otherwise leaves the dialog open with its values and
// nothing queued.
class frm_poLineDetail : public QDialog {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_poLineDetail";

    frm_poLineDetail(frm_control &session, frm_poDetail &order);
    ~frm_poLineDetail() override;

    // Opens the dialog modally for the order grid's current row and returns when it
    // closes. The word ("EditMode") is not used: whether the line is new follows from
    // the database. An error while opening is shown and the dialog is not shown.
    void ShowMe(const QString &myOpenArgs);

    db::DataControl &dataControl();

    void cmd_close_Click();
    void cmd_cancel_Click();
    void reject() override;

    // The history lines of the last save, each ending in CR LF.
    QString lineHist;

    QGroupBox *frame_lineDetails;
    QLabel *lbl_lineItemNo, *lbl_lineItemDesc, *lbl_lineItemCostCenter, *lbl_lineItemQty, *lbl_lineItemPrice,
        *lbl_lineItemExtended;
    QLineEdit *txt_lineItemNo;
    QComboBox *cmb_lineItemDesc;
    ctl::DropDown *cmb_lineItemCostCenter;
    QLineEdit *txt_lineItemQty, *txt_lineItemPrice, *txt_lineItemExtended;
    QCheckBox *chk_lineItemReceived, *chk_lineItemTaxable;
    QPushButton *cmd_close, *cmd_cancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Record;

    void buildControls();
    void bindControls();
    void setLineItemCaptions();
    void fillLineItemCombos();
    void extendLine(QLineEdit &left);
    QString fieldLines();
    QString checkBoxLines();
    void adoptCostCenter();
    void saveFailed(const db::Error &e);
    void unload(int result);
    void showError(const db::Error &e);

    frm_control &m_session;
    frm_poDetail &m_order;
    Record *m_record;
    int m_position = 0;
    bool m_unloaded = false;
};
