#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QPushButton;
class QRadioButton;
class QWidget;
class frm_control;
namespace ctl {
class ListControl;
}
namespace db {
class Error;
}

namespace hardware {

// What the computer's lists need of the computer window that shows them.
class CompDetailHost {
public:
    virtual ~CompDetailHost() = default;
    // The open computer's tag: the text of txt_compTag.
    virtual QString compTag() const = 0;
    // Queues a line (ending in CR LF) in the computer's pending history, newHist,
    // which its next "Change/Close" save writes into compHistory.
    virtual void appendPendingHistory(const QString &line) = 0;
    // Stores the computer row before a drive or peripheral window opens on it, so
    // that the other window finds the computer. Returns false when it could not be
    // stored; the window has then said why, and nothing may open.
    virtual bool storeBeforeChildWindow() = 0;
    // After a failed drive or peripheral command: the first page, the focus on the tag.
    virtual void focusTag() = 0;
    // The page of tab_compDetail shown now (pages counted from 0).
    virtual int currentPage() const = 0;
    // Refills the list of the computer's attached peripherals (fill_list_compPeripherals),
    // after the peripheral list attached some or the peripheral window closed.
    virtual void refillPeripherals() = 0;
};

// The computer window's lists of the open computer: its disk drives and attached
// peripherals (page 3), its software, detected or allocated (page 2), and its
// tickets (page 5), with their commands. Deleting drives, detaching peripherals and
// removing allocations act on the database at once; drive and peripheral changes
// also queue a line in the computer's pending history.
//
// Each of the five views (drives, peripherals, detected software, allocated
// software, tickets) keeps its own sort, set by a header click and used by every
// later fill, and the drive, peripheral and detected-software views select again,
// after a fill, the row the user last moved to. The commands of other windows open
// by name through the session: the drive dialog ("frm_ComputerDiskDetail"), the
// peripheral list as a picker ("frm_periphList" "allocate"), the peripheral window
// ("frm_periphDetail" "FromCompDetail"), the software allocation dialog
// ("frm_allocateSft") and the ticket window ("frm_helpDeskDetail" "EditModeComp").
class CompDetailLists : public QObject {
    Q_OBJECT

public:
    CompDetailLists(frm_control &session, CompDetailHost &host, QWidget *window);
    ~CompDetailLists() override;

    // The panes the window puts on its pages.
    QWidget *softwarePane() const { return m_softwarePane; }
    QWidget *drivesAndPeripheralsPane() const { return m_drivesAndPeripheralsPane; }
    QWidget *ticketsPane() const { return m_ticketsPane; }

    void fill_list_compDrives();
    void fill_list_compPeripherals();
    void fill_list_compSoftware();
    void fill_list_compTickets();
    // The software list's view goes back to "detected", as when the window opens.
    void resetSoftwareView();

    // The lists and their commands, which other windows read and tests press.
    ctl::ListControl *lst_compDrives;
    ctl::ListControl *lst_allocatedPeripherals;
    ctl::ListControl *lst_compSoftware;
    ctl::ListControl *lst_problemHistory;
    QRadioButton *opt_sftDetected;
    QRadioButton *opt_sftAllocated;
    QPushButton *cmd_addDrive;
    QPushButton *cmd_editDrive;
    QPushButton *cmd_deleteDrive;
    QPushButton *cmd_addPeripheral;
    QPushButton *cmd_editPeripheral;
    QPushButton *cmd_removePeripheral;
    QPushButton *cmd_sftAdd;
    QPushButton *cmd_sftDelete;
    QPushButton *cmd_editTicket;

    // What a list view keeps between fills.
    struct View {
        View(QString sortTable, QString defaultSort, QString keyField = QString())
            : sortTable(std::move(sortTable)), defaultSort(std::move(defaultSort)), keyField(std::move(keyField))
        {
        }
        QString sortTable;   // the table word of the header sort
        QString defaultSort; // the order of the first fill
        QString keyField;    // the column the default order reads along its index
        QString sort;        // empty until the first fill
        int listIndex = 0;
        int topIndex = 0;
    };
    const View &drivesView() const { return m_drives; }
    const View &peripheralsView() const { return m_peripherals; }
    const View &detectedView() const { return m_detected; }
    const View &allocatedView() const { return m_allocated; }
    const View &ticketsView() const { return m_tickets; }

private:
    // How a list answers the user: the page it stands on (-1: its focus is never
    // passed on), its view, whether it keeps the row the user moves to, how it is
    // refilled, what its Delete key runs and which button a double click presses.
    struct ListEvents {
        int page = -1;
        std::function<View &()> view;
        bool keepsRows = true;
        std::function<void()> refill;
        std::function<void()> deleteKey;
        QAbstractButton *editButton = nullptr;
    };
    void wireList(ctl::ListControl *list, const ListEvents &events);
    bool eventFilter(QObject *watched, QEvent *event) override;

    void fillView(ctl::ListControl &list, View &view, const QString &table, const QString &where,
                  const QString &extra = QString());
    void colourFlaggedSoftware();
    View &softwareView();
    bool allocatedShown() const;
    // The quoted tag of the open computer, ready to stand between apostrophes.
    QString quotedTag() const;
    // The first column of the current row; empty after saying "No selection was made."
    QString currentKey(ctl::ListControl &list, bool withIcon);
    void showError(const db::Error &e);
    void openWithComputerStored(const std::function<void()> &open);
    void actOnSelectedRows(ctl::ListControl &list, QPushButton *command, const QString &question,
                           const std::function<void(const QString &key)> &act, const std::function<void()> &refill);

    void cmd_addDrive_Click();
    void cmd_editDrive_Click();
    void cmd_deleteDrive_Click();
    void cmd_addPeripheral_Click();
    void cmd_editPeripheral_Click();
    void cmd_removePeripheral_Click();
    void cmd_sftAdd_Click();
    void cmd_sftDelete_Click();
    void cmd_editTicket_Click();

    frm_control &m_session;
    CompDetailHost &m_host;
    QWidget *m_softwarePane;
    QWidget *m_drivesAndPeripheralsPane;
    QWidget *m_ticketsPane;
    View m_drives;
    View m_peripherals;
    View m_detected;
    View m_allocated;
    View m_tickets;
    QHash<QObject *, int> m_pageOfList;
};

}
