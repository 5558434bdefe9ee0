/*
 * Gives the record windows their shared behaviour at the keyboard, in date, number and lookup
 * boxes, in the calendar, the spell check and the questions before a change is dropped. Windows
 * call dateOrNumberField, calendarButton and lookupDropDown per control; these attach event
 * filters and connections that later call validateField, stepFieldByKey, showCalendar and the
 * like. The session carries what passes between calls: calendarButton sets currentDateBox and
 * currentDateField, which showCalendar and calendarPicked then use, and the shared spell checker
 * remembers its owner window for spellCheckComplete. Because the attached handlers hold
 * references, the session must outlive the windows.
 */
#include "bas_cvFunctions_record.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bas_cvSQL_lookup.h"
#include "calendar_popup.h"
#include "correction_dialog.h"
#include "data_control.h"
#include "drop_down.h"
#include "error.h"
#include "frm_control.h"
#include "record_window.h"
#include "send_keys.h"
#include "spell_checker.h"
#include "types.h"
#include "window_registry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bas_cvFunctions {

namespace {

constexpr const char *ShowFormOkTag = "(bas_cvFunctions.show_form_ok)";

// One entry ties a form name, matched without regard to case, to the name of its data control and
// to the opening sentence of the question. A window with no entry here is never held back by
// show_form_ok.
struct EditedWindow {
    const char *window;
    const char *dataControl;
    const char *message;
};

// The record windows whose unsaved changes hold back the opening of another record.
const EditedWindow editedWindows[] = {
    {"frm_compDetail", "ado_compDetail", "You are currently editing a record in the Computer List."},
    {"frm_costCenterDetail", "ado_costCenterDetail", "You are currently editing a record in the Cost Center List."},
    {"frm_docDetail", "ado_docDetail", "You are currently editing a record in the Documentation List."},
    {"frm_dsDetail", "ado_dsDetail", "You are currently editing a record in the Dectectable Software List."},
    {"frm_helpDeskDetail", "ado_eventDetail", "You are currently editing a record in the Help Desk List."},
    {"frm_periphDetail", "ado_periphDetail", "You are currently editing a record in the Peripheral List ."},
    {"frm_poDetail", "ado_poDetail", "You are currently editing a record in the Purchase Order List."},
    {"frm_shipToDetail", "ado_shipToDetail", "You are currently editing a record in the Ship to List."},
    {"frm_spiDetail", "ado_spiDetail", "You are currently editing a record in the Software Item List."},
    {"frm_userDetail", "ado_userDetail", "You are currently editing a record in the User List."},
    {"frm_vendorDetail", "ado_vendorDetail", "You are currently editing a record in the Vendor List."},
    {"frm_reportDetail", "ado_reportDetail", "You are currently editing a report in the Report List."},
    {"frm_kbDetail", "ado_kbDetail", "You are currently editing a record in the Knowledge Base List."},
    {"frm_graphDetail", "ado_graphDetail", "You are currently editing a graph in the Graph List."},
};

// The row is being edited, or a bound control holds an entry that has not reached
// the row yet: Esc or another record would lose it either way. A record window's own
// row is judged by the window, so that every question about it agrees; a dialog's by
// the bindings of its controls to that row.
bool hasUnsavedChanges(db::DataControl &dataControl)
{
    QObject *window = dataControl.parent();
    if (auto *record = qobject_cast<ctl::RecordWindow *>(window); record && &record->dataControl() == &dataControl)
        return record->hasUnsavedChange();
    if (dataControl.editMode() != db::adEditNone)
        return true;
    if (!window)
        return false;
    const QList<ctl::Bindings *> bindings = window->findChildren<ctl::Bindings *>();
    return std::any_of(bindings.begin(), bindings.end(), [&](const ctl::Bindings *b) {
        return b->dataControl() == &dataControl && b->hasPending();
    });
}

// Esc and the close box on a record that holds a change: Yes drops it.
bool cancelUpdateConfirmed(frm_control &session)
{
    return session.ctx.messages.msgBox(QStringLiteral("Are you sure you want to cancel this update and close the form?"),
                                       ctl::MsgButtons::YesNo, ctl::MsgIcon::Question)
           == ctl::MsgAnswer::Yes;
}

bool isMultiLine(const QWidget *w)
{
    return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// The window a control belongs to: a window of its own, or a window inside the main
// window's workspace.
QWidget *formOf(QWidget *w)
{
    // Stops at a window inside the workspace as well, because QMdiSubWindow wraps it and
    // isWindow() is false there; going on would end at the wrapper or the main window.
    while (w && !w->isWindow() && !qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        w = w->parentWidget();
    return w;
}

// The window the user works in: the active top-level window, or the active window of
// the main window's workspace.
QWidget *activeForm()
{
    QWidget *top = QApplication::activeWindow();
    if (!top)
        return nullptr;
    if (auto *area = top->findChild<QMdiArea *>()) {
        if (QMdiSubWindow *sub = area->activeSubWindow())
            return sub->widget();
    }
    return top;
}

QString boxText(const QWidget &box)
{
    if (auto *line = qobject_cast<const QLineEdit *>(&box))
        return line->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(&box))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(&box))
        return rich->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(&box))
        return combo->currentText();
    return {};
}

