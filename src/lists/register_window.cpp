/*
 * Builds a record window from a RegisterDefinition and runs its opening, saving and renaming. The
 * constructor creates and binds the controls once; ShowMe then sets captions, fills the drop-downs
 * and binds the row, and may do so again on the same window. Edits travel through the bindings
 * into the data control's recordset, and both save commands pass through readyToSave before they
 * update it. The list window is tied in by name alone: the key to edit is read from its current
 * row, and it is refilled when it is loaded.
 */
#include "register_window.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "bas_cvSQL.h"
#include "calendar_popup.h"
#include "data_control.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "list_control.h"
#include "list_window.h"
#include "message_service.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lists {

// The base class is initialised first, so it reads dataControl before the definition is moved into
// the member. The definition's names stay plain char pointers, so their text must outlive the
// window, as string literals do.
RegisterWindow::RegisterWindow(frm_control &session, RegisterDefinition definition, QWidget *parent)
    : DetailWindow(session, QLatin1String(definition.dataControl), true, parent), m_definition(std::move(definition))
{
    setWindowTitle(QLatin1String(m_definition.caption));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    setListWindowName(QLatin1String(m_definition.listWindow));
    // Has to come before the connections, which use the buttons it creates and test cmd_spell for
    // null.
    buildControls();

    connect(cmd_add, &QPushButton::clicked, this, &RegisterWindow::cmd_add_Click);
    connect(cmd_close, &QPushButton::clicked, this, &RegisterWindow::cmd_close_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &RegisterWindow::cmd_cancel_Click);
    if (cmd_spell)
        connect(cmd_spell, &QPushButton::clicked, this, &RegisterWindow::cmd_spell_Click);
}

RegisterWindow::~RegisterWindow() = default;

