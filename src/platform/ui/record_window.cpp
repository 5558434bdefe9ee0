#include "record_window.h"


#include "data_control.h"
#include "error.h"
#include "key_preview.h"
#include "window_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

namespace ctl {

namespace {

const char *const hookedProperty = "cvCommitOnPress";
const char *const causesValidationProperty = "causesValidation";
const char *const selectAllProperty = "cvSelectAllOnFocus";

// The places whose click closes the date pop-up: a tab control's tabs, the tab control
// itself, and the background of one of its pages.
bool isTabControlPart(const QObject *o)
{
    if (qobject_cast<const QTabBar *>(o) || qobject_cast<const QTabWidget *>(o))
        return true;
    const QObject *stack = o->parent();
    return qobject_cast<const QStackedWidget *>(stack) && qobject_cast<const QTabWidget *>(stack->parent());
}

}

// Watches the application's events for the window. An object of its own, so that a
// window that filters its controls' events itself never gets the preview's keys in
// its own eventFilter.
class RecordWindow::KeyPreview : public QObject {
public:
    explicit KeyPreview(RecordWindow &window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return m_window.preview(watched, event); }

private:
    RecordWindow &m_window;
};

RecordWindow::RecordWindow(const db::ConnectionRegistry &connections, const QString &dataControlName, QWidget *parent)
    : QWidget(parent), m_dataControl(new db::DataControl(connections, this)),
      m_bindings(new Bindings(*m_dataControl, this)), m_keyPreview(new KeyPreview(*this))
{
    m_dataControl->setObjectName(dataControlName);
    // The window sees every key before its controls; a filter on the application is
    // the one place where keys for controls made later, and for the parts of composite
    // controls, pass too.
    qApp->installEventFilter(m_keyPreview);
}

RecordWindow::~RecordWindow()
{
    qApp->removeEventFilter(m_keyPreview);
    delete m_keyPreview;
    // The bindings go before the row they show, and both before the controls.
    delete m_bindings;
    delete m_dataControl;
}

void RecordWindow::commitPendingEdits()
{
    m_bindings->commitPending();
}

bool RecordWindow::hasUnsavedChange() const
{
    return m_dataControl->editMode() != db::adEditNone || m_bindings->hasPending();
}

void RecordWindow::discardPendingEdit()
{
    try {
        if (m_dataControl->editMode() != db::adEditNone)
            m_dataControl->recordset().cancelUpdate();
    } catch (const db::Error &) {
    }
}

void RecordWindow::setCausesValidation(QAbstractButton *button, bool causesValidation)
{
    button->setProperty(causesValidationProperty, causesValidation);
}

void RecordWindow::commitOnPress(QAbstractButton *button)
{
    if (button->property(hookedProperty).toBool())
        return;
    button->setProperty(hookedProperty, true);
    // pressed() comes before clicked() on every way of pressing a button, click()
    // included, so the click handler finds the row as the user left it.
    connect(button, &QAbstractButton::pressed, this, [this, button] {
        const QVariant causes = button->property(causesValidationProperty);
        if (!causes.isValid() || causes.toBool())
            m_bindings->commitPendingQuietly();
    });
}

void RecordWindow::hookButtons()
{
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        commitOnPress(button);
}

void RecordWindow::setCalendarPopup(QFrame *frame, QCalendarWidget *calendar)
{
    m_calendarFrame = frame;
    m_calendar = calendar;
}

void RecordWindow::selectAllOnFocus(QWidget *box)
{
    box->setProperty(selectAllProperty, true);
}

void RecordWindow::restoreLayout()
{
    if (m_layoutStore)
        m_layoutStore->loadFormLayout(*this);
}

void RecordWindow::saveLayout()
{
    if (m_layoutStore)
        m_layoutStore->saveFormLayout(*this);
}

int RecordWindow::keyAscii(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    const QString text = event.text();
    return text.isEmpty() ? 0 : int(text.at(0).unicode());
}

void RecordWindow::letTabLeaveTextBox(QWidget &control, const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab)
        return;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&control))
        plain->setTabChangesFocus(true);
    else if (auto *rich = qobject_cast<QTextEdit *>(&control))
        rich->setTabChangesFocus(true);
}

void RecordWindow::previewKeyPress(int &, const QKeyEvent &) {}

bool RecordWindow::preview(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonPress)
        || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target != this && !isAncestorOf(target))
        return false;
    const bool calendarShown = m_calendarFrame && !m_calendarFrame->isHidden();
    if (type == QEvent::FocusIn) {
        if (target->property(selectAllProperty).toBool())
            selectAllSoon(target);
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        if (calendarShown && (target == this || isTabControlPart(target)))
            m_calendarFrame->hide();
        return false;
    }
    // A key that a control leaves alone travels on to its parents; it was previewed
    // when it reached the control.
    QWidget *focus = focusWidget();
    if (focus && target != focus && target->isAncestorOf(focus))
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    letTabLeaveTextBox(*target, key);
    int ascii = keyAscii(key);
    if (ascii == 0)
        return false;
    if (ascii == 27 && calendarShown) {
        m_calendarFrame->hide();
        return true;
    }
    previewKeyPress(ascii, key);
    return ascii == 0;
}

void RecordWindow::showEvent(QShowEvent *event)
{
    hookButtons();
    QWidget::showEvent(event);
}

void RecordWindow::closeEvent(QCloseEvent *event)
{
    saveLayout();
    QWidget::closeEvent(event);
    // The list shows the row as it was saved, or as it stayed.
    refillListWindow();
}

void RecordWindow::refillListWindow()
{
    if (m_listWindowName.isEmpty())
        return;
    if (QWidget *list = findForm(m_listWindowName))
        QMetaObject::invokeMethod(list, "ListBoxSource", Qt::DirectConnection);
}

}