// Lets stepFieldByKey put a whole number back as a whole number instead of a double.
bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A negative maximum means no limit. With maximum 5, abcdefg becomes abcde and the cursor goes
// behind the e, since setting the text may move it. A text of exactly 5 characters also goes
// through setText, which is why limitComboLength compares first.
void cutTo(QComboBox &combo, int maximum, const std::function<void(const QString &)> &setText)
{
    const QString text = combo.currentText();
    if (maximum < 0 || text.size() < maximum)
        return;
    setText(text.left(maximum));
    if (QLineEdit *edit = combo.lineEdit())
        edit->setCursorPosition(maximum);
}

// The mouse press that moved the focus out of a box whose check then refused to let
// it go: the press goes no further than the focus did. A button clicked while a box
// holds a wrong entry is thus not pressed, as the check keeps the focus in the box:
// no save runs on the entry, and no second message about it follows when the save's
// error would move the focus on. It watches until the event loop turns again; the
// press comes right after its focus change.
class RefusedPress : public QObject {
public:
    explicit RefusedPress(QWidget &control) : m_control(&control)
    {
        // Filters the whole application because the press may go to a child of the control. The
        // object has no owner; deleteLater, called already here, removes it and its filter when
        // control returns to the event loop.
        qApp->installEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        // The pointer empties if the control is destroyed meanwhile. Watched objects that are not
        // widgets, such as the native window, must be let through, or the static_cast below would
        // be wrong.
        if (!m_control || !watched->isWidgetType())
            return false;
        auto *target = static_cast<QWidget *>(watched);
        return target == m_control || m_control->isAncestorOf(target);
    }

private:
    QPointer<QWidget> m_control;
};

// Runs the date or number check when the focus leaves a box. It stays the first
// filter of the box, ahead of the binding's, so a refused text is never written.
class FieldCheck : public QObject {
public:
    // The box is the parent, so the check is deleted along with it. mode is date or number, as
    // validateField reads it.
    FieldCheck(frm_control &session, QLineEdit &box, const QString &mode)
        : QObject(&box), m_session(session), m_box(&box), m_mode(mode)
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::FocusIn) {
            // Installing a filter again moves it to the front, because Qt asks the latest one
            // first; this overtakes a binding that was attached after the check.
            m_box->installEventFilter(this);
            return false;
        }
        if (event->type() != QEvent::FocusOut)
            return false;
        const auto *focus = static_cast<QFocusEvent *>(event);
        // Opening a context menu or switching to another window does not count as leaving the box;
        // a check there would put up a message while the user means to come back.
        if (focus->reason() == Qt::PopupFocusReason || focus->reason() == Qt::ActiveWindowFocusReason)
            return false;
        QWidget *next = QApplication::focusWidget();
        if (next) {
            // A control can opt out by setting its causesValidation property to false, so it can
            // be reached while the box holds a wrong entry. A control without the property causes
            // the check.
            const QVariant causes = next->property("causesValidation");
            if (causes.isValid() && !causes.toBool())
                return false;
        }
        bool cancel = false;
        validateField(m_session, *m_box, m_mode, cancel);
        if (!cancel)
            return false;
        if (next && focus->reason() == Qt::MouseFocusReason)
            new RefusedPress(*next);
        // The focus change is still running, so taking the focus back waits for the next turn of
        // the event loop. With the box as context, the timer's call is dropped if the box goes
        // first.
        QPointer<QLineEdit> box = m_box;
        QTimer::singleShot(0, box, [box] {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
        });
        // Swallows the event so that the filters behind this one, the binding's among them, do not
        // see the box being left.
        return true;
    }

