#pragma once

#include <QObject>
#include <QString>

class QPushButton;
class QRadioButton;
class QWidget;
class frm_control;
namespace ctl {
class ListControl;
enum class MsgIcon;
}
namespace db {
class Error;
}

namespace helpdesk {

// What the asset links need of the ticket window that shows them.
class TicketLinksHost {
public:
    virtual ~TicketLinksHost() = default;
    // The requester's user id: the text of cmb_eventUserID.
    virtual QString requesterID() const = 0;
    // The ticket row's link in that column ("eventCompTag", "eventPeriphTag",
    // "eventSftProduct"), as its hidden bound box shows it.
    virtual QString link(const QString &column) const = 0;
    // Writes the link into that column of the ticket's row and its hidden box; the
    // empty text clears it (the save turns it into Null). The row stays pending until
    // the ticket is saved or cancelled. Throws db::Error when the row refuses it.
    virtual void setLink(const QString &column, const QString &value) = 0;
    // The page of tab_helpDeskDetail shown now (pages counted from 0).
    virtual int currentPage() const = 0;
};

// The ticket window's links to the computer, the peripheral and the software product
// it concerns (one of each at most, each kept in its own column of the ticket row).
// The link list shows, by the option chosen, the requester's computers, the
// peripherals attached to them, or every product of the software register; the
// toggle shows every computer or peripheral instead. The row the ticket is linked to
// is painted red. Link stores the current row's key, Clear Link empties the link of
// the kind shown, View opens the current computer or peripheral in its own window
// ("frm_compDetail" or "frm_periphDetail" with "EventEditMode", which read the key
// from this list) after asking about unsaved changes there; only users with the
// inventory right may view.
//
// Each option keeps its own sort (set by a header click) and its own current and top
// row for the life of the window, so that switching between them comes back to where
// the user was.
class TicketLinks : public QObject {
    Q_OBJECT

public:
    // The controls are laid out in `frame` (the window's fra_links).
    TicketLinks(frm_control &session, TicketLinksHost &host, QWidget &frame);
    ~TicketLinks() override;

    // Refills the link list for the option chosen; nothing without one.
    void fill_list_eventRemember();
    // The window's preparation of a ticket: "Computers" chosen and the list filled.
    void showComputers();

    ctl::ListControl *lst_eventRemember;
    QRadioButton *opt_computers;
    QRadioButton *opt_peripherals;
    QRadioButton *opt_software;
    QPushButton *pushFilter;
    QPushButton *cmd_linkTicket;
    QPushButton *cmd_clearLink;
    QPushButton *cmd_View;

    // Row colours: the linked row and, after a link or a clear, the others.
    static constexpr long LinkedColour = 255;        // bright red (red in the low byte)
    static constexpr long OtherColour = 16777215;    // white

    // What an option keeps between fills.
    struct View {
        View(QString table, QString defaultSort, QString keyField, QString linkColumn)
            : table(std::move(table)), defaultSort(std::move(defaultSort)), keyField(std::move(keyField)),
              linkColumn(std::move(linkColumn))
        {
        }
        QString table;       // the loader's base table, also the header sort's
        QString defaultSort;
        QString keyField;    // a sort on this column is run as it stands
        QString linkColumn;  // the ticket row's column a link of this kind goes to
        QString sort;        // empty until the first fill
        int listIndex = 0;
        int topIndex = 0;
    };
    // The option chosen; null when none is.
    const View *shownView() const;

private:
    View *currentView();
    bool requesterOnly() const;
    QString peripheralClause(const QString &requester);
    // Paints the rows whose key equals the link red; with `others`, every other row
    // white.
    void paintLinked(const QString &link, bool others);
    // Column 1 of the current row; empty after saying so when there is none.
    QString currentKey(const QString &message, ctl::MsgIcon icon);
    // Link and Clear Link: the value goes into the ticket row's link of the kind shown
    // (none without an option), the rows are painted by it, and the list is left
    // without a current row, the focus on the command.
    void storeShownLink(const QString &value, QPushButton *command);
    void showError(const db::Error &e);
    bool eventFilter(QObject *watched, QEvent *event) override;

    void pushFilter_Click();
    void cmd_linkTicket_Click();
    void cmd_clearLink_Click();
    void cmd_View_Click();

    frm_control &m_session;
    TicketLinksHost &m_host;
    View m_computers;
    View m_peripherals;
    View m_software;
};

}
