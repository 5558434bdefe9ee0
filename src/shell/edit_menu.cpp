#include "edit_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

enum class Command { None, Cut, Copy, Paste, SelectAll };

// The control the commands work on: the line edit inside a drop-down stands for
// the drop-down.
QWidget *controlOf(QWidget *focus)
{
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        if (auto *combo = qobject_cast<QComboBox *>(edit->parentWidget()))
            return combo;
    return focus;
}

bool clipboardHoldsText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool isReadOnly(const QWidget *control)
{
    if (auto *line = qobject_cast<const QLineEdit *>(control))
        return line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(control))
        return text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->isReadOnly();
    return false;
}

bool isMultiLine(const QWidget *control)
{
    return qobject_cast<const QTextEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control);
}

QString selectedText(QWidget *control)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        return line->selectedText();
    if (auto *text = qobject_cast<QTextEdit *>(control))
        return text->textCursor().selection().toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        return plain->textCursor().selection().toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->lineEdit() ? combo->lineEdit()->selectedText() : combo->currentText();
    return {};
}

// Replaces the selection with the text, or inserts it at the caret.
void replaceSelection(QWidget *control, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->insert(text);
    else if (auto *edit = qobject_cast<QTextEdit *>(control))
        edit->insertPlainText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->insertPlainText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->insert(text);
}

// The row a list has selected: the current row when it is selected, otherwise the
// first selected row; -1 when none is.
int selectedRow(const QAbstractItemView *list)
{
    const QItemSelectionModel *selection = list->selectionModel();
    if (!selection)
        return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.row();
    const QModelIndexList rows = selection->selectedRows();
    int first = -1;
    for (const QModelIndex &index : rows)
        if (first == -1 || index.row() < first)
            first = index.row();
    if (first == -1 && !selection->selectedIndexes().isEmpty())
        first = selection->selectedIndexes().first().row();
    return first;
}

Command commandOf(const QKeyEvent *key)
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return Command::None;
    switch (key->key()) {
    case Qt::Key_X: return Command::Cut;
    case Qt::Key_C: return Command::Copy;
    case Qt::Key_V: return Command::Paste;
    case Qt::Key_A: return Command::SelectAll;
    default: return Command::None;
    }
}

}

EditMenu::EditMenu(QWidget &frame, QAction *undo, QAction *cut, QAction *copy, QAction *paste, QAction *selectAll)
    : QObject(&frame)
    , m_frame(frame)
    , m_undo(undo)
    , m_cut(cut)
    , m_copy(copy)
    , m_paste(paste)
    , m_selectAll(selectAll)
{
    // The keys are taken before any control of the frame sees them (see eventFilter).
    qApp->installEventFilter(this);
}

QWidget *EditMenu::activeControl() const
{
    QWidget *focus = m_frame.focusWidget();
    if (!focus || focus == &m_frame)
        return nullptr;
    return controlOf(focus);
}

EditMenu::Kind EditMenu::kindOf(const QWidget *control)
{
    if (!control)
        return Kind::None;
    if (qobject_cast<const QLineEdit *>(control) || isMultiLine(control))
        return Kind::TextBox;
    if (qobject_cast<const QComboBox *>(control))
        return Kind::ComboBox;
    if (qobject_cast<const QAbstractItemView *>(control))
        return Kind::ListControl;
    return Kind::None;
}

EditMenu::States EditMenu::statesFor(const QWidget *control)
{
    States s;
    switch (kindOf(control)) {
    case Kind::TextBox: {
        // A locked box can be read and copied, never changed through the menu.
        const bool editable = !isReadOnly(control);
        s.undo = editable;
        s.cut = editable;
        s.copy = true;
        s.paste = editable && clipboardHoldsText();
        s.selectAll = isMultiLine(control);
        break;
    }
    case Kind::ComboBox:
        s.undo = true;
        s.copy = true;
        // Only a drop-down in which text can be typed takes pasted text.
        s.paste = static_cast<const QComboBox *>(control)->isEditable() && clipboardHoldsText();
        break;
    case Kind::ListControl:
        s.copy = true;
        break;
    case Kind::None:
        break;
    }
    return s;
}

EditMenu::States EditMenu::setStates()
{
    const States s = statesFor(activeControl());
    m_undo->setEnabled(s.undo);
    m_cut->setEnabled(s.cut);
    m_copy->setEnabled(s.copy);
    m_paste->setEnabled(s.paste);
    m_selectAll->setEnabled(s.selectAll);
    return s;
}

void EditMenu::undo()
{
    QWidget *control = activeControl();
    if (!setStates().undo)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        control = combo->lineEdit();
    // The control undoes its own last edit, as it does when the user presses Ctrl+Z;
    // sendEvent returns once the key has been processed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QCoreApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QCoreApplication::sendEvent(control, &release);
}

void EditMenu::cut()
{
    QWidget *control = activeControl();
    if (!setStates().cut)
        return;
    // Nothing selected: nothing to cut, and the clipboard keeps what it holds.
    const QString text = selectedText(control);
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    replaceSelection(control, QString());
}

void EditMenu::copy()
{
    QWidget *control = activeControl();
    if (!setStates().copy)
        return;
    QString text;
    if (auto *list = qobject_cast<QAbstractItemView *>(control)) {
        // The key column of the selected row, from which list windows read the record.
        // Without a selected row there is nothing to copy.
        const int row = selectedRow(list);
        if (row < 0 || !list->model())
            return;
        text = list->model()->index(row, 0, list->rootIndex()).data(Qt::DisplayRole).toString();
    } else {
        text = selectedText(control);
        if (text.isEmpty())
            return;
    }
    QGuiApplication::clipboard()->setText(text);
}

void EditMenu::paste()
{
    QWidget *control = activeControl();
    if (!setStates().paste)
        return;
    replaceSelection(control, QGuiApplication::clipboard()->text());
}

void EditMenu::selectAll()
{
    QWidget *control = activeControl();
    if (!setStates().selectAll)
        return;
    if (auto *edit = qobject_cast<QTextEdit *>(control))
        edit->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(control))
        line->selectAll();
}

bool EditMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != &m_frame)
        return false;
    const Command command = commandOf(static_cast<QKeyEvent *>(event));
    if (command == Command::None)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed for the key press that follows, which runs the command here, so no
        // shortcut and no control's own handling of the key gets it.
        event->accept();
        return true;
    }
    switch (command) {
    case Command::Cut: cut(); break;
    case Command::Copy: copy(); break;
    case Command::Paste: paste(); break;
    case Command::SelectAll: selectAll(); break;
    case Command::None: break;
    }
    return true;
}
