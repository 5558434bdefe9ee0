/*
 * Lets the logged-in user choose which columns a list shows and in what order. open yields the one
 * window, and ShowMe must follow it to name the table, place the window and fill both lists from
 * tbl_listColumns. The move and order buttons change only the two on-screen lists; nothing reaches
 * the database until Save/Close numbers the rows, writes them as one batch, reloads the session's
 * column settings and refills the open list window. In both lists a row's text is for the user and
 * its tag holds the raw field name, so the two must travel together.
 */
#include "frm_listBoxSettings.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "pictures.h"
#include "recordset.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"
#include "workspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

using bas_cvFunctions::fixQuotes;

// The pinned first displayed column, RGB(150, 150, 150) as a Windows colour number.
constexpr long PinnedColour = 150L | (150L << 8) | (150L << 16);

// Serves as the object name set in the constructor and as the key by which open finds the loaded
// window, so both must use this constant.
const QString WindowName = QStringLiteral("frm_listBoxSettings");

// Both lists are built alike, one column without a header, so that a row's text and tag can pass
// from one to the other unchanged.
ctl::ListControl *entryList(QWidget *parent, const char *name)
{
    auto *list = new ctl::ListControl(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderHidden(true);
    list->addColumn(QString(), 260, 1);
    list->setMinimumSize(220, 260);
    return list;
}

QToolButton *arrowButton(QWidget *parent, const char *name, QStyle::StandardPixmap picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(picture));
    return button;
}

void showError(frm_control &session, const db::Error &e)
{
    session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

}

frm_listBoxSettings::frm_listBoxSettings(frm_control &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(WindowName);
    // The system menu shows only what is named here: a title and a close button, with no minimise
    // or maximise.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    lbl_available = new QLabel(QStringLiteral("Available Fields"), this);
    lbl_available->setObjectName(QStringLiteral("lbl_available"));
    lbl_displayed = new QLabel(QStringLiteral("Displayed in List"), this);
    lbl_displayed->setObjectName(QStringLiteral("lbl_displayed"));
    ctList1 = entryList(this, "ctList1");
    ctList2 = entryList(this, "ctList2");
    cmd_moveIn = arrowButton(this, "cmd_moveIn", QStyle::SP_ArrowRight);
    cmd_moveOut = arrowButton(this, "cmd_moveOut", QStyle::SP_ArrowLeft);
    cmd_up = arrowButton(this, "cmd_up", QStyle::SP_ArrowUp);
    cmd_down = arrowButton(this, "cmd_down", QStyle::SP_ArrowDown);
    cmd_close = new QPushButton(QStringLiteral("Save/Close"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    cmd_help = new QPushButton(ctl::helpIcon(), QString(), this);
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(cmd_moveIn);
    moves->addWidget(cmd_moveOut);
    moves->addStretch();
    auto *order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(cmd_up);
    order->addWidget(cmd_down);
    order->addStretch();
    auto *grid = new QGridLayout;
    grid->addWidget(lbl_available, 0, 0);
    grid->addWidget(lbl_displayed, 0, 2);
    grid->addWidget(ctList1, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(ctList2, 1, 2);
    grid->addLayout(order, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmd_close);
    buttons->addWidget(cmd_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Holds the window at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The window is a plain QWidget, which unlike QDialog has no default or cancel button of its
    // own, so both are assigned through helpers.
    ctl::setDefaultButton(*this, cmd_close);
    ctl::setCancelButton(*this, cmd_cancel);

    connect(cmd_moveIn, &QToolButton::clicked, this, &frm_listBoxSettings::cmd_moveIn_Click);
    connect(cmd_moveOut, &QToolButton::clicked, this, &frm_listBoxSettings::cmd_moveOut_Click);
    connect(cmd_up, &QToolButton::clicked, this, &frm_listBoxSettings::cmd_up_Click);
    connect(cmd_down, &QToolButton::clicked, this, &frm_listBoxSettings::cmd_down_Click);
    connect(cmd_close, &QPushButton::clicked, this, &frm_listBoxSettings::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frm_listBoxSettings::cmd_cancel_Click);
    connect(cmd_help, &QPushButton::clicked, this, &frm_listBoxSettings::cmd_help_Click);
    // A double click is a shortcut for the arrow button: the handler takes the selected row, and
    // row -1, a click that hit no row, is ignored.
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1)
            cmd_moveIn_Click();
    });
    connect(ctList2, &ctl::ListControl::rowDoubleClicked, this, [this](int row) {
        if (row != -1)
            cmd_moveOut_Click();
    });
}

frm_listBoxSettings::~frm_listBoxSettings() = default;

// Finds the loaded window by its object name or creates one without a parent that deletes itself
// on closing. It does not show the window, and a new one has no table yet, so the caller goes on
// to ShowMe.
frm_listBoxSettings &frm_listBoxSettings::open(frm_control &session)
{
    if (auto *loaded = qobject_cast<frm_listBoxSettings *>(ctl::findForm(WindowName)))
        return *loaded;
    auto *window = new frm_listBoxSettings(session);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return *window;
}

void frm_listBoxSettings::ShowMe(const QString &myOpenArgs)
{
    // A new window has an empty m_table, so its first call goes on to fill the lists even if the
    // name passed were empty.
    if (!m_table.isEmpty() && m_table.compare(myOpenArgs, Qt::CaseInsensitive) == 0) {
        lists::showInWorkspace(m_session, *this, m_frame, true);
        return;
    }
    // The window is placed and its saved layout applied before it is shown, so that it does not
    // appear first in one state and then change.
    lists::placeInWorkspace(m_session, *this, m_frame, true);
    bas_cvSQL::loadFormLayout(m_session, *this);
    m_table = myOpenArgs;
    setWindowTitle(m_table + QStringLiteral(" List Settings"));
    // Shown first, so that the window is there while its lists fill.
    lists::showInWorkspace(m_session, *this, m_frame, true);
    // The window may still hold another table's fields, and fill only appends, so both lists are
    // emptied first.
    ctList1->removeAllRows();
    ctList2->removeAllRows();
    fill();
}

// Sorts the user's column rows into the two lists by their stored order. On a database error the
// message is shown and the lists keep the rows added up to then.
void frm_listBoxSettings::fill()
{
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        // The inner join supplies each field's caption, so a column setting without a matching
        // translation row appears in neither list. Ordering by lcOrder first puts the displayed
        // columns in their stored sequence; the fields that share 999 fall back to caption order.
        rs.open(QStringLiteral("SELECT tbl_translation.ttTranslation, tbl_listColumns.lcTable, tbl_listColumns.lcField, "
                               "tbl_listColumns.lcUserID, tbl_listColumns.lcOrder, tbl_listColumns.lcWidth, * "
                               "FROM tbl_translation INNER JOIN tbl_listColumns ON (tbl_translation.ttField = "
                               "tbl_listColumns.lcField) AND (tbl_translation.ttTable = tbl_listColumns.lcTable) "
                               "WHERE (((tbl_listColumns.lcUserID) = '%1' AND (tbl_listColumns.lcTable='%2'))) "
                               "ORDER BY tbl_listColumns.lcOrder, tbl_translation.ttTranslation")
                    .arg(fixQuotes(m_session.state.txt_userID), fixQuotes(m_table)),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            const QString field = rs.value(QStringLiteral("lcField")).toString();
            // The caption is followed by the field name in brackets, so two fields with the same
            // caption can still be told apart.
            const QString text = rs.value(QStringLiteral("ttTranslation")).toString() + QStringLiteral(" (")
                                 + rs.value(QStringLiteral("ttField")).toString() + QLatin1Char(')');
            // 999 marks a field that is not displayed. Fields with orders 1, 2 and 999 therefore
            // put two rows in ctList2 and one in ctList1.
            ctl::ListControl *list = rs.value(QStringLiteral("lcOrder")).toInt() < 999 ? ctList2 : ctList1;
            list->setRowTag(list->addRow(text), field);
        }
        ctList2->setRowColour(0, PinnedColour);
    } catch (const db::Error &e) {
        showError(m_session, e);
    }
}

