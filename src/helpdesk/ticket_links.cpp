/*
 * Runs the part of the ticket window that links a ticket to a computer, a peripheral or a software
 * product. The checked option picks one of three View records, which hold the table, the sort, the
 * link column and the remembered list position, and fill_list_eventRemember loads the list from
 * it. Linking and clearing write through the host into the ticket's column for that view and then
 * recolour the rows, matching them by the key in cell column 1. Database errors in loading and
 * storing are caught and shown here.
 */
#include "ticket_links.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_listBox.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "recordset.h"
#include "send_keys.h"
#include "waiting.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace helpdesk {

namespace {

using bas_cvFunctions::fixQuotes;

// These captions are also the filter's state: requesterOnly reads the button's text, so changing
// the caption changes which rows the next load fetches.
const QString AllRecords = QStringLiteral("Showing All Records");
const QString RequesterRecords = QStringLiteral("Showing Records for Ticket Requester");
// The page of the ticket window the links stand on.
constexpr int LinksPage = 2;

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QRadioButton *option(QWidget *parent, const char *name, const QString &caption)
{
    auto *o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    return o;
}

}

// The object is a child of frame and is deleted with it. session and host are used by later
// clicks, so both must live at least as long.
TicketLinks::TicketLinks(frm_control &session, TicketLinksHost &host, QWidget &frame)
    : QObject(&frame)
    , m_session(session)
    , m_host(host)
    , m_computers{QStringLiteral("Computer"), QStringLiteral(" ORDER BY compTag"), QStringLiteral("compTag"),
                  QStringLiteral("eventCompTag")}
    , m_peripherals{QStringLiteral("Peripheral"), QStringLiteral(" ORDER BY periphCompTag"), QString(),
                    QStringLiteral("eventPeriphTag")}
    // A DISTINCT query may be ordered only by what it selects: the product sort is run
    // as it stands.
    , m_software{QStringLiteral("SftProductItem"), QStringLiteral(" ORDER BY spiProduct"), QStringLiteral("spiProduct"),
                 QStringLiteral("eventSftProduct")}
{
    opt_computers = option(&frame, "opt_computers", QStringLiteral("Computers"));
    opt_peripherals = option(&frame, "opt_peripherals", QStringLiteral("Peripherals"));
    opt_software = option(&frame, "opt_software", QStringLiteral("Software"));
    pushFilter = button(&frame, "pushFilter", RequesterRecords);
    pushFilter->setToolTip(QStringLiteral("Click to Toggle Filter State"));
    lst_eventRemember = new ctl::ListControl(&frame);
    lst_eventRemember->setObjectName(QStringLiteral("lst_eventRemember"));
    cmd_linkTicket = button(&frame, "cmd_linkTicket", QStringLiteral("Link Ticket to Selected Item"));
    cmd_clearLink = button(&frame, "cmd_clearLink", QStringLiteral("Clear Link"));
    cmd_View = button(&frame, "cmd_View", QStringLiteral("View"));

    auto *options = new QHBoxLayout;
    for (QRadioButton *o : {opt_computers, opt_peripherals, opt_software})
        options->addWidget(o);
    options->addStretch();
    options->addWidget(pushFilter);
    auto *commands = new QHBoxLayout;
    commands->addWidget(cmd_linkTicket);
    commands->addWidget(cmd_clearLink);
    commands->addStretch();
    commands->addWidget(cmd_View);
    // An existing box layout is reused. The frame must have a box layout or none, because Qt does
    // not install a second layout on a widget that already has one.
    auto *layout = qobject_cast<QBoxLayout *>(frame.layout());
    if (!layout)
        layout = new QVBoxLayout(&frame);
    layout->addLayout(options);
    layout->addWidget(lst_eventRemember, 1);
    layout->addLayout(commands);

    // clicked comes from the user and not from setChecked, which is why showComputers has to fill
    // the list itself. It also comes when the checked option is clicked again, which reloads the
    // list.
    for (QRadioButton *o : {opt_computers, opt_peripherals, opt_software})
        connect(o, &QRadioButton::clicked, this, [this] { fill_list_eventRemember(); });
    connect(pushFilter, &QPushButton::clicked, this, &TicketLinks::pushFilter_Click);
    connect(cmd_linkTicket, &QPushButton::clicked, this, &TicketLinks::cmd_linkTicket_Click);
    connect(cmd_clearLink, &QPushButton::clicked, this, &TicketLinks::cmd_clearLink_Click);
    connect(cmd_View, &QPushButton::clicked, this, &TicketLinks::cmd_View_Click);

    lst_eventRemember->installEventFilter(this);
    // The position is kept per view, so each of the three lists comes back to its own row and
    // scroll place when its option is chosen again.
    connect(lst_eventRemember, &ctl::ListControl::selectionMoved, this, [this](int row) {
        if (View *view = currentView()) {
            view->listIndex = row;
            view->topIndex = lst_eventRemember->topRow();
        }
    });
    connect(lst_eventRemember, &ctl::ListControl::keyTyped, this, [this](int key, int shift) {
        if (View *view = currentView())
            bas_listBox::listKeySearch(key, shift, *lst_eventRemember, view->topIndex, view->listIndex);
    });
    connect(lst_eventRemember, &ctl::ListControl::headerClicked, this, [this](int column) {
        View *view = currentView();
        if (!view)
            return;
        // The new order is stored in the view and stays in force when the user changes to another
        // option and back. The list starts from the top, since the old scroll place means nothing
        // in a new order.
        view->sort = bas_listBox::sortByColumn(m_session, lst_eventRemember->columnTitle(column), view->table, view->sort);
        view->topIndex = 0;
        fill_list_eventRemember();
    });
    // A double click views the row, as far as View is offered.
    connect(lst_eventRemember, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1 && cmd_View->isEnabled())
            cmd_View_Click();
    });
}

