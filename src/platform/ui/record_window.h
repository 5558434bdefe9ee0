#pragma once

#include "bindings.h"

#include "connection_registry.h"
#include "data_control.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QKeyEvent;

namespace ctl {

// Where a window's state, size and position are kept per user between runs. The
// record window only calls it; the store is the session's.
class FormLayoutStore {
public:
    virtual ~FormLayoutStore() = default;
    virtual void loadFormLayout(QWidget &window) = 0;
    virtual void saveFormLayout(QWidget &window) = 0;
};

// What the record windows share: the data control that holds the window's one row
// (named after the window, such as "ado_compDetail"), the bindings of its controls to
// that row, the preview of every key typed in the window, the date pop-up, the saved
// layout, and the refill of the window's list when it closes.
//
// Every button of the window writes the pending entries of the bound controls into
// the row when it is pressed, before its click handler runs, however it is pressed
// (mouse, keyboard or click() from code), unless setCausesValidation(button, false)
// says otherwise (the Cancel buttons). The buttons are found when the window is
// shown; a button made later is hooked with commitOnPress().
class RecordWindow : public QWidget {
    Q_OBJECT

public:
    RecordWindow(const db::ConnectionRegistry &connections, const QString &dataControlName, QWidget *parent = nullptr);
    ~RecordWindow() override;

    db::DataControl &dataControl() { return *m_dataControl; }
    Bindings &bindings() { return *m_bindings; }

    // Every save calls this first: the row then holds everything typed. Throws the
    // db::Error of an entry the row refuses.
    void commitPendingEdits();
    // The row is being edited, or a bound control holds an entry not yet written to
    // it: closing the window would lose it.
    bool hasUnsavedChange() const;
    // Cancel, Esc and the close box: the row's pending edit (or new row) is dropped.
    // Nothing is written, so an error on the way is of no consequence and ignored.
    void discardPendingEdit();

    void setCausesValidation(QAbstractButton *button, bool causesValidation);
    void commitOnPress(QAbstractButton *button);

    // The date pop-up: the frame `frame_cal`, hidden until a calendar button shows it,
    // and the calendar `msCal1` inside it. While it shows, Esc hides it (the window
    // stays open and the key goes no further), and so does a click on the window's
    // background or on a tab control (its tabs or a page's background).
    void setCalendarPopup(QFrame *frame, QCalendarWidget *calendar);
    QFrame *calendarFrame() const { return m_calendarFrame; }
    QCalendarWidget *calendar() const { return m_calendar; }

    // The saved layout: restoreLayout() is called by the window's ShowMe, and closing
    // the window saves it. Nothing happens while no store is set.
    void setLayoutStore(FormLayoutStore *store) { m_layoutStore = store; }
    void restoreLayout();
    void saveLayout();

    // The list window of the window's records (such as "frm_poList"): closing this
    // window, saved or not, refills that list (its ListBoxSource) when it is loaded.
    void setListWindowName(const QString &name) { m_listWindowName = name; }
    const QString &listWindowName() const { return m_listWindowName; }
    // Refills that list now, when it is loaded: for a save that keeps the window open.
    void refillListWindow();

    // A text box (single or multi-line) of the window that selects its whole text
    // when it gets the focus, so that the first key typed replaces the value.
    void selectAllOnFocus(QWidget *box);

    // The character code a key press gives the program's key handlers: 13 Enter,
    // 27 Esc, 8 Backspace, the typed character otherwise; 0 for keys that type
    // nothing (Tab, arrows, function keys), which are not previewed.
    static int keyAscii(const QKeyEvent &event);
    // Tab leaves a multi-line text box for the next control, as it leaves every other
    // control, instead of typing a tab character. The window skeletons call it with
    // every key they preview, before the control sees it, so that every multi-line box
    // of every window follows it, whenever it was made.
    static void letTabLeaveTextBox(QWidget &control, const QKeyEvent &event);

protected:
    // Every key typed in any control of the window comes here first, once, before the
    // control sees it. Setting keyAscii to 0 swallows the key.
    virtual void previewKeyPress(int &keyAscii, const QKeyEvent &event);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class KeyPreview;
    bool preview(QObject *watched, QEvent *event);
    void hookButtons();

    db::DataControl *m_dataControl;
    Bindings *m_bindings;
    KeyPreview *m_keyPreview;
    QPointer<QFrame> m_calendarFrame;
    QPointer<QCalendarWidget> m_calendar;
    FormLayoutStore *m_layoutStore = nullptr;
    QString m_listWindowName;
};

}
