#include "window_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace ctl {

namespace {

// Watches the keys a window's controls leave alone: they travel on to the window,
// as they do to a dialog, which presses its default or cancel button with them.
class DefaultAndCancel final : public QObject {
public:
    static constexpr const char *Name = "corvaneDefaultAndCancel";

    static DefaultAndCancel &of(QWidget &window)
    {
        if (auto *keys = window.findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly))
            return *static_cast<DefaultAndCancel *>(keys);
        return *new DefaultAndCancel(window);
    }

    QPointer<QAbstractButton> defaultButton;
    QPointer<QAbstractButton> cancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QAbstractButton *pressed = nullptr;
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pressed = focusedCommand() ? focusedCommand() : defaultButton.data();
            break;
        case Qt::Key_Escape:
            pressed = cancelButton;
            break;
        default:
            return false;
        }
        if (!pressed || !pressed->isEnabled() || !pressed->isVisibleTo(&m_window))
            return false;
        pressed->click();
        return true;
    }

private:
    explicit DefaultAndCancel(QWidget &window) : QObject(&window), m_window(window)
    {
        setObjectName(QLatin1String(Name));
        window.installEventFilter(this);
    }

    // A command button with the focus is the one Enter presses, as in a dialog.
    QAbstractButton *focusedCommand() const
    {
        QWidget *focus = m_window.focusWidget();
        if (qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus))
            return static_cast<QAbstractButton *>(focus);
        return nullptr;
    }

    QWidget &m_window;
};

// Whether the control's access key is `key`: a button's, or that of a label that gives
// the focus to its control. Only a control the user can see and use has one.
bool hasAccessKey(const QWidget &control, const QKeySequence &key)
{
    QString caption;
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        caption = button->text();
    else if (const auto *label = qobject_cast<const QLabel *>(&control); label && label->buddy())
        caption = label->text();
    else
        return false;
    return control.isVisible() && control.isEnabled() && QKeySequence::mnemonic(caption) == key;
}

// As the window system presses a control by its access key.
void pressByAccessKey(QWidget &control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(&control)) {
        if (button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        button->animateClick();
    } else if (auto *label = qobject_cast<QLabel *>(&control)) {
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
        label->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    }
}

// A key that both the active window in the workspace and the main window's menus
// claim reaches neither as a press: the window system only moves the focus between
// them, one at each press. The window's control takes it instead, as long as it is
// the window's only control with that key.
class WindowAccessKeysFirst final : public QObject {
public:
    explicit WindowAccessKeysFirst(QMdiArea &workspace) : QObject(&workspace), m_workspace(workspace)
    {
        // The key goes to one of the claimants, chosen by the window system: the
        // application sees it first, whichever that is.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut || !static_cast<QShortcutEvent *>(event)->isAmbiguous())
            return false;
        QWidget *window = activeWindow();
        if (!window)
            return false;
        const QKeySequence &key = static_cast<QShortcutEvent *>(event)->key();
        QWidget *owner = nullptr;
        for (QWidget *control : window->findChildren<QWidget *>()) {
            if (!hasAccessKey(*control, key))
                continue;
            // The window claims the key twice itself: the focus moves between its controls.
            if (owner)
                return false;
            owner = control;
        }
        if (!owner)
            return false;
        pressByAccessKey(*owner);
        return true;
    }

private:
    // The window in the workspace that holds the focus.
    QWidget *activeWindow() const
    {
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (auto *frame = qobject_cast<QMdiSubWindow *>(w))
                return frame->mdiArea() == &m_workspace ? frame->widget() : nullptr;
        }
        return nullptr;
    }

    QMdiArea &m_workspace;
};

}

void setDefaultButton(QWidget &window, QAbstractButton *button)
{
    DefaultAndCancel::of(window).defaultButton = button;
}

void setCancelButton(QWidget &window, QAbstractButton *button)
{
    DefaultAndCancel::of(window).cancelButton = button;
}

void pressOnlyByAccessKey(QAbstractButton &button, QWidget &window)
{
    button.hide();
    auto *key = new QShortcut(QKeySequence::mnemonic(button.text()), &window);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, &button, &QAbstractButton::click);
}

void letWindowAccessKeysComeFirst(QMdiArea &workspace)
{
    new WindowAccessKeysFirst(workspace);
}

}
