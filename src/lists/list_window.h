#pragma once

#include "filter_owner.h"

#include <QDate>
#include <QFlags>
#include <QPointer>
#include <QSize>
#include <QStyle>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class frm_control;
class frm_listFilter;
namespace ctl {
class ListControl;
}

namespace lists {

// The buttons of the list windows and of the dialogs that show a list the same way:
// a flat picture button with its tool tip, and a command button that Enter does not
// press as a default button. In a namespace of their own, so that the windows
// derived from ListWindow keep helpers of these names without ambiguity.
namespace buttons {
QToolButton *pictureButton(QWidget *parent, const char *name, const QString &tip, QStyle::StandardPixmap picture);
QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption);
}

// What a list window is: its window name and caption, the table it lists (the same
// text goes to the loader, the column settings, the sort and width routines and the
// datasheet and export windows; every comparison on it ignores case), its default
// sort, the base table and owner key of its filter dialog (none when filterKey is
// empty), the record kind its Duplicate button names, and which of the framework's
// buttons and behaviours it offers (all of them unless it says otherwise: the
// ship-to, ticket-type and ticket-priority lists offer none, the lookup-value list
// only the header sort). The record commands, the Help button and the selection of
// several rows are offered only to the windows that ask for them (FullFamily: the
// purchasing, user and documentation lists).
struct ListDefinition {
    enum Feature {
        ConfigureList = 0x001,
        AddFilters = 0x002,
        RemoveFilters = 0x004,
        DatasheetView = 0x008,
        ExportList = 0x010,
        DuplicateRecord = 0x020,
        RecordCount = 0x040, // the " record(s)" label
        HeaderSort = 0x080,  // a header click sorts by its column
        StoreWidths = 0x100, // a dragged column edge stores the width
        // The bottom row's Add, Delete, Edit and Close: Add and Edit open the record
        // window (recordWindow) in "AddMode" and "EditMode" after the record-window
        // check, Enter and a double click press Edit, Delete runs deleteSelected(),
        // Close and Esc close the window.
        RecordCommands = 0x200,
        HelpButton = 0x400, // cmd_help, at helpContext
        MultiSelect = 0x800, // several rows can be selected at once
    };
    Q_DECLARE_FLAGS(Features, Feature)
    static constexpr int AllFeatures = 0x1FF;
    static constexpr int FullFamily = AllFeatures | RecordCommands | HelpButton | MultiSelect;

    QString windowName;   // "frm_compList"
    QString caption;      // "Computer List"
    QString table;        // "Computer"
    QString defaultSort;  // " ORDER BY compTag"
    QString filterTable;  // "computer"
    QString filterKey;    // "compList"
    QString recordKind;   // "Computer"
    Features features = Features(AllFeatures);
    QString recordWindow; // "frm_poDetail", opened by Add and Edit
    int helpContext = 0;  // 1007
    QSize designTwips{8205, 5220}; // the inside size it opens at without a stored layout, in twips
    QSize minimumTwips;   // the smallest the window may be made, in twips (6500 by 2400)
};

// The face every list window shows the list machinery, and what it does with it.
//
// A list window is made once and kept for the whole run: closing it saves its layout,
// empties its list and unloads it (it then answers to no window name), but keeps its
// sort, its last filter clause and statement, its remembered row and its filter
// dialog, so that opening it again fills it as it was. The windows of the other parts
// of the program derive from it, add their own buttons to buttonBar(), and fill in
// the hooks below.
//
// ShowMe prepares the filter dialog, restores the layout, enables Datasheet View for
// administrators (or everybody when the site allows it), shows the window in the main
// window's workspace and fills it when it is empty. ListBoxSource refills it: the
// filter dialog's five rows and the window's option rows become the WHERE clause,
// the loader fills ctList1 with the user's columns in the current sort, the count
// shows as "n record(s)", and the remembered row is selected again at the remembered
// top row. A header click sorts by that column (ascending, then descending) with a new
// query; a dragged column edge stores the width; a typed key moves to the next row
// whose key begins with it; Enter and a double click run the window's Edit, Delete
// its delete command.
class ListWindow : public QWidget, public FilterOwner {
    Q_OBJECT

public:
    struct HandOver {
        QString sTable;
        QString sSelect;
        QString sWhere;
        QString sSort;
    };

