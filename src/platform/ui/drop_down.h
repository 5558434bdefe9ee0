#pragma once

#include "bindings.h"

#include <QComboBox>
#include <QString>
#include <QVariant>

class QStandardItemModel;

namespace ctl {

// The drop-down of the record windows and dialogs. Its list is filled entry by entry;
// an entry is one text of columns separated by ";" ("PC-HQ;Head Office"). The box
// shows and stores the first column; the open list shows every column, without
// headers, eight rows at a time.
//
// A typable drop-down (the default) completes what is typed from the first matching
// entry and takes any text. When it is left with a text that matches no entry
// (the first column, compared without regard to case, as the back-end compares), it
// raises notInList before anything else learns of the focus change, so a binding on
// it writes what the handler left in the box. A pick-only drop-down offers its
// entries and takes no typing.
//
// Its text can be Null, as the program sets it to empty a field; a Null text reads as
// the empty text and enters the row as Null.
class DropDown : public QComboBox, public BoundEditor {
    Q_OBJECT

public:
    explicit DropDown(QWidget *parent = nullptr);
    ~DropDown() override;

    void setPickOnly(bool pickOnly);
    bool isPickOnly() const { return !isEditable(); }
    // Whether leaving with a text that matches no entry raises notInList (on by default).
    void setLimitToList(bool limit) { m_limitToList = limit; }
    bool limitToList() const { return m_limitToList; }

    // Adds an entry at the end of the list: columns separated by ";"; a text without ";"
    // is an entry of one column. Replaces QComboBox::addItem, which knows one column.
    void addItem(const QString &columns);
    int listCount() const { return count(); }
    int columnCount() const;
    // The text of a column of an entry; empty for an entry or column that does not exist.
    QString columnText(int row, int column) const;
    // The entry whose first column equals the text without regard to case; -1 if none.
    int findRow(const QString &text) const;
    // A column of the entry the box's text names; empty when it names none.
    QString currentColumnText(int column) const;

    // The text shown: Null after setText(Null) until something is typed or set.
    QVariant text() const;
    void setText(const QVariant &text);
    bool isTextNull() const { return m_null && currentText().isEmpty(); }

    // The caret and selection of the typed text, counted in characters from 0.
    // Setting the start moves the caret there and drops the selection; setting the
    // length selects that many characters from the start. A pick-only drop-down has
    // neither: 0.
    int selStart() const;
    void setSelStart(int start);
    int selLength() const;
    void setSelLength(int length);

    // BoundEditor
    QWidget *editorWidget() const override;
    void showValue(const QVariant &value) override;
    QVariant enteredValue() const override;

signals:
    // The text changed: typed, picked or set by code.
    void change();
    // The drop-down is being left with a typed text that matches no entry.
    void notInList(const QString &text);
    // The open list was closed, with a pick or without one. Raised once the pick has
    // reached the box (and a binding on it), so the text is the one chosen.
    void closeUp();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textMayHaveChanged();
    void leaving();
    void guardFocus();

    QStandardItemModel *m_model;
    bool m_limitToList = true;
    bool m_null = false;
    bool m_settingText = false;
    bool m_checking = false;
    bool m_listShown = false;
    QString m_lastText;
};

}
