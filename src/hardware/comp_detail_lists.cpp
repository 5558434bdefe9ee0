#include "comp_detail_lists.h"

#include "bas_changeHistory.h"
#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_listBox.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "send_keys.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hardware {

namespace {

using bas_cvFunctions::fixQuotes;
using ctl::MsgAnswer;
using ctl::MsgButtons;
using ctl::MsgDefault;
using ctl::MsgIcon;

const QString CrLf = QStringLiteral("\r\n");

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

ctl::ListControl *list(QWidget *parent, const char *name)
{
    auto *l = new ctl::ListControl(parent);
    l->setObjectName(QLatin1String(name));
    l->setMultiSelect(true);
    return l;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return layout;
}

// A double click presses the list's Edit button as its access key always has: after
// the click's own events are done, and only while the button is enabled.
void queuePress(QAbstractButton *button)
{
    QMetaObject::invokeMethod(
        button, [button] {
            if (button->isEnabled())
                button->click();
        },
        Qt::QueuedConnection);
}

}

CompDetailLists::CompDetailLists(frm_control &session, CompDetailHost &host, QWidget *window)
    : QObject(window)
    , m_session(session)
    , m_host(host)
    , m_softwarePane(new QWidget(window))
    , m_drivesAndPeripheralsPane(new QWidget(window))
    , m_ticketsPane(new QWidget(window))
    , m_drives(QStringLiteral("ComputerDisk"), QStringLiteral(" ORDER BY cdLetter"), QStringLiteral("cdLetter"))
    , m_peripherals(QStringLiteral("Peripheral"), QStringLiteral(" ORDER BY PeriphTag"), QStringLiteral("PeriphTag"))
    , m_detected(QStringLiteral("sftLicense"), QStringLiteral(" ORDER BY SftProduct"))
    , m_allocated(QStringLiteral("sftProductItem"), QStringLiteral(" ORDER BY spiTag"), QStringLiteral("spiTag"))
    , m_tickets(QStringLiteral("Event"), QStringLiteral(" ORDER BY eventDate DESC"))
{
    QWidget *pane = m_drivesAndPeripheralsPane;
    lst_compDrives = list(pane, "lst_compDrives");
    cmd_addDrive = button(pane, "cmd_addDrive", QStringLiteral("Add"));
    cmd_editDrive = button(pane, "cmd_editDrive", QStringLiteral("Edi&t"));
    cmd_deleteDrive = button(pane, "cmd_deleteDrive", QStringLiteral("Delete"));
    lst_allocatedPeripherals = list(pane, "lst_allocatedPeripherals");
    cmd_addPeripheral = button(pane, "cmd_addPeripheral", QStringLiteral("Add"));
    cmd_editPeripheral = button(pane, "cmd_editPeripheral", QStringLiteral("Edit"));
    cmd_removePeripheral = button(pane, "cmd_removePeripheral", QStringLiteral("Remove"));
    auto *drivesLayout = new QVBoxLayout(pane);
    drivesLayout->addWidget(label(pane, "lbl_diskDrives", QStringLiteral("Disk Drives")));
    drivesLayout->addWidget(lst_compDrives, 1);
    drivesLayout->addLayout(row({cmd_addDrive, cmd_editDrive, cmd_deleteDrive}));
    drivesLayout->addWidget(label(pane, "lbl_allocatedPeripherals", QStringLiteral("Allocated Peripherals")));
    drivesLayout->addWidget(lst_allocatedPeripherals, 1);
    drivesLayout->addLayout(row({cmd_addPeripheral, cmd_editPeripheral, cmd_removePeripheral}));

    pane = m_softwarePane;
    opt_sftDetected = new QRadioButton(QStringLiteral("Software detected on this computer"), pane);
    opt_sftDetected->setObjectName(QStringLiteral("opt_sftDetected"));
    opt_sftDetected->setChecked(true);
    opt_sftAllocated = new QRadioButton(QStringLiteral("Software licenses allocated to this computer"), pane);
    opt_sftAllocated->setObjectName(QStringLiteral("opt_sftAllocated"));
    lst_compSoftware = list(pane, "lst_compSoftware");
    cmd_sftAdd = button(pane, "cmd_sftAdd", QStringLiteral("Allocate Software Licenses to this Computer"));
    cmd_sftDelete = button(pane, "cmd_sftDelete", QStringLiteral("Delete"));
    cmd_sftAdd->setEnabled(false);
    cmd_sftDelete->setEnabled(false);
    auto *softwareLayout = new QVBoxLayout(pane);
    softwareLayout->addLayout(row({opt_sftDetected, opt_sftAllocated}));
    softwareLayout->addWidget(lst_compSoftware, 1);
    softwareLayout->addLayout(row({cmd_sftAdd, cmd_sftDelete}));

    pane = m_ticketsPane;
    lst_problemHistory = list(pane, "lst_problemHistory");
    // Run by its access key Alt+M and by a double click on the tickets; not drawn.
    cmd_editTicket = button(pane, "cmd_editTicket", QStringLiteral("c&md_editTicket"));
    ctl::pressOnlyByAccessKey(*cmd_editTicket, *window);
    auto *ticketsLayout = new QVBoxLayout(pane);
    ticketsLayout->addWidget(label(pane, "lbl_problemHistory", QStringLiteral("Ticket History")));
    ticketsLayout->addWidget(lst_problemHistory, 1);

    wireList(lst_compDrives, {3, [this]() -> View & { return m_drives; }, true, [this] { fill_list_compDrives(); },
                              [this] { cmd_deleteDrive_Click(); }, cmd_editDrive});
    wireList(lst_allocatedPeripherals,
             {3, [this]() -> View & { return m_peripherals; }, true, [this] { fill_list_compPeripherals(); },
              [this] { cmd_removePeripheral_Click(); }, cmd_editPeripheral});
    // The Delete key removes allocations only where the list shows them.
    wireList(lst_compSoftware, {2, [this]() -> View & { return softwareView(); }, true, [this] { fill_list_compSoftware(); },
                                [this] {
                                    if (allocatedShown())
                                        cmd_sftDelete_Click();
                                },
                                nullptr});
    wireList(lst_problemHistory, {-1, [this]() -> View & { return m_tickets; }, false, [this] { fill_list_compTickets(); },
                                  nullptr, cmd_editTicket});

    connect(opt_sftDetected, &QRadioButton::clicked, this, [this] { fill_list_compSoftware(); });
    connect(opt_sftAllocated, &QRadioButton::clicked, this, [this] { fill_list_compSoftware(); });
    connect(cmd_addDrive, &QPushButton::clicked, this, &CompDetailLists::cmd_addDrive_Click);
    connect(cmd_editDrive, &QPushButton::clicked, this, &CompDetailLists::cmd_editDrive_Click);
    connect(cmd_deleteDrive, &QPushButton::clicked, this, &CompDetailLists::cmd_deleteDrive_Click);
    connect(cmd_addPeripheral, &QPushButton::clicked, this, &CompDetailLists::cmd_addPeripheral_Click);
    connect(cmd_editPeripheral, &QPushButton::clicked, this, &CompDetailLists::cmd_editPeripheral_Click);
    connect(cmd_removePeripheral, &QPushButton::clicked, this, &CompDetailLists::cmd_removePeripheral_Click);
    connect(cmd_sftAdd, &QPushButton::clicked, this, &CompDetailLists::cmd_sftAdd_Click);
    connect(cmd_sftDelete, &QPushButton::clicked, this, &CompDetailLists::cmd_sftDelete_Click);
    connect(cmd_editTicket, &QPushButton::clicked, this, &CompDetailLists::cmd_editTicket_Click);
}

