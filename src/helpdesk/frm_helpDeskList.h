#pragma once

#include "list_window.h"

#include <QDate>

#include <functional>

class QRadioButton;
class QTimer;
class QToolButton;

namespace helpdesk {

// What the ticket list takes from its surroundings rather than from the wall: the day
// the due dates are measured against and the auto refresh's period, so that a test
// can stand on a day of its own and see a refresh without waiting a minute.
struct TicketListClock {
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    int refreshInterval = 60000; // milliseconds
};

// The help-desk ticket list: the unresolved, resolved or all tickets, opened
// filtered to the tickets of the logged-in technician. Open tickets are painted in
// the site's late or warn colour by their due date; while auto refresh is on the list
// refills itself every minute, and the session remembers the last toggle for the
// windows opened later. Add and Edit open the ticket window, Delete removes the
// selected tickets one statement each, Print previews the current ticket.
class frm_helpDeskList : public lists::ListWindow {
    Q_OBJECT

public:
    explicit frm_helpDeskList(frm_control &session, TicketListClock clock = {}, QWidget *parent = nullptr);
    ~frm_helpDeskList() override;

    static lists::ListDefinition definitionOf();

    void ShowMe(const QString &myOpenArgs = QString()) override;

    // Switches auto refresh off when it runs and on when it does not, and remembers
    // the choice in the session ("ON", "OFF").
    void cmd_autoRefresh_Click();
    bool autoRefreshOn() const;

    QRadioButton *opt_unResolved;
    QRadioButton *opt_resolved;
    QRadioButton *opt_all;
    QToolButton *cmd_printTicket;
    QToolButton *cmd_autoRefresh;
    QTimer *Timer1;

protected:
    void afterFill() override;
    void deleteSelected() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setAutoRefresh(bool on);
    void cmd_printTicket_Click();

    TicketListClock m_clock;
};

}
