/*
 * Serves rows to Qt views out of one packed text store, cutting a cell from its row's text when it
 * is asked for. Two counts steer it: rows() is what is stored, m_shown what the views have been
 * told. Appends in a bulk raise only the first, and publishPending() closes the gap with a single
 * insertion. Inserting or removing a row publishes first, so the rows still waiting always form
 * the tail of m_rows. Replaced and removed texts are only counted as dead bytes, until stored()
 * finds enough of them to pack the store.
 */
#include "list_model.h"

#include <QBrush>

#include <algorithm>
#include <string_view>

namespace ctl {

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    // A list whose columns were never defined still shows its rows, in one column.
    return parent.isValid() ? 0 : std::max(1, int(m_titles.size()));
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    // Rows waiting in a bulk are refused here although they are stored. columnCount() is at least
    // 1, so column 0 answers even when no column has a title.
    if (!index.isValid() || index.row() >= m_shown || index.column() >= columnCount())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cellOf(row, index.column());
    case Qt::CheckStateRole:
        if (isCheckColumn(index.column()))
            return (row.checks >> index.column()) & 1u ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (row.coloured)
            return QBrush(QColor::fromRgb(row.colour));
        return {};
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Tested against columns(), not columnCount(): with no titles the view still has a column 0,
    // and m_titles.at(0) would be out of range.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns())
        return m_titles.at(section);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_rowsDraggable)
        flags |= Qt::ItemIsDragEnabled;
    return isCheckColumn(index.column()) ? flags | Qt::ItemIsUserCheckable : flags;
}

bool ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || !valid(index.row()) || !isCheckColumn(index.column()))
        return false;
    // A partially checked value counts as clear. The signal below goes out even when the state was
    // already the one asked for, as setChecked() then returns without a word.
    setChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
    emit checkCellClicked(index.row(), index.column());
    return true;
}

void ListModel::setCheckColumns(const QList<int> &columns)
{
    // Only the mask is rebuilt. The ticks stay in the rows, so a column that stops being a check
    // column and later becomes one again shows its old ticks. Columns outside 0 to 31 are skipped,
    // having no bit.
    m_checkColumns = 0;
    for (int column : columns)
        if (column >= 0 && column < 32)
            m_checkColumns |= 1u << column;
    if (m_shown > 0)
        emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1));
}

bool ListModel::isChecked(int row, int column) const
{
    return valid(row) && isCheckColumn(column) && (m_rows[size_t(row)].checks >> column) & 1u;
}

void ListModel::setChecked(int row, int column, bool checked)
{
    if (!valid(row) || !isCheckColumn(column))
        return;
    quint32 &checks = m_rows[size_t(row)].checks;
    const quint32 bit = 1u << column;
    if (bool(checks & bit) == checked)
        return;
    // The bit is known to differ from the wanted state here, so flipping it sets it.
    checks ^= bit;
    if (row < m_shown)
        emit dataChanged(index(row, column), index(row, column), {Qt::CheckStateRole});
}

void ListModel::clearColumns()
{
    if (m_titles.isEmpty())
        return;
    // The first column stays in the view, untitled, for rows added before the next
    // columns are defined.
    if (m_titles.size() > 1) {
        beginRemoveColumns(QModelIndex(), 1, columns() - 1);
        m_titles.resize(1);
        endRemoveColumns();
    }
    // No column removal is announced for the last title: columnCount() stays at 1, and only the
    // header's text changes.
    m_titles.clear();
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void ListModel::appendColumn(const QString &title)
{
    // The first title goes to the column the views already count. Announcing an insertion would
    // leave them with two columns where columnCount() says one.
    if (m_titles.isEmpty()) {
        m_titles.append(title);
        emit headerDataChanged(Qt::Horizontal, 0, 0);
        return;
    }
    beginInsertColumns(QModelIndex(), columns(), columns());
    m_titles.append(title);
    endInsertColumns();
}

QString ListModel::columnTitle(int column) const
{
    return column >= 0 && column < columns() ? m_titles.at(column) : QString();
}

void ListModel::setSeparator(QChar separator)
{
    if (separator == m_separator)
        return;
    // A row joined with the former separator keeps it in its text: after a change from tab to ";",
    // "a", tab, "b" reads as one cell. Rows with their own list in m_cellRows keep their cells.
    m_separator = separator;
    m_separatorUtf8 = QString(separator).toUtf8();
    // The stored texts stay; every shown cell is cut again.
    if (m_shown > 0)
        emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1), {Qt::DisplayRole});
}

