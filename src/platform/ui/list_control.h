#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QTreeView>

#include "text_store.h"

#include <vector>

namespace ctl {

class ListModel;

// The multi-column list of the list windows and record windows: a flat tree view
// over a ListModel, with the operations and events the windows use.
//
// Rows are numbered from 0 and columns from 1, as the program numbers them; -1
// stands for "no row" wherever a row is read or written. Reading a cell, text, tag
// or colour of a row that does not exist gives an empty text (or -1); writing to
// one does nothing.
//
// Widths are in the list's stored unit, the unit of tbl_listColumns.lcWidth: pixels
// of a 96 dpi screen (a one-column list of distinct products is made 400 wide, the
// empty closing column 5). Qt measures widgets in device-independent pixels, which
// are exactly those, so a stored width is drawn the same size at any screen scaling.
// The conversion is made only in toPixels() and toStoredWidth().
//
// The list never sorts: a header click only reports the column, and the window
// fills the list again from a new ORDER BY.
//
// The events report what the user does with mouse and keyboard. Changes that the
// program makes itself (selecting a row, setting the top row, filling, setting a
// width) raise none, so a window that restores its remembered row after a fill does
// not have its memory overwritten by its own restore.
class ListControl : public QTreeView {
    Q_OBJECT

public:
    explicit ListControl(QWidget *parent = nullptr);
    ~ListControl() override;

    static int toPixels(int storedWidth);
    static int toStoredWidth(int pixels);

    // Columns.
    void removeAllColumns();
    // The character that divides a row's text into cells; a tab until it is set.
    void setSeparator(QChar separator);
    QChar separator() const;
    // Adds a column after the existing ones. `number` is the position the caller
    // counts the column at; the columns stand in the order they are added, so a
    // repeated number (the closing column of a one-column list carries 1 again)
    // still puts the new column last. A shown column opens at least as wide as its
    // title needs, so that no header is cut mid-word (widths stored for another font
    // are often narrower); a hidden one (width 0) stays hidden.
    void addColumn(const QString &title, int width, int number);
    // The width the column's title takes in its header, in pixels.
    int titleWidth(int column) const;
    // Makes the list at least as wide as its columns side by side, with its frame and
    // a vertical scroll bar, so that none hides behind a sideways scroll: its window
    // opens or grows to show them. Never beyond three quarters of the screen, which
    // leaves its window room for the rest.
    void widenToColumns();
    int columnCount() const;
    QString columnTitle(int column) const;
    // In the stored unit (QTreeView's own columnWidth() counts pixels from 0).
    int storedColumnWidth(int column) const;
    void setStoredColumnWidth(int column, int width);

    // Rows. A row is one text whose cells are joined by the separator; a cell
    // holding the separator therefore splits in two.
    void removeAllRows();
    // The new row's index.
    int addRow(const QString &text);
    // Adds a row from its cells, for a value that may hold the separator: each value
    // stays in its own cell (rowText still joins them).
    int addRowCells(const QStringList &cells);
    // A row written in place (ListModel::openRow): append its text to what
    // openRowText() gives, then closeRowText() adds it, or dropRowText() takes it back.
    QString &openRowText();
    int closeRowText();
    void dropRowText();
    // Rows written elsewhere (ListModel::appendRowsOf).
    void addRowTexts(const TextStore &texts, const std::vector<TextStore::Place> &places);
    void insertRow(int row, const QString &text);
    void removeRow(int row);
    int rowCount() const;

    // Between beginUpdate() and endUpdate() rows are added without the view laying
    // itself out for each: a load of 100,000 rows is shown in one step at the end.
    // Calls nest. Everything that reads rows sees them at once; selecting a row or
    // setting the top row shows the rows added so far. A load that wants its first
    // rows painted early ends the update, repaints and begins it again.
    void beginUpdate();
    void endUpdate();

    QString cellText(int row, int column) const;
    QString rowText(int row) const;
    void setRowText(int row, const QString &text);
    QString rowTag(int row) const;
    void setRowTag(int row, const QString &tag);
    // Row colours are Windows colour numbers, 0x00BBGGRR (red in the low byte), as
    // the program stores them in its settings. A number outside 0 to 0xFFFFFF (the
    // system colour numbers) gives the row back the list's own background.
    // rowColour() is -1 for a row drawn in the list's own background.
    long rowColour(int row) const;
    void setRowColour(int row, long colour);

    // Selected row: the current row when it is selected, otherwise the first
    // selected row; -1 when no row is selected. Setting it selects that row only and
    // makes it current; -1 selects nothing; an index past the last row is ignored.
    int selectedRow() const;
    void setSelectedRow(int row);
    // Current row: the row with the keyboard focus, -1 for none. Setting it selects
    // that row only, as a click on it does; -1 leaves no current and no selected row.
    int currentRow() const;
    void setCurrentRow(int row);
    // Top row: the first visible row, -1 in an empty list. Setting it scrolls as far
    // as the list can.
    int topRow() const;
    void setTopRow(int row);

