/*
 * Builds a window that lists one database table as its ListDefinition describes, and carries out
 * its sorting, filtering, editing, deleting and exporting. ShowMe readies the filter dialog, the
 * layout and the frame, then calls ListBoxSource, which turns filter and option rows into a WHERE
 * clause, loads ctList1 and records the statement parts that handOver() later gives to the
 * datasheet and export windows. Control events arrive through signals connected in the constructor
 * and end in virtual methods that derived windows can replace. The remembered sort, row and top
 * row link one fill to the next, and closeEvent empties the list so that the next ShowMe fills it
 * again.
 */
#include "list_window.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_filter.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "bas_listBox.h"
#include "frm_control.h"
#include "frm_duplicate.h"
#include "frm_export.h"
#include "frm_listBoxSettings.h"
#include "frm_listFilter.h"
#include "frm_preDataSheet.h"
#include "list_control.h"
#include "message_service.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_size.h"
#include "window_registry.h"
#include "workspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace lists {

namespace buttons {

// The icon comes from the parent's style, so the parent must not be null. It also owns the button.
QToolButton *pictureButton(QWidget *parent, const char *name, const QString &tip, QStyle::StandardPixmap picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setAutoRaise(true);
    return button;
}

QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}

using buttons::commandButton;
using buttons::pictureButton;

