#include "list_control.h"
#include "list_delegate.h"
#include "list_model.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <utility>

namespace ctl {

namespace {

// The shift state of the key events: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= 1;
    if (modifiers & Qt::ControlModifier)
        state |= 2;
    if (modifiers & Qt::AltModifier)
        state |= 4;
    return state;
}

// The Windows key code of a key, the numbering the windows test key presses with
// (13 Enter, 46 Delete). Letters and digits share their codes with Qt; a symbol
// typed with Shift reports the key it sits on, as on a US keyboard. 0 for a key
// Windows has no code for.
int windowsKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return keypad ? 106 : 56;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_ParenLeft: return 57;
    default: return 0;
    }
}

QColor fromWindowsColour(long colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

long toWindowsColour(const QColor &colour)
{
    return long(colour.red()) | (long(colour.green()) << 8) | (long(colour.blue()) << 16);
}

}

// Marks a change the program makes itself, so that the views' reactions to it
// raise no event. A change of `columns` leaves placing the header and scroll bars to
// the view's next layout.
class ListControl::Quiet {
public:
    explicit Quiet(ListControl *list, bool columns = false) : m_list(list), m_columns(columns)
    {
        ++m_list->m_quiet;
        m_list->m_settingColumns += int(m_columns);
    }
    ~Quiet()
    {
        --m_list->m_quiet;
        m_list->m_settingColumns -= int(m_columns);
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    ListControl *m_list;
    bool m_columns;
};

ListControl::ListControl(QWidget *parent) : QTreeView(parent), m_model(new ListModel(this))
{
    setModel(m_model);
    setItemDelegate(new ListDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // One row height for all rows: the view places 100,000 rows without measuring
    // each of them.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // The scroll position then counts rows, which is what topRow() reports.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    QHeaderView *h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    // The closing column of every list is 5 wide.
    h->setMinimumSectionSize(0);
    h->viewport()->installEventFilter(this);

    // What changed since the view's last layout: anything but rows added at the end
    // makes the next layout repaint every row in view.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int last) {
        if (last != m_model->rowCount() - 1)
            m_onlyRowsAdded = false;
    });
    const auto relaidOut = [this] { m_onlyRowsAdded = false; };
    connect(m_model, &QAbstractItemModel::modelReset, this, relaidOut);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, relaidOut);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, relaidOut);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, relaidOut);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, relaidOut);
    connect(m_model, &QAbstractItemModel::columnsMoved, this, relaidOut);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, relaidOut);
    connect(h, &QHeaderView::sectionMoved, this, relaidOut);
    connect(h, &QHeaderView::geometriesChanged, this, relaidOut);
    connect(m_model, &ListModel::checkCellClicked, this,
            [this](int row, int column) { emit checkCellClicked(row, column + 1); });
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) { emit headerClicked(section + 1); });
    // The view repaints the columns from a resized one rightwards from a timer of its
    // own, that is after the paint of whatever set the width: a fill, which sets its
    // columns anew, would be painted once more once it is over. A width the program
    // sets is laid out and painted with the view's next layout instead.
    disconnect(h, SIGNAL(sectionResized(int,int,int)), this, SLOT(columnResized(int,int,int)));
    connect(h, &QHeaderView::sectionResized, this, [this](int section, int oldSize, int newSize) {
        m_onlyRowsAdded = false;
        if (m_quiet > 0) {
            scheduleDelayedItemsLayout();
            return;
        }
        m_resizedColumns.insert(section);
        QTreeView::columnResized(section, oldSize, newSize);
    });
}

ListControl::~ListControl()
{
    // The base classes hide and delete the header and the model after this part of
    // the list is gone, and the header signals its hiding: the handlers connected
    // above use this part, so they are cut off before it goes.
    header()->disconnect(this);
    m_model->disconnect(this);
}

void ListControl::setCheckColumns(const QList<int> &columns)
{
    QList<int> fromZero;
    for (int column : columns)
        fromZero << column - 1;
    m_model->setCheckColumns(fromZero);
}

bool ListControl::cellChecked(int row, int column) const
{
    return m_model->isChecked(row, column - 1);
}

void ListControl::setCellChecked(int row, int column, bool checked)
{
    m_model->setChecked(row, column - 1, checked);
}

