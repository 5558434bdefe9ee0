/*
 * Keeps the controls of a window and the fields of a data control's current row in step. Editors
 * translate between a field value and what a control shows, a FieldBinding ties one editor to one
 * field, and Bindings lists them and does the reading and writing of the row. A value travels from
 * rowValue() through showValue() into the control; an entry travels from enteredValue() through
 * commit() and writeRow() back. What the editor reads back right after showing is kept in m_shown,
 * and a later difference from it is what makes an entry pending.
 */
#include "bindings.h"

#include "data_control.h"
#include "error.h"
#include "regional.h"
#include "text_case.h"
#include "types.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

namespace ctl {

namespace {

// The text a plain text box shows for a value, as the program has always shown them.
QString valueText(const QVariant &value)
{
    if (db::isNull(value))
        return {};
    // QVariant's own text for a Bool is in lower case.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// Null equals only Null. A text equals only a text, so that QVariant does not convert: the number
// 5 and an unread text "5" count as different.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool nullA = db::isNull(a);
    const bool nullB = db::isNull(b);
    if (nullA || nullB)
        return nullA == nullB;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.typeId() == b.typeId() && a.toString() == b.toString();
    return a == b;
}

bool isTextField(int type)
{
    return type == db::adType::VarWChar || type == db::adType::LongVarWChar || type == db::adType::LongVarChar;
}

// C notation is tried only on what the locale refuses, so a text valid in both takes the locale's
// meaning.
std::optional<double> readNumber(const QString &text, const QLocale &locale)
{
    bool ok = false;
    double d = locale.toDouble(text, &ok);
    if (ok)
        return d;
    d = QLocale::c().toDouble(text, &ok);
    if (ok)
        return d;
    return std::nullopt;
}

}

// ---- editors ----

void showText(QLineEdit &box, const QString &text)
{
    if (box.text() == text)
        return;
    // The box's entry length limits what the user types, not what is shown: a stored
    // value longer than it shows whole (the line edit would cut it), and typing cannot
    // make it longer. The entry length comes back with the next shorter value.
    static const char *const EntryLength = "cvEntryLength";
    // The property exists only while the box is widened, and then holds the designed length. With
    // a length of 10, a text of 14 stores 10 and widens to 14; a following text of 12 is still
    // measured against 10; one of 8 removes the property and restores 10.
    const QVariant designed = box.property(EntryLength);
    const int limit = designed.isValid() ? designed.toInt() : box.maxLength();
    if (text.size() > limit) {
        box.setProperty(EntryLength, limit);
        // Must come before setText(), which cuts a text at the current maximum.
        box.setMaxLength(int(text.size()));
    } else if (designed.isValid()) {
        box.setProperty(EntryLength, QVariant());
        box.setMaxLength(limit);
    }
    box.setText(text);
    showFromStart(box);
}

void showFromStart(QLineEdit &box)
{
    // In a focused box the caret belongs to the user.
    if (!box.hasFocus())
        box.setCursorPosition(0);
}

QWidget *TextBoxEditor::editorWidget() const { return m_box; }

void TextBoxEditor::showValue(const QVariant &value)
{
    showText(*m_box, valueText(value));
}

QVariant TextBoxEditor::enteredValue() const { return m_box->text(); }

QWidget *NoteBoxEditor::editorWidget() const { return m_box; }

void NoteBoxEditor::showValue(const QVariant &value)
{
    QString text = valueText(value);
    // The pairs go first; replacing single CRs first would turn each CR LF into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Setting the text again would reset the caret and the undo history.
    if (m_box->toPlainText() != text)
        m_box->setPlainText(text);
}

QVariant NoteBoxEditor::enteredValue() const
{
    QString text = m_box->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void limitNoteLength(QPlainTextEdit &box, int maximum)
{
    if (maximum <= 0)
        return;
    // With the box as context, the connection ends together with it.
    QObject::connect(&box, &QPlainTextEdit::textChanged, &box, [&box, maximum] {
        const QString text = box.toPlainText();
        // Each line break is counted a second time for its CR. With a maximum of 10,
        // "abcd\nefghij" has 11 characters and one break, so the excess is 2.
        qsizetype excess = text.size() + text.count(QLatin1Char('\n')) - maximum;
        if (excess <= 0)
            return;
        // What was just added stands before the caret.
        QTextCursor cursor = box.textCursor();
        int from = cursor.position();
        // Walks back from the caret until enough is covered. A break covers two at once, so the
        // cut can go one beyond the excess; with the caret at the start nothing is cut.
        while (excess > 0 && from > 0)
            excess -= text.at(--from) == QLatin1Char('\n') ? 2 : 1;
        cursor.setPosition(from);
        cursor.setPosition(box.textCursor().position(), QTextCursor::KeepAnchor);
        // This raises textChanged again. The nested call either finds no excess or has nothing
        // before the caret to remove, so it ends there.
        cursor.removeSelectedText();
        box.setTextCursor(cursor);
    });
}

QWidget *CheckBoxEditor::editorWidget() const { return m_box; }

void CheckBoxEditor::showValue(const QVariant &value)
{
    m_box->setChecked(!db::isNull(value) && value.toBool());
}

// Gives False for a Null field as well. As m_shown is read through here too, an untouched box over
// Null is not pending.
QVariant CheckBoxEditor::enteredValue() const { return m_box->isChecked(); }

QWidget *DropDownEditor::editorWidget() const { return m_box; }

void DropDownEditor::addEntry(QComboBox &box, const QString &caption, const QVariant &value)
{
    box.addItem(caption, db::isNull(value) ? QVariant(caption) : value);
}

void DropDownEditor::addValueCaption(QComboBox &box, const QString &valueAndCaption)
{
    // Splits at the first semicolon only: "3;Red; dark" has the value "3" and the caption "Red;
    // dark".
    const qsizetype split = valueAndCaption.indexOf(QLatin1Char(';'));
    if (split < 0)
        addEntry(box, valueAndCaption);
    else
        addEntry(box, valueAndCaption.mid(split + 1), valueAndCaption.left(split));
}

namespace {

QVariant entryValue(const QComboBox &box, int index)
{
    const QVariant v = box.itemData(index);
    return db::isNull(v) ? QVariant(box.itemText(index)) : v;
}

// Values from addValueCaption() are texts, while the field may hold a number. Comparing as text as
// soon as one side is a text lets the entry "3" match the number 3.
bool sameEntryValue(const QVariant &entry, const QVariant &value)
{
    if (entry.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString)
        return db::sameText(entry.toString(), valueText(value));
    return entry == value;
}

}

void DropDownEditor::showValue(const QVariant &value)
{
    int found = -1;
    if (!db::isNull(value)) {
        for (int i = 0; i < m_box->count() && found < 0; ++i)
            if (sameEntryValue(entryValue(*m_box, i), value))
                found = i;
    }
    if (found >= 0) {
        m_box->setCurrentIndex(found);
    } else {
        // Clearing the selection also empties the edit text, so the unmatched value has to be set
        // afterwards.
        m_box->setCurrentIndex(-1);
        if (m_box->isEditable())
            m_box->setEditText(valueText(value));
    }
    if (QLineEdit *edit = m_box->lineEdit())
        showFromStart(*edit);
}

QVariant DropDownEditor::enteredValue() const
{
    const QString text = m_box->currentText();
    if (text.isEmpty())
        return text;
    // The selected entry is asked first, so that of two entries with the same caption the picked
    // one gives its value. The caption is compared because typing in an editable box can leave the
    // index on an entry that no longer fits the text.
    const int current = m_box->currentIndex();
    if (current >= 0 && m_box->itemText(current) == text)
        return entryValue(*m_box, current);
    for (int i = 0; i < m_box->count(); ++i)
        if (db::sameText(m_box->itemText(i), text))
            return entryValue(*m_box, i);
    return text;
}

DateBoxEditor::DateBoxEditor(QLineEdit *box, const QLocale &locale) : m_box(box), m_locale(locale) {}

QString DateBoxEditor::longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Taking out the zone letter leaves the blank beside it, which the trim removes.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString DateBoxEditor::shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "yy" is also found inside "yyyy", so without this test a full year would be doubled to eight
    // letters. "M/d/yy" becomes "M/d/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QWidget *DateBoxEditor::editorWidget() const { return m_box; }

void DateBoxEditor::showValue(const QVariant &value)
{
    QString text;
    // A formatter takes over completely and is also given Null.
    if (m_formatter)
        text = m_formatter(value);
    else if (db::isNull(value))
        text.clear();
    else if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        text = m_locale.toString(value.toDate(), shortDateFormat(m_locale));
    else
        text = valueText(value);
    showText(*m_box, text);
}

QVariant DateBoxEditor::enteredValue() const
{
    const QString text = m_box->text().trimmed();
    // A box with nothing but blanks counts as empty and gives Null.
    if (text.isEmpty())
        return {};
    const std::optional<QDateTime> d = readDate(text, m_locale);
    if (d)
        return *d;
    return m_box->text();
}

NumberBoxEditor::NumberBoxEditor(QLineEdit *box, const QLocale &locale)
    : m_box(box), m_locale(plainNumbers(locale))
{
}

QWidget *NumberBoxEditor::editorWidget() const { return m_box; }

void NumberBoxEditor::showValue(const QVariant &value)
{
    QString text;
    if (m_formatter) {
        text = m_formatter(value);
    } else if (db::isNull(value)) {
        text.clear();
    } else {
        // Whole numbers go through a 64-bit integer and get no decimals. Floating values use fixed
        // notation with the fewest digits that read back the same, so 0.1 shows as 0.1 and a
        // million without an exponent.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            text = m_locale.toString(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            text = m_locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
            break;
        default:
            text = valueText(value);
        }
    }
    showText(*m_box, text);
}

QVariant NumberBoxEditor::enteredValue() const
{
    const QString text = m_box->text().trimmed();
    if (text.isEmpty())
        return {};
    // A reader that is set replaces readNumber() entirely; a text it refuses is not tried again.
    const std::optional<double> d = m_reader ? m_reader(text) : readNumber(text, m_locale);
    if (d)
        return *d;
    return m_box->text();
}

// ---- one binding ----

FieldBinding::FieldBinding(Bindings &owner, std::unique_ptr<BoundEditor> owned, BoundEditor &editor, const QString &field)
    : QObject(&owner), m_owner(owner), m_owned(std::move(owned)), m_editor(&editor), m_widget(editor.editorWidget()),
      m_field(field)
{
    // A composite control gives the focus to its inner widgets, so these are watched as well.
    // Children added after binding are not.
    if (m_widget) {
        watch(m_widget);
        for (QWidget *inner : m_widget->findChildren<QWidget *>())
            watch(inner);
    }
}

void FieldBinding::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

// The guarded pointer turns null when the widget is destroyed; the binding then has nothing
// pending and the editor is not touched.
bool FieldBinding::isPending() const
{
    return m_widget && !sameValue(m_editor->enteredValue(), m_shown);
}

void FieldBinding::refresh()
{
    if (!m_widget)
        return;
    m_editor->showValue(m_owner.rowValue(m_field));
    // The baseline is what the editor reads back, not the row's value, because showing can change
    // the form: a note stored with bare LF reads back with CR LF and would otherwise be pending at
    // once.
    m_shown = m_editor->enteredValue();
}

void FieldBinding::commit()
{
    if (!isPending())
        return;
    // If this throws, the refresh below is skipped, so the control keeps the entry and m_shown its
    // old value.
    m_owner.writeRow(m_field, m_editor->enteredValue());
    // The row's own notice has normally shown the value already; a row that is not
    // watched (no data control) still gets the control in step.
    refresh();
}

bool FieldBinding::tryCommit()
{
    try {
        commit();
        // True also when there was nothing to write.
        return true;
    } catch (const db::Error &e) {
        emit m_owner.commitFailed(m_field, e.number(), e.description());
        return false;
    }
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && m_widget) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        // Opening a drop-down's list, or moving between the parts of one control, is
        // not leaving it.
        QWidget *now = QApplication::focusWidget();
        // When no widget of the program has the focus, now is null, which counts as leaving, and
        // the entry is written.
        const bool inside = now && (now == m_widget || m_widget->isAncestorOf(now));
        if (focus->reason() != Qt::PopupFocusReason && !inside)
            tryCommit();
    }
    // The event is only observed; the control still handles its own loss of focus.
    return QObject::eventFilter(watched, event);
}

