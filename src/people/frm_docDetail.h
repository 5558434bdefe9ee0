#pragma once

#include "custom_fields_page.h"
#include "detail_window.h"

#include <QString>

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
}

namespace people {

// "Documentation Details": one row of Documentation, added or changed, on three pages
// (the item with its borrower, its custom fields, its change history), bound through
// ado_docDetail to the back-end connection itself.
//
// It opens on the documentation list's current row ("EditMode", exactly) or starts a
// new item (any other word). "Change/Close" and "Add/Close" store the row and one
// history block in one transaction; Add stores a new item without history and starts
// the next. Choosing another borrower stamps the check-out date and the user who
// checked the item out. Closing the window in any way refills the documentation list.
class frm_docDetail : public lists::DetailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_docDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_docDetail &open(frm_control &session);

    explicit frm_docDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_docDetail() override;

    void ShowMe(const QString &myOpenArgs);

    QTabWidget *tab_docDetail;
    QLabel *lbl_docTag;
    QLineEdit *txt_docTag;
    QPushButton *cmd_suggest;
    QLabel *lbl_docPublisher;
    ctl::DropDown *cmb_docPublisher;
    QLabel *lbl_docLocation;
    ctl::DropDown *cmb_docLocation;
    QLabel *lbl_docType;
    ctl::DropDown *cmb_docType;
    QLabel *lbl_docISBN;
    QLineEdit *txt_docISBN;
    QLabel *lbl_docDescription;
    QLineEdit *txt_docDescription;
    QLabel *lbl_docCheckedOutTo;
    ctl::DropDown *cmb_docCheckedOutTo;
    QToolButton *cmd_userInfo;
    QLabel *lbl_docCheckedOutDate;
    QLineEdit *txt_docCheckedOutDate;
    QToolButton *cmd_docCheckedOutDateCal;
    QLabel *lbl_docCheckedOutBy;
    QLineEdit *txt_docCheckedOutBy;
    QLabel *lbl_docNotes;
    QPlainTextEdit *txt_docNotes;
    QPushButton *cmd_spell;

    lists::CustomFieldsPage *customFields;

    QLabel *lbl_docHistory;
    QPlainTextEdit *txt_docHistory;

    db::DataControl *ado_docDetail;

    void cmd_close_Click();
    void cmd_add_Click();
    void cmd_suggest_Click();
    void cmd_userInfo_Click();
    void cmd_spell_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void backToKey() override;

private:
    void buildPages();
    void wireEvents();
    void fillDocumentationCombos();
    // Leaving the borrower drop-down with another borrower than before stamps the
    // check-out; passing through it changes nothing.
    void stampCheckOut();
    // The borrower the row holds now, which the stamp compares with.
    void rememberBorrower();
    // Writes what is typed into the row; without a tag says so and gives false.
    // Throws the row's refusals.
    bool tagGiven();

    ctl::CalendarPopup *frame_cal;
    QString m_borrower;
};

}