void ListModel::clearRows()
{
    // m_shown keeps its value until the end, so the second test agrees with this one and a reset
    // that was begun is also ended.
    if (m_shown > 0)
        beginResetModel();
    m_cellRows.clear();
    m_tags.clear();
    // The store keeps its blocks for the next fill.
    m_rows.clear();
    m_store.clear();
    m_live = 0;
    m_dead = 0;
    if (m_shown > 0) {
        m_shown = 0;
        endResetModel();
    }
}

int ListModel::appendRow(const QString &text)
{
    return appendStored(stored(text));
}

QString &ListModel::openRow()
{
    // The text keeps its capacity from row to row.
    m_open.resize(0);
    return m_open;
}

int ListModel::closeRow()
{
    return appendStored(stored(m_open));
}

void ListModel::dropRow()
{
    // The row's text was never stored.
}

void ListModel::appendRowsOf(const TextStore &texts, const std::vector<TextStore::Place> &places)
{
    for (const TextStore::Place &place : places) {
        Row row;
        // This goes round stored(), so the live bytes are counted by hand and no packing is
        // started. Outside a bulk each row is announced separately.
        row.text = m_store.add(texts.view(place));
        m_live += place.length;
        appendStored(row);
    }
}

int ListModel::appendCells(const QStringList &cells)
{
    const QString text = cells.join(m_separator);
    Row row = stored(text);
    // Only a value holding the separator needs its cells kept apart; every other row
    // is cut from its text like any row.
    if (text.count(m_separator) != cells.size() - 1 && !cells.isEmpty()) {
        // Two cells "a" and "b;c" joined by ";" give two separators where one was expected, so the
        // list is kept. The index stays good when rows move or go, as m_cellRows only grows until
        // clearRows().
        row.cells = int(m_cellRows.size());
        m_cellRows.push_back(cells);
    }
    return appendStored(std::move(row));
}

int ListModel::appendStored(Row placed)
{
    const int row = rows();
    if (m_bulkDepth > 0) {
        m_rows.push_back(std::move(placed));
        return row;
    }
    publishPending();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(std::move(placed));
    m_shown = rows();
    endInsertRows();
    return row;
}

void ListModel::insertRowText(int row, const QString &text)
{
    if (row < 0 || row > rows())
        return;
    // Must come first, even inside a bulk: with 10 rows shown and 5 waiting, an insertion at row
    // 12 means nothing to the views until rows 10 to 14 are announced.
    publishPending();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, stored(text));
    if (size_t(row) < m_tags.size())
        m_tags.insert(m_tags.begin() + row, QString());
    m_shown = rows();
    endInsertRows();
}