// ---- the bindings of a window ----

Bindings::Bindings(db::DataControl &dataControl, QObject *parent) : QObject(parent), m_dataControl(&dataControl)
{
    connect(&dataControl, &db::DataControl::fieldChanged, this, &Bindings::showField);
    connect(&dataControl, &db::DataControl::rowChanged, this, &Bindings::refresh);
}

// The bindings are children of this object and are deleted by QObject; m_bindings only lists them.
Bindings::~Bindings() = default;

FieldBinding &Bindings::add(std::unique_ptr<BoundEditor> owned, BoundEditor &editor, const QString &field)
{
    QWidget *widget = editor.editorWidget();
    // The earlier binding goes first, so that a control does not have two filters writing to the
    // row.
    if (widget)
        unbind(widget);
    auto *binding = new FieldBinding(*this, std::move(owned), editor, field);
    m_bindings.push_back(binding);
    if (widget) {
        // A destroyed control takes its binding off the list, so later loops do not meet it.
        // Deleting is deferred because this runs in a slot that has the binding as its context.
        connect(widget, &QObject::destroyed, binding, [this, binding] {
            m_bindings.erase(std::remove(m_bindings.begin(), m_bindings.end(), binding), m_bindings.end());
            binding->deleteLater();
        });
    }
    // Shows the row's value at once and sets the first baseline, without which the control's
    // initial content could count as an entry.
    binding->refresh();
    return *binding;
}

