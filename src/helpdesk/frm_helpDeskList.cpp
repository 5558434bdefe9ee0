/*
 * Shows the help desk tickets in a generic list window and keeps them fresh by timer. The
 * definition supplies table, sort order and record window to the base class, and the constructor
 * adds the status options, the preview button and the refresh toggle. Timer1 alone tells whether
 * refresh is running; the session's txt_autoRefreshState only carries the user's last choice to a
 * window loaded later. Each tick calls ListBoxSource, and afterFill paints the rows by due date.
 */
#include "frm_helpDeskList.h"

#include "frm_control.h"
#include "list_control.h"
#include "waiting.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace helpdesk {

// Static because the constructor passes its result to the base class, before this object's own
// members exist.
lists::ListDefinition frm_helpDeskList::definitionOf()
{
    lists::ListDefinition d;
    d.windowName = QStringLiteral("frm_helpDeskList");
    d.caption = QStringLiteral("Help Desk List");
    d.table = QStringLiteral("Event");
    d.defaultSort = QStringLiteral(" ORDER BY eventNo");
    d.filterTable = QStringLiteral("Event");
    d.filterKey = QStringLiteral("eventList");
    // Tickets are numbered from the counter: there is nothing to duplicate under a
    // key of the user's choosing.
    d.features = lists::ListDefinition::Features(lists::ListDefinition::FullFamily)
                 & ~lists::ListDefinition::Features(lists::ListDefinition::DuplicateRecord);
    d.recordWindow = QStringLiteral("frm_helpDeskDetail");
    d.helpContext = 1007;
    // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and this minimum is 403 by 160
    // pixels.
    d.minimumTwips = QSize(6045, 2400);
    return d;
}

frm_helpDeskList::frm_helpDeskList(frm_control &session, TicketListClock clock, QWidget *parent)
    : lists::ListWindow(session, definitionOf(), parent), m_clock(std::move(clock))
{
    // The condition is written as column, type, operator and value, parted by double colons.
    opt_unResolved = addOption(QStringLiteral("opt_unResolved"), QStringLiteral("Unresolved"),
                               QStringLiteral("EventComplete::Bool::=::false"));
    opt_resolved = addOption(QStringLiteral("opt_resolved"), QStringLiteral("Resolved"),
                             QStringLiteral("EventComplete::Bool::=::true"));
    // All adds no condition.
    opt_all = addOption(QStringLiteral("opt_all"), QStringLiteral("All"), QString());

    cmd_printTicket = lists::buttons::pictureButton(this, "cmd_printTicket", QStringLiteral("Preview Help Desk Ticket"),
                                                    QStyle::SP_FileDialogInfoView);
    bottomBar()->addWidget(cmd_printTicket);
    cmd_autoRefresh = lists::buttons::pictureButton(this, "cmd_autoRefresh", QStringLiteral("Auto Refresh is On"),
                                                    QStyle::SP_BrowserReload);
    buttonBar()->addWidget(cmd_autoRefresh);

    // setAutoRefresh works on both the timer and cmd_autoRefresh, so both must exist before it is
    // called.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    setAutoRefresh(true);

    connect(Timer1, &QTimer::timeout, this, [this] { ListBoxSource(); });
    connect(cmd_autoRefresh, &QToolButton::clicked, this, &frm_helpDeskList::cmd_autoRefresh_Click);
    connect(cmd_printTicket, &QToolButton::clicked, this, &frm_helpDeskList::cmd_printTicket_Click);
}

frm_helpDeskList::~frm_helpDeskList() = default;

void frm_helpDeskList::ShowMe(const QString &myOpenArgs)
{
    // A window loaded again starts refreshing, unless the user switched the refresh
    // off earlier in the session; an open window keeps what it shows.
    if (!isLoaded())
        setAutoRefresh(true);
    // The click is a toggle, hence the test of autoRefreshOn: on a stopped timer it would start
    // the refresh and overwrite the remembered OFF with ON.
    if (session().state.txt_autoRefreshState == QLatin1String("OFF") && autoRefreshOn())
        cmd_autoRefresh_Click();
    lists::ListWindow::ShowMe(myOpenArgs);
}

bool frm_helpDeskList::autoRefreshOn() const
{
    return Timer1->isActive();
}

// Leaves the session alone, so the automatic starts in the constructor and in ShowMe do not
// replace the user's own choice. Switching on a running timer starts its interval afresh.
void frm_helpDeskList::setAutoRefresh(bool on)
{
    if (on) {
        Timer1->start(m_clock.refreshInterval);
        cmd_autoRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        cmd_autoRefresh->setToolTip(QStringLiteral("Auto Refresh is On"));
    } else {
        Timer1->stop();
        cmd_autoRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
        cmd_autoRefresh->setToolTip(QStringLiteral("Auto Refresh is Off"));
    }
}

void frm_helpDeskList::cmd_autoRefresh_Click()
{
    const bool on = !autoRefreshOn();
    setAutoRefresh(on);
    session().state.txt_autoRefreshState = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    // ShowMe can come through here before the window is on screen, when there is no point in
    // moving the focus.
    if (isVisible())
        ctList1->setFocus(Qt::OtherFocusReason);
}

void frm_helpDeskList::afterFill()
{
    // Resolved tickets are never painted.
    if (opt_resolved->isChecked())
        return;
    const SessionState &state = session().state;
    // The clock is asked again at each fill, so a list left open over midnight is measured against
    // the new day from its next refresh on.
    paintDueRows(QStringLiteral("eventDueDate"), m_clock.today(),
                 {state.txt_eventLateDays, state.txt_eventWarnDays, state.txt_late, state.txt_warn});
}

// The statement passed on ends just after the opening quote: the key, the closing quote and the
// bracket are left to deleteSelectedRows.
void frm_helpDeskList::deleteSelected()
{
    // The ticket number is the row's key; the tickets refer to nothing that must go
    // with them.
    deleteSelectedRows(QStringLiteral("DELETE FROM Event WHERE (EventNo = '"));
}

void frm_helpDeskList::cmd_printTicket_Click()
{
    // With no current ticket the key is empty and the click does nothing.
    const QString number = selectedKey();
    if (number.isEmpty())
        return;
    ctl::WaitCursor wait;
    session().openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Help Desk Ticket"), number});
}

void frm_helpDeskList::closeEvent(QCloseEvent *event)
{
    // A closed window is not refilled: its timer stops with it, and ShowMe starts it
    // again.
    Timer1->stop();
    lists::ListWindow::closeEvent(event);
}

}