    // Several rows selected at once, with Ctrl and Shift; off by default.
    void setMultiSelect(bool on);
    bool multiSelect() const;
    bool isRowSelected(int row) const;
    // Adds the row to the selection or takes it out; the other rows stay as they are.
    void setRowSelected(int row, bool selected);
    // Ascending.
    QList<int> selectedRows() const;

    // The first row after `startRow` (from the top when `startRow` is -1) whose cell
    // in `column` begins with `text` (`prefix`) or equals it, letter case counting
    // only when `caseSensitive`; -1 when none does. The search does not wrap. The
    // list windows' key search asks findRow(typed character, current row, 1, true,
    // false) and asks again from -1 when that finds nothing.
    int findRow(const QString &text, int startRow, int column, bool prefix = true, bool caseSensitive = false) const;

    // Check cells, by column number: a check box in every row of those columns.
    // Setting a cell raises no event; a click on one raises checkCellClicked.
    void setCheckColumns(const QList<int> &columns);
    bool cellChecked(int row, int column) const;
    void setCellChecked(int row, int column, bool checked);

    // Rows dragged between lists. With setRowDragDrop(true) the list raises beginDrag
    // when the user starts to drag a row, and takes drops: while a drag passes over
    // it, dragOver asks whether the source may drop here (nothing is accepted unless
    // a handler says so), and a drop it accepts raises dropPosition with the row under
    // the drop point, or -1 below the last row.
    void setRowDragDrop(bool on);
    // Drags the list's selected row (called from a beginDrag handler). Returns when
    // the row was dropped or the drag given up.
    void dragSelectedRow();
    // What a drop of the source at that point of the list's rows does: asks dragOver,
    // then reports dropPosition. The drop event comes here.
    bool dropAt(QObject *source, const QPoint &point);

    ListModel *listModel() const { return m_model; }

signals:
    // Each event carries the number the windows know it by.
    // 9: a click with the left button in the list (QAbstractItemView's clicked()
    // is only raised over a row and carries a model index). A double click is one
    // click and the double click: its second release raises nothing.
    void listClicked();
    // 11: a character typed: its character code (13 for Enter, 8 for Backspace, 27
    // for Esc) and the shift state (1 Shift, 2 Ctrl, 4 Alt, added together).
    void keyTyped(int keyCode, int shift);
    // 13: a key pressed: its Windows key code (13 Enter, 46 Delete, 65 to 90 the
    // letters, 48 to 57 the digits, 112 on the function keys ...) and the shift
    // state. Raised before the list acts on the key; the character, if any, follows.
    void keyDown(int keyCode, int shift);
    // 18: the user moved the current row, or selected the row that gaining the focus
    // had put the cursor on unreported; the new row, -1 for none. A row the user
    // selects is thus always the row the window last heard of.
    void selectionMoved(int row);
    // 21: a click on a column header, by column number.
    void headerClicked(int column);
    // 22: a double click in the list: the row under the pointer, -1 below the rows.
    void rowDoubleClicked(int row);
    // 30: the user dragged a column's edge: the column and its new width in the
    // stored unit. Raised once, when the mouse button is let go.
    void columnResized(int column, int newWidth);
    // A click on a check cell, after it turned: the row and the column number.
    void checkCellClicked(int row, int column);
    // The user begins to drag a row.
    void beginDrag();
    // A drag from `source` passes over the list: setting accept lets it drop here.
    void dragOver(QObject *source, bool &accept);
    // An accepted drop: the row under the drop point, -1 when it lies on no row.
    void dropPosition(QObject *source, int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    void updateGeometries() override;

public:
    // The typed-character search of the item views is switched off: the windows run
    // their own (event 11), and two searches would each move the row.
    void keyboardSearch(const QString &search) override;
    // Lays the rows out. When the only change since the last layout is rows added
    // after the last row, only those rows are repainted, where they come into view:
    // a long fill, whose first rows were painted as they came, leaves nothing on the
    // screen to paint again.
    void doItemsLayout() override;

private:
    class Quiet;

    bool validRow(int row) const;
    bool acceptsDragOf(QObject *source);
    void showPending();
    void flushResizedColumns();

    ListModel *m_model;
    int m_quiet = 0;
    int m_settingColumns = 0;
    int m_rowsLaidOut = -1; // the rows of the last layout
    bool m_onlyRowsAdded = false; // since the last layout
    bool m_endingDoubleClick = false; // the button is down for the second click of a double click
    bool m_cursorUnreported = false; // the focus put the cursor on a row the window was not told of
    QSet<int> m_resizedColumns;
};

}