FieldBinding &Bindings::bindText(QLineEdit *box, const QString &field)
{
    auto editor = std::make_unique<TextBoxEditor>(box);
    // Taken before the move: within one call the order of the arguments is unspecified, and the
    // pointer could already be empty. The other bind methods do the same.
    BoundEditor &e = *editor;
    return add(std::move(editor), e, field);
}

FieldBinding &Bindings::bindNote(QPlainTextEdit *box, const QString &field)
{
    auto editor = std::make_unique<NoteBoxEditor>(box);
    BoundEditor &e = *editor;
    return add(std::move(editor), e, field);
}

FieldBinding &Bindings::bindCheck(QCheckBox *box, const QString &field)
{
    auto editor = std::make_unique<CheckBoxEditor>(box);
    BoundEditor &e = *editor;
    FieldBinding &binding = add(std::move(editor), e, field);
    // A click is the edit: the row has it before any other handler of the click asks.
    connect(box, &QCheckBox::clicked, &binding, [b = &binding] { b->tryCommit(); });
    return binding;
}

FieldBinding &Bindings::bindDropDown(QComboBox *box, const QString &field)
{
    auto editor = std::make_unique<DropDownEditor>(box);
    BoundEditor &e = *editor;
    FieldBinding &binding = add(std::move(editor), e, field);
    // activated comes from the user's choice and not from setCurrentIndex(), so showing a value
    // does not write it back. With the binding as context, the connection ends when the control is
    // bound anew.
    connect(box, &QComboBox::activated, &binding, [b = &binding] { b->tryCommit(); });
    return binding;
}