CompDetailLists::~CompDetailLists() = default;

void CompDetailLists::wireList(ctl::ListControl *list, const ListEvents &events)
{
    if (events.page >= 0) {
        m_pageOfList.insert(list, events.page);
        list->installEventFilter(this);
    }
    connect(list, &ctl::ListControl::headerClicked, this, [this, list, events](int column) {
        View &view = events.view();
        view.sort = bas_listBox::sortByColumn(m_session, list->columnTitle(column), view.sortTable, view.sort);
        view.topIndex = 0;
        events.refill();
    });
    connect(list, &ctl::ListControl::keyTyped, this, [list, events](int key, int shift) {
        int top = 0;
        int index = 0;
        View &view = events.view();
        bas_listBox::listKeySearch(key, shift, *list, events.keepsRows ? view.topIndex : top,
                                   events.keepsRows ? view.listIndex : index);
    });
    connect(list, &ctl::ListControl::selectionMoved, this, [list, events](int row) {
        if (!events.keepsRows)
            return;
        View &view = events.view();
        view.listIndex = row;
        view.topIndex = list->topRow();
    });
    if (events.deleteKey) {
        connect(list, &ctl::ListControl::keyDown, this, [list, events](int key, int) {
            if (key == 46 && list->selectedRow() != -1)
                events.deleteKey();
        });
    }
    if (events.editButton) {
        connect(list, &ctl::ListControl::rowDoubleClicked, this, [events](int row) {
            if (row != -1)
                queuePress(events.editButton);
        });
    }
}

