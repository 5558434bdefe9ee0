#pragma once

#include "data_control.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace ctl {

// What a control offers the binding that ties it to one field of a data control's
// row. The plain Qt controls get the adapters below; a control of our own (the
// drop-down) can implement it itself.
class BoundEditor {
public:
    virtual ~BoundEditor() = default;
    // The widget whose focus is watched: when the focus leaves it (or a widget inside
    // it, such as a drop-down's text box) for another control, the entry is written.
    virtual QWidget *editorWidget() const = 0;
    // Shows a field value of the row; Null shows as empty.
    virtual void showValue(const QVariant &value) = 0;
    // What the user entered, as the value to write. A box that holds a date or a
    // number gives Null when empty, and a text it cannot read as such unchanged, so
    // that the row refuses it with its own error.
    virtual QVariant enteredValue() const = 0;
};

// Shows a text in a box. QLineEdit leaves its caret after a text set by code, and a
// text wider than the box then shows only its end ("rthwind Computers"); a box that
// nobody is typing in shows the start of its text instead. A box that holds the text
// already is left alone, so the caret of a box being typed in stays where it is.
// A text longer than the box's entry length is shown whole.
void showText(QLineEdit &box, const QString &text);
// The same for a text the box was given by other means (a drop-down's entry).
void showFromStart(QLineEdit &box);

// A single-line text box. Shows any value as its text; enters its text, so an
// emptied box gives an empty text (blanksToNull turns it into Null before a save).
class TextBoxEditor : public BoundEditor {
public:
    explicit TextBoxEditor(QLineEdit *box) : m_box(box) {}
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

private:
    QLineEdit *m_box;
};

// A multi-line text box. Line breaks are stored as CR LF, as the program has always
// stored them (the change histories are built that way), and shown as lines.
class NoteBoxEditor : public BoundEditor {
public:
    explicit NoteBoxEditor(QPlainTextEdit *box) : m_box(box) {}
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

private:
    QPlainTextEdit *m_box;
};

// Keeps a multi-line box within a field of that many characters (none when 0), the
// text counted as stored, a line break as the two characters CR LF: what typing or
// pasting adds beyond it is cut off before the caret.
void limitNoteLength(QPlainTextEdit &box, int maximum);

// A check box over a yes/no field. Null shows unticked.
class CheckBoxEditor : public BoundEditor {
public:
    explicit CheckBoxEditor(QCheckBox *box) : m_box(box) {}
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

private:
    QCheckBox *m_box;
};

// A drop-down whose entries each carry a value (stored in the field) and a caption
// (shown). The field's value selects the entry whose value equals it without regard
// to case, as the back-end compares; a value that no entry has is shown as typed
// text when the drop-down is editable. A typed text enters the value of the entry
// whose caption it equals (without regard to case), otherwise the text itself.
class DropDownEditor : public BoundEditor {
public:
    explicit DropDownEditor(QComboBox *box) : m_box(box) {}
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

    // Adds an entry; an entry without a value of its own stores its caption.
    static void addEntry(QComboBox &box, const QString &caption, const QVariant &value = QVariant());
    // Adds an entry from a "value;caption" text; a text without ";" is both.
    static void addValueCaption(QComboBox &box, const QString &valueAndCaption);

private:
    QComboBox *m_box;
};

// Reads a typed number; nothing when the text is not one.
using NumberReader = std::function<std::optional<double>(const QString &text)>;
using ValueFormatter = std::function<QString(const QVariant &value)>;

// A text box over a date field, shown in the locale's short date format with the
// year written in full (a two-digit year would read back into another century).
// A typed date is read by the program's one date reader (ctl::readDate), with its
// two-digit year window.
class DateBoxEditor : public BoundEditor {
public:
    explicit DateBoxEditor(QLineEdit *box, const QLocale &locale = QLocale());
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

    void setFormatter(ValueFormatter formatter) { m_formatter = std::move(formatter); }
    // The short date format with a four-digit year, e.g. "M/d/yyyy" for en_US.
    static QString shortDateFormat(const QLocale &locale);
    // The long time format without the time zone, e.g. "h:mm:ss AP" for en_US.
    static QString longTimeFormat(const QLocale &locale);

private:
    QLineEdit *m_box;
    QLocale m_locale;
    ValueFormatter m_formatter;
};

// A text box over a number field: the shortest text that reads back as the same
// number, without group separators; read under the locale, then in C notation.
class NumberBoxEditor : public BoundEditor {
public:
    explicit NumberBoxEditor(QLineEdit *box, const QLocale &locale = QLocale());
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

