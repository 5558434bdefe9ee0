/*
 * Builds the controls and runs the opening sequence that the report and graph editors share. The
 * free functions create and fill controls, while the class binds a definition row to them and
 * reads or writes its columns. Table, column and control names are put together from a prefix and
 * a noun, so these must match the database. openDefinition binds the row before it fills the
 * owners and calls the editor's load step; setField and rowText work on that bound row and need it
 * to exist.
 */
#include "definition_editor.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_reports.h"
#include "definition_list.h"
#include "error.h"
#include "frm_control.h"
#include "message_service.h"
#include "recordset.h"
#include "record_controls.h"
#include "window_registry.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QComboBox>
#include <QTabWidget>
#include <QLabel>

namespace reporting::definition_editor {

QComboBox *pickList(QWidget *parent, const char *name)
{
    auto *box = ctl::named(new QComboBox(parent), QLatin1String(name));
    box->setMaxVisibleItems(8);
    return box;
}

QLabel *captionLabel(QWidget *parent, const char *column)
{
    return ctl::named(new QLabel(parent), QStringLiteral("lbl_") + QLatin1String(column));
}

// Clearing first lets a window that is opened again refill its lists without showing the entries
// twice.
void fillOneColumn(QComboBox &box, const QStringList &entries)
{
    box.clear();
    for (const QString &entry : entries)
        ctl::DropDownEditor::addEntry(box, entry);
}

// Only the owner note and the two frames get their wording here. The other labels and both option
// buttons are created blank, and the editor sets the label captions later. With the prefix "graph"
// the owner column gives lbl_graphOwner and cmb_graphOwner, while the note beside it is plain
// lbl_owner in either editor.
GeneralTab addGeneralTab(QTabWidget &tabs, const QString &prefix, const QString &noun, const QColor &noteColour)
{
    auto *general = new QWidget(&tabs);
    const auto label = [&prefix](QWidget *parent, const char *column) {
        return ctl::named(new QLabel(parent), QStringLiteral("lbl_") + prefix + QLatin1String(column));
    };
    const auto list = [&prefix](QWidget *parent, const char *column) {
        // The bytes behind qPrintable last until the end of this statement, which covers the call.
        // They are read back as Latin-1, so the prefix and the column names must stay plain ASCII.
        return pickList(parent, qPrintable(QStringLiteral("cmb_") + prefix + QLatin1String(column)));
    };
    GeneralTab t;
    t.lbl_title = label(general, "Title");
    // The palette is copied, changed and set again, so that only this label takes the colour.
    QPalette keyColour = t.lbl_title->palette();
    keyColour.setColor(QPalette::WindowText, QColor(192, 0, 0));
    t.lbl_title->setPalette(keyColour);
    t.txt_title = ctl::textBox(general, QStringLiteral("txt_") + prefix + QStringLiteral("Title"), 100);
    t.lbl_category = label(general, "Category");
    t.cmb_category = list(general, "Category");
    t.lbl_ownerColumn = label(general, "Owner");
    t.cmb_owner = list(general, "Owner");
    // The noun is put in lower case for the sentence: "Graph" gives "Selecting an owner will make
    // the graph private."
    t.lbl_owner = ctl::named(new QLabel(QStringLiteral("Selecting an owner will make the ") + noun.toLower()
                                            + QStringLiteral(" private."),
                                        general),
                             QStringLiteral("lbl_owner"));
    t.lbl_owner->setWordWrap(true);
    QPalette note = t.lbl_owner->palette();
    note.setColor(QPalette::WindowText, noteColour);
    t.lbl_owner->setPalette(note);

    // Both option buttons are children of the page, not of their frames. Qt makes radio buttons
    // with the same parent exclusive, so checking one unchecks the other; moved into the frames
    // they would no longer do so.
    t.opt_single = ctl::named(new QRadioButton(general), QStringLiteral("opt_single"));
    t.frame_single = ctl::named(new QGroupBox(QStringLiteral("Single Table ") + noun, general),
                                QStringLiteral("frame_single"));
    t.lbl_baseTable = label(t.frame_single, "BaseTable");
    t.cmb_baseTable = list(t.frame_single, "BaseTable");
    (new QFormLayout(t.frame_single))->addRow(t.lbl_baseTable, t.cmb_baseTable);
    t.opt_join = ctl::named(new QRadioButton(general), QStringLiteral("opt_join"));
    t.frame_join = ctl::named(new QGroupBox(QStringLiteral("Joined Table ") + noun, general),
                              QStringLiteral("frame_join"));
    t.lbl_joinString = label(t.frame_join, "JoinString");
    t.cmb_joinString = list(t.frame_join, "JoinString");
    t.lbl_joinType = label(t.frame_join, "JoinType");
    t.cmb_joinType = list(t.frame_join, "JoinType");
    auto *joinForm = new QFormLayout(t.frame_join);
    joinForm->addRow(t.lbl_joinString, t.cmb_joinString);
    joinForm->addRow(t.lbl_joinType, t.cmb_joinType);

    auto *form = new QFormLayout;
    form->addRow(t.lbl_title, t.txt_title);
    form->addRow(t.lbl_category, t.cmb_category);
    auto *ownerLine = new QHBoxLayout;
    ownerLine->addWidget(t.cmb_owner, 1);
    ownerLine->addWidget(t.lbl_owner, 1);
    form->addRow(t.lbl_ownerColumn, ownerLine);
    t.sources = new QGridLayout;
    t.sources->addWidget(t.opt_single, 0, 0, Qt::AlignTop);
    t.sources->addWidget(t.frame_single, 0, 1);
    t.sources->addWidget(t.opt_join, 1, 0, Qt::AlignTop);
    t.sources->addWidget(t.frame_join, 1, 1);
    t.sources->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(general);
    layout->addLayout(form);
    layout->addLayout(t.sources);
    layout->addStretch();
    tabs.addTab(general, QStringLiteral("General"));
    return t;
}

}

