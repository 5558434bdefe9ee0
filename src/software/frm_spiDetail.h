#pragma once

#include "custom_fields_page.h"
#include "detail_window.h"

#include <QString>
#include <QVariant>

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

namespace software {

// "Software Product Item Details": one row of SftProductItem, added or changed, on
// three pages (the item, its custom fields, the tickets of its product and its change
// history), bound through ado_spiDetail to the back-end connection itself.
//
// It opens on the software list's current row ("EditMode", exactly) or starts a new
// item (any other word). "Change/Close" and "Add/Close" store the row and one history
// block in one transaction; Add stores a new item without history and starts the
// next. A changed tag is stored with the row alone: the allocations follow it through
// the schema's cascade. Closing the window in any way refills the software list.
class frm_spiDetail : public lists::DetailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_spiDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_spiDetail &open(frm_control &session);

    explicit frm_spiDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_spiDetail() override;

    void ShowMe(const QString &myOpenArgs);

    QTabWidget *tab_spiDetail;
    QLabel *lbl_spiTag;
    QLineEdit *txt_spiTag;
    QPushButton *cmd_suggest;
    QLabel *lbl_spiProduct;
    ctl::DropDown *cmb_spiProduct;
    QLabel *lbl_spiLicenses;
    QLineEdit *txt_spiLicenses;
    QLabel *img_spiLicenses;
    QLabel *lbl_spiManufacturer;
    ctl::DropDown *cmb_spiManufacturer;
    QLabel *lbl_spiCategory;
    ctl::DropDown *cmb_spiCategory;
    QLabel *lbl_spiSN;
    QLineEdit *txt_spiSN;
    QLabel *lbl_spiInstallKey;
    QLineEdit *txt_spiInstallKey;
    QLabel *lbl_spiMediaType;
    ctl::DropDown *cmb_spiMediaType;
    QLabel *lbl_spiLocation;
    ctl::DropDown *cmb_spiLocation;
    QLabel *lbl_spiPONumber;
    QComboBox *cmb_spiPONumber;
    QToolButton *cmd_gotoPO;
    QLabel *lbl_spiValue;
    QLineEdit *txt_spiValue;
    QLabel *lbl_spiYear;
    QLineEdit *txt_spiYear;
    QLabel *lbl_spiCheckedOutTo;
    ctl::DropDown *cmb_spiCheckedOutTo;
    QToolButton *cmd_userInfo;
    QLabel *lbl_spiCheckedDate;
    QLineEdit *txt_spiCheckedDate;
    QToolButton *cmd_spiCheckedDateCal;
    QLabel *lbl_spiCheckedOutBy;
    QLineEdit *txt_spiCheckedOutBy;
    QLabel *lbl_spiNotes;
    QPlainTextEdit *txt_spiNotes;
    QPushButton *cmd_spell;

    lists::CustomFieldsPage *customFields;

    QLabel *lbl_eventHistory;
    ctl::ListControl *lst_problemHistory;
    QPushButton *cmd_editTicket;
    QLabel *lbl_spiHistory;
    QPlainTextEdit *txt_spiHistory;

    db::DataControl *ado_spiDetail;

    void cmd_close_Click();
    void cmd_add_Click();
    void cmd_suggest_Click();
    void cmd_gotoPO_Click();
    void cmd_userInfo_Click();
    void cmd_editTicket_Click();
    void cmd_spell_Click();

    void fill_list_spiTickets();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void backToKey() override;

private:
    void buildPages();
    void wireEvents();
    void setSoftwareAssetCaptions();
    void fillSoftwareAssetCombos();
    void initSoftwareAssetForm();
    void enableGotoPO();
    // Leaving the checked-out drop-down stamps the date and the user, or empties both.
    void stampCheckOut();
    // Writes what is typed into the row; without a tag or product says so and gives
    // false. Throws the row's refusals.
    bool requiredFieldsGiven();

    ctl::CalendarPopup *frame_cal;
};

}