private:
    frm_control &m_session;
    QLineEdit *m_box;
    QString m_mode;
};

// One event of one control handed to a routine; the routine returns true to swallow it.
class EventHook : public QObject {
public:
    EventHook(QWidget &control, QEvent::Type type, std::function<bool(QEvent &)> handler)
        : QObject(&control), m_type(type), m_handler(std::move(handler))
    {
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == m_type && m_handler(*event); }

private:
    QEvent::Type m_type;
    std::function<bool(QEvent &)> m_handler;
};

}

bool isFormLoaded(const QString &name)
{
    return ctl::isFormLoaded(name);
}

// True means give up the update. No is the default button, so a hasty Enter keeps the user's entry
// in the window.
bool cancelAfterSaveError(frm_control &session, const db::Error &e)
{
    return session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description()
                                           + QStringLiteral("\n\nDo you wish to cancel this update and close the form?"),
                                       ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
        == ctl::MsgAnswer::Yes;
}

bool show_form_ok(frm_control &session, const QString &formName)
{
    QWidget *form = ctl::findForm(formName);
    if (!form)
        return true;
    for (const EditedWindow &known : editedWindows) {
        if (formName.compare(QLatin1String(known.window), Qt::CaseInsensitive) != 0)
            continue;
        try {
            auto *dataControl = form->findChild<db::DataControl *>(QLatin1String(known.dataControl));
            // A window without its row yet has nothing to lose.
            if (!dataControl || !hasUnsavedChanges(*dataControl))
                return true;
            const ctl::MsgAnswer answer = session.ctx.messages.msgBox(
                QLatin1String(known.message) + QStringLiteral("\n\nDo you wish to cancel these changes and open the new record?"),
                ctl::MsgButtons::YesNo, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2);
            // Only a plain No holds back the new record.
            return answer != ctl::MsgAnswer::No;
        } catch (const db::Error &e) {
            // An error while finding out about changes is shown but does not block the opening.
            session.ctx.messages.msgBox(e.description() + QStringLiteral("\n\n") + QString::number(e.number())
                                            + QLatin1String(ShowFormOkTag),
                                        ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
            return true;
        }
    }
    return true;
}

// Returns close when the window should close and an empty text otherwise. keyAscii set to 0 tells
// the caller that the key is used up: Enter after it became a Tab, Esc after the user chose to
// stay.
QString detailKeyPress(frm_control &session, int &keyAscii, db::DataControl *dataControl)
{
    try {
        if (keyAscii == 13) {
            QWidget *active = QApplication::focusWidget();
            // A list, a multi-line box and a button keep their Enter.
            if (active && (isMultiLine(active) || qobject_cast<QAbstractItemView *>(active)
                           || qobject_cast<QAbstractButton *>(active)))
                return {};
            ctl::sendTab(false, true);
            keyAscii = 0;
            return {};
        }
        if (keyAscii == 27) {
            if (!dataControl)
                return QStringLiteral("close");
            if (!hasUnsavedChanges(*dataControl) || cancelUpdateConfirmed(session))
                return QStringLiteral("close");
            keyAscii = 0;
            return {};
        }
        return {};
    } catch (const db::Error &) {
        // Esc must still close a window whose row cannot be read.
        return QStringLiteral("close");
    }
}

bool closeConfirmed(frm_control &session, const ctl::RecordWindow &window)
{
    return !window.hasUnsavedChange() || cancelUpdateConfirmed(session);
}

// Works on the field and not on the box, so a text still being typed must be committed first, as
// dateOrNumberField does. Keys other than + (43) and - (45), and modes other than date and number,
// leave keyAscii as it was.
void stepFieldByKey(int &keyAscii, const QString &fieldName, const QString &mode, db::DataControl *dataControl)
{
    const bool plus = keyAscii == 43;
    const bool minus = keyAscii == 45;
    const bool date = mode.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0;
    const bool number = mode.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0;
    if ((!plus && !minus) || (!date && !number))
        return;
    // The step keys never type a sign into the box.
    keyAscii = 0;
    if (!dataControl)
        return;
    try {
        db::Field field = dataControl->recordset().field(fieldName);
        const QVariant value = field.value();
        if (date) {
            if (db::isNull(value)) {
                field.setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
                return;
            }
            const std::optional<QDateTime> current = toDate(value);
            if (current)
                field.setValue(current->addDays(plus ? 1 : -1));
            return;
        }
        if (db::isNull(value)) {
            field.setValue(1);
            return;
        }
        const std::optional<double> current = toNumber(value);
        if (!current)
            return;
        // 2.5 steps to 3.5 with +; 0.5 with - would reach -0.5 and becomes 0.
        double stepped = *current + (plus ? 1 : -1);
        // Only the "-" key keeps the number from going below 0; a negative number
        // written elsewhere is left as it is.
        if (minus && stepped < 0)
            stepped = 0;
        if (isWholeNumber(value))
            field.setValue(qint64(stepped));
        else
            field.setValue(stepped);
    } catch (const db::Error &) {
        // The field keeps the value it had reached.
    }
}

// cancel becomes true for a text that fails the test of its mode. For a mode that is neither date
// nor number it keeps the value the caller passed in, so FieldCheck starts with false. An empty
// box passes, which lets the user clear a date or number.
void validateField(frm_control &session, QLineEdit &box, const QString &mode, bool &cancel)
{
    const QString text = box.text();
    if (text.isEmpty()) {
        cancel = false;
        return;
    }
    if (mode.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0) {
        cancel = !isDate(text);
        if (cancel)
            session.ctx.messages.msgBox(QStringLiteral("Please enter a valid date in this field."));
    } else if (mode.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0) {
        cancel = !isNumeric(text);
        if (cancel)
            session.ctx.messages.msgBox(QStringLiteral("Please insert a numeric value in this field."));
    }
    if (cancel)
        box.setSelection(0, int(text.size()));
}

void checkFieldOnLeave(frm_control &session, QLineEdit &box, const QString &mode)
{
    new FieldCheck(session, box, mode);
}

// A second call with the calendar open closes it, so the button works as a toggle. A record window
// supplies its own frame and calendar; otherwise they are looked up by the names frame_cal and
// msCal1, and without both nothing happens.
void showCalendar(frm_control &session, QWidget &window, int position, QWidget *activeControl)
{
    QFrame *frame = nullptr;
    QCalendarWidget *calendar = nullptr;
    if (auto *record = qobject_cast<ctl::RecordWindow *>(&window)) {
        frame = record->calendarFrame();
        calendar = record->calendar();
    }
    if (!frame)
        frame = window.findChild<QFrame *>(QStringLiteral("frame_cal"));
    if (!calendar && frame)
        calendar = frame->findChild<QCalendarWidget *>(QStringLiteral("msCal1"));
    if (!frame || !calendar)
        return;
    // isHidden() asks about the frame alone; isVisible() would also be false when a parent is not
    // shown.
    if (!frame->isHidden()) {
        frame->hide();
        return;
    }
    QDate start = QDate::currentDate();
    if (session.currentDateBox && !session.currentDateBox->text().isEmpty()) {
        // A box holding no date opens the calendar on today, as an empty one does.
        if (const std::optional<QDateTime> d = toDate(session.currentDateBox->text()))
            start = d->date();
    }
    calendar->setSelectedDate(start);
    ctl::CalendarPopup::place(*frame, *calendar, activeControl ? activeControl : window.focusWidget(), position);
    // On this window the calendar takes the colour of the page behind it: white on the first tab,
    // otherwise the window colour. Window and Base are both set, since item views such as the
    // calendar's day grid fill their background with Base.
    if (window.objectName().compare(QLatin1String("frm_poDetail"), Qt::CaseInsensitive) == 0) {
        const auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_poDetail"));
        const QColor colour = tabs && tabs->currentIndex() == 0 ? QColor(255, 255, 255)
                                                                 : window.palette().color(QPalette::Window);
        for (QWidget *w : {static_cast<QWidget *>(frame), static_cast<QWidget *>(calendar)}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, colour);
            p.setColor(QPalette::Base, colour);
            w->setPalette(p);
            w->setAutoFillBackground(true);
        }
    }
    frame->show();
    frame->raise();
    calendar->setFocus(Qt::OtherFocusReason);
}

