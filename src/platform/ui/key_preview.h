#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace ctl {

// Lets a dialog see every key typed in any of its controls first, once, before the
// control does, as the record windows do (RecordWindow::previewKeyPress). The handler
// gets the key's character code (RecordWindow::keyAscii; keys that type nothing are
// not previewed), may change it, and returns true to swallow the key. Tab leaves the
// dialog's multi-line boxes as it leaves its other controls (RecordWindow::letTabLeaveTextBox).
class WindowKeyPreview : public QObject {
public:
    using Handler = std::function<bool(int &keyAscii)>;

    WindowKeyPreview(QWidget &window, Handler handler);
    ~WindowKeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    Handler m_handler;
};

// Selects the whole text of a line or multi-line box each time it receives the focus,
// by the keyboard or the mouse; typing then replaces it. The text is left alone while
// it is typed or set.
void selectAllOnFocus(QWidget *box);

// Selects the whole text of a line or multi-line box once the events already queued
// have run: a mouse press that brought the focus has placed the caret by then, and
// would otherwise undo the selection.
void selectAllSoon(QWidget *box);

}