// Makes every control whether the definition offers it or not and hides those not offered, so the
// public control pointers can be used in any list window. The definition is moved into
// m_definition, and the body must read it from there, as the parameter is empty of meaning after
// the move.
ListWindow::ListWindow(frm_control &session, ListDefinition definition, QWidget *parent)
    : QWidget(parent), m_session(session), m_definition(std::move(definition))
{
    setWindowTitle(m_definition.caption);

    ctList1 = new ctl::ListControl(this);
    ctList1->setObjectName(QStringLiteral("ctList1"));
    lbl_listInfo = new QLabel(QStringLiteral("updating list..."), this);
    lbl_listInfo->setObjectName(QStringLiteral("lbl_listInfo"));

    cmd_configureList = pictureButton(this, "cmd_configureList", QStringLiteral("Configure List Items"),
                                      QStyle::SP_FileDialogDetailedView);
    cmd_addFilters = pictureButton(this, "cmd_addFilters", QStringLiteral("Add Filters"), QStyle::SP_FileDialogContentsView);
    cmd_removeFilters = pictureButton(this, "cmd_removeFilters", QStringLiteral("Remove Filters"),
                                      QStyle::SP_DialogResetButton);
    // Disabled at the start because no filter is in force yet. Other code reaches the button
    // through removeFiltersButton().
    cmd_removeFilters->setEnabled(false);
    cmd_datasheetView = pictureButton(this, "cmd_datasheetView", QStringLiteral("Datasheet View"),
                                      QStyle::SP_FileDialogListView);
    cmd_exportList = pictureButton(this, "cmd_exportList", QStringLiteral("Export Data List"), QStyle::SP_DialogSaveButton);
    cmd_duplicateRecord = pictureButton(this, "cmd_duplicateRecord", QStringLiteral("Duplicate Selected Record"),
                                        QStyle::SP_FileLinkIcon);
    cmd_help = pictureButton(this, "cmd_help", QStringLiteral("Help"), QStyle::SP_DialogHelpButton);
    cmd_add = commandButton(this, "cmd_add", QStringLiteral("&Add"));
    cmd_delete = commandButton(this, "cmd_delete", QStringLiteral("De&lete"));
    cmd_edit = commandButton(this, "cmd_edit", QStringLiteral("Edi&t"));
    cmd_close = commandButton(this, "cmd_close", QStringLiteral("&Close"));

    m_buttonBar = new QHBoxLayout;
    auto *frameworkButtons = new QHBoxLayout;
    const std::pair<QToolButton *, ListDefinition::Feature> offered[] = {
        {cmd_configureList, ListDefinition::ConfigureList}, {cmd_addFilters, ListDefinition::AddFilters},
        {cmd_removeFilters, ListDefinition::RemoveFilters}, {cmd_datasheetView, ListDefinition::DatasheetView},
        {cmd_exportList, ListDefinition::ExportList},       {cmd_duplicateRecord, ListDefinition::DuplicateRecord},
    };
    for (const auto &[button, flag] : offered) {
        frameworkButtons->addWidget(button);
        button->setVisible(m_definition.features.testFlag(flag));
    }
    // The option bar and the button bar are empty here. Derived windows fill them later through
    // addOption() and buttonBar(), and their place in the top row is already fixed by the order of
    // these addLayout calls.
    m_optionBar = new QHBoxLayout;
    auto *top = new QHBoxLayout;
    top->addLayout(m_optionBar);
    top->addLayout(m_buttonBar);
    top->addLayout(frameworkButtons);
    top->addStretch();

    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(top);
    // The stretch of 1 gives the list the extra height when the window grows, while the button
    // rows and the count keep theirs.
    m_layout->addWidget(ctList1, 1);
    m_layout->addWidget(lbl_listInfo);
    lbl_listInfo->setVisible(m_definition.features.testFlag(ListDefinition::RecordCount));

    const bool recordCommands = m_definition.features.testFlag(ListDefinition::RecordCommands);
    m_bottomBar = new QHBoxLayout;
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmd_help);
    bottom->addLayout(m_bottomBar);
    bottom->addStretch();
    for (QPushButton *b : {cmd_add, cmd_delete, cmd_edit, cmd_close}) {
        bottom->addWidget(b);
        b->setVisible(recordCommands);
    }
    cmd_help->setVisible(m_definition.features.testFlag(ListDefinition::HelpButton));
    // Close is the window's cancel button.
    ctl::setCancelButton(*this, cmd_close);
    m_layout->addLayout(bottom);
    ctList1->setMultiSelect(m_definition.features.testFlag(ListDefinition::MultiSelect));
    ctl::setDesignSize(*this, m_definition.designTwips);
    // A default QSize is -1 by -1 and counts as empty, so a definition that names no minimum sets
    // none.
    if (!m_definition.minimumTwips.isEmpty())
        ctl::setMinimumTwips(*this, m_definition.minimumTwips);

    // The ctList1 handlers are virtual and are looked up when the signal arrives, so a derived
    // window's override runs although the connection is made in this base constructor.
    connect(ctList1, &ctl::ListControl::listClicked, this, [this] { ctList1_Click(); });
    connect(ctList1, &ctl::ListControl::keyTyped, this, [this](int key, int shift) { ctList1_KeyPress(key, shift); });
    connect(ctList1, &ctl::ListControl::keyDown, this, [this](int key, int shift) { ctList1_KeyDown(key, shift); });
    connect(ctList1, &ctl::ListControl::selectionMoved, this, [this](int row) { ctList1_SelChange(row); });
    connect(ctList1, &ctl::ListControl::headerClicked, this, [this](int column) { ctList1_HeaderClick(column); });
    connect(ctList1, &ctl::ListControl::rowDoubleClicked, this, [this](int row) { ctList1_DblClick(row); });
    connect(ctList1, &ctl::ListControl::columnResized, this,
            [this](int column, int width) { ctList1_ColumnResized(column, width); });
    // These six handlers are private and not virtual. A derived window changes what they lead to
    // by overriding showDatasheet, showExport or duplicateRecord.
    connect(cmd_configureList, &QToolButton::clicked, this, &ListWindow::cmd_configureList_Click);
    connect(cmd_addFilters, &QToolButton::clicked, this, &ListWindow::cmd_addFilters_Click);
    connect(cmd_removeFilters, &QToolButton::clicked, this, &ListWindow::cmd_removeFilters_Click);
    connect(cmd_datasheetView, &QToolButton::clicked, this, &ListWindow::cmd_datasheetView_Click);
    connect(cmd_exportList, &QToolButton::clicked, this, &ListWindow::cmd_exportList_Click);
    connect(cmd_duplicateRecord, &QToolButton::clicked, this, &ListWindow::cmd_duplicateRecord_Click);
    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(m_definition.helpContext); });
    connect(cmd_add, &QPushButton::clicked, this, [this] { cmd_add_Click(); });
    connect(cmd_edit, &QPushButton::clicked, this, [this] { cmd_edit_Click(); });
    // deleteSelected() does nothing in this class, so a window that offers RecordCommands has to
    // override it for the button to have an effect.
    connect(cmd_delete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(cmd_close, &QPushButton::clicked, this, [this] { closeWindow(); });
}

