#pragma once

#include "recordset.h"

#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QDate;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class frm_control;
namespace ctl {
class DropDown;
class RecordWindow;
}
namespace db {
class DataControl;
class Error;
}

// What every record window shares about editing one record: the unsaved-change check
// before another record is opened, Enter and Esc, the "+" and "-" step keys, the date
// and number checks, the date pop-up, the drop-down length limits, the Tab past hidden
// tab pages and the spell check. The windows wire their events to these routines and
// keep no field logic of their own.
//
// Key codes are the character codes of RecordWindow::keyAscii (13 Enter, 27 Esc,
// 43 "+", 45 "-"); a routine that swallows a key sets the code to 0.
namespace bas_cvFunctions {

// The box of a record window's save button after a failed save: the error number, a
// blank line, the description, a blank line and "Do you wish to cancel this update
// and close the form?", Yes and No with No preselected. True for Yes: the caller
// drops the edit and closes; No keeps the edit to be corrected.
bool cancelAfterSaveError(frm_control &session, const db::Error &e);

// True when a window of that name is loaded (hidden ones too), compared without regard
// to case. Never loads a window.
bool isFormLoaded(const QString &name);

// Asked before a record window is opened on another record: while the window of that
// name holds unsaved changes (its data control's row being edited, or an entry typed
// into a bound control and not yet written to the row), asks whether to drop them.
// False only for No. A window that is not loaded, has no row or is not one of the
// record windows it knows gives True at once. Changes nothing on the open window.
bool show_form_ok(frm_control &session, const QString &formName);

// The key preview of the record windows and dialogs. Enter moves the focus to the
// next control and is swallowed, except in a multi-line box, a list or a button,
// which keep it. Esc gives "close" when the row holds no unsaved change (or there is
// no data control); with changes it asks first and No swallows the key. Other keys
// give "". The caller runs its Cancel action on "close".
QString detailKeyPress(frm_control &session, int &keyAscii, db::DataControl *dataControl);

// Asked before a record window closes other than by its own Close or Cancel (its
// close box, closing the main window, Exit and every command that closes all
// windows): True when it may close. While it holds a change not yet saved (its row
// being edited, or an entry still being typed: RecordWindow::hasUnsavedChange) the
// user is asked first, as Esc asks, and No keeps the window.
bool closeConfirmed(frm_control &session, const ctl::RecordWindow &window);

// "+" and "-" in a date or number box step the bound field of the row by a day or by
// one, and are swallowed; a Null field becomes today or 1. A number stepped below 0
// by "-" becomes 0; no other key touches the field, so a negative number stays as it
// is. Errors end the routine silently.
void stepFieldByKey(int &keyAscii, const QString &fieldName, const QString &mode, db::DataControl *dataControl);

// The check of a date ("date") or number ("number") box as it is left: an empty box
// passes; a text that is no date, or no number, under the user's regional settings is
// refused with the program's message, its whole text selected and cancel set.
void validateField(frm_control &session, QLineEdit &box, const QString &mode, bool &cancel);

// Runs validateField whenever the focus leaves the box for another control of the
// program, before the box's binding writes the entry: a refused text is not written
// and the focus returns to the box. Leaving for a button that does not cause
// validation (RecordWindow::setCausesValidation, the Cancel buttons) is not checked.
void checkFieldOnLeave(frm_control &session, QLineEdit &box, const QString &mode);

// The date pop-up of a window (the frame `frame_cal` with the calendar `msCal1`): a
// second press closes it; otherwise it opens on the date of session.currentDateBox
// (today when the box is empty or holds no date) beside the active control, the
// calendar button just pressed, downwards (position 1) or upwards (2), and takes the
// focus. On `frm_poDetail` it is white while the first page of `tab_poDetail` shows
// and takes the window's colour on the other pages. Without a pop-up nothing happens.
void showCalendar(frm_control &session, QWidget &window, int position, QWidget *activeControl = nullptr);

// What a window does with a day picked on its pop-up: hides the pop-up, writes the
// day into the field session.currentDateField of its row and gives the focus back to
// session.currentDateBox.
void calendarPicked(frm_control &session, QWidget &window, db::DataControl &dataControl, const QDate &date);

// A drop-down's typed text is kept at the maximum: a text of that length or longer is
// cut to it and the caret put after it.
void limitDbComboLength(ctl::DropDown &combo, int maximum);
void limitComboLength(QComboBox &combo, int maximum);
// A control on a page of a tab control that is not the page shown passes the focus
// on to the next control (Tab, not waited for); the page does not change.
void skipOtherTabControl(QTabWidget &tabs, int page);

// Checks the box's text with the session's spell checker, the user correcting or
// passing over each unknown word in the spelling dialog; when words were corrected,
// the corrected text is written into the field (which the box shows). The checker's
// completion event reports the end of the check (spellCheckComplete).
void spellCheckField(frm_control &session, QWidget &box, db::Field field);
// The same check for a box bound to no row: the corrected text (lines ending in a
// bare line feed, as the box shows them), or nothing when no word was corrected.
std::optional<QString> spellCheckText(frm_control &session, QWidget &box);

// The spell checker's completion event: "Spell Check Complete" when the check ran to
// its end (result code 0); while the active window is `frm_kbDetail`, only when the
// text checked equals its `txt_kbResolution`, without regard to case, so that the
// article's three checks report once, after the last.
void spellCheckComplete(frm_control &session, int resultCode);

// The conventions above wired to one field of a record window, one call per field,
// so that no window carries field logic of its own. The window's key preview still
// calls detailKeyPress (Enter and Esc) and runs its Cancel on "close"; the record
// window itself closes an open date pop-up on Esc and on a click beside it.

// A date ("date") or number ("number") box: selects its text on focus, checks it as
// it is left (checkFieldOnLeave) and, unless stepKeys is false, steps the bound field
// on "+" and "-". A step starts from what was just typed when the row takes it, so
// "+" after a typed date gives the next day of that date.
void dateOrNumberField(frm_control &session, ctl::RecordWindow &window, QLineEdit &box, const QString &field,
                       const QString &mode, bool stepKeys = true);

// A calendar button beside a date box: a press makes the box and its field the pop-up's
// target and shows or hides the window's pop-up (showCalendar, position 1 downwards,
// 2 upwards); a day picked is written into the field (calendarPicked).
void calendarButton(frm_control &session, ctl::RecordWindow &window, QAbstractButton &button, QLineEdit &box,
                    const QString &field, int position);

// A drop-down of a lookup or master table: its typed text is kept at maxLength
// (limitDbComboLength; none when maxLength is 0), a value not in its list is offered
// for registration under lookupKey with the caption of its label (addLookupValue;
// none when lookupKey is empty), and, on a page of a tab control, it passes the focus
// on while that page is not shown (skipOtherTabControl).
void lookupDropDown(frm_control &session, ctl::DropDown &combo, int maxLength, const QString &lookupKey,
                    const QLabel *label, QTabWidget *tabs = nullptr, int page = -1);

// Every label of the window named "lbl_" and a column that begins with columnPrefix
// ("lbl_doc…") shows that column's caption from the field translations of the table
// word; the window's messages name the fields by these captions.
void captionColumnLabels(frm_control &session, QWidget &window, const QString &columnPrefix, const QString &tableWord);

// Hands the first column of each row of a statement to `add`, read forward-only and
// read-only on the back-end connection, as the drop-downs of the record windows are
// filled. Throws the db::Error of the statement.
void fillFromQuery(frm_control &session, const QString &sql, const std::function<void(const QString &)> &add);

}