FieldBinding &Bindings::bindDate(QLineEdit *box, const QString &field)
{
    auto editor = std::make_unique<DateBoxEditor>(box, m_locale);
    BoundEditor &e = *editor;
    return add(std::move(editor), e, field);
}

FieldBinding &Bindings::bindNumber(QLineEdit *box, const QString &field)
{
    auto editor = std::make_unique<NumberBoxEditor>(box, m_locale);
    BoundEditor &e = *editor;
    return add(std::move(editor), e, field);
}

FieldBinding &Bindings::bind(BoundEditor &editor, const QString &field)
{
    return add(nullptr, editor, field);
}

FieldBinding &Bindings::bind(std::unique_ptr<BoundEditor> editor, const QString &field)
{
    BoundEditor &e = *editor;
    return add(std::move(editor), e, field);
}

// A pending entry is dropped, not written. A widget without a binding is left as it is.
void Bindings::unbind(QWidget *widget)
{
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
        if ((*it)->widget() == widget) {
            FieldBinding *binding = *it;
            m_bindings.erase(it);
            widget->removeEventFilter(binding);
            delete binding;
            return;
        }
    }
}

FieldBinding *Bindings::bindingOf(const QWidget *widget) const
{
    for (FieldBinding *b : m_bindings)
        if (b->widget() == widget)
            return b;
    return nullptr;
}