// Lays out one grid row per field, two for a memo, then the check box and the optional notes.
// Other methods rely on the order kept here: m_labels gets one label per field in field order,
// with the notes label last, and m_boxes starts with the key box, because the first field is a
// text box.
void RegisterWindow::buildControls()
{
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(frame);
    // Returns the widget so that the call can stand inside addWidget.
    auto sized = [](QWidget *w, int widthTwips) {
        w->setFixedWidth(ctl::CalendarPopup::twipsToPixels(widthTwips));
        return w;
    };
    auto makeLabel = [this, frame](const char *name) {
        auto *l = new QLabel(frame);
        l->setObjectName(QLatin1String(name));
        m_labels.push_back(l);
        return l;
    };
    auto colored = [](QLabel *l, const QColor &color) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    };
    // Serves the memo fields and the notes alike. The box is not added to the grid here, because
    // the two are placed differently.
    auto makeMemo = [this, frame](const RegisterDefinition::Field &f) {
        auto *memo = new QPlainTextEdit(frame);
        memo->setObjectName(QLatin1String(f.control));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setFixedHeight(ctl::CalendarPopup::twipsToPixels(735));
        ctl::limitNoteLength(*memo, f.maxLength);
        bindings().bindNote(memo, QLatin1String(f.column));
        selectAllOnFocus(memo);
        return memo;
    };
    std::vector<QWidget *> order;
    const char *note = m_definition.memoNote; // under the first memo's label
    int row = 0;
    for (const RegisterDefinition::Field &f : m_definition.fields) {
        const QString column = QLatin1String(f.column);
        const bool memo = f.kind == RegisterDefinition::Field::Memo;
        grid->addWidget(makeLabel(f.label), row, 0, memo ? Qt::AlignTop : Qt::Alignment());
        if (memo) {
            QPlainTextEdit *box = makeMemo(f);
            order.push_back(box);
            // The box spans two rows, so that the label and the note can stand one above the other
            // beside it. A memo in row 3 covers rows 3 and 4, its note goes into row 4, and the
            // next field starts in row 5.
            grid->addWidget(sized(box, f.widthTwips), row, 1, 2, 1, Qt::AlignLeft);
            if (note) {
                // Made without makeLabel on purpose: an extra entry in m_labels would shift the
                // captions of the fields after it.
                auto *l = new QLabel(QLatin1String(note), frame);
                l->setObjectName(QStringLiteral("lbl_note"));
                l->setWordWrap(true);
                colored(l, QColor(0, 0, 192));
                grid->addWidget(l, row + 1, 0, Qt::AlignTop);
                // Cleared after its first use, so a second memo gets no note.
                note = nullptr;
            }
            row += 2;
            continue;
        }
        if (f.kind == RegisterDefinition::Field::Choice) {
            auto *choice = new ctl::DropDown(frame);
            choice->setObjectName(QLatin1String(f.control));
            choice->setPickOnly(true);
            choice->setMaxVisibleItems(8);
            bindings().bind(*choice, column);
            // Keeps the query next to its box; the entries themselves are read by fillChoices when
            // the window opens.
            m_choices.push_back({choice, f.entries});
            order.push_back(choice);
            grid->addWidget(sized(choice, f.widthTwips), row++, 1, Qt::AlignLeft);
            continue;
        }
        auto *box = new QLineEdit(frame);
        box->setObjectName(QLatin1String(f.control));
        box->setMaxLength(f.maxLength);
        if (f.kind == RegisterDefinition::Field::Number) {
            bindings().bindNumber(box, column);
            bas_cvFunctions::dateOrNumberField(m_session, *this, *box, column, QStringLiteral("number"));
        } else {
            bindings().bindText(box, column);
            selectAllOnFocus(box);
        }
        m_boxes.push_back(box);
        order.push_back(box);
        grid->addWidget(sized(box, f.widthTwips), row++, 1, Qt::AlignLeft);
    }
    // The one required field: its caption is dark red.
    colored(m_labels.front(), QColor(192, 0, 0));

    flagBox = new QCheckBox(frame);
    flagBox->setObjectName(QLatin1String(m_definition.flag.control));
    bindings().bindCheck(flagBox, QLatin1String(m_definition.flag.column));
    grid->addWidget(sized(flagBox, m_definition.flag.widthTwips), row++, 1, Qt::AlignLeft);

    // The class gives these pointers no initial value. Null is what the constructor, setCaptions
    // and the tab order below take as "no notes".
    notesBox = nullptr;
    cmd_spell = nullptr;
    if (const RegisterDefinition::Field &n = m_definition.notes; n.control) {
        notesBox = makeMemo(n);
        // Must remain the last makeLabel call, since setCaptions finds the notes label at the back
        // of m_labels.
        grid->addWidget(makeLabel(n.label), row++, 0, 1, 2);
        grid->addWidget(notesBox, row++, 0, 1, 2);
        cmd_spell = new QPushButton(QStringLiteral("S&pell Check"), frame);
        cmd_spell->setObjectName(QStringLiteral("cmd_spell"));
        grid->addWidget(cmd_spell, row++, 1, Qt::AlignRight);
    }

    cmd_add = new QPushButton(QStringLiteral("Add"), this);
    cmd_add->setObjectName(QStringLiteral("cmd_add"));
    cmd_close = new QPushButton(QStringLiteral("autoDetect"), this);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmd_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    setCausesValidation(cmd_cancel, false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // With auto-default off, Enter pressed in a text box of a dialog does not trigger one of these
    // buttons.
    for (QPushButton *b : {cmd_add, cmd_close, cmd_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    if (cmd_spell)
        cmd_spell->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    // Holds the window at the size its contents ask for, in keeping with the maximize button the
    // constructor removes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // The tab order differs from the layout. With notes and flagAfterButtons set, it runs fields,
    // notes, Add, close, Cancel, spell check, check box; without flagAfterButtons, the check box
    // comes right after the fields.
    if (!m_definition.flagAfterButtons)
        order.push_back(flagBox);
    if (notesBox)
        order.push_back(notesBox);
    order.insert(order.end(), {cmd_add, cmd_close, cmd_cancel});
    if (cmd_spell)
        order.push_back(cmd_spell);
    if (m_definition.flagAfterButtons)
        order.push_back(flagBox);
    // Each call links one neighbouring pair, so the pairs must be set from front to back to form a
    // single chain.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

namespace {

// The window's control of that name, compared without regard to case as the program's
// names are.
template <typename Widget>
Widget *namedChild(const QWidget &window, const QString &name)
{
    // findChildren searches all levels, which is needed because the boxes are children of the
    // frame and not of the window. The first match wins, and a name that is not found gives null,
    // which callers have to expect.
    for (Widget *w : window.findChildren<Widget *>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

}

QLineEdit *RegisterWindow::textBox(const QString &name) const
{
    return namedChild<QLineEdit>(*this, name);
}

QPlainTextEdit *RegisterWindow::memoBox(const QString &name) const
{
    return namedChild<QPlainTextEdit>(*this, name);
}

ctl::DropDown *RegisterWindow::choiceBox(const QString &name) const
{
    return namedChild<ctl::DropDown>(*this, name);
}

QLabel *RegisterWindow::label(const QString &name) const
{
    return namedChild<QLabel>(*this, name);
}

void RegisterWindow::setCaptions()
{
    const QString table = QLatin1String(m_definition.captionTable);
    auto caption = [this, &table](const char *column) {
        return bas_cvSQL::getFieldCaption(m_session.translationRs, table, QLatin1String(column));
    };
    // Pairs label i with field i, which holds because buildControls made exactly one label per
    // field, in that order.
    for (size_t i = 0; i < m_definition.fields.size(); ++i)
        m_labels[i]->setText(caption(m_definition.fields[i].column));
    if (notesBox) // its label was made after the fields' labels
        m_labels.back()->setText(caption(m_definition.notes.column));
    flagBox->setText(caption(m_definition.flag.column));
}

// The first column of the list window's current row; empty when the list is not
// loaded or has no current row.
QString RegisterWindow::keyOfListRow() const
{
    // qobject_cast passes null through, so a list that is not loaded and a form of another class
    // both end in the empty key.
    auto *list = qobject_cast<ListWindow *>(ctl::findForm(QLatin1String(m_definition.listWindow)));
    return list ? list->ctList1->cellText(list->ctList1->currentRow(), 1) : QString();
}

void RegisterWindow::ShowMe(const QString &myOpenArgs)
{
    const bool editing = myOpenArgs.compare(QLatin1String("EditMode"), m_definition.modeWordCase) == 0;
    // The steps depend on their order. The drop-downs are filled before the row is bound, so that
    // its values meet their entries, and offerStoredChoices and startNewRow both need the bound
    // recordset. The window is shown further down, once openRow has reported success.
    const bool opened = openRow(QLatin1String(m_definition.windowName), [&] {
        setCaptions();
        fillChoices();
        // Both modes read the list's row; a new row does not use it.
        bindRow(QStringLiteral("SELECT * FROM ") + QLatin1String(m_definition.table) + QStringLiteral(" WHERE ")
                + QLatin1String(m_definition.fields.front().column) + QStringLiteral(" = '")
                + bas_cvFunctions::fixQuotes(keyOfListRow()) + QLatin1Char('\''));
        setEditing(editing);
        if (editing)
            offerStoredChoices();
        else
            startNewRow();
        return true;
    });
    if (opened)
        showOpened(keyBox());
}

void RegisterWindow::fillChoices()
{
    // All boxes are emptied before the first query runs, so an error cannot leave entries from an
    // earlier opening behind. If the second of three queries fails, the first box is full, the
    // second holds what was read until then and the third is empty.
    for (const Choice &c : m_choices)
        c.box->clear();
    try {
        for (const Choice &c : m_choices) {
            db::Recordset rs;
            bas_cvFunctions::setCacheSize(rs);
            rs.open(QLatin1String(c.entries), m_session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
            for (; !rs.eof(); rs.moveNext())
                c.box->addItem(rs.field(0).value().toString());
        }
    } catch (const db::Error &e) {
        // Handled here and not passed on, so the window still opens when a query fails.
        showError(e);
    }
}

void RegisterWindow::offerStoredChoices()
{
    db::Recordset &row = dataControl().recordset();
    // No row matched the key, for instance because the list had no current row, so there are no
    // stored values to offer.
    if (row.eof())
        return;
    for (const Choice &c : m_choices) {
        ctl::FieldBinding *binding = bindings().bindingOf(c.box);
        const QVariant stored = row.field(binding->field()).value();
        // A Null needs no entry, and the search keeps a value already on offer from appearing
        // twice.
        if (!db::isNull(stored) && c.box->findRow(stored.toString()) < 0) {
            c.box->addItem(stored.toString());
            // The box was bound while this entry was still missing; the refresh lets the binding
            // set the stored value again now that it can be picked.
            binding->refresh();
        }
    }
}

void RegisterWindow::startNewRow()
{
    db::Recordset &row = dataControl().recordset();
    // Leaves a pending row in the recordset that reaches the table with the next update(). The
    // active flag is the one value set in advance.
    row.addNew();
    row.field(QLatin1String(m_definition.flag.column)).setValue(true);
}

bool RegisterWindow::readyToSave()
{
    // Comes first because a box may still hold text that has not reached the row; checking or
    // saving before this would use the old value.
    commitPendingEdits();
    if (!fieldGiven(QLatin1String(m_definition.fields.front().column), *keyBox(), *m_labels.front()))
        return false;
    // Runs over the whole recordset after the key has passed its check. Both save commands go on
    // directly to the update.
    bas_cvFunctions::blanksToNull(dataControl().recordset());
    return true;
}

void RegisterWindow::refillList()
{
    if (auto *list = qobject_cast<ListWindow *>(ctl::findForm(QLatin1String(m_definition.listWindow))))
        list->ListBoxSource();
}

void RegisterWindow::cmd_add_Click()
{
    try {
        if (!readyToSave())
            return;
        // The row is saved before the list is refilled, so that the list can show it, and the next
        // row is started last. If the update throws, the two later steps are skipped.
        dataControl().recordset().update();
        refillList();
        startNewRow();
    } catch (const db::Error &e) {
        // The unsaved row stays pending, to be corrected or cancelled.
        showError(e);
    }
    // Reached after a successful save and after an error, but not when readyToSave refused, as
    // that path returns earlier.
    keyBox()->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::cmd_close_Click()
{
    try {
        if (!readyToSave())
            return;
        db::Recordset &row = dataControl().recordset();
        const db::Field key = row.field(QLatin1String(m_definition.fields.front().column));
        // The original value is the key as it was read, which the copies in other tables still
        // hold. Both keys are taken before update(), while the row can still tell them apart.
        const QString oldKey = key.originalValue().toString();
        const QString newKey = key.value().toString();
        // A change of letter case alone is a rename too: the copies take the new spelling.
        if (cmd_close->text() != QLatin1String("Change/Close") || newKey == oldKey) {
            // A new row has no copies to follow it, and an unchanged key leaves them correct, so
            // saving the row is enough. The comparison is case-sensitive: "lab" changed to "LAB"
            // goes to the other branch.
            row.update();
        } else {
            // The transaction ends before the error box shows: leaving this block rolls
            // back every statement that ran and the row's save.
            db::Transaction transaction(m_session.dbConn);
            // For a key changed from South to North, a copy in column c of table T gives UPDATE T
            // SET c='North' WHERE(c='South'). The keys are escaped at this point and compared raw
            // above.
            for (const RegisterDefinition::Copy &c : m_definition.copies) {
                const QString column = QLatin1String(c.column);
                m_session.dbConn.execute(QStringLiteral("UPDATE ") + QLatin1String(c.table) + QStringLiteral(" SET ") + column
                                         + QStringLiteral("='") + bas_cvFunctions::fixQuotes(newKey)
                                         + QStringLiteral("' WHERE(") + column + QStringLiteral("='")
                                         + bas_cvFunctions::fixQuotes(oldKey) + QStringLiteral("')"));
            }
            row.update();
            // Must stay last: a refused row, such as one with a duplicate key, throws in update()
            // and so takes the rewritten copies back with it.
            transaction.commit();
        }
    } catch (const db::Error &e) {
        // Returning here skips unload(), so the window stays open after a refused save.
        saveRefused(e);
        return;
    }
    unload();
}

void RegisterWindow::backToKey()
{
    keyBox()->setFocus(Qt::OtherFocusReason);
}

// Needs a window with notes, since notesBox is dereferenced without a test. The constructor keeps
// to this by connecting the button only when it exists.
void RegisterWindow::cmd_spell_Click()
{
    try {
        bas_cvFunctions::spellCheckField(m_session, *notesBox,
                                         dataControl().recordset().field(QLatin1String(m_definition.notes.column)));
    } catch (const db::Error &e) {
        showError(e);
    }
}

}