namespace reporting {

DefinitionEditor::DefinitionEditor(frm_control &session, const QString &dataControlName,
                                   const QString &listWindowName, QWidget *parent)
    : lists::DetailWindow(session, dataControlName, true, parent)
{
    // A fixed-size window with a title and a close box only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // listWindow() looks the list up by this name at each call instead of keeping a pointer, as
    // the list can be closed while the editor stays open.
    setListWindowName(listWindowName);
}

// The steps run inside the function given to openRow, whose false result means that the window
// does not open. The three callbacks are called before this method returns, so they may capture
// the caller's locals by reference.
bool DefinitionEditor::openDefinition(const char *windowName, bool editing, const QString &prefix,
                                      const QString &noun, QComboBox &owners, const std::function<void()> &prepare,
                                      const std::function<QString()> &title,
                                      const std::function<void(bool newRow)> &load)
{
    // Opened again on another definition: the list has asked about the change.
    return openRow(QLatin1String(windowName), [&] {
        prepare();
        const QString table = QStringLiteral("tbl_") + noun.toLower();
        const QString titleColumn = prefix + QStringLiteral("Title");
        // For the prefix "rep", the noun "Report" and the title "Stock" this gives SELECT * FROM
        // tbl_report WHERE repTitle = 'Stock'. `title` is called only when editing. For a new
        // definition the condition looks for rows without a title, and the recordset serves for
        // its columns: the owner width is read from it and the new row is added to it.
        bindRow(editing ? QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + titleColumn
                              + QStringLiteral(" = '") + bas_cvFunctions::fixQuotes(title()) + QLatin1Char('\'')
                        : QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + titleColumn
                              + QStringLiteral(" Is Null"));
        db::Recordset &rs = dataControl().recordset();
        // The owners that fit depend on the bound row's column; the row's owner is
        // shown again once they are listed.
        fillOwners(owners, int(rs.field(prefix + QStringLiteral("Owner")).definedSize()));
        if (ctl::FieldBinding *binding = bindings().bindingOf(&owners))
            binding->refresh();
        // The new row must exist before `load` runs, as `load` writes the default values into it.
        if (!editing)
            rs.addNew();
        cmd_close->setText(editing ? QStringLiteral("Change/Close") : QStringLiteral("Add/Close"));
        load(!editing);
        const QString word = noun.toLower();
        // Tested after `load`, which in the graph editor sets this flag to false on a new row, so
        // that adding a graph asks nothing. A Null flag reads as false here and the definition
        // opens without a question. The second button, No, is the default, so pressing Enter at
        // once does not go on.
        if (rs.value(prefix + QStringLiteral("EditWarning")).toBool()
            && m_session.ctx.messages.msgBox(
                   QLatin1Char('\'') + rowText(qPrintable(titleColumn)) + QStringLiteral("' is a built-in Corvane ")
                       + word + QStringLiteral(".  Any changes made to this ") + word
                       + QStringLiteral(" will be permanent.\r\n\r\nAre you sure you want to edit this ") + word
                       + QLatin1Char('?'),
                   ctl::MsgButtons::YesNo, ctl::MsgIcon::Question, ctl::MsgDefault::Button2)
                   == ctl::MsgAnswer::No) {
            // `load` may already have written to the row; that edit is dropped before the opening
            // is called off.
            discardPendingEdit();
            return false;
        }
        return true;
    });
}

void DefinitionEditor::fillDefinitionLists(QComboBox &categories, QComboBox &joinTypes, QComboBox &baseTables,
                                           QComboBox &joinTitles)
{
    const SessionState &state = m_session.state;
    QStringList offered;
    if (SessionState::flag(state.chk_inventory))
        offered << QStringLiteral("Inventory");
    if (SessionState::flag(state.chk_purchaser))
        offered << QStringLiteral("Purchasing");
    if (SessionState::flag(state.chk_tech))
        offered << QStringLiteral("Help Desk");
    definition_editor::fillOneColumn(categories, offered);
    // These entries are SQL as well as captions: the chosen one is put between the left table and
    // the join clause, so they cannot be translated or reworded.
    definition_editor::fillOneColumn(
        joinTypes, {QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"), QStringLiteral("RIGHT JOIN")});
    // fill_list_reportSources only appends, so both boxes are emptied here; otherwise each opening
    // would add the sources once more.
    baseTables.clear();
    joinTitles.clear();
    bas_reports::fill_list_reportSources(state, baseTables, joinTitles);
}

// A user id may be longer than the owner column holds: such an id is not offered,
// as saving it would be refused and lose the whole definition.
void DefinitionEditor::fillOwners(QComboBox &owners, int width)
{
    // The empty entry lets a definition have no owner; the list window shows such rows whoever is
    // logged in.
    definition_editor::fillOneColumn(owners, {QString()});
    try {
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        // A right counts as set at 1 or -1, since databases differ in the number they keep for
        // true.
        rs.open(QStringLiteral("SELECT UserID FROM tbl_user WHERE (userAdministrator IN(1,-1) OR userPurchaser IN(1,-1) "
                               "OR userTech IN(1,-1) OR userInventory IN(1,-1)) ORDER BY UserID"),
                m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            const QString id = rs.field(0).value().toString();
            // With a width of 10, an id of 10 characters is offered and one of 11 is left out.
            if (id.size() <= width)
                ctl::DropDownEditor::addEntry(owners, id);
        }
    } catch (const db::Error &e) {
        showError(e);
    }
}

void DefinitionEditor::setField(const char *column, const QVariant &value)
{
    db::Field field = dataControl().recordset().field(QLatin1String(column));
    const QVariant now = field.value();
    // Null matches only Null, so false is still written into a flag that is Null. Booleans are
    // compared as booleans because a database may return a number: a stored 1 equals true this
    // way, while the texts "1" and "true" would differ and mark the row as changed. Other values
    // are compared by their text.
    const bool same = db::isNull(value) ? db::isNull(now)
                      : value.typeId() == QMetaType::Bool
                          ? !db::isNull(now) && now.toBool() == value.toBool()
                          : !db::isNull(now) && now.toString() == value.toString();
    if (!same)
        field.setValue(value);
}

QString DefinitionEditor::rowText(const char *column)
{
    const QVariant value = dataControl().recordset().value(QLatin1String(column));
    return db::isNull(value) ? QString() : value.toString();
}

DefinitionList *DefinitionEditor::listWindow() const
{
    // The cast also gives null when the window found under that name is of another class, so
    // callers check the result before using it.
    return qobject_cast<DefinitionList *>(ctl::findForm(listWindowName()));
}

}