void ListModel::removeRowAt(int row)
{
    if (!valid(row))
        return;
    publishPending();
    beginRemoveRows(QModelIndex(), row, row);
    // Has to precede the erase, which takes away the length that is counted here.
    forget(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    if (size_t(row) < m_tags.size())
        m_tags.erase(m_tags.begin() + row);
    m_shown = rows();
    endRemoveRows();
}

QString ListModel::rowText(int row) const
{
    return valid(row) ? m_store.text(m_rows[size_t(row)].text) : QString();
}

void ListModel::setRowText(int row, const QString &text)
{
    if (!valid(row))
        return;
    Row &r = m_rows[size_t(row)];
    forget(r);
    // The old place is emptied before stored() runs, because that may pack: pack() copies the text
    // of every row, and would carry the old one into the new store after it was counted out of the
    // live bytes.
    r.text = TextStore::Place();
    r.text = stored(text).text;
    // Without this, cellOf() would go on showing the cells kept from the former text.
    r.cells = -1;
    rowChanged(row);
}

QString ListModel::rowTag(int row) const
{
    return valid(row) && size_t(row) < m_tags.size() ? m_tags[size_t(row)] : QString();
}

void ListModel::setRowTag(int row, const QString &tag)
{
    // The tag is never shown, so no view needs telling. The tags cover the rows up
    // to the last one given a tag; the rows after it have none.
    if (!valid(row) || (size_t(row) >= m_tags.size() && tag.isEmpty()))
        return;
    // Grown to every row stored now, not just up to this one. Rows appended later lie past the
    // end, and rowTag() gives them an empty tag.
    if (size_t(row) >= m_tags.size())
        m_tags.resize(m_rows.size());
    m_tags[size_t(row)] = tag;
}

bool ListModel::hasRowColour(int row) const
{
    return valid(row) && m_rows[size_t(row)].coloured;
}

QColor ListModel::rowColour(int row) const
{
    return hasRowColour(row) ? QColor::fromRgb(m_rows[size_t(row)].colour) : QColor();
}

void ListModel::setRowColour(int row, const QColor &colour)
{
    if (!valid(row))
        return;
    Row &r = m_rows[size_t(row)];
    // The alpha is lost: rowColour() and the painted background are opaque.
    r.colour = colour.rgb();
    r.coloured = true;
    rowChanged(row);
}

void ListModel::clearRowColour(int row)
{
    if (!valid(row) || !m_rows[size_t(row)].coloured)
        return;
    m_rows[size_t(row)].coloured = false;
    rowChanged(row);
}

QString ListModel::cellText(int row, int column) const
{
    if (!valid(row) || column < 0)
        return {};
    return cellOf(m_rows[size_t(row)], column);
}

int ListModel::find(QStringView text, int start, int column, bool prefix, bool caseSensitive) const
{
    // cut() would skip no separators for a negative column and so compare the first cell.
    if (column < 0)
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The search starts after `start`: 4 begins at row 5. Rows waiting in a bulk are searched too.
    // A row too short for the column has an empty cell there, which equals an empty `text`.
    for (int r = start < 0 ? 0 : start + 1; r < rows(); ++r) {
        const QString c = cellOf(m_rows[size_t(r)], column);
        if (prefix ? c.startsWith(text, cs) : c.compare(text, cs) == 0)
            return r;
    }
    return -1;
}

void ListModel::beginBulk()
{
    ++m_bulkDepth;
}

void ListModel::endBulk()
{
    // An end without a begin is ignored. Bulks nest, and only the outermost end publishes.
    if (m_bulkDepth == 0)
        return;
    if (--m_bulkDepth == 0)
        publishPending();
}

void ListModel::publishPending()
{
    if (m_shown == rows())
        return;
    beginInsertRows(QModelIndex(), m_shown, rows() - 1);
    m_shown = rows();
    endInsertRows();
}

// Packing waits for over 4096 dead bytes that also outnumber the live ones: 5000 dead against 3000
// live packs, against 6000 it does not. It runs before the text is added and gives every row in
// m_rows a new place, so a place copied earlier must not be used after this call.
ListModel::Row ListModel::stored(QStringView text)
{
    // Rows that were changed or removed leave their old text behind; once that is
    // most of the store, the live texts are packed together again.
    if (m_dead > 4096 && m_dead > m_live)
        pack();
    Row row;
    row.text = m_store.add(text);
    m_live += row.text.length;
    return row;
}

void ListModel::forget(const Row &row)
{
    m_dead += row.text.length;
    m_live -= row.text.length;
}

void ListModel::pack()
{
    TextStore packed;
    for (Row &r : m_rows)
        r.text = packed.add(m_store.view(r.text));
    // The old store has to last until the loop has read its final view. The live count stands,
    // since the texts keep their lengths.
    m_store = std::move(packed);
    m_dead = 0;
}

QUtf8StringView ListModel::cut(QUtf8StringView text, int column) const
{
    // UTF-8 never holds a character's bytes inside another's, so the separator's
    // bytes are found only where the separator stands.
    const std::string_view t(text.data(), size_t(text.size()));
    const std::string_view separator(m_separatorUtf8.constData(), size_t(m_separatorUtf8.size()));
    size_t start = 0;
    // Steps over one separator per column. In "a;b;c", column 1 starts at 2 and ends at 3, giving
    // "b"; column 3 finds no third separator and is empty. Neighbouring separators give an empty
    // cell. The separator may take several bytes, hence its size in the step.
    for (int c = 0; c < column; ++c) {
        const size_t at = t.find(separator, start);
        if (at == std::string_view::npos)
            return {};
        start = at + separator.size();
    }
    size_t end = t.find(separator, start);
    if (end == std::string_view::npos)
        end = t.size();
    return text.mid(qsizetype(start), qsizetype(end - start));
}

QString ListModel::cellOf(const Row &row, int column) const
{
    if (row.cells >= 0) {
        const QStringList &cells = m_cellRows[size_t(row.cells)];
        return column < cells.size() ? cells.at(column) : QString();
    }
    return cut(m_store.view(row.text), column).toString();
}

void ListModel::rowChanged(int row)
{
    // A row not yet announced is painted with its new values once it is.
    if (row < m_shown)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}
