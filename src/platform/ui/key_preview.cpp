/*
 * Previews a window's typed keys through an application-wide event filter, and selects a box's
 * text when it gains the focus. The preview narrows the events down to the window's own controls,
 * then lets the handler decide whether the key goes further. The focus part never swallows an
 * event; it queues the selection for later.
 */
#include "key_preview.h"

#include "record_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace ctl {

WindowKeyPreview::WindowKeyPreview(QWidget &window, Handler handler)
    : QObject(&window), m_window(window), m_handler(std::move(handler))
{
    // Installed on the application, so that keys reach it before any control's own
    // handling, whichever control has the focus.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowKeyPreview::~WindowKeyPreview()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowKeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Qt also sends a key press to the native window object, which is no widget; counting it would
    // preview the key twice.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target != &m_window && !m_window.isAncestorOf(target))
        return false;
    // A key a control leaves alone travels on to its parents; it was previewed at the control.
    QWidget *focus = m_window.focusWidget();
    // A key ignored by a focused line edit, for instance, reaches its group box next and is
    // skipped there.
    if (focus && target != focus && target->isAncestorOf(focus))
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    RecordWindow::letTabLeaveTextBox(*target, key);
    int ascii = RecordWindow::keyAscii(key);
    if (ascii == 0)
        return false;
    return m_handler(ascii);
}

namespace {

class SelectAllOnFocus : public QObject {
public:
    explicit SelectAllOnFocus(QWidget *box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched == parent())
            selectAllSoon(static_cast<QWidget *>(watched));
        return false;
    }
};

}

void selectAllOnFocus(QWidget *box)
{
    // The filter is a child of the box and is deleted with it.
    new SelectAllOnFocus(box);
}

void selectAllSoon(QWidget *box)
{
    // With the box as context, the queued call is dropped if the box is destroyed first.
    QTimer::singleShot(0, box, [box] {
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->selectAll();
        else if (auto *note = qobject_cast<QPlainTextEdit *>(box))
            note->selectAll();
    });
}

}