// When several controls show the same field, the first one bound is returned.
FieldBinding *Bindings::bindingOf(const QString &field) const
{
    for (FieldBinding *b : m_bindings)
        if (b->field().compare(field, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void Bindings::commitPending()
{
    // Works on a copy, since a write can run slots that bind further controls and so reallocate
    // m_bindings. Entries written before a refusal stay in the row.
    const std::vector<FieldBinding *> bindings = m_bindings;
    for (FieldBinding *b : bindings)
        b->commit();
}

void Bindings::commitPendingQuietly()
{
    const std::vector<FieldBinding *> bindings = m_bindings;
    // A refusal does not end the loop, so the entries after it are still tried.
    for (FieldBinding *b : bindings)
        b->tryCommit();
}

bool Bindings::hasPending() const
{
    for (const FieldBinding *b : m_bindings)
        if (b->isPending())
            return true;
    return false;
}

// Entries still pending are replaced by the row's values, so they have to be committed before
// anything that changes the whole row.
void Bindings::refresh()
{
    const std::vector<FieldBinding *> bindings = m_bindings;
    for (FieldBinding *b : bindings)
        b->refresh();
}

// Reaches each control bound to the field, including the one that wrote it.
void Bindings::showField(const QString &field)
{
    const std::vector<FieldBinding *> bindings = m_bindings;
    for (FieldBinding *b : bindings)
        if (b->field().compare(field, Qt::CaseInsensitive) == 0)
            b->refresh();
}

QVariant Bindings::rowValue(const QString &field) const
{
    if (!m_dataControl || !m_dataControl->recordset().isOpen())
        return {};
    try {
        return m_dataControl->recordset().field(field).value();
    } catch (const db::Error &) {
        // No current record (an empty source before addNew, or past the last row).
        return {};
    }
}

void Bindings::writeRow(const QString &field, const QVariant &value)
{
    // A vanished data control is reported as a db::Error, so tryCommit() handles it like any
    // refused value.
    if (!m_dataControl)
        throw db::Error(db::err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    db::Field f = m_dataControl->recordset().field(field);
    // Emptying a drop-down gives an empty text; over a number field this becomes Null, while a
    // text field stores the empty text itself.
    const bool emptyText = value.typeId() == QMetaType::QString && value.toString().isEmpty();
    f.setValue(emptyText && !isTextField(f.type()) ? QVariant() : value);
}

}
