#pragma once

#include "detail_window.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;
class frm_control;

// The controls the report editor and the graph editor build alike, and how they ask
// their list window.
namespace reporting::definition_editor {

// A drop-down list of the editors (an entry is picked, nothing typed) and its label,
// named after the column it is bound to ("lbl_repTitle").
QComboBox *pickList(QWidget *parent, const char *name);
QLabel *captionLabel(QWidget *parent, const char *column);
// Replaces the entries with one-column entries.
void fillOneColumn(QComboBox &box, const QStringList &entries);

// The "General" tab of an editor: title (its label in the key colour), category and
// owner with the note beside the owner box, and the two table sources, each option
// beside its frame. The controls are named after the columns of the prefix
// ("repTitle": lbl_repTitle, txt_repTitle); the frames are captioned "Single Table "
// and "Joined Table " and the noun. The page is added to the tabs; an editor with a
// source of its own adds it to `sources` (row 2).
struct GeneralTab {
    QLabel *lbl_title;
    QLineEdit *txt_title;
    QLabel *lbl_category;
    QComboBox *cmb_category;
    QLabel *lbl_ownerColumn;
    QComboBox *cmb_owner;
    QLabel *lbl_owner;
    QRadioButton *opt_single;
    QGroupBox *frame_single;
    QLabel *lbl_baseTable;
    QComboBox *cmb_baseTable;
    QRadioButton *opt_join;
    QGroupBox *frame_join;
    QLabel *lbl_joinString;
    QComboBox *cmb_joinString;
    QLabel *lbl_joinType;
    QComboBox *cmb_joinType;
    QGridLayout *sources;
};
GeneralTab addGeneralTab(QTabWidget &tabs, const QString &prefix, const QString &noun, const QColor &noteColour);

}

namespace reporting {

class DefinitionList;

// A definition editor, the report editor's or the graph editor's: a record window bound
// to one definition row (opening, Cancel, Esc, the close box and the error boxes as
// every record window has them) whose list window is refilled whenever it closes.
class DefinitionEditor : public lists::DetailWindow {
    Q_OBJECT

protected:
    DefinitionEditor(frm_control &session, const QString &dataControlName, const QString &listWindowName,
                     QWidget *parent);

    // The opening both editors share, under the hourglass: `prepare` readies the
    // controls, then the row of the table of `noun` ("Report": tbl_report) whose title
    // column ("repTitle" for the `prefix` "rep") holds `title()` is bound, or a new row
    // when not `editing`, `owners` is filled for the row's owner column and `load`
    // shows the row. A built-in definition asks first: No leaves the window closed.
    // False when the window did not open.
    bool openDefinition(const char *windowName, bool editing, const QString &prefix, const QString &noun,
                        QComboBox &owners, const std::function<void()> &prepare, const std::function<QString()> &title,
                        const std::function<void(bool newRow)> &load);
    // The lists every editor offers, filled anew by the session's rights: categories,
    // join types, base tables and join titles.
    void fillDefinitionLists(QComboBox &categories, QComboBox &joinTypes, QComboBox &baseTables, QComboBox &joinTitles);

    // `owners` gets an empty entry and the ids of the users who hold a right, those
    // that fit in `width` characters; an error while reading them is shown and the
    // window opens with those read so far.
    void fillOwners(QComboBox &owners, int width);

    // Writes the row's column unless it already holds that value, so that showing a
    // stored definition never marks it as changed.
    void setField(const char *column, const QVariant &value);
    // The column's text; empty for Null.
    QString rowText(const char *column);
    // The editor's list window, the report list or the graph list; null when it is
    // not loaded.
    DefinitionList *listWindow() const;
};

}
