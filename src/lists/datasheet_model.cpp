/*
 * Shows a recordset as an editable grid. The model copies the records into memory, gathers the
 * edits of one row at a time as pending values, and writes them back through the recordset as one
 * record. setData collects the cells, commitRow stores them and cancelRow drops them; the view
 * calls commitRow once the current row has moved away and cancelRow on Escape. The copied rows and
 * the recordset must stay in the same order, since a row is found again by its position, row 0
 * being position 1.
 */
#include "datasheet_model.h"

#include "bas_cvFunctions.h"
#include "error.h"
#include "list_export.h"
#include "recordset.h"
#include "types.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

namespace lists {

DataSheetModel::DataSheetModel(db::Recordset &recordset, QObject *parent) : QAbstractTableModel(parent), m_rs(recordset)
{
    for (int i = 0; i < m_rs.fieldCount(); ++i) {
        db::Field f = m_rs.field(i);
        m_names << f.name();
        m_types.push_back(f.type());
    }
    for (m_rs.moveFirst(); !m_rs.eof(); m_rs.moveNext())
        m_rows.push_back(currentValues());
}

DataSheetModel::~DataSheetModel() = default;

// Reads the record the recordset stands on, so the caller has to position it first; the values
// come in field order, matching m_names and m_types.
std::vector<QVariant> DataSheetModel::currentValues() const
{
    std::vector<QVariant> values;
    values.reserve(size_t(m_rs.fieldCount()));
    for (int i = 0; i < m_rs.fieldCount(); ++i)
        values.push_back(m_rs.field(i).value());
    return values;
}

void DataSheetModel::setPermissions(bool allowUpdate, bool allowAdd)
{
    if (m_allowAdd != allowAdd) {
        // The empty row comes straight after the records: with 3 records it is row 3, which is
        // also the index to insert or remove.
        const int placeholder = recordCount();
        if (allowAdd) {
            beginInsertRows(QModelIndex(), placeholder, placeholder);
            m_allowAdd = true;
            endInsertRows();
        } else {
            // Values typed into the empty row go before the row does; otherwise m_pendingRow would
            // point past the last row.
            if (m_pendingRow == placeholder)
                cancelRow();
            beginRemoveRows(QModelIndex(), placeholder, placeholder);
            m_allowAdd = false;
            endRemoveRows();
        }
    }
    if (m_allowUpdate != allowUpdate) {
        m_allowUpdate = allowUpdate;
        // Without rows or columns there is no valid corner index to report a change for.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
    }
}

int DataSheetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return recordCount() + (m_allowAdd ? 1 : 0);
}

int DataSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant DataSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Pending values come before the stored ones, so an edited cell shows its new value, in
        // italics by the font role below, until the row is committed or cancelled. This test also
        // has to precede the next one, because the empty row has no entry in m_rows.
        if (row == m_pendingRow && m_pending.contains(column))
            return plainText(m_pending.value(column), m_types[size_t(column)], m_locale);
        if (row >= recordCount())
            return QString();
        return plainText(m_rows[size_t(row)][size_t(column)], m_types[size_t(column)], m_locale);
    }
    if (role == Qt::FontRole && row == m_pendingRow && m_pending.contains(column)) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    return {};
}

QVariant DataSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(m_names.at(section)) : QVariant();
    if (section < 0 || section >= rowCount())
        return {};
    // The row of new values is marked as the grid has always marked it.
    return section < recordCount() ? QVariant(QString::number(section + 1)) : QVariant(QStringLiteral("*"));
}

Qt::ItemFlags DataSheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Changing records and adding one are separate rights: the empty row follows m_allowAdd, the
    // rows above it m_allowUpdate.
    const bool placeholder = index.row() >= recordCount();
    if ((placeholder && m_allowAdd) || (!placeholder && m_allowUpdate))
        f |= Qt::ItemIsEditable;
    return f;
}

// Turns typed text into a value of the column's type. Empty text becomes an invalid QVariant, and
// text that cannot be read as a date or number is passed on as typed, so that setData keeps it and
// the field decides about it in commitRow.
QVariant DataSheetModel::typedValue(int column, const QString &text) const
{
    if (text.isEmpty())
        return {};
    switch (m_types[size_t(column)]) {
    case db::adType::Date:
    case db::adType::DBTimeStamp:
        if (const std::optional<QDateTime> date = bas_cvFunctions::toDate(text, m_locale))
            return *date;
        return text;
    case db::adType::Integer:
    case db::adType::Double:
    case db::adType::Currency:
        if (const std::optional<double> number = bas_cvFunctions::toNumber(text, m_locale))
            return *number;
        return text;
    default:
        return text;
    }
}

bool DataSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    // Edits of two rows are never pending together: the earlier row is stored first, and if it is
    // refused the new edit is not taken and the earlier row stays pending.
    if (m_pendingRow != -1 && m_pendingRow != row && !commitRow())
        return false;
    const QString text = value.toString();
    // A cell given back its own text is no edit, nor is an empty cell of the new row
    // left empty: only what was typed starts a new record.
    if (!m_pending.contains(index.column()) && data(index, Qt::EditRole).toString() == text)
        return true;
    m_pendingRow = row;
    m_pending.insert(index.column(), typedValue(index.column(), text));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::FontRole});
    return true;
}