void ListControl::setRowDragDrop(bool on)
{
    m_model->setRowsDraggable(on);
    setDragEnabled(on);
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDropIndicatorShown(on);
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

void ListControl::startDrag(Qt::DropActions)
{
    // The window decides whether a drag starts: its handler calls dragSelectedRow().
    emit beginDrag();
}

void ListControl::dragSelectedRow()
{
    if (selectedRow() < 0)
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setText(rowText(selectedRow()));
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

bool ListControl::acceptsDragOf(QObject *source)
{
    bool accept = false;
    emit dragOver(source, accept);
    return accept;
}

bool ListControl::dropAt(QObject *source, const QPoint &point)
{
    if (!acceptsDragOf(source))
        return false;
    const QModelIndex at = indexAt(point);
    emit dropPosition(source, at.isValid() ? at.row() : -1);
    return true;
}

void ListControl::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDragOf(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListControl::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDragOf(event->source())) {
        // The line between rows shows where the row will go.
        QTreeView::dragMoveEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ListControl::dropEvent(QDropEvent *event)
{
    // The list's rows are the window's to move: nothing is dropped into the model.
    if (dropAt(event->source(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

// Stored widths are pixels of a 96 dpi screen, which Qt's device-independent
// pixels are; only a negative stored width (lcWidth is read as a 16-bit number) and
// a width too wide for that number are brought into range.
int ListControl::toPixels(int storedWidth)
{
    return std::max(0, storedWidth);
}

int ListControl::toStoredWidth(int pixels)
{
    return std::clamp(pixels, 0, 32767);
}

void ListControl::removeAllColumns()
{
    Quiet quiet(this, true);
    m_model->clearColumns();
}

void ListControl::setSeparator(QChar separator)
{
    m_model->setSeparator(separator);
}

QChar ListControl::separator() const
{
    return m_model->separator();
}

void ListControl::addColumn(const QString &title, int width, int number)
{
    Q_UNUSED(number)
    Quiet quiet(this, true);
    m_model->appendColumn(title);
    const int column = m_model->columns();
    const int pixels = toPixels(width);
    header()->resizeSection(column - 1, pixels > 0 && !title.isEmpty() ? std::max(pixels, titleWidth(column)) : pixels);
}

int ListControl::titleWidth(int column) const
{
    QStyleOptionHeader option;
    option.initFrom(header());
    option.section = column - 1;
    option.text = columnTitle(column);
    option.fontMetrics = header()->fontMetrics();
    return header()->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header()).width();
}

void ListControl::widenToColumns()
{
    const int columns = header()->length() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    setMinimumWidth(std::min(columns, screen()->availableGeometry().width() * 3 / 4));
}

int ListControl::columnCount() const
{
    return m_model->columns();
}

QString ListControl::columnTitle(int column) const
{
    return m_model->columnTitle(column - 1);
}

int ListControl::storedColumnWidth(int column) const
{
    if (column < 1 || column > m_model->columns())
        return 0;
    return toStoredWidth(header()->sectionSize(column - 1));
}

void ListControl::setStoredColumnWidth(int column, int width)
{
    if (column < 1 || column > m_model->columns())
        return;
    Quiet quiet(this, true);
    header()->resizeSection(column - 1, toPixels(width));
}

void ListControl::removeAllRows()
{
    Quiet quiet(this);
    m_cursorUnreported = false;
    m_model->clearRows();
    // The view would keep its scroll position until it next lays itself out, and
    // rows added before then would show from there: an emptied list starts again
    // at its first row.
    verticalScrollBar()->setValue(0);
}

int ListControl::addRow(const QString &text)
{
    Quiet quiet(this);
    return m_model->appendRow(text);
}

QString &ListControl::openRowText()
{
    return m_model->openRow();
}

int ListControl::closeRowText()
{
    Quiet quiet(this);
    return m_model->closeRow();
}

void ListControl::dropRowText()
{
    m_model->dropRow();
}

void ListControl::addRowTexts(const TextStore &texts, const std::vector<TextStore::Place> &places)
{
    Quiet quiet(this);
    m_model->appendRowsOf(texts, places);
}

int ListControl::addRowCells(const QStringList &cells)
{
    Quiet quiet(this);
    return m_model->appendCells(cells);
}

void ListControl::insertRow(int row, const QString &text)
{
    Quiet quiet(this);
    m_model->insertRowText(row, text);
}

void ListControl::removeRow(int row)
{
    if (!validRow(row))
        return;
    Quiet quiet(this);
    const bool wasCurrent = row == currentRow();
    m_model->removeRowAt(row);
    // The view would move the cursor, and in a one-row selection the selection, on
    // to a neighbour. A removed row takes its selection with it instead: the window
    // selects the row that moved into its place itself, or none when it was the last.
    if (wasCurrent) {
        if (multiSelect())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        else
            selectionModel()->clear();
    }
}

int ListControl::rowCount() const
{
    return m_model->rows();
}

void ListControl::beginUpdate()
{
    m_model->beginBulk();
}

void ListControl::endUpdate()
{
    Quiet quiet(this);
    m_model->endBulk();
    // The rows are laid out at once: a paint right after (the loader's, after its 40th
    // row) shows them, and leaves nothing of the layout to paint afterwards.
    if (!m_model->inBulk())
        executeDelayedItemsLayout();
}

void ListControl::doItemsLayout()
{
    const int from = m_onlyRowsAdded ? m_rowsLaidOut : -1;
    if (from < 0 || from >= m_model->rowCount() || !viewport()->updatesEnabled()) {
        QTreeView::doItemsLayout();
    } else {
        // The view would repaint all it shows. Turning the viewport's updates off by
        // its attribute, not setUpdatesEnabled(), keeps turning them on again from
        // repainting everything too.
        viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
        QTreeView::doItemsLayout();
        viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
        const QRect shown = viewport()->rect();
        const int top = std::max(0, visualRect(m_model->index(from, 0)).top());
        if (top < shown.height())
            viewport()->update(QRect(0, top, shown.width(), shown.height() - top));
    }
    m_rowsLaidOut = m_model->rowCount();
    m_onlyRowsAdded = true;
}

void ListControl::updateGeometries()
{
    // Each column the program adds or widens would have the view lay out every row it
    // holds to place its scroll bars (a fill sets a dozen columns over the rows of the
    // last fill): they are placed once, at the view's next layout.
    if (m_settingColumns > 0) {
        scheduleDelayedItemsLayout();
        return;
    }
    QTreeView::updateGeometries();
}

void ListControl::changeEvent(QEvent *event)
{
    // A new font, style or direction places every row anew.
    m_onlyRowsAdded = false;
    QTreeView::changeEvent(event);
}

QString ListControl::cellText(int row, int column) const
{
    return column < 1 ? QString() : m_model->cellText(row, column - 1);
}

QString ListControl::rowText(int row) const
{
    return m_model->rowText(row);
}

void ListControl::setRowText(int row, const QString &text)
{
    m_model->setRowText(row, text);
}

QString ListControl::rowTag(int row) const
{
    return m_model->rowTag(row);
}

void ListControl::setRowTag(int row, const QString &tag)
{
    m_model->setRowTag(row, tag);
}

long ListControl::rowColour(int row) const
{
    return m_model->hasRowColour(row) ? toWindowsColour(m_model->rowColour(row)) : -1;
}

void ListControl::setRowColour(int row, long colour)
{
    if (colour < 0 || colour > 0xFFFFFF)
        m_model->clearRowColour(row);
    else
        m_model->setRowColour(row, fromWindowsColour(colour));
}

int ListControl::selectedRow() const
{
    const QItemSelectionModel *sm = selectionModel();
    const QModelIndex current = sm->currentIndex();
    if (current.isValid() && sm->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void ListControl::setSelectedRow(int row)
{
    if (row != -1 && !validRow(row))
        return;
    Quiet quiet(this);
    if (row == -1) {
        selectionModel()->clear();
        return;
    }
    showPending();
    selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ListControl::currentRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListControl::setCurrentRow(int row)
{
    setSelectedRow(row);
}

int ListControl::topRow() const
{
    if (m_model->rows() == 0)
        return -1;
    // Laying out is a const matter for the reader: the view only catches up with
    // the rows it was already told about.
    const_cast<ListControl *>(this)->executeDelayedItemsLayout();
    return verticalScrollBar()->value();
}

void ListControl::setTopRow(int row)
{
    if (!validRow(row))
        return;
    Quiet quiet(this);
    showPending();
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
}

void ListControl::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool ListControl::multiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

bool ListControl::isRowSelected(int row) const
{
    return validRow(row) && row < m_model->rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

void ListControl::setRowSelected(int row, bool selected)
{
    if (!validRow(row))
        return;
    Quiet quiet(this);
    showPending();
    const QModelIndex index = m_model->index(row, 0);
    if (!multiSelect()) {
        if (selected)
            setSelectedRow(row);
        else if (isRowSelected(row))
            selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                        | QItemSelectionModel::Rows);
}

QList<int> ListControl::selectedRows() const
{
    QList<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ListControl::findRow(const QString &text, int startRow, int column, bool prefix, bool caseSensitive) const
{
    return column < 1 ? -1 : m_model->find(text, startRow, column - 1, prefix, caseSensitive);
}

void ListControl::keyPressEvent(QKeyEvent *event)
{
    const int shift = shiftState(event->modifiers());
    const QPointer<ListControl> alive(this);
    emit keyDown(windowsKeyCode(event), shift);
    // A window may close itself on a key; the list then stops here.
    if (!alive)
        return;
    QTreeView::keyPressEvent(event);
    if (!alive)
        return;
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0) != QChar(0x7F))
        emit keyTyped(text.at(0).unicode(), shift);
}

void ListControl::keyboardSearch(const QString &search)
{
    Q_UNUSED(search)
}

void ListControl::mousePressEvent(QMouseEvent *event)
{
    m_endingDoubleClick = false;
    QTreeView::mousePressEvent(event);
}

void ListControl::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    // The release that ends a double click is no click of its own: a window the double
    // click opened keeps the focus and stays in front, not given back to this list.
    if (event->button() == Qt::LeftButton && !std::exchange(m_endingDoubleClick, false))
        emit listClicked();
}

void ListControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    const QPointer<ListControl> alive(this);
    QTreeView::mouseDoubleClickEvent(event);
    if (!alive || event->button() != Qt::LeftButton)
        return;
    // Set after the view's own handling, which may take the event for a press.
    m_endingDoubleClick = true;
    emit rowDoubleClicked(at.isValid() ? at.row() : -1);
}

void ListControl::focusInEvent(QFocusEvent *event)
{
    // Gaining the focus puts the view's cursor on the first row when it had none;
    // that moves no selection and is nothing the user did. The window is not told, so
    // the row is reported when the user selects it (below).
    const bool hadCursor = currentIndex().isValid();
    {
        Quiet quiet(this);
        QTreeView::focusInEvent(event);
    }
    if (!hadCursor && currentIndex().isValid())
        m_cursorUnreported = true;
}

void ListControl::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    m_cursorUnreported = false;
    if (m_quiet == 0 && current.row() != previous.row())
        emit selectionMoved(current.isValid() ? current.row() : -1);
}

void ListControl::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // The user selects the row the cursor was put on unreported (a click on it, or
    // Space): the cursor does not move, yet the selected row is the current row for
    // the window from now on.
    const int row = currentRow();
    if (m_quiet == 0 && m_cursorUnreported && row >= 0 && isRowSelected(row)) {
        m_cursorUnreported = false;
        emit selectionMoved(row);
    }
}

bool ListControl::eventFilter(QObject *watched, QEvent *event)
{
    // A drag of a column's edge resizes it many times; the width is reported once,
    // when the button is let go, so the window stores it once.
    if (watched == header()->viewport() && event->type() == QEvent::MouseButtonRelease)
        flushResizedColumns();
    return QTreeView::eventFilter(watched, event);
}

bool ListControl::validRow(int row) const
{
    return row >= 0 && row < m_model->rows();
}

void ListControl::showPending()
{
    Quiet quiet(this);
    m_model->publishPending();
}

void ListControl::flushResizedColumns()
{
    QList<int> columns = m_resizedColumns.values();
    m_resizedColumns.clear();
    std::sort(columns.begin(), columns.end());
    for (int section : columns)
        if (section < m_model->columns())
            emit columnResized(section + 1, toStoredWidth(header()->sectionSize(section)));
}

}