// A list on a page that is not shown passes its focus on, as Tab would.
bool CompDetailLists::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const auto page = m_pageOfList.constFind(watched);
        if (page != m_pageOfList.cend() && m_host.currentPage() != *page)
            ctl::sendTab(false, false);
    }
    return QObject::eventFilter(watched, event);
}

CompDetailLists::View &CompDetailLists::softwareView()
{
    return allocatedShown() ? m_allocated : m_detected;
}

bool CompDetailLists::allocatedShown() const
{
    return opt_sftAllocated->isChecked();
}

QString CompDetailLists::quotedTag() const
{
    return fixQuotes(m_host.compTag());
}

void CompDetailLists::fillView(ctl::ListControl &list, View &view, const QString &table, const QString &where,
                               const QString &extra)
{
    if (view.sort.isEmpty())
        view.sort = view.defaultSort;
    QString sql;
    bas_listBox::loadListBox(m_session, list, table, where,
                             bas_listBox::orderForEngine(m_session, view.sort, view.keyField, table), sql, extra);
}

void CompDetailLists::fill_list_compDrives()
{
    fillView(*lst_compDrives, m_drives, QStringLiteral("ComputerDisk"),
             QStringLiteral("WHERE (cdCompTag = '") + quotedTag() + QStringLiteral("')"));
    bas_listBox::restoreListIndex(*lst_compDrives, m_drives.listIndex);
    lst_compDrives->setTopRow(m_drives.topIndex);
}

void CompDetailLists::fill_list_compPeripherals()
{
    fillView(*lst_allocatedPeripherals, m_peripherals, QStringLiteral("Peripheral"),
             QStringLiteral("WHERE (PeriphCompTag = '") + quotedTag() + QStringLiteral("')"));
    bas_listBox::restoreListIndex(*lst_allocatedPeripherals, m_peripherals.listIndex);
}

void CompDetailLists::fill_list_compSoftware()
{
    if (allocatedShown()) {
        fillView(*lst_compSoftware, m_allocated, QStringLiteral("SftProductItem"),
                 QStringLiteral("WHERE (CompTagA = '") + quotedTag() + QStringLiteral("')"),
                 QStringLiteral(" INNER JOIN spiAllocated ON SftProductItem.spiTag = spiAllocated.spiTagA "));
        cmd_sftAdd->setEnabled(true);
        cmd_sftDelete->setEnabled(true);
        return;
    }
    fillView(*lst_compSoftware, m_detected, QStringLiteral("SftLicense"),
             QStringLiteral("WHERE (CompTag = '") + quotedTag() + QStringLiteral("')"));
    try {
        colourFlaggedSoftware();
    } catch (const db::Error &e) {
        // The rows loaded stay, and the buttons keep the state they had.
        showError(e);
        return;
    }
    bas_listBox::restoreListIndex(*lst_compSoftware, m_detected.listIndex);
    lst_compSoftware->setTopRow(m_detected.topIndex);
    cmd_sftAdd->setEnabled(false);
    cmd_sftDelete->setEnabled(false);
}

// Detected programs whose signature is flagged are shown in the site's flag colour.
// The signature key is read from the list's own sftEXE column: when the user's
// settings hide that column there is nothing to look up, and no row is coloured.
void CompDetailLists::colourFlaggedSoftware()
{
    int exeColumn = 0;
    {
        // The loader makes one list column per shown settings row of the table, in
        // the same order, so the position among them is the column's number.
        db::Recordset &columns = m_session.listColumnsRs;
        db::FilterGuard unfiltered(columns);
        columns.setFilter(QStringLiteral("lcTable='SftLicense' And lcUserID='") + fixQuotes(m_session.state.txt_userID)
                          + QStringLiteral("' And lcOrder < 999"));
        for (int position = 1; !columns.eof(); columns.moveNext(), ++position) {
            if (columns.value(QStringLiteral("lcField")).toString().compare(QLatin1String("sftEXE"), Qt::CaseInsensitive) == 0) {
                exeColumn = position;
                break;
            }
        }
    }
    if (exeColumn == 0 || lst_compSoftware->rowCount() == 0)
        return;

    openDetectableSoftware(m_session);
    db::Recordset &signatures = m_session.detectableSoftwareRs;
    const long flagColour = m_session.state.txt_sftFlag.toLong();
    db::FilterGuard unfiltered(signatures);
    for (int r = 0; r < lst_compSoftware->rowCount(); ++r) {
        signatures.setFilter(QStringLiteral("dsEXE =  '") + fixQuotes(lst_compSoftware->cellText(r, exeColumn))
                             + QLatin1Char('\''));
        if (!signatures.eof() && signatures.value(QStringLiteral("dsFlag")).toBool())
            lst_compSoftware->setRowColour(r, flagColour);
    }
}

