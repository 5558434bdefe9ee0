/*
 * Shows the active or the inactive values of one lookup table and lets the user add, edit, delete
 * or deactivate them. The table name given to ShowMe doubles as the name of the value column, and
 * with "Active" appended it names the flag column; the SQL is built from that. Changes to the
 * data, the sort order or the Active choice lead to ListBoxSource, which queries again and puts
 * back the remembered position. Adding and editing are left to frm_genericDetail, while deleting
 * and deactivating run directly on the session's connection.
 */
#include "frm_genericList.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bas_listBox.h"
#include "error.h"
#include "frm_control.h"
#include "frm_genericDetail.h"
#include "list_control.h"
#include "lookup_tables.h"
#include "message_service.h"
#include "waiting.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The wording matches the branches of cmd_delete_Click: Yes deletes, No only deactivates, and
// Cancel does neither. Change them together.
const QString DeleteQuestion = QStringLiteral(
    "Are you sure you want to Delete?\r\n\r\n"
    "Deleting the item(s) will set this field to Null in related Records.  Deactivating the item will remove it from the "
    "list of choices while preserving the values in the related table(s).\r\n\r\n"
    "Select 'No' to only deactivate the selected item(s).  Press 'Yes' to Delete the item(s)");

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter belongs to the list (it edits the current value); no button takes it.
    b->setAutoDefault(false);
    return b;
}

}

frm_genericList::frm_genericList(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("frm_genericList"));
    opt_active = new QRadioButton(QStringLiteral("Active"), this);
    opt_active->setObjectName(QStringLiteral("opt_active"));
    opt_active->setChecked(true);
    Option1 = new QRadioButton(QStringLiteral("Inactive"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    ctList1 = new ctl::ListControl(this);
    ctList1->setObjectName(QStringLiteral("ctList1"));
    // Deleting and deactivating work on all selected rows, while editing takes the current row
    // alone.
    ctList1->setMultiSelect(true);
    ctList1->setMinimumSize(320, 240);
    cmd_add = button(this, "cmd_add", QStringLiteral("&Add"));
    cmd_edit = button(this, "cmd_edit", QStringLiteral("&Edit"));
    cmd_delete = button(this, "cmd_delete", QStringLiteral("&Delete"));
    cmd_close = button(this, "cmd_close", QStringLiteral("&Close"));

    auto *options = new QHBoxLayout;
    options->addWidget(opt_active);
    options->addWidget(Option1);
    options->addStretch();
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmd_add);
    buttons->addWidget(cmd_edit);
    buttons->addWidget(cmd_delete);
    buttons->addStretch();
    buttons->addWidget(cmd_close);
    auto *body = new QHBoxLayout;
    body->addWidget(ctList1, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addLayout(body, 1);

    // clicked, unlike toggled, is not raised by setChecked, so the list is reloaded only for a
    // user's click, and once instead of once for each of the two buttons.
    connect(opt_active, &QRadioButton::clicked, this, [this] { ListBoxSource(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { ListBoxSource(); });
    connect(cmd_add, &QPushButton::clicked, this, &frm_genericList::cmd_add_Click);
    connect(cmd_edit, &QPushButton::clicked, this, &frm_genericList::cmd_edit_Click);
    connect(cmd_delete, &QPushButton::clicked, this, &frm_genericList::cmd_delete_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_genericList::cmd_close_Click);
    // Remembers the current and the top row at each move, so that ListBoxSource can return to them
    // after a refill.
    connect(ctList1, &ctl::ListControl::selectionMoved, this, [this](int row) {
        lastListIndex = row;
        lastTopIndex = ctList1->topRow();
    });
    // The present order goes in with the clicked title, and the answer becomes the new order. The
    // list returns to the top because the old scroll position means nothing once the rows are
    // rearranged.
    connect(ctList1, &ctl::ListControl::headerClicked, this, [this](int column) {
        listSort = bas_listBox::sortByColumn(m_session, ctList1->columnTitle(column), m_table, listSort);
        lastTopIndex = 0;
        ListBoxSource();
    });
    connect(ctList1, &ctl::ListControl::keyTyped, this, [this](int keyCode, int shift) {
        bas_listBox::listKeySearch(keyCode, shift, *ctList1, lastTopIndex, lastListIndex);
    });
    // Code 13 is Enter and edits the current value; 46 starts the delete question. Without a
    // current row both are ignored, so no "No selection" message appears for a mere key press.
    connect(ctList1, &ctl::ListControl::keyDown, this, [this](int keyCode, int) {
        if (ctList1->currentRow() == -1)
            return;
        if (keyCode == 13)
            cmd_edit_Click();
        else if (keyCode == 46)
            cmd_delete_Click();
    });
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1)
            cmd_edit_Click();
    });
}

