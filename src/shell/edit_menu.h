#pragma once

#include <QObject>

class QAction;
class QWidget;

// The main window's Edit menu: undo, cut, copy, paste and select-all on whatever
// control has the focus in any window of the frame, doing the clipboard work
// through the control's own selection.
//
// The keys Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A belong to the menu's commands in every
// window of the frame, whether or not the menu was opened: a control never handles
// them itself, so each key does exactly what its command does for that kind of
// control (Ctrl+A, for instance, selects nothing in a single-line box). Windows
// outside the frame (modal dialogs) keep their own keys.
class EditMenu : public QObject {
    Q_OBJECT

public:
    // What the commands can do with a control.
    enum class Kind {
        None,        // no control, or one the menu does not work on (buttons, check boxes ...)
        TextBox,     // QLineEdit, QTextEdit, QPlainTextEdit
        ComboBox,    // a drop-down; Paste needs one in which text can be typed
        ListControl, // any item view: Copy takes column 1 of the selected row
    };
    struct States {
        bool undo = false;
        bool cut = false;
        bool copy = false;
        bool paste = false;
        bool selectAll = false;
    };

    // The frame owns the actions; the menu sets their enabled states and runs them.
    EditMenu(QWidget &frame, QAction *undo, QAction *cut, QAction *copy, QAction *paste, QAction *selectAll);

    // The control that has the focus in the frame's active window, or none.
    QWidget *activeControl() const;
    static Kind kindOf(const QWidget *control);
    // Which commands apply to the control, given what the clipboard holds.
    static States statesFor(const QWidget *control);

    // Sets the five items' enabled states for the active control (the menu opening).
    States setStates();
    void undo();
    void cut();
    void copy();
    void paste();
    void selectAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_frame;
    QAction *m_undo;
    QAction *m_cut;
    QAction *m_copy;
    QAction *m_paste;
    QAction *m_selectAll;
};
