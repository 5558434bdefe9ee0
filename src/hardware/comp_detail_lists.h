#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;
class QRadioButton;
class QWidget;
class frm_control;
namespace ctl {
class ListControl;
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
};

// The computer window's lists of the open computer: its disk drives and attached
// peripherals (page 3), its software, detected or allocated (page 2), and its
// tickets (page 5), with their commands. Deleting drives, detaching peripherals and
// removing allocations act on the database at once; drive and peripheral changes
// also queue a line in the computer's pending history.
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

private:
    frm_control &m_session;
    CompDetailHost &m_host;
    QWidget *m_softwarePane;
    QWidget *m_drivesAndPeripheralsPane;
    QWidget *m_ticketsPane;
};

}