frm_genericList::~frm_genericList() = default;

// The table name and sort order must be set before ListBoxSource can build its query, and
// pubLength is stored for the detail window to read. The list is queried here only if it has no
// rows after the layout is loaded. The call returns when the window closes.
void frm_genericList::ShowMe(const QString &myOpenArgs, const QString &myCaption, int myLength)
{
    m_table = myOpenArgs;
    m_caption = myCaption;
    pubLength = myLength;
    m_unloaded = false;
    listSort = QStringLiteral("ORDER BY ") + m_table;
    setWindowTitle(m_caption + QStringLiteral(" List"));
    bas_cvSQL::loadFormLayout(m_session, *this);
    if (ctList1->rowCount() <= 0)
        ListBoxSource();
    m_session.ctx.modals.runModal(*this);
}

// Rebuilds the list from the database with the chosen flag and order, then restores the remembered
// row and scroll position and fits the value column. An empty sort order falls back to the value
// column.
void frm_genericList::ListBoxSource()
{
    if (listSort.isEmpty())
        listSort = QStringLiteral(" ORDER BY ") + m_table;
    // True is -1 or 1, whichever back-end wrote it; a row with a Null flag is in neither list.
    const QString where = QStringLiteral("WHERE (") + m_table + QStringLiteral("Active IN(")
                          + (opt_active->isChecked() ? QStringLiteral("-1,1") : QStringLiteral("0,0")) + QStringLiteral("))");
    // For table shipVia the condition is WHERE (shipViaActive IN(-1,1)) with Active chosen and
    // WHERE (shipViaActive IN(0,0)) with Inactive; the doubled 0 means the same as a single one.
    QString sql;
    bas_listBox::loadListBox(m_session, *ctList1, m_table, where,
                             bas_listBox::orderForEngine(m_session, listSort, m_table), sql, QString());
    bas_listBox::restoreListIndex(*ctList1, lastListIndex);
    ctList1->setTopRow(lastTopIndex);
    widenValueColumn();
}

// Gives the value column the width that the second column leaves free, and never narrows it. With
// 320 in view and 60 for the second column the room is 260: a value column of 200 grows to 260,
// one of 300 stays. The sum holds only for two columns, so other lists are left alone.
void frm_genericList::widenValueColumn()
{
    if (ctList1->columnCount() != 2)
        return;
    const int room = ctList1->viewport()->width() - ctList1->storedColumnWidth(2);
    if (room > ctList1->storedColumnWidth(1))
        ctList1->setStoredColumnWidth(1, room);
}

// The layout gives the list its real width when the dialog is shown, so the fitting done by an
// earlier ListBoxSource is repeated here.
void frm_genericList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    widenValueColumn();
}

void frm_genericList::cmd_add_Click()
{
    openGenericDetail(QStringLiteral("addMode"));
}

void frm_genericList::cmd_edit_Click()
{
    openGenericDetail(QStringLiteral("EditMode"));
}

