#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <vector>

#include "text_store.h"

namespace ctl {

// The rows behind a ListControl. Each row is kept as the one text the program added,
// cells joined by the separator; a cell is cut out of it only when it is painted or
// asked for. The texts of the rows stand end to end in a TextStore, in UTF-8: adding
// a row copies its characters and allocates nothing of its own, a long list grows
// without ever copying the rows it holds, and a list that is emptied and filled
// again reuses its store. A change of separator re-cuts every row without touching
// the stored texts.
//
// Columns and rows are indexed from 0 here; the 1-based column numbers the program
// uses are translated by ListControl.
//
// Rows added between beginBulk() and endBulk() are stored at once (the row count,
// cell and tag readers see them) but announced to the views only when the bulk ends
// or publishPending() is called, as one insertion: a view does one layout for the
// whole load instead of one per row.
class ListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A click on a check cell: its state is turned and checkCellClicked raised.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Columns.
    void clearColumns();
    void appendColumn(const QString &title);
    int columns() const { return int(m_titles.size()); }
    QString columnTitle(int column) const;

    void setSeparator(QChar separator);
    QChar separator() const { return m_separator; }

    // Rows. rows() counts every stored row, announced or not.
    int rows() const { return int(m_rows.size()); }
    void clearRows();
    int appendRow(const QString &text);
    // A row written in place, for loaders that build many rows: openRow() gives an
    // empty text to append the row's text to (nothing else may change the model until
    // the row is closed), closeRow() adds what was appended as a row, and dropRow()
    // takes it back. Spares each row a string of its own.
    QString &openRow();
    int closeRow();
    void dropRow();
    // Rows written elsewhere, each at its place in `texts`, copied as they are: the
    // writer keeps its memory for its next rows.
    void appendRowsOf(const TextStore &texts, const std::vector<TextStore::Place> &places);
    // Adds a row from its cells. A cell may hold the separator: the row keeps its
    // cells as given, while its text (rowText) is still the cells joined.
    int appendCells(const QStringList &cells);
    void insertRowText(int row, const QString &text);
    void removeRowAt(int row);

    QString rowText(int row) const;
    void setRowText(int row, const QString &text);
    QString rowTag(int row) const;
    void setRowTag(int row, const QString &tag);
    bool hasRowColour(int row) const;
    QColor rowColour(int row) const;
    void setRowColour(int row, const QColor &colour);
    void clearRowColour(int row);

    // Check cells: the 0-based columns that show a check box in every row (at most
    // 32). A row starts with every cell clear and keeps its ticks when it moves up or
    // down as rows are inserted or removed before it.
    void setCheckColumns(const QList<int> &columns);
    bool isCheckColumn(int column) const { return column >= 0 && column < 32 && (m_checkColumns >> column) & 1u; }
    bool isChecked(int row, int column) const;
    // Raises nothing: a change the program makes.
    void setChecked(int row, int column, bool checked);

    // Rows can be picked up and dragged (ListControl starts the drag).
    void setRowsDraggable(bool draggable) { m_rowsDraggable = draggable; }

    // The cell of a row in a 0-based column; empty past the row's last cell.
    QString cellText(int row, int column) const;

    // The first row after `start` (from row 0 when `start` is -1 or below) whose
    // cell in `column` matches `text`: begins with it when `prefix`, equals it
    // otherwise; letter case counts only when `caseSensitive`. -1 when none does.
    int find(QStringView text, int start, int column, bool prefix, bool caseSensitive) const;

    void beginBulk();
    void endBulk();
    bool inBulk() const { return m_bulkDepth > 0; }
    // Announces the rows stored so far in a bulk, which goes on.
    void publishPending();

signals:
    // The user clicked the check cell of that row and 0-based column.
    void checkCellClicked(int row, int column);

private:
    // Kept small: a list of a million rows holds a million of them.
    struct Row {
        TextStore::Place text;
        int cells = -1;    // in m_cellRows when the row was added from cells holding the separator
        quint32 checks = 0; // one bit per check column
        QRgb colour = 0;
        bool coloured = false;
    };

    Row stored(QStringView text);
    void pack();
    int appendStored(Row placed);
    void forget(const Row &row);
    QUtf8StringView cut(QUtf8StringView text, int column) const;
    QString cellOf(const Row &row, int column) const;
    bool valid(int row) const { return row >= 0 && row < int(m_rows.size()); }
    void rowChanged(int row);

    QStringList m_titles;
    QChar m_separator = QLatin1Char('\t');
    QByteArray m_separatorUtf8 = QByteArrayLiteral("\t");
    TextStore m_store;
    qsizetype m_live = 0; // bytes that rows use
    qsizetype m_dead = 0; // bytes no row uses any more
    QString m_open;       // the row being written
    std::vector<Row, db::LargePageAllocator<Row>> m_rows;
    // Tags are rare: the store has them only once a row was given one, one per row.
    std::vector<QString> m_tags;
    std::vector<QStringList> m_cellRows; // the cells of rows whose values hold the separator
    int m_shown = 0; // rows the views have been told about
    int m_bulkDepth = 0;
    quint32 m_checkColumns = 0;
    bool m_rowsDraggable = false;
};

}