void CompDetailLists::fill_list_compTickets()
{
    fillView(*lst_problemHistory, m_tickets, QStringLiteral("event"),
             QStringLiteral("WHERE (EventCompTag = '") + quotedTag() + QStringLiteral("')"));
}

void CompDetailLists::resetSoftwareView()
{
    opt_sftDetected->setChecked(true);
}

QString CompDetailLists::currentKey(ctl::ListControl &list, bool withIcon)
{
    const QString key = list.cellText(list.selectedRow(), 1);
    if (key.isEmpty())
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."), MsgButtons::OkOnly,
                                      withIcon ? MsgIcon::Information : MsgIcon::None);
    return key;
}

void CompDetailLists::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  MsgButtons::OkOnly, MsgIcon::Exclamation);
}

// The drive and peripheral windows find the computer by its tag in the database, so
// the row is stored before they open; the window refuses, and says why, when its tag
// was changed and the change cannot be carried to the rows that refer to it. After a
// refusal or a failure the tag has the focus.
void CompDetailLists::openWithComputerStored(const std::function<void()> &open)
{
    try {
        if (!m_host.storeBeforeChildWindow()) {
            m_host.focusTag();
            return;
        }
        open();
    } catch (const db::Error &e) {
        showError(e);
        m_host.focusTag();
    }
}

// Runs the statements of a command on every selected row, first to last, once the
// user has agreed, then refills the list. The rows are handled one at a time, with
// no transaction around them all: a failure stops the loop, the rows before stay
// done, and the list is left as it was, with the focus back on the command's button.
void CompDetailLists::actOnSelectedRows(ctl::ListControl &list, QPushButton *command, const QString &question,
                                        const std::function<void(const QString &key)> &act,
                                        const std::function<void()> &refill)
{
    if (currentKey(list, false).isEmpty())
        return;
    if (m_session.ctx.messages.msgBox(question, MsgButtons::YesNo, MsgIcon::Question, MsgDefault::Button1)
        != MsgAnswer::Yes)
        return;
    try {
        {
            ctl::WaitCursor wait;
            for (const int r : list.selectedRows())
                act(list.cellText(r, 1));
        }
        refill();
    } catch (const db::Error &e) {
        showError(e);
        command->setFocus();
    }
}

// The drive dialog is modal: no hourglass is held while it is open, as it would
// stand over the user's typing.
void CompDetailLists::cmd_addDrive_Click()
{
    openWithComputerStored(
        [this] { m_session.openWindow(QStringLiteral("frm_ComputerDiskDetail"), {QStringLiteral("AddMode")}); });
}

void CompDetailLists::cmd_editDrive_Click()
{
    if (currentKey(*lst_compDrives, true).isEmpty())
        return;
    openWithComputerStored(
        [this] { m_session.openWindow(QStringLiteral("frm_ComputerDiskDetail"), {QStringLiteral("EditMode")}); });
}

void CompDetailLists::cmd_deleteDrive_Click()
{
    const QString tag = quotedTag();
    actOnSelectedRows(
        *lst_compDrives, cmd_deleteDrive, QStringLiteral("Are you sure you wish to delete the selected item(s)?"),
        [this, &tag](const QString &letter) {
            long long deleted = 0;
            m_session.dbConn.execute(QStringLiteral("DELETE FROM ComputerDisk WHERE (cdCompTag = '") + tag
                                         + QStringLiteral("' and cdLetter = '") + fixQuotes(letter) + QStringLiteral("');"),
                                     &deleted);
            // A drive another workstation deleted meanwhile is not logged twice.
            if (deleted > 0)
                m_host.appendPendingHistory(QStringLiteral("Removed Computer Disk Drive ") + letter + CrLf);
        },
        [this] { fill_list_compDrives(); });
}