ListWindow::~ListWindow() = default;

QAbstractButton *ListWindow::removeFiltersButton()
{
    return cmd_removeFilters;
}

// Can be called on a window that is already open. In that case the chosen option and any rows in
// the list stay as they are, and only the filter dialog, the layout and the frame are gone through
// again.
void ListWindow::ShowMe(const QString &myOpenArgs)
{
    m_openArgs = myOpenArgs;
    // closeEvent() clears the object name, so it has to be given again on each opening, or a
    // search by window name would not find the window.
    setObjectName(m_definition.windowName);
    // A window loaded again starts from its controls' first state: the first option
    // chosen, the datasheet button as the rights give it.
    const bool reloaded = !m_loaded;
    // setChecked() does not emit clicked, the signal addOption() connects to, so choosing the
    // first option here starts no fill of its own.
    if (reloaded && !m_options.isEmpty())
        m_options.first().first->setChecked(true);
    m_loaded = true;
    // The filter rows the dialog sets up are in force from the first fill on.
    if (!m_definition.filterKey.isEmpty()) {
        // The dialog is made once, on the first ShowMe, and kept as a child of the window. Its
        // ShowMe runs before ListBoxSource asks it for its rows.
        if (!m_filter)
            m_filter = new frm_listFilter(m_session, this, this);
        m_filter->ShowMe(m_definition.filterTable, m_definition.filterKey);
    }
    placeInWorkspace(m_session, *this, m_frame, false);
    bas_cvSQL::loadFormLayout(m_session, *this);
    // A button once disabled stays so while the window is loaded, whatever the
    // setting becomes meanwhile.
    const bool datasheetAllowed = SessionState::flag(m_session.state.chk_CVAllowDataSheet)
                                  || SessionState::flag(m_session.state.chk_admin);
    // An example: the window opens with the right given, and the button is enabled. The right is
    // withdrawn and ShowMe runs again, which disables it. The right comes back, but ShowMe on the
    // still open window has reloaded false and leaves the button disabled until the window is
    // closed and opened anew.
    if (reloaded || !datasheetAllowed)
        cmd_datasheetView->setEnabled(datasheetAllowed);
    showInWorkspace(m_session, *this, m_frame, false);
    ctList1->setFocus(Qt::OtherFocusReason);
    // Rows still in the list mean the window was already open and filled, and they are kept. A
    // list whose query gave no rows is queried again at each ShowMe.
    if (ctList1->rowCount() <= 0) {
        // The window is on the screen before the fill begins, so that its first rows,
        // painted while the rest load, are seen.
        ctl::paintNow(*this);
        ListBoxSource();
    }
}

QString ListWindow::whereClause(const QStringList &rows)
{
    return bas_cvFunctions::buildFilterWhere(m_session, rows);
}