    ListWindow(frm_control &session, ListDefinition definition, QWidget *parent = nullptr);
    ~ListWindow() override;

    // Opens the window. The argument is the window's mode word ("SPI", "allocate",
    // "toolBar" ...), kept in openArgs() for the window's own use.
    virtual void ShowMe(const QString &myOpenArgs = QString());
    // Refills the list. Invokable by name, so that a record window refills its list
    // when it closes without knowing the list's class.
    Q_INVOKABLE virtual void ListBoxSource();
    // Closes the window as its Close button does: the workspace's frame goes with it.
    void closeWindow();

    // Between ShowMe and closing.
    bool isLoaded() const { return m_loaded; }
    const ListDefinition &definition() const { return m_definition; }
    const QString &openArgs() const { return m_openArgs; }
    frm_control &session() const { return m_session; }
    // The window's own filter dialog; null before the first ShowMe or without one.
    frm_listFilter *filterDialog() const { return m_filter; }

    // Column 1 of the selected row, the record's key; "No selection was made." and an
    // empty text when no row (or an empty key) is selected. The Edit commands use it.
    QString selectedKey();
    // Column 1 of every selected row, from the first row to the last: the keys a
    // command on several rows visits.
    QStringList selectedKeys() const;
    // The table, select part, WHERE clause and sort of the last fill, as the datasheet
    // and export windows receive them.
    HandOver handOver() const;
    // The number of the list's column that shows the field (1 for the first shown
    // column), from the logged-in user's shown columns of the table; 0 when the user
    // does not show it. Hidden columns take no place in the list, so this is not the
    // field's stored column order.
    int shownColumn(const QString &field) const;

    // The site's overdue colouring of the open rows (row tag "False": an open order,
    // an unresolved ticket) by a date the list shows: a row whose date is before
    // today + 1 - lateDays takes the late colour, else one before today + 1 - warnDays
    // the warn colour (for whole days: on or before today less the days). The days and
    // colours are the site's settings as texts; one that does not read (or a cell that
    // is no date) paints nothing, nor does anything when the field is not shown. Never
    // stops the fill: every failure leaves rows unpainted.
    struct DueColours {
        QString lateDays;
        QString warnDays;
        QString lateColour;
        QString warnColour;
    };
    void paintDueRows(const QString &field, const QDate &today, const DueColours &settings);

    // State kept for the whole run.
    QString listSort;   // " ORDER BY compTag", " ORDER BY eventDate DESC"; empty: the default
    QString listWhere;  // the WHERE clause of the last fill
    QString listSelect; // "SELECT <columns> FROM <table> "
    QString listSql;    // the statement of the last fill
    int lastListIndex = 0;
    int lastTopIndex = 0;

    ctl::ListControl *ctList1;
    QLabel *lbl_listInfo;
    QToolButton *cmd_configureList;
    QToolButton *cmd_addFilters;
    QToolButton *cmd_removeFilters;
    QToolButton *cmd_datasheetView;
    QToolButton *cmd_exportList;
    QToolButton *cmd_duplicateRecord;
    // With RecordCommands and HelpButton; hidden otherwise.
    QToolButton *cmd_help;
    QPushButton *cmd_add;    // "&Add"
    QPushButton *cmd_delete; // "De&lete"
    QPushButton *cmd_edit;   // "Edi&t"
    QPushButton *cmd_close;  // "&Close"

