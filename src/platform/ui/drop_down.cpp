#include "drop_down.h"

#include "text_case.h"
#include "types.h"

#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace ctl {

namespace {

QString valueText(const QVariant &value)
{
    if (db::isNull(value))
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

}

DropDown::DropDown(QWidget *parent) : QComboBox(parent), m_model(new QStandardItemModel(0, 1, this))
{
    setModel(m_model);
    auto *list = new QTreeView(this);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    setView(list);
    setMaxVisibleItems(8);
    setPickOnly(false);
    // Typing reports every change; picking an entry changes the text as well.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_settingText)
            m_null = false;
        textMayHaveChanged();
    });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { textMayHaveChanged(); });
    installEventFilter(this);
}

DropDown::~DropDown() = default;

void DropDown::setPickOnly(bool pickOnly)
{
    const QString current = currentText();
    setEditable(!pickOnly);
    if (QLineEdit *edit = lineEdit()) {
        // A typed text is never added to the list by Enter: registering a value is the
        // not-in-list handler's decision.
        setInsertPolicy(QComboBox::NoInsert);
        if (QCompleter *c = completer()) {
            c->setCaseSensitivity(Qt::CaseInsensitive);
            c->setCompletionMode(QCompleter::InlineCompletion);
        }
        edit->installEventFilter(this);
        if (edit->text() != current)
            edit->setText(current);
    }
}

void DropDown::addItem(const QString &columns)
{
    QList<QStandardItem *> row;
    for (const QString &column : columns.split(QLatin1Char(';')))
        row << new QStandardItem(column);
    // Filling the list leaves the text alone; a plain combo box would show the first
    // entry added to an empty list.
    const int current = currentIndex();
    const QString shown = currentText();
    m_settingText = true;
    m_model->appendRow(row);
    if (current < 0 && currentIndex() >= 0) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(shown);
    }
    m_settingText = false;
}

int DropDown::columnCount() const
{
    return m_model->columnCount();
}

QString DropDown::columnText(int row, int column) const
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return {};
    const QStandardItem *item = m_model->item(row, column);
    return item ? item->text() : QString();
}

int DropDown::findRow(const QString &text) const
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (db::sameText(columnText(row, 0), text))
            return row;
    return -1;
}

QString DropDown::currentColumnText(int column) const
{
    const QString shown = currentText();
    const int current = currentIndex();
    if (current >= 0 && columnText(current, 0) == shown)
        return columnText(current, column);
    return columnText(findRow(shown), column);
}

QVariant DropDown::text() const
{
    if (isTextNull())
        return {};
    return currentText();
}

void DropDown::setText(const QVariant &text)
{
    m_settingText = true;
    const QString shown = valueText(text);
    m_null = db::isNull(text);
    const int row = shown.isEmpty() ? -1 : findRow(shown);
    if (isEditable()) {
        // The text stays as set, even when an entry matches it in another case.
        const int wanted = row >= 0 && columnText(row, 0) == shown ? row : -1;
        if (currentIndex() != wanted)
            setCurrentIndex(wanted);
        if (currentText() != shown)
            setEditText(shown);
        showFromStart(*lineEdit());
    } else {
        setCurrentIndex(row);
    }
    m_settingText = false;
    textMayHaveChanged();
}

int DropDown::selStart() const
{
    const QLineEdit *edit = lineEdit();
    if (!edit)
        return 0;
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void DropDown::setSelStart(int start)
{
    if (QLineEdit *edit = lineEdit())
        edit->setCursorPosition(std::clamp(start, 0, int(edit->text().size())));
}

int DropDown::selLength() const
{
    const QLineEdit *edit = lineEdit();
    return edit ? int(edit->selectedText().size()) : 0;
}

void DropDown::setSelLength(int length)
{
    if (QLineEdit *edit = lineEdit())
        edit->setSelection(selStart(), std::max(0, length));
}

QWidget *DropDown::editorWidget() const
{
    return const_cast<DropDown *>(this);
}

void DropDown::showValue(const QVariant &value)
{
    if (db::isNull(value)) {
        setText(QVariant());
        return;
    }
    const QString shown = valueText(value);
    const int row = findRow(shown);
    // The entry as the list writes it: the back-end found the row without regard to case.
    setText(row >= 0 ? columnText(row, 0) : shown);
}

QVariant DropDown::enteredValue() const
{
    if (isTextNull())
        return {};
    const QString shown = currentText();
    if (shown.isEmpty())
        return shown;
    const int row = findRow(shown);
    return row >= 0 ? columnText(row, 0) : shown;
}

void DropDown::textMayHaveChanged()
{
    // Setting a text goes through steps of its own (the list's current entry, then the
    // text); only the text it ends with is a change.
    if (m_settingText)
        return;
    const QString now = currentText();
    if (now == m_lastText)
        return;
    m_lastText = now;
    emit change();
}

void DropDown::guardFocus()
{
    // Filters run last installed, first called: installing again puts the not-in-list
    // check ahead of the filters others (a binding) installed meanwhile.
    installEventFilter(this);
    if (QLineEdit *edit = lineEdit())
        edit->installEventFilter(this);
}

void DropDown::focusInEvent(QFocusEvent *event)
{
    guardFocus();
    QComboBox::focusInEvent(event);
}

void DropDown::showPopup()
{
    if (auto *list = qobject_cast<QTreeView *>(view())) {
        int width = 0;
        for (int column = 0; column < m_model->columnCount(); ++column) {
            list->resizeColumnToContents(column);
            width += list->columnWidth(column);
        }
        list->setMinimumWidth(width + list->frameWidth() * 2);
    }
    m_listShown = true;
    QComboBox::showPopup();
}

void DropDown::hidePopup()
{
    QComboBox::hidePopup();
    if (!m_listShown)
        return;
    m_listShown = false;
    // The list hides before the combo box takes the entry picked in it.
    QTimer::singleShot(0, this, [this] { emit closeUp(); });
}

bool DropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == this || watched == lineEdit())) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason)
            leaving();
    }
    return QComboBox::eventFilter(watched, event);
}

void DropDown::leaving()
{
    QWidget *now = QApplication::focusWidget();
    if (m_checking || (now && (now == this || isAncestorOf(now))))
        return;
    const QString typed = currentText();
    if (!m_limitToList || !isEditable() || typed.isEmpty() || findRow(typed) >= 0)
        return;
    // The handler may move the focus back here and away again; one check at a time.
    m_checking = true;
    emit notInList(typed);
    m_checking = false;
}

}