// Writes the pending row as one record and returns true when nothing is left pending. On an error
// the pending values are kept, so the user can correct them and try again or cancel.
bool DataSheetModel::commitRow()
{
    if (m_pendingRow == -1)
        return true;
    const int row = m_pendingRow;
    const bool adding = row >= recordCount();
    try {
        if (adding) {
            m_rs.addNew();
        } else {
            // Record positions count from 1, model rows from 0: row 4 is position 5.
            m_rs.setAbsolutePosition(row + 1);
        }
        for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
            m_rs.field(it.key()).setValue(it.value());
        m_rs.update();
    } catch (const db::Error &e) {
        // The unfinished edit is taken back so that the recordset can move again. An error in
        // doing so is swallowed, because the one to report is the first.
        try {
            if (m_rs.editMode() != db::adEditNone)
                m_rs.cancelUpdate();
        } catch (const db::Error &) {
        }
        emit rowRefused(e.number(), e.description());
        return false;
    }
    // Cleared before any row is inserted: with 3 records the new one becomes row 3 and the empty
    // row moves to 4, and a leftover m_pendingRow of 3 would mark the stored record as pending.
    m_pending.clear();
    m_pendingRow = -1;
    if (adding) {
        // The new record goes in before the empty row, which stays the last row and
        // shows empty again now that its values are the record's.
        beginInsertRows(QModelIndex(), row, row);
        m_rows.push_back(currentValues());
        endInsertRows();
    } else {
        // Read back from the recordset rather than copied from m_pending, so the row shows what
        // the fields hold after the update.
        m_rows[size_t(row)] = currentValues();
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
    return true;
}

void DataSheetModel::cancelRow()
{
    if (m_pendingRow == -1)
        return;
    // The row number is kept aside because the views are told only after the pending state is
    // gone, when data() gives the stored values again.
    const int row = m_pendingRow;
    m_pending.clear();
    m_pendingRow = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
}

// Records each editor handed out until destroyEditor removes it, which lets the view recognise an
// editor that is already gone.
QWidget *DataSheetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_open.insert(editor);
    return editor;
}

void DataSheetDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    m_open.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

DataSheetView::DataSheetView(QWidget *parent) : QTableView(parent), m_delegate(new DataSheetDelegate(this))
{
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void DataSheetView::setDataSheet(DataSheetModel *model)
{
    m_model = model;
    setModel(model);
    // Each column as wide as its title and the values of its first rows, so that
    // neither is shown cut, as far as the view's width allows.
    resizeColumnsToContents();
    // A view not shown yet has no width of its own: it gets one, and holds its columns
    // to it, when it is laid out.
    if (isVisible())
        holdColumnsToView();
    // setModel gives the view a new selection model, so this connection has to be made after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (!m_model || !previous.isValid() || previous.row() != m_model->pendingRow())
                    return;
                if (current.isValid() && current.row() == previous.row())
                    return;
                // Committed once the move has ended: the model may then add a row. A row
                // the back-end refused takes the focus back, so that it is corrected or
                // cancelled rather than left behind.
                QTimer::singleShot(0, this, [this] {
                    // Checked again because the row may have been stored or cancelled, or the
                    // focus may have returned to it, before the timer fired.
                    if (!m_model || m_model->pendingRow() == -1 || currentIndex().row() == m_model->pendingRow())
                        return;
                    // Without a current cell the column is -1, so the focus then goes to column 0.
                    if (!m_model->commitRow())
                        setCurrentIndex(m_model->index(m_model->pendingRow(), qMax(0, currentIndex().column())));
                });
            });
}

// Only narrows: in a viewport 600 wide a column of 900 becomes 600, while one of 200 keeps its
// width.
void DataSheetView::holdColumnsToView()
{
    const int room = viewport()->width();
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        if (columnWidth(column) > room)
            setColumnWidth(column, room);
}

void DataSheetView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    holdColumnsToView();
}

// Ends an open cell editor as if the user had left it. The text is handed over before the editor
// closes, and it reaches the model as a pending value; storing the row still takes commitRow.
void DataSheetView::finishEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// A request for an editor the delegate has already destroyed is dropped, here and in closeEditor.
void DataSheetView::commitData(QWidget *editor)
{
    if (m_delegate->isOpen(editor))
        QTableView::commitData(editor);
}

void DataSheetView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_delegate->isOpen(editor))
        QTableView::closeEditor(editor, hint);
}

void DataSheetView::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited Escape is left to the base class; pressed with no editor open,
    // it drops the pending values of the whole row.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && m_model
        && m_model->pendingRow() != -1) {
        m_model->cancelRow();
        return;
    }
    QTableView::keyPressEvent(event);
}

}