    // FilterOwner
    QWidget *filterOwnerWindow() override { return this; }
    QAbstractButton *removeFiltersButton() override;
    void refillFromFilter() override { ListBoxSource(); }

protected:
    // The window's own fixed filter rows, after the dialog's five (an option button's
    // "poClosed::Bool::=::false"; an empty row for the option that shows all). By
    // default the chosen option button's row (addOption), none without options.
    virtual QStringList optionRows() const;
    // The WHERE clause of a fill from all filter rows; a window may write its own for
    // an option.
    virtual QString whereClause(const QStringList &rows);
    // After every fill, before the remembered row is selected (row colours).
    virtual void afterFill() {}
    // Enter or a double click on a row: the window's Edit (or, picking, its Assign).
    // With RecordCommands it presses Edit.
    virtual void editSelected();
    // The Delete key on a selected row: the window's delete command.
    virtual void deleteSelected() {}
    // Delete for the lists whose rows go one statement each: with a selected row, asks
    // the question (by default "Are you sure you wish to delete the selected
    // item(s)?") and on Yes runs statementHead + the row's key (quotes doubled) + "')"
    // for every selected row, first to last, then refills the list. A refusal shows
    // its number and description and puts the focus back on Delete; the rows deleted
    // before it stay deleted. Returns how many statements ran.
    int deleteSelectedRows(const QString &statementHead, const QString &question = QString());
    // The framework's tool windows: the datasheet options (shared by every list, not
    // modal), the export (modal) and the duplication of the selected record (modal).
    virtual void showDatasheet(const HandOver &list);
    virtual void showExport(const HandOver &list);
    virtual void duplicateRecord(const QString &recordKind, const QString &key);

    // The record commands: Add opens the record window in "AddMode", Edit the selected
    // row in "EditMode" ("No selection was made." without one), each only when the
    // record-window check (show_form_ok) lets it. The record window reads the key from
    // this list's selected row itself.
    virtual void cmd_add_Click();
    virtual void cmd_edit_Click();

    // An option button before the window's buttons: a click refills the list, the
    // first one added is chosen whenever the window is loaded, and the chosen one's
    // filter row (empty for one that adds no condition) is what optionRows() gives
    // unless the window overrides it.
    QRadioButton *addOption(const QString &name, const QString &caption, const QString &filterRow);
    // The chosen option button; null when the window has none.
    QRadioButton *chosenOption() const;

    // The window's own buttons go here, before the framework's.
    QHBoxLayout *buttonBar() const { return m_buttonBar; }
    // The bottom row, where the window's own picture buttons go after the framework's.
    QHBoxLayout *bottomBar() const { return m_bottomBar; }
    // The window's layout: the buttons, the list, the count.
    QVBoxLayout *windowLayout() const { return m_layout; }

    // The list's events, by the numbers the program knows them by.
    virtual void ctList1_Click();                            // 9
    virtual void ctList1_KeyPress(int keyCode, int shift);   // 11
    virtual void ctList1_KeyDown(int keyCode, int shift);    // 13
    virtual void ctList1_SelChange(int row);                 // 18
    virtual void ctList1_HeaderClick(int column);            // 21
    virtual void ctList1_DblClick(int row);                  // 22
    virtual void ctList1_ColumnResized(int column, int width); // 30

    void closeEvent(QCloseEvent *event) override;

private:
    void cmd_configureList_Click();
    void cmd_addFilters_Click();
    void cmd_removeFilters_Click();
    void cmd_datasheetView_Click();
    void cmd_exportList_Click();
    void cmd_duplicateRecord_Click();
    void openRecord(const QString &mode);

    frm_control &m_session;
    ListDefinition m_definition;
    QString m_openArgs;
    bool m_loaded = false;
    frm_listFilter *m_filter = nullptr; // a child of the window, kept for the run
    QPointer<QMdiSubWindow> m_frame;
    QHBoxLayout *m_buttonBar;
    QHBoxLayout *m_optionBar;
    QHBoxLayout *m_bottomBar;
    QVBoxLayout *m_layout;
    QList<std::pair<QRadioButton *, QString>> m_options;
};

// Column 1 of the selected row of the loaded list window of that name, the key a
// record window opened in "EditMode" shows; empty without that window or a row.
QString selectedKeyOf(const QString &listWindowName);

}

Q_DECLARE_OPERATORS_FOR_FLAGS(lists::ListDefinition::Features)