    void setReader(NumberReader reader) { m_reader = std::move(reader); }
    void setFormatter(ValueFormatter formatter) { m_formatter = std::move(formatter); }

private:
    QLineEdit *m_box;
    QLocale m_locale;
    NumberReader m_reader;
    ValueFormatter m_formatter;
};

class Bindings;

// One control bound to one field of the data control's current row, by the field's
// name. The binding remembers what the control showed after the row was last shown
// in it; only an entry that differs from that is written, so passing through a
// control never marks the row as edited.
class FieldBinding : public QObject {
    Q_OBJECT

public:
    const QString &field() const { return m_field; }
    BoundEditor &editor() const { return *m_editor; }
    QWidget *widget() const { return m_widget; }

    // The control holds an entry that has not reached the row yet.
    bool isPending() const;
    // Shows the row's current value of the field (Null while the row is closed or
    // has no current record) and forgets any entry.
    void refresh();
    // Writes a pending entry into the row, which sets its edit mode to 1. An empty
    // entry of a field that is not text is written as Null. Throws db::Error when the
    // row refuses the value (then the entry stays pending).
    void commit();
    // The same where nobody can be told: a refused entry stays pending and is
    // reported by the bindings' commitFailed. False when it was refused.
    bool tryCommit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Bindings;
    FieldBinding(Bindings &owner, std::unique_ptr<BoundEditor> owned, BoundEditor &editor, const QString &field);
    void watch(QWidget *widget);

    Bindings &m_owner;
    std::unique_ptr<BoundEditor> m_owned;
    BoundEditor *m_editor;
    QPointer<QWidget> m_widget;
    QString m_field;
    QVariant m_shown;
};

// The controls of one window bound to the row of its data control. Writing a field
// of the row, by a control or by code, shows the new value in the controls bound to
// it; anything that changes the whole row (refresh, a move, addNew, update,
// cancelUpdate) shows the row again in every control.
//
// An entry reaches the row when the focus leaves its control, when a check box is
// clicked or a drop-down entry picked, and at commitPending(), which every save calls
// first so that a button activated without a focus change (by keyboard, or click()
// from code) still saves what was just typed.
class Bindings : public QObject {
    Q_OBJECT

public:
    explicit Bindings(db::DataControl &dataControl, QObject *parent = nullptr);
    ~Bindings() override;

    db::DataControl *dataControl() const { return m_dataControl; }
    // The locale the date and number boxes bound from now on read and show with.
    void setLocale(const QLocale &locale) { m_locale = locale; }

    // Binding a control again replaces its earlier binding.
    FieldBinding &bindText(QLineEdit *box, const QString &field);
    FieldBinding &bindNote(QPlainTextEdit *box, const QString &field);
    FieldBinding &bindCheck(QCheckBox *box, const QString &field);
    FieldBinding &bindDropDown(QComboBox *box, const QString &field);
    FieldBinding &bindDate(QLineEdit *box, const QString &field);
    FieldBinding &bindNumber(QLineEdit *box, const QString &field);
    // A control that is its own editor; the binding does not own it.
    FieldBinding &bind(BoundEditor &editor, const QString &field);
    FieldBinding &bind(std::unique_ptr<BoundEditor> editor, const QString &field);
    void unbind(QWidget *widget);

    FieldBinding *bindingOf(const QWidget *widget) const;
    FieldBinding *bindingOf(const QString &field) const;

    // Writes every pending entry into the row, in the order of binding. Throws the
    // db::Error of the first entry the row refuses; the entries after it stay pending.
    void commitPending();
    // The same for a moment where nobody can be told (a button being pressed): a
    // refused entry stays pending, is reported by commitFailed and is refused again
    // by the save's own commitPending().
    void commitPendingQuietly();
    bool hasPending() const;
    // Shows the row again in every control.
    void refresh();

signals:
    void commitFailed(const QString &field, long number, const QString &description);

private:
    friend class FieldBinding;
    FieldBinding &add(std::unique_ptr<BoundEditor> owned, BoundEditor &editor, const QString &field);
    void showField(const QString &field);
    QVariant rowValue(const QString &field) const;
    void writeRow(const QString &field, const QVariant &value);

    QPointer<db::DataControl> m_dataControl;
    QLocale m_locale;
    std::vector<FieldBinding *> m_bindings;
};

}