// Hides the calendar first, then puts the day, at midnight, into the field named by
// session.currentDateField. It writes the field and not the box. After an error the message is
// shown and the focus still returns to the date box.
void calendarPicked(frm_control &session, QWidget &window, db::DataControl &dataControl, const QDate &date)
{
    if (auto *frame = window.findChild<QFrame *>(QStringLiteral("frame_cal")))
        frame->hide();
    if (auto *record = qobject_cast<ctl::RecordWindow *>(&window); record && record->calendarFrame())
        record->calendarFrame()->hide();
    try {
        dataControl.recordset().field(session.currentDateField).setValue(QDateTime(date, QTime(0, 0)));
    } catch (const db::Error &e) {
        session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    }
    if (session.currentDateBox)
        session.currentDateBox->setFocus(Qt::OtherFocusReason);
}

void limitDbComboLength(ctl::DropDown &combo, int maximum)
{
    cutTo(combo, maximum, [&combo](const QString &text) { combo.setText(text); });
}

void limitComboLength(QComboBox &combo, int maximum)
{
    if (!combo.isEditable())
        return;
    cutTo(combo, maximum, [&combo](const QString &text) {
        if (combo.currentText() != text)
            combo.setEditText(text);
    });
}

void skipOtherTabControl(QTabWidget &tabs, int page)
{
    // Passes the focus on when it lands on a control that belongs to a page other than the current
    // one.
    if (tabs.currentIndex() != page)
        ctl::sendTab(false, false);
}

