#pragma once

#include "custom_fields_page.h"
#include "detail_window.h"
#include "ticket_links.h"

#include <QString>

class QCheckBox;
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

namespace helpdesk {

// "Ticket Details": one row of Event on five pages, bound through ado_eventDetail to
// the back-end connection. There is one window for the program (open()); a further
// ShowMe binds it to another ticket.
//
// A new ticket takes its number from the counter when it is prepared, so a ticket
// cancelled later leaves a gap; when no number can be drawn the preparation stops
// and the window closes, so no ticket is ever entered without one. The save writes
// the creation line of a new ticket or one block of the watched fields that changed
// into the history, then stores the row; a save that is refused takes the line or
// block back out of the history, so a second attempt writes it once. After the first
// successful save the window edits the stored ticket ("Change/Close").
class frm_helpDeskDetail : public lists::DetailWindow, public TicketLinksHost {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_helpDeskDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_helpDeskDetail &open(frm_control &session);

    explicit frm_helpDeskDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_helpDeskDetail() override;

    // "EditMode" opens the ticket list's selected ticket, "EditModeComp",
    // "EditModePeriph" and "EditModeSoft" the one selected in the ticket history of the
    // computer, peripheral or software item window, all without regard to case; any
    // other word starts a new ticket. The callers have asked show_form_ok first.
    void ShowMe(const QString &myOpenArgs);

    void fill_list_eventRemember();

    // The asset links in fra_links set the ticket's three link columns through these.
    QString requesterID() const override;
    QString link(const QString &column) const override;
    void setLink(const QString &column, const QString &value) override;
    int currentPage() const override;

    QTabWidget *tab_helpDeskDetail;
    // Ticket Info
    QLabel *lbl_eventNo;
    QLineEdit *txt_eventNo;
    QLabel *lbl_eventDate;
    QLineEdit *txt_eventDate;
    QLabel *lbl_eventTime;
    QLineEdit *txt_eventTime;
    QLabel *lbl_eventUserID;
    ctl::DropDown *cmb_eventUserID;
    QLabel *lbl_eventTech;
    ctl::DropDown *cmb_eventTech;
    QLabel *lbl_eventType;
    ctl::DropDown *cmb_eventType;
    QLabel *lbl_eventPriority;
    ctl::DropDown *cmb_eventPriority;
    QLabel *lbl_eventDueDate;
    QLineEdit *txt_eventDueDate;
    QToolButton *cmd_eventDueDateCal;
    QLabel *lbl_eventDesc;
    QPlainTextEdit *txt_eventDesc;
    QPushButton *cmd_spellDesc;
    // Work Info
    QLabel *lbl_eventHours;
    QLineEdit *txt_eventHours;
    QCheckBox *chk_eventComplete;
    QLineEdit *txt_eventResolvedDate;
    QLabel *lbl_eventResolution;
    QPlainTextEdit *txt_eventResolution;
    QPlainTextEdit *txt_tmpResolution;
    QPushButton *cmd_append;
    QPushButton *cmd_spell;
    // User Info: the requester's contact block, the link area and the link columns
    QLineEdit *txt_userFname;
    QLineEdit *txt_userLName;
    QLineEdit *txt_userDept;
    QLineEdit *txt_userEmail;
    QLineEdit *txt_userPhone;
    QLineEdit *txt_userExt;
    QLineEdit *txt_userPagerNumber;
    QLineEdit *txt_userCellularNumber;
    QWidget *fra_links;
    QLineEdit *txt_eventCompTag;
    QLineEdit *txt_eventPeriphTag;
    QLineEdit *txt_eventSftProduct;
    lists::CustomFieldsPage *customFields;
    // History
    QPlainTextEdit *txt_eventHistory;

    QToolButton *cmd_sendEmail;
    QToolButton *cmd_preview;
    QToolButton *cmd_kbAdd;
    ctl::CalendarPopup *frame_cal;
    db::DataControl *ado_eventDetail;

    void cmd_close_Click();
    void cmd_add_Click();
    void cmd_append_Click();
    void chk_eventComplete_Click();
    void cmd_preview_Click();
    void cmd_sendEmail_Click();
    void cmd_kbAdd_Click();
    void cmd_spellDesc_Click();
    void cmd_spell_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void backToKey() override;

private:
    void buildPages();
    void wireEvents();
    void setTicketCaptions();
    void fillTicketCombos();
    // The ticket number in column 1 of the selected row of the list the mode names;
    // 0 when there is none.
    int ticketOfMode(const QString &mode) const;
    // False, after saying why, when the new ticket could not be given its number.
    bool prepareTicket(bool isNew);
    void lookupRequester();
    // The question about a draft not appended: false for Cancel.
    bool draftSettled();
    // The save of the save button and of the e-mail command; false when nothing was
    // stored (a refusal the user chose to keep or to drop, or Cancel to the draft).
    bool saveTicket(bool closeAfter);
    // Writes the creation line or the change block into the row's history and stores
    // the row; a refusal puts the history back as it was and is thrown.
    void storeWithHistory(bool created);
    QString creationLine() const;
    QString changeLines();
    bool adding() const;
    QLineEdit *linkBox(const QString &column) const;
    void editStoredTicket();

    TicketLinks *m_links = nullptr;
};

}