// Appends the selected field below the displayed ones, so it is saved as the last column unless it
// is moved up.
void frm_listBoxSettings::cmd_moveIn_Click()
{
    const int selected = ctList1->selectedRow();
    if (selected < 0)
        return;
    // Text and tag are copied before the removal, since afterwards the same index means the next
    // row.
    ctList2->setRowTag(ctList2->addRow(ctList1->rowText(selected)), ctList1->rowTag(selected));
    ctList1->removeRow(selected);
    ctList1->setFocus(Qt::OtherFocusReason);
    // Selecting the same index picks the row that moved up into the gap, so repeated clicks move
    // one field after another.
    ctList1->setSelectedRow(selected);
}

// Appends the field at the end of the available ones; it returns to caption order only when the
// lists are next filled from saved settings.
void frm_listBoxSettings::cmd_moveOut_Click()
{
    // The first displayed column is the record's key and stays.
    const int selected = ctList2->selectedRow();
    // Covers both no selection (-1) and the key column in row 0.
    if (selected < 1)
        return;
    ctList1->setRowTag(ctList1->addRow(ctList2->rowText(selected)), ctList2->rowTag(selected));
    ctList2->removeRow(selected);
    ctList2->setFocus(Qt::OtherFocusReason);
    ctList2->setSelectedRow(selected);
}