void CompDetailLists::cmd_addPeripheral_Click()
{
    openWithComputerStored([this] {
        // The picker reads the computer when it opens, so an open one starts afresh.
        if (QWidget *open = ctl::findForm(QStringLiteral("frm_periphList")))
            open->close();
        m_session.openWindow(QStringLiteral("frm_periphList"), {QStringLiteral("allocate")});
        fill_list_compPeripherals();
    });
}

void CompDetailLists::cmd_editPeripheral_Click()
{
    if (currentKey(*lst_allocatedPeripherals, true).isEmpty())
        return;
    openWithComputerStored([this] {
        if (!bas_cvFunctions::show_form_ok(m_session, QStringLiteral("frm_periphDetail")))
            return;
        m_session.openWindow(QStringLiteral("frm_periphDetail"), {QStringLiteral("FromCompDetail")});
        fill_list_compPeripherals();
    });
}

// Detaching a peripheral from this computer queues a line for the computer and
// appends a block to the peripheral's own history, joined straight to what is
// stored. Both belong to the detach: one that another workstation has detached
// meanwhile, or attached elsewhere, stays where it is and neither history is
// touched. The block is written in the detach's transaction, so a peripheral is
// never detached without it.
void CompDetailLists::cmd_removePeripheral_Click()
{
    const QString tag = quotedTag();
    actOnSelectedRows(
        *lst_allocatedPeripherals, cmd_removePeripheral,
        QStringLiteral("Are you sure you wish to remove the selected item(s)?"),
        [this, &tag](const QString &periphTag) {
            db::Transaction transaction(m_session.dbConn);
            long long detached = 0;
            m_session.dbConn.execute(QStringLiteral("UPDATE Peripheral SET PeriphCompTag = Null WHERE (PeriphTag = '")
                                         + fixQuotes(periphTag) + QStringLiteral("' and PeriphCompTag = '") + tag
                                         + QStringLiteral("');"),
                                     &detached);
            if (detached == 0)
                return;
            const QString block = bas_changeHistory::header(QDateTime::currentDateTime(), m_session.state.txt_userID)
                                  + QStringLiteral("Peripheral Removed from Computer Tagged ") + m_host.compTag() + CrLf;
            m_session.dbConn.execute(QStringLiteral("UPDATE Peripheral SET PeriphHistory = ")
                                     + db::Dialect::joinTexts({QStringLiteral("PeriphHistory"),
                                                               QLatin1Char('\'') + fixQuotes(block) + QLatin1Char('\'')})
                                     + QStringLiteral(" WHERE (PeriphTag = '") + fixQuotes(periphTag)
                                     + QStringLiteral("')"));
            transaction.commit();
            m_host.appendPendingHistory(QStringLiteral("Removed Peripheral Tagged ") + periphTag + CrLf);
        },
        [this] { fill_list_compPeripherals(); });
}

void CompDetailLists::cmd_sftAdd_Click()
{
    try {
        m_session.openWindow(QStringLiteral("frm_allocateSft"));
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Allocations are removed without a line in the computer's history.
void CompDetailLists::cmd_sftDelete_Click()
{
    const QString tag = quotedTag();
    actOnSelectedRows(
        *lst_compSoftware, cmd_sftDelete, QStringLiteral("Are you sure you wish to remove the selected item(s)?"),
        [this, &tag](const QString &spiTag) {
            m_session.dbConn.execute(QStringLiteral("DELETE FROM spiAllocated WHERE (compTagA = '") + tag
                                     + QStringLiteral("' and spiTagA = '") + fixQuotes(spiTag) + QStringLiteral("')"));
        },
        [this] { fill_list_compSoftware(); });
}

// Only technicians open tickets from here; for anybody else the command is silent.
void CompDetailLists::cmd_editTicket_Click()
{
    if (!SessionState::flag(m_session.state.chk_tech))
        return;
    // The double click that pressed the button ends first.
    QCoreApplication::processEvents();
    if (currentKey(*lst_problemHistory, false).isEmpty())
        return;
    try {
        ctl::WaitCursor wait;
        if (bas_cvFunctions::show_form_ok(m_session, QStringLiteral("frm_helpDeskDetail")))
            m_session.openWindow(QStringLiteral("frm_helpDeskDetail"), {QStringLiteral("EditModeComp")});
    } catch (const db::Error &e) {
        showError(e);
    }
}

}
