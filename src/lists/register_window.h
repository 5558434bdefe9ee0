#pragma once

#include "detail_window.h"
#include "frm_control.h"
#include "window_registry.h"

#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frm_control;
namespace ctl {
class DropDown;
}
namespace db {
class Error;
}

namespace lists {

// What sets one register's record window apart from another's: its names, its
// fields and the columns of other tables that hold a copy of its key.
struct RegisterDefinition {
    struct Field {
        enum Kind {
            Text,   // a text box
            Number, // a number box: "+" and "-" step it, a text that is no number is refused as it is left
            Memo,   // a multi-line box with a vertical scroll bar; Enter starts a new line
            Choice, // a drop-down whose value is picked from its entries, never typed
        };
        const char *control; // "txt_vendor"
        const char *label;   // "lbl_vendor"; the check box carries its caption itself
        const char *column;  // the bound column, spelt as the captions know it ("vendor")
        int maxLength;       // 0: none; a memo counts a line break as two characters, as stored
        int widthTwips;
        Kind kind = Text;
        // Choice: the query whose first column gives the entries, in its order.
        const char *entries = nullptr;
    };
    // A column of another table that holds a copy of the register's key, with the
    // table's name as the rename statement spells it.
    struct Copy {
        const char *table;
        const char *column;
    };

    const char *windowName;   // "frm_vendorDetail"
    const char *caption;      // "Vendor & Manufacturer Details"
    const char *dataControl;  // "ado_vendorDetail"
    const char *table;        // of the record source: "Vendor"
    const char *captionTable; // of the field captions: "vendor"
    const char *listWindow;   // "frm_vendorList": where the key is read, and refilled
    std::vector<Field> fields; // the boxes in tab order; the first is the key, a text box
    Field flag;               // the active flag's check box, ticked on every new row
    bool flagAfterButtons;    // the check box comes after the buttons in tab order
    Field notes;              // a note with a spell-check button; none when control is null
    std::vector<Copy> copies; // rewritten by a rename, in this order
    // A note drawn in dark blue under the first memo's label ("lbl_note"); none when null.
    const char *memoNote = nullptr;
    // How the mode word "EditMode" is recognised.
    Qt::CaseSensitivity modeWordCase = Qt::CaseInsensitive;
};

// The record window of a register (vendors, ship-to addresses, cost centers, ticket
// priorities and types): one row of the register's table, added or changed.
//
// ShowMe("EditMode") (in any letter case unless the definition says otherwise) opens
// the row whose key stands in the first column of the current row of the register's
// list window, its drop-downs filled anew and still offering the row's own values;
// any other word starts a new, active row, and "Add" then saves it and starts the next one in the same window. "Add/Close" saves
// and closes; "Change/Close" saves and closes, and when the key changed (a change of
// letter case alone counts) it first rewrites every copy of the old key in the other
// tables, all of it and the row's own save in one transaction on the back-end
// connection: the copies and the row change together or not at all. A key that
// another row already has is refused by the database, never checked beforehand.
// Cancel, Esc and the close box leave without saving (Esc and the close box ask
// first while the row holds changes); every close refills the list window when it is
// loaded.
class RegisterWindow : public DetailWindow {
    Q_OBJECT

public:
    RegisterWindow(frm_control &session, RegisterDefinition definition, QWidget *parent = nullptr);
    ~RegisterWindow() override;

    // The loaded window of that class, or a new one (deleted when it closes).
    template <typename Window>
    static Window &open(frm_control &session);

    // An opening that fails shows the error and unloads the window (DetailWindow).
    void ShowMe(const QString &myOpenArgs);

    void cmd_add_Click();
    void cmd_close_Click();

    const RegisterDefinition &definition() const { return m_definition; }
    // A text box, multi-line box, drop-down or label of the window by its control name.
    QLineEdit *textBox(const QString &name) const;
    QPlainTextEdit *memoBox(const QString &name) const;
    ctl::DropDown *choiceBox(const QString &name) const;
    QLabel *label(const QString &name) const;
    QLineEdit *keyBox() const { return m_boxes.front(); }

    QCheckBox *flagBox;
    QPlainTextEdit *notesBox; // null without notes
    QPushButton *cmd_spell;   // null without notes

protected:
    void backToKey() override;

private:
    void buildControls();
    void setCaptions();
    // The drop-downs' entries, read anew at every opening; a failed query is shown and
    // leaves the entries read so far.
    void fillChoices();
    // A stored value that is no longer among the entries stays on offer, so that
    // saving the row keeps it.
    void offerStoredChoices();
    QString keyOfListRow() const;
    void startNewRow();
    // The first steps of both saves: the entries into the row, the required key
    // (false, the user told, when it is missing), empty texts to Null.
    bool readyToSave();
    void refillList();
    void cmd_spell_Click();

    RegisterDefinition m_definition;
    std::vector<QLineEdit *> m_boxes;
    struct Choice {
        ctl::DropDown *box;
        const char *entries;
    };
    std::vector<Choice> m_choices;
    std::vector<QLabel *> m_labels;
};

template <typename Window>
Window &RegisterWindow::open(frm_control &session)
{
    return ctl::loadedOrNew<Window>(QLatin1String(Window::WindowName), session);
}

// Registers a register's record window under its WindowName, opened by its list with
// "AddMode" or "EditMode".
template <typename Window>
void registerRegisterWindow(frm_control &session)
{
    session.setWindowOpener(QLatin1String(Window::WindowName), [&session](const QStringList &args) {
        RegisterWindow::open<Window>(session).ShowMe(args.value(0));
    });
}

}