// Editing needs a value in the current row; adding does not. The detail window can live on the
// stack because its ShowMe returns only after it has closed, and it refills this list itself, so
// no reload follows here.
void frm_genericList::openGenericDetail(const QString &mode)
{
    const QString value = ctList1->cellText(ctList1->currentRow(), 1);
    if (value.isEmpty() && mode == QLatin1String("EditMode")) {
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."));
        return;
    }
    frm_genericDetail detail(m_session, *this, this);
    detail.ShowMe(mode, m_table, m_caption);
}

// The second button, No, is the default, so a hasty Enter deactivates and does not delete. A
// failure returns early and leaves the rows on screen as they were; success and Cancel both end in
// a reload.
void frm_genericList::cmd_delete_Click()
{
    if (ctList1->cellText(ctList1->currentRow(), 1).isEmpty()) {
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."), ctl::MsgButtons::OkOnly,
                                      ctl::MsgIcon::Information);
        return;
    }
    const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(DeleteQuestion, ctl::MsgButtons::YesNoCancel,
                                                                ctl::MsgIcon::Question, ctl::MsgDefault::Button2);
    const QList<int> rows = ctList1->selectedRows();
    if (answer == ctl::MsgAnswer::Yes) {
        if (!deleteValues(rows))
            return;
    } else if (answer == ctl::MsgAnswer::No) {
        if (!deactivateValues(rows))
            return;
    }
    ListBoxSource();
}

// The nulling statements run before the DELETE, so the related records have let go of a value by
// the time it is removed. With three rows and a failure on the second, the first is gone, the
// other two remain and the result is false.
bool frm_genericList::deleteValues(const QList<int> &rows)
{
    // Held in an optional so that the catch block can end the wait cursor before the message box
    // opens.
    std::optional<ctl::WaitCursor> wait(std::in_place);
    try {
        // Each value in a transaction of its own: its records lose it and it goes, or
        // neither. Values done before a failure stay done.
        for (int row : rows) {
            const QString value = ctList1->cellText(row, 1);
            db::Transaction transaction(m_session.dbConn);
            for (const QString &statement : lists::nullingStatements(m_table, value))
                m_session.dbConn.execute(statement);
            m_session.dbConn.execute(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE (") + m_table
                                     + QStringLiteral(" = '") + bas_cvFunctions::fixQuotes(value) + QStringLiteral("')"));
            transaction.commit();
        }
        return true;
    } catch (const db::Error &e) {
        wait.reset();
        showError(e.number(), e.description());
        return false;
    }
}

// Clears only the flag and leaves related records alone. There is no transaction around the loop,
// so rows done before a failure are not taken back by it; a value that is already inactive just
// gets 0 again.
bool frm_genericList::deactivateValues(const QList<int> &rows)
{
    std::optional<ctl::WaitCursor> wait(std::in_place);
    try {
        for (int row : rows)
            m_session.dbConn.execute(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + m_table
                                     + QStringLiteral("Active = 0 WHERE (") + m_table + QStringLiteral(" = '")
                                     + bas_cvFunctions::fixQuotes(ctList1->cellText(row, 1)) + QStringLiteral("')"));
        return true;
    } catch (const db::Error &e) {
        wait.reset();
        showError(e.number(), e.description());
        return false;
    }
}

// Both callers are started by the delete command, so the focus goes back to that button after the
// message.
void frm_genericList::showError(long number, const QString &description)
{
    m_session.ctx.messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description, ctl::MsgButtons::OkOnly,
                                  ctl::MsgIcon::Exclamation);
    cmd_delete->setFocus(Qt::OtherFocusReason);
}

void frm_genericList::cmd_close_Click()
{
    done(QDialog::Accepted);
}

void frm_genericList::reject()
{
    // Esc and the close box close the window as its Close button does.
    cmd_close_Click();
}

// The layout is saved before QDialog::done hides the window, and the flag keeps a second call from
// saving it again. ShowMe clears the flag for the next showing.
void frm_genericList::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        bas_cvSQL::saveFormLayout(m_session, *this);
    }
    QDialog::done(result);
}
