#pragma once

#include "custom_fields_page.h"
#include "detail_window.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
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

namespace hardware {

// The peripheral window: one row of Peripheral, added or changed, on three pages
// (the peripheral, its custom fields, its tickets and change history), one instance
// for the whole run.
//
// It opens on the peripheral list's current row ("EditMode", and any word but the
// two edit words adds a peripheral), on the ticket window's current linked item
// ("EventEditMode"), or on the current row of the computer window's peripheral list
// (ShowMeFromCompDetail). The computer a peripheral is attached to is picked from the
// existing computers; a stored tag that names none of them is offered as well, so
// that opening and saving never detaches the peripheral on its own.
//
// "Change/Close" appends a change-history block to the peripheral's history and, when
// the tag changed, renames it in the tickets and stores the row in one transaction;
// "Add/Close" and Add store a new peripheral without history. Closing the window in
// any way refills the computer window's peripheral list and the peripheral list.
class frm_periphDetail : public lists::DetailWindow {
    Q_OBJECT

public:
    explicit frm_periphDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_periphDetail() override;

    void ShowMe(const QString &myOpenArgs);
    void ShowMeFromCompDetail();

    // The change lines of the save in progress; Null from each opening.
    QVariant pendingHist;

    QTabWidget *tab_periphDetail;
    QLabel *lbl_periphTag;
    QLineEdit *txt_periphTag;
    QPushButton *cmd_suggest;
    QLabel *lbl_periphManufacturer;
    ctl::DropDown *cmb_periphManufacturer;
    QLabel *lbl_periphModel;
    ctl::DropDown *cmb_periphModel;
    QLabel *lbl_periphSN;
    QLineEdit *txt_periphSN;
    QLabel *lbl_periphClass;
    ctl::DropDown *cmb_periphClass;
    QLabel *lbl_periphVendor;
    ctl::DropDown *cmb_periphVendor;
    QLabel *lbl_periphPONumber;
    QComboBox *cmb_periphPONumber;
    QToolButton *cmd_gotoPO;
    QLabel *lbl_periphValue;
    QLineEdit *txt_periphValue;
    QLabel *lbl_periphLocation;
    ctl::DropDown *cmb_periphLocation;
    QLabel *lbl_periphIPAddr;
    QLineEdit *txt_periphIPAddr;
    QLabel *lbl_periphCompTag;
    ctl::DropDown *cmb_periphCompTag;
    QToolButton *cmd_userInfo;
    QCheckBox *chk_periphLease;
    QLabel *lbl_periphLeaseReturnDate;
    QLineEdit *txt_periphLeaseReturnDate;
    QToolButton *cmd_periphLeaseReturnDateCal;
    QLabel *lbl_periphMfgDate;
    QLineEdit *txt_periphMfgDate;
    QToolButton *cmd_periphMfgDateCal;
    QLabel *lbl_periphWarrantyLength;
    QLineEdit *txt_periphWarrantyLength;
    QLabel *lbl_warrantyExpires;
    QLineEdit *txt_warrantyExpires;
    QLabel *lbl_periphNotes;
    QPlainTextEdit *txt_periphNotes;
    QPushButton *cmd_spell;

    lists::CustomFieldsPage *customFields;

    QLabel *lbl_eventHistory;
    ctl::ListControl *lst_problemHistory;
    QPushButton *cmd_editTicket;
    QLabel *lbl_periphHistory;
    QPlainTextEdit *txt_periphHistory;

    db::DataControl *ado_periphDetail;

    void cmd_close_Click();
    void cmd_add_Click();
    void cmd_suggest_Click();
    void cmd_gotoPO_Click();
    void cmd_userInfo_Click();
    void cmd_editTicket_Click();
    void cmd_spell_Click();

    void refreshPeripheralDetail(bool adding);
    void fill_list_periphTickets();
    void showPeripheralWarrantyExpiry();

protected:
    void backToKey() override;
    // The computer window shows its peripherals as they are now.
    void unloaded() override;

private:
    enum class Source { PeripheralList, TicketWindow, ComputerWindow };

    void buildPages();
    void wireEvents();
    void open(Source source, bool adding);
    void setPeripheralCaptions();
    void fillPeripheralCombos();
    // The tag of the current row of the list the window opens from; empty without one.
    QString keyFrom(Source source) const;
    // The computer list shows the row's computer, offering a stored tag it lacks.
    void showRowComputer();
    void enableGotoPO();
    // Offers a manufacturer or vendor typed for the Vendor table.
    void offerVendor(ctl::DropDown &combo, QLabel &label, ctl::DropDown &other);
    // Writes what is typed into the row; without a tag says so and gives false,
    // otherwise turns the row's empty texts into Nulls. Throws the row's refusals.
    bool readyToStore();
    void appendPeripheralHistory();

    ctl::CalendarPopup *frame_cal;
};

}
