#pragma once

#include "record_window.h"

#include <QPointer>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QToolButton;
class frm_control;
namespace ctl {
class ListControl;
}
namespace db {
class Error;
}

namespace lists {

// What the record windows bound to one row share beyond the data control: the button
// row (Help, Add, the save button, Cancel), the opening of ShowMe, Cancel, Esc and the
// close box, the error box and the save button's retry question.
//
// An opening drops the edit of the row shown before (the caller has asked
// show_form_ok), names the window and puts it into the workspace before the row is
// read. An opening that fails is shown in the error box (number, blank line,
// description): a window not yet shown goes, with the frame made for it; one already
// shown closes as Cancel closes it. Cancel drops the pending edit and closes; Esc and
// the close box do the same, asking first while the row holds changes, so that nothing
// typed is lost without a word. Every close saves the window's layout and refills the
// window's list when it is loaded.
class DetailWindow : public ctl::RecordWindow {
    Q_OBJECT

public:
    // Between an opening and the window's unload.
    bool isLoaded() const { return m_loaded; }

    QToolButton *cmd_help = nullptr;
    QPushButton *cmd_add = nullptr;
    QPushButton *cmd_close = nullptr; // "Add/Close" or "Change/Close"
    QPushButton *cmd_cancel = nullptr;

    void cmd_cancel_Click();

protected:
    // The frame goes when the window closes; with `frameDeletedOnClose` the window goes
    // with it, else the window is kept and shown again in a new frame at its next
    // opening.
    DetailWindow(frm_control &session, const QString &dataControlName, bool frameDeletedOnClose, QWidget *parent);
    ~DetailWindow() override;

    // The buttons under the pages: Help (showing `helpTopic`) at the left, what
    // `besideHelp` adds after it, then Add, the save button captioned `closeCaption`
    // and Cancel at the right. Cancel writes nothing typed into the row.
    QHBoxLayout *makeButtonRow(int helpTopic, const QString &closeCaption,
                               const std::function<void(QHBoxLayout &)> &besideHelp = {});

    // The steps every ShowMe shares, under the hourglass pointer, before `load` binds
    // and reads the row. False when the opening failed (see above): a db::Error that
    // `load` threw, or false from `load` after it said why.
    bool openRow(const QString &windowName, const std::function<bool()> &load);
    // The window opened is shown and activated, `focus` given the focus.
    void showOpened(QWidget *focus);
    // The data control names the back-end connection, so it works on that connection
    // itself and its store joins the transaction of a history block or a rename.
    void bindRow(const QString &recordSource);
    // Editing: "Change/Close" and no Add. Adding: "Add/Close" and Add.
    void setEditing(bool editing);

    // Closes the window after a save or Cancel: no question, the row being settled.
    void unload();
    // What a window does besides the shared steps as it unloads.
    virtual void unloaded() {}
    // Where a refused save or Add leaves the user to correct the row: the first page
    // and the key box.
    virtual void backToKey() = 0;

    // The error box of a record window: number, blank line, description.
    void showError(const db::Error &e);
    // The save button's refusal: the error with the question whether to cancel the
    // update and close (cancelAfterSaveError); Yes runs Cancel, No goes back to the key.
    void saveRefused(const db::Error &e);
    // Add's refusal: the row being entered stays pending, to be corrected or cancelled.
    void addRefused(const db::Error &e);
    // After a stored Add: the window's list is refilled and a new row started; false
    // after an error shown.
    bool startNextRow();

    // "<caption> is a required field."
    static QString requiredMessage(const QLabel &label);
    // False, after `message` in an information box and with the focus on `box`, while
    // the row's `column` or the box's text `shown` is empty.
    bool fieldGiven(const QString &column, const QString &shown, QWidget &box, const QString &message);
    bool fieldGiven(const QString &column, QLineEdit &box, const QLabel &label);

    // The Suggest button: the next free key of `tableWord` into the row's `column`.
    void suggestKey(const QString &tableWord, const QString &column);
    // The spell button of a note bound to the row's `column`.
    void spellCheckNote(QWidget &box, const QString &column);
    // The user button beside a user drop-down: the contact card of `user`, or "No
    // <caption> was selected!" without one.
    void showUserCard(const QString &user, const QLabel &label);
    // The purchase order of the PO box, opened with `mode` when show_form_ok allows.
    void openPurchaseOrder(const QString &mode);
    // A ticket of the ticket history `list`, opened with `mode` for technicians only,
    // when show_form_ok allows; "No selection was made." without a selected row.
    void openHistoryTicket(const ctl::ListControl &list, const QString &mode);

    frm_control &m_session;
    QPointer<QMdiSubWindow> m_frame;

private:
    void previewKeyPress(int &keyAscii, const QKeyEvent &event) override;
    void closeEvent(QCloseEvent *event) override;

    const bool m_frameDeletedOnClose;
    bool m_loaded = false;
    // Set while the window's own buttons close it, so that the close box's question
    // is not asked.
    bool m_unloading = false;
};

}