TicketLinks::~TicketLinks() = default;

const TicketLinks::View *TicketLinks::shownView() const
{
    // The cast only allows the lookup to be shared: currentView changes nothing, and the result is
    // const again for the caller.
    return const_cast<TicketLinks *>(this)->currentView();
}

TicketLinks::View *TicketLinks::currentView()
{
    // The options have the same parent, so Qt lets at most one be checked. With none checked the
    // result is null, which callers have to test for.
    if (opt_computers->isChecked())
        return &m_computers;
    if (opt_peripherals->isChecked())
        return &m_peripherals;
    if (opt_software->isChecked())
        return &m_software;
    return nullptr;
}

bool TicketLinks::requesterOnly() const
{
    // Any caption other than AllRecords counts as requester only, so that is also the state the
    // button starts in.
    return pushFilter->text().compare(AllRecords, Qt::CaseInsensitive) != 0;
}

void TicketLinks::showComputers()
{
    opt_computers->setChecked(true);
    fill_list_eventRemember();
}

// The peripherals attached to any computer of the requester; a requester without
// computers gets a clause that matches nothing.
QString TicketLinks::peripheralClause(const QString &requester)
{
    db::Recordset rs;
    bas_cvFunctions::setCacheSize(rs);
    rs.open(QStringLiteral("SELECT CompTag FROM Computer WHERE (compUserID = '") + fixQuotes(requester)
                + QStringLiteral("')"),
            m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
    // Each tag is quoted on its own: tags A1 and B2 give WHERE (periphCompTag IN( 'A1','B2')).
    // fixQuotes runs on the bare tag, before the surrounding quotes are added.
    QStringList tags;
    for (; !rs.eof(); rs.moveNext())
        tags << QLatin1Char('\'') + fixQuotes(rs.field(0).value().toString()) + QLatin1Char('\'');
    // An IN list without values is a syntax error in common SQL back-ends, so one made-up tag
    // takes its place.
    if (tags.isEmpty())
        return QStringLiteral("WHERE (periphCompTag IN('idonotexist'))");
    return QStringLiteral("WHERE (periphCompTag IN( ") + tags.join(QLatin1Char(',')) + QStringLiteral("))");
}

void TicketLinks::fill_list_eventRemember()
{
    // Set again at each load because the software branch below turns the button off. It has to
    // come before that branch, and it applies even when no option is checked.
    cmd_View->setEnabled(SessionState::flag(m_session.state.chk_inventory));
    View *view = currentView();
    if (!view)
        return;
    try {
        // An empty where loads the whole table. For requester U7 with the filter on, the computers
        // get WHERE (compUserID = 'U7').
        QString where;
        QString extra;
        if (view == &m_computers) {
            if (requesterOnly())
                where = QStringLiteral("WHERE (compUserID = '") + fixQuotes(m_host.requesterID()) + QStringLiteral("')");
        } else if (view == &m_peripherals) {
            // The requester's computers are read whatever the toggle says.
            const QString clause = peripheralClause(m_host.requesterID());
            if (requesterOnly())
                where = clause;
        } else {
            // Products are never viewed, and the register has no requester.
            cmd_View->setEnabled(false);
            extra = QStringLiteral("DISTINCT");
        }
        // The default order applies to a view's first load only; later loads find the order last
        // used or picked by a header click.
        if (view->sort.isEmpty())
            view->sort = view->defaultSort;
        QString sql;
        bas_listBox::loadListBox(m_session, *lst_eventRemember, view->table, where,
                                 bas_listBox::orderForEngine(m_session, view->sort, view->keyField, view->table), sql,
                                 extra);
        // Colours and the remembered position go by row number, so they can be applied only once
        // the rows are loaded.
        paintLinked(m_host.link(view->linkColumn), false);
        bas_listBox::restoreListIndex(*lst_eventRemember, view->listIndex);
        lst_eventRemember->setTopRow(view->topIndex);
    } catch (const db::Error &e) {
        showError(e);
    }
}

// With keys C1 and C2, link c2 and others true, row 1 gets LinkedColour and row 0 OtherColour;
// with others false, row 0 is not touched. An empty link matches no row, not even one with an
// empty key, so with others true it removes the mark everywhere. The loop does not stop at a
// match, so every row with that key is marked.
void TicketLinks::paintLinked(const QString &link, bool others)
{
    const int rows = lst_eventRemember->rowCount();
    for (int row = 0; row < rows; ++row) {
        const bool linked = !link.isEmpty()
                            && lst_eventRemember->cellText(row, 1).compare(link, Qt::CaseInsensitive) == 0;
        if (linked)
            lst_eventRemember->setRowColour(row, LinkedColour);
        else if (others)
            lst_eventRemember->setRowColour(row, OtherColour);
    }
}

QString TicketLinks::currentKey(const QString &message, ctl::MsgIcon icon)
{
    // With no current row this relies on cellText giving an empty text for it. A row whose key
    // cell is empty is treated the same way. The message is shown here, so callers only have to
    // stop on an empty result.
    const QString key = lst_eventRemember->cellText(lst_eventRemember->currentRow(), 1);
    if (key.isEmpty())
        m_session.ctx.messages.msgBox(message, ctl::MsgButtons::OkOnly, icon);
    return key;
}

void TicketLinks::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

bool TicketLinks::eventFilter(QObject *watched, QEvent *event)
{
    // The list passes its focus on, as Tab would, while another page is shown.
    if (watched == lst_eventRemember && event->type() == QEvent::FocusIn && m_host.currentPage() != LinksPage)
        ctl::sendTab(false, false);
    // The base class returns false, so the list still receives the focus event itself.
    return QObject::eventFilter(watched, event);
}

void TicketLinks::pushFilter_Click()
{
    // The caption has to change before the list is filled, since the fill reads the filter state
    // from it.
    pushFilter->setText(requesterOnly() ? AllRecords : RequesterRecords);
    fill_list_eventRemember();
    lst_eventRemember->setFocus(Qt::OtherFocusReason);
}

void TicketLinks::cmd_linkTicket_Click()
{
    // The key is what gets stored in the ticket, and it comes from the row, not from the view's
    // remembered position.
    const QString key = currentKey(QStringLiteral("No selection was made."), ctl::MsgIcon::None);
    if (!key.isEmpty())
        storeShownLink(key, cmd_linkTicket);
}

void TicketLinks::cmd_clearLink_Click()
{
    // Any current row will do: it only shows that the user chose something.
    if (!currentKey(QStringLiteral("No selection was made."), ctl::MsgIcon::None).isEmpty())
        storeShownLink(QString(), cmd_clearLink);
}

void TicketLinks::storeShownLink(const QString &value, QPushButton *command)
{
    // Storing comes before painting: if setLink throws, the colours, the focus and the current row
    // stay as they were, and the user can try again. An empty value clears the link.
    try {
        if (const View *view = currentView())
            m_host.setLink(view->linkColumn, value);
        // others is true here so that the row linked before loses its colour.
        paintLinked(value, true);
    } catch (const db::Error &e) {
        showError(e);
        return;
    }
    command->setFocus(Qt::OtherFocusReason);
    // Without a current row, another click on Link or Clear asks for a new choice instead of
    // repeating the last one.
    lst_eventRemember->setCurrentRow(-1);
}

void TicketLinks::cmd_View_Click()
{
    // The window opened reads the key from this list's current row itself.
    if (currentKey(QStringLiteral("No selection was made"), ctl::MsgIcon::Information).isEmpty())
        return;
    // Only computers and peripherals have a window to open; with software or no option checked the
    // method ends here. The current row is left in place, unlike after linking, because the opened
    // window still needs it.
    QString window;
    if (opt_computers->isChecked())
        window = QStringLiteral("frm_compDetail");
    else if (opt_peripherals->isChecked())
        window = QStringLiteral("frm_periphDetail");
    else
        return;
    // Stays in force until the method returns, so it covers both the check for a record being
    // edited and the opening.
    ctl::WaitCursor wait;
    // A record being edited there is dropped only when the user says so.
    if (bas_cvFunctions::show_form_ok(m_session, window))
        m_session.openWindow(window, {QStringLiteral("EventEditMode")});
}

}
