/*
 * Keeps the user interface presentable around waits and long work, by an application-wide cursor
 * override and by running Qt events on the calling thread.
 */
#include "waiting.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ctl {

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void pause(int milliseconds)
{
    QEventLoop loop;
    // The timer cannot fire before exec() runs, since it needs the loop's events.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void paintNow(QWidget &window)
{
    if (!window.isVisible())
        return;
    const QWidget *top = window.window();
    const auto exposed = [top] { return top->windowHandle() && top->windowHandle()->isExposed(); };
    const QDeadlineTimer deadline(200);
    while (!exposed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The short sleep keeps the wait from spinning when no events are pending.
        if (!exposed())
            QThread::msleep(1);
    }
    window.repaint();
}

}