// Empty when the dictionary is not ready and when nothing was corrected, so a caller writes back
// only real corrections. The checker is shared by the session, so its owner and text are set anew
// each time, before check() runs with the dialog prompt.
std::optional<QString> spellCheckText(frm_control &session, QWidget &box)
{
    spell::SpellChecker &checker = session.VSSpell1();
    if (!checker.isReady()) {
        session.ctx.messages.msgBox(QStringLiteral("Corvane could not open the spelling dictionary ")
                                        + checker.mainDictionary() + QStringLiteral("."),
                                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        return std::nullopt;
    }
    checker.setOwnerWindow(formOf(&box));
    checker.setText(boxText(box));
    spell::DialogPrompt prompt(session.ctx.modals, box.window());
    checker.check(prompt);
    if (checker.correctionCount() == 0)
        return std::nullopt;
    return checker.text();
}

void spellCheckField(frm_control &session, QWidget &box, db::Field field)
{
    std::optional<QString> corrected = spellCheckText(session, box);
    if (!corrected)
        return;
    // A notes box shows lines; the row keeps them with CR LF, as everywhere else.
    if (isMultiLine(&box)) {
        // Goes through LF first: replacing LF directly would turn an existing CR LF into CR CR LF.
        corrected->replace(QLatin1String("\r\n"), QLatin1String("\n"));
        corrected->replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    field.setValue(*corrected);
}

// Any result code but 0 ends without a message. When the spelling dialog is still the active
// window, or none is active, the owner window set by spellCheckText is used instead.
void spellCheckComplete(frm_control &session, int resultCode)
{
    if (resultCode != 0)
        return;
    spell::SpellChecker &checker = session.VSSpell1();
    QWidget *form = activeForm();
    if (!form || form->objectName() == QLatin1String("frm_spellCheck"))
        form = checker.ownerWindow();
    if (form && form->objectName().compare(QLatin1String("frm_kbDetail"), Qt::CaseInsensitive) == 0) {
        // In this window the message appears only when the text just checked is the one in
        // txt_kbResolution, compared without regard to case; after a check of a different text it
        // stays away.
        auto *resolution = form->findChild<QWidget *>(QStringLiteral("txt_kbResolution"));
        if (resolution && checker.checkedText().compare(boxText(*resolution), Qt::CaseInsensitive) != 0)
            return;
    }
    session.ctx.messages.msgBox(QStringLiteral("Spell Check Complete"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
}

void dateOrNumberField(frm_control &session, ctl::RecordWindow &window, QLineEdit &box, const QString &field,
                       const QString &mode, bool stepKeys)
{
    window.selectAllOnFocus(&box);
    checkFieldOnLeave(session, box, mode);
    if (!stepKeys)
        return;
    // The window's own preview (Enter and Esc) has seen the key before the box does.
    new EventHook(box, QEvent::KeyPress, [&window, &box, field, mode](QEvent &event) {
        int key = ctl::RecordWindow::keyAscii(static_cast<QKeyEvent &>(event));
        if (key != 43 && key != 45)
            return false;
        // Brings a typed but uncommitted entry into the row first; otherwise the step would start
        // from the older value and the typed one would be lost.
        if (ctl::FieldBinding *binding = window.bindings().bindingOf(&box))
            binding->tryCommit();
        stepFieldByKey(key, field, mode, &window.dataControl());
        // A used key is swallowed, so no sign appears in the box; with a mode stepFieldByKey does
        // not know, the key goes on to the box.
        return key == 0;
    });
}

void calendarButton(frm_control &session, ctl::RecordWindow &window, QAbstractButton &button, QLineEdit &box,
                    const QString &field, int position)
{
    // The handler is tied to the window and not to the box, so the box is held by a pointer that
    // empties if it is destroyed.
    QPointer<QLineEdit> target = &box;
    QObject::connect(&button, &QAbstractButton::clicked, &window, [&session, &window, &button, target, field, position] {
        // Both must be set before the calendar opens: showCalendar takes its start day from the
        // box, and calendarPicked later writes to the field.
        session.currentDateBox = target;
        session.currentDateField = field;
        showCalendar(session, window, position, &button);
    });
    // One handler for the window's pop-up, whichever button opened it.
    if (window.property("cvCalendarPicked").toBool() || !window.calendar())
        return;
    // Marks the window as connected. Without the mark, three date buttons would mean three
    // connections, and one picked day would be written three times.
    window.setProperty("cvCalendarPicked", true);
    auto picked = [&session, &window](const QDate &day) { calendarPicked(session, window, window.dataControl(), day); };
    if (auto *popup = qobject_cast<ctl::CalendarPopup *>(window.calendarFrame()))
        QObject::connect(popup, &ctl::CalendarPopup::picked, &window, picked);
    else
        QObject::connect(window.calendar(), &QCalendarWidget::clicked, &window, picked);
}

// The three parts are independent: a length of 0 or less sets no limit, an empty lookup key adds
// no handler for unlisted entries, and without tabs no focus is passed on.
void lookupDropDown(frm_control &session, ctl::DropDown &combo, int maxLength, const QString &lookupKey,
                    const QLabel *label, QTabWidget *tabs, int page)
{
    if (maxLength > 0)
        QObject::connect(&combo, &ctl::DropDown::change, &combo, [&combo, maxLength] { limitDbComboLength(combo, maxLength); });
    if (!lookupKey.isEmpty()) {
        // The label is read when an unlisted entry is typed and not now, so a caption translated
        // later is the one used.
        QPointer<const QLabel> caption = label;
        QObject::connect(&combo, &ctl::DropDown::notInList, &combo, [&session, &combo, maxLength, lookupKey, caption](const QString &typed) {
            QString value = typed;
            bas_cvSQL::addLookupValue(session, lookupKey, combo, caption ? caption->text() : QString(), maxLength, value);
        });
    }
    if (tabs) {
        QPointer<QTabWidget> pages = tabs;
        new EventHook(combo, QEvent::FocusIn, [pages, page](QEvent &) {
            if (pages)
                skipOtherTabControl(*pages, page);
            return false;
        });
    }
}


void captionColumnLabels(frm_control &session, QWidget &window, const QString &columnPrefix, const QString &tableWord)
{
    const QString labelPrefix = QStringLiteral("lbl_") + columnPrefix;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        // With prefix doc, lbl_docTag gives the column docTag: mid(4) cuts off lbl_. Labels with
        // other names keep their text.
        const QString name = label->objectName();
        if (name.startsWith(labelPrefix))
            label->setText(bas_cvSQL::getFieldCaption(session.translationRs, tableWord, name.mid(4)));
    }
}

// Hands add the first column of each row as text, in the order of the query; a Null arrives as an
// empty text. Errors from opening or reading are not caught here and go to the caller.
void fillFromQuery(frm_control &session, const QString &sql, const std::function<void(const QString &)> &add)
{
    db::Recordset rs;
    setCacheSize(rs);
    rs.open(sql, session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
    for (; !rs.eof(); rs.moveNext())
        add(rs.field(0).value().toString());
}

}
