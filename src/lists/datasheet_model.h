#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>

#include <vector>

namespace db {
class Recordset;
}

namespace lists {

// The rows of a datasheet: a table model over an open Recordset of one table, read
// once, whose cells are edited as text and written back through the Recordset.
//
// Cells show a value's plain text in the user's regional settings, and an edited text
// is read the same way (a date or number that does not read as one goes to the row as
// typed, which refuses it); an emptied cell is Null. Edits are kept for the row being
// edited and written together when the row is committed: when another row is edited,
// or by commitRow() (the grid commits when its current row moves). cancelRow() drops
// them. With adding allowed, one empty row stands after the records; entering values
// there and committing adds a record, and a new empty row follows it.
class DataSheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSheetModel(db::Recordset &recordset, QObject *parent = nullptr);
    ~DataSheetModel() override;

    void setPermissions(bool allowUpdate, bool allowAdd);
    bool allowUpdate() const { return m_allowUpdate; }
    bool allowAdd() const { return m_allowAdd; }

    int recordCount() const { return int(m_rows.size()); }
    // The row whose edits are not yet written; -1 for none.
    int pendingRow() const { return m_pendingRow; }
    // Writes the pending edits; false when the back-end refused them (rowRefused was
    // raised and the edits stay pending).
    bool commitRow();
    void cancelRow();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void rowRefused(long number, const QString &description);

private:
    QVariant typedValue(int column, const QString &text) const;
    std::vector<QVariant> currentValues() const;

    db::Recordset &m_rs;
    QLocale m_locale;
    QStringList m_names;
    std::vector<int> m_types;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_allowUpdate = false;
    bool m_allowAdd = false;
    int m_pendingRow = -1;
    QHash<int, QVariant> m_pending; // column -> value
};

// The cell editors of a grid, which knows which of them are still open: Enter in an
// editor hands its text over only once the key has been handled, by which time the
// grid may have closed that editor already (moving to another cell commits and closes
// it at once).
class DataSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // Compares the pointer only: a closed editor may be gone already.
    bool isOpen(const QWidget *editor) const { return m_open.contains(editor); }

private:
    mutable QSet<const QWidget *> m_open;
};

// The grid over a DataSheetModel: moving to another row commits the row left, and
// Esc with no cell being edited cancels the pending row (Esc in a cell being edited
// only takes back that cell).
class DataSheetView : public QTableView {
    Q_OBJECT

public:
    explicit DataSheetView(QWidget *parent = nullptr);
    void setDataSheet(DataSheetModel *model);
    DataSheetModel *dataSheet() const { return m_model; }
    // Hands the text of a cell still being typed to the model and closes its editor,
    // so that committing the row includes it.
    void finishEditing();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A commit or close that comes for an editor already closed has nothing left to
    // do: the grid committed its text when it closed it.
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // No column is wider than the view: a long value (a note of thousands of letters)
    // would otherwise push every other column out of sight.
    void holdColumnsToView();

    DataSheetModel *m_model = nullptr;
    DataSheetDelegate *m_delegate;
};

}