// Swaps the contents of two rows instead of moving the rows, so row colours stay where they are.
// The callers keep both indexes in range and never pass row 0.
void frm_listBoxSettings::exchange(int row, int other)
{
    // Texts and tags change places; the grey stays with the first row.
    const QString text = ctList2->rowText(row);
    const QString tag = ctList2->rowTag(row);
    ctList2->setRowText(row, ctList2->rowText(other));
    ctList2->setRowTag(row, ctList2->rowTag(other));
    ctList2->setRowText(other, text);
    ctList2->setRowTag(other, tag);
}

void frm_listBoxSettings::cmd_up_Click()
{
    const int selected = ctList2->selectedRow();
    // Row 1 cannot rise because it would displace the key in row 0; the first row that can move is
    // 2, which changes places with 1.
    if (selected < 2)
        return;
    exchange(selected, selected - 1);
    ctList2->setSelectedRow(selected - 1);
}

void frm_listBoxSettings::cmd_down_Click()
{
    const int selected = ctList2->selectedRow();
    // Nothing selected, the key column and the last row have nowhere to go. With four rows, only
    // rows 1 and 2 can move down.
    if (selected < 1 || selected + 1 == ctList2->rowCount())
        return;
    exchange(selected, selected + 1);
    ctList2->setSelectedRow(selected + 1);
}

// Writes the order of both lists in one batch, then brings the session and the open list up to
// date before the window closes.
void frm_listBoxSettings::cmd_close_Click()
{
    std::optional<ctl::WaitCursor> wait;
    // Held in an optional so the wait cursor can be ended early, before the list is refilled or a
    // message box opens.
    wait.emplace();
    db::Recordset rs;
    try {
        bas_cvFunctions::setCacheSize(rs);
        // Batch updating needs a client-side cursor: the changes collect in the recordset until
        // updateBatch sends them.
        rs.setCursorLocation(db::adUseClient);
        rs.open(QStringLiteral("SELECT * FROM tbl_listColumns WHERE (lcUserID = '%1' AND lcTable='%2')")
                    .arg(fixQuotes(m_session.state.txt_userID), fixQuotes(m_table)),
                m_session.dbConn, db::adOpenDynamic, db::adLockBatchOptimistic);
        // Narrows the recordset to the field's own row, changes it there and lifts the filter
        // again so the next call can find any other field. With batch locking, update only keeps
        // the change pending.
        const auto setOrder = [&rs](const QString &field, int order) {
            rs.setFilter(QStringLiteral("lcField = '") + fixQuotes(field) + QLatin1Char('\''));
            rs.field(QStringLiteral("lcOrder")).setValue(order);
            rs.update();
            rs.setFilter(QString());
        };
        // Available fields all get 999 and displayed ones their position counted from 1, so rows
        // 0, 1 and 2 are stored as 1, 2 and 3. This matches the test in fill.
        for (int row = 0; row < ctList1->rowCount(); ++row)
            setOrder(ctList1->rowTag(row), 999);
        for (int row = 0; row < ctList2->rowCount(); ++row)
            setOrder(ctList2->rowTag(row), row + 1);
        rs.updateBatch();
        // The shared column settings are reloaded before the list window is refilled, so the
        // refill can use the new order.
        m_session.listColumnsRs.requery();
        wait.reset();
        hide();
        refillListWindow();
    } catch (const db::Error &e) {
        wait.reset();
        // Drops the pending changes if the recordset was opened at all. A second error here is
        // swallowed so that the user sees the first, which names the cause.
        try {
            if (rs.isOpen())
                rs.cancelBatch();
        } catch (const db::Error &) {
        }
        showError(m_session, e);
    }
    // Reached after success and after a reported error alike, so the window closes either way.
    lists::closeInWorkspace(*this, m_frame);
}

void frm_listBoxSettings::refillListWindow()
{
    // The open list of the table, as its Configure List Items button offers it.
    const QWidgetList widgets = QApplication::allWidgets();
    // Walks through every widget of the application and keeps the loaded list windows that offer
    // column configuration for this table; the table names are compared without regard to case.
    for (QWidget *w : widgets) {
        auto *list = qobject_cast<lists::ListWindow *>(w);
        if (list && list->isLoaded() && list->definition().features.testFlag(lists::ListDefinition::ConfigureList)
            && list->definition().table.compare(m_table, Qt::CaseInsensitive) == 0)
            list->ListBoxSource();
    }
}

void frm_listBoxSettings::cmd_cancel_Click()
{
    lists::closeInWorkspace(*this, m_frame);
}

void frm_listBoxSettings::cmd_help_Click()
{
    m_session.ctx.help.showTopic(1006);
}

// The layout is saved while the window still bears its name. The name is then cleared because
// WA_DeleteOnClose deletes the window only later, and until then open would find it and hand out a
// window about to vanish.
void frm_listBoxSettings::closeEvent(QCloseEvent *event)
{
    bas_cvSQL::saveFormLayout(m_session, *this);
    // Unloaded: no longer found by its name while it waits to be deleted.
    setObjectName(QString());
    event->accept();
}
