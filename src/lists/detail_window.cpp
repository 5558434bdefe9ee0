/*
 * Carries a one-row record window from opening to unload, with the shared button handlers and
 * prompts that the derived windows call. An opening runs openRow, whose load callback normally
 * binds the row, then showOpened. Cancel, and the key press that asks to close, go through unload
 * into closeEvent, where the teardown is done once per opening. Two flags steer this: m_loaded
 * says there is something to tear down, and m_unloading says the close needs no question. Database
 * errors caught here end in a message box, and the return value or the focus tells the user's next
 * step.
 */
#include "detail_window.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_numbers.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "record_controls.h"
#include "session_state.h"
#include "waiting.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

namespace lists {

DetailWindow::DetailWindow(frm_control &session, const QString &dataControlName, bool frameDeletedOnClose,
                           QWidget *parent)
    : ctl::RecordWindow(session.sharedConnections(), dataControlName, parent), m_session(session),
      m_frameDeletedOnClose(frameDeletedOnClose)
{
}

DetailWindow::~DetailWindow() = default;

// Must run before setEditing, which uses the buttons made here. The besideHelp callback runs while
// cmd_add, cmd_close and cmd_cancel are not yet made, so it must not touch them. Only Help and
// Cancel are connected; the clicks of the other two are left to the derived window.
QHBoxLayout *DetailWindow::makeButtonRow(int helpTopic, const QString &closeCaption,
                                         const std::function<void(QHBoxLayout &)> &besideHelp)
{
    auto *row = new QHBoxLayout;
    cmd_help = ctl::pictureButton(this, QStringLiteral("cmd_help"), QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    row->addWidget(cmd_help);
    // Made in this order, so that Tab passes from Help to what stands beside it.
    if (besideHelp)
        besideHelp(*row);
    row->addStretch();
    cmd_add = ctl::button(this, QStringLiteral("cmd_add"), QStringLiteral("Add"));
    cmd_close = ctl::button(this, QStringLiteral("cmd_close"), closeCaption);
    cmd_cancel = ctl::button(this, QStringLiteral("cmd_cancel"), QStringLiteral("Cancel"));
    for (QPushButton *b : {cmd_add, cmd_close, cmd_cancel})
        row->addWidget(b);
    setCausesValidation(cmd_cancel, false);
    connect(cmd_cancel, &QPushButton::clicked, this, &DetailWindow::cmd_cancel_Click);
    // helpTopic is captured by value because the click comes long after this call has returned.
    connect(cmd_help, &QToolButton::clicked, this, [this, helpTopic] { m_session.ctx.help.showTopic(helpTopic); });
    return row;
}

bool DetailWindow::openRow(const QString &windowName, const std::function<bool()> &load)
{
    ctl::WaitCursor wait;
    // Taken before the window is placed, since it decides at the end how a failed opening is
    // undone.
    const bool shown = isVisible();
    bool loaded = false;
    try {
        // Opened again on another row: the caller has asked about the change.
        discardPendingEdit();
        setObjectName(windowName);
        // Set before the load, so that a failure in a window already on screen passes through the
        // full teardown in closeEvent.
        m_loaded = true;
        placeInWorkspace(m_session, *this, m_frame, m_frameDeletedOnClose);
        bas_cvSQL::loadFormLayout(m_session, *this);
        loaded = load();
    } catch (const db::Error &e) {
        showError(e);
    }
    // A false from load arrives here without a message box, so load must have told the user
    // itself. Exceptions other than db::Error are not caught.
    if (loaded)
        return true;
    if (shown) {
        unload();
        return false;
    }
    // The window was not shown: it goes, with the frame made for it.
    m_loaded = false;
    // deleteLater only takes effect once control is back in the event loop; until then the window
    // must not be found under its name.
    setObjectName(QString());
    if (m_frame)
        m_frame->deleteLater();
    else
        deleteLater();
    return false;
}

void DetailWindow::showOpened(QWidget *focus)
{
    showInWorkspace(m_session, *this, m_frame, m_frameDeletedOnClose);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// The connection and the source are set first because refresh reads with them. A db::Error is not
// caught here; within openRow's load it reaches the handler there.
void DetailWindow::bindRow(const QString &recordSource)
{
    db::DataControl &data = dataControl();
    data.setConnectionString(m_session.dbConn.connectionString());
    data.setRecordSource(recordSource);
    data.refresh();
}

// Overwrites the caption that makeButtonRow was given.
void DetailWindow::setEditing(bool editing)
{
    cmd_close->setText(editing ? QStringLiteral("Change/Close") : QStringLiteral("Add/Close"));
    cmd_add->setVisible(!editing);
}

void DetailWindow::cmd_cancel_Click()
{
    discardPendingEdit();
    unload();
}

// The flag is reset after the close, so the window has to outlive closeInWorkspace; its deletion
// must be deferred, not immediate.
void DetailWindow::unload()
{
    m_unloading = true;
    closeInWorkspace(*this, m_frame);
    m_unloading = false;
}

void DetailWindow::closeEvent(QCloseEvent *event)
{
    if (m_loaded) {
        // The close box asks as Esc does while the row holds changes.
        if (!m_unloading && !bas_cvFunctions::closeConfirmed(m_session, *this)) {
            event->ignore();
            return;
        }
        // Cleared before the teardown, so a second close event skips it and goes straight to the
        // base class.
        m_loaded = false;
        // What was not saved is dropped with the window.
        discardPendingEdit();
        bas_cvSQL::saveFormLayout(m_session, *this);
        // Unloaded: the window answers to its name no more.
        setObjectName(QString());
        // By now isLoaded() is false, the edit is dropped and the object name is empty, so an
        // override must not rely on them.
        unloaded();
    }
    ctl::RecordWindow::closeEvent(event);
}

// Cancel closes without asking, so any question about unsaved changes has to be settled inside
// detailKeyPress. The key is zeroed first to mark it as used up.
void DetailWindow::previewKeyPress(int &keyAscii, const QKeyEvent &)
{
    if (bas_cvFunctions::detailKeyPress(m_session, keyAscii, &dataControl()) == QLatin1String("close")) {
        keyAscii = 0;
        cmd_cancel_Click();
    }
}

void DetailWindow::showError(const db::Error &e)
{
    m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                  ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

void DetailWindow::saveRefused(const db::Error &e)
{
    if (bas_cvFunctions::cancelAfterSaveError(m_session, e))
        cmd_cancel_Click();
    else
        backToKey();
}

void DetailWindow::addRefused(const db::Error &e)
{
    showError(e);
    backToKey();
}

// The list is refilled before the new row is started, so the stored record is listed even when
// addNew fails.
bool DetailWindow::startNextRow()
{
    refillListWindow();
    try {
        dataControl().recordset().addNew();
    } catch (const db::Error &e) {
        showError(e);
        return false;
    }
    return true;
}

// The label's text is used as it stands: "Name" gives "Name is a required field.", and a colon or
// mnemonic ampersand in it would show too.
QString DetailWindow::requiredMessage(const QLabel &label)
{
    return label.text() + QStringLiteral(" is a required field.");
}

// Both sides are checked because box and row can differ: a box just cleared fails even if the row
// still holds "A12", and typed text fails while the row's value is Null. Nothing is trimmed, so a
// single space passes.
bool DetailWindow::fieldGiven(const QString &column, const QString &shown, QWidget &box, const QString &message)
{
    const QVariant value = dataControl().recordset().value(column);
    if (!shown.isEmpty() && !db::isNull(value) && !value.toString().isEmpty())
        return true;
    m_session.ctx.messages.msgBox(message, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    box.setFocus(Qt::OtherFocusReason);
    return false;
}

bool DetailWindow::fieldGiven(const QString &column, QLineEdit &box, const QLabel &label)
{
    return fieldGiven(column, box.text(), box, requiredMessage(label));
}

// When finding the suggestion fails, the row's field is left untouched.
void DetailWindow::suggestKey(const QString &tableWord, const QString &column)
{
    try {
        dataControl().recordset().field(column).setValue(bas_cvSQL::suggestTagNumber(m_session, tableWord, column));
    } catch (const db::Error &e) {
        showError(e);
    }
}

// Without a current row there is no field to check, so the button then does nothing.
void DetailWindow::spellCheckNote(QWidget &box, const QString &column)
{
    db::Recordset &rs = dataControl().recordset();
    if (rs.isOpen() && !rs.eof())
        bas_cvFunctions::spellCheckField(m_session, box, rs.field(column));
}

void DetailWindow::showUserCard(const QString &user, const QLabel &label)
{
    if (user.isEmpty()) {
        m_session.ctx.messages.msgBox(QStringLiteral("No ") + label.text() + QStringLiteral(" was selected!"),
                                      ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    m_session.openWindow(QStringLiteral("frm_userSnapshot"), {user});
}

// Only the mode is passed on, not the order's key.
void DetailWindow::openPurchaseOrder(const QString &mode)
{
    ctl::WaitCursor wait;
    if (bas_cvFunctions::show_form_ok(m_session, QStringLiteral("frm_poDetail")))
        m_session.openWindow(QStringLiteral("frm_poDetail"), {mode});
}

void DetailWindow::openHistoryTicket(const ctl::ListControl &list, const QString &mode)
{
    if (!SessionState::flag(m_session.state.chk_tech))
        return;
    // An empty second cell counts as no selection, even on a selected row. The list serves only
    // this test; the ticket's key is not passed to the window opened.
    if (list.cellText(list.selectedRow(), 1).isEmpty()) {
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."));
        return;
    }
    ctl::WaitCursor wait;
    if (bas_cvFunctions::show_form_ok(m_session, QStringLiteral("frm_helpDeskDetail")))
        m_session.openWindow(QStringLiteral("frm_helpDeskDetail"), {mode});
}

}