// Runs for the first fill, option clicks, header sorts, filter changes and after deletions.
// listWhere, listSelect and listSql are set only once the loader has returned, so they describe
// the rows that were loaded.
void ListWindow::ListBoxSource()
{
    // The load blocks the window; the label says so first. Only what changed is
    // painted: repainting the whole window would paint the old list once more.
    lbl_listInfo->setText(QStringLiteral("updating list..."));
    lbl_listInfo->repaint();
    if (listSort.isEmpty())
        listSort = m_definition.defaultSort;

    QStringList rows;
    // The dialog's rows come first and the option rows after them, and an overridden whereClause()
    // receives them in that order.
    if (m_filter)
        rows = m_filter->filterRows();
    rows += optionRows();
    const QString where = whereClause(rows);

    // The default sort is by the key.
    static const QRegularExpression sortColumn(QStringLiteral("ORDER BY\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // " ORDER BY compTag" gives "compTag", and " ORDER BY eventDate DESC" gives "eventDate". With
    // several sort columns only the first is taken, and a text that does not match gives an empty
    // key.
    const QString key = sortColumn.match(m_definition.defaultSort).captured(1);
    QString sql;
    bas_listBox::loadListBox(m_session, *ctList1, m_definition.table, where,
                             bas_listBox::orderForEngine(m_session, listSort, key, m_definition.table), sql,
                             QString());
    lbl_listInfo->setText(QString::number(ctList1->rowCount()) + QStringLiteral(" record(s)"));

    listWhere = where;
    // Cuts the loader's statement before its FROM and puts the definition's table behind it, which
    // drops the WHERE and ORDER BY parts that are handed over separately. For "SELECT compTag FROM
    // Computer WHERE ..." from is 15, left(14) is "SELECT compTag", and the result is "SELECT
    // compTag FROM Computer ".
    const qsizetype from = sql.indexOf(QLatin1String("FROM"));
    listSelect = (from > 0 ? sql.left(from - 1) : sql) + QStringLiteral(" FROM ") + m_definition.table + QLatin1Char(' ');
    listSql = sql;

    afterFill();
    bas_listBox::restoreListIndex(*ctList1, lastListIndex);
    ctList1->setTopRow(lastTopIndex);
}

void ListWindow::closeWindow()
{
    closeInWorkspace(*this, m_frame);
}

// Shows the message itself, so callers only have to stop on an empty result and must not report it
// a second time.
QString ListWindow::selectedKey()
{
    const QString key = ctList1->cellText(ctList1->selectedRow(), 1);
    if (key.isEmpty())
        m_session.ctx.messages.msgBox(QStringLiteral("No selection was made."));
    return key;
}

// Unlike selectedKey() it shows no message. qobject_cast gives null for a null pointer and for a
// window of another class, and both cases end in an empty text.
QString selectedKeyOf(const QString &listWindowName)
{
    auto *list = qobject_cast<ListWindow *>(ctl::findForm(listWindowName));
    return list ? list->ctList1->cellText(list->ctList1->selectedRow(), 1) : QString();
}

// Gives the keys as copied texts, so a caller can go on using them after the list has been
// refilled or emptied. With no row selected the result is empty and nothing is shown.
QStringList ListWindow::selectedKeys() const
{
    QStringList keys;
    const int rows = ctList1->rowCount();
    for (int row = 0; row < rows; ++row)
        if (ctList1->isRowSelected(row))
            keys << ctList1->cellText(row, 1);
    return keys;
}

// sSort carries listSort as the window keeps it, not the form orderForEngine() made of it for the
// loader. Before the first fill the select and WHERE parts are empty.
ListWindow::HandOver ListWindow::handOver() const
{
    return {m_definition.table, listSelect, listWhere, listSort};
}

// Walks the session's own column recordset, which other code uses too, so the guard has to be in
// place before the filter is changed. It lives until the method ends, by the early return in the
// loop as well. If the user shows compTag, model and location in that order, "Location" gives 3.
int ListWindow::shownColumn(const QString &field) const
{
    // The loader adds a column for each of these rows, in this order.
    db::Recordset &columns = m_session.listColumnsRs;
    db::FilterGuard unfiltered(columns);
    columns.setFilter(QStringLiteral("lcTable='") + bas_cvFunctions::fixQuotes(m_definition.table) + QLatin1Char('\''));
    for (int column = 1; !columns.eof(); columns.moveNext(), ++column) {
        if (columns.value(QStringLiteral("lcField")).toString().compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return 0;
}

namespace {

// The whole number a setting text begins with ("9999871", "8454143 "), as the site's
// colour settings are read; nothing when it does not begin with one.
std::optional<long> leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Digits that go beyond the range of long make toLong() clear ok, and the text then counts as
    // having no number.
    bool ok = false;
    const long value = m.captured(1).toLong(&ok);
    return ok ? std::optional<long>(value) : std::nullopt;
}

}

// Needs a filled list, since it reads row tags and cell texts, so afterFill() is the place to call
// it from. The limits and colours are worked out once before the loop, and each row is then only
// compared with them.
void ListWindow::paintDueRows(const QString &field, const QDate &today, const DueColours &settings)
{
    int dateColumn = 0;
    try {
        dateColumn = shownColumn(field);
    } catch (const db::Error &) {
        return;
    }
    if (dateColumn == 0)
        return;
    const std::optional<long> lateColour = leadingNumber(settings.lateColour);
    const std::optional<long> warnColour = leadingNumber(settings.warnColour);
    // A row is past a limit when its date comes before the limit day.
    auto limit = [&today](const QString &days) -> std::optional<QDate> {
        const std::optional<double> count = SessionState::number(days);
        if (!count)
            return std::nullopt;
        // With today 10 June and a count of 3 the limit is 8 June, so 7 June and earlier are past
        // it. A count of 0 gives 11 June, which takes in today. A fraction is cut off, so 2.9
        // counts as 2, and a negative count moves the limit into the future.
        return today.addDays(1 - qint64(*count));
    };
    const std::optional<QDate> lateLimit = limit(settings.lateDays);
    const std::optional<QDate> warnLimit = limit(settings.warnDays);

    for (int row = 0; row < ctList1->rowCount(); ++row) {
        if (ctList1->rowTag(row).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<QDateTime> due = bas_cvFunctions::toDate(ctList1->cellText(row, dateColumn));
        if (!due)
            continue;
        // Only the day counts. The time is dropped, so a row does not change colour in the course
        // of a day.
        const QDate day = due->date();
        // The late test comes first because a late row usually passes the warn test too. With
        // limits of 8 June for late and 11 June for warn, 7 June takes the late colour, 9 June the
        // warn colour and 11 June none. When the late days or colour cannot be read, a late row
        // falls through to the warn test.
        if (lateLimit && lateColour && day < *lateLimit)
            ctList1->setRowColour(row, *lateColour);
        else if (warnLimit && warnColour && day < *warnLimit)
            ctList1->setRowColour(row, *warnColour);
    }
}

QStringList ListWindow::optionRows() const
{
    // A chosen option whose filter row is empty still gives a list of one empty text, while a
    // window without options gives an empty list.
    if (QRadioButton *chosen = chosenOption()) {
        for (const auto &[button, row] : m_options)
            if (button == chosen)
                return {row};
    }
    return {};
}

QRadioButton *ListWindow::addOption(const QString &name, const QString &caption, const QString &filterRow)
{
    auto *button = new QRadioButton(caption, this);
    button->setObjectName(name);
    // Must run before the append below: m_options is empty only for the first button, which is how
    // that one becomes the chosen one.
    button->setChecked(m_options.isEmpty());
    m_optionBar->addWidget(button);
    m_options.append({button, filterRow});
    // clicked is used rather than toggled, which would fire twice for one change of option, for
    // the button left and the button chosen, and again when ShowMe resets the choice. Radio
    // buttons with the same parent exclude each other, so no button group is needed, and any other
    // radio button placed directly in this window would join them.
    connect(button, &QRadioButton::clicked, this, [this] { ListBoxSource(); });
    return button;
}

QRadioButton *ListWindow::chosenOption() const
{
    for (const auto &option : m_options)
        if (option.first->isChecked())
            return option.first;
    return nullptr;
}

// click() works on a hidden button too, which is why the feature is tested first. It does nothing
// while Edit is disabled, so the keyboard and the mouse keep to the button's state. Without
// RecordCommands a window has to override this method to react.
void ListWindow::editSelected()
{
    // The Enter key and a double click reach the Edit button as its access key does.
    if (m_definition.features.testFlag(ListDefinition::RecordCommands))
        cmd_edit->click();
}

// statementHead has to end inside an open bracket and quote, as the key and "')" are put straight
// behind it. A head ending in "WHERE compTag IN ('" and the key O'Neil give "WHERE compTag IN
// ('O''Neil')". The selectedKey() call at the top serves only to stop, with its message, when
// nothing is selected.
int ListWindow::deleteSelectedRows(const QString &statementHead, const QString &question)
{
    if (selectedKey().isEmpty())
        return 0;
    ctl::MessageService &messages = m_session.ctx.messages;
    if (messages.msgBox(question.isEmpty() ? QStringLiteral("Are you sure you wish to delete the selected item(s)?")
                                           : question,
                        ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
        != ctl::MsgAnswer::Yes)
        return 0;
    int deleted = 0;
    try {
        // Declared inside the try block, so it is already destroyed when the catch block shows its
        // message box.
        ctl::WaitCursor wait;
        // The keys are all collected before the first statement runs, and the list is refilled
        // only after the last one. If the third of five fails, deleted is 2 and the remaining two
        // are not tried. An error raised by the refill ends in the same message, with deleted at
        // its full count.
        for (const QString &key : selectedKeys()) {
            m_session.dbConn.execute(statementHead + bas_cvFunctions::fixQuotes(key) + QStringLiteral("')"));
            ++deleted;
        }
        ListBoxSource();
    } catch (const db::Error &e) {
        messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(), ctl::MsgButtons::OkOnly,
                        ctl::MsgIcon::Exclamation);
        cmd_delete->setFocus(Qt::OtherFocusReason);
    }
    return deleted;
}

void ListWindow::cmd_add_Click()
{
    openRecord(QStringLiteral("AddMode"));
}

void ListWindow::cmd_edit_Click()
{
    // A click that selected a row is seen before the row is read.
    QApplication::processEvents();
    if (selectedKey().isEmpty())
        return;
    openRecord(QStringLiteral("EditMode"));
}

// When show_form_ok() refuses, nothing is opened and this method adds no message. The mode word is
// the only argument the record window is given.
void ListWindow::openRecord(const QString &mode)
{
    ctl::WaitCursor wait;
    if (bas_cvFunctions::show_form_ok(m_session, m_definition.recordWindow))
        m_session.openWindow(m_definition.recordWindow, {mode});
}

void ListWindow::ctList1_Click()
{
    ctList1->setFocus(Qt::MouseFocusReason);
}

void ListWindow::ctList1_KeyPress(int keyCode, int shift)
{
    bas_listBox::listKeySearch(keyCode, shift, *ctList1, lastTopIndex, lastListIndex);
}

void ListWindow::ctList1_KeyDown(int keyCode, int shift)
{
    // Without a selected row neither key does anything, so Delete on an empty list does not bring
    // up the "No selection was made." message.
    Q_UNUSED(shift)
    if (ctList1->selectedRow() == -1)
        return;
    // The codes are 13 for Enter and 46 for Delete. They are not Qt::Key values, which have other
    // numbers for these keys, so the two must not be mixed here or in an override.
    if (keyCode == 13)
        editSelected();
    else if (keyCode == 46)
        deleteSelected();
}

// Keeps the positions that ListBoxSource() restores after a refill. The top row is read at the
// moment the selection moves.
void ListWindow::ctList1_SelChange(int row)
{
    lastListIndex = row;
    lastTopIndex = ctList1->topRow();
}

void ListWindow::ctList1_HeaderClick(int column)
{
    if (!m_definition.features.testFlag(ListDefinition::HeaderSort))
        return;
    // The current sort is passed in so that a second click on the same column can turn its
    // direction. The column is named by its title, as the list itself knows no field names here.
    listSort = bas_listBox::sortByColumn(m_session, ctList1->columnTitle(column), m_definition.table, listSort);
    // The old scroll position means nothing in the new order, so the list starts at the top.
    // lastListIndex is left alone; it is a row number, not a key.
    lastTopIndex = 0;
    ListBoxSource();
}

void ListWindow::ctList1_DblClick(int row)
{
    if (row != -1)
        editSelected();
}

void ListWindow::ctList1_ColumnResized(int column, int width)
{
    if (!m_definition.features.testFlag(ListDefinition::StoreWidths))
        return;
    bas_listBox::saveColumnWidth(m_session, m_definition.table, ctList1->columnTitle(column), width);
}

void ListWindow::cmd_configureList_Click()
{
    // Only the table name is passed on, and the list is not refilled here.
    frm_listBoxSettings::open(m_session).ShowMe(m_definition.table);
}

void ListWindow::cmd_addFilters_Click()
{
    // There is no dialog when the definition has no filterKey, and the button then does nothing.
    // The refill is not made here: the dialog holds this window as its FilterOwner, whose
    // refillFromFilter() runs ListBoxSource().
    if (m_filter)
        m_session.ctx.modals.runModal(*m_filter);
}

void ListWindow::cmd_removeFilters_Click()
{
    if (m_filter)
        m_filter->remove_filters();
}

void ListWindow::cmd_datasheetView_Click()
{
    showDatasheet(handOver());
}

void ListWindow::cmd_exportList_Click()
{
    showExport(handOver());
}

void ListWindow::cmd_duplicateRecord_Click()
{
    // Takes the one row that selectedRow() gives, even in a window where several rows can be
    // selected.
    const QString key = selectedKey();
    if (!key.isEmpty())
        duplicateRecord(m_definition.recordKind, key);
}

// The options window is shared between lists, so all four fields are set each time before ShowMe;
// one left out would keep the value of the list shown before.
void ListWindow::showDatasheet(const HandOver &list)
{
    frm_preDataSheet &options = frm_preDataSheet::open(m_session);
    options.sTable = list.sTable;
    options.sSelect = list.sSelect;
    options.sWhere = list.sWhere;
    options.sSort = list.sSort;
    options.ShowMe();
}

void ListWindow::showExport(const HandOver &list)
{
    // Lives on the stack and is destroyed when this method returns, so its ShowMe has to last
    // until the user is done. An override that shows a window which is not modal needs another way
    // to keep it alive.
    frm_export exporter(m_session, this);
    exporter.sTable = list.sTable;
    exporter.sSelect = list.sSelect;
    exporter.sWhere = list.sWhere;
    exporter.sSort = list.sSort;
    exporter.ShowMe();
}

void ListWindow::duplicateRecord(const QString &recordKind, const QString &key)
{
    frm_duplicate duplicate(m_session, this);
    duplicate.ShowMe(recordKind, key);
}

void ListWindow::closeEvent(QCloseEvent *event)
{
    // The workspace closes its windows again when the session restarts; a window
    // already unloaded has nothing left to save.
    if (m_loaded) {
        // The layout is saved first, while the window still has its object name and its rows.
        bas_cvSQL::saveFormLayout(m_session, *this);
        // The empty list is what makes the next ShowMe fill the window again, through its
        // rowCount() test.
        ctList1->removeAllRows();
        m_loaded = false;
        setObjectName(QString());
    }
    // Accepted in every case, so closing cannot be refused here. A derived window that wants to
    // ask first has to do so before it calls this method.
    event->accept();
}

}
